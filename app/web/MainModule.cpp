#include "app/web/MainModule.h"

#include "app/web/ServerModule.h"

namespace app::web {

namespace {
int& contagem() {
  static int n = 0;
  return n;
}
}  // namespace

TUniMainModule::TUniMainModule() { ++contagem(); }

int TUniMainModule::instancias() { return contagem(); }

void RegistraMainModule() { RegistraClasse(QStringLiteral("TUniMainModule")); }

}  // namespace app::web
