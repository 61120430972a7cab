/*
 * Answers a new, parentless TFrmPrincipalRA2018 as the program's main window.
 */
#include "app/MainWindowFactory.h"

#include "app/PrincipalRA.h"

namespace app {

QMainWindow* createMainWindow() { return new TFrmPrincipalRA2018; }

}  // namespace app
