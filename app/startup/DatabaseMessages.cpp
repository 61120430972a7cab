/*
 * Turns failure texts into Portuguese message boxes for the application's exception handler and
 * for failed database saves. MostraErroDataset and MostraOutroErro match substrings of the
 * driver's English text, cut names out of it by 1-based position, and compose the boxes.
 * TextoErroInterBase maps Firebird status codes to texts, and MotivoErroBanco uses it on a
 * rethrown exception and masks the password. TrataErroBanco looks for constraint and state tokens
 * in an upper-cased copy of the message and may open a short-lived connection to the fiscal year's
 * database to add detail. Every box goes through showMessage to AvisosAplicacao, and nothing is
 * shown when that returns null.
 */
#include "app/startup/DatabaseMessages.h"

#include <QCoreApplication>
#include <QStringList>

#include "app/startup/ConfigLocator.h"
#include "app/startup/ExceptionHandler.h"
#include "app/startup/PathResolver.h"
#include "platform/Errors.h"
#include "platform/config/IniFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace app {

using platform::MsgIcon;
using platform::config::IniFile;

namespace {

const QString kAtencao = QStringLiteral("Atenção");
const QString kErroEstrutura = QStringLiteral("ERRO DE ESTRUTURA");
const QString QM = QStringLiteral("\"");
const QString LF = QStringLiteral("\n");

// ---- Positions counted from 1, as the message tests count them ------------

// Position of the first occurrence of sub in s, from 1; 0 when absent.
qsizetype Pos(const QString& sub, const QString& s) { return s.indexOf(sub) + 1; }

// count characters of s from position index (from 1). An index below 1 reads
// as 1; a count of zero or less, or an index past the end, gives "".
QString Copy(const QString& s, qsizetype index, qsizetype count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > s.size()) return QString();
  return s.mid(index - 1, count);
}

// The text of s from position `from` (from 1) up to the next `stop` character,
// or to the end.
QString AteCaractere(const QString& s, qsizetype from, QChar stop) {
  if (from < 1) from = 1;
  if (from > s.size()) return QString();
  const qsizetype end = s.indexOf(stop, from - 1);
  // Example: AteCaractere("ab'c", 1, '\'') finds the apostrophe at index 2 and returns "ab"; with
  // no stop character the rest of s is returned.
  return end < 0 ? s.mid(from - 1) : s.mid(from - 1, end - (from - 1));
}

// ---- Recurring texts of the handler ---------------------------------------

QString AdviceA() {
  // AdviceA points to the database update menu entry; AdviceB points to the structure correction
  // entry instead.
  return CR + QStringLiteral("Atualize a estrutura dos arquivos!!!") + CR + QStringLiteral("Como: ") + QM +
         QStringLiteral("Módulo Principal") + QM + QStringLiteral("- Menu ") + QM + QStringLiteral("Utilitarios") + QM +
         QStringLiteral("-") + QM + QStringLiteral("Atualização da Base de Dados") + QM + QStringLiteral(" !!!") + CR + CR;
}

QString AdviceB() {
  return CR + QStringLiteral("Atualize a estrutura dos arquivos!!!") + CR + QStringLiteral("Entre no ") + QM +
         QStringLiteral("Módulo Principal") + QM + QStringLiteral("- Menu ") + QM + QStringLiteral("Utilitarios") + QM +
         QStringLiteral("-") + QM + QStringLiteral("Correção da Base de Dados") + QM + QStringLiteral(" - ") + QM +
         QStringLiteral("Correção da Estrutura") + QM + QStringLiteral("!!!") + CR + CR;
}

QString ClosingC1() {
  return QStringLiteral("Caso a atualização não resolver o problema, atualize a ") + QM +
         QStringLiteral("Definição das tabelas") + QM + QStringLiteral("-") + QM + QStringLiteral("TABDEF") + QM +
         QStringLiteral(" pelo ") + QM + QStringLiteral("ATUALIZADOR AUTOMÁTICO") + QM +
         QStringLiteral(" ou pela internet no site.");
}

void showMessage(const QString& titulo, const QString& texto, MsgIcon icone) {
  // With no notices object installed, the message is silently dropped.
  if (platform::Notices* avisos = AvisosAplicacao()) avisos->notice(titulo, texto, icone);
}

void Mostra(const QString& texto, MsgIcon icone = MsgIcon::Information, const QString& titulo = kAtencao) {
  showMessage(titulo, texto, icone);
}
QString FalhaConexao(const QString& Msg) { return QStringLiteral("FALHA DE CONEXÃO. TENTE NOVAMENTE!!") + Msg; }
// ---- The dataset-error tests --------------------------------------------------

// Field name of rows 1 and 2: from 7 characters after the first "Field" up to
// the next apostrophe.
QString CampoAposField(const QString& Msg) { return AteCaractere(Msg, Pos(QStringLiteral("Field"), Msg) + 7, u'\''); }

}  // namespace

void MostraErroDataset(const QString& Msg) {
  // Matching on `up` makes the tests case-insensitive for ASCII; since MaiusculasAscii keeps every
  // position, positions found in `up` apply to Msg.
  const QString up = MaiusculasAscii(Msg);
  const auto contem = [&](const char* s) { return Msg.contains(QLatin1String(s)); };
  const auto igual = [&](const char* s) { return Msg == QLatin1String(s); };

  // The branches run in order and only the first match shows a box, so an exact text such as "Key
  // violation" is caught before the later substring test for it.
  if (contem("Field") && up.contains(QLatin1String("NOT FOUND"))) {
    const qsizetype p = Pos(QStringLiteral("Field"), Msg);
    // The table name is the text before "Field" minus its last two characters. Example: "CLIENTE:
    // Field 'NOME' not found" gives p = 10 and Copy(Msg, 1, 7) = "CLIENTE"; CampoAposField starts
    // at position 17 and gives "NOME".
    const QString T = Copy(Msg, 1, p - 3);
    Mostra(QStringLiteral("O Campo ") + QM + CampoAposField(Msg) + QM + QStringLiteral(" não foi encontrado na tabela ") +
               T + QStringLiteral("!! ") + AdviceA() + ClosingC1(),
           MsgIcon::Information, kErroEstrutura);
  } else if (contem("Field") && up.contains(QLatin1String("IS NOT OF THE EXPECTED TYPE"))) {
    Mostra(QStringLiteral("O Tipo do Campo ") + QM + CampoAposField(Msg) + QM + QStringLiteral(" foi modificado !!  ") +
               AdviceB() + QStringLiteral("Caso a atualização não resolver o problema, atualize a ") + QM +
               QStringLiteral("Definição das tabelas") + QM + QStringLiteral(" pela internet no site."),
           MsgIcon::Information, kErroEstrutura);
  } else if (igual("Key violation")) {
    Mostra(QStringLiteral("Não foi possível inserir este Registro. Violação de Chave!!"), MsgIcon::Warning);
  } else if (igual("Master has detail records. Cannot delete or modify.")) {
    Mostra(QStringLiteral("Não é possivel deletar este registro.") + CR +
           QStringLiteral("Está sendo utilizado em outro(s) cadastro(s).") + CR + CR +
           QStringLiteral("Verifique e tente novamente..."));
  } else if (contem("a valid date")) {
    Mostra(QStringLiteral("Data inválida, favor redigitá-la."));
  } else if (contem("must have a value")) {
    const qsizetype p = Pos(QStringLiteral("must have a value"), Msg);
    // Takes positions 7 through p-2. Example: "Field 'NOME' must have a value" has p = 14, so the
    // count is 6 and N is "'NOME'", quotes included.
    const QString N = Copy(Msg, 7, (p - 2) - 7 + 1);
    Mostra(QStringLiteral("O Campo ") + N + QStringLiteral(" deve ser preenchido!!"));
  } else if (contem("Record locked by another user")) {
    Mostra(QStringLiteral("Acesso ao registro foi negado.") + CR + CR +
           QStringLiteral("O mesmo esta em uso por outro usuário.") + CR + CR +
           QStringLiteral("Verifique, ou tente mais tarde."));
  } else if (igual("Record/Key deleted")) {
    Mostra(QStringLiteral("Este registro foi excluído por outro usuário!!"));
  } else if (contem("Field value required")) {
    const qsizetype p = Pos(QStringLiteral("Field:"), Msg);
    const QString N = Copy(Msg, p + 7, p + 27);
    Mostra(QStringLiteral("O Campo ") + N + QStringLiteral(" deve ser preenchido!!"));
  } else if (igual("Cannot perform this operation on a closed dataset")) {
    Mostra(QStringLiteral("Um Arquivo utilizado por esta janela não está Aberto!!"));
  } else if (contem("There is no default printer currently selected")) {
    Mostra(QStringLiteral("ATENÇÃO! Não existe impressora instala ou definida como padrão."));
  } else if (contem("Table does not exist")) {
    const qsizetype p = Pos(QStringLiteral("File:"), Msg);
    // "File:" is five characters, so p + 6 skips the colon and one following space; a count of
    // Msg.size() always reaches the end.
    Mostra(QStringLiteral("O Arquivo não existe. -> ") + Copy(Msg, p + 6, Msg.size()));
  } else if (contem("Dataset not in edit or insert mode")) {
    Mostra(QStringLiteral("O Arquivo não está em modo edição ou inserção!!"));
  } else if (contem("Cannot focus a disable")) {
    Mostra(QStringLiteral("Não é possível focar uma janela invisível ou inexistente!!"));
  } else if (contem("empty dataset")) {
    Mostra(QStringLiteral("Operação inválida em uma tabela vazia!!"));
  } else if (contem("Circular datalinks are not")) {
    Mostra(QStringLiteral("Ocorreu um Circular Datalink!!"));
  } else if (contem("is not a valid floating point")) {
    Mostra(QStringLiteral("Número inválido favor redigitá-lo!"));
  } else if (contem("Key violation")) {
    Mostra(QStringLiteral("Violação de chave primária! Código já existe! Verifique! ") + CR + Msg);
  } else if (contem("Invalid input value.")) {
    Mostra(QStringLiteral("Conteúdo do campo informado Inválido!! Após [Ok], Pressione [Esc] para retornar o "
                          "conteúdo anterior"));
  } else if (contem("is not a valid value for field")) {
    const qsizetype p1 = Pos(QStringLiteral("is not a valid value for field"), Msg);
    const qsizetype p2 = Pos(QStringLiteral("The allowed range is"), Msg);
    const qsizetype p3 = Pos(QStringLiteral("to"), Msg);
    // The value is everything before the phrase. The 30-character phrase plus one space puts the
    // field name at p1 + 32, and it ends four characters before "The allowed range is". That
    // phrase is 20 characters long, so the lower limit starts at p2 + 20, and the upper limit
    // follows "to".
    const QString V = Copy(Msg, 1, p1 - 1).trimmed();
    QString F = Copy(Msg, p1 + 32, (p2 - 4) - (p1 + 32) + 1).trimmed();
    const QString L1 = Copy(Msg, p2 + 20, (p3 - 1) - (p2 + 20) + 1).trimmed();
    const QString L2 = Copy(Msg, p3 + 2, Msg.size()).trimmed();
    // Two internal field names are replaced by readable labels; any other name is shown as it was
    // found.
    if (F == QLatin1String("PercConsumo")) F = QStringLiteral("Percentual de Consumo");
    else if (F == QLatin1String("PercPerda")) F = QStringLiteral("Percentual da Perda");
    Mostra(QStringLiteral("O Valor Informado de: <") + V + QStringLiteral("%> é Inválido!!  O Valor do Campo  <") + F +
           QStringLiteral(">  deve estar entre  <") + L1 + QStringLiteral(">  e  <") + L2 + QStringLiteral("%>"));
  } else if (up.contains(QLatin1String("UNABLE TO COMPLETE"))) {
    // The box is shown before the reconnection starts, so the user sees why it happens.
    Mostra(FalhaConexao(Msg));
    ExecutaReconexao();
  } else if (!Msg.isEmpty()) {
    // Unmatched texts are shown as they are, and an empty Msg shows nothing.
    Mostra(Msg);
  }
}

// ---- Every other failure (the database driver's among them) ---------------------

void MostraOutroErro(const QString& Msg) {
  const QString up = MaiusculasAscii(Msg);
  if (up.contains(QLatin1String("TABLE UNKNOWN"))) {
    // The table's name is on the line after the words.
    const QString T = AteCaractere(Msg, Pos(QStringLiteral("TABLE UNKNOWN"), up) + 14, u'\n');
    Mostra(QStringLiteral("A Tabela ") + QM + T + QM + QStringLiteral(" não foi encontrada no banco de dados !! ") +
               AdviceA() + QStringLiteral("Caso a atualização não resolver o problema, atualize a ") + QM +
               QStringLiteral("Definição das tabelas") + QM + QStringLiteral("-") + QM + QStringLiteral("TABDEF") + QM +
               QStringLiteral(" pelo atualizador automático ou pela internet no site. "),
           MsgIcon::Information, kErroEstrutura);
  } else if (up.contains(QLatin1String("COLUMN UNKNOWN"))) {
    // "UNKNOWN" is 7 characters, so +8 skips one character after it; the name is capped at 19999
    // characters.
    const QString F = AteCaractere(Msg, Pos(QStringLiteral("UNKNOWN"), up) + 8, u'\n').left(19999);
    Mostra(QStringLiteral("O Campo ") + QM + F + QM + QStringLiteral(" não foi encontrado na tabela !! ") + AdviceA() +
               QStringLiteral("Caso a atualização não resolver o problema, atualize a ") + QM +
               QStringLiteral("Definição das tabelas") + QM + QStringLiteral("-") + QM + QStringLiteral("TABDEF") + QM +
               QStringLiteral(" através do módulo ") + QM + QStringLiteral("atualizador automático via internet") + QM +
               QStringLiteral(" ou pelo site."),
           MsgIcon::Information, kErroEstrutura);
  } else if (up.contains(QLatin1String("UNABLE TO COMPLETE"))) {
    Mostra(FalhaConexao(Msg));
    ExecutaReconexao();
  } else {
    Mostra(QStringLiteral("O seguinte erro ocorreu...") + CR + QStringLiteral("Erro:") + Msg);
  }
}

// A throw-away connection to the fiscal year's accounting database, as
namespace {

// TrataErroBanco opens it.
void PreparaConexaoAnoCorrente(platform::db::Connection& cnx) {
  // The file is looked up case-insensitively in the folder LocalizaArquivoIni answers, so this may
  // be the per-user copy.
  const IniFile ini = AbreVelqIni(QStringLiteral("velq.ini"));
  const QString ano = ini.readString(QStringLiteral("VELQ"), QStringLiteral("Ano"), QString());
  const QString dll = ini.readString(QStringLiteral("VELQ"), QStringLiteral("DLL"), QString());
  platform::db::ConnectionParams& p = cnx.params();
  // The database file is the system path for "B" followed by "VELQ", the Ano value and ".FDB".
  p.database = RetornaCaminhoSistema(QStringLiteral("B")) + QStringLiteral("VELQ") + ano + QStringLiteral(".FDB");
  // An empty DLL key falls back to the standard Firebird client library name.
  p.clientLibrary = dll.isEmpty() ? QStringLiteral("fbclient.dll") : dll;
  platform::db::applyCredentials(p);
}

void ProcessaMensagensPendentes() {
  // Lets queued events run before a box is shown; it is skipped when no application object exists.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

// ---- Upper case -------------------------------------------------------------------

QString MaiusculasAscii(const QString& texto) {
  QString out = texto;
  for (QChar& c : out)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 'a' + 'A');
  return out;
}

void MostraErroConversao(const QString& Msg) {
  Mostra(QStringLiteral("Data ou Número Inválido.") + CR +
         QStringLiteral(" Verifique se os dados digitados estão dentro da faixa permitida! O seguinte Erro Ocorreu:") +
         Msg);
}

QString EmailSuporte() {
  return AbreVelqIni(QStringLiteral("velq.ini"))
      .readString(QStringLiteral("VELQ"), QStringLiteral("Email_Suporte"), QString());
}

void TraduzErroInterBase(long Codigo, const QString& Msg) {
  const QString t = TextoErroInterBase(Codigo, Msg);
  // Codes outside the table give an empty text and therefore show no box.
  if (!t.isEmpty()) Mostra(t);
}

QString TextoErroInterBase(long Codigo, const QString& Msg) {
  QString t;
  switch (Codigo) {
    case 335544321: t = QStringLiteral("Expressão numérica inválida ou string truncada. Contate Suporte"); break;
    case 335544324: t = QStringLiteral("Endereço inválido para o Banco de dados. Conexão não está Ativa") + Msg; break;
    case 335544346: t = QStringLiteral("Tabelas de Sistema Corrompidas"); break;
    case 335544363:
      t = QStringLiteral("Operação inválida. Transação inválida ou Nula. Reinicie o Computador ");
      break;
    case 335544375:
      t = QStringLiteral("O Serviço do Interbase está desligado.") + CR + QStringLiteral("Causas prováveis:") + CR +
          QStringLiteral("(*) O Interbase Server não foi instalado") + CR +
          QStringLiteral("(*) O Interbase Server foi desinstalado do Servidor") + CR +
          QStringLiteral("(*) O Serviço do Interbase Server não está sendo ativado na inicalização do Windows") + CR +
          QStringLiteral("digite CTRL+ALT+DEL Verifique se o serviço INTERBASE SERVER está ativo");
      break;
    case 335544402: t = QStringLiteral("Internal ERROR. ") + Msg; break;
    case 335544404:
      t = QStringLiteral("Foi detecado corrupção no Banco de Dados.") + CR +
          QStringLiteral(" Anote o módulo que está operando e contate Delvaro") + CR + QStringLiteral("ou email ") +
          EmailSuporte();
      break;
    case 335544415: t = QStringLiteral("Internal ERROR. ") + Msg; break;
    case 335544451:
      t = QStringLiteral("A atualização atual conflita com outro processo na rede") + CR +
          QStringLiteral("O Registro pode estar sendo atualizado por outro Usuário");
      break;
    case 335544466:
      t = QStringLiteral("Este registro não pode ser excluído porque") + CR +
          QStringLiteral("Existem outros que dependem dele e que não foram excluídos");
      break;
    case 335544472:
      t = QStringLiteral("Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o Administrador") + Msg;
      break;
    case 335544517: t = QStringLiteral("Exceção encontrata no banco de dados. ") + Msg; break;
    case 335544531: t = QStringLiteral("Voce não pode entrar com um Registro NULO."); break;
    case 335544665: t = QStringLiteral("Chave Primária já existente. Regitro não pode ser duplicado"); break;
    case 335544676: t = QStringLiteral("Falta de Memória no Servidor Interbase"); break;
    case 335544706: t = QStringLiteral("O Nome do Servidor não foi Encontrado ") + Msg; break;
    case 335544721:
      t = QStringLiteral("O servidor de rede selecionado no SetupServer não foi encontrado ") + Msg;
      break;
    case 335544722: t = QStringLiteral("Erro na Conexão de Rede Local ") + Msg; break;
    case 335544726: t = QStringLiteral("Erro Lendo dados da Conexão. Contate o Adminstrador da Rede"); break;
    case 335544741:
      t = QStringLiteral("Base de Dados está fora do ar. Favor entrar") + CR +
          QStringLiteral("em contato com o responsável pela rede na ") + CR +
          QStringLiteral("localidade selecionada ou tente mais tarde.");
      break;
    case 335544751:
      t = QStringLiteral("O Protocolo de Rede informado na Conexão com o servidor Interbase é Inválido");
      break;
    case 335544753: t = QStringLiteral("Usuário Já Existente no Interbase"); break;
    case 335544754: t = QStringLiteral("Erro Adicionando Usuário"); break;
    case 335544755: t = QStringLiteral("Erro Modificando dados do Usuário"); break;
    case 335544756: t = QStringLiteral("Erro deletando Usuário do Servidor Interbase"); break;
    // Unknown codes return empty, which MotivoErroBanco and TraduzErroInterBase both use as "not
    // in the table".
    default: return QString();
  }
  return t;
}

QString MotivoErroBanco(std::exception_ptr E) {
  QString motivo;
  try {
    // Rethrowing lets the catch clauses pick the failure's type; a failure of unrecognised type
    // leaves the reason empty.
    std::rethrow_exception(E);
  } catch (const platform::db::DriverError& e) {
    // The first code of the status that the table knows gives the text.
    for (long codigo : e.gdsCodes()) {
      // Codes are tried in the order the status lists them, and the driver's own message is passed
      // so that some table texts can append it.
      motivo = TextoErroInterBase(codigo, e.message());
      if (!motivo.isEmpty()) break;
    }
    if (motivo.isEmpty()) motivo = e.message();
  } catch (const platform::Error& e) {
    motivo = e.message();
  } catch (const std::exception& e) {
    motivo = QString::fromUtf8(e.what());
  } catch (...) {
  }
  // The shared password never shows, whatever a text may quote.
  platform::db::ConnectionParams credenciais;
  // Fresh parameters filled by applyCredentials reveal the shared password, so it can be masked
  // without access to the failing connection.
  platform::db::applyCredentials(credenciais);
  // An empty password is skipped, since there would be nothing to mask.
  if (!credenciais.password.isEmpty()) motivo.replace(credenciais.password, QStringLiteral("****"));
  return motivo;
}

bool TrataErroBanco(const QString& Mensagem) {
  const QString up = MaiusculasAscii(Mensagem);
  // Each token below is tested independently, so one message can raise several boxes.
  const auto tem = [&](const QString& s) { return up.contains(s); };
  // A line feed and the message from `posicao` (from 1) up to and including
  // the next quotation mark, or to the end.
  const auto ExtraiTextoAteAspas = [&](qsizetype posicao) {
    const qsizetype aspas = Mensagem.indexOf(QM, posicao - 1);
    // Example: "ab FK_X\" z" with posicao 4 finds the quote at index 7, and the length 7 - 4 + 2 =
    // 5 returns "FK_X\"", quote included.
    return LF + (aspas < 0 ? Mensagem.mid(posicao - 1) : Mensagem.mid(posicao - 1, aspas - posicao + 2));
  };
  const auto erro = [](const QString& texto) { showMessage(QStringLiteral("Erro"), texto, MsgIcon::Error); };
  const auto aviso = [](const QString& texto) { showMessage(kAtencao, texto, MsgIcon::Warning); };
  const QString atencao = QStringLiteral("Atenção!!! ") + CR + CR;
  bool resposta = false;

  // All four fragments of the unique-key name must appear before the parameter lookup is tried.
  if (tem(QStringLiteral("UNQ1_DESCON_DETALHE")) && tem(QStringLiteral("_RECEIT_DESCON_DETALHE")) &&
      tem(QStringLiteral("_DESCSUB")) && tem(QStringLiteral("_SUBORD"))) {
    try {
      platform::db::Connection cnx;
      PreparaConexaoAnoCorrente(cnx);
      platform::db::Dataset q(cnx);
      q.setCommandText(QStringLiteral("SELECT A.* FROM CONFIG_VELQ A WHERE A.modulo = ? AND A.parametro = ?"));
      const auto parametro = [&](const char* nome) {
        // The dataset is closed before new parameters are set and after the value is read, so each
        // lookup runs the query afresh.
        q.close();
        q.setParams({QStringLiteral("CONTAS"), QString::fromLatin1(nome)});
        q.open();
        const QString v = q.eof() ? QString() : q.fieldByName(QStringLiteral("VALOR")).asString().trimmed();
        q.close();
        return v;
      };
      const QString receitaDetalhe = parametro("RECEITA_DETALHE");
      const QString descontoPagamento = parametro("CTA_PAG_DESCO");
      // The connection is closed before the box is shown, so it is not held open while the user
      // reads.
      cnx.close();
      // The text explains a control that the parameters switch on: the box
      // is shown when the discount balance is controlled by the revenue
      // detail ("S") and the discounts' payment setting is in use (set, and
      // not "N").
      if (receitaDetalhe == QLatin1String("S") && !descontoPagamento.isEmpty() &&
          descontoPagamento != QLatin1String("N")) {
        ProcessaMensagensPendentes();
        aviso(QStringLiteral("Violação de Chave Única de Detalhamento ao inserir descontos de pagamento!") + CR + CR +
              QStringLiteral("Conforme parametrizado, o sistema está controlando o saldo financeiro do desconto pelo "
                             "Detalhamento da Ficha de Receita. ") +
              CR + CR +
              QStringLiteral("Verifique se existe Detalhamento da Conta Corrente igual o Detalhamento da Ficha de "
                             "Receita. ") +
              CR + CR +
              QStringLiteral("OBS: Esta verificação ocorre independente do Detalhamento da Conta Corrente possuir "
                             "data de encerramento. ") +
              CR + CR + QStringLiteral("Descrição do problema: ") + CR + Mensagem);
        resposta = true;
      }
    } catch (...) {
    }
  }
  if (tem(QStringLiteral("DEADLOCK"))) {
    ProcessaMensagensPendentes();
    aviso(QStringLiteral("Ocorreram Problemas e o sistema será finalizado!") + CR + CR +
          QStringLiteral("Tente novamente! Se persistir o problema entre em contato com seu representante ou suporte "
                         "técnico, informando o problema abaixo.") +
          CR + CR + QStringLiteral("Descrição do problema: ") + CR + Mensagem);
    resposta = true;
    // TerminaAplicacao is called after the box, so the user sees the reason first.
    TerminaAplicacao();
  }
  if (tem(QStringLiteral("VALOR_MENOR_ANULADO"))) {
    ProcessaMensagensPendentes();
    erro(atencao +
         QStringLiteral("Erro de checagem! Com essa alteração o valor poderá ficar negativo devido já existir uma "
                        "anulação! ") +
         CR + QStringLiteral("A Operação será cancelada.") + CR + CR + QStringLiteral(" Checagem:") +
         ExtraiTextoAteAspas(Pos(QStringLiteral("VALOR_MENOR_ANULADO"), up)));
    resposta = true;
  }
  if (tem(QStringLiteral("FK_"))) {
    ProcessaMensagensPendentes();
    erro(atencao +
         QStringLiteral("Existem Registros que dependem do Registro que você está tentando alterar ou excluir...") +
         CR + QStringLiteral("A Operação será cancelada.") + CR + CR + QStringLiteral(" Erro de chave estrangeira:") +
         ExtraiTextoAteAspas(Pos(QStringLiteral("FK_"), up)));
    resposta = true;
  }
  if (tem(QStringLiteral("UNIQUE INDEX")) || tem(QStringLiteral("PK_"))) {
    ProcessaMensagensPendentes();
    // The upper-cased message is shown here, not the original.
    erro(atencao + QStringLiteral("Violação de Chave Primária! Registro já Existe...") + CR + CR +
         QStringLiteral("A Operação será cancelada.") + CR + up);
    resposta = true;
  }
  if (tem(QStringLiteral("MUST HAVE A VALUE"))) {
    ProcessaMensagensPendentes();
    erro(atencao + QStringLiteral("Campo de Preenchimento Obrigatório!!!") + CR + CR +
         QStringLiteral("Favor Informar um Valor"));
    resposta = true;
  }
  if (tem(QStringLiteral("COLUMN UNKNOWN"))) {
    ProcessaMensagensPendentes();
    erro(atencao + QStringLiteral("Campo não encontrado na Tabela do Banco de Dados...") + CR +
         QStringLiteral("Efetuar Atualização do TABDEF...") + CR + CR +
         QStringLiteral("Pode ser Necessário Atualizar o Banco do Exercicio Anterior") + CR + CR +
         QStringLiteral("Erro Campo Não Encontrado:") + up);
    resposta = true;
  }
  if (tem(QStringLiteral("OPERAçãO NãO PERMITIDA, BANCO DE DADOS BLOQUEADO!")) ||
      tem(QStringLiteral("FALHA CATASTRóFICA"))) {
    try {
      platform::db::Connection cnx;
      PreparaConexaoAnoCorrente(cnx);
      platform::db::Dataset q(cnx);
      q.setCommandText(QStringLiteral("SELECT BLOQBANCO, BLOQNOME, BLOQMSG FROM CADCLI"));
      q.open();
      // Only the first row of CADCLI is read; an empty table counts as not blocked, and the raw
      // message is shown.
      const bool bloqueado = !q.eof() && q.fieldByName(QStringLiteral("BLOQBANCO")).asString() == QLatin1String("S");
      const QString nome = q.eof() ? QString() : q.fieldByName(QStringLiteral("BLOQNOME")).asString();
      const QString msg = q.eof() ? QString() : q.fieldByName(QStringLiteral("BLOQMSG")).asString();
      q.close();
      cnx.close();
      ProcessaMensagensPendentes();
      if (bloqueado)
        erro(atencao + QStringLiteral("Operação não permitida, banco de dados bloqueado para manutenção!") + CR + CR +
             QStringLiteral("A Operação será cancelada.") + CR + CR +
             QStringLiteral("Usuário responsável pelo bloqueio: ") + nome + CR +
             QStringLiteral("Mensagem do usuário: ") + msg + CR + CR + QStringLiteral("Erro:") + Mensagem);
      else
        erro(Mensagem);
      // Any exception while reading the block flag skips this box and leaves resposta unchanged,
      // so the generic box may follow.
      resposta = true;
    } catch (...) {
    }
  }
  // When no token produced a box, the whole message is shown under a generic heading.
  if (!resposta) {
    erro(QStringLiteral("Ocorreram Problemas...") + CR + Mensagem);
    resposta = true;
  }
  // resposta is true on every path, because the fallback sets it whenever no other branch did.
  return resposta;
}

}  // namespace app
