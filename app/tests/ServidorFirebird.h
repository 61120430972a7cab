#pragma once
// A Firebird 3 server of the test's own: the Debian server binary with its
// own folder (configuration, security database with the module's login, lock
// folder, log), listening on a free port of 127.0.0.1 only. When the test
// runs as the superuser the server runs as the "firebird" user, as the
// installed service does, so the database folders must be given to it
// (daAcesso). Further logins may be given to the constructor, some of them
// administrators of the server's logins ("grant admin role"). The server is stopped when the object goes, and dies with the
// test process (a killed or crashed test leaves no server behind).
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <utility>

#include "platform/db/Connection.h"

namespace testsupport {

// A login of the server's security database.
struct LoginServidor {
  QString usuario;
  QString senha;
  bool administra = false;  // may make and drop logins (with the role RDB$ADMIN)
};

class ServidorFirebird {
 public:
  explicit ServidorFirebird(QList<LoginServidor> outrosLogins = {}) : outrosLogins_(std::move(outrosLogins)) {
    prepara();
  }
  ~ServidorFirebird() { para(); }
  ServidorFirebird(const ServidorFirebird&) = delete;
  ServidorFirebird& operator=(const ServidorFirebird&) = delete;

  // Empty when the server can start; otherwise why not (the test is skipped).
  const QString& motivo() const { return motivo_; }
  int porta() const { return porta_; }
  // The database name of a file for the client: "localhost/PORT:file".
  QString banco(const QString& arquivo) const {
    return QStringLiteral("localhost/%1:%2").arg(porta_).arg(arquivo);
  }
  // "localhost/PORT", the value of the configuration key "Servidor".
  QString servidor() const { return QStringLiteral("localhost/%1").arg(porta_); }

  // From the next start on, the server keeps its locks where an installed
  // server of the machine keeps them, in the engine's default lock folder,
  // instead of a folder of its own.
  void usaPastaDeTravasDoMotor() { travasDoMotor_ = true; }

  // Starts the server and waits (at most 20 s) until it takes connections;
  // false, with motivo() set, when it does not.
  bool inicia() {
    if (!motivo_.isEmpty()) return false;
    para();
    processo_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), raiz_);
    if (travasDoMotor_)
      env.remove(QStringLiteral("FIREBIRD_LOCK"));
    else
      env.insert(QStringLiteral("FIREBIRD_LOCK"), raiz_ + QStringLiteral("/lock"));
    processo_->setProcessEnvironment(env);
    processo_->setWorkingDirectory(raiz_);
    processo_->setStandardOutputFile(raiz_ + QStringLiteral("/server.out"), QIODevice::Append);
    processo_->setStandardErrorFile(raiz_ + QStringLiteral("/server.out"), QIODevice::Append);
    const bool troca = trocaUsuario_;
    const uid_t uid = uid_;
    const gid_t gid = gid_;
    processo_->setChildProcessModifier([troca, uid, gid] {
      if (troca && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(125);
      // After the change of user, which clears it: the server dies with us.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() == 1) ::_exit(126);
    });
    processo_->start(QStringLiteral("/usr/sbin/firebird"), {});
    if (!processo_->waitForStarted(10000)) {
      motivo_ = QStringLiteral("the server did not start: ") + processo_->errorString();
      return false;
    }
    // Until it takes connections or ends: on a loaded machine its start
    // takes as long as it takes, within the suite's time limit.
    for (;;) {
      if (aceita()) return true;
      if (processo_->waitForFinished(100)) break;
    }
    motivo_ = QStringLiteral("the server did not take connections on port %1: %2")
                  .arg(porta_)
                  .arg(QString::fromLocal8Bit(lerArquivo(raiz_ + QStringLiteral("/server.out"))));
    para();
    return false;
  }

  // Freezes the server (SIGSTOP): it keeps its connections and answers
  // nothing, as a machine that hangs or a network gone silent; descongela()
  // lets it go on.
  void congela() const {
    if (processo_ && processo_->state() != QProcess::NotRunning) ::kill(pid_t(processo_->processId()), SIGSTOP);
  }
  void descongela() const {
    if (processo_ && processo_->state() != QProcess::NotRunning) ::kill(pid_t(processo_->processId()), SIGCONT);
  }

  // Stops the server (SIGTERM, then SIGKILL after 10 s); waits for its end.
  void para() {
    if (!processo_) return;
    if (processo_->state() != QProcess::NotRunning) {
      descongela();
      processo_->terminate();
      if (!processo_->waitForFinished(10000)) {
        processo_->kill();
        processo_->waitForFinished(5000);
      }
    }
    processo_.reset();
  }

  // Lets the server's user read and write a folder and everything in it
  // (group "firebird", group read/write, folders searchable), as the
  // installation steps do; nothing to do when the server runs as us.
  void daAcesso(const QString& pasta) const {
    if (!trocaUsuario_) return;
    ajusta(pasta, true);
    QDirIterator it(pasta, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      ajusta(p, QFileInfo(p).isDir());
    }
  }

 private:
  void prepara() {
    if (!QFileInfo(QStringLiteral("/usr/sbin/firebird")).isExecutable()) {
      motivo_ = QStringLiteral("no Firebird 3 server here (/usr/sbin/firebird, Debian package firebird3.0-server)");
      return;
    }
    const QString sistema = raizDoSistema();
    if (sistema.isEmpty()) {
      motivo_ = QStringLiteral("the Firebird 3 files (plugins/libEngine12.so) were not found");
      return;
    }
    if (!QFileInfo(QStringLiteral("/usr/bin/isql-fb")).isExecutable()) {
      motivo_ = QStringLiteral("no isql-fb (Debian package firebird3.0-utils) to make the server's login");
      return;
    }
    if (!dir_.isValid()) {
      motivo_ = QStringLiteral("no temporary folder");
      return;
    }
    raiz_ = dir_.path();
    porta_ = portaLivre();
    if (porta_ <= 0) {
      motivo_ = QStringLiteral("no free port on 127.0.0.1");
      return;
    }
    for (const char* nome : {"UDF", "firebird.msg", "lib", "plugins", "plugins.conf", "fbtrace.conf"}) {
      const QString alvo = sistema + QLatin1Char('/') + QLatin1String(nome);
      if (QFileInfo::exists(alvo)) QFile::link(alvo, raiz_ + QLatin1Char('/') + QLatin1String(nome));
    }
    // The character sets' module must be a file of the instance's own
    // folder: through a link the server loads it but finds no character set.
    QDir(raiz_).mkdir(QStringLiteral("intl"));
    for (const QString& nome : QDir(sistema + QStringLiteral("/intl")).entryList(QDir::Files))
      QFile::copy(sistema + QStringLiteral("/intl/") + nome, raiz_ + QStringLiteral("/intl/") + nome);
    const QString seguranca = raiz_ + QStringLiteral("/security3.fdb");
    escreve(QStringLiteral("firebird.conf"), QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                                                             "SecurityDatabase = %2\n")
                                                  .arg(porta_)
                                                  .arg(seguranca));
    escreve(QStringLiteral("databases.conf"), QStringLiteral("security.db = %1\n").arg(seguranca));
    QDir(raiz_).mkdir(QStringLiteral("lock"));

    // The module's login, in a security database of our own.
    platform::db::ConnectionParams credenciais;
    platform::db::applyCredentials(credenciais);
    const auto literal = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    QString sql = QStringLiteral("create database %1;\ncreate user %2 password %3;\n")
                      .arg(literal(seguranca), credenciais.user, literal(credenciais.password));
    for (const LoginServidor& l : outrosLogins_)
      sql += QStringLiteral("create user %1 password %2%3;\n")
                 .arg(l.usuario, literal(l.senha), l.administra ? QStringLiteral(" grant admin role") : QString());
    sql += QStringLiteral("commit;\n");
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), raiz_);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), raiz_ + QStringLiteral("/lock"));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("/usr/bin/isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    isql.write(sql.toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(-1)) {
      motivo_ = QStringLiteral("isql-fb did not end making the login");
      return;
    }
    if (isql.exitCode() != 0 || !QFileInfo::exists(seguranca)) {
      motivo_ = QStringLiteral("the login could not be made: ") + QString::fromLocal8Bit(isql.readAll());
      return;
    }

    // As the superuser, run the server as the installed service does.
    if (::geteuid() == 0) {
      if (const passwd* pw = ::getpwnam("firebird")) {
        trocaUsuario_ = true;
        uid_ = pw->pw_uid;
        gid_ = pw->pw_gid;
        ::chmod(raiz_.toLocal8Bit().constData(), 0755);
        for (const QString& p : {raiz_, seguranca, raiz_ + QStringLiteral("/lock")})
          if (::lchown(p.toLocal8Bit().constData(), uid_, gid_) != 0) {
            motivo_ = QStringLiteral("cannot give the server's folder to the firebird user");
            return;
          }
      }
    }
  }

  static QString raizDoSistema() {
    const QStringList candidatas = QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& c : QStringList{QString()} + candidatas) {
      const QString r = QStringLiteral("/usr/lib/") + (c.isEmpty() ? QString() : c + QLatin1Char('/')) +
                        QStringLiteral("firebird/3.0");
      if (QFileInfo::exists(r + QStringLiteral("/plugins/libEngine12.so"))) return r;
    }
    return QString();
  }

  static int portaLivre() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t n = sizeof a;
    int porta = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      porta = ntohs(a.sin_port);
    ::close(s);
    return porta;
  }

  bool aceita() const {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(porta_));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
  }

  void ajusta(const QString& caminho, bool pasta) const {
    const QByteArray c = caminho.toLocal8Bit();
    struct stat st {};
    if (::lstat(c.constData(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    if (::chown(c.constData(), st.st_uid, gid_) != 0) return;
    ::chmod(c.constData(), (st.st_mode & 07777) | S_IRGRP | S_IWGRP | (pasta ? S_IXGRP : 0));
  }

  void escreve(const QString& nome, const QString& texto) const {
    QFile f(raiz_ + QLatin1Char('/') + nome);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(texto.toUtf8());
  }

  static QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll().right(2000) : QByteArray();
  }

  const QList<LoginServidor> outrosLogins_;
  QTemporaryDir dir_;
  QString raiz_;
  QString motivo_;
  int porta_ = 0;
  bool trocaUsuario_ = false;
  bool travasDoMotor_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::unique_ptr<QProcess> processo_;
};

}  // namespace testsupport
