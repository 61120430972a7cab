#pragma once
// The main window the start-up shows once the schema check passes.
class QMainWindow;

namespace app {

// Creates the main window (not yet shown); the caller owns it.
QMainWindow* createMainWindow();

}  // namespace app
