#pragma once
// The chart engine's data module: the datasets that validate expense natures
// and read the court's chart table, their reconcile handlers, and the checks
// the accounting system makes around the chart (funding sources of the FONRO
// kind, MT's detailed level, the versions of both databases, the account
// filter of a revenue or expense code).
//
// The module works on the main data module's connections and datasets, which
// it is lent at creation together with the engine, a reader of CONFIG_VELQ
// parameters and the handler of a failed save's database message.
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "pcasp/IPCASP.h"
#include "platform/Errors.h"
#include "platform/Notices.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace pcasp {

// What the main data module lends the chart data module; none may be null.
struct RecursosDmPCASP {
  platform::db::Connection* Conexao = nullptr;       // the accounting database
  platform::db::Connection* ConexaoPCASP = nullptr;  // the chart reference database
  platform::db::Dataset* qrCliente = nullptr;        // the client row: est, mexer, PCASP
  platform::db::Dataset* cdscliente = nullptr;       // "select * from CADCLI"
  platform::db::Dataset* cdsAUX = nullptr;           // work dataset on Conexao
  platform::db::Dataset* cdsPCASP = nullptr;         // reads on ConexaoPCASP
  // The trimmed VALOR of a CONFIG_VELQ row (module, parameter).
  std::function<QString(const QString& Modulo, const QString& Parametro)> RETORNA_PARAMETRO;
  // Shows the messages of a failed save's database text; answers whether it
  // was handled.
  std::function<bool(const QString& Mensagem)> TrataErroBanco;
  // Where the module's messages go (the program shows them as boxes).
  platform::Notices* Avisos = nullptr;
  // The acronyms of the court systems by state code (PR, TO, AL, MT, RS, RO;
  // TO and AL share one): settings of the program, empty by default.
  QHash<QString, QString> SiglasSistemaTribunal;
};

// An operation that needs the chart engine on a module that has none (the
// start-up could not build it).
class MotorPCASPAusente : public platform::Error {
 public:
  MotorPCASPAusente()
      : Error(QStringLiteral("O motor do PCASP não foi criado: a operação do módulo de dados do PCASP não pode ser "
                             "executada.")) {}
};

// The minimum schema script and reference-database version TABDEF_OK_PCASP
// requires.
inline constexpr int kScriptMinimoPCASP = 13153;
inline constexpr int kVersaoMinimaPCASP = 2062;

class TdmPCASP : public QObject {
  Q_OBJECT
 public:
  // Raises platform::Error when a resource is missing. `Motor` may be null
  // only when the start-up failed to build it; the operations that need it
  // then raise MotorPCASPAusente.
  TdmPCASP(RecursosDmPCASP Recursos, std::shared_ptr<IPCASP> Motor, QObject* owner = nullptr);
  ~TdmPCASP() override;

  // Valid, not excluded expense natures; the court's chart table. Both on
  // the accounting database, closed until a caller opens them.
  platform::db::Dataset CdsValidaCatec;
  platform::db::Dataset CDSCONPLA_TCE;

  // The engine RETORNA_FILTRO_PCASP reads the revenue structure and the rule
  // states from.
  std::shared_ptr<IPCASP> PCASP_OBJ;

  // True when funding sources of the FONRO kind apply: MT using the chart or
  // in 2013, RO and RS, or the parameter CONTAS/HABIL_FONRO "S".
  bool Usa_Fonro();
  // True when an MT client works at level "M" and the budget line `varFicha`
  // has an allocation or credit kind "OR". False without a line.
  bool AtivaNivelDetalha(const QString& varFicha);
  // True when the schema script and, for a client using the chart, the
  // reference-database version reach their minimums; the warnings when
  // `MSG` is set.
  bool TABDEF_OK_PCASP(bool MSG);
  // The account filter of a revenue ("R": tpfiltro "V" or "C") or expense
  // ("D": "ED", "EC", "DD", "CD") code from the reference database; empty
  // when there is none, or with a message when the reading fails.
  QString RETORNA_FILTRO_PCASP(const QString& Tipo, const QString& tpfiltro, const QString& Codigo);

  // Reconcile handling of the two datasets.
  enum class TipoAtualizacao { Modificacao, Insercao, Exclusao };
  enum class AcaoReconcile { Pular, Abortar, Mesclar, Corrigir, Cancelar, Atualizar };
  void CdsValidaCatecReconcileError(platform::db::Dataset& DataSet, const QString& E, TipoAtualizacao UpdateKind,
                                    AcaoReconcile& Action);
  void CDSCONPLA_TCEReconcileError(platform::db::Dataset& DataSet, const QString& E, TipoAtualizacao UpdateKind,
                                   AcaoReconcile& Action);

  // The client tests on the client row (opened when closed).
  bool ClienteUsaPCASP();
  bool EhEstadoPR();
  bool EhEstadoTO();
  bool EhEstadoAL();
  bool EhEstadoMT();
  bool EhEstadoRS();
  bool EhEstadoRO();

  // The acronym of the court system of the last state test that answered
  // True (empty at start). Kept for the record: nothing in this program
  // reads it.
  QString SistemaTribunal;

 private:
  IPCASP& Motor();
  // The utility routines' message, through the module's notices.
  void MostraMensagem(const QString& Texto, platform::MsgIcon Tipo);
  bool EhEstado(const QString& UF);
  void ReconcileError(const QString& E, TipoAtualizacao UpdateKind, AcaoReconcile& Action);

  RecursosDmPCASP FRecursos;
};

}  // namespace pcasp
