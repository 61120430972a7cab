// The module's entry: the application object, then the program block.
#include "app/PrincipalRA.h"
#include "app/Programa.h"
#include "app/uAppException.h"
#include "app/udm_Config.h"
#include "platform/db/Connection.h"
#include "xmlgen/UGeraArquivoXML.h"
#include "xmlgen/udmGeraArqXML.h"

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
