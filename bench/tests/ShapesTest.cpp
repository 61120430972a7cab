// Line shapes derived from the generation's own selects: every select of the
// real queries gets lines that meet it, and the parts of a shape (the sides
// of an event, the rows its joins reach, their keys) come out as the
// conditions ask.
#include <gtest/gtest.h>

#include "xmlgen/ReadAhead.h"
#include "bench/Shapes.h"

using namespace bench;

namespace {

// The named column's value as text. A column absent from the row yields the text of a
// default-constructed value.
QString text(const ShapeRow& r, const char* column) { return r.values.value(QLatin1String(column)).asText(); }

// For May and December, every select parsed from the generation's queries must get at least one
// shape, and each shape's rows must meet that select as holds() judges it. A failure prints the
// file, the query, the select one-based, the solver's problems and the select's text.
TEST(Shapes, EverySelectOfTheGenerationQueriesGetsLinesThatMeetIt) {
  for (const int month : {5, 12}) {
    SharedRows shared;
    // One SharedRows per month is shared by all its selects, so rows reached through joins, such
    // as chart accounts, pile up in one place.
    const SolveContext ctx{Schema::accounting(), 2024, month, &shared};
    int selects = 0;
    for (const auto& q : xmlgen::runQueries(month, xmlgen::EntityFilter::all())) {
      const auto parsed = sql::parseQuery(q.query.sql, q.query.params);
      for (std::size_t i = 0; i < parsed.size(); ++i) {
        ++selects;
        const SelectShapes r = solveSelect(parsed[i], int(i), ctx);
        EXPECT_FALSE(r.shapes.empty()) << q.file.toStdString() << " " << q.name.toStdString() << " select " << i + 1
                                       << ": " << r.problems.join(QStringLiteral("; ")).toStdString() << "\n"
                                       << parsed[i].text.toStdString();
        for (const Shape& s : r.shapes) EXPECT_TRUE(holds(parsed[i], ctx.schema, s.rows, s.aliasRow)) << s.origin.toStdString();
      }
    }
    // The floor of 300 makes the test fail if parsing returns far fewer selects than the queries
    // hold.
    EXPECT_GT(selects, 300) << "month " << month;  // the journal selects and every posting section's
  }
}

// Wraps FROM and WHERE into "select a.SEQ_TIRVEL from ... where ..." and returns the first parsed
// select. at() fails if nothing was parsed.
sql::Select selectOf(const QString& from, const QString& where) {
  const auto s = sql::parseQuery(QStringLiteral("select a.SEQ_TIRVEL from ") + from + QStringLiteral(" where ") + where);
  return s.at(0);
}

// The OR of a credit side and a debit side gives two shapes, credit first, each with the line row
// at index 0.
TEST(Shapes, EachSideOfAnEventIsALineOfItsOwn) {
  SharedRows shared;
  const SolveContext ctx{Schema::accounting(), 2024, 5, &shared};
  const auto s = selectOf(
      QStringLiteral("CONDIA_TCE a inner join CONPLA_TCE c on c.BALCO = a.BALCO"),
      QStringLiteral("EXTRACT(MONTH FROM a.DATAE) = 5 and a.IE > 1 and a.IE < 30 and "
                     "((a.BALCO like '6211%' and a.CREDI > 0.00) or (a.BALCO like '5211%' and a.DEBIT > 0.00)) "
                     "and upper(a.DISCRI) like 'PAG%' and upper(a.DISCRI) not like '%DESCONTO%' "
                     "and coalesce(substring(a.NDOC from 1 for 3), 'XXX') <> 'REX'"));
  const SelectShapes r = solveSelect(s, 0, ctx);
  ASSERT_EQ(r.shapes.size(), 2u) << r.problems.join(QStringLiteral("; ")).toStdString();
  const ShapeRow& credit = r.shapes[0].rows[0];
  const ShapeRow& debit = r.shapes[1].rows[0];
  // The prefix '6211' is padded with zeros to nine digits.
  EXPECT_EQ(text(credit, "BALCO"), QStringLiteral("621100000"));  // the prefix filled to a whole account
  EXPECT_EQ(text(debit, "BALCO"), QStringLiteral("521100000"));
  EXPECT_EQ(credit.values.value(QStringLiteral("DEBIT")).hundredths, 0);
  EXPECT_GT(credit.values.value(QStringLiteral("CREDI")).hundredths, 0);
  EXPECT_EQ(debit.values.value(QStringLiteral("CREDI")).hundredths, 0);
  EXPECT_TRUE(text(credit, "DISCRI").startsWith(QStringLiteral("PAG")));
  EXPECT_EQ(credit.values.value(QStringLiteral("DATAE")).date.month(), 5);
  // Both accounts are in the chart, each once.
  EXPECT_TRUE(shared.contains(QStringLiteral("CONPLA_TCE"), QStringLiteral("621100000")));
  EXPECT_TRUE(shared.contains(QStringLiteral("CONPLA_TCE"), QStringLiteral("521100000")));
  // Only the two chart accounts go into the shared rows; the lines themselves stay in the shapes.
  EXPECT_EQ(shared.rows().size(), 2u);
}

TEST(Shapes, JoinedRowsTakeTheirKeysAndWhatTheConditionsAsk) {
  SharedRows shared;
  const SolveContext ctx{Schema::accounting(), 2024, 5, &shared};
  // A commitment reached through the line, its allocation through the
  // commitment, and the supplier optional.
  const auto s = selectOf(QStringLiteral("CONDIA_TCE a inner join DESPES E on E.PKEMP = a.PKEMP "
                                         "inner join DESDIS d on d.FICHA = e.FICHA left join DESFOR f on f.CODIF = a.CODIF"),
                          QStringLiteral("a.PKEMP is not null and coalesce(d.EXTRA, 'N') = 'S' and "
                                         "e.BALCO_DEBITO like '115%' and a.CODIF is null"));
  const SelectShapes r = solveSelect(s, 0, ctx);
  ASSERT_EQ(r.shapes.size(), 1u) << r.problems.join(QStringLiteral("; ")).toStdString();
  const Shape& sh = r.shapes[0];
  // aliasRow keys are upper case ("D", "F") even where the SQL writes the alias in lower case.
  const ShapeRow& despes = sh.rows[std::size_t(sh.aliasRow.value(QStringLiteral("E")))];
  const ShapeRow& desdis = sh.rows[std::size_t(sh.aliasRow.value(QStringLiteral("D")))];
  const ShapeRow& desfor = sh.rows[std::size_t(sh.aliasRow.value(QStringLiteral("F")))];
  EXPECT_EQ(text(desdis, "EXTRA"), QStringLiteral("S"));
  EXPECT_TRUE(text(despes, "BALCO_DEBITO").startsWith(QStringLiteral("115")));
  // The left-joined supplier is absent because the condition makes a.CODIF null.
  EXPECT_FALSE(desfor.present);  // its key must be NULL
  // The keys the joins make equal are drawn fresh, one value for each link.
  int fresh = 0;
  // Every member of a fresh link must hold the same value as its first member.
  for (const auto& k : sh.keys) {
    if (k.mode != KeyLink::Mode::Fresh) continue;
    ++fresh;
    const sql::Value v = sh.rows[std::size_t(k.members[0].first)].values.value(k.members[0].second);
    for (const auto& [row, column] : k.members) EXPECT_EQ(sh.rows[std::size_t(row)].values.value(column), v);
  }
  // The two fresh links are E.PKEMP = a.PKEMP and d.FICHA = e.FICHA. The left join on CODIF is not
  // counted, since its key is null.
  EXPECT_EQ(fresh, 2);  // PKEMP and FICHA
  EXPECT_EQ(text(sh.rows[0], "PKEMP"), text(despes, "PKEMP"));
  EXPECT_EQ(text(despes, "FICHA"), text(desdis, "FICHA"));

  // An inner join whose key must be NULL finds no row at all.
  const auto impossible = selectOf(QStringLiteral("CONDIA_TCE a inner join DESPES E on E.PKEMP = a.PKEMP"),
                                   QStringLiteral("a.PKEMP is null"));
  // Such a select gets no shape, and the problems say why.
  const SelectShapes none = solveSelect(impossible, 0, ctx);
  EXPECT_TRUE(none.shapes.empty());
  EXPECT_FALSE(none.problems.isEmpty());
}

// The plain select, the creditor one and the other one ask the chart row under the same prefix
// '2131' for different ESPECIFIC values, so each gets a nine-digit account of its own and three
// chart rows are made.
TEST(Shapes, AnAccountNeededWithOtherValuesIsAnotherAccountUnderThePrefix) {
  SharedRows shared;
  const SolveContext ctx{Schema::accounting(), 2024, 5, &shared};
  const QString from = QStringLiteral("CONDIA_TCE a inner join CONPLA_TCE c on c.BALCO = a.BALCO");
  const auto plain = solveSelect(selectOf(from, QStringLiteral("a.BALCO like '2131%'")), 0, ctx);
  const auto creditor =
      solveSelect(selectOf(from, QStringLiteral("a.BALCO like '2131%' and c.ESPECIFIC = '(01) Credor'")), 1, ctx);
  const auto other = solveSelect(selectOf(from, QStringLiteral("a.BALCO like '2131%' and c.ESPECIFIC = '(05) Outro'")), 2, ctx);
  ASSERT_EQ(plain.shapes.size(), 1u);
  ASSERT_EQ(creditor.shapes.size(), 1u);
  ASSERT_EQ(other.shapes.size(), 1u);
  const QString a = text(plain.shapes[0].rows[0], "BALCO");
  const QString b = text(creditor.shapes[0].rows[0], "BALCO");
  const QString c = text(other.shapes[0].rows[0], "BALCO");
  EXPECT_TRUE(a.startsWith(QStringLiteral("2131")) && b.startsWith(QStringLiteral("2131")) && c.startsWith(QStringLiteral("2131")));
  EXPECT_EQ(a.size(), 9);
  EXPECT_NE(b, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(shared.rows().size(), 3u);
}

// Each WHEN of the select list's CASE and its ELSE give a shape of their own. The expected texts
// are REFORCO followed by TPEM. First comes the ELSE case (N with OR). Then the first WHEN (S with
// OR). Then the second WHEN (N with ES): there REFORCO stays off 'S', so the first WHEN does not
// take it.
TEST(Shapes, CaseTestsOfTheSelectListAddShapes) {
  SharedRows shared;
  const SolveContext ctx{Schema::accounting(), 2024, 5, &shared};
  const auto s = sql::parseQuery(QStringLiteral(
      "select case when coalesce(e.REFORCO, 'N') = 'S' then '5' when e.TPEM = 'ES' then '2' else '1' end "
      "from CONDIA_TCE a inner join DESPES E on E.PKEMP = a.PKEMP where a.IE = 3"));
  const SelectShapes r = solveSelect(s.at(0), 0, ctx);
  QStringList kinds;
  for (const Shape& sh : r.shapes) {
    const ShapeRow& e = sh.rows[std::size_t(sh.aliasRow.value(QStringLiteral("E")))];
    kinds << text(e, "REFORCO") + text(e, "TPEM");
  }
  EXPECT_EQ(kinds, (QStringList{QStringLiteral("NOR"), QStringLiteral("SOR"), QStringLiteral("NES")}));
}

}  // namespace
