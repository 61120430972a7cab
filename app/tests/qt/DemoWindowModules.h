#pragma once
// What the window-picture tests build the program's windows on: the demo's
// accounting database in a folder of the test's own, its client row, the
// configuration and generation data modules, and the main window's
// surroundings made of them.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/data/ConfigDataModule.h"
#include "app/data/GenerationDataModule.h"
#include "app/windows/GenerationWindow.h"
#include "app/windows/MainWindow.h"
#include "database/Fixtures.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace xmlgen::testing {

struct DemoWindowModules {
  QTemporaryDir tmp;
  platform::db::Connection conexao;
  std::unique_ptr<platform::db::Dataset> qrCliente;
  std::unique_ptr<app::Tdm_Config> dmConfig;
  std::unique_ptr<app::TdmGeraArqXML> dmGera;

  // Lays out the demo database and creates the data modules on it.
  void criaModulos() {
    const QString banco = tmp.filePath(QStringLiteral("ARQ2024/VELQ2024.FDB"));
    fixtures::createAccountingDatabase(banco);
    fixtures::loadDemoData(banco);
    conexao.params().database = banco;
    qrCliente = std::make_unique<platform::db::Dataset>(conexao, QStringLiteral("qrCliente"));
    qrCliente->setCommandText(QStringLiteral("SELECT * FROM CADCLI"));
    dmConfig = std::make_unique<app::Tdm_Config>(conexao);
    dmGera = std::make_unique<app::TdmGeraArqXML>(conexao);
  }
  // The windows' data modules: the generation and configuration ones.
  app::ModulosDasJanelas modulos() const {
    app::ModulosDasJanelas m;
    m.dmGeraArqXML = dmGera.get();
    m.dm_Config = dmConfig.get();
    return m;
  }
  // The main window's surroundings: this test's folder and command line,
  // the data modules, and a generation window of its own.
  app::TFrmPrincipalRA2018::Ambiente ambiente() const {
    const app::ModulosDasJanelas m = modulos();
    return {tmp.path(), QStringList{"tcera", "VELQ", "demo"}, m,
            [m](QWidget*) { return new app::TfrmGeraArquivoXML(m); }};
  }
};

}  // namespace xmlgen::testing
