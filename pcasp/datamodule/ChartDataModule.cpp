/*
 * Implements the chart data module on resources the main data module lends. The constructor checks
 * every resource, then prepares two closed datasets on the accounting connection. The client tests
 * read the client row, opening it when closed, and each state test that matches also stores that
 * state's court-system acronym. The checks run their queries through the shared work dataset or
 * the reference dataset, each guarded by a scope object that closes the dataset on every exit, and
 * for reference reads the reference connection too. Messages go through the lent notices, and
 * reconcile errors go through the lent database-message handler.
 */
#include "pcasp/datamodule/ChartDataModule.h"

#include "pcasp/TextoSQL.h"
#include "platform/text/Branco.h"

namespace pcasp {

using platform::MsgIcon;
using platform::db::Dataset;
using platform::text::EmBranco;

namespace {

// Line separator of the multi-line messages; the tests expect each break as a single carriage
// return.
const QString CR = QStringLiteral("\r");
// Name of the reference module, already in double quotes, inserted into both version messages.
const QString kModuloPCASP = QStringLiteral("\"Diário / Razão PCASP - Eventos Contábeis\"");

// Closes a dataset when the scope ends, also on failure.
struct Fecha {
  Dataset& ds;
  ~Fecha() { ds.close(); }
};

// Closes the reference reads and the reference connection when the scope
// ends, also on failure.
struct FechaReferencia {
  Dataset& ds;
  platform::db::Connection& conexao;
  ~FechaReferencia() {
    ds.close();
    conexao.close();
  }
};

// Closes first so one shared dataset can be pointed at a new query without staying on the old one;
// the parameters are moved in.
void Abre(Dataset& ds, const QString& sql, std::vector<platform::db::Value> params = {}) {
  ds.close();
  ds.setCommandText(sql);
  ds.setParams(std::move(params));
  ds.open();
}

// The integer a field shows; an empty field reads as 0.
std::int64_t Inteiro(Dataset& ds, const QString& campo) { return ds.fieldByName(campo).asInteger(); }

// The accounting connection of complete resources; raises otherwise.
platform::db::Connection& Valida(const RecursosDmPCASP& r) {
  // Checks all nine lent resources (the acronym hash is not checked). It is called from the first
  // member initializer, so a missing resource raises before either dataset is built.
  if (!r.Conexao || !r.ConexaoPCASP || !r.qrCliente || !r.cdscliente || !r.cdsAUX || !r.cdsPCASP ||
      !r.RETORNA_PARAMETRO || !r.TrataErroBanco || !r.Avisos)
    throw platform::Error(QStringLiteral("O módulo de dados do PCASP precisa das conexões e das consultas do módulo de dados principal."));
  return *r.Conexao;
}

}  // namespace

// Members initialize in declaration order: the two datasets, the engine, then FRecursos last. So
// Recursos is still whole when *Recursos.Conexao is read, and it is moved only at the end.
TdmPCASP::TdmPCASP(RecursosDmPCASP Recursos, std::shared_ptr<IPCASP> Motor, QObject* owner)
    : QObject(owner),
      CdsValidaCatec(Valida(Recursos), QStringLiteral("CdsValidaCatec")),
      CDSCONPLA_TCE(*Recursos.Conexao, QStringLiteral("CDSCONPLA_TCE")),
      PCASP_OBJ(std::move(Motor)),
      FRecursos(std::move(Recursos)) {
  setObjectName(QStringLiteral("dmPCASP"));
  // Only the texts are set; the datasets stay closed until a caller opens them. Rows with EXCLUIDO
  // 'S' are dropped, and a NULL EXCLUIDO is kept through coalesce.
  CdsValidaCatec.setCommandText(QStringLiteral(
      "select catec, nome, TIPO_CAT from tabcatec where valido = 'S' and coalesce(excluido, 'N') <> 'S'"));
  CDSCONPLA_TCE.setCommandText(QStringLiteral("SELECT * FROM CONPLA_TCE"));
}

// Closes only the module's own datasets; the lent connections and datasets stay with the main data
// module.
TdmPCASP::~TdmPCASP() {
  CdsValidaCatec.close();
  CDSCONPLA_TCE.close();
}

void TdmPCASP::MostraMensagem(const QString& Texto, MsgIcon Tipo) {
  // The box caption follows the icon: the tests see "Aviso" for Warning and "Informação" for
  // Information.
  FRecursos.Avisos->notice(platform::captionFor(Tipo), Texto, Tipo);
}

IPCASP& TdmPCASP::Motor() {
  // A null engine stops here with MotorPCASPAusente rather than being dereferenced by the caller.
  if (!PCASP_OBJ) throw MotorPCASPAusente();
  return *PCASP_OBJ;
}

// ---- client tests -------------------------------------------------------------

bool TdmPCASP::ClienteUsaPCASP() {
  Dataset& cliente = *FRecursos.qrCliente;
  if (!cliente.active()) cliente.open();
  // Only an exact "S" counts; a lowercase "s" answers false.
  return cliente.fieldByName(QStringLiteral("PCASP")).asString() == QLatin1String("S");
}

bool TdmPCASP::EhEstado(const QString& UF) {
  Dataset& cliente = *FRecursos.qrCliente;
  if (!cliente.active()) cliente.open();
  // EST is upper-cased before the comparison, so "rs" matches RS. On a match the acronym for UF is
  // stored, or an empty text when the hash has none, and it stays until another state test
  // matches.
  if (cliente.fieldByName(QStringLiteral("EST")).asString().toUpper() != UF) return false;
  SistemaTribunal = FRecursos.SiglasSistemaTribunal.value(UF);
  return true;
}

bool TdmPCASP::EhEstadoPR() {
  Dataset& cliente = *FRecursos.qrCliente;
  if (!cliente.active()) cliente.open();
  // PR needs an exercise year from 2012: with MEXER 2011 the state test is never reached and
  // SistemaTribunal keeps its value.
  if (cliente.fieldByName(QStringLiteral("MEXER")).asInteger() < 2012) return false;
  return EhEstado(QStringLiteral("PR"));
}

bool TdmPCASP::EhEstadoTO() { return EhEstado(QStringLiteral("TO")); }
bool TdmPCASP::EhEstadoAL() { return EhEstado(QStringLiteral("AL")); }
bool TdmPCASP::EhEstadoMT() { return EhEstado(QStringLiteral("MT")); }
bool TdmPCASP::EhEstadoRS() { return EhEstado(QStringLiteral("RS")); }
bool TdmPCASP::EhEstadoRO() { return EhEstado(QStringLiteral("RO")); }

// ---- checks -------------------------------------------------------------------

bool TdmPCASP::Usa_Fonro() {
  // The RO/RS test below compares cdscliente's EST as stored, so "rs" does not qualify there. The
  // MT test goes through EhEstado on qrCliente, which upper-cases.
  Dataset& cliente = *FRecursos.cdscliente;
  if (!cliente.active()) cliente.open();
  // For MT, either the chart flag "S" or the exercise text exactly "2013" is enough; otherwise MT
  // falls through to the RO/RS and parameter tests.
  if (EhEstadoMT() &&
      (ClienteUsaPCASP() || cliente.fieldByName(QStringLiteral("mexer")).asString() == QLatin1String("2013")))
    return true;
  const QString est = cliente.fieldByName(QStringLiteral("EST")).asString();
  if (est == QLatin1String("RO") || est == QLatin1String("RS")) return true;
  // Any other client qualifies only when the parameter reads exactly "S".
  return FRecursos.RETORNA_PARAMETRO(QStringLiteral("CONTAS"), QStringLiteral("HABIL_FONRO")) == QLatin1String("S");
}

bool TdmPCASP::AtivaNivelDetalha(const QString& varFicha) {
  // Non-MT clients answer false before any query.
  if (!EhEstadoMT()) return false;
  Dataset& aux = *FRecursos.cdsAUX;
  Fecha fecha{aux};
  // The level is read and the work dataset closed before it is reused for the budget line; Fecha
  // closes it on every exit, the early false return included.
  Abre(aux, QStringLiteral("SELECT TCEMT_NIVELDETALHA as nivel FROM CADCLI "));
  const QString nivel = aux.fieldByName(QStringLiteral("nivel")).asString();
  aux.close();
  // The budget line number is bound; the database compares it with the
  // integer column as a number.
  Abre(aux, QStringLiteral("SELECT Coalesce(dotac, 0) dotac, credito FROM desdis where ficha = ?"), {varFicha});
  // An unknown budget line answers false whatever the level.
  if (aux.eof()) return false;
  // Coalesce makes a NULL allocation read as 0; any nonzero allocation counts, 0.50 in the test
  // included.
  const bool comDotacao = aux.fieldByName(QStringLiteral("dotac")).asDecimal().units() != 0;
  const bool creditoOR = aux.fieldByName(QStringLiteral("credito")).asString() == QLatin1String("OR");
  // Both conditions also need level "M": with level "N" even an "OR" line answers false.
  return nivel == QLatin1String("M") && (comDotacao || creditoOR);
}

bool TdmPCASP::TABDEF_OK_PCASP(bool MSG) {
  Dataset& aux = *FRecursos.cdsAUX;
  Fecha fecha{aux};
  // This query runs outside the try below, so its failure propagates to the caller rather than
  // becoming a message.
  Abre(aux, QStringLiteral("SELECT NROSCRIPT FROM VERSAO"));
  bool resultado = true;
  // Example: script 13152 against the minimum 13153 answers false and, with MSG, warns quoting
  // 13152.
  if (Inteiro(aux, QStringLiteral("NROSCRIPT")) < kScriptMinimoPCASP) {
    resultado = false;
    if (MSG)
      MostraMensagem(QStringLiteral("Para utilizar essa versão do contas será necessário ATUALIZAR O TABDEF no mínimo "
                                    "para o script ") +
                         QString::number(kScriptMinimoPCASP) + QStringLiteral(" !") + CR +
                         QStringLiteral("O script atual do seu banco de dados é ") +
                         aux.fieldByName(QStringLiteral("NROSCRIPT")).asString() + QStringLiteral(".") + CR +
                         QStringLiteral("O módulo será finalizado."),
                     MsgIcon::Warning);
  }
  // The reference version is checked only when the script passed and the client uses the chart;
  // other clients never touch the reference database.
  if (resultado && ClienteUsaPCASP()) {
    Dataset& referencia = *FRecursos.cdsPCASP;
    platform::db::Connection& conexao = *FRecursos.ConexaoPCASP;
    try {
      FechaReferencia fechaReferencia{referencia, conexao};
      // The connection is closed, then opened afresh inside the try, so an unreachable database
      // lands in the catch. FechaReferencia closes the dataset and the connection again on any
      // exit.
      conexao.close();
      conexao.open();
      Abre(referencia, QStringLiteral("select * from versao"));
      const std::int64_t versao = Inteiro(referencia, QStringLiteral("NROVERSAO"));
      // Example: version 2061 against 2062 answers false and, with MSG, warns quoting 8.21.0.2061.
      if (versao < kVersaoMinimaPCASP) {
        resultado = false;
        if (MSG)
          MostraMensagem(QStringLiteral("Para utilizar essa versão do contas! É necessário ATUALIZAR O ") +
                             kModuloPCASP + QStringLiteral(" no mínimo para a Versão 8.21.0.") +
                             QString::number(kVersaoMinimaPCASP) + QStringLiteral(" !") + CR +
                             QStringLiteral("A versão atual é 8.21.0.") +
                             referencia.fieldByName(QStringLiteral("NROVERSAO")).asString() + QStringLiteral(".") + CR +
                             QStringLiteral("O módulo será finalizado!"),
                         MsgIcon::Warning);
      }
    } catch (const std::exception&) {
      // The reference database could not be read (closed again above).
      MostraMensagem(QStringLiteral("Para utilizar essa versão do contas! É necessário ATUALIZAR O ") + kModuloPCASP +
                         QStringLiteral(" no mínimo para a Versão 8.21.0. ") + QString::number(kVersaoMinimaPCASP) +
                         QStringLiteral(" !") + CR + QStringLiteral("O módulo será finalizado!"),
                     MsgIcon::Information);
      // The failure answers false. The message above is shown even when MSG is false, with the
      // Information icon and without a current version.
      resultado = false;
    }
  }
  return resultado;
}

QString TdmPCASP::RETORNA_FILTRO_PCASP(const QString& Tipo, const QString& tpfiltro, const QString& Codigo) {
  Dataset& referencia = *FRecursos.cdsPCASP;
  platform::db::Connection& conexao = *FRecursos.ConexaoPCASP;
  // The guard is set and the connection closed before the engine is asked for, so a missing engine
  // raises with the connection left closed.
  FechaReferencia fechaReferencia{referencia, conexao};
  conexao.close();

  IPCASP& motor = Motor();
  // Key length from the revenue structure. The new nature uses 14, 12 or 10 for 11, 10 or 9
  // levels, else 8; the old one uses 16, 14, 12 or 10 for 11, 10, 9 or 8 levels. Example: old
  // structure, 8 levels, cuts 1.1.1.2.50.0.1.0.0 to 1112500100.
  int tamanho = 8;
  const bool novaNatureza = motor.UtilizaNovaNaturezaReceita();
  const int niveis = motor.GetNiveisReceita();
  if (novaNatureza)
    tamanho = niveis == 11 ? 14 : niveis == 10 ? 12 : niveis == 9 ? 10 : 8;
  else
    tamanho = niveis == 11 ? 16 : niveis == 10 ? 14 : niveis == 9 ? 12 : niveis == 8 ? 10 : 8;

  Dataset& cliente = *FRecursos.qrCliente;
  // The client row gives the exercise-year text the rules are matched on.
  if (!cliente.active()) cliente.open();

  QString resposta;
  try {
    // Opened inside the try so an unreachable reference database becomes the message and an empty
    // answer.
    conexao.open();
    const QString exercicio = cliente.fieldByName(QStringLiteral("mexer")).asString();
    // Codes and years are compared as texts of any length, as literals
    // would be.
    if (Tipo == QLatin1String("R") && !EmBranco(Codigo)) {
      // Key, revenue state and year are bound values; with 8 levels under the new nature,
      // 1.1.1.2.50.0.1.0.0 is cut to 11125001.
      Abre(referencia, SqlRegraReceita(),
           {SemPontos(Codigo).left(tamanho), motor.GetUFReceita(), exercicio});
      // A stored rule that is not blank is returned as it is. Otherwise a nonblank account is
      // wrapped as a LIKE test through Literal, so 4.1'2 becomes LIKE '4.1''2' with a trailing
      // space. When both are blank the answer is empty, and tabs or line breaks alone count as
      // blank.
      auto filtroOuConta = [&](const char* filtro, const char* conta) {
        const QString f = referencia.fieldByName(QLatin1String(filtro)).asString();
        if (!EmBranco(f)) return f;
        const QString c = referencia.fieldByName(QLatin1String(conta)).asString();
        if (!EmBranco(c)) return QStringLiteral("/*CONTA*/ LIKE '") + Literal(c) + QStringLiteral("' ");
        return QString();
      };
      // Any tpfiltro other than V or C leaves the answer empty without reading a field.
      if (tpfiltro == QLatin1String("V")) resposta = filtroOuConta("filtro_variacao", "conta_variacao");
      else if (tpfiltro == QLatin1String("C")) resposta = filtroOuConta("filtro_competen", "conta_competen");
    } else if (Tipo == QLatin1String("D") && !EmBranco(Codigo)) {
      // The state tests stop at the first match, which stores its court-system acronym. For these
      // states the whole code is the key; for others it is the first 8 characters plus 00.
      const bool codigoInteiro = EhEstadoRO() || EhEstadoPR() || EhEstadoTO() || EhEstadoMT() || EhEstadoAL() ||
                                 EhEstadoRS();
      // Example: for SP, 3.3.90.30.00.0001 becomes 3390300000, while for RS, 3.3.90.30.16.0001
      // stays 339030160001.
      const QString chave =
          codigoInteiro ? SemPontos(Codigo) : SemPontos(Codigo).left(8) + QStringLiteral("00");
      Abre(referencia, SqlRegraDespesa(),
           {chave, motor.GetUFDespesa(), exercicio});
      // An unknown tpfiltro gives no field name and so an empty answer; a code with no row for the
      // state and year also comes back empty.
      const char* campo = tpfiltro == QLatin1String("ED")   ? "EMPENHO_DEBITO"
                          : tpfiltro == QLatin1String("EC") ? "EMPENHO_CREDITO"
                          : tpfiltro == QLatin1String("DD") ? "CONTA_VARIACAO"
                          : tpfiltro == QLatin1String("CD") ? "CONTA_COMPETEN"
                                                            : nullptr;
      if (campo) resposta = referencia.fieldByName(QLatin1String(campo)).asString();
    }
  } catch (const std::exception&) {
    // Any failure inside the try gives an empty answer plus the Information message.
    resposta.clear();
    MostraMensagem(QStringLiteral("Não foi possível retornar o filtro do PCASP."), MsgIcon::Information);
  }
  return resposta;
}

// ---- reconcile handling -------------------------------------------------------

void TdmPCASP::ReconcileError(const QString& E, TipoAtualizacao UpdateKind, AcaoReconcile& Action) {
  // The text goes to the lent handler first, and its answer does not change the action: a failed
  // delete is cancelled, while a failed insert or modification is marked for correction.
  FRecursos.TrataErroBanco(E);
  Action = UpdateKind == TipoAtualizacao::Exclusao ? AcaoReconcile::Cancelar : AcaoReconcile::Corrigir;
}

// Both datasets share one handling through ReconcileError.
void TdmPCASP::CdsValidaCatecReconcileError(Dataset&, const QString& E, TipoAtualizacao UpdateKind,
                                            AcaoReconcile& Action) {
  ReconcileError(E, UpdateKind, Action);
}

void TdmPCASP::CDSCONPLA_TCEReconcileError(Dataset&, const QString& E, TipoAtualizacao UpdateKind,
                                           AcaoReconcile& Action) {
  ReconcileError(E, UpdateKind, Action);
}

}  // namespace pcasp
