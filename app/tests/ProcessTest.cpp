// The module as a process: a request to stop (SIGTERM, as a session logout
// or Ctrl+C sends) ends it in order instead of leaving it running with its
// database connections closed under it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>


TEST(Process, StopRequestEndsTheModule) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath(QStringLiteral("demo"));
  // Laid out by the tool in its own process: this process keeps no engine
  // of its own on the files the module opens.
  ASSERT_EQ(QProcess::execute(QStringLiteral(TCERA_MKDEMO), {folder}), 0);
  const QString exe = folder + QStringLiteral("/tcera");
  ASSERT_TRUE(QFile::copy(QStringLiteral(TCERA_EXE), exe));

  QProcess module;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  module.setProcessEnvironment(env);
  module.setWorkingDirectory(folder);
  module.start(exe, {QStringLiteral("tcera"), QStringLiteral("demo")});
  ASSERT_TRUE(module.waitForStarted(10000));
  // Let it connect and show its main window.
  QThread::msleep(3000);
  ASSERT_EQ(module.state(), QProcess::Running) << module.readAllStandardError().toStdString();

  module.terminate();
  const bool ended = module.waitForFinished(15000);
  if (!ended) module.kill();
  EXPECT_TRUE(ended) << module.readAllStandardError().toStdString();
  EXPECT_NE(module.exitCode(), 0);
}
