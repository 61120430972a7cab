#pragma once
// The generator's test database: an empty accounting database (the shared
// test helper) with the small fixture month, and an output folder beside it;
// and the paths of the fixture and expected files.
#include <QDir>
#include <QFile>
#include <QString>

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
