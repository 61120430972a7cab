/*
 * Creates a run's data modules in a fixed order and records each one in criados_ through guarda,
 * which deletes them in reverse order. The main module comes first; CriaDemais then builds the
 * rest, using the given creators or defaults wired to the main module's connections. The remaining
 * members forward the stop status and the end of work to the generation and configuration modules.
 */
#include "app/program/ModuleSet.h"

#include "app/data/ConfigDataModule.h"
#include "app/data/GenerationDataModule.h"
#include "app/data/MainDataModule.h"
#include "app/data/SecondaryDataModule.h"
#include "app/startup/DatabaseMessages.h"
#include "app/startup/ExceptionHandler.h"
#include "app/ui/ImageLists.h"
#include "pcasp/datamodule/ChartDataModule.h"
#include "platform/Errors.h"
#include "platform/ui/BoxNotices.h"

namespace app {

namespace {

// The default creators need the main module, so CriaPrincipal must run before CriaDemais;
// otherwise this throws.
Tdm& principal(const ModulosDoPrograma& m) {
  if (!m.dm) throw platform::Error(QStringLiteral("O módulo de dados principal não foi criado."));
  return *m.dm;
}

}  // namespace

ModulosDoPrograma::ModulosDoPrograma(QObject* owner) : owner_(owner) {}

ModulosDoPrograma::~ModulosDoPrograma() {
  // Deletes the newest first. QPointer yields null for a module already destroyed elsewhere, and
  // deleting null does nothing.
  for (auto it = criados_.rbegin(); it != criados_.rend(); ++it) delete it->data();
}

Tdm& ModulosDoPrograma::CriaPrincipal(const pcasp::EngineFactory& fabricaMotor) {
  dm = guarda(new Tdm(platform::ui::boxNotices(), owner_, fabricaMotor));
  return *dm;
}

int ModulosDoPrograma::StatusDaParada() const {
  // Without a generation module, the fixed stop status is answered.
  return dmGeraArqXML ? dmGeraArqXML->StatusDaParada() : app::kStatusParada;
}

void ModulosDoPrograma::EncerraTrabalhos() {
  // Either module may be absent; each call is made only when its module exists.
  if (dmGeraArqXML) dmGeraArqXML->Interrompe();
  if (dm_Config) dm_Config->CancelaAcertoSequencia();
}

void ModulosDoPrograma::CriaDemais(const Criadores& criadores) {
  if (criadores.CriaDmGeraArqXML) {
    // A creator's object is recorded even when the cast fails, so it is still deleted, but
    // dmGeraArqXML is then null.
    dmGeraArqXML = qobject_cast<app::TdmGeraArqXML*>(guarda(criadores.CriaDmGeraArqXML(*this, owner_)));
  } else {
    Tdm& p = principal(*this);
    // The fallback builds on the main module's connection and client query.
    dmGeraArqXML = guarda(new app::TdmGeraArqXML(p.Conexao, p.qrCliente, owner_));
  }
  if (criadores.CriaDm_Config)
    dm_Config = qobject_cast<Tdm_Config*>(guarda(criadores.CriaDm_Config(*this, owner_)));
  else
    dm_Config = guarda(new Tdm_Config(principal(*this).Conexao, owner_));
  // The pictures module has no replacement creator and is always built here.
  DMImg = guarda(new TDMImg(owner_));
  if (criadores.CriaDmPCASP) {
    dmPCASP = qobject_cast<pcasp::TdmPCASP*>(guarda(criadores.CriaDmPCASP(*this, owner_)));
  } else {
    // The chart data module works on the main data module's connections and
    // datasets and holds the engine the start-up built.
    Tdm& p = principal(*this);
    // The defaults hand the chart module pointers into the main module, which must outlive it; the
    // reverse deletion order ensures that.
    pcasp::RecursosDmPCASP r{&p.Conexao,
                             &p.ConexaoPCASP,
                             &p.qrCliente,
                             &p.cdscliente,
                             &p.cdsAUX,
                             &p.cdsPCASP,
                             [dm = &p](const QString& m, const QString& q) { return dm->RETORNA_PARAMETRO(m, q); },
                             TrataErroBanco,
                             &platform::ui::boxNotices(),
                             p.SiglasSistemaTribunal};
    dmPCASP = guarda(new pcasp::TdmPCASP(std::move(r), p.PCASP_OBJ, owner_));
  }
  // Built last, on dm, which may be null if CriaPrincipal never ran.
  DmFD = guarda(new TDmFD(dm, owner_));
}

}  // namespace app
