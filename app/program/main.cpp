// The module's entry: the stop requests, the application object, then the
// program block.
#include "app/program/Programa.h"
#include "app/program/StartupTiming.h"
#include "app/ui/Application.h"
#include "platform/db/Connection.h"
#include "platform/stop/StopRequests.h"

int main(int argc, char** argv) {
  // First of all, before any other thread exists: Ctrl+C or a request to
  // stop from the session, from now on, ends the module with its stop status.
  platform::stop::watchStopRequests();
  app::MarcaInicioDoPrograma();
  int status = 0;
  {
    app::TApplication aplicacao(argc, argv);
    status = app::ExecutaPrograma();
  }
  // Every connection is closed: the database client ends here, in order, on
  // this thread, not while the process exits.
  platform::db::shutdownClient();
  return status;
}
