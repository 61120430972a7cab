#pragma once
// The main data module: the two database connections, the client row, the
// shared work datasets and the chart engine, for the whole run.
#include <QObject>
#include <QString>
#include <memory>

#include "pcasp/IPCASP.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace app {

class Tdm : public QObject {
  Q_OBJECT
 public:
  // Builds the module and runs DataModuleCreate (connects, reads the client
  // row, builds the engine). Failures inside the creation handler go to the
  // application's exception handling; the module stays.
  explicit Tdm(QObject* owner = nullptr);
  ~Tdm() override;

  platform::db::Connection Conexao;       // the fiscal year's accounting database
  platform::db::Connection ConexaoPCASP;  // the chart reference database

  platform::db::Dataset qrCliente;       // "SELECT * FROM CADCLI": est, mexer, clnt1
  platform::db::Dataset cdscliente;      // "select * from CADCLI"
  platform::db::Dataset cdsAUX;          // work dataset on Conexao
  platform::db::Dataset cdsPCASP;        // engine queries on ConexaoPCASP
  platform::db::Dataset CdsConfig_VELQ;  // RETORNA_PARAMETRO
  platform::db::Dataset cdsLogo;         // never opened
  platform::db::Dataset CdsAuxiliar;     // never used

  std::shared_ptr<pcasp::IPCASP> PCASP_OBJ;

  void DataModuleCreate();
  void ConexaoBeforeConnect(platform::db::Connection& Sender);
  void ConexaoPCASPBeforeConnect(platform::db::Connection& Sender);
  bool VersaoBancoOK(bool Exibir);
  QString RETORNA_PARAMETRO(const QString& MODULO, const QString& PARAMETRO);

  // The engine factory the creation handler uses (the default builds an
  // engine that does nothing until the engine proper is in place).
  static void setEngineFactory(pcasp::EngineFactory factory);
};

// Unit-wide values of the main data module's unit.
namespace BaseDados {
extern Tdm* dm;
extern QString AnoExercicio;
extern QString ExercicioCliente;
extern QString UFPlanoPCASP;
extern QString MesSequencia;
extern QString EmpresasSequencia;
extern QString EmpresaSelecionada;
}  // namespace BaseDados

}  // namespace app
