// A small synthetic month end to end: the database is made with every select
// of the generation's queries finding lines, and the benchmark command runs
// both phases on it with the same rows per file.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "bench/SyntheticDb.h"
#include "platform/db/Connection.h"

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
  ASSERT_TRUE(p.waitForFinished(180000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("all entities"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("entity 1"))) << out.toStdString();
  int ratios = 0;
  for (const QString& l : out.split(QLatin1Char('\n')))
    if (l.trimmed().startsWith(QStringLiteral("ratio "))) ++ratios;
  EXPECT_EQ(ratios, 2) << out.toStdString();
}

}  // namespace
