// The application exception handler: its choice of message by failure class
// and text (the dataset-error table, real Firebird failures, the lost
// connection with its reconnection), the client error codes and the save
// failure texts.
#include <gtest/gtest.h>

#include "app/data/MainDataModule.h"
#include "app/tests/TestInstallation.h"
#include "app/startup/DatabaseMessages.h"
#include "app/startup/ExceptionHandler.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Messages.h"

namespace {

using app::CR;
using platform::ui::MessageRecorder;
using platform::ui::MsgIcon;
using testsupport::Instalacao;

// QM holds one double-quote character. The expected texts wrap field, table and menu names in it,
// so wrong quoting shows up as a text mismatch.
const QString QM = QStringLiteral("\"");
// This is the caption expected on most boxes the handler shows: the warning rows, the lost
// connection and the generic failure text.
const QString Atencao = QStringLiteral("Atenção");
// This is the caption expected only for structure failures: a missing field, a missing table or a
// changed field type.
const QString Estrutura = QStringLiteral("ERRO DE ESTRUTURA");

// This advice follows a missing field or table and points at the database update entry of the main
// module's menu.
const QString AdviceA = CR + "Atualize a estrutura dos arquivos!!!" + CR + "Como: " + QM + "Módulo Principal" + QM +
                        "- Menu " + QM + "Utilitarios" + QM + "-" + QM + "Atualização da Base de Dados" + QM +
                        " !!!" + CR + CR;
// This advice is expected only after a changed field type. It points at the correction entry
// instead, and that row's closing sentence drops the TABDEF part, so ClosingC1 is not used with
// it.
const QString AdviceB = CR + "Atualize a estrutura dos arquivos!!!" + CR + "Entre no " + QM + "Módulo Principal" + QM +
                        "- Menu " + QM + "Utilitarios" + QM + "-" + QM + "Correção da Base de Dados" + QM + " - " +
                        QM + "Correção da Estrutura" + QM + "!!!" + CR + CR;
// This closing sentence is shared by the dataset-level missing-field rows. The Firebird missing
// table and missing column cases end with different closings, so those tests spell theirs out in
// full.
const QString ClosingC1 = "Caso a atualização não resolver o problema, atualize a " + QM + "Definição das tabelas" +
                          QM + "-" + QM + "TABDEF" + QM + " pelo " + QM + "ATUALIZADOR AUTOMÁTICO" + QM +
                          " ou pela internet no site.";

// Hands a failure to the installed handler.
template <class E>
void Trata(const E& e) {
  // The handler is installed before every failure, so a test never depends on another test having
  // installed it first.
  app::InstalaTratamentoExcecao();
  // The owner is null, and ConfereUma expects every box to have a null owner. The failure is
  // passed as an exception_ptr, the same form a catch (...) block gets from
  // std::current_exception.
  app::TrataExcecaoAplicacao(nullptr, std::make_exception_ptr(e));
}

// One expected message box. The icon defaults to Information, so a row that leaves the icon out
// expects that icon.
struct Caixa {
  QString caption;
  QString text;
  MsgIcon icon = MsgIcon::Information;
};

// Exactly one box must have been recorded. ASSERT_EQ stops the check on any other count, so a
// handler that shows none or two fails here before caption, text and icon are compared.
void ConfereUma(const MessageRecorder& rec, const Caixa& esperada) {
  ASSERT_EQ(rec.count(), 1);
  EXPECT_EQ(rec.last().caption, esperada.caption);
  EXPECT_EQ(rec.last().text, esperada.text);
  EXPECT_EQ(rec.last().icon, esperada.icon);
  EXPECT_EQ(rec.last().owner, nullptr);
}

// Each row feeds one dataset error text to the handler and expects one box. A 'cdsX:' prefix
// before a missing field puts cdsX in the box as the table name. The same text without a prefix
// leaves a blank before '!!'.
TEST(AppException, DatasetErrorTable) {
  struct Linha {
    QString msg;
    Caixa caixa;
  };
  // The two range rows show how values are lifted from the text. For 150 on 'PercConsumo' with
  // range 0 to 100, the box reads <150%>, <Percentual de Consumo>, <0> and <100%>. For 'Quantia'
  // the field name stays as written, but the same % signs follow the value and the upper bound.
  const std::vector<Linha> tabela = {
      {"cdsX: Field 'NOME' not found",
       {Estrutura, "O Campo " + QM + "NOME" + QM + " não foi encontrado na tabela cdsX!! " + AdviceA + ClosingC1}},
      {"Field 'NOME' not found",
       {Estrutura, "O Campo " + QM + "NOME" + QM + " não foi encontrado na tabela !! " + AdviceA + ClosingC1}},
      {"cdsX: Type mismatch for field 'VALOR', expecting: Float actual: String. Field 'VALOR' is not of the expected type",
       {Estrutura, "O Tipo do Campo " + QM + "VALOR" + QM + " foi modificado !!  " + AdviceB +
                       "Caso a atualização não resolver o problema, atualize a " + QM + "Definição das tabelas" + QM +
                       " pela internet no site."}},
      {"Key violation", {Atencao, "Não foi possível inserir este Registro. Violação de Chave!!", MsgIcon::Warning}},
      {"Master has detail records. Cannot delete or modify.",
       {Atencao, "Não é possivel deletar este registro." + CR + "Está sendo utilizado em outro(s) cadastro(s)." + CR +
                     CR + "Verifique e tente novamente..."}},
      {"'31/02/2020' is not a valid date", {Atencao, "Data inválida, favor redigitá-la."}},
      {"Field 'NOME' must have a value", {Atencao, "O Campo 'NOME' deve ser preenchido!!"}},
      {"Record locked by another user. Table: X",
       {Atencao, "Acesso ao registro foi negado." + CR + CR + "O mesmo esta em uso por outro usuário." + CR + CR +
                     "Verifique, ou tente mais tarde."}},
      {"Record/Key deleted", {Atencao, "Este registro foi excluído por outro usuário!!"}},
      {"Field value required. Table: X Field: NOME", {Atencao, "O Campo NOME deve ser preenchido!!"}},
      {"Cannot perform this operation on a closed dataset",
       {Atencao, "Um Arquivo utilizado por esta janela não está Aberto!!"}},
      {"There is no default printer currently selected",
       {Atencao, "ATENÇÃO! Não existe impressora instala ou definida como padrão."}},
      {"Table does not exist. File: CLIENTES.DB", {Atencao, "O Arquivo não existe. -> CLIENTES.DB"}},
      {"Dataset not in edit or insert mode", {Atencao, "O Arquivo não está em modo edição ou inserção!!"}},
      {"Cannot focus a disabled or invisible window",
       {Atencao, "Não é possível focar uma janela invisível ou inexistente!!"}},
      {"Cannot perform this operation on an empty dataset", {Atencao, "Operação inválida em uma tabela vazia!!"}},
      {"Circular datalinks are not allowed", {Atencao, "Ocorreu um Circular Datalink!!"}},
      {"'1,2,3' is not a valid floating point value", {Atencao, "Número inválido favor redigitá-lo!"}},
      {"Key violation in table X",
       {Atencao, "Violação de chave primária! Código já existe! Verifique! " + CR + "Key violation in table X"}},
      {"Invalid input value.  Use escape key to abandon changes",
       {Atencao, "Conteúdo do campo informado Inválido!! Após [Ok], Pressione [Esc] para retornar o conteúdo "
                 "anterior"}},
      {"150 is not a valid value for field 'PercConsumo'. The allowed range is 0 to 100",
       {Atencao, "O Valor Informado de: <150%> é Inválido!!  O Valor do Campo  <Percentual de Consumo>  deve estar "
                 "entre  <0>  e  <100%>"}},
      {"7 is not a valid value for field 'Quantia'. The allowed range is 1 to 5",
       {Atencao, "O Valor Informado de: <7%> é Inválido!!  O Valor do Campo  <Quantia>  deve estar entre  <1>  e  "
                 "<5%>"}},
      {"cdsX: unable to complete network request",
       {Atencao, "FALHA DE CONEXÃO. TENTE NOVAMENTE!!cdsX: unable to complete network request"}},
      // None of the tests holds: the text itself.
      {"qrY: Cannot perform this operation on a closed dataset",
       {Atencao, "qrY: Cannot perform this operation on a closed dataset"}},
  };
  // SCOPED_TRACE adds the row's source text to any failure report. A fresh recorder per row keeps
  // each count at the boxes of that row alone.
  for (const Linha& l : tabela) {
    SCOPED_TRACE(l.msg.toStdString());
    MessageRecorder rec;
    Trata(platform::db::DatasetError(l.msg));
    ConfereUma(rec, l.caixa);
  }
  MessageRecorder rec;
  // An empty dataset error text shows no box at all. ConfereUma cannot check this because it
  // requires exactly one box.
  Trata(platform::db::DatasetError(QString()));
  EXPECT_EQ(rec.count(), 0);
}

// The same handler is used, but the failures are raised by the dataset and connection layer on a
// real year database. The texts it is checked against are therefore the ones that layer actually
// produces.
TEST(AppException, DatasetErrorsOurLayerRaises) {
  // The local ini, the year database, the connection and the open query over CADCLI are shared by
  // all four blocks below.
  Instalacao inst;
  inst.iniLocal();
  inst.criaBancoAno();
  platform::db::Connection cnx;
  inst.conecta(cnx);
  platform::db::Dataset qrCliente(cnx, QStringLiteral("qrCliente"));
  qrCliente.setCommandText(QStringLiteral("SELECT * FROM CADCLI"));
  qrCliente.open();
  {
    MessageRecorder rec;
    try {
      // Asking for an absent field raises a dataset error that carries the dataset's name. The box
      // therefore names qrCliente as the table, just as the 'cdsX:' row does.
      qrCliente.fieldByName(QStringLiteral("NOMEX"));
    } catch (...) {
      app::InstalaTratamentoExcecao();
      app::TrataExcecaoAplicacao(nullptr, std::current_exception());
    }
    ConfereUma(rec, {Estrutura, "O Campo " + QM + "NOMEX" + QM + " não foi encontrado na tabela qrCliente!! " +
                                    AdviceA + ClosingC1});
  }
  {
    // An unnamed dataset's closed-dataset text is the row's exact text.
    MessageRecorder rec;
    platform::db::Dataset semNome(cnx);
    try {
      // first() on a dataset that was never opened raises the closed-dataset failure.
      semNome.first();
    } catch (...) {
      // The handler is not installed again here, because the first block already did so.
      app::TrataExcecaoAplicacao(nullptr, std::current_exception());
    }
    ConfereUma(rec, {Atencao, "Um Arquivo utilizado por esta janela não está Aberto!!"});
  }
  {
    MessageRecorder rec;
    try {
      // CLNT1 holds text in the test database, so the integer conversion fails. That conversion
      // failure gets the date-or-number box, with the conversion message appended after
      // 'Ocorreu:'.
      qrCliente.fieldByName(QStringLiteral("CLNT1")).asInteger();
    } catch (...) {
      app::TrataExcecaoAplicacao(nullptr, std::current_exception());
    }
    ConfereUma(rec, {Atencao, "Data ou Número Inválido." + CR +
                                  " Verifique se os dados digitados estão dentro da faixa permitida! O seguinte Erro "
                                  "Ocorreu:'Prefeitura Municipal de Teste' is not a valid integer value"});
  }
  {
    // A key taken: the key-violation row, then the database's own words.
    MessageRecorder rec;
    // The same row is inserted twice. The first insert succeeds and the second breaks the primary
    // key of RESPONSAVEIS.
    const QString inclui = QStringLiteral("INSERT INTO RESPONSAVEIS (EMPRESA, CODIGO, NOME) VALUES (1, 9, 'X')");
    cnx.execute(inclui);
    try {
      cnx.execute(inclui);
    } catch (...) {
      app::TrataExcecaoAplicacao(nullptr, std::current_exception());
    }
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().caption, Atencao);
    const QString inicio = "Violação de chave primária! Código já existe! Verifique! " + CR + "Key violation.\n" +
                           "violation of PRIMARY or UNIQUE KEY constraint \"PK_RESPONSAVEIS\" on table \"RESPONSAVEIS\"";
    // Only the start is compared: the key-violation prefix and the database's constraint line.
    // Anything that follows is left unchecked.
    EXPECT_TRUE(rec.last().text.startsWith(inicio)) << rec.last().text.toStdString();
  }
}

// Runs a statement on a real database and hands its failure to the handler.
void FalhaReal(platform::db::Connection& cnx, const QString& sql) {
  // Only a DriverError reaches the handler. Any other exception escapes and fails the test, and a
  // statement that opens without failing is reported by FAIL().
  try {
    // q is declared inside the try block, so it is destroyed before the catch handler runs.
    platform::db::Dataset q(cnx);
    q.setCommandText(sql);
    q.open();
    FAIL() << "no failure";
  } catch (const platform::db::DriverError&) {
    app::InstalaTratamentoExcecao();
    app::TrataExcecaoAplicacao(nullptr, std::current_exception());
  }
}

// These failures come from Firebird itself when a statement is run. The missing table and the
// missing column each end with a closing sentence that differs from ClosingC1 and from each other.
TEST(AppException, RealFirebirdFailures) {
  Instalacao inst;
  inst.iniLocal();
  inst.criaBancoAno();
  platform::db::Connection cnx;
  inst.conecta(cnx);
  {
    MessageRecorder rec;
    // A missing table gets the table name in quotes and a closing sentence that ends with a space.
    FalhaReal(cnx, QStringLiteral("SELECT * FROM CADCLIX"));
    ConfereUma(rec, {Estrutura, "A Tabela " + QM + "CADCLIX" + QM + " não foi encontrada no banco de dados !! " +
                                    AdviceA + "Caso a atualização não resolver o problema, atualize a " + QM +
                                    "Definição das tabelas" + QM + "-" + QM + "TABDEF" + QM +
                                    " pelo atualizador automático ou pela internet no site. "});
  }
  {
    MessageRecorder rec;
    // A missing column in an unqualified select carries no table name, so only a blank stands
    // before '!!'.
    FalhaReal(cnx, QStringLiteral("SELECT NOMEX FROM CADCLI"));
    ConfereUma(rec, {Estrutura, "O Campo " + QM + "NOMEX" + QM + " não foi encontrado na tabela !! " + AdviceA +
                                    "Caso a atualização não resolver o problema, atualize a " + QM +
                                    "Definição das tabelas" + QM + "-" + QM + "TABDEF" + QM + " através do módulo " +
                                    QM + "atualizador automático via internet" + QM + " ou pelo site."});
  }
  {
    // A qualified column: the name as Firebird writes it.
    MessageRecorder rec;
    FalhaReal(cnx, QStringLiteral("SELECT C.NOMEX FROM CADCLI C"));
    ASSERT_EQ(rec.count(), 1);
    // Only the start of the text with the quoted name is checked.
    EXPECT_TRUE(rec.last().text.startsWith("O Campo " + QM + "C.NOMEX" + QM)) << rec.last().text.toStdString();
  }
  {
    // Any other database failure: the generic text with the failure's.
    MessageRecorder rec;
    // Division by zero matches no structure pattern, so it falls through to the generic text. The
    // database's own words are then looked for without regard to case.
    FalhaReal(cnx, QStringLiteral("SELECT 1/0 FROM CADCLI"));
    ASSERT_EQ(rec.count(), 1);
    EXPECT_TRUE(rec.last().text.startsWith("O seguinte erro ocorreu..." + CR + "Erro:"));
    EXPECT_TRUE(rec.last().text.contains("divide by zero", Qt::CaseInsensitive)) << rec.last().text.toStdString();
  }
}

// A connection to a closed port: "Unable to complete network request".
platform::db::DriverError FalhaDeRede() {
  platform::db::Connection cnx;
  // The target is port 1 on the local host, which is expected to refuse the connection, so open()
  // fails at the network.
  cnx.params().database = QStringLiteral("127.0.0.1/1:/x.fdb");
  // Credentials are applied as for a real connection.
  platform::db::applyCredentials(cnx.params());
  try {
    cnx.open();
  } catch (const platform::db::DriverError& e) {
    return e;
  }
  // If the port answers, the test records a failure and returns a DriverError with an empty
  // message and no codes, so the caller still gets a value.
  ADD_FAILURE() << "the closed port answered";
  return platform::db::DriverError(QString(), {});
}

// With no main data module alive, the network failure only shows the connection text with the
// failure's message appended.
TEST(AppException, LostConnectionWithoutMainDataModuleOnlyShowsTheText) {
  const platform::db::DriverError e = FalhaDeRede();
  // This guards the premise. The test only means something if the failure really is the network
  // one.
  ASSERT_TRUE(e.message().contains(QStringLiteral("Unable to complete network request"))) << e.what();
  MessageRecorder rec;
  Trata(e);
  ConfereUma(rec, {Atencao, "FALHA DE CONEXÃO. TENTE NOVAMENTE!!" + e.message()});
}

// With a main data module alive, the same failure also closes and reopens the module's connection.
// The test counts reconnections through the before-connect event.
TEST(AppException, LostConnectionReconnectsTheMainDataModule) {
  Instalacao inst;
  inst.completa();
  MessageRecorder rec;
  // Building the module connects it. The recorder exists first, so any box shown during
  // construction would be counted and caught by the check below.
  app::Tdm dm(testsupport::caixas());
  ASSERT_EQ(rec.count(), 0);
  ASSERT_TRUE(dm.Conexao.connected());
  int eventos = 0;
  const auto evento = dm.Conexao.beforeConnect;
  // The wrapper calls the saved original, so the module's own connection setup still runs on every
  // reconnection.
  dm.Conexao.beforeConnect = [&](platform::db::Connection& c) {
    ++eventos;
    evento(c);
  };

  const platform::db::DriverError e = FalhaDeRede();
  Trata(e);
  ConfereUma(rec, {Atencao, "FALHA DE CONEXÃO. TENTE NOVAMENTE!!" + e.message()});
  EXPECT_EQ(eventos, 1);  // closed and opened again through its event
  EXPECT_TRUE(dm.Conexao.connected());

  // The same for a dataset error (row 21).
  rec.clear();
  // A dataset error whose text differs from the 'cdsX:' row, both at the start and at the end,
  // still counts as a lost connection. It shows one box and reconnects once more.
  Trata(platform::db::DatasetError(QStringLiteral("Unable to complete network request to host")));
  EXPECT_EQ(rec.count(), 1);
  EXPECT_EQ(eventos, 2);

  // A reconnection that fails is shown, and the program goes on.
  rec.clear();
  // The replacement event points the connection at the closed port and does not call the original,
  // so the reconnection itself fails.
  dm.Conexao.beforeConnect = [](platform::db::Connection& c) {
    c.params().database = QStringLiteral("127.0.0.1/1:/x.fdb");
  };
  Trata(e);
  // Two boxes appear: the connection text first, then the generic text for the reconnection's own
  // failure, which is shown instead of escaping. The module is left disconnected.
  ASSERT_EQ(rec.count(), 2);
  EXPECT_EQ(rec.messages().at(0).text, "FALHA DE CONEXÃO. TENTE NOVAMENTE!!" + e.message());
  EXPECT_TRUE(rec.messages().at(1).text.startsWith("O seguinte erro ocorreu..." + CR + "Erro:"));
  EXPECT_TRUE(rec.messages().at(1).text.contains("Unable to complete network request"));
  EXPECT_FALSE(dm.Conexao.connected());
}

// These failures are outside the database. An abort shows nothing. Standard and platform
// exceptions show the generic text followed by their message. A thrown value that is not an
// exception shows the generic text with nothing after 'Erro:'.
TEST(AppException, OtherFailures) {
  {
    // A silent abort shows nothing.
    MessageRecorder rec;
    Trata(platform::Abort());
    EXPECT_EQ(rec.count(), 0);
  }
  {
    MessageRecorder rec;
    Trata(std::runtime_error("algo falhou"));
    ConfereUma(rec, {Atencao, "O seguinte erro ocorreu..." + CR + "Erro:algo falhou"});
  }
  {
    MessageRecorder rec;
    Trata(platform::InOutError(QStringLiteral("Não é possível criar o diretório: /x/")));
    ConfereUma(rec, {Atencao, "O seguinte erro ocorreu..." + CR + "Erro:Não é possível criar o diretório: /x/"});
  }
  {
    MessageRecorder rec;
    // A thrown int carries no text, so the generic box ends right after 'Erro:'.
    Trata(42);
    ConfereUma(rec, {Atencao, "O seguinte erro ocorreu..." + CR + "Erro:"});
  }
}

// TraduzErroInterBase shows a fixed text for each known client code. Entries that contain M carry
// the message passed in; the others ignore it. The support e-mail written to the ini here is what
// appears in the corruption entry.
TEST(TraduzErroInterBase, EveryCodeOfTheTable) {
  Instalacao inst;
  inst.escreveIni({"Email_Suporte=suporte@exemplo.org"});
  const QString M = QStringLiteral("<msg>");
  const std::vector<std::pair<long, QString>> tabela = {
      {335544321, "Expressão numérica inválida ou string truncada. Contate Suporte"},
      {335544324, "Endereço inválido para o Banco de dados. Conexão não está Ativa" + M},
      {335544346, "Tabelas de Sistema Corrompidas"},
      {335544363, "Operação inválida. Transação inválida ou Nula. Reinicie o Computador "},
      {335544375, "O Serviço do Interbase está desligado." + CR + "Causas prováveis:" + CR +
                      "(*) O Interbase Server não foi instalado" + CR +
                      "(*) O Interbase Server foi desinstalado do Servidor" + CR +
                      "(*) O Serviço do Interbase Server não está sendo ativado na inicalização do Windows" + CR +
                      "digite CTRL+ALT+DEL Verifique se o serviço INTERBASE SERVER está ativo"},
      {335544402, "Internal ERROR. " + M},
      {335544404, "Foi detecado corrupção no Banco de Dados." + CR +
                      " Anote o módulo que está operando e contate Delvaro" + CR + "ou email suporte@exemplo.org"},
      {335544415, "Internal ERROR. " + M},
      {335544451, "A atualização atual conflita com outro processo na rede" + CR +
                      "O Registro pode estar sendo atualizado por outro Usuário"},
      {335544466, "Este registro não pode ser excluído porque" + CR +
                      "Existem outros que dependem dele e que não foram excluídos"},
      {335544472, "Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o Administrador" + M},
      {335544517, "Exceção encontrata no banco de dados. " + M},
      {335544531, "Voce não pode entrar com um Registro NULO."},
      {335544665, "Chave Primária já existente. Regitro não pode ser duplicado"},
      {335544676, "Falta de Memória no Servidor Interbase"},
      {335544706, "O Nome do Servidor não foi Encontrado " + M},
      {335544721, "O servidor de rede selecionado no SetupServer não foi encontrado " + M},
      {335544722, "Erro na Conexão de Rede Local " + M},
      {335544726, "Erro Lendo dados da Conexão. Contate o Adminstrador da Rede"},
      {335544741, "Base de Dados está fora do ar. Favor entrar" + CR + "em contato com o responsável pela rede na " +
                      CR + "localidade selecionada ou tente mais tarde."},
      {335544751, "O Protocolo de Rede informado na Conexão com o servidor Interbase é Inválido"},
      {335544753, "Usuário Já Existente no Interbase"},
      {335544754, "Erro Adicionando Usuário"},
      {335544755, "Erro Modificando dados do Usuário"},
      {335544756, "Erro deletando Usuário do Servidor Interbase"},
  };
  // The row count is pinned, so adding or dropping a row in this table is noticed.
  EXPECT_EQ(tabela.size(), 25u);
  for (const auto& [codigo, texto] : tabela) {
    SCOPED_TRACE(codigo);
    MessageRecorder rec;
    // Each call gets a fresh recorder, so exactly one box is checked per code.
    app::TraduzErroInterBase(codigo, M);
    ConfereUma(rec, {Atencao, texto});
  }
  MessageRecorder rec;
  // A code outside the table, and zero, both show nothing.
  app::TraduzErroInterBase(335544000, M);
  app::TraduzErroInterBase(0, M);
  EXPECT_EQ(rec.count(), 0);
}

// MotivoErroBanco returns a reason text instead of showing a box. For a DriverError it walks the
// status codes in order and uses the first one the code table knows.
TEST(MotivoErroBanco, TheTablesWordsWhereItHasThemElseTheFailuresOwn) {
  using platform::db::DriverError;
  // The lambda is generic, so any thrown type, even a plain int, can be wrapped in an
  // exception_ptr.
  const auto motivo = [](auto falha) { return app::MotivoErroBanco(std::make_exception_ptr(falha)); };
  // The first code the table knows, wherever it comes in the status.
  EXPECT_EQ(motivo(DriverError(QStringLiteral("Unable to complete network request to host \"x\"."),
                               {335544721, 335544706})),
            QStringLiteral("O servidor de rede selecionado no SetupServer não foi encontrado Unable to complete "
                           "network request to host \"x\"."));
  // The known code comes third here, after two the table lacks. Its entry has no message slot, so
  // the failure text is dropped, and the address comes from EmailSuporte().
  EXPECT_EQ(motivo(DriverError(QStringLiteral("database file appears corrupt ()\nwrong page type"),
                               {335544335, 335544650, 335544404})),
            QStringLiteral("Foi detecado corrupção no Banco de Dados.") + CR +
                QStringLiteral(" Anote o módulo que está operando e contate Delvaro") + CR + QStringLiteral("ou email ") +
                app::EmailSuporte());
  // Codes outside the table, other failures: their own text.
  EXPECT_EQ(motivo(DriverError(QStringLiteral("I/O error during \"open\"\nNo such file or directory"), {335544344})),
            QStringLiteral("I/O error during \"open\"\nNo such file or directory"));
  EXPECT_EQ(motivo(platform::InOutError(QStringLiteral("Não é possível criar o diretório: /x/"))),
            QStringLiteral("Não é possível criar o diretório: /x/"));
  EXPECT_EQ(motivo(std::runtime_error("falha")), QStringLiteral("falha"));
  // A thrown value that is not an exception yields an empty reason.
  EXPECT_EQ(motivo(42), QString());
  // The connections' password never shows.
  platform::db::ConnectionParams credenciais;
  // The credentials applied to real connections have a non-empty password. Wherever it appears in
  // a failure text, it is replaced by four asterisks.
  platform::db::applyCredentials(credenciais);
  ASSERT_FALSE(credenciais.password.isEmpty());
  EXPECT_EQ(motivo(DriverError(QStringLiteral("login ") + credenciais.password + QStringLiteral(" refused"), {})),
            QStringLiteral("login **** refused"));
}

// TrataErroBanco looks for tokens in the text and shows a box for each one found. It returns true
// in every case checked here. With no token present, it shows the general 'Ocorreram Problemas...'
// box with the text appended.
TEST(TrataErroBanco, TextsPerToken) {
  Instalacao inst;
  inst.iniLocal();
  const QString atencao = "Atenção!!! " + CR + CR;
  {
    MessageRecorder rec;
    EXPECT_TRUE(app::TrataErroBanco(QStringLiteral("algo falhou")));
    ConfereUma(rec, {"Erro", "Ocorreram Problemas..." + CR + "algo falhou", MsgIcon::Error});
  }
  {
    // Every token that holds shows its box; a deadlock also ends the program.
    app::LimpaTerminoAplicacao();
    MessageRecorder rec;
    // One text carries both a deadlock and a foreign key violation. The deadlock box comes first,
    // with a warning icon; the foreign key box follows and ends with the constraint name as cut
    // from the text.
    const QString msg = QStringLiteral("deadlock\nviolation of FOREIGN KEY constraint \"FK_X\" on table \"T\"");
    EXPECT_TRUE(app::TrataErroBanco(msg));
    ASSERT_EQ(rec.count(), 2);
    EXPECT_EQ(rec.messages().at(0).caption, Atencao);
    EXPECT_EQ(rec.messages().at(0).icon, MsgIcon::Warning);
    EXPECT_EQ(rec.messages().at(0).text,
              "Ocorreram Problemas e o sistema será finalizado!" + CR + CR +
                  "Tente novamente! Se persistir o problema entre em contato com seu representante ou suporte "
                  "técnico, informando o problema abaixo." +
                  CR + CR + "Descrição do problema: " + CR + msg);
    EXPECT_EQ(rec.messages().at(1).caption, QStringLiteral("Erro"));
    EXPECT_EQ(rec.messages().at(1).text,
              atencao + "Existem Registros que dependem do Registro que você está tentando alterar ou excluir..." +
                  CR + "A Operação será cancelada." + CR + CR + " Erro de chave estrangeira:\nFK_X\"");
    EXPECT_TRUE(app::AplicacaoTerminada());
    // The flag is reset again so that later tests start with the program not marked as ended.
    app::LimpaTerminoAplicacao();
  }
  {
    MessageRecorder rec;
    // For a check exception, the text after the token is shown as it stands, even with no quotes
    // around the name.
    app::TrataErroBanco(QStringLiteral("exception VALOR_MENOR_ANULADO sem aspas"));
    ConfereUma(rec, {"Erro",
                     atencao +
                         "Erro de checagem! Com essa alteração o valor poderá ficar negativo devido já existir uma "
                         "anulação! " +
                         CR + "A Operação será cancelada." + CR + CR + " Checagem:\nVALOR_MENOR_ANULADO sem aspas",
                     MsgIcon::Error});
  }
  {
    MessageRecorder rec;
    // The primary key box shows the failure text in upper case, so 'pk_x' comes out as 'PK_X'.
    app::TrataErroBanco(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"pk_x\""));
    ConfereUma(rec, {"Erro",
                     atencao + "Violação de Chave Primária! Registro já Existe..." + CR + CR +
                         "A Operação será cancelada." + CR + "VIOLATION OF PRIMARY OR UNIQUE KEY CONSTRAINT \"PK_X\"",
                     MsgIcon::Error});
  }
  {
    MessageRecorder rec;
    app::TrataErroBanco(QStringLiteral("Field 'X' must have a value"));
    ConfereUma(rec, {"Erro", atencao + "Campo de Preenchimento Obrigatório!!!" + CR + CR + "Favor Informar um Valor",
                     MsgIcon::Error});
  }
  {
    MessageRecorder rec;
    // The missing column box also upper-cases the failure text and keeps its line break.
    app::TrataErroBanco(QStringLiteral("Column unknown\nNOMEX"));
    ConfereUma(rec, {"Erro",
                     atencao + "Campo não encontrado na Tabela do Banco de Dados..." + CR +
                         "Efetuar Atualização do TABDEF..." + CR + CR +
                         "Pode ser Necessário Atualizar o Banco do Exercicio Anterior" + CR + CR +
                         "Erro Campo Não Encontrado:COLUMN UNKNOWN\nNOMEX",
                     MsgIcon::Error});
  }
}

// The locked-database text alone, before any lock is set, shows its own words as the whole box.
// Once CADCLI has BLOQBANCO 'S', any failure gets the maintenance box, naming who locked the
// database and why, with the original failure at the end.
TEST(TrataErroBanco, LockedDatabaseReadsTheClientRow) {
  Instalacao inst;
  inst.iniLocal();
  inst.criaBancoAno();
  const QString msg = QStringLiteral("Operação não permitida, banco de dados bloqueado!");
  {
    MessageRecorder rec;
    EXPECT_TRUE(app::TrataErroBanco(msg));
    ConfereUma(rec, {"Erro", msg, MsgIcon::Error});
  }
  {
    platform::db::Connection c;
    inst.conecta(c);
    // The connection's lifetime ends with this block, before TrataErroBanco reads the lock row.
    c.execute(QStringLiteral("UPDATE CADCLI SET BLOQBANCO = 'S', BLOQNOME = ?, BLOQMSG = ?"),
              {QStringLiteral("joão"), QStringLiteral("fechamento do mês")});
  }
  MessageRecorder rec;
  // 'Falha catastrófica' matches no token, so only the lock row decides which box is shown.
  EXPECT_TRUE(app::TrataErroBanco(QStringLiteral("Falha catastrófica")));
  ConfereUma(rec, {"Erro",
                   "Atenção!!! " + CR + CR + "Operação não permitida, banco de dados bloqueado para manutenção!" + CR +
                       CR + "A Operação será cancelada." + CR + CR + "Usuário responsável pelo bloqueio: joão" + CR +
                       "Mensagem do usuário: fechamento do mês" + CR + CR + "Erro:Falha catastrófica",
                   MsgIcon::Error});
}

// There is no database from which to read the lock row. The lookup failure is kept inside, and the
// text still gets the general box.
TEST(TrataErroBanco, LockedDatabaseStepSwallowsItsFailures) {
  Instalacao inst;
  inst.iniLocal();  // no database at all
  MessageRecorder rec;
  EXPECT_TRUE(app::TrataErroBanco(QStringLiteral("FALHA CATASTRóFICA")));
  ConfereUma(rec, {"Erro", "Ocorreram Problemas..." + CR + "FALHA CATASTRóFICA", MsgIcon::Error});
}

// This is a unique key violation on the discount detail table. Its warning depends on two
// CONFIG_VELQ settings of module CONTAS. It shows for RECEITA_DETALHE ' S ' or 'S' together with
// CTA_PAG_DESCO 'S' or an account number. 'N' in either setting, or an empty CTA_PAG_DESCO, keeps
// it off.
TEST(TrataErroBanco, DetailKeyOfPaymentDiscounts) {
  Instalacao inst;
  inst.iniLocal();
  inst.criaBancoAno();
  const QString msg = QStringLiteral(
      "violation of PRIMARY or UNIQUE KEY constraint \"UNQ1_DESCON_DETALHE\" (TB_RECEIT_DESCON_DETALHE, "
      "COL_DESCSUB, COL_SUBORD)");
  // The settings are rewritten from scratch for each case, so rows from one case never reach the
  // next. Each call opens its own connection and drops it at the end.
  const auto parametros = [&](const char* receita, const char* desconto) {
    platform::db::Connection c;
    inst.conecta(c);
    c.execute(QStringLiteral("DELETE FROM CONFIG_VELQ"));
    c.execute(QStringLiteral("INSERT INTO CONFIG_VELQ (MODULO, PARAMETRO, VALOR) VALUES ('CONTAS', "
                             "'RECEITA_DETALHE', ?)"),
              {QString::fromLatin1(receita)});
    c.execute(QStringLiteral("INSERT INTO CONFIG_VELQ (MODULO, PARAMETRO, VALOR) VALUES ('CONTAS', 'CTA_PAG_DESCO', "
                             "?)"),
              {QString::fromLatin1(desconto)});
  };
  {
    parametros(" S ", "S");
    MessageRecorder rec;
    EXPECT_TRUE(app::TrataErroBanco(msg));
    // The control is on: its own warning, and nothing else.
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().caption, Atencao);
    EXPECT_EQ(rec.last().icon, MsgIcon::Warning);
    EXPECT_EQ(rec.last().text,
              "Violação de Chave Única de Detalhamento ao inserir descontos de pagamento!" + CR + CR +
                  "Conforme parametrizado, o sistema está controlando o saldo financeiro do desconto pelo "
                  "Detalhamento da Ficha de Receita. " +
                  CR + CR + "Verifique se existe Detalhamento da Conta Corrente igual o Detalhamento da Ficha de "
                  "Receita. " +
                  CR + CR + "OBS: Esta verificação ocorre independente do Detalhamento da Conta Corrente possuir "
                  "data de encerramento. " +
                  CR + CR + "Descrição do problema: " + CR + msg);
  }
  {
    // The payment setting may name an account.
    parametros("S", "1001");
    MessageRecorder rec;
    EXPECT_TRUE(app::TrataErroBanco(msg));
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().icon, MsgIcon::Warning);
  }
  // Three setting pairs keep the control off. Each one shows only the general box with the failure
  // text.
  for (const auto& [receita, desconto] : {std::pair{"S", "N"}, {"N", "S"}, {"S", ""}}) {
    // The control is off: the general text.
    SCOPED_TRACE(std::string(receita) + "/" + desconto);
    parametros(receita, desconto);
    MessageRecorder rec;
    EXPECT_TRUE(app::TrataErroBanco(msg));
    ConfereUma(rec, {"Erro", "Ocorreram Problemas..." + CR + msg, MsgIcon::Error});
  }
}

}  // namespace
