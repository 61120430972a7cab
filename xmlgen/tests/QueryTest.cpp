// The SQL of the journal and posting queries: reversal twins, the entity
// filter's forms, bound values, and that every query runs on the demo data.
#include <gtest/gtest.h>

#include "TestDb.h"
#include "TestSections.h"
#include "platform/Errors.h"
#include "platform/db/Dataset.h"
#include "xmlgen/EntityFilter.h"
#include "xmlgen/JournalQuery.h"
#include "xmlgen/PostingQuery.h"

using namespace xmlgen;
using namespace xmlgen::testing;
using platform::db::Value;

namespace {

TEST(SwapSides, ExchangesDebitAndCreditTestsInOnePass) {
  const std::pair<const char*, const char*> cases[] = {
      {"((a.BALCO like '6211%' and a.CREDI > 0.00) or (a.BALCO like '5211%' and a.DEBIT > 0.00))",
       "((a.BALCO like '6211%' and a.DEBIT > 0.00) or (a.BALCO like '5211%' and a.CREDI > 0.00))"},
      {"a.CREDI > 0.00", "a.DEBIT > 0.00"},
      {"((a.BALCO like '6311%' and a.DEBIT > 0.00 AND a.EVTCE NOT IN ('184')) or (a.BALCO like '6313%' and "
       "a.CREDI > 0.00))",
       "((a.BALCO like '6311%' and a.CREDI > 0.00 AND a.EVTCE NOT IN ('184')) or (a.BALCO like '6313%' and "
       "a.DEBIT > 0.00))"},
      {"a.EVTCE = '4'", "a.EVTCE = '4'"},
      {"case when a.DEBIT <> 0.00 then 'D' else 'C' end", "case when a.DEBIT <> 0.00 then 'D' else 'C' end"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(swapSides(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(EntityFilterSql, EachFormBindsItsCodes) {
  struct Case {
    EntityFilter filter;
    QString sql;
    std::vector<Value> params;
  };
  const Case cases[] = {
      {EntityFilter::all(), QString(), {}},
      {EntityFilter::entity(QStringLiteral("5")), QStringLiteral(" and a.UG = ?"), {QStringLiteral("5")}},
      {EntityFilter::members({QStringLiteral("3"), QStringLiteral("7")}), QStringLiteral(" and a.UG in (?,?)"),
       {QStringLiteral("3"), QStringLiteral("7")}},
      {EntityFilter::members({}), QStringLiteral(" and 1 = 0"), {}},
      {EntityFilter::group(QStringLiteral("9")),
       QStringLiteral(" and a.UG in (select EMPRESA from TABEMPREL where GRUPO = ?)"), {QStringLiteral("9")}},
  };
  for (const auto& c : cases) {
    std::vector<Value> params;
    EXPECT_EQ(c.filter.sql(QStringLiteral("a.UG"), params), c.sql);
    EXPECT_EQ(params, c.params);
  }
}

TEST(EntityFilterSql, LongMemberListsAreSplit) {
  QStringList codes;
  for (int i = 1; i <= 2500; ++i) codes << QString::number(i);
  std::vector<Value> params;
  const QString sql = EntityFilter::members(codes).sql(QStringLiteral("a.UG"), params);
  EXPECT_EQ(params.size(), 2500u);
  EXPECT_EQ(sql.count(QStringLiteral(" in (")), 3);
  EXPECT_TRUE(sql.startsWith(QStringLiteral(" and (a.UG in (?,")));
}

TEST(JournalQueries, HoldEveryEventBranchAndTheClosingOnlyInDecember) {
  EXPECT_EQ(journalBranchCountA(), 79);
  EXPECT_EQ(journalBranchCountB(), 19);
  const auto a = buildJournalQueryA(5, EntityFilter::entity(QStringLiteral("1")));
  // One "union" over every select takes out the repeated rows: no select
  // does it again on its own.
  EXPECT_EQ(a.sql.count(QStringLiteral("select ")), 79);
  EXPECT_EQ(a.sql.count(QStringLiteral(" union ")), 78);
  EXPECT_EQ(a.sql.count(QStringLiteral("distinct"), Qt::CaseInsensitive), 0);
  EXPECT_EQ(a.sql.count(QStringLiteral("union all"), Qt::CaseInsensitive), 0);
  EXPECT_EQ(a.params.size(), 2u * 79);  // month and entity in every select
  EXPECT_FALSE(buildJournalQueryB(11, EntityFilter::all()).sql.contains(QStringLiteral("ENCERRAMENTO")));
  const auto dec = buildJournalQueryB(12, EntityFilter::all());
  EXPECT_EQ(dec.sql.count(QStringLiteral("select ")), 20);
  EXPECT_EQ(dec.sql.count(QStringLiteral(" union ")), 19);
  EXPECT_EQ(dec.sql.count(QStringLiteral("distinct"), Qt::CaseInsensitive), 0);
  EXPECT_TRUE(dec.sql.endsWith(QStringLiteral(" order by 2,1")));
  // The reversal twin of event 53 drops the "LIQ%" test and adds its own.
  EXPECT_TRUE(a.sql.contains(QStringLiteral(
      "'53' as TIPO, a.SEQ_TIRVEL as NUMERO, 'ESTORNO' as TIPO_LANC")));
  const qsizetype twin = a.sql.indexOf(QStringLiteral("'53' as TIPO, a.SEQ_TIRVEL as NUMERO, 'ESTORNO'"));
  const QString twinSql = a.sql.mid(twin, a.sql.indexOf(QStringLiteral(" union "), twin) - twin);
  EXPECT_FALSE(twinSql.contains(QStringLiteral("like 'LIQ%'")));
  EXPECT_TRUE(twinSql.contains(QStringLiteral(
      "((a.BALCO like '6221301%' and a.CREDI > 0.00) or (a.BALCO like '6221303%' and a.DEBIT > 0.00))")));
  EXPECT_TRUE(twinSql.endsWith(QStringLiteral("and upper(a.DISCRI) like '%ANULAÇÃO LIQUIDAÇÃO%'")));
}

TEST(PostingQueries, TemplateShapeOfABranch) {
  const auto sections = testSections();
  const auto q = buildPostingQuery(sections.at(0), 5, EntityFilter::entity(QStringLiteral("1")));
  // 42 columns and the line identity; month and entity bound.
  EXPECT_TRUE(q.sql.startsWith(QStringLiteral("select '2' as TIPO, a.SEQ_TIRVEL as NUMERO, coalesce(a.ISF, ")));
  EXPECT_TRUE(q.sql.contains(QStringLiteral(
      "case when a.DEBIT <> 0.00 then a.DEBIT else a.CREDI end as VALOR, cast(a.RDB$DB_KEY as char(8) character set octets) as ID_LINHA from CONDIA_TCE a "
      "inner join CONPLA_TCE c on c.BALCO = a.BALCO inner join RECDIS b")));
  EXPECT_TRUE(q.sql.contains(QStringLiteral(
      " where a.SEQ_TIRVEL is not null and EXTRACT(MONTH FROM a.DATAE) = ? and a.UG = ? and a.IE = 2 and ")));
  EXPECT_TRUE(q.sql.endsWith(QStringLiteral(" order by 2,1")));
  EXPECT_EQ(q.params, (std::vector<Value>{std::int64_t(5), QStringLiteral("1")}));
  // The grouped closing section: positions 1 to 42, no line identity.
  const auto closing = buildPostingQuery(sections.back(), 5, EntityFilter::all());
  EXPECT_TRUE(closing.sql.contains(QStringLiteral("cast(null as char(8) character set octets) as ID_LINHA")));
  EXPECT_TRUE(closing.sql.contains(QStringLiteral("EXTRACT(MONTH FROM a.DATAE) = 12")));
  QStringList pos;
  for (int i = 1; i <= 42; ++i) pos << QString::number(i);
  EXPECT_TRUE(closing.sql.endsWith(QStringLiteral(" group by ") + pos.join(QLatin1Char(',')) +
                                   QStringLiteral(" order by 2,1")));
  EXPECT_TRUE(closing.params.empty());
  // Without ordering.
  auto unordered = sections.at(0);
  unordered.ordered = false;
  EXPECT_FALSE(buildPostingQuery(unordered, 5, EntityFilter::all()).sql.contains(QStringLiteral("order by")));
}

class QueriesOnSchema : public ::testing::Test {
 protected:
  TestDb db{false};
  int rows(const BoundQuery& q) {
    platform::db::Dataset ds(db.conn);
    ds.setCommandText(q.sql);
    ds.setParams(q.params);
    ds.open();
    return ds.recordCount();
  }
};

// Every query of both files runs on the full demo rows (every branch has
// lines there), with every kind of entity filter, in an ordinary month and in
// December, and answers the columns the writers read.
TEST(QueriesOnDemoData, EveryJournalAndPostingQueryRunsWithEveryFilter) {
  testdb::DemoInstallation demo(fixtures::Content::Full);
  const EntityFilter filters[] = {EntityFilter::all(), EntityFilter::entity(QStringLiteral("1")),
                                  EntityFilter::group(QStringLiteral("1")),
                                  EntityFilter::members({QStringLiteral("1"), QStringLiteral("33")})};
  const auto columns = [&demo](const BoundQuery& q) {
    platform::db::Dataset ds(demo.accounting);
    ds.setCommandText(q.sql);
    ds.setParams(q.params);
    ds.open();
    return ds.fieldCount();
  };
  for (int month : {5, 12}) {
    for (const auto& f : filters) {
      SCOPED_TRACE(QStringLiteral("month %1, filter %2").arg(month).arg(int(f.kind)).toStdString());
      EXPECT_NO_THROW(EXPECT_EQ(columns(buildJournalQueryA(month, f)), 7));
      EXPECT_NO_THROW(EXPECT_EQ(columns(buildJournalQueryB(month, f)), 7));
      for (const auto& s : postingSections()) {
        SCOPED_TRACE(QStringLiteral("section %1").arg(s.number).toStdString());
        // 43 or 42 written columns and the unwritten line identity.
        const int written = s.third == ThirdColumn::None ? 42 : 43;
        EXPECT_NO_THROW(EXPECT_EQ(columns(buildPostingQuery(s, month, f)), written + 1));
      }
    }
  }
}

TEST_F(QueriesOnSchema, SummedBranchBeforeLineBranchesKeepsEveryLineOfALargeMonth) {
  // A section whose first branch is summed (no line identity) and whose
  // second takes each line with its database key: the keys of thousands of
  // lines hold every byte value, and the query must still read them all.
  db.conn.execute(QStringLiteral("INSERT INTO CONPLA_TCE (BALCO) VALUES ('211110100')"));
  db.conn.execute(QStringLiteral(
      "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 4000) DO BEGIN "
      "INSERT INTO CONDIA_TCE (SEQ_TIRVEL, DATAE, UG, BALCO, DEBIT, CREDI, IE) "
      "VALUES (:i, '2024-05-10', 1, '211110100', 0, 10.00, 3); i = i + 1; END END"));
  PostingSection s;
  s.caption = QStringLiteral("TESTE");
  s.third = ThirdColumn::None;
  PostingBranch summed;
  summed.tipo = QStringLiteral("0");
  summed.conditions = {QStringLiteral("(a.BALCO like '3%' and a.DEBIT > 0.00)")};
  summed.grouped = true;
  PostingBranch lines;
  lines.tipo = QStringLiteral("1");
  lines.conditions = {QStringLiteral("(a.BALCO like '21%' and a.CREDI > 0.00)")};
  s.branches = {summed, lines};
  EXPECT_EQ(rows(buildPostingQuery(s, 5, EntityFilter::all())), 4000);
}

TEST_F(QueriesOnSchema, TypedCodesNeverBecomeSql) {
  db.conn.executeScript(readText(dataPath(QStringLiteral("fixture.sql"))));
  const QString hostile = QStringLiteral("1' or '1'='1");
  // The code reaches the database as a value: it matches no entity (or is
  // refused as a number), never every entity.
  int hostileRows = -1;
  try {
    hostileRows = rows(buildJournalQueryA(5, EntityFilter::entity(hostile)));
  } catch (const platform::Error&) {
  }
  EXPECT_LE(hostileRows, 0);
  EXPECT_EQ(rows(buildJournalQueryA(5, EntityFilter::entity(QStringLiteral("1")))), 6);
  EXPECT_THROW(groupMembers(db.conn, QStringLiteral("9 or 1=1")), platform::Error);
}

}  // namespace
