#pragma once
// The web edition's main module, kept as a registered class only (never
// built by this program).

namespace app::web {

class TUniMainModule {
 public:
  TUniMainModule();
  // How many modules were ever built (none, in this program).
  static int instancias();
};

// Registers TUniMainModule (done when the program loads).
void RegistraMainModule();

}  // namespace app::web
