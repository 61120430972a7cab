// Two operating-system users, one after the other, lay out a demo
// installation with the embedded engine: neither meets a lock folder the
// other made for himself.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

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

// Runs the demo tool (`ferramenta`) as `u`, without FIREBIRD_LOCK in its
// environment.
QProcess* executaComo(const Usuario& u, const QString& ferramenta, const QString& pasta) {
  auto* p = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("FIREBIRD_LOCK"));
  env.insert(QStringLiteral("HOME"), pasta);
  p->setProcessEnvironment(env);
  p->setWorkingDirectory(pasta);
  const uid_t uid = u.uid;
  const gid_t gid = u.gid;
  p->setChildProcessModifier([uid, gid] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(125);
  });
  p->start(ferramenta, {pasta + QStringLiteral("/demo")});
  return p;
}

}  // namespace

TEST(OtherUsers, EachUserOpensDatabasesWithTheEmbeddedEngine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to run the tool as other users";
  Usuario a, b;
  if (!procura("nobody", a) || !procura("daemon", b)) GTEST_SKIP() << "users nobody and daemon are missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ::chmod(dir.path().toLocal8Bit().constData(), 0755);
  // A copy the other users can reach wherever the build folder is.
  const QString ferramenta = dir.filePath(QStringLiteral("tcera-mkdemo"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TCERA_MKDEMO), ferramenta));
  ::chmod(ferramenta.toLocal8Bit().constData(), 0755);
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
