#include "app/program/Programa.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <vector>

#include "app/data/MainDataModule.h"
#include "app/data/SecondaryDataModule.h"
#include "app/web/MainModule.h"
#include "app/program/MainWindowFactory.h"
#include "app/web/ServerModule.h"
#include "app/ui/ImageLists.h"
#include "app/startup/ExceptionHandler.h"
#include "platform/ui/BoxNotices.h"
#include "platform/ui/Messages.h"

namespace app {

namespace {

// The web edition's module classes are registered when the program loads.
[[maybe_unused]] const bool kModulosWebRegistrados = [] {
  web::RegistraServerModule();
  web::RegistraMainModule();
  return true;
}();

// The data modules of one run, destroyed in the reverse order of their
// creation when the run ends.
class Modulos {
 public:
  ~Modulos() {
    for (auto it = criados_.rbegin(); it != criados_.rend(); ++it) delete it->data();
    BaseDados::LimpaValores();
  }
  template <class T>
  T* guarda(T* modulo) {
    if (modulo) criados_.push_back(modulo);
    return modulo;
  }

 private:
  std::vector<QPointer<QObject>> criados_;
};

}  // namespace

ModulosDoPrograma& modulosDoPrograma() {
  static ModulosDoPrograma modulos;
  return modulos;
}

int ExecutaPrograma() {
  QCoreApplication* aplicacao = QCoreApplication::instance();
  LimpaTerminoAplicacao();
  BaseDados::LimpaValores();
  QCoreApplication::setApplicationName(kTituloAplicacao);
  platform::ui::setApplicationTitle(kTituloAplicacao);

  Modulos modulos;
  // Only the main data module runs code when created: it connects to the
  // fiscal year's database, and a connection event that cannot find its
  // database or driver ends the start-up right there, after its one message.
  BaseDados::dm = modulos.guarda(new Tdm(platform::ui::boxNotices(), aplicacao));
  if (AplicacaoTerminada()) return StatusTermino();
  const ModulosDoPrograma& externos = modulosDoPrograma();
  if (externos.CriaDmGeraArqXML) modulos.guarda(externos.CriaDmGeraArqXML(aplicacao));
  if (externos.CriaDm_Config) modulos.guarda(externos.CriaDm_Config(aplicacao));
  UImg::DMImg = modulos.guarda(new TDMImg(aplicacao));
  if (externos.CriaDmPCASP) modulos.guarda(externos.CriaDmPCASP(aplicacao));
  BaseDadosFD::DmFD = modulos.guarda(new TDmFD(aplicacao));

  bool versaoOk = false;
  try {
    versaoOk = BaseDados::dm->VersaoBancoOK(true);
  } catch (...) {
    // The check's own failure ends the start-up after its message.
    TrataExcecaoAplicacao(nullptr, std::current_exception());
    return 1;
  }
  if (AplicacaoTerminada()) return StatusTermino();
  if (!versaoOk) {
    BaseDados::dm->Conexao.close();
    return 1;
  }

  std::unique_ptr<QMainWindow> principal(createMainWindow());
  principal->show();
  if (AplicacaoTerminada()) return StatusTermino();
  int status = QCoreApplication::exec();
  if (AplicacaoTerminada()) status = StatusTermino();
  principal.reset();
  return status;
}

}  // namespace app
