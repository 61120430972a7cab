/*
 * Creates the concrete main window on the given modules; the caller owns it.
 */
#include "app/program/MainWindowFactory.h"

#include "app/windows/MainWindow.h"

namespace app {

QMainWindow* createMainWindow(const ModulosDasJanelas& modulos) { return new TFrmPrincipalRA2018(modulos); }

}  // namespace app
