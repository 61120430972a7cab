// The module's entry: the application object, then the program block.
#include "app/Programa.h"
#include "app/uAppException.h"
#include "app/udm_Config.h"

int main(int argc, char** argv) {
  app::TApplication aplicacao(argc, argv);
  app::modulosDoPrograma().CriaDm_Config = app::CriaDm_Config;
  return app::ExecutaPrograma();
}
