#include "app/ui/Application.h"

#include <QLibraryInfo>
#include <QTranslator>

#include "app/startup/ExceptionHandler.h"
#include "platform/ui/BoxNotices.h"

namespace app {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  DefineAvisosAplicacao(&platform::ui::boxNotices());
  // Qt's Portuguese catalogue, from the distribution's Qt translations. Without
  // it Qt's texts stay in English and the program runs as before.
  auto* traducao = new QTranslator(this);
  if (traducao->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(traducao);
  else
    delete traducao;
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
