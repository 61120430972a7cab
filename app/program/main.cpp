// The module's entry: the application object, then the program block.
#include "app/program/Programa.h"
#include "app/ui/Application.h"
#include "platform/db/Connection.h"

int main(int argc, char** argv) {
  app::TApplication aplicacao(argc, argv);
  // Ctrl+C or a request to stop from the session: the database client has
  // already closed the connections; leave the message loop and end.
  platform::db::setSignalShutdownHandler(
      [] { QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection); });
  return app::ExecutaPrograma();
}
