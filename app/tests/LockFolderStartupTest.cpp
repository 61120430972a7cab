// The module's start-up where the user's lock folder of the embedded engine
// is another user's: one box says which folder, whose it is and what to do,
// and the module ends with status 1 before it opens a database.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

TEST(LockFolderStartup, AnotherUsersFolderEndsTheStartUpWithWhyAndWhatToDo) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a folder to another user";
  const passwd* pw = ::getpwnam("nobody");
  if (!pw) GTEST_SKIP() << "user nobody is missing";
  const uid_t outro = pw->pw_uid;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString demo = dir.filePath(QStringLiteral("demo"));
  ASSERT_EQ(QProcess::execute(QStringLiteral(TCERA_MKDEMO), {demo}), 0);
  const QString exe = demo + QStringLiteral("/tcera-startup-run");
  ASSERT_TRUE(QFile::copy(QStringLiteral(TCERA_STARTUP_RUN), exe));

  // The session's runtime folder, the superuser's; the lock folder in it
  // made by another user as the engine's own tools make theirs.
  const QString sessao = dir.filePath(QStringLiteral("run"));
  ASSERT_TRUE(QDir().mkdir(sessao));
  ASSERT_EQ(::chmod(QFile::encodeName(sessao).constData(), 0700), 0);
  const QString tomada = sessao + QStringLiteral("/firebird-lock");
  ASSERT_TRUE(QDir().mkdir(tomada));
  ASSERT_EQ(::chown(QFile::encodeName(tomada).constData(), outro, pw->pw_gid), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(tomada).constData(), 0770), 0);

  QProcess modulo;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.remove(QStringLiteral("FIREBIRD_LOCK"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sessao);
  modulo.setProcessEnvironment(env);
  modulo.setWorkingDirectory(demo);
  modulo.start(exe, {});
  ASSERT_TRUE(modulo.waitForFinished(-1));
  const QString erros = QString::fromLocal8Bit(modulo.readAllStandardError());
  EXPECT_EQ(modulo.exitStatus(), QProcess::NormalExit) << erros.toStdString();
  EXPECT_EQ(modulo.exitCode(), 1) << erros.toStdString();
  EXPECT_EQ(erros.count(QStringLiteral("message: ")), 1) << erros.toStdString();
  const QString caixa = erros.mid(erros.indexOf(QStringLiteral("message: ")));
  EXPECT_TRUE(caixa.startsWith(QStringLiteral("message: A pasta de travas do Firebird deste usuário, \"%1\", pertence "
                                              "a outro usuário (nobody, %2).")
                                   .arg(tomada)
                                   .arg(outro)))
      << erros.toStdString();
  EXPECT_TRUE(caixa.contains(QStringLiteral("SOLUÇÃO:"))) << erros.toStdString();
  EXPECT_TRUE(caixa.contains(QStringLiteral("Remova \"%1\"").arg(tomada))) << erros.toStdString();
  EXPECT_TRUE(caixa.trimmed().endsWith(QStringLiteral("O Sistema será finalizado."))) << erros.toStdString();
  EXPECT_TRUE(QDir(tomada).isEmpty()) << "the engine never ran there";
}
