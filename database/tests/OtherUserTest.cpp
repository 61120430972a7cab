// Two operating-system users, one after the other, lay out a demo
// installation with the embedded engine: neither meets a lock folder the
// other made for himself. A lock folder another user made first where the
// engine's tools would look (/tmp/firebird-<uid>) is none of a user's
// business; his own taken by another user stops the tool with why.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <utility>

namespace {

struct Usuario {
  QString nome;
  uid_t uid = 0;
  gid_t gid = 0;
};

bool procura(const char* nome, Usuario& u) {
  const passwd* pw = ::getpwnam(nome);
  if (!pw || pw->pw_uid == 0) return false;
  u = {QString::fromLatin1(nome), pw->pw_uid, pw->pw_gid};
  return true;
}

// Runs the demo tool (`ferramenta`) as `u` on `pasta`/`destino`, with
// `pasta` as its home, without FIREBIRD_LOCK and without a session's runtime
// folder unless `runtime` names one.
QProcess* executaComo(const Usuario& u, const QString& ferramenta, const QString& pasta,
                      const QString& destino = QStringLiteral("demo"), const QString& runtime = QString()) {
  auto* p = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("FIREBIRD_LOCK"));
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  env.remove(QStringLiteral("XDG_CACHE_HOME"));
  if (!runtime.isEmpty()) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  env.insert(QStringLiteral("HOME"), pasta);
  p->setProcessEnvironment(env);
  p->setWorkingDirectory(pasta);
  const uid_t uid = u.uid;
  const gid_t gid = u.gid;
  p->setChildProcessModifier([uid, gid] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(125);
  });
  p->start(ferramenta, {pasta + QLatin1Char('/') + destino});
  return p;
}

// Runs it to its end: its exit status and its standard error.
struct Fim {
  int status = -1;
  QString erros;
};
Fim executaAteOFim(QProcess* processo) {
  std::unique_ptr<QProcess> p(processo);
  Fim fim;
  if (!p->waitForStarted(-1)) return fim;
  if (!p->waitForFinished(-1)) {
    p->kill();
    p->waitForFinished(-1);
    return fim;
  }
  fim.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
  fim.erros = QString::fromLocal8Bit(p->readAllStandardError());
  return fim;
}

// A copy of the demo tool that any user can run, in `dir`.
QString ferramentaParaTodos(const QTemporaryDir& dir) {
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  const QString ferramenta = dir.filePath(QStringLiteral("tcera-mkdemo"));
  if (!QFile::copy(QStringLiteral(TCERA_MKDEMO), ferramenta)) return QString();
  ::chmod(QFile::encodeName(ferramenta).constData(), 0755);
  return ferramenta;
}

// A folder made for `dono` with `modo`, as the superuser can make it.
bool pastaDe(const QString& pasta, uid_t dono, gid_t grupo, mode_t modo) {
  const QByteArray p = QFile::encodeName(pasta);
  return QDir().mkpath(pasta) && ::chown(p.constData(), dono, grupo) == 0 && ::chmod(p.constData(), modo) == 0;
}

// The one lock folder in `cache` (its name carries the machine's).
QString pastaDeTravasEm(const QString& cache) {
  const QStringList achadas =
      QDir(cache).entryList({QStringLiteral("firebird-lock-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  return achadas.size() == 1 ? cache + QLatin1Char('/') + achadas.first() : QString();
}

// The folder's owner and mode.
std::pair<uid_t, mode_t> donoEModo(const QString& pasta) {
  struct stat st {};
  if (::lstat(QFile::encodeName(pasta).constData(), &st) != 0) return {uid_t(-1), mode_t(-1)};
  return {st.st_uid, st.st_mode & 07777};
}

// A user id that names no one and whose /tmp folder of the engine's tools
// is free (a clerk of the test's own).
bool usuarioLivre(Usuario& u) {
  for (uid_t uid = 61100; uid < 61999; ++uid)
    if (!::getpwuid(uid) && !QFileInfo::exists(QStringLiteral("/tmp/firebird-%1").arg(uid))) {
      u = {QStringLiteral("uid %1").arg(uid), uid, gid_t(uid)};
      return true;
    }
  return false;
}

}  // namespace

TEST(OtherUsers, EachUserOpensDatabasesWithTheEmbeddedEngine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to run the tool as other users";
  Usuario a, b;
  if (!procura("nobody", a) || !procura("daemon", b)) GTEST_SKIP() << "users nobody and daemon are missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A copy the other users can reach wherever the build folder is.
  const QString ferramenta = ferramentaParaTodos(dir);
  ASSERT_FALSE(ferramenta.isEmpty());
  for (const Usuario& u : {a, b}) {
    const QString pasta = dir.filePath(u.nome);
    ASSERT_TRUE(QDir().mkdir(pasta));
    ASSERT_EQ(::chown(pasta.toLocal8Bit().constData(), u.uid, u.gid), 0);
    std::unique_ptr<QProcess> p(executaComo(u, ferramenta, pasta));
    ASSERT_TRUE(p->waitForStarted(-1));
    const bool terminou = p->waitForFinished(-1);
    if (!terminou) p->kill();
    ASSERT_TRUE(terminou);
    EXPECT_EQ(p->exitCode(), 0) << u.nome.toStdString() << ": " << p->readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/demo/VELQ.INI")));
  }
}

// A clerk whose /tmp/firebird-<uid> another user made first (as the engine's
// tools make theirs, 0770 for their group) lays out his installation with
// the engine in a lock folder of his own in his home, which the engine uses,
// and leaves that one alone. His own lock folder, when another user has it,
// stops the tool before any database is made, with why and what to do.
TEST(OtherUsers, AClerksLockFolderIsHisOwnAndNeverAnothers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to make folders for other users and run the tool as them";
  Usuario outro, escrevente;
  if (!procura("nobody", outro)) GTEST_SKIP() << "user nobody is missing";
  ASSERT_TRUE(usuarioLivre(escrevente));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString ferramenta = ferramentaParaTodos(dir);
  ASSERT_FALSE(ferramenta.isEmpty());
  const QString tomada = QStringLiteral("/tmp/firebird-%1").arg(escrevente.uid);
  ASSERT_TRUE(pastaDe(tomada, outro.uid, outro.gid, 0770));
  const auto remove = qScopeGuard([&] { QDir(tomada).removeRecursively(); });
  const QString casa = dir.filePath(QStringLiteral("casa"));
  ASSERT_TRUE(pastaDe(casa, escrevente.uid, escrevente.gid, 0700));

  Fim fim = executaAteOFim(executaComo(escrevente, ferramenta, casa));
  ASSERT_EQ(fim.status, 0) << fim.erros.toStdString();
  EXPECT_TRUE(QFile::exists(casa + QStringLiteral("/demo/ARQ2024/VELQ2024.FDB")));
  const QString propria = pastaDeTravasEm(casa + QStringLiteral("/.cache"));
  ASSERT_FALSE(propria.isEmpty());
  EXPECT_EQ(donoEModo(propria), std::make_pair(escrevente.uid, mode_t(0700)));
  EXPECT_FALSE(QDir(propria).isEmpty()) << "the engine keeps its files there";
  EXPECT_TRUE(QDir(tomada).isEmpty()) << "the other user's folder is left alone";
  EXPECT_EQ(donoEModo(tomada), std::make_pair(outro.uid, mode_t(0770)));

  // His own, taken: the superuser gives it to the other user.
  ASSERT_TRUE(QDir(propria).removeRecursively());
  ASSERT_TRUE(pastaDe(propria, outro.uid, outro.gid, 0770));
  fim = executaAteOFim(executaComo(escrevente, ferramenta, casa, QStringLiteral("outra")));
  EXPECT_EQ(fim.status, 1) << fim.erros.toStdString();
  EXPECT_TRUE(fim.erros.contains(QStringLiteral("tcera-mkdemo: A pasta de travas do Firebird deste usuário, \"%1\", "
                                                "pertence a outro usuário (nobody, %2). Remova \"%1\"")
                                     .arg(propria)
                                     .arg(outro.uid)))
      << fim.erros.toStdString();
  EXPECT_FALSE(QFile::exists(casa + QStringLiteral("/outra/ARQ2024/VELQ2024.FDB")));
  EXPECT_TRUE(QDir(propria).isEmpty());
}

// The superuser's engine keeps its locks in his session's runtime folder
// when it has one; that folder's lock folder, made by another user (the
// engine's tools as the superuser make theirs so), stops the tool.
TEST(OtherUsers, TheSuperusersLockFolderIsHisOwnAndNeverAnothers) {
  if (::geteuid() != 0) GTEST_SKIP() << "about the superuser's lock folder";
  Usuario eu{QStringLiteral("root"), 0, 0}, outro;
  if (!procura("nobody", outro)) GTEST_SKIP() << "user nobody is missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString ferramenta = ferramentaParaTodos(dir);
  ASSERT_FALSE(ferramenta.isEmpty());
  const QString sessao = dir.filePath(QStringLiteral("run"));
  ASSERT_TRUE(pastaDe(sessao, 0, 0, 0700));

  Fim fim = executaAteOFim(executaComo(eu, ferramenta, dir.path(), QStringLiteral("demo"), sessao));
  ASSERT_EQ(fim.status, 0) << fim.erros.toStdString();
  const QString propria = sessao + QStringLiteral("/firebird-lock");
  EXPECT_EQ(donoEModo(propria), std::make_pair(uid_t(0), mode_t(0700)));
  EXPECT_FALSE(QDir(propria).isEmpty()) << "the engine keeps its files there";
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral(".cache")))) << "nothing in the home";

  ASSERT_TRUE(QDir(propria).removeRecursively());
  ASSERT_TRUE(pastaDe(propria, outro.uid, outro.gid, 0770));
  fim = executaAteOFim(executaComo(eu, ferramenta, dir.path(), QStringLiteral("outra"), sessao));
  EXPECT_EQ(fim.status, 1) << fim.erros.toStdString();
  EXPECT_TRUE(fim.erros.contains(QStringLiteral("\"%1\", pertence a outro usuário (nobody, %2)").arg(propria).arg(outro.uid)))
      << fim.erros.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("outra/ARQ2024/VELQ2024.FDB"))));
}
