/*
 * Builds the benchmark's list of generation queries: Lancamento's journal queries A and B under
 * section 0, then one posting query per section in the given order.
 */
#include "bench/Queries.h"

#include "xmlgen/JournalQuery.h"

namespace bench {

std::vector<GenerationQuery> generationQueries(int month, const xmlgen::EntityFilter& filter,
                                               const std::vector<xmlgen::PostingSection>& sections) {
  std::vector<GenerationQuery> out;
  out.push_back({QStringLiteral("Lancamento"), QStringLiteral("A"), 0, false, xmlgen::buildJournalQueryA(month, filter)});
  out.push_back({QStringLiteral("Lancamento"), QStringLiteral("B"), 0, false, xmlgen::buildJournalQueryB(month, filter)});
  for (const auto& s : sections) {
    // December-only sections are skipped in other months, and sections without branches are
    // skipped in every month.
    if (s.decemberOnly && month != 12) continue;
    if (s.branches.empty()) continue;
    out.push_back({QStringLiteral("Partida"), s.caption, s.number, s.decemberOnly,
                   xmlgen::buildPostingQuery(s, month, filter)});
  }
  return out;
}

}  // namespace bench
