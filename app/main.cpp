// The module's entry: the application object, then the program block.
#include "app/Programa.h"
#include "app/uAppException.h"

int main(int argc, char** argv) {
  app::TApplication aplicacao(argc, argv);
  return app::ExecutaPrograma();
}
