#include "app/data/MainDataModule.h"

#include <dlfcn.h>

#include "platform/text/Funcoes.h"
#include "app/startup/DatabaseMessages.h"
#include "app/startup/ExceptionHandler.h"
#include "app/startup/PathResolver.h"
#include "app/startup/ConfigLocator.h"
#include "pcasp/TPCASPDataVELQ.h"
#include "pcasp/ChartEngine.h"
#include "platform/Errors.h"
#include "platform/config/IniFile.h"
#include "platform/db/LockFolder.h"
#include "platform/text/Branco.h"

namespace app {

using platform::config::IniFile;
using platform::db::Connection;
using platform::MsgIcon;

namespace {

const QString kErroBaseDados = QStringLiteral("Erro na Base de Dados");
const QString kErroConfiguracao = QStringLiteral("Erro no Arquivo de Configuração");

// What the clerk reads when the configuration file gives no section [VELQ]
// (it is missing, a folder, cannot be read, is not text, is empty or holds
// other sections only): the file and why first. Every database path would
// be made of defaults alone ("ARQ\VELQ.FDB" in the working folder), so no
// database is tried. `finaliza`: the module ends after the box.
QString SemConfiguracao(const QString& problema, bool finaliza) {
  return problema + CR + QStringLiteral("Sem a seção [VELQ] desse arquivo o sistema não sabe qual Base de Dados abrir.") +
         (finaliza ? QStringLiteral(" O Sistema será finalizado.") : QString());
}

// True when the Firebird client library named by the setting "DLL" loads
// (this system's stand-in for the driver library the connections need).
bool BibliotecaClienteCarrega(const QString& dll) {
  const QString biblioteca = platform::db::resolveClientLibrary(dll);
  // Kept loaded: the database layer loads the same library for good. (A
  // lock folder refused has ended the start-up before any connection.)
  platform::db::prepareEmbeddedLockFolder();
  return dlopen(biblioteca.toLocal8Bit().constData(), RTLD_NOW | RTLD_GLOBAL) != nullptr;
}

// The start-up cannot go on: ask the application to terminate and leave the
// connect silently (the message has been shown).
[[noreturn]] void Finaliza() {
  TerminaAplicacao();
  throw platform::Abort();
}

// The embedded engine's lock folder, before any database is opened: one that
// cannot be this user's own ends the start-up with why and what to do.
void VerificaPastaDeTravas(platform::Notices& avisos) {
  const platform::db::LockFolderRefusal& recusa = platform::db::prepareEmbeddedLockFolder();
  if (!recusa.refused()) return;
  avisos.notice(kErroBaseDados,
                recusa.reason + CR + CR + QStringLiteral("SOLUÇÃO:") + CR + recusa.remedy + CR + CR +
                    QStringLiteral("O Sistema será finalizado."),
                MsgIcon::Error);
  Finaliza();
}

// Why a database could not be reached, on a line of its own after a box's
// text (nothing when there is no reason).
QString LinhaDoMotivo(const QString& motivo) { return motivo.isEmpty() ? QString() : CR + motivo; }

// A failure that means the database file itself cannot be read: input or
// output errors on it, a file that is not a database, damaged pages.
bool BancoDanificado(const platform::db::DriverError& e) {
  for (long codigo : {335544344L /* I/O error */, 335544736L /* read error */, 335544323L /* not a database */,
                      335544335L /* appears corrupt */, 335544404L /* corrupted */, 335544649L /* bad checksum */,
                      335544650L /* wrong page type */})
    if (e.hasCode(codigo)) return true;
  return false;
}

// Closes a dataset when the scope ends, also on failure.
struct FechaAoSair {
  platform::db::Dataset& ds;
  ~FechaAoSair() { ds.close(); }
};

}  // namespace

Tdm::Tdm(platform::Notices& avisos, QObject* owner, pcasp::EngineFactory fabricaMotor)
    : QObject(owner),
      qrCliente(Conexao, QStringLiteral("qrCliente")),
      cdscliente(Conexao, QStringLiteral("cdscliente")),
      cdsAUX(Conexao, QStringLiteral("cdsAUX")),
      cdsPCASP(ConexaoPCASP, QStringLiteral("cdsPCASP")),
      QrPcasp(ConexaoPCASP, QStringLiteral("QrPcasp")),
      CdsConfig_VELQ(Conexao, QStringLiteral("CdsConfig_VELQ")),
      avisos_(avisos),
      fabricaMotor_(std::move(fabricaMotor)) {
  setObjectName(QStringLiteral("dm"));
  // Both connections: the shared user, password and role, SQL dialect 3; the
  // connection events fill in the database and the client library.
  for (Connection* c : {&Conexao, &ConexaoPCASP}) {
    platform::db::ConnectionParams& p = c->params();
    p.database.clear();
    p.charset.clear();
    p.dialect = 3;
    platform::db::applyCredentials(p);
  }
  Conexao.beforeConnect = [this](Connection& c) { ConexaoBeforeConnect(c); };
  ConexaoPCASP.beforeConnect = [this](Connection& c) { ConexaoPCASPBeforeConnect(c); };

  qrCliente.setCommandText(QStringLiteral("SELECT * FROM CADCLI"));
  cdscliente.setCommandText(QStringLiteral("select * from CADCLI"));
  CdsConfig_VELQ.setCommandText(QStringLiteral("SELECT * FROM CONFIG_VELQ"));

  // The exception handler reconnects this module's accounting connection
  // after a failed network request.
  DefineReconexao([this] { Reconecta(); });

  try {
    DataModuleCreate();
  } catch (...) {
    TrataExcecaoAplicacao(this, std::current_exception());
  }
}

Tdm::~Tdm() {
  DefineReconexao({});
  PCASP_OBJ.reset();
  ConexaoPCASP.close();
  Conexao.close();
}

void Tdm::CarregaAjustesPCASP() {
  // The chart rules leave two client-specific values to the installation:
  // the registry number of the MG client that keeps the old funding-source
  // expression, and the court systems' acronyms by state. Both empty unless
  // VELQ.INI gives them.
  const IniFile ini = AbreVelqIni(QStringLiteral("Velq.ini"));
  CnpjFonteConcatenada =
      ini.readString(QStringLiteral("VELQ"), QStringLiteral("CNPJ_Fonte_Concatenada"), QString()).trimmed();
  SiglasSistemaTribunal = SiglasSistemaTribunalDoArquivo(ini);
}

QHash<QString, QString> SiglasSistemaTribunalDoArquivo(const IniFile& ini) {
  const auto chave = [&](const char* sufixo) {
    return ini.readString(QStringLiteral("VELQ"), QStringLiteral("Sistema_Tribunal_") + QLatin1String(sufixo), QString());
  };
  QHash<QString, QString> siglas;
  for (const char* uf : {"PR", "MT", "RS", "RO"}) {
    const QString sigla = chave(uf);
    if (!sigla.isEmpty()) siglas.insert(QLatin1String(uf), sigla);
  }
  // TO and AL share one court system, so one acronym.
  QString toAl = chave("TO_AL");
  if (toAl.isEmpty()) toAl = chave("TO");
  if (toAl.isEmpty()) toAl = chave("AL");
  if (!toAl.isEmpty()) {
    siglas.insert(QStringLiteral("TO"), toAl);
    siglas.insert(QStringLiteral("AL"), toAl);
  }
  return siglas;
}

void Tdm::DataModuleCreate() {
  struct Criacao {
    bool& emCriacao;
    ~Criacao() { emCriacao = false; }
  } criacao{EmCriacao};
  EmCriacao = true;
  VerificaPastaDeTravas(avisos_);
  try {
    qrCliente.open();
  } catch (const platform::db::DriverError& e) {
    // A database whose header opens but whose pages cannot be read (a file
    // cut short, damaged pages) is as unusable as a missing one: the same
    // one message, with the reason, ends the start-up.
    if (!BancoDanificado(e)) throw;
    avisos_.notice(kErroBaseDados,
                QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado.") +
                    LinhaDoMotivo(MotivoErroBanco(std::current_exception())),
                MsgIcon::Error);
    Conexao.close();
    Finaliza();
  }
  CarregaAjustesPCASP();
  const QString mexer = qrCliente.fieldByName(QStringLiteral("mexer")).asString();
  const QString est = qrCliente.fieldByName(QStringLiteral("est")).asString();
  auto dados = std::make_shared<pcasp::TPCASPDataVELQ>(cdsPCASP, Conexao);
  const pcasp::EngineFactory fabrica = fabricaMotor_ ? fabricaMotor_ : pcasp::TPCASP::Fabrica(CnpjFonteConcatenada);
  PCASP_OBJ = fabrica(est, mexer, std::move(dados));
  ExercicioCliente = mexer;
  if (PCASP_OBJ) UFPlanoPCASP = PCASP_OBJ->GetUFPlano();
}

bool Tdm::UsaNovaNaturezaReceita() {
  if (!PCASP_OBJ) throw platform::Error(QStringLiteral("O motor do PCASP não foi criado."));
  return PCASP_OBJ->UtilizaNovaNaturezaReceita();
}

void Tdm::ConexaoBeforeConnect(Connection& Sender) {
  const IniFile ini = AbreVelqIni(QStringLiteral("Velq.ini"));
  if (const QString problema = ProblemaArquivoIni(ini); !problema.isEmpty()) {
    avisos_.notice(kErroConfiguracao, SemConfiguracao(problema, true), MsgIcon::Error);
    Finaliza();
  }
  const QString ano = ini.readString(QStringLiteral("VELQ"), QStringLiteral("ano"), QString());
  QString dll = ini.readString(QStringLiteral("VELQ"), QStringLiteral("DLL"), QString());
  AnoExercicio = ano;

  // The test's attachment is the connection's own (attached once).
  QString motivo;
  if (!TestaConexaoBanco(QStringLiteral("VELQ") + ano + QStringLiteral(".FDB"), QStringLiteral("D"), &motivo, &Sender)) {
    avisos_.notice(kErroBaseDados,
                QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado.") +
                    LinhaDoMotivo(motivo),
                MsgIcon::Error);
    Finaliza();
  }
  if (dll.isEmpty()) dll = QStringLiteral("gds32.DLL");

  platform::db::ConnectionParams& p = Sender.params();
  p.database = RetornaCaminhoSistema(QStringLiteral("B")) + QStringLiteral("VELQ") + ano + QStringLiteral(".FDB");
  p.clientLibrary = dll;
}

void Tdm::ConexaoPCASPBeforeConnect(Connection& Sender) {
  const IniFile ini = AbreVelqIni(QStringLiteral("Velq.ini"));
  if (const QString problema = ProblemaArquivoIni(ini); !problema.isEmpty()) {
    if (!EmCriacao) throw pcasp::ReferenceUnavailable(SemConfiguracao(problema, false));
    avisos_.notice(kErroConfiguracao, SemConfiguracao(problema, true), MsgIcon::Error);
    Finaliza();
  }
  QString dll = ini.readString(QStringLiteral("VELQ"), QStringLiteral("DLL"), QStringLiteral("FBCLIENT.DLL"));
  if (dll.isEmpty()) dll = QStringLiteral("FBCLIENT.DLL");

  if (!BibliotecaClienteCarrega(dll)) {
    if (!EmCriacao)
      throw pcasp::ReferenceUnavailable(
          QStringLiteral("Um arquivo DLL necessário para o correto funcionamento do sistema não foi encontrado "
                         "(dbxfb.dlll) !!! "));
    avisos_.notice(kErroBaseDados,
                QStringLiteral("Um arquivo DLL necessário para o correto funcionamento do sistema não foi encontrado "
                               "(dbxfb.dlll) !!! ") +
                    CR + CR + QStringLiteral("SOLUÇÃO:") + CR +
                    QStringLiteral("Faça atualização do sistema utilizando o atualizador automático e marque a opção ") +
                    QStringLiteral("\"Biblioteca para Conexão Nova\"") + QStringLiteral(" .") + CR + CR +
                    QStringLiteral("O Sistema será finalizado."),
                MsgIcon::Error);
    Finaliza();
  }

  const QString arquivo = QStringLiteral("TCE_PCASP.FDB");
  // The test attaches the connection itself, in its character set, and a
  // test that succeeds leaves it connected for the query that needed it.
  Sender.params().charset = QStringLiteral("WIN1252");
  QString motivo;
  if (!TestaConexaoBanco(arquivo, QStringLiteral("TD"), &motivo, &Sender)) {
    if (!EmCriacao)
      throw pcasp::ReferenceUnavailable(QStringLiteral("Base de Dados do sistema não encontrada ") + arquivo +
                                        QStringLiteral("!!!"));
    avisos_.notice(kErroBaseDados,
                QStringLiteral("Base de Dados do sistema não encontrada ") + arquivo +
                    QStringLiteral("!!! O Sistema será finalizado.") + LinhaDoMotivo(motivo),
                MsgIcon::Error);
    Finaliza();
  }
  platform::db::ConnectionParams& p = Sender.params();
  p.clientLibrary = dll;
  p.database = RetornaCaminhoSistema(QStringLiteral("TB")) + arquivo;
  p.charset = QStringLiteral("WIN1252");
}

void Tdm::Reconecta() {
  try {
    Conexao.close();
    Conexao.open();
  } catch (const platform::Abort&) {
  } catch (...) {
    avisos_.notice(QStringLiteral("Atenção"),
                   QStringLiteral("O seguinte erro ocorreu...") + CR + QStringLiteral("Erro:") +
                       platform::messageOf(std::current_exception()),
                   MsgIcon::Information);
  }
}

bool Tdm::VersaoBancoOK(bool Exibir) {
  FechaAoSair fecha{cdsAUX};
  cdsAUX.close();
  cdsAUX.setParams({});
  cdsAUX.setCommandText(QStringLiteral("SELECT NROSCRIPT FROM VERSAO"));
  cdsAUX.open();
  const platform::db::Field& campo = cdsAUX.fieldByName(QStringLiteral("NROSCRIPT"));
  // A missing row reads as 0 (and its text as empty).
  const bool semLinha = cdsAUX.eof();
  const std::int64_t script = semLinha ? 0 : campo.asInteger();
  if (script >= kScriptMinimo) return true;
  if (Exibir) {
    const QString atual = semLinha ? QString() : campo.asString();
    avisos_.notice(QStringLiteral("Atenção"),
                QStringLiteral("Para utilizar essa versão do Gerador TCE! É necessário ATUALIZAR O TABDEF no mínimo "
                               "para o script ") +
                    QString::number(kScriptMinimo) + QStringLiteral(" !") + CR +
                    QStringLiteral("O script atual do seu banco de dados é ") + atual + QStringLiteral(".") + CR +
                    QStringLiteral("O módulo será finalizado!"),
                MsgIcon::Information);
  }
  return false;
}

QString Tdm::RETORNA_PARAMETRO(const QString& MODULO, const QString& PARAMETRO) {
  FechaAoSair fecha{CdsConfig_VELQ};
  CdsConfig_VELQ.close();
  // The values are compared as plain text of any length, as literals would
  // be: an argument longer than its column matches nothing.
  CdsConfig_VELQ.setCommandText(
      QStringLiteral("SELECT A.* FROM CONFIG_VELQ A WHERE A.modulo = ") + platform::db::kBoundText +
      QStringLiteral(" AND A.parametro = ") + platform::db::kBoundText + QStringLiteral(" "));
  CdsConfig_VELQ.setParams({MODULO, PARAMETRO});
  CdsConfig_VELQ.open();
  if (CdsConfig_VELQ.eof()) return QString();
  // Blanks at either end dropped by the engine's rule: control characters
  // go, a no-break space stays.
  return platform::text::SemBrancosNasPontas(CdsConfig_VELQ.fieldByName(QStringLiteral("VALOR")).asString());
}

}  // namespace app
