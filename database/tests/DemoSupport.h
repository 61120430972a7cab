#pragma once
// A demo installation in a temporary folder, with open connections to its
// two databases, and a small helper that reads a query into text rows.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "database/Fixtures.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace demo_support {

using Rows = std::vector<QStringList>;

// Every row of the query, each column as the dataset shows it
// (asString: decimal comma, dates DD/MM/YYYY, NULL as "").
inline Rows read(platform::db::Connection& connection, const QString& sql) {
  platform::db::Dataset ds(connection);
  ds.setCommandText(sql);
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
inline QStringList column(platform::db::Connection& connection, const QString& sql) {
  QStringList values;
  for (const QStringList& row : read(connection, sql)) values << row.value(0);
  return values;
}

inline QString scalar(platform::db::Connection& connection, const QString& sql) {
  const Rows rows = read(connection, sql);
  return rows.empty() ? QString() : rows.front().value(0);
}

inline platform::db::ConnectionParams paramsFor(const QString& file) {
  platform::db::ConnectionParams params;
  params.database = file;
  platform::db::applyCredentials(params);
  return params;
}

class DemoInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.filePath(QStringLiteral("demo"));
    ini = fixtures::createDemoInstallation(folder, fixtures::Existing::Refuse, fixtures::Content::Base);
    accounting.params() = paramsFor(fixtures::demoAccountingDatabase(folder));
    reference.params() = paramsFor(fixtures::demoReferenceDatabase(folder));
  }

  QTemporaryDir dir;
  QString folder;
  QString ini;
  // Connections as the module makes them: the shared user, no character set.
  platform::db::Connection accounting;
  platform::db::Connection reference;
};

}  // namespace demo_support
