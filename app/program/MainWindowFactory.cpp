#include "app/program/MainWindowFactory.h"

#include "app/windows/MainWindow.h"

namespace app {

QMainWindow* createMainWindow() { return new TFrmPrincipalRA2018; }

}  // namespace app
