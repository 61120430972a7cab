#include "app/web/ServerModule.h"

namespace app::web {

namespace {
QStringList& registro() {
  // Process-wide: module classes are registered as the program loads.
  static QStringList classes;
  return classes;
}
int& contagem() {
  // Process-wide: a count of the class's instances, as a class-wide figure.
  static int n = 0;
  return n;
}
}  // namespace

const QStringList& ClassesRegistradas() { return registro(); }

void RegistraClasse(const QString& nome) {
  if (!registro().contains(nome)) registro().push_back(nome);
}

TUniServerModule::TUniServerModule() { ++contagem(); }

void TUniServerModule::FirstInit() { inicializado_ = true; }

int TUniServerModule::instancias() { return contagem(); }

void RegistraServerModule() { RegistraClasse(QStringLiteral("TUniServerModule")); }

}  // namespace app::web
