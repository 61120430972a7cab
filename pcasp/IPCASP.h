#pragma once
// The chart-of-accounts engine as the rest of the module sees it. The engine
// is reference counted (shared_ptr); the start-up builds it and the main data
// module holds it for the life of the program.
#include <QString>
#include <functional>
#include <memory>

namespace pcasp {

// Runs SQL for the engine: ConsultaPCASP on the reference database, Consulta
// on the accounting database.
class IPCASPDataAccess {
 public:
  virtual ~IPCASPDataAccess() = default;
};

class IPCASP {
 public:
  virtual ~IPCASP() = default;
  // The state whose chart applies.
  virtual QString GetUFPlano() = 0;
  virtual bool UtilizaNovaNaturezaReceita() = 0;
};

// How the main data module builds the engine: state code, fiscal year and the
// data access. Replaced once the engine proper is in place.
using EngineFactory = std::function<std::shared_ptr<IPCASP>(const QString& Estado, const QString& Exercicio,
                                                            std::shared_ptr<IPCASPDataAccess> DataAccess)>;

}  // namespace pcasp
