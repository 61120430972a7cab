// The module's start-up, as its main makes it, in a process of its own, for
// the process tests: the stop requests watched first of all, the program
// block on the VELQ.INI beside the executable, the client shut down at the
// end. Message boxes are recorded instead of shown and written to standard
// error ("message: " and the text), so that a test sees every box the
// start-up would have shown.
//
//   tcera-startup-run
//
// Exit status: the program block's.
#include <cstdio>

#include "app/startup/ExceptionHandler.h"
#include "app/program/Programa.h"
#include "app/ui/Application.h"
#include "platform/db/Connection.h"
#include "platform/stop/StopRequests.h"
#include "platform/ui/Messages.h"

int main(int argc, char** argv) {
  platform::stop::watchStopRequests();
  int status = 0;
  {
    app::TApplication aplicacao(argc, argv);
    platform::ui::MessageRecorder mensagens;
    status = app::ExecutaPrograma();
    for (const auto& m : mensagens.messages())
      std::fprintf(stderr, "message: %s\n", qPrintable(platform::ui::displayText(m.text)));
  }
  platform::db::shutdownClient();
  return status;
}
