#pragma once
// The program block: the data modules, the schema check, the main window and
// the message loop.
#include <QString>

#include "app/program/ModuleSet.h"

namespace app {

inline const QString kTituloAplicacao = QStringLiteral("TCE-RA [ZORBI]");

// Runs the program on the application object that exists (a TApplication):
// sets the title, creates the data modules in order (the main data module
// connects; `criadores` may replace its chart-engine factory and the
// modules between it and the secondary one), checks the schema version and then shows the main window and runs
// the message loop, or ends. Answers the exit status: non-zero when the
// start-up failed (a database or driver not found, an outdated schema, a
// failed schema check) or the application was asked to terminate. The data
// modules and the window are destroyed before it returns.
int ExecutaPrograma(const ModulosDoPrograma::Criadores& criadores = {});

}  // namespace app
