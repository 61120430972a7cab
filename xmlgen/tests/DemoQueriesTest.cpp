// The generation's own queries on the demo data: the journal-entry queries
// take the month's commitments and the December closing entries, and the
// posting sections fill their layouts from the rows the demo holds.
#include <gtest/gtest.h>

#include <QMap>
#include <algorithm>

#include "database/testing/TestDatabase.h"
#include "platform/testing/PrintQString.h"
#include "xmlgen/JournalQuery.h"
#include "xmlgen/PostingQuery.h"
#include "xmlgen/PostingSections.h"

using namespace xmlgen;

namespace {

// The rows of a query with their column names, every value as text.
struct Result {
  // Column names in the order the query returns them; at() maps a name to its position in each row
  // and gives -1 for a name the query does not return.
  QStringList names;
  testdb::Rows rows;
  int at(const char* name) const { return int(names.indexOf(QLatin1String(name))); }
};

// Binds the built query's SQL and parameters, opens it on the given connection, then copies every
// field of every row as text in the order the dataset yields them, so the tests compare strings
// only.
Result run(platform::db::Connection& connection, const BoundQuery& q) {
  platform::db::Dataset ds(connection);
  ds.setCommandText(q.sql);
  ds.setParams(q.params);
  ds.open();
  Result r;
  // Names are taken once, before the rows, so position i of each row matches names[i].
  for (int i = 0; i < ds.fieldCount(); ++i) r.names << ds.field(i).name();
  for (ds.first(); !ds.eof(); ds.next()) {
    QStringList row;
    for (int i = 0; i < ds.fieldCount(); ++i) row << ds.field(i).asString();
    r.rows.push_back(row);
  }
  return r;
}

// Looks a section up by its number in the full list of posting sections; the find_if result is
// dereferenced, so the number must exist in that list.
const PostingSection& sectionNumber(int number) {
  // Built on the first call and kept for every later test in the process.
  static const std::vector<PostingSection> all = postingSections();
  return *std::find_if(all.begin(), all.end(), [number](const PostingSection& s) { return s.number == number; });
}

// Each test gets its own demo installation; entity1 limits the queries to entity 1.
class DemoQueries : public ::testing::Test {
 protected:
  testdb::DemoInstallation demo;
  const EntityFilter entity1 = EntityFilter::entity(QStringLiteral("1"));
};

TEST_F(DemoQueries, JournalEntriesTakeCommitmentsAndTheirReversal) {
  // Journal query A for May; only rows whose TIPO trims to 4 are kept, which gives three
  // commitment entries, the third a reversal.
  const Result r = run(demo.accounting, buildJournalQueryA(5, entity1));
  testdb::Rows commitments;
  for (const QStringList& row : r.rows)
    if (row[r.at("TIPO")].trimmed() == QLatin1String("4")) commitments.push_back(row);
  ASSERT_EQ(commitments.size(), 3u);
  // mid(1, 6) skips the first column and compares the next six of the first commitment, its date
  // as dd/MM/yyyy text among them.
  EXPECT_EQ(commitments[0].mid(1, 6), (QStringList{"2", "ORDINARIO", "06/05/2024",
                                                   "AQUISIÇÃO DE MATERIAL DE EXPEDIENTE PARA A SECRETARIA DE ADMINISTRAÇÃO",
                                                   "02", "01"}));
  EXPECT_EQ(commitments[1].mid(1, 3), (QStringList{"3", "ORDINARIO", "06/05/2024"}));
  // The union pads the shorter literals: the file writes TIPO and TIPO_LANC
  // trimmed.
  EXPECT_EQ(commitments[2].mid(1, 3), (QStringList{"7", "ESTORNO  ", "16/05/2024"}));
}

TEST_F(DemoQueries, DecemberClosingEntriesCarryTheirOwnEventCodes) {
  // Query B for December; rows whose TIPO_LANC trims to ENCERRAMENTO are the closing entries, and
  // for them TIPO holds the event code, paired here with NUMERO.
  const Result r = run(demo.accounting, buildJournalQueryB(12, entity1));
  testdb::Rows closing;
  for (const QStringList& row : r.rows)
    if (row[r.at("TIPO_LANC")].trimmed() == QLatin1String("ENCERRAMENTO")) closing.push_back(row);
  QStringList events;
  for (const QStringList& row : closing) events << row[r.at("TIPO")] + QLatin1Char('/') + row[r.at("NUMERO")];
  // Compared before the count is asserted, so a mismatch shows the codes; event 301 appears here
  // although posting section 64 leaves it out with a.EVTCE <> '301'.
  EXPECT_EQ(events, (QStringList{"393/2", "168/3", "173/4", "180/5", "301/6"}));
  ASSERT_EQ(closing.size(), 5u);
  // The expected history stops after 25 characters, in the middle of a word.
  EXPECT_EQ(closing[1][r.at("HISTORICO")], QStringLiteral("ENCERRAMENTO DAS VARIAÇÕE"));
  EXPECT_EQ(closing[1][r.at("DATA")], QStringLiteral("31/12/2024"));
}

TEST_F(DemoQueries, CommitmentPostingsFillTheirLayouts) {
  const PostingSection& commitments = sectionNumber(3);
  ASSERT_EQ(commitments.caption, QStringLiteral("4-EMPENHAMENTO DA DESPESA ORÇAMENTÁRIA"));
  // Section 3's posting query for May and entity 1; each row is counted under its TIPO and trimmed
  // TIPO_LANC, so 2 + 1 + 2 + 1 + 4 + 2 gives the 12 rows asserted next.
  const Result r = run(demo.accounting, buildPostingQuery(commitments, 5, entity1));
  QMap<QString, int> perKind;
  for (const QStringList& row : r.rows) ++perKind[row[r.at("TIPO")] + QLatin1Char(' ') + row[r.at("TIPO_LANC")].trimmed()];
  EXPECT_EQ(perKind, (QMap<QString, int>{{"3 ORDINARIO", 2}, {"3 ESTORNO", 1}, {"4 ORDINARIO", 2},
                                         {"4 ESTORNO", 1}, {"6 ORDINARIO", 4}, {"6 ESTORNO", 2}}));
  ASSERT_EQ(r.rows.size(), 12u);

  // The expense posting of commitment 123 (entry 2): account, nature and
  // the pieces of the 84-character layout.
  const QStringList& expense = *std::find_if(r.rows.begin(), r.rows.end(), [&r](const QStringList& row) {
    // The dereferenced find_if needs a row of kind 4 for entry 2 to exist.
    return row[r.at("TIPO")] == QLatin1String("4") && row[r.at("NUMERO")] == QLatin1String("2");
  });
  EXPECT_EQ(expense[r.at("BALCO")], QStringLiteral("6.2.2.1.3.01.00"));
  EXPECT_EQ(expense[r.at("NATUREZA")], QStringLiteral("C"));
  EXPECT_EQ(expense[r.at("DESPESA_CATEGORIA")], QStringLiteral("339030"));
  EXPECT_EQ(expense[r.at("DESPESA_ORGAO")], QStringLiteral("000002"));
  EXPECT_EQ(expense[r.at("DESPESA_EMP_ANO")], QStringLiteral("2024"));
  EXPECT_EQ(expense[r.at("DESPESA_EMP_NRO")], QStringLiteral("123"));
  EXPECT_EQ(expense[r.at("DESPESA_EMP_TIPO")], QStringLiteral("1"));
  EXPECT_EQ(expense[r.at("DESPESA_FORNEC_DOCUMENTO")], QStringLiteral("11222333000181"));
  EXPECT_EQ(expense[r.at("DESPESA_FONTE")], QStringLiteral("100"));
  // VALOR compares as the text 1500, with no decimal part.
  EXPECT_EQ(expense[r.at("VALOR")], QStringLiteral("1500"));

  // Group 1's members (as the run lists them) take the council's estimate
  // commitment as well.
  const Result group = run(demo.accounting, buildPostingQuery(commitments, 5, EntityFilter::members({"1", "2", "3"})));
  // With members 1, 2 and 3 the same section yields 16 rows, four more than entity 1 alone.
  EXPECT_EQ(group.rows.size(), 16u);
}

TEST_F(DemoQueries, ClosingPostingsTakeTheKindFromTheAccount) {
  const PostingSection& closing = sectionNumber(64);
  ASSERT_TRUE(closing.decemberOnly);
  // Section 64 for December gives ten grouped rows; kindOfAccount keeps one TIPO per BALCO, the
  // last row's when an account repeats.
  const Result r = run(demo.accounting, buildPostingQuery(closing, 12, entity1));
  ASSERT_EQ(r.rows.size(), 10u);
  QMap<QString, QString> kindOfAccount;
  for (const QStringList& row : r.rows) {
    kindOfAccount.insert(row[r.at("BALCO")], row[r.at("TIPO")]);
    // Index 2 is the section's third column, which section 64 sets to the event, so no row may
    // carry 301.
    EXPECT_NE(row[2], QStringLiteral("301"));
    // VALOR is the absolute value of credit less debit: a group with a debit of 4000 and no credit
    // nets -4000 and is written 4000.
    EXPECT_FALSE(row[r.at("VALOR")].startsWith(QLatin1Char('-')));
  }
  // TIPO is the third character of the account's ESPECIFIC, as '(07) Restos a Pagar' gives 7, and
  // 0 for an account without one, as the last line here expects.
  EXPECT_EQ(kindOfAccount.value("6.3.2.1.0.00.00"), QStringLiteral("7"));
  EXPECT_EQ(kindOfAccount.value("6.2.2.1.3.03.00"), QStringLiteral("4"));
  EXPECT_EQ(kindOfAccount.value("8.2.1.1.4.00.00"), QStringLiteral("6"));
  EXPECT_EQ(kindOfAccount.value("2.3.7.1.1.01.00"), QStringLiteral("0"));

  const QStringList& payables = *std::find_if(r.rows.begin(), r.rows.end(), [&r](const QStringList& row) {
    return row[r.at("BALCO")] == QLatin1String("6.3.2.1.0.00.00");
  });
  // The payables row carries commitment 124 and its closing value of 4000.
  EXPECT_EQ(payables[r.at("DESPESA_EMP_NRO")], QStringLiteral("124"));
  EXPECT_EQ(payables[r.at("VALOR")], QStringLiteral("4000"));
  // The superavit account receives two closing entries: one group each.
  EXPECT_EQ(std::count_if(r.rows.begin(), r.rows.end(),
                          [&r](const QStringList& row) { return row[r.at("BALCO")] == QLatin1String("2.3.7.1.1.01.00"); }),
            2);
}

}  // namespace
