// The module's entry: the application object, then the program block.
#include "app/data/GenerationDataModule.h"
#include "app/program/Programa.h"
#include "app/program/StartupTiming.h"
#include "app/ui/Application.h"
#include "platform/db/Connection.h"

int main(int argc, char** argv) {
  app::MarcaInicioDoPrograma();
  app::TApplication aplicacao(argc, argv);
  // Ctrl+C or a request to stop from the session: the database client has
  // already closed the connections; leave the message loop and end (with
  // success when the request came after a run had put its files in place).
  platform::db::setSignalShutdownHandler([] {
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(xmlgen::StatusDaParada()); }, Qt::QueuedConnection);
  });
  return app::ExecutaPrograma();
}
