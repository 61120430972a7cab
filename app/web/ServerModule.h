#pragma once
// The web edition's server module, kept as a registered class only: this
// program never starts a web server, so the module is never built.
#include <QString>
#include <QStringList>

namespace app::web {

// The module classes registered with the web edition (in registration order).
const QStringList& ClassesRegistradas();
// Registers a module class by name (once; a second registration is ignored).
void RegistraClasse(const QString& nome);

class TUniServerModule {
 public:
  TUniServerModule();

  // The module's settings.
  static inline const QString TempFolder = QStringLiteral("temp\\");
  static inline const QString Title = QStringLiteral("New Application");
  static inline const QString CustomFiles = QStringLiteral("css\\brovanti.css");
  static inline const QString SSLProtocol = QStringLiteral("TLS 1.1");
  static inline const QString SSLRootCertFile = QStringLiteral("root.pem");
  static inline const QString SSLCertFile = QStringLiteral("cert.pem");
  static inline const QString SSLKeyFile = QStringLiteral("key.pem");
  static inline const QString ConnectionErrorText = QStringLiteral("Connection Error");
  static inline const QString RetryingText = QStringLiteral("Retrying...");

  // Hands the module to the server's initialisation.
  void FirstInit();
  bool inicializado() const { return inicializado_; }

  // How many modules were ever built (none, in this program).
  static int instancias();

 private:
  bool inicializado_ = false;
};

// Registers TUniServerModule (done when the program loads).
void RegistraServerModule();

}  // namespace app::web
