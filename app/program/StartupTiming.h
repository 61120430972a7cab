#pragma once
// The start-up measurement (bench/startup.sh): with TCERA_STARTUP_TIMING set
// in the environment, the program writes "first-paint-ms <ms>" on its
// standard error once its main window has been painted for the first time,
// counted from the start of main, and then ends with status 0.
class QWidget;

namespace app {

// The start of main; call it first thing.
void MarcaInicioDoPrograma();
// Watches `janela`'s first paint when the measurement is asked for.
void MedePrimeiraPintura(QWidget* janela);

}  // namespace app
