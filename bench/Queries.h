#pragma once
// The queries a generation run executes, in the order it executes them:
// the two journal-entry queries of Lancamento.xml, then one query per
// posting section of Partida.xml (a December-only section only in December,
// a section without branches not at all), as the file steps build them.
#include <QString>
#include <vector>

#include "xmlgen/EntityFilter.h"
#include "xmlgen/PostingQuery.h"
#include "xmlgen/PostingSections.h"

namespace bench {

struct GenerationQuery {
  QString file;     // "Lancamento" or "Partida"
  QString name;     // "A", "B" or the section's caption
  int section = 0;  // posting section number (0 for the journal queries)
  bool decemberOnly = false;
  xmlgen::BoundQuery query;
};

std::vector<GenerationQuery> generationQueries(int month, const xmlgen::EntityFilter& filter,
                                               const std::vector<xmlgen::PostingSection>& sections =
                                                   xmlgen::postingSections());

}  // namespace bench
