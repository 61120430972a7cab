// The module's entry: the stop requests, the application object, then the
// program block.
#include "app/data/MainDataModule.h"
#include "app/windows/MainWindow.h"
#include "app/startup/Programa.h"
#include "app/startup/ExceptionHandler.h"
#include "app/startup/StartupTiming.h"
#include "app/data/ConfigDataModule.h"
#include "pcasp/datamodule/UnitDMPCASP.h"
#include "platform/db/Connection.h"
#include "xmlgen/window/GenerationWindow.h"
#include "xmlgen/window/GenerationDataModule.h"

int main(int argc, char** argv) {
  // First of all, before any other thread exists: Ctrl+C or a request to
  // stop from the session, from now on, ends the module with its stop status.
  platform::db::watchStopRequests();
  app::MarcaInicioDoPrograma();
  int status = 0;
  {
    app::TApplication aplicacao(argc, argv);
    app::modulosDoPrograma().CriaDmGeraArqXML = xmlgen::CriaDmGeraArqXML;
    app::modulosDoPrograma().CriaDm_Config = app::CriaDm_Config;
    // The chart data module works on the main data module's connections and
    // datasets and holds the engine the start-up built.
    app::modulosDoPrograma().CriaDmPCASP = [](QObject* dono) {
      app::Tdm* dm = app::BaseDados::dm;
      if (!dm) throw platform::Error(QStringLiteral("The main data module does not exist"));
      pcasp::RecursosDmPCASP r{&dm->Conexao, &dm->ConexaoPCASP, &dm->qrCliente, &dm->cdscliente, &dm->cdsAUX,
                               &dm->cdsPCASP,
                               [dm](const QString& m, const QString& p) { return dm->RETORNA_PARAMETRO(m, p); },
                               app::TrataErroBanco};
      return pcasp::CriaDmPCASP(dono, std::move(r), dm->PCASP_OBJ);
    };
    // A stop request that comes once a run has put its files in place ends
    // the module with success: the folder holds the new pair.
    app::modulosDoPrograma().StatusDaParada = xmlgen::StatusDaParada;
    app::setGenerationWindowFactory(xmlgen::CriaFrmGeraArquivoXML);
    status = app::ExecutaPrograma();
  }
  // Every connection is closed: the database client ends here, in order, on
  // this thread, not while the process exits.
  platform::db::shutdownClient();
  return status;
}
