// Posting sections 33 to 64 on the demo rows of entity 33
// (database/sql/demo_sections_33_64.sql): every branch yields exactly its own
// lines, whole files for May and December match files written by hand, the
// closing runs only in December, and the two rules that keep postings whole
// (a consignment line is written once; a closing line with a null side still
// counts).
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <map>
#include <set>

#include "TestDb.h"
#include "database/Fixtures.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "xmlgen/Generation.h"
#include "xmlgen/PostingQuery.h"

using namespace xmlgen;
using namespace xmlgen::testing;
using platform::db::Dataset;
using platform::text::Decimal;

namespace {

const QString kEntity = QStringLiteral("33");

QString demoScript() {
  return QDir::cleanPath(QStringLiteral(XMLGEN_TEST_DATA "/../../../database/sql/demo_sections_33_64.sql"));
}

std::vector<PostingSection> sections33to64() {
  std::vector<PostingSection> v;
  for (auto part : {sections33to42, sections43to53, sections54to64}) {
    auto s = part();
    v.insert(v.end(), s.begin(), s.end());
  }
  return v;
}

// The schema with the demo rows of entity 33, alone or as the demo
// installation has them: after the demo data set and the other sections'
// rows (which may already hold these).
class Sections33to64 : public ::testing::Test {
 protected:
  explicit Sections33to64(bool onDemoData = false) : db(false) {
    if (onDemoData) {
      fixtures::loadDemoData(db.conn.params().database);
      fixtures::loadSectionData(db.conn.params().database);
    }
    if (!hasEntityLines()) db.conn.executeScript(readText(demoScript()));
  }

  bool hasEntityLines() {
    Dataset ds(db.conn);
    ds.setCommandText(QStringLiteral("select count(*) as N from CONDIA_TCE where UG = ?"));
    ds.setParams({kEntity});
    ds.open();
    return ds.fieldByName(QStringLiteral("N")).asInteger() > 0;
  }

  // Rows of a section's query as "entry account nature" keys.
  QStringList keys(const PostingSection& s, int month) {
    Dataset ds(db.conn);
    const BoundQuery q = buildPostingQuery(s, month, EntityFilter::entity(kEntity));
    ds.setCommandText(q.sql);
    ds.setParams(q.params);
    ds.open();
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
      out << QStringLiteral("%1 %2 %3").arg(ds.fieldByName(QStringLiteral("NUMERO")).asString(),
                                             ds.fieldByName(QStringLiteral("BALCO")).asString(),
                                             ds.fieldByName(QStringLiteral("NATUREZA")).asString());
    return out;
  }

  TestDb db;
};

struct Recorder : GenerationProgress {
  QStringList captions;
  void caption(const QString& text) override { captions << text; }
};

// Every branch, run alone, yields exactly the rows the table gives it; the
// table names every branch and gives each row to one branch only.
TEST_F(Sections33to64, EachBranchYieldsExactlyItsOwnLines) {
  using Branch = BranchKey;
  BranchTable wanted = readBranchTable(QStringLiteral("BranchLines_33_64.txt"));
  ASSERT_FALSE(wanted.count({0, 0})) << "malformed line: " << wanted.at({0, 0}).at(0).at(0).toStdString();
  QSet<QString> seen;
  for (const auto& [id, months] : wanted)
    for (const auto& [month, rows] : months)
      for (const QString& row : rows) {
        const QString key = row + QLatin1Char(' ') + QString::number(month);
        EXPECT_FALSE(seen.contains(key)) << "row given to two branches: " << key.toStdString();
        seen.insert(key);
      }
  int branches = 0;
  for (const auto& s : sections33to64()) {
    for (size_t i = 0; i < s.branches.size(); ++i) {
      ++branches;
      const Branch id{s.number, int(i) + 1};
      SCOPED_TRACE(QStringLiteral("section %1 branch %2").arg(id.first).arg(id.second).toStdString());
      EXPECT_TRUE(wanted.count(id)) << "the table has no row for this branch";
      PostingSection alone = s;
      alone.branches = {s.branches[i]};
      for (int month : {5, 12}) {
        if (s.decemberOnly && month != 12) continue;  // the closing never runs in another month
        QStringList got = keys(alone, month);
        QStringList want = wanted[id][month];
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << "month " << month;
      }
    }
  }
  EXPECT_EQ(branches, int(wanted.size()));
}

// The same files whether the rows are alone or follow the demo data set,
// whose reference rows they share.
class Sections33to64Files : public Sections33to64, public ::testing::WithParamInterface<bool> {
 protected:
  Sections33to64Files() : Sections33to64(GetParam()) {}
  QStringList generate(int month) {
    Recorder rec;
    Gera_Partida(GenerationInput{db.conn, db.out, month, EntityFilter::entity(kEntity), &rec}, sections33to64());
    return rec.captions;
  }
  QString written() const { return readText(QDir(db.out).filePath(QStringLiteral("Partida.xml"))); }
  static QStringList captions() {
    QStringList c = readText(dataPath(QStringLiteral("Captions_33_64.txt"))).split(QLatin1Char('\n'));
    c.removeAll(QString());
    return c;
  }
};

// May without the closing section, December with it: the hand-written files
// and the captions in order.
TEST_P(Sections33to64Files, MonthsMatchTheHandWrittenFiles) {
  for (const auto& [month, file] : {std::pair{5, "Partida_33a64_05.xml"}, std::pair{12, "Partida_33a64_12.xml"}}) {
    SCOPED_TRACE(month);
    const QStringList shown = generate(month);
    EXPECT_EQ(written(), readText(dataPath(QLatin1String(file))));
    QStringList wanted = captions();
    if (month != 12) {
      ASSERT_EQ(wanted.takeLast(), QStringLiteral("ENCERRAMENTO"));
    }
    EXPECT_EQ(shown, wanted);
  }
}

TEST_P(Sections33to64Files, AnotherMonthNeverRunsTheClosingEvenWithClosingLines) {
  // March holds a closing line (IE 30) of entity 33 and nothing else.
  const QStringList shown = generate(3);
  EXPECT_FALSE(shown.contains(QStringLiteral("ENCERRAMENTO")));
  EXPECT_EQ(written(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lista/>\n"));
}

INSTANTIATE_TEST_SUITE_P(Rows, Sections33to64Files, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnDemoData" : "Alone"; });

const PostingSection& section(int number) {
  static const std::vector<PostingSection> all = sections33to64();
  for (const auto& s : all)
    if (s.number == number) return s;
  throw std::out_of_range("section");
}

// A withheld consignment (source events 3.R.055B and 3.R.052B) touches a
// consignment account 21881..., which meets the creditor test of both twins;
// the history alone decides, and the line is written once.
TEST_F(Sections33to64, ConsignmentLineIsWrittenOnceByItsHistory) {
  struct Case {
    const char* account;
    const char* side;  // "D" or "C"
    const char* history;  // nullptr: no history
    const char* written;  // the entry types written, in order
  };
  const Case cases[] = {
      {"218810100", "C", "ANULAÇÃO DA RETENÇÃO", "ESTORNO"},
      {"218810100", "D", "ANULAÇÃO DA RETENÇÃO", "ESTORNO"},
      {"218810100", "C", "RETENÇÃO DE INSS", "ORDINARIO"},
      {"218810100", "C", nullptr, "ORDINARIO"},
      // A debit on another creditor account stays ORDINARIO whatever its history.
      {"211110100", "D", "ANULAÇÃO DA RETENÇÃO", "ORDINARIO"},
      {"211110100", "C", "ANULAÇÃO DA RETENÇÃO", "ESTORNO"},
  };
  for (const auto& [number, event] : {std::pair{44, "3.R.055B"}, std::pair{47, "3.R.052B"}}) {
    int entry = 9000 + number * 10;
    for (const auto& c : cases) {
      ++entry;
      const bool debit = QLatin1String(c.side) == QLatin1String("D");
      db.conn.execute(QStringLiteral(
                          "insert into CONDIA_TCE (SEQ_TIRVEL, DATAE, DISCRI, BALCO, DEBIT, CREDI, IE, EVENTO, UG, CODIF) "
                          "values (?, '2024-06-10', ?, ?, ?, ?, 3, ?, 33, 3301)"),
                      {std::int64_t(entry),
                       c.history ? platform::db::Value(QString::fromUtf8(c.history)) : platform::db::null(),
                       QString::fromLatin1(c.account), Decimal(debit ? 1000 : 0, 2), Decimal(debit ? 0 : 1000, 2),
                       QString::fromLatin1(event)});
    }
    Dataset ds(db.conn);
    const BoundQuery q = buildPostingQuery(section(number), 6, EntityFilter::entity(kEntity));
    ds.setCommandText(q.sql);
    ds.setParams(q.params);
    ds.open();
    std::map<int, QStringList> types;
    for (ds.first(); !ds.eof(); ds.next())
      types[int(ds.fieldByName(QStringLiteral("NUMERO")).asInteger())]
          << ds.fieldByName(QStringLiteral("TIPO_LANC")).asString().trimmed();
    entry = 9000 + number * 10;
    for (const auto& c : cases) {
      ++entry;
      EXPECT_EQ(types[entry], QStringList{QString::fromLatin1(c.written)})
          << "section " << number << ": " << c.account << ' ' << c.side << ' ' << (c.history ? c.history : "(null)");
    }
  }
}

// The closing sums credit less debit per group; a line whose other side is
// null still adds its amount.
TEST_F(Sections33to64, ClosingCountsALineWithANullSide) {
  Dataset ds(db.conn);
  const BoundQuery q = buildPostingQuery(section(64), 12, EntityFilter::entity(kEntity));
  ds.setCommandText(q.sql);
  ds.setParams(q.params);
  ds.open();
  std::map<QString, QString> valor;
  for (ds.first(); !ds.eof(); ds.next()) {
    if (ds.fieldByName(QStringLiteral("NUMERO")).asInteger() != 6402) continue;
    valor[ds.fieldByName(QStringLiteral("NATUREZA")).asString()] =
        ds.fieldByName(QStringLiteral("VALOR")).asDecimal().toFixed(2, QLatin1Char('.'));
  }
  // Credits 100.00 and 50.00 (debit null); debits 30.00 and 20.00 (credit null).
  EXPECT_EQ(valor, (std::map<QString, QString>{{QStringLiteral("C"), QStringLiteral("150.00")},
                                               {QStringLiteral("D"), QStringLiteral("50.00")}}));
}

}  // namespace
