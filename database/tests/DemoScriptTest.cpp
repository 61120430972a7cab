// scripts/demo-data.sh: the demo databases are made when missing or older
// than the project's SQL scripts, or on --rebuild, and otherwise kept with
// the user's work in them; the default output folder is created.
// scripts/demo.sh builds only the module and the demo-database tool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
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
    const bool terminou = p.waitForFinished(-1);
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

  // The output folder is named when it is made, not when it is found.
  ASSERT_TRUE(QDir(home + QStringLiteral("/XML")).removeRecursively());
  EXPECT_TRUE(executa({}).contains(QStringLiteral("Made ") + home + QStringLiteral("/XML/, the module's default output folder")));
  EXPECT_FALSE(executa({}).contains(QStringLiteral("Made ")));
}

// demo.sh run in a copy of the scripts, with the installer, the demo data and
// the module stubbed and cmake recording what it is asked: the build asks for
// the module and the demo-database tool only, both real targets. The module
// is given the runtime folder Qt asks for: the session's, or else a folder of
// the demo's own, closed to others.
TEST(DemoScript, BuildsOnlyTheModuleAndTheDemoTool) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString raiz = dir.filePath(QStringLiteral("src"));
  const QString bin = dir.filePath(QStringLiteral("bin"));
  const QString registro = dir.filePath(QStringLiteral("cmake.log"));
  for (const char* pasta : {"src/scripts", "src/build/app", "bin"}) ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(pasta)));
  const auto escreve = [](const QString& caminho, const QByteArray& texto) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  };
  for (const char* real : {"demo.sh", "build.sh"})
    ASSERT_TRUE(QFile::copy(QStringLiteral(TCERA_SOURCE_DIR "/scripts/") + QLatin1String(real),
                            raiz + QStringLiteral("/scripts/") + QLatin1String(real)));
  escreve(raiz + QStringLiteral("/scripts/setup.sh"), "#!/bin/sh\nexit 0\n");
  escreve(raiz + QStringLiteral("/scripts/demo-data.sh"), "#!/bin/sh\nmkdir -p \"$1\"\n");
  escreve(raiz + QStringLiteral("/build/app/tcera"), "#!/bin/sh\necho \"$XDG_RUNTIME_DIR\" > \"$RUNTIME_LOG\"\n");
  escreve(bin + QStringLiteral("/cmake"), "#!/bin/sh\necho \"$*\" >> \"$CMAKE_LOG\"\n");

  const QString tempoDeExecucao = dir.filePath(QStringLiteral("runtime.log"));
  const auto executa = [&](const QString& xdg) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("CMAKE_LOG"), registro);
    env.insert(QStringLiteral("RUNTIME_LOG"), tempoDeExecucao);
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));  // no virtual X server
    env.insert(QStringLiteral("HOME"), dir.path());
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!xdg.isEmpty()) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), xdg);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), QStringList{raiz + QStringLiteral("/scripts/demo.sh")});
    EXPECT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile f(tempoDeExecucao);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
  };
  const QString proprio = raiz + QStringLiteral("/build/demo/runtime");
  EXPECT_EQ(executa(QString()), proprio);
  struct stat st {};
  ASSERT_EQ(::stat(proprio.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(executa(QStringLiteral("/run/user/4242")), QStringLiteral("/run/user/4242"));

  QFile log(registro);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  QStringList construcoes;
  for (const QByteArray& linha : log.readAll().split('\n'))
    if (linha.startsWith("--build")) construcoes << QString::fromUtf8(linha);
  ASSERT_EQ(construcoes.size(), 2) << construcoes.join(QLatin1Char('|')).toStdString();
  QStringList alvos;
  const QStringList partes = construcoes[0].split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (int i = 0; i + 1 < partes.size(); ++i)
    if (partes[i] == QLatin1String("--target")) alvos << partes[i + 1];
  EXPECT_EQ(alvos, (QStringList{QStringLiteral("tcera"), QStringLiteral("tcera-mkdemo")}))
      << construcoes[0].toStdString();
  EXPECT_EQ(alvos.join(QLatin1Char(' ')), QStringLiteral(TCERA_DEMO_TARGETS)) << "the targets exist";
}
