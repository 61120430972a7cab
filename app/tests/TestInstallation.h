#pragma once
// A throw-away installation for the start-up tests: an executable folder with
// its "VELQ.INI", a data folder with the fiscal year's accounting database
// and the chart reference database, all under one temporary folder. (The
// databases themselves come from the shared test helper's scripts.)
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>

#include "app/startup/ExceptionHandler.h"
#include "app/startup/ConfigLocator.h"
#include "database/Fixtures.h"
#include "database/testing/TestDatabase.h"
#include "platform/db/Connection.h"
#include "platform/text/Cp1252.h"
#include "platform/ui/BoxNotices.h"

namespace testsupport {

// The messages of the start-up services and of the data modules, shown as
// message boxes (a MessageRecorder records them), as the program shows them.
inline platform::Notices& caixas() { return platform::ui::boxNotices(); }
inline const bool kAvisosEmCaixas = [] {
  app::DefineAvisosAplicacao(&caixas());
  return true;
}();

class Instalacao {
 public:
  // root/bin/ is the executable's folder, root/VELQ_8/dados/ the data folder.
  Instalacao() {
    raiz = dir_.path() + QStringLiteral("/");
    exe = raiz + QStringLiteral("bin/");
    dados = raiz + QStringLiteral("VELQ_8/dados/");
    QDir().mkpath(exe);
    QDir().mkpath(dados);
    app::DefinePastaExecutavel(exe);
  }
  ~Instalacao() { app::DefinePastaExecutavel(QString()); }

  // Writes a configuration file: section "VELQ" with the given lines
  // ("key=value"), into `pasta` (default: the executable's folder).
  void escreveIni(const QStringList& linhas, const QString& pasta = QString(),
                  const QString& nome = QStringLiteral("VELQ.INI")) const {
    QFile f((pasta.isEmpty() ? exe : pasta) + nome);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(platform::text::toCp1252(QStringLiteral("[VELQ]\r\n") + linhas.join(QStringLiteral("\r\n")) +
                                      QStringLiteral("\r\n")));
  }

  // A local installation without a server: year `ano`, data in `dados`.
  void iniLocal(const QString& ano = QStringLiteral("2020"), const QStringList& extra = {}) const {
    escreveIni(QStringList{QStringLiteral("Ano=") + ano, QStringLiteral("Caminho_Base_Dados=") + dados,
                           QStringLiteral("SO_Servidor=LINUX")} +
               extra);
  }

  QString bancoAno(const QString& ano = QStringLiteral("2020")) const {
    return dados + QStringLiteral("ARQ") + ano + QStringLiteral("/VELQ") + ano + QStringLiteral(".FDB");
  }
  // Points `c` at the accounting database of `ano`, with the shared credentials.
  void conecta(platform::db::Connection& c, const QString& ano = QStringLiteral("2020")) const {
    c.params().database = bancoAno(ano);
    platform::db::applyCredentials(c.params());
  }

  QString bancoReferencia() const { return raiz + QStringLiteral("VELQ_8/TABDEF/TCE_PCASP.FDB"); }

  // The accounting database of `ano` (the project's schema) with one client
  // row and the script number (no VERSAO row when `script` is negative).
  void criaBancoAno(const QString& ano = QStringLiteral("2020"), int script = 10974,
                    const QString& estado = QStringLiteral("RS"),
                    const QString& cliente = QStringLiteral("Prefeitura Municipal de Teste")) const {
    fixtures::createAccountingDatabase(bancoAno(ano));
    platform::db::Connection c;
    conecta(c, ano);
    c.execute(QStringLiteral("INSERT INTO CADCLI (EST, MEXER, CLNT1, PCASP) VALUES (?, ?, ?, 'S')"),
              {estado, ano, cliente});
    if (script >= 0) c.execute(QStringLiteral("INSERT INTO VERSAO (NROSCRIPT) VALUES (?)"), {std::int64_t(script)});
    c.close();
  }

  // The chart reference database (the project's schema, one state row), in
  // the folder "TB" gives for a local installation (root/VELQ_8/TABDEF/).
  void criaBancoReferencia() const {
    fixtures::createReferenceDatabase(bancoReferencia());
    platform::db::Connection c;
    c.params() = testdb::paramsFor(bancoReferencia());
    c.execute(QStringLiteral("INSERT INTO ESTADOS_PCASP (UF, EXERC_INICIAL, UTILIZA_RECEITA_PADRAO, "
                             "UTILIZA_DESPESA_PADRAO, UTILIZA_PLANO_PADRAO) VALUES ('RS', '2015', 'N', 'N', 'S')"));
    c.close();
  }

  // A complete local installation: configuration, both databases.
  void completa(int script = 10974) const {
    iniLocal();
    criaBancoAno(QStringLiteral("2020"), script);
    criaBancoReferencia();
  }

  QString raiz;
  QString exe;
  QString dados;

 private:
  QTemporaryDir dir_;
};

}  // namespace testsupport
