// The module's entry: the application object, then the program block.
#include "app/BaseDados.h"
#include "app/Programa.h"
#include "app/uAppException.h"
#include "pcasp/NullEngine.h"

int main(int argc, char** argv) {
  app::TApplication aplicacao(argc, argv);
  // The chart engine the main data module builds (the stand-in that reads
  // nothing, until the chart rules are part of the program).
  app::Tdm::setEngineFactory(pcasp::nullEngineFactory());
  return app::ExecutaPrograma();
}
