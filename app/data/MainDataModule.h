#pragma once
// The main data module: the two database connections, the client row, the
// shared work datasets and the chart engine, for the whole run.
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "pcasp/IPCASP.h"
#include "platform/Notices.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace platform::config {
class IniFile;
}

namespace app {

// The court systems' acronyms by state that VELQ.INI gives (keys
// "Sistema_Tribunal_<UF>"; TO and AL share one, "Sistema_Tribunal_TO_AL", or
// without it the first of "Sistema_Tribunal_TO" and "Sistema_Tribunal_AL"
// that has a value). States without a value are left out.
QHash<QString, QString> SiglasSistemaTribunalDoArquivo(const platform::config::IniFile& ini);

class Tdm : public QObject {
  Q_OBJECT
 public:
  // Builds the module (object name "dm") and runs DataModuleCreate (connects,
  // reads the client row, builds the engine). Failures inside the creation
  // handler go to the application's exception handling; the module stays.
  // The module's messages go to `avisos`. While it exists, the exception
  // handler's reconnection is this module's Reconecta. `fabricaMotor` builds
  // the chart engine (empty: the chart engine TPCASP, with this
  // installation's CnpjFonteConcatenada).
  explicit Tdm(platform::Notices& avisos, QObject* owner = nullptr, pcasp::EngineFactory fabricaMotor = {});
  ~Tdm() override;

  platform::db::Connection Conexao;       // the fiscal year's accounting database
  platform::db::Connection ConexaoPCASP;  // the chart reference database

  platform::db::Dataset qrCliente;       // "SELECT * FROM CADCLI": est, mexer, clnt1
  platform::db::Dataset cdscliente;      // "select * from CADCLI"
  platform::db::Dataset cdsAUX;          // work dataset on Conexao
  platform::db::Dataset cdsPCASP;        // engine queries on ConexaoPCASP
  platform::db::Dataset QrPcasp;         // query on ConexaoPCASP (chart data module)
  platform::db::Dataset CdsConfig_VELQ;  // RETORNA_PARAMETRO

  std::shared_ptr<pcasp::IPCASP> PCASP_OBJ;

  // Written for the record as the module connects and reads the client row;
  // nothing in this program reads them: the fiscal year of the
  // configuration file, the client row's year, the state whose chart applies.
  QString AnoExercicio;
  QString ExercicioCliente;
  QString UFPlanoPCASP;

  // The chart settings of VELQ.INI (see CarregaAjustesPCASP in the source):
  // the registry number of the MG client whose funding-source expression
  // stays the old concatenation (for the chart engine; empty: no client),
  // and the acronyms of the court systems by state code, for the chart data
  // module.
  QString CnpjFonteConcatenada;
  QHash<QString, QString> SiglasSistemaTribunal;

  void CarregaAjustesPCASP();

  void DataModuleCreate();
  // Prepares the accounting connection. A configuration file without the
  // section [VELQ] (missing, unreadable, …) is said in a box of its own
  // before any database is tried, and ends the program; so does a database
  // that cannot be reached.
  void ConexaoBeforeConnect(platform::db::Connection& Sender);
  // Prepares the reference connection. A configuration file without the
  // section [VELQ], a missing client library or reference database ends the
  // program while the module is being created (the start-up); later it
  // raises pcasp::ReferenceUnavailable for the caller.
  void ConexaoPCASPBeforeConnect(platform::db::Connection& Sender);
  // True when the database's script number (VERSAO.NROSCRIPT) is at least
  // 10974; otherwise False, with a message when Exibir is set. A failure of
  // the query propagates.
  bool VersaoBancoOK(bool Exibir);
  // Closes and opens again the accounting connection (its connection event
  // runs once more). A failure of the reconnection is shown rather than
  // raised; a silent abort (the connection event already showed its
  // message) shows nothing.
  void Reconecta();
  // The VALOR of the CONFIG_VELQ row of MODULO and PARAMETRO without the
  // blanks at either end (platform/text/Branco.h: every character up to U+0020);
  // empty when there is none. Failures propagate.
  QString RETORNA_PARAMETRO(const QString& MODULO, const QString& PARAMETRO);
  // Whether this module's chart engine uses the new revenue nature;
  // platform::Error when the engine has not been built.
  bool UsaNovaNaturezaReceita();

 private:
  platform::Notices& avisos_;
  pcasp::EngineFactory fabricaMotor_;
  bool EmCriacao = false;  // DataModuleCreate is running (the start-up)
};

// The script number the module needs at least.
inline constexpr int kScriptMinimo = 10974;

}  // namespace app
