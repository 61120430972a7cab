#include "app/web/MainModule.h"

#include "app/web/ServerModule.h"

namespace app::web {

namespace {
int& contagem() {
  // Process-wide: a count of the class's instances, as a class-wide figure.
  static int n = 0;
  return n;
}
}  // namespace

TUniMainModule::TUniMainModule() { ++contagem(); }

int TUniMainModule::instancias() { return contagem(); }

void RegistraMainModule() { RegistraClasse(QStringLiteral("TUniMainModule")); }

}  // namespace app::web
