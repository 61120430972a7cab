#include "app/program/Programa.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <memory>

#include "app/data/MainDataModule.h"
#include "app/web/MainModule.h"
#include "app/program/MainWindowFactory.h"
#include "app/program/StartupTiming.h"
#include "app/web/ServerModule.h"
#include "app/startup/ExceptionHandler.h"
#include "platform/ui/Messages.h"

namespace app {

namespace {

// The web edition's module classes are registered when the program loads.
[[maybe_unused]] const bool kModulosWebRegistrados = [] {
  web::RegistraServerModule();
  web::RegistraMainModule();
  return true;
}();

}  // namespace

int ExecutaPrograma(const ModulosDoPrograma::Criadores& criadores) {
  QCoreApplication* aplicacao = QCoreApplication::instance();
  LimpaTerminoAplicacao();
  QCoreApplication::setApplicationName(kTituloAplicacao);
  platform::ui::setApplicationTitle(kTituloAplicacao);

  ModulosDoPrograma modulos(aplicacao);
  // Only the main data module runs code when created: it connects to the
  // fiscal year's database, and a connection event that cannot find its
  // database or driver ends the start-up right there, after its one message.
  Tdm& dm = modulos.CriaPrincipal();
  if (AplicacaoTerminada()) return StatusTermino();
  modulos.CriaDemais(criadores);

  bool versaoOk = false;
  try {
    versaoOk = dm.VersaoBancoOK(true);
  } catch (...) {
    // The check's own failure ends the start-up after its message.
    TrataExcecaoAplicacao(nullptr, std::current_exception());
    return 1;
  }
  if (AplicacaoTerminada()) return StatusTermino();
  if (!versaoOk) {
    dm.Conexao.close();
    return 1;
  }

  std::unique_ptr<QMainWindow> principal(createMainWindow(modulos.janelas()));
  MedePrimeiraPintura(principal.get());
  principal->show();
  if (AplicacaoTerminada()) return StatusTermino();
  int status = QCoreApplication::exec();
  if (AplicacaoTerminada()) status = StatusTermino();
  principal.reset();
  return status;
}

}  // namespace app
