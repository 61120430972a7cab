// Server mode against a real Firebird 3 server on 127.0.0.1 (a server of the
// test's own, see ServidorFirebird.h; skipped with its reason where none can
// start): the main data module connects through the configuration keys of a
// server installation, a month's generation gives the same files as the
// embedded engine, and a connection lost under a running session comes back
// on the next action without repeating what was half done. On a server
// locked down as the README sets it up, each clerk's own login, made by
// scripts/clerk-login.sh, does the module's work through the role that
// database/sql/clerks_*.sql give the rights to, and nothing more.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cstdint>
#include <functional>
#include <iostream>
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

// The locked-down server's logins: the databases' owner, who makes the
// clerks' logins (a quote in its password, as an administrator may type
// one), and a login the server knows but the databases do not.
const QString kDono = QStringLiteral("TCERA_ADM");
const QString kSenhaDono = QStringLiteral("dono'Senha4");
const QString kForasteiro = QStringLiteral("FORASTEIRO");
const QString kSenhaForasteiro = QStringLiteral("foraSenha8");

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
    ASSERT_TRUE(mkdemo.waitForFinished(-1));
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
  ServidorFirebird servidor{{{kDono, kSenhaDono, true}, {kForasteiro, kSenhaForasteiro}}};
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

// A Firebird server kept as an installed one keeps it, its locks in the
// engine's default lock folder, restarted again and again while module
// processes of the superuser open their databases with the embedded engine,
// after one of them was killed while it held its database: each of them
// opens its database and writes its files, and the server takes
// connections after each restart. (An embedded engine killed in the
// server's lock folder can leave a lock of the server's own taken, which
// the server then waits for.)
class ServidorDaMaquina : public ModoServidor {
 protected:
  ServidorDaMaquina() { servidor.usaPastaDeTravasDoMotor(); }
};

TEST_F(ServidorDaMaquina, TheSuperusersEmbeddedEngineWorksWhileALocalServerRestarts) {
  if (::geteuid() != 0) GTEST_SKIP() << "about the superuser's embedded engine";
  const QString copia = dir.filePath(QStringLiteral("embutido.fdb"));
  ASSERT_TRUE(QFile::copy(bancoAno(), copia));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("FIREBIRD_LOCK"));  // the module's own choice
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  {
    QProcess morto;
    morto.setProcessEnvironment(env);
    const QString pasta = dir.filePath(QStringLiteral("xml-morto/"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    morto.start(QStringLiteral(TCERA_GENERATION_RUN),
                {copia, pasta, QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("kill-between-renames")});
    ASSERT_TRUE(morto.waitForFinished(-1));
    ASSERT_EQ(morto.exitStatus(), QProcess::CrashExit) << morto.readAllStandardError().toStdString();
  }
  for (int vez = 1; vez <= 3; ++vez) {
    SCOPED_TRACE(vez);
    const QString pasta = dir.filePath(QStringLiteral("xml-%1/").arg(vez));
    ASSERT_TRUE(QDir().mkpath(pasta));
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(TCERA_GENERATION_RUN), {copia, pasta, QStringLiteral("12"), QStringLiteral("1")});
    ASSERT_TRUE(run.waitForStarted(-1));
    // Restarts for as long as the run lasts (one at least).
    for (;;) {
      servidor.para();
      ASSERT_TRUE(servidor.inicia()) << servidor.motivo().toStdString();
      if (run.state() == QProcess::NotRunning || run.waitForFinished(0)) break;
    }
    run.waitForFinished(-1);
    const std::string erros = run.readAllStandardError().toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << erros;
    EXPECT_EQ(run.exitCode(), 0) << erros;
    for (const char* nome : {"Lancamento.xml", "Partida.xml"})
      EXPECT_GT(QFileInfo(pasta + QLatin1String(nome)).size(), 1000) << nome << '\n' << erros;
  }
  Connection c;
  c.params().database = servidor.banco(bancoAno());
  platform::db::applyCredentials(c.params());
  EXPECT_NO_THROW(c.open());
}

// Users of this machine for the clerks, made for the test (it must run as
// the superuser) with home folders of their own (mode 700), and removed at
// its end: the two clerks, one with a plain name and one named as machines
// joined to a directory name their users ("tclerk<pid>.b"), and a third
// whose name gives the second one's login ("tclerk<pid>-b", left out of
// nomes()).
class UsuariosDaMaquina {
 public:
  UsuariosDaMaquina() {
    if (::geteuid() != 0) {
      motivo_ = QStringLiteral("the clerks' users of this machine are made as the superuser");
      return;
    }
    if (!QFileInfo(QStringLiteral("/usr/sbin/useradd")).isExecutable() ||
        !QFileInfo(QStringLiteral("/usr/sbin/runuser")).isExecutable()) {
      motivo_ = QStringLiteral("no useradd or runuser (Debian packages passwd, util-linux)");
      return;
    }
    if (!pasta_.isValid() || ::chmod(pasta_.path().toLocal8Bit().constData(), 0755) != 0) {
      motivo_ = QStringLiteral("no folder for the clerks' homes");
      return;
    }
    for (const char* sufixo : {"a", ".b", "-b"}) {
      const QString nome = QStringLiteral("tclerk%1%2").arg(::getpid()).arg(QLatin1String(sufixo));
      const QString casa = pasta_.filePath(nome);
      QProcess useradd;
      useradd.setProcessChannelMode(QProcess::MergedChannels);
      useradd.start(QStringLiteral("/usr/sbin/useradd"), {QStringLiteral("-M"), QStringLiteral("-d"), casa,
                                                          QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"),
                                                          QStringLiteral("-U"), nome});
      if (!useradd.waitForFinished(-1) || useradd.exitCode() != 0) {
        motivo_ = QStringLiteral("useradd %1 failed: ").arg(nome) + QString::fromLocal8Bit(useradd.readAll());
        return;
      }
      nomes_ << nome;
      const passwd* pw = ::getpwnam(nome.toLocal8Bit().constData());
      const QByteArray c = casa.toLocal8Bit();
      if (!pw || ::mkdir(c.constData(), 0700) != 0 || ::chown(c.constData(), pw->pw_uid, pw->pw_gid) != 0) {
        motivo_ = QStringLiteral("no home folder for ") + nome;
        return;
      }
      uids_ << pw->pw_uid;
    }
  }
  ~UsuariosDaMaquina() {
    for (const QString& nome : nomes_) {
      QProcess::execute(QStringLiteral("/usr/sbin/userdel"), {nome});
      // The clerks' command's lock for the user's login.
      QFile::remove(QStringLiteral("/run/tcera-clerk-login/%1.lock")
                        .arg(QString(nome).replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_')).toUpper()));
    }
  }
  UsuariosDaMaquina(const UsuariosDaMaquina&) = delete;
  UsuariosDaMaquina& operator=(const UsuariosDaMaquina&) = delete;

  // Empty when the users are there; otherwise why not (the test is skipped).
  const QString& motivo() const { return motivo_; }
  QStringList nomes() const { return nomes_.mid(0, 2); }
  // The user whose name gives the same login as nomes()[1].
  QString homonimo() const { return nomes_.value(2); }
  QString casa(const QString& nome) const { return pasta_.filePath(nome); }
  uid_t uid(const QString& nome) const { return uids_.value(nomes_.indexOf(nome)); }
  // The password in the clerk's file (its first line) and the login's name
  // (its second), as the start script reads them.
  QString senha(const QString& nome) const { return linha(nome, 0); }
  QString login(const QString& nome) const { return linha(nome, 1); }

 private:
  QString linha(const QString& nome, int n) const {
    QFile f(casa(nome) + QStringLiteral("/.tcera-password"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QList<QByteArray> linhas = f.readAll().split('\n');
    return n < linhas.size() ? QString::fromUtf8(linhas[n]) : QString();
  }

  QTemporaryDir pasta_;
  QString motivo_;
  QStringList nomes_;
  QList<uid_t> uids_;
};

// How the clerks' command is started, beyond its arguments.
struct Modo {
  QString pasta;             // the working folder; empty: this process's
  bool terminal = false;     // the password typed on a terminal (through script(1)), not piped
  QStringList caminhoAntes;  // folders put before PATH
  QString arquivoPid;        // a file that gets the command's process id before its password
};

// The server locked down: the databases made by the owner's login and given
// to the module's role by the README's grant scripts (run twice, as an
// administrator may), every clerk a login of his own made by the project's
// command (scripts/clerk-login.sh) and granted the role. With his login
// alone a clerk's module starts, generates a month (the owner's files, byte
// for byte) and renumbers one; anything more is refused and changes nothing.
// A clerk who changes his own password locks out himself alone, and a login
// without the role reads nothing.
class ServidorFechado : public ModoServidor {
 protected:
  ServidorFechado() { dono = kDono; }

  void SetUp() override {
    ModoServidor::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (int vez = 1; vez <= 2; ++vez) {
      SCOPED_TRACE(vez);
      ASSERT_EQ(concede(QStringLiteral("clerks_accounting.sql"), bancoAno()), QString());
      ASSERT_EQ(concede(QStringLiteral("clerks_reference.sql"), bancoReferencia()), QString());
    }
    escreveIni();
  }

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
    if (!isql.waitForFinished(-1)) {
      return QStringLiteral("isql-fb did not end");
    }
    const QString saida = QString::fromLocal8Bit(isql.readAll());
    return isql.exitCode() == 0 && saida.trimmed().isEmpty() ? QString()
                                                              : QStringLiteral("exit %1: ").arg(isql.exitCode()) + saida;
  }

  struct Saida {
    int status = -1;
    std::string texto;
  };
  // The clerks' command on this installation's VELQ.INI, the owner's password
  // given on its standard input as an administrator types it.
  Saida comando(const QStringList& argumentos, const QString& senhaDono = kSenhaDono, const Modo& modo = {}) const {
    QProcess p;
    lanca(p, argumentos, senhaDono, modo);
    return espera(p);
  }
  // The same, started and left running; espera() waits for its end.
  void lanca(QProcess& p, QStringList argumentos, const QString& senhaDono = kSenhaDono,
             const Modo& modo = {}) const {
    if (!argumentos.contains(QStringLiteral("--ini")))
      argumentos = QStringList{QStringLiteral("--ini"), exe + QStringLiteral("VELQ.INI")} + argumentos;
    argumentos.prepend(QDir::cleanPath(QStringLiteral(TCERA_SQL_DIR "/../../scripts/clerk-login.sh")));
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!modo.pasta.isEmpty()) p.setWorkingDirectory(modo.pasta);
    if (!modo.caminhoAntes.isEmpty()) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("PATH"), (modo.caminhoAntes + QStringList{env.value(QStringLiteral("PATH"))})
                                             .join(QLatin1Char(':')));
      p.setProcessEnvironment(env);
    }
    if (modo.terminal) {
      // script(1) gives the command a terminal of its own and types on it
      // what it reads here.
      QStringList palavras{QStringLiteral("/bin/bash")};
      for (QString a : argumentos) palavras << QLatin1Char('\'') + a.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
      p.start(QStringLiteral("script"), {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                                         palavras.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
    } else {
      p.start(QStringLiteral("/bin/bash"), argumentos);
    }
    if (!modo.arquivoPid.isEmpty()) {
      QFile f(modo.arquivoPid);
      if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(p.processId()));
    }
    // Written out now, not when this process next waits for p: a run that
    // holds the lock waits for its password while another is waited for.
    p.write((senhaDono + QLatin1Char('\n')).toUtf8());
    p.waitForBytesWritten(-1);
    if (!modo.terminal) p.closeWriteChannel();
  }
  static Saida espera(QProcess& p) {
    Saida s;
    if (!p.waitForFinished(-1)) {
      s.texto = "the command did not end\n";
    } else if (p.exitStatus() == QProcess::NormalExit) {
      s.status = p.exitCode();
    }
    s.texto += p.readAll().toStdString();
    return s;
  }

  // A connection as the owner, with the role that shows him every login.
  void comoDono(Connection& c) const {
    c.params().database = servidor.banco(bancoAno());
    c.params().user = kDono;
    c.params().password = kSenhaDono;
    c.params().role = QStringLiteral("RDB$ADMIN");
  }
  int loginsChamados(const QString& login) const {
    Connection c;
    comoDono(c);
    platform::db::Dataset ds(c);
    ds.setCommandText(QStringLiteral("select count(*) from sec$users where sec$user_name = ?"));
    ds.setParams({login});
    ds.open();
    return ds.field(0).asInteger();
  }

  UsuariosDaMaquina usuarios;
};

// The skip of a test that needs the clerks' users of this machine.
#define EXIGE_BALCONISTAS()                                                                  \
  if (!usuarios.motivo().isEmpty()) GTEST_SKIP() << usuarios.motivo().toStdString()

// The user and role of the connection's own attachment, as the server names
// them.
std::pair<QString, QString> anexo(Connection& c) {
  platform::db::Dataset ds(c);
  ds.setCommandText(QStringLiteral(
      "select trim(mon$user), trim(mon$role) from mon$attachments where mon$attachment_id = current_connection"));
  ds.open();
  return {ds.field(0).asString(), ds.field(1).asString()};
}

int conta(Connection& c, const QString& sql) {
  platform::db::Dataset ds(c);
  ds.setCommandText(sql);
  ds.open();
  return ds.field(0).asInteger();
}

const QString kCaixaInicio = QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado.");
const QString kSemAcesso = QStringLiteral("Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o Administrador"
                                          "Your user name and password are not defined.");

// The module's start-up as a login: empty when it started, else the box it
// showed (the module then ends).
QString inicia(const QString& usuario, const QString& senha) {
  const Login login(usuario, senha);
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  if (rec.count() == 0 && dm.Conexao.connected()) return QString();
  const QString caixa = rec.count() ? rec.last().text : QStringLiteral("<no box, not connected>");
  app::LimpaTerminoAplicacao();
  return caixa;
}

TEST_F(ServidorFechado, EachClerksOwnLoginDoesTheModulesWorkAndNothingMore) {
  EXIGE_BALCONISTAS();
  const QStringList balconistas = usuarios.nomes();
  for (const QString& b : balconistas)
    for (int vez = 1; vez <= 2; ++vez) {
      SCOPED_TRACE(vez);
      const Saida s = comando({QStringLiteral("add"), b});
      ASSERT_EQ(s.status, 0) << s.texto;
    }
  // Each password in a file of its clerk's alone, beside the login made from
  // the clerk's name: '.' and '-' as '_', in upper case.
  QStringList senhas, logins;
  for (const QString& b : balconistas) {
    const QString arquivo = usuarios.casa(b) + QStringLiteral("/.tcera-password");
    struct stat st {};
    ASSERT_EQ(::lstat(arquivo.toLocal8Bit().constData(), &st), 0) << arquivo.toStdString();
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u) << arquivo.toStdString();
    EXPECT_EQ(st.st_uid, usuarios.uid(b));
    senhas << usuarios.senha(b);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{24}$")).match(senhas.back()).hasMatch());
    logins << usuarios.login(b);
    EXPECT_EQ(logins.back(), QString(b).replace(QLatin1Char('.'), QLatin1Char('_')).toUpper());
    // Nothing else left in the home folder: the temporary file was renamed.
    EXPECT_EQ(QDir(usuarios.casa(b)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral(".tcera-password")});
  }
  EXPECT_NE(senhas[0], senhas[1]);

  // The owner's files, the reference for the clerks'.
  {
    Connection c;
    c.params().database = servidor.banco(bancoAno());
    c.params().user = kDono;
    c.params().password = kSenhaDono;
    gera(c, dir.filePath(QStringLiteral("xml-dono")));
  }

  // Each clerk's module: his own name on the server, with the module's role
  // as the program sends it; the owner's files; a renumbering (entity 1:
  // June, not yet numbered, then May, numbered).
  const int meses[] = {6, 5};
  for (qsizetype i = 0; i < balconistas.size(); ++i) {
    const QString& b = balconistas[i];
    SCOPED_TRACE(b.toStdString());
    const Login login(logins[i], senhas[i]);
    MessageRecorder rec;
    Tdm dm(testsupport::caixas());
    ASSERT_EQ(rec.count(), 0) << rec.last().text.toStdString();
    ASSERT_TRUE(dm.Conexao.connected());
    EXPECT_EQ(dm.Conexao.params().role, QStringLiteral("RoleName"));
    EXPECT_EQ(anexo(dm.Conexao), std::make_pair(logins[i], QStringLiteral("ROLENAME")));

    const QString pasta = dir.filePath(QStringLiteral("xml-") + b);
    gera(dm.Conexao, pasta);
    for (const char* nome : {"Lancamento.xml", "Partida.xml"}) {
      const QByteArray dono = le(dir.filePath(QStringLiteral("xml-dono/")) + QLatin1String(nome));
      EXPECT_GT(dono.size(), 1000) << nome;
      EXPECT_EQ(le(pasta + QLatin1Char('/') + QLatin1String(nome)), dono) << nome;
    }

    const QString semNumero = QStringLiteral(
        "select count(*) from condia_tce where ug = 1 and extract(month from datae) = %1 and seq_tirvel is null")
                                  .arg(meses[i]);
    app::Tdm_Config config(dm.Conexao);
    EXPECT_FALSE(config.ListaEmpresas().isEmpty());
    config.AbreResponsaveis(QStringLiteral("1"));
    EXPECT_GT(config.AcertaSequenciaDiario(1, meses[i], {}), 0);
    EXPECT_EQ(conta(dm.Conexao, semNumero), 0);
    EXPECT_EQ(rec.count(), 0) << rec.last().text.toStdString();
  }

  // Anything beyond: refused by the server, with its reason.
  const Login login(logins[0], senhas[0]);
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  ASSERT_EQ(rec.count(), 0) << rec.last().text.toStdString();
  const QString linhas = QStringLiteral("select count(*) from condia_tce");
  const int antes = conta(dm.Conexao, linhas);
  const QString outro = logins[1];
  const std::pair<QString, QString> recusas[] = {
      {QStringLiteral("delete from condia_tce"), QStringLiteral("no permission for DELETE access to TABLE CONDIA_TCE")},
      {QStringLiteral("update condia_tce set debit = 0"), QStringLiteral("no permission for UPDATE access to")},
      {QStringLiteral("insert into config_velq (modulo, parametro, valor) values ('X', 'Y', 'Z')"),
       QStringLiteral("no permission for INSERT access to TABLE CONFIG_VELQ")},
      {QStringLiteral("update cadcli set mexer = '1999'"), QStringLiteral("no permission for UPDATE access to")},
      {QStringLiteral("drop table condia_tce"), QStringLiteral("no permission for DROP access to TABLE CONDIA_TCE")},
      {QStringLiteral("grant select on cadcli to user NINGUEM"),
       QStringLiteral("no grant option for privilege SELECT on table/view CADCLI")},
      {QStringLiteral("grant update (seq_tirvel) on condia_tce to user NINGUEM"),
       QStringLiteral("no grant option for privilege UPDATE on column SEQ_TIRVEL")},
      {QStringLiteral("select count(*) from logo"), QStringLiteral("no permission for SELECT access to TABLE LOGO")},
      // The role passed on, another clerk's password, a login of one's own.
      {QStringLiteral("grant RoleName to user NINGUEM"), QStringLiteral("has no grant admin option on SQL role ROLENAME")},
      {QStringLiteral("alter user %1 password 'Outra-123'").arg(outro),
       QStringLiteral("record not found for user: ") + outro},
      {QStringLiteral("create user NINGUEM password 'Outra-123'"),
       QStringLiteral("no permission for INSERT access to TABLE PLG$SRP_VIEW")},
  };
  for (const auto& [sql, motivo] : recusas) {
    SCOPED_TRACE(sql.toStdString());
    try {
      if (sql.startsWith(QLatin1String("select")))
        conta(dm.Conexao, sql);
      else
        dm.Conexao.execute(sql);
      ADD_FAILURE() << "not refused";
    } catch (const DriverError& e) {
      EXPECT_TRUE(e.message().contains(motivo)) << e.message().toStdString();
    }
  }
  EXPECT_EQ(conta(dm.Conexao, linhas), antes);
  EXPECT_EQ(rec.count(), 0) << rec.last().text.toStdString();
  // The other clerk's login is as it was.
  EXPECT_EQ(inicia(logins[1], senhas[1]), QString());

  // The reference database likewise: read, not written.
  Connection referencia;
  referencia.params().database = servidor.banco(bancoReferencia());
  platform::db::applyCredentials(referencia.params());
  EXPECT_EQ(anexo(referencia), std::make_pair(logins[0], QStringLiteral("ROLENAME")));
  EXPECT_GT(conta(referencia, QStringLiteral("select count(*) from estados_pcasp")), 0);
  EXPECT_THROW(referencia.execute(QStringLiteral("delete from estados_pcasp")), DriverError);
}

TEST_F(ServidorFechado, AClerkWhoChangesHisOwnPasswordLocksOutHimselfAlone) {
  EXIGE_BALCONISTAS();
  const QString a = usuarios.nomes()[0], b = usuarios.nomes()[1];
  for (const QString& x : {a, b}) {
    const Saida s = comando({QStringLiteral("add"), x});
    ASSERT_EQ(s.status, 0) << s.texto;
  }
  const QString senhaA = usuarios.senha(a), senhaB = usuarios.senha(b);
  const QString la = usuarios.login(a), lb = usuarios.login(b);
  {
    const Login login(la, senhaA);
    MessageRecorder rec;
    Tdm dm(testsupport::caixas());
    ASSERT_EQ(rec.count(), 0) << rec.last().text.toStdString();
    dm.Conexao.execute(QStringLiteral("alter current user set password 'Minha-123'"));
  }
  // His start script's password no longer opens; the other clerk's does.
  EXPECT_TRUE(inicia(la, senhaA).startsWith(kCaixaInicio + app::CR + kSemAcesso)) << inicia(la, senhaA).toStdString();
  EXPECT_EQ(inicia(lb, senhaB), QString());

  // The administrator gives him a new one with the same command.
  const Saida s = comando({QStringLiteral("add"), a});
  ASSERT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(usuarios.senha(a), senhaA);
  EXPECT_EQ(inicia(la, usuarios.senha(a)), QString());
  EXPECT_EQ(inicia(lb, senhaB), QString());

  // And takes a login away with it (twice: the second finds nothing to do).
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    const Saida r = comando({QStringLiteral("remove"), b});
    ASSERT_EQ(r.status, 0) << r.texto;
  }
  EXPECT_FALSE(QFileInfo::exists(usuarios.casa(b) + QStringLiteral("/.tcera-password")));
  EXPECT_TRUE(inicia(lb, senhaB).startsWith(kCaixaInicio + app::CR + kSemAcesso)) << inicia(lb, senhaB).toStdString();
  EXPECT_EQ(inicia(la, usuarios.senha(a)), QString());
}

// A login the server knows but that is not granted the role connects, and
// reads nothing: the module does not start.
TEST_F(ServidorFechado, ALoginWithoutTheRoleReadsNothing) {
  const Login login(kForasteiro, kSenhaForasteiro);
  for (const auto& [banco, tabela] : {std::pair{bancoAno(), QStringLiteral("CADCLI")},
                                      std::pair{bancoReferencia(), QStringLiteral("ESTADOS_PCASP")}}) {
    SCOPED_TRACE(banco.toStdString());
    Connection c;
    c.params().database = servidor.banco(banco);
    platform::db::applyCredentials(c.params());
    EXPECT_EQ(anexo(c), std::make_pair(kForasteiro, QStringLiteral("NONE")));
    try {
      conta(c, QStringLiteral("select count(*) from ") + tabela);
      ADD_FAILURE() << "not refused";
    } catch (const DriverError& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("no permission for SELECT access to TABLE ") + tabela))
          << e.message().toStdString();
    }
  }
  // The module's first read (the client row) fails with the server's reason.
  EXPECT_EQ(inicia(kForasteiro, kSenhaForasteiro),
            QStringLiteral("O seguinte erro ocorreu...") + app::CR +
                QStringLiteral("Erro:no permission for SELECT access to TABLE CADCLI"));
}

// What the command cannot do safely it refuses, before anything is done: no
// login on the server, no file in the clerk's home folder.
TEST_F(ServidorFechado, TheClerksCommandRefusesBeforeAnythingIsDone) {
  EXIGE_BALCONISTAS();
  const QString a = usuarios.nomes()[0];
  // Installations whose server is none, or a value isql-fb would take for
  // one of its options.
  const auto ini = [this](const QString& nome, const QString& servidorIni, const QString& servidorTabdef) {
    const QString caminho = dir.filePath(nome);
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly))
      f.write(QStringLiteral("[VELQ]\r\nAno=%1\r\nServidor=%3\r\nServidorTABDEF=%4\r\nSO_Servidor=LINUX\r\n"
                             "Caminho_Base_Dados=%2/\r\n")
                  .arg(fixtures::kDemoYear)
                  .arg(dados, servidorIni, servidorTabdef)
                  .toUtf8());
    return caminho;
  };
  const QString semServidor = ini(QStringLiteral("sem-servidor.ini"), QString(), QString());
  const QString servidorOpcao = ini(QStringLiteral("servidor-opcao.ini"), QStringLiteral("-zz"), QString());
  const QString tabdefOpcao =
      ini(QStringLiteral("tabdef-opcao.ini"), servidor.servidor(), QStringLiteral("-ch UTF8 localhost"));
  struct Caso {
    QStringList argumentos;
    QString senhaDono;
    std::string motivo;
    bool casaAberta = false;  // the home folder open to every writer meanwhile
  };
  const Caso casos[] = {
      {{QStringLiteral("add"), QStringLiteral("joao@escritorio")}, kSenhaDono, "cannot be given a server login"},
      {{QStringLiteral("add"), QStringLiteral("-joao")}, kSenhaDono, "unknown option -joao"},
      {{QStringLiteral("add"), QStringLiteral("_joao")}, kSenhaDono, "cannot be given a server login"},
      {{QStringLiteral("add"), QStringLiteral("SysDBA")}, kSenhaDono, "the server's administrator, not a clerk"},
      {{QStringLiteral("add"), QStringLiteral("tcera.adm")}, kSenhaDono, "login would be TCERA_ADM, the server's administrator"},
      {{QStringLiteral("add"), QStringLiteral("joao-silva")}, kSenhaDono, "no user joao-silva on this machine"},
      {{QStringLiteral("add"), QStringLiteral("ninguem_aqui_9")}, kSenhaDono, "no user ninguem_aqui_9 on this machine"},
      {{QStringLiteral("add"), a}, QStringLiteral("senha-errada"), "could not reach"},
      {{QStringLiteral("add"), a}, QString(), "no password given"},
      {{QStringLiteral("--ini"), semServidor, QStringLiteral("add"), a}, kSenhaDono, "names no server"},
      {{QStringLiteral("--ini"), servidorOpcao, QStringLiteral("add"), a}, kSenhaDono,
       "Servidor=-zz in " + servidorOpcao.toStdString() + " begins with '-'"},
      {{QStringLiteral("--ini"), tabdefOpcao, QStringLiteral("remove"), a}, kSenhaDono,
       "ServidorTABDEF=-ch UTF8 localhost in " + tabdefOpcao.toStdString() + " begins with '-'"},
      {{QStringLiteral("--admin"), kForasteiro, QStringLiteral("add"), a}, kSenhaForasteiro, "holds no role RDB$ADMIN"},
      {{QStringLiteral("add"), a}, kSenhaDono, "others may write into", true},
  };
  const QByteArray casa = usuarios.casa(a).toLocal8Bit();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.argumentos.join(QLatin1Char(' ')).toStdString());
    if (c.casaAberta) {
      ASSERT_EQ(::chmod(casa.constData(), 0777), 0);
    }
    const Saida s = comando(c.argumentos, c.senhaDono);
    if (c.casaAberta) ::chmod(casa.constData(), 0700);
    EXPECT_EQ(s.status, c.motivo.starts_with("unknown option") ? 2 : 1) << s.texto;
    EXPECT_NE(s.texto.find(c.motivo), std::string::npos) << s.texto;
  }
  EXPECT_TRUE(QDir(usuarios.casa(a)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  Connection c;
  c.params().database = servidor.banco(bancoAno());
  c.params().user = kDono;
  c.params().password = kSenhaDono;
  c.params().role = QStringLiteral("RDB$ADMIN");
  EXPECT_EQ(conta(c, QStringLiteral("select count(*) from sec$users where sec$user_name = '%1'").arg(a.toUpper())), 0);
  EXPECT_GT(conta(c, QStringLiteral("select count(*) from sec$users")), 1);  // the role lets it see every login
}

// A login is its user's: a name whose login another user has (by the rule,
// "x.b" and "x-b" give one login), or a login made by hand, is refused for
// "add" and "remove" alike, and the other's login is left as it was.
TEST_F(ServidorFechado, TheClerksCommandKeepsEachLoginToItsOwnUser) {
  EXIGE_BALCONISTAS();
  const QString b = usuarios.nomes()[1], homonimo = usuarios.homonimo();
  const QString login = QString(b).replace(QLatin1Char('.'), QLatin1Char('_')).toUpper();
  {
    // The login made by hand before the clerk got one.
    Connection c;
    comoDono(c);
    c.execute(QStringLiteral("create user %1 password 'Feita-123'").arg(login));
  }
  Saida s = comando({QStringLiteral("add"), b});
  EXPECT_EQ(s.status, 1) << s.texto;
  EXPECT_NE(s.texto.find("a login made for someone else"), std::string::npos) << s.texto;
  EXPECT_FALSE(QFileInfo::exists(usuarios.casa(b) + QStringLiteral("/.tcera-password")));
  {
    Connection c;
    comoDono(c);
    c.execute(QStringLiteral("drop user %1").arg(login));
  }

  s = comando({QStringLiteral("add"), b});
  ASSERT_EQ(s.status, 0) << s.texto;
  ASSERT_EQ(usuarios.login(b), login);
  const QString senha = usuarios.senha(b);
  for (const char* acao : {"add", "remove"}) {
    SCOPED_TRACE(acao);
    s = comando({QLatin1String(acao), homonimo});
    EXPECT_EQ(s.status, 1) << s.texto;
    EXPECT_NE(s.texto.find(login.toStdString() + ", which is the login of the user " + b.toStdString()),
              std::string::npos)
        << s.texto;
  }
  EXPECT_TRUE(QDir(usuarios.casa(homonimo)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_EQ(usuarios.senha(b), senha);
  EXPECT_EQ(inicia(login, senha), QString());
}

// One run at a time for one login: a second run waits for the lock the
// first holds, and two runs started together leave the file with the
// password the server holds. What a run killed before its end left in the
// home folder (its temporary files) the next run removes, and nothing else.
TEST_F(ServidorFechado, TheClerksCommandRunsOnceAtATimeAndLeavesNoTemporary) {
  EXIGE_BALCONISTAS();
  const QString a = usuarios.nomes()[0];
  const QString login = a.toUpper();
  const QString casa = usuarios.casa(a);

  // Left by a run killed before its end, and a file of the clerk's own.
  for (const QString& nome : {QStringLiteral(".tcera-password.Ab12Cd"), QStringLiteral(".tcera-password.guardado")}) {
    QFile f(casa + QLatin1Char('/') + nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("velha\n");
    f.close();
    ASSERT_EQ(::chown(f.fileName().toLocal8Bit().constData(), usuarios.uid(a), gid_t(-1)), 0);
  }

  // The lock held by another run: this one says it waits, and goes on once
  // the lock is let go.
  {
    const QByteArray trava = QStringLiteral("/run/tcera-clerk-login/%1.lock").arg(login).toLocal8Bit();
    ::mkdir("/run/tcera-clerk-login", 0700);
    const int fd = ::open(trava.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << trava.constData();
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    QProcess p;
    lanca(p, {QStringLiteral("add"), a});
    QByteArray saida;
    while (!saida.contains("waiting for it to end") && p.state() != QProcess::NotRunning)
      if (p.waitForReadyRead(-1)) saida += p.readAll();
    const bool esperou = saida.contains("another run for the login " + login.toLatin1() + " is under way");
    EXPECT_FALSE(QFileInfo::exists(casa + QStringLiteral("/.tcera-password"))) << "written under another's lock";
    ::close(fd);
    const Saida s = espera(p);
    EXPECT_TRUE(esperou) << saida.toStdString() << s.texto;
    ASSERT_EQ(s.status, 0) << saida.toStdString() << s.texto;
  }
  EXPECT_EQ(QDir(casa).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral(".tcera-password"), QStringLiteral(".tcera-password.guardado")}));

  // Two runs at once, again and again: each ends well, and the file's
  // password is the one the server holds.
  for (int vez = 1; vez <= 3; ++vez) {
    SCOPED_TRACE(vez);
    QProcess p1, p2;
    lanca(p1, {QStringLiteral("add"), a});
    lanca(p2, {QStringLiteral("add"), a});
    const Saida s1 = espera(p1), s2 = espera(p2);
    EXPECT_EQ(s1.status, 0) << s1.texto;
    EXPECT_EQ(s2.status, 0) << s2.texto;
    EXPECT_EQ(inicia(login, usuarios.senha(a)), QString());
  }
}

// "remove" takes the login and the role away from a clerk whatever became
// of his home folder, and says what it could not remove.
TEST_F(ServidorFechado, RemoveTakesTheLoginWhateverBecameOfTheHomeFolder) {
  EXIGE_BALCONISTAS();
  struct Caso {
    QString balconista;
    std::function<void(const QString&)> prepara;  // done to the home folder after "add"
    std::string diz;                              // in the command's output
  };
  const Caso casos[] = {
      {usuarios.nomes()[0], [](const QString& casa) { QDir(casa).removeRecursively(); },
       "No password file: the home folder of"},
      {usuarios.nomes()[1], [](const QString& casa) { ::chmod(casa.toLocal8Bit().constData(), 0777); },
       "No password file ("},
  };
  for (const Caso& c : casos) {
    const QString& b = c.balconista;
    SCOPED_TRACE(b.toStdString());
    Saida s = comando({QStringLiteral("add"), b});
    ASSERT_EQ(s.status, 0) << s.texto;
    const QString login = usuarios.login(b), senha = usuarios.senha(b);
    c.prepara(usuarios.casa(b));
    s = comando({QStringLiteral("remove"), b});
    EXPECT_EQ(s.status, 0) << s.texto;
    EXPECT_NE(s.texto.find("No login " + login.toStdString() + " on the server"), std::string::npos) << s.texto;
    EXPECT_NE(s.texto.find(c.diz), std::string::npos) << s.texto;
    EXPECT_EQ(loginsChamados(login), 0);
    EXPECT_FALSE(QFileInfo::exists(usuarios.casa(b) + QStringLiteral("/.tcera-password")));
    EXPECT_TRUE(inicia(login, senha).startsWith(kCaixaInicio + app::CR + kSemAcesso)) << inicia(login, senha).toStdString();
  }
}

// The command works from whatever folder it is started in, one the clerk
// cannot enter too (root's own, as root's home, where a checkout often
// lies), with --ini given relative to it; for a clerk whose name holds a '.'.
TEST_F(ServidorFechado, TheClerksCommandWorksFromAFolderTheClerkCannotEnter) {
  EXIGE_BALCONISTAS();
  const QString b = usuarios.nomes()[1];
  QTemporaryDir pasta;  // the superuser's, mode 0700
  ASSERT_TRUE(pasta.isValid());
  ASSERT_EQ(QFileInfo(pasta.path()).permissions() & (QFile::ExeOther | QFile::ExeGroup), 0);
  ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("velq")));
  ASSERT_TRUE(QFile::copy(exe + QStringLiteral("VELQ.INI"), pasta.filePath(QStringLiteral("velq/VELQ.INI"))));
  Modo modo;
  modo.pasta = pasta.path();
  const QStringList ini{QStringLiteral("--ini"), QStringLiteral("velq/VELQ.INI")};

  Saida s = comando(ini + QStringList{QStringLiteral("add"), b}, kSenhaDono, modo);
  ASSERT_EQ(s.status, 0) << s.texto;
  const QString login = usuarios.login(b);
  EXPECT_EQ(login, QString(b).replace(QLatin1Char('.'), QLatin1Char('_')).toUpper());
  EXPECT_NE(s.texto.find("Login " + login.toStdString() + ", with the role ROLENAME"), std::string::npos) << s.texto;
  EXPECT_EQ(inicia(login, usuarios.senha(b)), QString());
  const QString senha = usuarios.senha(b);

  s = comando(ini + QStringList{QStringLiteral("remove"), b}, kSenhaDono, modo);
  EXPECT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("No password file ("), std::string::npos) << s.texto;
  EXPECT_EQ(loginsChamados(login), 0);
  EXPECT_TRUE(QDir(usuarios.casa(b)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_TRUE(inicia(login, senha).startsWith(kCaixaInicio + app::CR + kSemAcesso)) << inicia(login, senha).toStdString();
}

// The administrator's password is taken as typed, blanks at its ends
// included, from a terminal and from a pipe alike: the password without
// them is another, which the server refuses.
TEST_F(ServidorFechado, TheClerksCommandTakesThePasswordAsTyped) {
  EXIGE_BALCONISTAS();
  const QString a = usuarios.nomes()[0];
  const QString senha = QStringLiteral("  dono Senha 5 ");
  {
    Connection c;
    comoDono(c);
    c.execute(QStringLiteral("alter user %1 password '%2'").arg(kDono, senha));
  }
  const bool temTerminal = QFileInfo(QStringLiteral("/usr/bin/script")).isExecutable();
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "typed on a terminal" : "from a pipe");
    if (terminal && !temTerminal) {
      std::cout << "no script(1) (Debian package bsdutils): the terminal's case is not tried\n";
      continue;
    }
    Modo modo;
    modo.terminal = terminal;
    Saida s = comando({QStringLiteral("add"), a}, senha.trimmed(), modo);
    EXPECT_EQ(s.status, 1) << s.texto;
    EXPECT_NE(s.texto.find("could not reach"), std::string::npos) << s.texto;
    s = comando({QStringLiteral("add"), a}, senha, modo);
    ASSERT_EQ(s.status, 0) << s.texto;
    EXPECT_EQ(inicia(usuarios.login(a), usuarios.senha(a)), QString());
  }
}

// A stop (SIGTERM) taken while the command puts the password file in place,
// or while it writes its temporary, ends it with nothing said when nothing
// is wrong: the file holds the password the server holds, or the server
// and the home folder have nothing new, and no temporary is left. The stop
// comes from the clerk's command itself (runuser, stood in for), so it
// falls at that moment every time.
TEST_F(ServidorFechado, AStopWhileTheFileIsWrittenIsQuietWhenNothingIsWrong) {
  EXIGE_BALCONISTAS();
  const QString a = usuarios.nomes()[0];
  const QString login = a.toUpper();
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const QString pid = bin.filePath(QStringLiteral("pid"));
  const QString runuser = bin.filePath(QStringLiteral("runuser"));
  struct Caso {
    const char* depoisDe;  // the runuser command after which the stop comes
    bool arquivo;          // the password file is there afterwards
  };
  for (const Caso& c : {Caso{"mv", true}, Caso{"sh", false}}) {
    SCOPED_TRACE(c.depoisDe);
    {
      QFile f(runuser);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(QStringLiteral("#!/bin/sh\n/usr/sbin/runuser \"$@\"\ns=$?\n"
                             "case \" $* \" in *\" %1 \"*) kill -TERM \"$(cat '%2')\" ;; esac\nexit $s\n")
                  .arg(QLatin1String(c.depoisDe), pid)
                  .toUtf8());
      f.close();
      ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    Modo modo;
    modo.caminhoAntes = {bin.path()};
    modo.arquivoPid = pid;
    const Saida s = comando({QStringLiteral("add"), a}, kSenhaDono, modo);
    EXPECT_EQ(s.status, 143) << s.texto;
    EXPECT_EQ(s.texto, "");
    const QStringList deixados =
        QDir(usuarios.casa(a)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (c.arquivo) {
      EXPECT_EQ(deixados, QStringList{QStringLiteral(".tcera-password")});
      EXPECT_EQ(inicia(login, usuarios.senha(a)), QString());
    } else {
      EXPECT_EQ(deixados, QStringList());
      EXPECT_EQ(loginsChamados(login), 0);
    }
    // Then removed, for the next case to start as the first.
    const Saida r = comando({QStringLiteral("remove"), a});
    ASSERT_EQ(r.status, 0) << r.texto;
  }
}

// The README's check that the server listens (scripts/server-check.sh), on
// the test server's own port: it says how long it waits, and ends with 0
// only when the server's own process holds the port as asked; otherwise it
// says what holds the port (nothing, another program, the server on
// 127.0.0.1 only when every network is asked for), shows the last 20 lines
// of the server's log (a log of the test's own: the engine writes the
// machine's) and ends with 1.
TEST(VerificacaoDoServidor, TheServerCheckEndsWellOnlyWithTheServerOnItsPort) {
  ServidorFirebird servidor;
  if (!servidor.motivo().isEmpty()) GTEST_SKIP() << servidor.motivo().toStdString();
  if (!QFileInfo(QStringLiteral("/usr/bin/ss")).isExecutable() && !QFileInfo(QStringLiteral("/bin/ss")).isExecutable())
    GTEST_SKIP() << "no ss (Debian package iproute2)";
  const QString script = QDir::cleanPath(QStringLiteral(TCERA_SQL_DIR "/../../scripts/server-check.sh"));
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  const QString registro = pasta.filePath(QStringLiteral("firebird.log"));
  {
    QFile f(registro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 25; ++i) f.write(QStringLiteral("log line %1\n").arg(i, 2, 10, QLatin1Char('0')).toUtf8());
  }
  struct Verificacao {
    int status = -1;
    QString saida;
    qint64 ms = 0;
  };
  const auto verifica = [&](int porta, const QStringList& mais = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("/bin/bash"), QStringList{script, QStringLiteral("--port"), QString::number(porta),
                                                     QStringLiteral("--wait"), QStringLiteral("2"),
                                                     QStringLiteral("--log"), registro} +
                                             mais);
    Verificacao v;
    if (p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit) v.status = p.exitCode();
    v.ms = t.elapsed();
    v.saida = QString::fromUtf8(p.readAll());
    return v;
  };
  const QString espera = QStringLiteral("Waiting up to 2 s for the Firebird server (firebird) on ");

  ASSERT_TRUE(servidor.inicia()) << servidor.motivo().toStdString();
  Verificacao v = verifica(servidor.porta());
  EXPECT_EQ(v.status, 0) << v.saida.toStdString();
  EXPECT_TRUE(v.saida.startsWith(espera + QStringLiteral("port %1…").arg(servidor.porta()))) << v.saida.toStdString();
  EXPECT_TRUE(v.saida.contains(QStringLiteral("Listening: the Firebird server on 127.0.0.1:%1 (firebird ")
                                   .arg(servidor.porta())))
      << v.saida.toStdString();

  // Every network asked for, the server on 127.0.0.1 only.
  v = verifica(servidor.porta(), {QStringLiteral("--every-network")});
  EXPECT_EQ(v.status, 1) << v.saida.toStdString();
  EXPECT_TRUE(v.saida.contains(QStringLiteral("the Firebird server listens on 127.0.0.1:%1 (firebird ")
                                   .arg(servidor.porta())))
      << v.saida.toStdString();
  EXPECT_TRUE(v.saida.contains(QStringLiteral("not on every network"))) << v.saida.toStdString();

  // The server stopped: nothing on the port; the log's last 20 lines shown.
  servidor.para();
  v = verifica(servidor.porta());
  EXPECT_EQ(v.status, 1) << v.saida.toStdString();
  EXPECT_TRUE(v.saida.contains(QStringLiteral("nothing listens on port %1").arg(servidor.porta())))
      << v.saida.toStdString();
  EXPECT_TRUE(v.saida.contains(QStringLiteral("The last lines of the server's log, %1:\n").arg(registro) +
                               QStringLiteral("log line 06\n")))
      << v.saida.toStdString();
  EXPECT_TRUE(v.saida.endsWith(QStringLiteral("log line 25\n"))) << v.saida.toStdString();
  EXPECT_FALSE(v.saida.contains(QStringLiteral("log line 05"))) << v.saida.toStdString();
  EXPECT_GE(v.ms, 2000);
  EXPECT_LT(v.ms, 60000);

  // Another program on a port: this test's own listener.
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(s, 1), 0);
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n), 0);
  const int outra = ntohs(a.sin_port);
  v = verifica(outra);
  ::close(s);
  EXPECT_EQ(v.status, 1) << v.saida.toStdString();
  EXPECT_TRUE(v.saida.contains(QStringLiteral("port %1 is held by another program, not the Firebird server: "
                                              "127.0.0.1:%1 (")
                                   .arg(outra)))
      << v.saida.toStdString();
  EXPECT_TRUE(v.saida.contains(QStringLiteral(" %1)").arg(::getpid()))) << v.saida.toStdString();
  EXPECT_TRUE(v.saida.contains(QStringLiteral("The last lines of the server's log"))) << v.saida.toStdString();
  EXPECT_GE(v.ms, 2000);
}

// The README's start script ("Install it for the clerks", step 5), run by a
// clerk: Qt gets a runtime folder of the clerk's own, mode 0700, when the
// clerk has none (no session's XDG_RUNTIME_DIR, or one that is another
// user's, as runuser hands on the superuser's), so that Qt has nothing to
// say about it; the session's own folder is kept. The module is stood in
// for by a script that tells what it was given.
TEST(ScriptDeInicio, TheStartScriptGivesQtARuntimeFolderOfTheClerksOwn) {
  UsuariosDaMaquina usuarios;
  if (!usuarios.motivo().isEmpty()) GTEST_SKIP() << usuarios.motivo().toStdString();
  QFile readme(QStringLiteral(TCERA_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QStringList linhas = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
  const qsizetype inicio = linhas.indexOf(QStringLiteral("   cat > /opt/tcera/tcera-start <<'EOF'"));
  ASSERT_GE(inicio, 0) << "no start script in the README";
  const qsizetype fim = linhas.indexOf(QStringLiteral("   EOF"), inicio);
  ASSERT_GT(fim, inicio);
  QString texto;
  for (qsizetype i = inicio + 1; i < fim; ++i) texto += linhas[i].mid(3) + QLatin1Char('\n');
  ASSERT_TRUE(texto.contains(QStringLiteral("exec /opt/tcera/tcera ")));

  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  ASSERT_EQ(::chmod(pasta.path().toLocal8Bit().constData(), 0755), 0);
  const QString modulo = pasta.filePath(QStringLiteral("tcera"));
  const QString script = pasta.filePath(QStringLiteral("tcera-start"));
  for (const auto& [caminho, conteudo] :
       {std::pair{modulo, QStringLiteral("#!/bin/sh\nprintf 'runtime=%s\\n' \"$XDG_RUNTIME_DIR\"\n"
                                          "stat -c 'mode=%a owner=%U' \"$XDG_RUNTIME_DIR\"\n")},
        std::pair{script, QString(texto).replace(QStringLiteral("exec /opt/tcera/tcera "), QStringLiteral("exec ") + modulo +
                                                                                           QLatin1Char(' '))}}) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo.toUtf8());
    f.close();
    ASSERT_EQ(::chmod(caminho.toLocal8Bit().constData(), 0755), 0);
  }

  const QString b = usuarios.nomes()[1];
  const QString casa = usuarios.casa(b);
  const QString propria = casa + QStringLiteral("/sessao");  // a session's folder of the clerk's
  ASSERT_TRUE(QDir().mkdir(propria));
  ASSERT_EQ(::chown(propria.toLocal8Bit().constData(), usuarios.uid(b), gid_t(-1)), 0);
  ASSERT_EQ(::chmod(propria.toLocal8Bit().constData(), 0700), 0);
  const QString daCasa = casa + QStringLiteral("/.tcera-runtime");
  struct Caso {
    const char* nome;
    QString dado;     // XDG_RUNTIME_DIR as the clerk's session gives it; empty: none
    QString espera;   // the folder the module gets
  };
  const Caso casos[] = {
      {"none", QString(), daCasa},
      {"the superuser's", pasta.path(), daCasa},
      {"one that is not there", casa + QStringLiteral("/nao-ha"), daCasa},
      {"the clerk's own", propria, propria},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    QStringList env{QStringLiteral("HOME=") + casa, QStringLiteral("PATH=/usr/bin:/bin")};
    if (!c.dado.isEmpty()) env << QStringLiteral("XDG_RUNTIME_DIR=") + c.dado;
    QProcess p;
    p.start(QStringLiteral("/usr/sbin/runuser"),
            QStringList{QStringLiteral("-u"), b, QStringLiteral("--"), QStringLiteral("/usr/bin/env"), QStringLiteral("-i")} +
                env + QStringList{QStringLiteral("/bin/sh"), script});
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError().toStdString(), "");
    EXPECT_EQ(p.readAllStandardOutput().toStdString(),
              QStringLiteral("runtime=%1\nmode=700 owner=%2\n").arg(c.espera, b).toStdString());
    // A folder opened since is closed again at the next start.
    ::chmod(daCasa.toLocal8Bit().constData(), 0755);
  }
  EXPECT_EQ(QFileInfo(casa + QStringLiteral("/XML")).permissions() & 0x0077, 0);
}

}  // namespace
