#pragma once
// The generator's test database: an empty accounting database (the shared
// test helper) with the small fixture month, and an output folder beside it;
// and the paths of the fixture and expected files.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>

#include "database/testing/TestDatabase.h"
#include "platform/testing/PrintQString.h"

namespace xmlgen::testing {

inline QString dataPath(const QString& name) {
  return QStringLiteral(XMLGEN_TEST_DATA "/") + name;
}

inline QString readText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing %1>").arg(path);
  return QString::fromUtf8(f.readAll());
}

inline QByteArray readBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

// A per-branch table (data/BranchLines_*.txt): one line per posting row a
// branch selects on its own, "section branch entry account nature month
// [value]"; "#" starts a comment line. Answers per (section, branch) and
// month the rows as "entry account nature[ value]", in file order; a line
// with fewer than six fields is answered under section 0.
using BranchKey = std::pair<int, int>;  // section, branch (1-based)
using BranchTable = std::map<BranchKey, std::map<int, QStringList>>;

inline BranchTable readBranchTable(const QString& name) {
  BranchTable table;
  for (const QString& line : readText(dataPath(name)).split(QLatin1Char('\n'))) {
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList f = line.split(QLatin1Char(' '));
    if (f.size() < 6) {
      table[{0, 0}][0] << line;
      continue;
    }
    QStringList row = {f[2], f[3], f[4]};
    row += f.mid(6);
    table[{f[0].toInt(), f[1].toInt()}][f[5].toInt()] << row.join(QLatin1Char(' '));
  }
  return table;
}

class TestDb : public testdb::TestDatabase {
 public:
  // schema only when withFixture is false
  explicit TestDb(bool withFixture = true) {
    if (withFixture) run(readText(dataPath(QStringLiteral("fixture.sql"))));
    out = dir.filePath(QStringLiteral("XML"));
    QDir().mkpath(out);
  }
  QString out;  // output folder
};

}  // namespace xmlgen::testing
