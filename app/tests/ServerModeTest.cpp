// Server mode against a real Firebird 3 server on 127.0.0.1 (a server of the
// test's own, see ServidorFirebird.h; skipped with its reason where none can
// start): the main data module connects through the configuration keys of a
// server installation, a month's generation gives the same files as the
// embedded engine, and a connection lost under a running session comes back
// on the next action without repeating what was half done. On a server
// locked down as the README sets it up, the clerks' login does the module's
// work with the grants of database/sql/clerks_*.sql and nothing more.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdint>
#include <utility>

#include "app/data/ConfigDataModule.h"
#include "app/data/MainDataModule.h"
#include "app/tests/ServidorFirebird.h"
#include "app/tests/TestInstallation.h"
#include "app/startup/DatabaseMessages.h"
#include "app/startup/ExceptionHandler.h"
#include "database/Fixtures.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Messages.h"
#include "xmlgen/Generation.h"

namespace {

using app::Tdm;
using platform::db::Connection;
using platform::db::DriverError;
using platform::ui::MessageRecorder;
using testsupport::ServidorFirebird;

// The locked-down server's logins: the databases' owner, whose password
// stays on the server, and the clerks' login of the start script.
const QString kDono = QStringLiteral("TCERA_ADM");
const QString kSenhaDono = QStringLiteral("donoSenha4");
const QString kBalconista = QStringLiteral("TCERA");
const QString kSenhaBalconista = QStringLiteral("balcaoSenha8");

// ISC_USER and ISC_PASSWORD for a while (the module's login), put back after.
class Login {
 public:
  Login(const QString& usuario, const QString& senha)
      : usuario_(qgetenv("ISC_USER")), senha_(qgetenv("ISC_PASSWORD")) {
    qputenv("ISC_USER", usuario.toLocal8Bit());
    qputenv("ISC_PASSWORD", senha.toLocal8Bit());
  }
  ~Login() {
    usuario_.isNull() ? qunsetenv("ISC_USER") : qputenv("ISC_USER", usuario_);
    senha_.isNull() ? qunsetenv("ISC_PASSWORD") : qputenv("ISC_PASSWORD", senha_);
  }
  Login(const Login&) = delete;
  Login& operator=(const Login&) = delete;

 private:
  QByteArray usuario_, senha_;
};

QByteArray le(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing ") + caminho.toUtf8() + '>';
}

// A demo installation laid out by the tool in its own process (this process
// keeps no embedded engine on the files the server opens), its executable
// folder bin/ holding the server installation's VELQ.INI.
class ModoServidor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!servidor.motivo().isEmpty()) GTEST_SKIP() << servidor.motivo().toStdString();
    ASSERT_TRUE(dir.isValid());
    app::LimpaTerminoAplicacao();
    dados = dir.filePath(QStringLiteral("dados"));
    QProcess mkdemo;
    if (!dono.isEmpty()) {
      // The databases made by the owner's login (the embedded engine asks
      // for no password).
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("ISC_USER"), dono);
      env.remove(QStringLiteral("ISC_PASSWORD"));
      mkdemo.setProcessEnvironment(env);
    }
    mkdemo.start(QStringLiteral(TCERA_MKDEMO), {dados});
    ASSERT_TRUE(mkdemo.waitForFinished(180000));
    ASSERT_EQ(mkdemo.exitCode(), 0) << mkdemo.readAllStandardError().toStdString();
    exe = dir.filePath(QStringLiteral("bin/"));
    QDir().mkpath(exe);
    app::DefinePastaExecutavel(exe);
    servidor.daAcesso(dir.path());
    if (!servidor.inicia()) GTEST_SKIP() << servidor.motivo().toStdString();
  }
  void TearDown() override {
    app::DefinePastaExecutavel(QString());
    app::LimpaTerminoAplicacao();
    servidor.para();
  }

  // The server installation: the data folder as the server sees it and as
  // this machine sees it (the same folder here), a Linux server.
  void escreveIni() const {
    QFile f(exe + QStringLiteral("VELQ.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[VELQ]\r\nAno=%1\r\nDLL=\r\nServidor=%2\r\nSO_Servidor=LINUX\r\n"
                           "Caminho_Base_Dados=%3/\r\nDiretorio_Servidor=%3/\r\n")
                .arg(fixtures::kDemoYear)
                .arg(servidor.servidor(), dados)
                .toUtf8());
  }

  QString bancoAno() const { return fixtures::demoAccountingDatabase(dados); }
  QString bancoReferencia() const { return fixtures::demoReferenceDatabase(dados); }

  // The login that makes the databases; empty: the module's built-in one.
  QString dono;
  ServidorFirebird servidor{{{kDono, kSenhaDono}, {kBalconista, kSenhaBalconista}}};
  QTemporaryDir dir;
  QString dados;
  QString exe;
};

void gera(Connection& c, const QString& pasta) {
  QDir().mkpath(pasta);
  const xmlgen::GenerationInput in{c, pasta, 12, xmlgen::EntityFilter::all(), nullptr};
  xmlgen::Gera_Lancamento(in);
  xmlgen::Gera_Partida(in);
}

TEST_F(ModoServidor, GenerationOverTheServerGivesTheEmbeddedFiles) {
  // The embedded run first, on a copy of the database, closed before the
  // server opens the original.
  const QString copia = dir.filePath(QStringLiteral("embutido.fdb"));
  ASSERT_TRUE(QFile::copy(bancoAno(), copia));
  {
    Connection local;
    local.params().database = copia;
    platform::db::applyCredentials(local.params());
    gera(local, dir.filePath(QStringLiteral("xml-embutido")));
  }

  escreveIni();
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  ASSERT_EQ(rec.count(), 0) << rec.last().text.toStdString();
  ASSERT_TRUE(dm.Conexao.connected());
  EXPECT_EQ(dm.Conexao.params().database, servidor.banco(bancoAno()));
  gera(dm.Conexao, dir.filePath(QStringLiteral("xml-servidor")));

  for (const char* nome : {"Lancamento.xml", "Partida.xml"}) {
    const QByteArray embutido = le(dir.filePath(QStringLiteral("xml-embutido/")) + QLatin1String(nome));
    EXPECT_GT(embutido.size(), 1000) << nome;
    EXPECT_EQ(le(dir.filePath(QStringLiteral("xml-servidor/")) + QLatin1String(nome)), embutido) << nome;
  }
}

TEST_F(ModoServidor, LostConnectionComesBackOnTheNextAction) {
  escreveIni();
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  ASSERT_EQ(rec.count(), 0) << rec.last().text.toStdString();
  app::InstalaTratamentoExcecao();
  const QString ano = dm.RETORNA_PARAMETRO(QStringLiteral("CONTAS"), QStringLiteral("RECEITA_DETALHE"));

  // The server goes away under the session and comes back.
  servidor.para();
  ASSERT_TRUE(servidor.inicia()) << servidor.motivo().toStdString();

  // The first action after it meets the dead connection and says so, as
  // every driver failure is shown.
  try {
    dm.RETORNA_PARAMETRO(QStringLiteral("CONTAS"), QStringLiteral("RECEITA_DETALHE"));
    FAIL() << "the dead connection went unnoticed";
  } catch (const DriverError& e) {
    EXPECT_TRUE(platform::db::isConnectionLost(e)) << e.message().toStdString();
    app::TrataExcecaoAplicacao(nullptr, std::current_exception());
  }
  ASSERT_EQ(rec.count(), 1);
  EXPECT_TRUE(rec.last().text.startsWith(QStringLiteral("O seguinte erro ocorreu...") + app::CR +
                                         QStringLiteral("Erro:")))
      << rec.last().text.toStdString();
  EXPECT_FALSE(app::AplicacaoTerminada());

  // The next action connects anew and works; so do the ones after it.
  rec.clear();
  EXPECT_EQ(dm.RETORNA_PARAMETRO(QStringLiteral("CONTAS"), QStringLiteral("RECEITA_DETALHE")), ano);
  dm.qrCliente.close();
  dm.qrCliente.open();
  EXPECT_EQ(dm.qrCliente.fieldByName(QStringLiteral("mexer")).asString(), QString::number(fixtures::kDemoYear));
  EXPECT_EQ(rec.count(), 0);
  EXPECT_TRUE(dm.Conexao.connected());
}

TEST_F(ModoServidor, WorkHalfDoneWhenTheConnectionIsLostIsNotRepeated) {
  Connection c;
  c.params().database = servidor.banco(bancoAno());
  platform::db::applyCredentials(c.params());
  const auto conta = [&c] {
    platform::db::Dataset ds(c);
    ds.setCommandText(QStringLiteral("SELECT COUNT(*) AS N FROM CONFIG_VELQ WHERE MODULO = 'TESTE'"));
    ds.open();
    return ds.fieldByName(QStringLiteral("N")).asInteger();
  };
  const QString insere = QStringLiteral(
      "INSERT INTO CONFIG_VELQ (MODULO, PARAMETRO, VALOR) VALUES ('TESTE', ?, 'x')");

  // A save in two statements, one transaction: the server is restarted
  // between them.
  c.startTransaction();
  c.execute(insere, {QStringLiteral("P1")});
  servidor.para();
  ASSERT_TRUE(servidor.inicia()) << servidor.motivo().toStdString();
  try {
    c.execute(insere, {QStringLiteral("P2")});
    FAIL() << "the dead connection went unnoticed";
  } catch (const DriverError& e) {
    EXPECT_TRUE(platform::db::isConnectionLost(e)) << e.message().toStdString();
  }
  // Still the failed save's transaction: its commit fails too, it does not
  // commit the second half alone in a new one.
  EXPECT_THROW(c.commit(), DriverError);

  // The next action reconnects; nothing of the failed save was kept or
  // replayed, and the transaction is gone with the old connection.
  EXPECT_EQ(conta(), 0);
  EXPECT_FALSE(c.inTransaction());
  c.execute(insere, {QStringLiteral("P3")});
  EXPECT_EQ(conta(), 1);
}


// A start-up the database refuses (an unknown login, a database the server
// holds, files the server cannot read): the one box, with the reason on a
// line of its own (in the database-error table's words where it has them),
// and never the password.
TEST_F(ModoServidor, AStartUpTheServerRefusesSaysWhy) {
  escreveIni();
  const QString caixa = QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado.") + app::CR;
  const QByteArray usuario = qgetenv("ISC_USER"), senha = qgetenv("ISC_PASSWORD");
  struct Restaura {
    QByteArray usuario, senha;
    ~Restaura() {
      usuario.isNull() ? qunsetenv("ISC_USER") : qputenv("ISC_USER", usuario);
      senha.isNull() ? qunsetenv("ISC_PASSWORD") : qputenv("ISC_PASSWORD", senha);
    }
  } restaura{usuario, senha};
  {
    // A login the server does not know.
    qputenv("ISC_USER", "NINGUEM");
    qputenv("ISC_PASSWORD", "senhaSecreta9");
    MessageRecorder rec;
    Tdm dm(testsupport::caixas());
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().caption, QStringLiteral("Erro na Base de Dados"));
    EXPECT_TRUE(rec.last().text.startsWith(
        caixa + QStringLiteral("Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o Administrador") +
        QStringLiteral("Your user name and password are not defined.")))
        << rec.last().text.toStdString();
    EXPECT_FALSE(rec.last().text.contains(QStringLiteral("senhaSecreta9")));
    EXPECT_TRUE(app::AplicacaoTerminada());
    app::LimpaTerminoAplicacao();
  }
  qunsetenv("ISC_USER");
  qunsetenv("ISC_PASSWORD");
  {
    // A database the server holds, opened by this machine's own engine (an
    // installation without "Servidor"): locked.
    Connection servidorAberto;
    servidorAberto.params().database = servidor.banco(bancoAno());
    platform::db::applyCredentials(servidorAberto.params());
    servidorAberto.open();
    QFile f(exe + QStringLiteral("VELQ.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[VELQ]\r\nAno=%1\r\nSO_Servidor=LINUX\r\nCaminho_Base_Dados=%2/\r\n")
                .arg(fixtures::kDemoYear)
                .arg(dados)
                .toUtf8());
    f.close();
    MessageRecorder rec;
    Tdm dm(testsupport::caixas());
    ASSERT_EQ(rec.count(), 1);
    EXPECT_TRUE(rec.last().text.startsWith(caixa + QStringLiteral("I/O error during \"lock\" operation for file \"") +
                                           bancoAno() + QLatin1Char('"')))
        << rec.last().text.toStdString();
    EXPECT_TRUE(app::AplicacaoTerminada());
    app::LimpaTerminoAplicacao();
    escreveIni();
  }
  if (::geteuid() != 0) GTEST_SKIP() << "the server runs as this user and reads whatever it can";
  {
    // Files the server's user cannot read.
    ASSERT_TRUE(QFile::setPermissions(dados, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    MessageRecorder rec;
    Tdm dm(testsupport::caixas());
    ASSERT_EQ(rec.count(), 1);
    EXPECT_TRUE(rec.last().text.startsWith(caixa + QStringLiteral("I/O error during \"open\" operation for file \"") +
                                           bancoAno() + QLatin1Char('"')))
        << rec.last().text.toStdString();
    EXPECT_TRUE(rec.last().text.endsWith(QStringLiteral("Permission denied"))) << rec.last().text.toStdString();
    EXPECT_TRUE(app::AplicacaoTerminada());
  }
}

// Whether a connection to `porta` of 127.0.0.1 is established (the client
// side of it), waiting up to `ms`.
bool conectadoA(int porta, int ms) {
  QElapsedTimer relogio;
  relogio.start();
  const QString remoto = QStringLiteral("0100007F:%1").arg(porta, 4, 16, QLatin1Char('0')).toUpper();
  while (relogio.elapsed() < ms) {
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (tcp.open(QIODevice::ReadOnly))
      for (const QByteArray& linha : tcp.readAll().split('\n')) {
        const QList<QByteArray> campos = linha.simplified().split(' ');
        if (campos.size() > 3 && campos[2] == remoto.toLatin1() && campos[3] == "01") return true;
      }
    QThread::msleep(20);
  }
  return false;
}

// A server that stops answering (frozen, or a network gone silent) while
// the module waits on it: a stop request still ends the module, after the
// grace period, with the stop status and the older pair in the folder.
TEST_F(ModoServidor, AStopRequestEndsTheModuleWhileTheServerNoLongerAnswers) {
  const QString pasta = dir.filePath(QStringLiteral("xml")) + QLatin1Char('/');
  ASSERT_TRUE(QDir().mkpath(pasta));
  const QByteArray lancamento = "<lista><!-- older --></lista>\n";
  const QByteArray partida = "<lista><!-- older postings --></lista>\n";
  for (const auto& [nome, bytes] : {std::pair{"Lancamento.xml", lancamento}, std::pair{"Partida.xml", partida}}) {
    QFile f(pasta + QLatin1String(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
  }
  servidor.congela();
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  run.setProcessEnvironment(env);
  run.start(QStringLiteral(TCERA_GENERATION_RUN),
            {servidor.banco(bancoAno()), pasta, QStringLiteral("12"), QStringLiteral("1")});
  ASSERT_TRUE(run.waitForStarted(10000));
  // The module has reached the server, which answers nothing: it waits in
  // its first connect.
  ASSERT_TRUE(conectadoA(servidor.porta(), 60000)) << run.readAllStandardError().toStdString();
  ::kill(pid_t(run.processId()), SIGTERM);
  const bool terminou = run.waitForFinished(120000);  // generous: the grace period, on a loaded machine
  if (!terminou) {
    run.kill();
    run.waitForFinished(10000);
  }
  servidor.descongela();
  const std::string erros = run.readAllStandardError().toStdString();
  ASSERT_TRUE(terminou) << "still waiting for the server two minutes after the stop request\n" << erros;
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << erros;
  EXPECT_EQ(run.exitCode(), 1) << erros;
  // Ended for the request, not by a run that went on: the server held it.
  EXPECT_NE(erros.find("of the stop request: ended with status 1"), std::string::npos) << erros;
  EXPECT_EQ(le(pasta + QStringLiteral("Lancamento.xml")), lancamento);
  EXPECT_EQ(le(pasta + QStringLiteral("Partida.xml")), partida);
}

// The server locked down: the databases made by the owner's login, the
// clerks' login given the grants of the README's scripts (run twice, as an
// administrator may). With that login alone the module starts, generates a
// month (the owner's files, byte for byte), and renumbers a month through
// the configuration window's data module; anything more is refused and
// changes nothing.
class ServidorFechado : public ModoServidor {
 protected:
  ServidorFechado() { dono = kDono; }

  // The grant script run as the owner with isql-fb over the server, as the
  // README runs it; answers isql-fb's output when it failed, else empty.
  QString concede(const QString& script, const QString& banco) const {
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), kDono);
    env.insert(QStringLiteral("ISC_PASSWORD"), kSenhaDono);
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("/usr/bin/isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-i"), QStringLiteral(TCERA_SQL_DIR "/") + script,
                servidor.banco(banco)});
    if (!isql.waitForFinished(60000)) {
      isql.kill();
      isql.waitForFinished(5000);
      return QStringLiteral("isql-fb did not end");
    }
    const QString saida = QString::fromLocal8Bit(isql.readAll());
    return isql.exitCode() == 0 && saida.trimmed().isEmpty() ? QString()
                                                              : QStringLiteral("exit %1: ").arg(isql.exitCode()) + saida;
  }
};

TEST_F(ServidorFechado, TheClerksLoginDoesTheModulesWorkAndNothingMore) {
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    EXPECT_EQ(concede(QStringLiteral("clerks_accounting.sql"), bancoAno()), QString());
    EXPECT_EQ(concede(QStringLiteral("clerks_reference.sql"), bancoReferencia()), QString());
  }

  // The owner's files, the reference for the clerk's.
  {
    Connection c;
    c.params().database = servidor.banco(bancoAno());
    c.params().user = kDono;
    c.params().password = kSenhaDono;
    gera(c, dir.filePath(QStringLiteral("xml-dono")));
  }

  escreveIni();
  const Login login(kBalconista, kSenhaBalconista);
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  ASSERT_EQ(rec.count(), 0) << rec.last().text.toStdString();
  ASSERT_TRUE(dm.Conexao.connected());
  ASSERT_EQ(dm.Conexao.params().user, kBalconista);

  gera(dm.Conexao, dir.filePath(QStringLiteral("xml-balconista")));
  for (const char* nome : {"Lancamento.xml", "Partida.xml"}) {
    const QByteArray dono = le(dir.filePath(QStringLiteral("xml-dono/")) + QLatin1String(nome));
    EXPECT_GT(dono.size(), 1000) << nome;
    EXPECT_EQ(le(dir.filePath(QStringLiteral("xml-balconista/")) + QLatin1String(nome)), dono) << nome;
  }

  // The configuration window's reads and its renumbering: June of entity
  // 1, not yet numbered.
  const auto conta = [&dm](const QString& sql) {
    platform::db::Dataset ds(dm.Conexao);
    ds.setCommandText(sql);
    ds.open();
    return ds.field(0).asInteger();
  };
  const QString semNumero = QStringLiteral(
      "select count(*) from condia_tce where ug = 1 and extract(month from datae) = 6 and seq_tirvel is null");
  const QString linhas = QStringLiteral("select count(*) from condia_tce");
  const int antes = conta(linhas);
  ASSERT_GT(conta(semNumero), 0);
  {
    app::Tdm_Config config(dm.Conexao);
    EXPECT_FALSE(config.ListaEmpresas().isEmpty());
    config.AbreResponsaveis(QStringLiteral("1"));
    EXPECT_GT(config.AcertaSequenciaDiario(1, 6, {}), 0);
  }
  EXPECT_EQ(conta(semNumero), 0);

  // Anything beyond: refused by the server, with its reason.
  struct Recusa {
    const char* sql;
    const char* motivo;
  };
  const Recusa recusas[] = {
      {"delete from condia_tce", "no permission for DELETE access to TABLE CONDIA_TCE"},
      {"update condia_tce set debit = 0", "no permission for UPDATE access to"},
      {"insert into config_velq (modulo, parametro, valor) values ('X', 'Y', 'Z')",
       "no permission for INSERT access to TABLE CONFIG_VELQ"},
      {"update cadcli set mexer = '1999'", "no permission for UPDATE access to"},
      {"drop table condia_tce", "no permission for DROP access to TABLE CONDIA_TCE"},
      {"grant select on cadcli to user NINGUEM", "no grant option for privilege SELECT on table/view CADCLI"},
      {"grant update (seq_tirvel) on condia_tce to user NINGUEM", "no grant option for privilege UPDATE on column SEQ_TIRVEL"},
      {"select count(*) from logo", "no permission for SELECT access to TABLE LOGO"},
  };
  for (const Recusa& r : recusas) {
    SCOPED_TRACE(r.sql);
    try {
      if (QLatin1String(r.sql).startsWith(QLatin1String("select")))
        conta(QLatin1String(r.sql));
      else
        dm.Conexao.execute(QLatin1String(r.sql));
      ADD_FAILURE() << "not refused";
    } catch (const DriverError& e) {
      EXPECT_TRUE(e.message().contains(QLatin1String(r.motivo))) << e.message().toStdString();
    }
  }
  EXPECT_EQ(conta(linhas), antes);
  EXPECT_EQ(rec.count(), 0) << rec.last().text.toStdString();

  // The reference database likewise: read, not written.
  Connection referencia;
  referencia.params().database = servidor.banco(bancoReferencia());
  platform::db::applyCredentials(referencia.params());
  platform::db::Dataset estados(referencia);
  estados.setCommandText(QStringLiteral("select count(*) from estados_pcasp"));
  estados.open();
  EXPECT_GT(estados.field(0).asInteger(), 0);
  estados.close();
  EXPECT_THROW(referencia.execute(QStringLiteral("delete from estados_pcasp")), DriverError);
}

}  // namespace
