#include "app/program/Programa.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <memory>

#include "app/data/GenerationDataModule.h"
#include "app/data/MainDataModule.h"
#include "app/web/MainModule.h"
#include "app/program/MainWindowFactory.h"
#include "app/program/StartupTiming.h"
#include "app/web/ServerModule.h"
#include "app/startup/ExceptionHandler.h"
#include "platform/db/Connection.h"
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

namespace {

// A request to stop (Ctrl+C, the session's logout) ends the program with
// this status, wherever it comes (success once a run has put its files in
// place).
int StatusParada() { return xmlgen::StatusDaParada(); }

// While the program runs, a stop request ends the message loop (any loop
// running, a modal box's too); the start-up checks it after every step.
struct PedidoDeParada {
  PedidoDeParada() {
    platform::db::setSignalShutdownHandler([] {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] { QCoreApplication::exit(StatusParada()); }, Qt::QueuedConnection);
    });
  }
  ~PedidoDeParada() { platform::db::setSignalShutdownHandler({}); }
  PedidoDeParada(const PedidoDeParada&) = delete;
  PedidoDeParada& operator=(const PedidoDeParada&) = delete;
};

bool Parar() { return platform::db::stopRequested(); }

}  // namespace

int ExecutaPrograma(const ModulosDoPrograma::Criadores& criadores) {
  QCoreApplication* aplicacao = QCoreApplication::instance();
  const PedidoDeParada parada;
  if (Parar()) return StatusParada();
  LimpaTerminoAplicacao();
  QCoreApplication::setApplicationName(kTituloAplicacao);
  platform::ui::setApplicationTitle(kTituloAplicacao);

  ModulosDoPrograma modulos(aplicacao);
  // Only the main data module runs code when created: it connects to the
  // fiscal year's database, and a connection event that cannot find its
  // database or driver ends the start-up right there, after its one message.
  Tdm& dm = modulos.CriaPrincipal();
  if (Parar()) return StatusParada();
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
  if (Parar()) return StatusParada();
  if (AplicacaoTerminada()) return StatusTermino();
  if (!versaoOk) {
    dm.Conexao.close();
    return 1;
  }

  std::unique_ptr<QMainWindow> principal(createMainWindow(modulos.janelas()));
  MedePrimeiraPintura(principal.get());
  principal->show();
  // A request that came before the loop runs is not lost: the loop would
  // take its queued end only when it came after this check.
  if (Parar()) return StatusParada();
  if (AplicacaoTerminada()) return StatusTermino();
  int status = QCoreApplication::exec();
  if (Parar()) status = StatusParada();
  else if (AplicacaoTerminada()) status = StatusTermino();
  principal.reset();
  return status;
}

}  // namespace app
