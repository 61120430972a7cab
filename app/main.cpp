// The module's entry: the application object, then the program block.
#include "app/windows/MainWindow.h"
#include "app/startup/Programa.h"
#include "app/startup/ExceptionHandler.h"
#include "app/data/ConfigDataModule.h"
#include "platform/db/Connection.h"
#include "xmlgen/window/GenerationWindow.h"
#include "xmlgen/window/GenerationDataModule.h"

int main(int argc, char** argv) {
  app::TApplication aplicacao(argc, argv);
  // Ctrl+C or a request to stop from the session: the database client has
  // already closed the connections; leave the message loop and end.
  platform::db::setSignalShutdownHandler(
      [] { QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection); });
  app::modulosDoPrograma().CriaDmGeraArqXML = xmlgen::CriaDmGeraArqXML;
  app::modulosDoPrograma().CriaDm_Config = app::CriaDm_Config;
  app::setGenerationWindowFactory(xmlgen::CriaFrmGeraArquivoXML);
  return app::ExecutaPrograma();
}
