// A small synthetic month end to end: the database is made with every select
// of the generation's queries finding lines, the benchmark command runs both
// phases on it with the same rows per file, and the renumbering measurement
// numbers the same lines as its UPDATE, on copies (the database is left as
// it was).
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "bench/SyntheticDb.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

using namespace bench;

namespace {

TEST(BenchSmoke, SmallMonthCoversEverySelectAndTheCommandMeasuresIt) {
  QTemporaryDir dir;
  GeneratorOptions o;
  o.file = dir.filePath(QStringLiteral("BENCH.FDB"));
  o.lines = 1500;
  o.month = 12;
  const GeneratorReport r = generateDatabase(o);
  for (const auto& u : r.uncovered)
    ADD_FAILURE() << u.query.toStdString() << " select " << u.select + 1 << ": "
                  << u.problems.join(QStringLiteral("; ")).toStdString();
  EXPECT_EQ(r.failedChecks, 0);
  EXPECT_EQ(r.monthLines, std::max<qint64>(o.lines, r.selects - 1));  // at least one line per select
  EXPECT_EQ(r.closingLines + r.monthLines + o.lines / 10, r.lines);
  EXPECT_GT(r.referenceRows, 0);

  platform::db::Connection conn;
  conn.params().database = o.file;
  platform::db::applyCredentials(conn.params());
  const GeneratedParameters made = generatedParameters(conn);
  EXPECT_EQ(made.month, 12);
  EXPECT_EQ(made.lines, 1500);
  for (const auto& c : selectCoverage(conn, 12, xmlgen::postingSections()))
    EXPECT_GT(c.rows, 0) << c.query.toStdString() << " select " << c.select + 1;
  conn.close();

  QProcess p;
  p.start(QStringLiteral(TCERA_BENCH), {QStringLiteral("run"), QStringLiteral("--db"), o.file, QStringLiteral("--repeat"),
                                        QStringLiteral("1")});
  ASSERT_TRUE(p.waitForFinished(-1));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("all entities"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("entity 1"))) << out.toStdString();
  int ratios = 0;
  for (const QString& l : out.split(QLatin1Char('\n')))
    if (l.trimmed().startsWith(QStringLiteral("ratio "))) ++ratios;
  EXPECT_EQ(ratios, 2) << out.toStdString();

  // The numbers of the database itself, to see that they are left alone.
  auto numbers = [&] {
    platform::db::Dataset ds(conn);
    ds.setCommandText(QStringLiteral("select count(seq_tirvel), sum(seq_tirvel), sum(seq_tirvel * id) from condia_tce"));
    ds.open();
    const QString text = ds.field(0).asString() + QLatin1Char('/') + ds.field(1).asString() + QLatin1Char('/') + ds.field(2).asString();
    conn.close();
    return text.toStdString();
  };
  const std::string before = numbers();
  QProcess q;
  q.start(QStringLiteral(TCERA_BENCH), {QStringLiteral("renumber"), QStringLiteral("--db"), o.file,
                                        QStringLiteral("--repeat"), QStringLiteral("1")});
  ASSERT_TRUE(q.waitForFinished(-1));
  const QString renumbered = QString::fromUtf8(q.readAllStandardOutput());
  EXPECT_EQ(q.exitCode(), 0) << renumbered.toStdString() << q.readAllStandardError().toStdString();
  // Each entity's renumbering and UPDATE, then the sums and the month's one
  // UPDATE, over every line of the month: the lines made and the closing lines.
  QStringList rows;
  for (const QString& l : renumbered.split(QLatin1Char('\n'))) {
    const QStringList words = l.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2 || !QStringList{QStringLiteral("renumber"), QStringLiteral("update"), QStringLiteral("month-update"),
                                         QStringLiteral("ratio")}.contains(words[0]))
      continue;
    rows << words[0] + QLatin1Char(' ') + words[1];
    if (words[1] == QLatin1String("all") && words[0] != QLatin1String("ratio")) {
      EXPECT_EQ(words.value(2).toLongLong(), r.monthLines + r.closingLines) << l.toStdString();
    }
  }
  QStringList expected;
  for (const QString& e : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")})
    expected << QStringLiteral("renumber ") + e << QStringLiteral("update ") + e << QStringLiteral("ratio ") + e;
  expected << QStringLiteral("renumber all") << QStringLiteral("update all") << QStringLiteral("ratio all")
           << QStringLiteral("month-update all") << QStringLiteral("ratio month");
  EXPECT_EQ(rows, expected) << renumbered.toStdString();
  EXPECT_EQ(numbers(), before);
}

}  // namespace
