#include "app/program/Programa.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>
#include <memory>

#include "app/data/GenerationDataModule.h"
#include "app/data/MainDataModule.h"
#include "app/web/MainModule.h"
#include "app/program/MainWindowFactory.h"
#include "app/program/StartupTiming.h"
#include "app/web/ServerModule.h"
#include "app/startup/ExceptionHandler.h"
#include "platform/db/Connection.h"
#include "platform/stop/StopRequests.h"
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

// While the program runs, a stop request (Ctrl+C, the session's logout)
// ends the message loop (any loop running, a modal box's too) with the
// modules' stop status (success once a run has put its files in place); the
// start-up checks it after every step. The main thread ends in order: its
// windows go off the screen at once, the modules' workers give up their
// work (their statements cancelled) and are waited for, and only then is
// the status read, and the loop ended after what the workers reported.
// The windows and the modules are destroyed after the loop, the connections
// (and the database's rollback) after them.
struct PedidoDeParada {
  explicit PedidoDeParada(ModulosDoPrograma& modulos) {
    // The queued end goes with `contexto`: an end still queued when the
    // program block returns never reads the modules that are gone.
    platform::stop::setSignalShutdownHandler([this, &modulos] {
      QMetaObject::invokeMethod(
          &contexto,
          [this, &modulos] {
            for (QWidget* janela : QApplication::topLevelWidgets()) janela->hide();
            modulos.EncerraTrabalhos();
            QMetaObject::invokeMethod(
                &contexto, [&modulos] { QCoreApplication::exit(modulos.StatusDaParada()); }, Qt::QueuedConnection);
          },
          Qt::QueuedConnection);
    });
  }
  ~PedidoDeParada() { platform::stop::setSignalShutdownHandler({}); }
  QObject contexto;
  PedidoDeParada(const PedidoDeParada&) = delete;
  PedidoDeParada& operator=(const PedidoDeParada&) = delete;
};

bool Parar() { return platform::stop::stopRequested(); }

}  // namespace

int ExecutaPrograma(const ModulosDoPrograma::Criadores& criadores) {
  QCoreApplication* aplicacao = QCoreApplication::instance();
  // The modules outlive the stop handler that reads their status.
  ModulosDoPrograma modulos(aplicacao);
  const PedidoDeParada parada(modulos);
  const auto StatusParada = [&modulos] { return modulos.StatusDaParada(); };
  if (Parar()) return StatusParada();
  LimpaTerminoAplicacao();
  QCoreApplication::setApplicationName(kTituloAplicacao);
  platform::ui::setApplicationTitle(kTituloAplicacao);

  // Only the main data module runs code when created: it connects to the
  // fiscal year's database, and a connection event that cannot find its
  // database or driver ends the start-up right there, after its one message.
  Tdm& dm = modulos.CriaPrincipal(criadores.FabricaMotor);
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
