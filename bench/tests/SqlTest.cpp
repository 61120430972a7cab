// Reading the generation's SQL: conditions evaluated as the database would
// (three-valued logic, LIKE, the string functions), selects of a union with
// their joins and bound markers, and conditions in disjunctive form.
#include <gtest/gtest.h>

#include <QHash>

#include "bench/Sql.h"

using namespace bench::sql;

namespace {

// A RowSource over a hash keyed "ALIAS.COLUMN"; a key that is absent gives QHash::value's
// default-constructed Value, which the cases below meet as NULL (A.PKEMP, A.CODRE, A.EVENTO,
// D.EXTRA).
class MapRows : public RowSource {
 public:
  QHash<QString, Value> values;  // "A.COLUMN"
  Value column(const QString& alias, const QString& column) const override {
    // The key is alias and column joined by a dot exactly as received, so the parser must hand
    // over upper-case names: "a.BALCO" in a condition has to arrive as "A" and "BALCO" to find the
    // stored value.
    return values.value(alias + QLatin1Char('.') + column);
  }
};

// The one row that every condition case and the union's where clause are evaluated against.
MapRows line() {
  MapRows r;
  r.values.insert(QStringLiteral("A.BALCO"), Value::ofText(QStringLiteral("621100000")));
  r.values.insert(QStringLiteral("A.DEBIT"), Value::ofHundredths(0));
  // 12345 hundredths is 123.45, so "a.CREDI - a.DEBIT * 2 = 123.45" holds: multiplication binds
  // first, 123.45 - 0 * 2.
  r.values.insert(QStringLiteral("A.CREDI"), Value::ofHundredths(12345));
  r.values.insert(QStringLiteral("A.IE"), Value::ofInteger(3));
  r.values.insert(QStringLiteral("A.DISCRI"), Value::ofText(QStringLiteral("Anulação do pagamento 9510")));
  r.values.insert(QStringLiteral("A.NDOC"), Value::ofText(QStringLiteral("REX-12")));
  r.values.insert(QStringLiteral("A.DATAE"), Value::ofDate(QDate(2024, 5, 17)));
  // An empty text, not NULL: "a.EVTCE IS NULL or a.EVTCE = ''" is True through its second half,
  // and the "is not null and <> ''" case is False.
  r.values.insert(QStringLiteral("A.EVTCE"), Value::ofText(QStringLiteral("")));
  // A.PKEMP and D.EXTRA are NULL.
  return r;
}

// Three-valued logic as traced below: with D.EXTRA NULL, "d.EXTRA = 'N'" is Unknown, "not" keeps
// it Unknown, "or a.IE = 3" turns it True and "and a.IE = 4" turns it False; "is not true" and "is
// unknown" map Unknown to True.
TEST(SqlConditions, EvaluateAsTheDatabaseDoes) {
  const MapRows rows = line();
  struct Case {
    const char* condition;
    Truth truth;
  };
  const Case cases[] = {
      {"(a.BALCO like '6211%' and a.CREDI > 0.00) or (a.BALCO like '5211%' and a.DEBIT > 0.00)", Truth::True},
      {"(a.BALCO like '6211%' and a.DEBIT > 0.00)", Truth::False},
      {"a.BALCO like '62_1%'", Truth::True},
      {"a.BALCO like '%1100%'", Truth::True},
      {"a.BALCO like '6211'", Truth::False},
      {"a.IE > 1 and a.IE < 30", Truth::True},
      {"a.IE between 3 and 3", Truth::True},
      {"a.IE >= 30 or (a.IE = 13 and a.EVTCE = '393')", Truth::False},
      {"upper(a.DISCRI) like '%ANULAÇÃO%'", Truth::True},
      {"upper(a.DISCRI) not like '%9510%'", Truth::False},
      {"a.DISCRI like 'ANULA%'", Truth::False},  // case-sensitive
      {"coalesce(substring(a.NDOC from 1 for 3), 'XXX') <> 'REX'", Truth::False},
      {"coalesce(substring(a.CODRE from 1 for 3), 'XXX') <> 'REX'", Truth::True},
      {"substring(a.BALCO from 6 for 2) = '00'", Truth::True},
      {"EXTRACT(MONTH FROM a.DATAE) = 5", Truth::True},
      {"a.EVENTO NOT IN ('2.R.004', '3.R.020.1')", Truth::Unknown},  // NULL event
      {"a.PKEMP is null and a.BALCO is not null", Truth::True},
      {"coalesce(d.EXTRA, 'N') = 'N'", Truth::True},
      {"d.EXTRA = 'N'", Truth::Unknown},
      {"not (d.EXTRA = 'N')", Truth::Unknown},
      {"d.EXTRA = 'N' or a.IE = 3", Truth::True},
      {"d.EXTRA = 'N' and a.IE = 4", Truth::False},
      {"(a.EVTCE IS NULL or a.EVTCE = '')", Truth::True},
      {"((a.EVTCE is not null) and (a.EVTCE <> ''))", Truth::False},
      {"(a.IE = 3 and d.EXTRA = 'S') is not true", Truth::True},
      {"(a.IE = 3 and d.EXTRA = 'S') is unknown", Truth::True},
      {"(a.IE = 3) is true", Truth::True},
      {"a.CREDI - a.DEBIT * 2 = 123.45", Truth::True},
      {"a.IE || '-' || a.BALCO = '3-621100000'", Truth::True},
      {"a.BALCO = '621100000   '", Truth::True},  // trailing blanks do not count
      {"char_length(replace(a.NDOC, '-', '')) = 5", Truth::True},
  };
  for (const Case& c : cases) {
    // Each case is parsed on its own and tested against the same row; the condition text is
    // printed when a case fails.
    const ExprPtr e = parseCondition(QString::fromUtf8(c.condition));
    EXPECT_EQ(test(*e, rows), c.truth) << c.condition;
  }
}

// Matching covers the whole text: % takes any run of characters, including none, and _ exactly
// one, so "3.R.08011" fails "3.R.0801" while "" meets "%" but not "_"; "." and non-ASCII letters
// match only themselves.
TEST(SqlConditions, LikePatterns) {
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"3.R.0801", "3.R.0801", true},  {"3.R.08011", "3.R.0801", false}, {"abc", "%", true},
      {"", "%", true},                 {"", "_", false},                  {"abc", "a%c", true},
      {"abcbc", "a%bc", true},         {"abcb", "a%bc", false},           {"ANULAÇÃO LIQ", "%ÇÃO%", true},
      {"x9510", "%9510", true},        {"9510x", "%9510", false},         {"a_c", "a_c", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(like(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.matches) << c.text << " " << c.pattern;
}

// A two-select union with three ? markers, a trailing group by and an order by that belongs to the
// union as a whole.
TEST(SqlQueries, SelectsOfAUnionWithTheirJoinsAndMarkers) {
  const QString sql = QStringLiteral(
      "select distinct '1' as TIPO, a.SEQ_TIRVEL as NUMERO, cast(a.RDB$DB_KEY as char(8) character set octets) "
      "as ID from CONDIA_TCE a inner join CONPLA_TCE c on c.BALCO = a.BALCO left join VIEWLIQ D ON D.PKEMP = "
      "A.PKEMP and d.numsub = a.numliq where EXTRACT(MONTH FROM a.DATAE) = ? and a.UG = ? and "
      "(case when a.DEBIT <> 0.00 then 'D' else 'C' end) = 'D' "
      "union select '2', sum(a.DEBIT), null from CONDIA_TCE a where EXTRACT(MONTH FROM a.DATAE) = ? "
      "group by 1,3 order by 2,1");
  // Values for the markers in text order: the first select uses the first two, the second select
  // the third.
  const std::vector<platform::db::Value> params = {std::int64_t(5), QStringLiteral("7"), std::int64_t(5)};
  const auto selects = parseQuery(sql, params);
  ASSERT_EQ(selects.size(), 2u);
  const Select& s = selects[0];
  EXPECT_EQ(s.table, QStringLiteral("CONDIA_TCE"));
  // Aliases come back upper-case: "a" becomes "A", matching the keys of MapRows.
  EXPECT_EQ(s.alias, QStringLiteral("A"));
  ASSERT_EQ(s.joins.size(), 2u);
  // The inner join is not left; the "left join" is, and keeps its table name.
  EXPECT_FALSE(s.joins[0].left);
  EXPECT_EQ(s.joins[0].alias, QStringLiteral("C"));
  EXPECT_TRUE(s.joins[1].left);
  EXPECT_EQ(s.joins[1].table, QStringLiteral("VIEWLIQ"));
  EXPECT_EQ(s.columns.size(), 3u);
  // Each select keeps its own text and the values of its own markers.
  EXPECT_TRUE(s.text.startsWith(QStringLiteral("select distinct '1'")));
  // The first select's text ends before "union"; the second select's text below ends before "order
  // by", which is dropped.
  EXPECT_TRUE(s.text.endsWith(QStringLiteral("end) = 'D'")));
  EXPECT_EQ(s.params, (std::vector<platform::db::Value>{std::int64_t(5), QStringLiteral("7")}));
  EXPECT_EQ(selects[1].text, QStringLiteral("select '2', sum(a.DEBIT), null from CONDIA_TCE a where "
                                            "EXTRACT(MONTH FROM a.DATAE) = ? group by 1,3"));
  EXPECT_EQ(selects[1].params, (std::vector<platform::db::Value>{std::int64_t(5)}));
  // The markers' values are in the conditions.
  MapRows rows = line();
  rows.values.insert(QStringLiteral("A.UG"), Value::ofText(QStringLiteral("7")));
  // Month 5 and UG "7" match the markers, but DEBIT is 0.00 so the case gives 'C' and "= 'D'" is
  // False.
  EXPECT_EQ(test(*s.where, rows), Truth::False);  // the line is a credit
  rows.values.insert(QStringLiteral("A.DEBIT"), Value::ofHundredths(100));
  // A debit of 100 hundredths, 1.00, makes the case give 'D', so the whole where clause is True.
  EXPECT_EQ(test(*s.where, rows), Truth::True);

  // ParseError for fewer values than markers, for an unterminated string literal and for tokens
  // left over after a complete condition.
  EXPECT_THROW(parseQuery(sql, {std::int64_t(5)}), ParseError);
  EXPECT_THROW(parseQuery(QStringLiteral("select a.X from T a where a.X = 'open"), {}), ParseError);
  EXPECT_THROW(parseCondition(QStringLiteral("a.X = 1 a.Y")), ParseError);
}

TEST(SqlConditions, DisjunctiveTermsPushNegationsDown) {
  // Counts the AND-terms of the condition's OR-of-ANDs form.
  const auto count = [](const char* c) { return disjunctiveTerms(*parseCondition(QString::fromUtf8(c))).size(); };
  EXPECT_EQ(count("a.X = 1 and a.Y = 2"), 1u);
  // Distributing the and over both ors gives 2 x 3 = 6 terms.
  EXPECT_EQ(count("(a.X = 1 or a.X = 2) and (a.Y = 1 or a.Y = 2 or a.Y = 3)"), 6u);
  // De Morgan turns the negated and into two terms, one per negated predicate.
  EXPECT_EQ(count("not (a.X = 1 and a.Y = 2)"), 2u);
  // The negated or becomes a single term of two negated predicates.
  EXPECT_EQ(count("(a.X = 1 or a.Y = 2) is not true"), 1u);
  // With 3 as the second argument, the 2 x 2 = 4 products come back as 3 terms.
  EXPECT_EQ(disjunctiveTerms(*parseCondition(QStringLiteral("(a.X = 1 or a.X = 2) and (a.Y = 1 or a.Y = 2)")), 3).size(),
            3u);
  // A negated predicate is met where the predicate is false.
  const auto terms = disjunctiveTerms(*parseCondition(QStringLiteral("not (a.X = 1 or a.Y like 'b%')")));
  ASSERT_EQ(terms.size(), 1u);
  ASSERT_EQ(terms[0].size(), 2u);
  EXPECT_TRUE(terms[0][0].negated);
  EXPECT_TRUE(terms[0][1].negated);
}

}  // namespace
