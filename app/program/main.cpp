// The module's entry: the application object, then the program block.
#include "app/data/MainDataModule.h"
#include "app/windows/MainWindow.h"
#include "app/program/Programa.h"
#include "app/startup/ExceptionHandler.h"
#include "app/ui/Application.h"
#include "app/data/ConfigDataModule.h"
#include "pcasp/datamodule/ChartDataModule.h"
#include "platform/db/Connection.h"
#include "platform/ui/BoxNotices.h"
#include "app/windows/GenerationWindow.h"
#include "app/data/GenerationDataModule.h"

int main(int argc, char** argv) {
  app::TApplication aplicacao(argc, argv);
  // Ctrl+C or a request to stop from the session: the database client has
  // already closed the connections; leave the message loop and end.
  platform::db::setSignalShutdownHandler(
      [] { QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection); });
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
                             app::TrataErroBanco, &platform::ui::boxNotices(), dm->SiglasSistemaTribunal};
    return new pcasp::TdmPCASP(std::move(r), dm->PCASP_OBJ, dono);
  };
  app::setGenerationWindowFactory(xmlgen::CriaFrmGeraArquivoXML);
  return app::ExecutaPrograma();
}
