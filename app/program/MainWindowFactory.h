#pragma once
// The main window the start-up shows once the schema check passes.
#include "app/windows/WindowModules.h"

class QMainWindow;

namespace app {

// Creates the main window (not yet shown) on the run's data modules; the
// caller owns it.
QMainWindow* createMainWindow(const ModulosDasJanelas& modulos);

}  // namespace app
