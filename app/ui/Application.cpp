#include "app/ui/Application.h"

#include "app/startup/ExceptionHandler.h"
#include "platform/ui/BoxNotices.h"

namespace app {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  DefineAvisosAplicacao(&platform::ui::boxNotices());
}

TApplication::~TApplication() { DefineAvisosAplicacao(nullptr); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    TrataExcecaoAplicacao(receiver, std::current_exception());
    return false;
  }
}

}  // namespace app
