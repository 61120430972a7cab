#pragma once
// An embedded accounting database for the tests, in its own temporary folder,
// built with the project's schema and the small fixture month.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QString>
#include <ostream>

#include "database/Fixtures.h"
#include "platform/db/Connection.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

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

class TestDb {
 public:
  // schema only when withFixture is false
  explicit TestDb(bool withFixture = true) {
    const QString file = dir.filePath(QStringLiteral("VELQ2024.FDB"));
    fixtures::createAccountingDatabase(file);
    conn.params().database = file;
    platform::db::applyCredentials(conn.params());
    if (withFixture) conn.executeScript(readText(dataPath(QStringLiteral("fixture.sql"))));
    out = dir.filePath(QStringLiteral("XML"));
    QDir().mkpath(out);
  }
  QTemporaryDir dir;
  platform::db::Connection conn;
  QString out;  // output folder
};

}  // namespace xmlgen::testing
