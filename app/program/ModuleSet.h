#pragma once
// The application's module set: the data modules of one run, created in the
// program's order, owned here and destroyed in the reverse order. The windows
// reach the modules through the view it hands down (ModulosDasJanelas).
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "app/windows/WindowModules.h"
#include "pcasp/IPCASP.h"

namespace pcasp {
class TdmPCASP;
}

namespace app {

class TDmFD;

class ModulosDoPrograma {
 public:
  // A creator of one module, owned by `owner`; it may look at the modules
  // created before it. A null answer leaves that module out.
  using Criador = std::function<QObject*(const ModulosDoPrograma& anteriores, QObject* owner)>;
  // Replacements of the modules created between the main data module and
  // the secondary one, and of the main data module's chart-engine factory
  // (empty: the program's own).
  struct Criadores {
    Criador CriaDmGeraArqXML;  // TdmGeraArqXML
    Criador CriaDm_Config;     // Tdm_Config
    Criador CriaDmPCASP;       // TdmPCASP, on the main data module's connections and engine
    pcasp::EngineFactory FabricaMotor;  // the main data module's chart engine
  };

  explicit ModulosDoPrograma(QObject* owner);
  ~ModulosDoPrograma();
  ModulosDoPrograma(const ModulosDoPrograma&) = delete;
  ModulosDoPrograma& operator=(const ModulosDoPrograma&) = delete;

  // The main data module: it connects to the fiscal year's database as it is
  // created (a failure there asks the application to terminate) and builds
  // its chart engine with `fabricaMotor` (empty: the program's).
  Tdm& CriaPrincipal(const pcasp::EngineFactory& fabricaMotor = {});
  // The other modules in their order: the generation window's, the
  // configuration window's, the pictures, the chart's, the secondary one.
  void CriaDemais(const Criadores& criadores = {});

  Tdm* dm = nullptr;
  app::TdmGeraArqXML* dmGeraArqXML = nullptr;
  Tdm_Config* dm_Config = nullptr;
  TDMImg* DMImg = nullptr;
  pcasp::TdmPCASP* dmPCASP = nullptr;
  TDmFD* DmFD = nullptr;

  // The program's exit status for a stop request: the generation data
  // module's (0 once a run has put its pair in place), kStatusParada while
  // that module does not exist.
  int StatusDaParada() const;
  // The modules' work off the main thread is given up and waited for (a
  // generation run stops where it is, or ends once its pair is going in
  // place; a renumbering is rolled back), for the end of the program.
  void EncerraTrabalhos();

  // What the windows use.
  ModulosDasJanelas janelas() const { return {dm, dmGeraArqXML, dm_Config, DMImg}; }

 private:
  template <class T>
  T* guarda(T* modulo) {
    if (modulo) criados_.push_back(modulo);
    return modulo;
  }
  QObject* owner_;
  std::vector<QPointer<QObject>> criados_;
};

}  // namespace app
