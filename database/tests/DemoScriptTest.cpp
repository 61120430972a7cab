// scripts/demo-data.sh: the demo databases are made when missing or older
// than the project's SQL scripts, or on --rebuild, and otherwise kept with
// the user's work in them; the default output folder is created.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "database/Fixtures.h"

namespace {

// A file made anew has the time it was made; a kept one keeps the mark.
constexpr time_t kMarca = 4102444800;  // 2100-01-01
constexpr time_t kAntigo = 946684800;  // 2000-01-01

void marca(const QString& path, time_t t) {
  const utimbuf tempo{t, t};
  ::utime(path.toLocal8Bit().constData(), &tempo);
}

time_t modificado(const QString& path) {
  struct stat st {};
  return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_mtime : 0;
}

}  // namespace

TEST(DemoScript, MakesTheDatabasesOnlyWhenNeeded) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString demo = dir.filePath(QStringLiteral("demo"));
  const QString home = dir.filePath(QStringLiteral("home"));
  QDir().mkpath(home);
  const QString conta = fixtures::demoAccountingDatabase(demo);
  const QString referencia = fixtures::demoReferenceDatabase(demo);

  const auto executa = [&](const QStringList& extra) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TCERA_MKDEMO"), QStringLiteral(TCERA_MKDEMO));
    env.insert(QStringLiteral("HOME"), home);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(TCERA_SOURCE_DIR "/scripts/demo-data.sh"), demo} + extra);
    const bool terminou = p.waitForFinished(180000);
    if (!terminou) p.kill();
    EXPECT_TRUE(terminou);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(p.readAllStandardError());
  };

  struct Caso {
    const char* quando;
    std::function<void()> antes;
    QStringList opcoes;
    bool refaz;
    const char* motivo;
  } casos[] = {
      {"first run", [] {}, {}, true, "not there yet"},
      {"second run", [] {}, {}, false, nullptr},
      {"older than the scripts", [&] { marca(conta, kAntigo); }, {}, true, "newer than"},
      {"asked for", [] {}, {QStringLiteral("--rebuild")}, true, "--rebuild"},
      {"a database missing", [&] { QFile::remove(referencia); }, {}, true, "not there yet"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.quando);
    marca(conta, kMarca);
    c.antes();
    const QString saida = executa(c.opcoes);
    ASSERT_TRUE(QFileInfo::exists(conta));
    ASSERT_TRUE(QFileInfo::exists(referencia));
    ASSERT_TRUE(QFileInfo::exists(fixtures::demoIniFile(demo)));
    if (c.refaz) {
      EXPECT_TRUE(saida.contains(QLatin1String(c.motivo))) << saida.toStdString();
      EXPECT_LT(modificado(conta), kMarca) << "made anew";
      EXPECT_GT(modificado(conta), kAntigo) << "made anew";
    } else {
      EXPECT_TRUE(saida.startsWith(QStringLiteral("Keeping"))) << saida.toStdString();
      EXPECT_EQ(modificado(conta), kMarca) << "kept";
    }
  }
  EXPECT_TRUE(QFileInfo(home + QStringLiteral("/XML")).isDir());
}
