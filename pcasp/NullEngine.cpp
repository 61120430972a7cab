/*
 * Gives the empty engine its one year-dependent answer and the factory that builds that engine
 * from the state code and the fiscal year.
 */
#include "pcasp/NullEngine.h"

#include "platform/Errors.h"

namespace pcasp {

bool TPCASPNulo::UtilizaNovaNaturezaReceita() {
  bool ok = false;
  const int ano = FExercicio.toInt(&ok);
  if (!ok) throw platform::ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(FExercicio));
  if (ano < 2018) return false;
  // So "TO" with "2018" answers false, while "TO" with "2019" and "RS" with "2018" both answer
  // true.
  if (FEstado == QLatin1String("TO") && ano == 2018) return false;
  return true;
}

EngineFactory nullEngineFactory() {
  return [](const QString& Estado, const QString& Exercicio, std::shared_ptr<IPCASPDataAccess>) {
    return std::make_shared<TPCASPNulo>(Estado, Exercicio);
  };
}

}  // namespace pcasp
