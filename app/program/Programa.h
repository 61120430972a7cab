#pragma once
// The program block: the data modules, the schema check, the main window and
// the message loop.
#include <QObject>
#include <QString>
#include <functional>

namespace app {

inline const QString kTituloAplicacao = QStringLiteral("TCE-RA [ZORBI]");

// The data modules of the generation window, the configuration window and the
// chart engine, which the program block creates between the main data module
// and the secondary one. Each creator builds its module owned by `owner`,
// stores it in its unit's instance and answers it; an empty creator leaves
// that module out.
struct ModulosDoPrograma {
  std::function<QObject*(QObject* owner)> CriaDmGeraArqXML;  // TdmGeraArqXML into dmGeraArqXML
  std::function<QObject*(QObject* owner)> CriaDm_Config;     // Tdm_Config into dm_Config
  std::function<QObject*(QObject* owner)> CriaDmPCASP;       // TdmPCASP into dmPCASP
};
ModulosDoPrograma& modulosDoPrograma();

// Runs the program on the application object that exists (a TApplication):
// sets the title, creates the data modules in order (the main data module
// connects), checks the schema version and then shows the main window and
// runs the message loop, or ends. Answers the exit status: non-zero when the
// start-up failed (a database or driver not found, an outdated schema, a
// failed schema check) or the application was asked to terminate. The data
// modules and the window are destroyed before it returns.
int ExecutaPrograma();

}  // namespace app
