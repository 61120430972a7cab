#pragma once
// Databases for the tests, each in its own temporary folder, built from the
// project's scripts: an empty accounting database (a copy of one built once
// per test program) or a demo installation; and readers that turn a query
// into text rows.
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "database/Fixtures.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace testdb {

using Rows = std::vector<QStringList>;
using Params = std::vector<platform::db::Value>;

// Every row of the query, each column as the dataset shows it (asString:
// decimal comma, dates DD/MM/YYYY, NULL as "").
inline Rows read(platform::db::Connection& connection, const QString& sql, const Params& params = {}) {
  platform::db::Dataset ds(connection);
  ds.setCommandText(sql);
  ds.setParams(params);
  ds.open();
  Rows rows;
  for (ds.first(); !ds.eof(); ds.next()) {
    QStringList row;
    for (int i = 0; i < ds.fieldCount(); ++i) row << ds.field(i).asString();
    rows.push_back(row);
  }
  return rows;
}

// The first column of every row.
inline QStringList column(platform::db::Connection& connection, const QString& sql, const Params& params = {}) {
  QStringList values;
  for (const QStringList& row : read(connection, sql, params)) values << row.value(0);
  return values;
}

// The first column of the first row ("" when there is none).
inline QString scalar(platform::db::Connection& connection, const QString& sql, const Params& params = {}) {
  const Rows rows = read(connection, sql, params);
  return rows.empty() ? QString() : rows.front().value(0);
}

// A database file with the shared user's credentials.
inline platform::db::ConnectionParams paramsFor(const QString& file) {
  platform::db::ConnectionParams params;
  params.database = file;
  platform::db::applyCredentials(params);
  return params;
}

// An accounting database with the project's schema and no rows, named
// `fileName` in a temporary folder of its own.
class TestDatabase {
 public:
  explicit TestDatabase(const QString& fileName = QStringLiteral("VELQ2024.FDB")) {
    // Process-wide: the model database is built once per test program and copied.
    static QTemporaryDir templates;
    static const QString model = [] {
      const QString f = templates.filePath(QStringLiteral("MODEL.FDB"));
      fixtures::createAccountingDatabase(f);
      return f;
    }();
    file = dir.filePath(fileName);
    if (!QFile::copy(model, file)) qFatal("cannot copy the test database");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    conn.params() = paramsFor(file);
  }

  void run(const QString& script) { conn.executeScript(script); }
  QString scalar(const QString& sql, const Params& params = {}) { return testdb::scalar(conn, sql, params); }

  QTemporaryDir dir;
  QString file;
  platform::db::Connection conn;
};

// Rows written, and not yet committed, by another attachment to the
// database `file`: whoever writes those rows meanwhile waits for them until
// release() (the writing rolled back) or the end of this object.
class RowLock {
 public:
  RowLock(const QString& file, const QString& update) {
    conn.params() = paramsFor(file);
    conn.startTransaction();
    conn.execute(update);
  }
  ~RowLock() { release(); }
  RowLock(const RowLock&) = delete;
  RowLock& operator=(const RowLock&) = delete;

  void release() {
    if (conn.inTransaction()) conn.rollback();
  }

  platform::db::Connection conn;
};

// The demo installation (configuration file, accounting and reference
// databases) in a temporary folder, with connections as the module makes
// them: the shared user, no character set.
class DemoInstallation {
 public:
  explicit DemoInstallation(fixtures::Content content = fixtures::Content::Base) {
    folder = dir.filePath(QStringLiteral("demo"));
    ini = fixtures::createDemoInstallation(folder, fixtures::Existing::Refuse, content);
    accounting.params() = paramsFor(fixtures::demoAccountingDatabase(folder));
    reference.params() = paramsFor(fixtures::demoReferenceDatabase(folder));
  }

  QTemporaryDir dir;
  QString folder;
  QString ini;
  platform::db::Connection accounting;
  platform::db::Connection reference;
};

}  // namespace testdb
