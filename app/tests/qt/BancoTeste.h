#pragma once
// A temporary accounting database for the window tests, with the accounting
// schema and no rows.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "database/Fixtures.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace teste {

// One database in its own temporary folder: a copy of an empty database
// that each test program builds once.
struct BancoTeste {
  QTemporaryDir pasta;
  platform::db::Connection conexao;

  BancoTeste() {
    static QTemporaryDir modelos;
    static const QString modelo = [] {
      const QString f = modelos.filePath(QStringLiteral("MODELO.FDB"));
      fixtures::createAccountingDatabase(f);
      return f;
    }();
    const QString arquivo = pasta.filePath(QStringLiteral("VELQ2024.FDB"));
    if (!QFile::copy(modelo, arquivo)) qFatal("cannot copy the test database");
    QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner);
    conexao.params().database = arquivo;
  }

  void executa(const QString& sql) { conexao.executeScript(sql); }

  // The first column of a one-row query, as text ("" for NULL).
  QString valor(const QString& sql, const std::vector<platform::db::Value>& params = {}) {
    platform::db::Dataset ds(conexao);
    ds.setCommandText(sql);
    ds.setParams(params);
    ds.open();
    return ds.eof() ? QString() : ds.field(0).asString();
  }
};

}  // namespace teste
