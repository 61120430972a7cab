// The demo installation's layout, its configuration file, and the tool
// that lays it out.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include "DemoSupport.h"
#include "platform/Errors.h"

using namespace demo_support;

namespace {

// Keys of section [VELQ] of an INI text.
QMap<QString, QString> velqSection(const QString& file) {
  // Reads the file as UTF-8 and walks it line by line after trimming. A line starting with '['
  // turns the section on only when it is exactly "[VELQ]", so keys of other sections are skipped.
  // A key needs an '=' after its first character: "Ano=2024" gives Ano → 2024, while "=x" and
  // lines without '=' are dropped. A repeated key keeps its last value. If the file can't be
  // opened, the failure is recorded and the map comes back empty.
  QFile f(file);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QMap<QString, QString> keys;
  bool inSection = false;
  for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('['))) inSection = line == QLatin1String("[VELQ]");
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (inSection && eq > 0) keys.insert(line.left(eq), line.mid(eq + 1));
  }
  return keys;
}

// Exit code and both output streams of one tool run, decoded as UTF-8.
struct ToolRun {
  int exitCode;
  QString out;
  QString err;
};

// The tool run with the owner's login `owner` in ISC_USER (none when empty).
ToolRun runTool(const QStringList& args, const QString& owner = QString()) {
  // ISC_USER is always removed from the inherited environment first, so the run sees an owner only
  // when the test passes one. The tool path comes from the TCERA_MKDEMO build definition, and the
  // wait has no timeout.
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("ISC_USER"));
  if (!owner.isEmpty()) env.insert(QStringLiteral("ISC_USER"), owner);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TCERA_MKDEMO), args);
  EXPECT_TRUE(p.waitForFinished(-1));
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

using Installation = DemoInstallation;

}  // namespace

TEST_F(Installation, FilesLieWhereTheConfigurationLeadsThePathResolver) {
  // The fixture's folder made absolute with a trailing '/', the form the configuration writes;
  // both folder keys must equal it exactly.
  const QString base = QDir(folder).absolutePath() + QLatin1Char('/');
  EXPECT_EQ(ini, base + QStringLiteral("VELQ.INI"));
  EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("ARQ2024/VELQ2024.FDB")));
  EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("TABDEF/TCE_PCASP.FDB")));

  const QMap<QString, QString> keys = velqSection(ini);
  EXPECT_EQ(keys.value("Ano"), QStringLiteral("2024"));
  EXPECT_EQ(keys.value("Caminho_Base_Dados"), base);
  EXPECT_EQ(keys.value("Diretorio_Servidor"), base);
  EXPECT_EQ(keys.value("SO_Servidor"), QStringLiteral("LINUX"));
  EXPECT_EQ(keys.value("TERMINAL_SERVICES"), QStringLiteral("N"));
  EXPECT_TRUE(keys.value("Servidor").isEmpty());
  EXPECT_TRUE(keys.value("DLL").isEmpty() || keys.value("DLL") == QLatin1String("fbclient.dll"));
  // Without a server: "B" = Caminho_Base_Dados + "ARQ" + Ano + "/", and
  // "TB" = Head(Caminho_Base_Dados) + "TABDEF/".
  const QString b = keys.value("Caminho_Base_Dados") + QStringLiteral("ARQ") + keys.value("Ano") + QLatin1Char('/');
  // Traced for a folder "/d/": "/d/" + "ARQ" + "2024" + "/" + "VELQ2024.FDB" gives
  // "/d/ARQ2024/VELQ2024.FDB", the file checked above.
  EXPECT_EQ(b + QStringLiteral("VELQ") + keys.value("Ano") + QStringLiteral(".FDB"), fixtures::demoAccountingDatabase(folder));
  // The demo folder holds no "VELQ_8", so its head is the whole folder and TB is
  // Caminho_Base_Dados + "TABDEF/".
  EXPECT_EQ(keys.value("Caminho_Base_Dados") + QStringLiteral("TABDEF/TCE_PCASP.FDB"), fixtures::demoReferenceDatabase(folder));
}

TEST(InstallationPaths, TheReferenceDatabaseFollowsTheHeadOfTheDataFolder) {
  // The head of a path is the path up to its first "VELQ_8" (any case),
  // written in upper case; the reference database lies beside the years.
  EXPECT_EQ(fixtures::demoReferenceDatabase(QStringLiteral("/srv/Velq_8/Dados/X")),
            QStringLiteral("/srv/VELQ_8/TABDEF/TCE_PCASP.FDB"));
  EXPECT_EQ(fixtures::demoAccountingDatabase(QStringLiteral("/srv/Velq_8/Dados/X")),
            QStringLiteral("/srv/Velq_8/Dados/X/ARQ2024/VELQ2024.FDB"));
  // With no "VELQ_8" in it, the folder is its own head, and a trailing '/' is not doubled.
  EXPECT_EQ(fixtures::demoReferenceDatabase(QStringLiteral("/srv/demo/")), QStringLiteral("/srv/demo/TABDEF/TCE_PCASP.FDB"));
}

TEST_F(Installation, AnExistingInstallationIsReplacedOnlyOnRequest) {
  // Mark the accounting database so that a replacement shows.
  accounting.execute(QStringLiteral("UPDATE VERSAO SET NROSCRIPT = ?"), {std::int64_t(1)});
  // The connection is closed before each creation call and after each check, so no connection of
  // this test holds the file while the installation is created or replaced.
  accounting.close();

  // Without Existing::Replace, an existing installation makes the call throw; the marker still
  // reading 1 shows nothing was rewritten.
  EXPECT_THROW(fixtures::createDemoInstallation(folder), platform::Error);
  EXPECT_EQ(scalar(accounting, QStringLiteral("SELECT NROSCRIPT FROM VERSAO")), QStringLiteral("1"));
  accounting.close();

  // With Replace, the call returns the configuration path and lays the data out anew, so NROSCRIPT
  // is back to 13210.
  EXPECT_EQ(fixtures::createDemoInstallation(folder, fixtures::Existing::Replace), ini);
  EXPECT_EQ(scalar(accounting, QStringLiteral("SELECT NROSCRIPT FROM VERSAO")), QStringLiteral("13210"));
}

TEST(InstallationScripts, CreatingOverAnExistingFileIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("TCE_PCASP.FDB"));
  // The first creation succeeds on a fresh file. A second one on the same path throws, as do
  // loading demo data into a missing file and asking for an embedded file that isn't there.
  fixtures::createReferenceDatabase(file);
  EXPECT_THROW(fixtures::createReferenceDatabase(file), platform::Error);
  EXPECT_THROW(fixtures::loadDemoData(dir.filePath(QStringLiteral("missing.fdb"))), platform::Error);
  EXPECT_THROW(fixtures::embeddedFile(QStringLiteral("nothing.sql")), platform::Error);

  // A bare schema has no rows: the rows come with loadReferenceData.
  platform::db::Connection connection;
  connection.params() = paramsFor(file);
  EXPECT_EQ(scalar(connection, QStringLiteral("SELECT COUNT(*) FROM ESTADOS_PCASP")), QStringLiteral("0"));
  // Closed before loadReferenceData, so no connection of this test is open while the rows are
  // loaded; the count is then read again through the same object.
  connection.close();
  fixtures::loadReferenceData(file);
  EXPECT_EQ(scalar(connection, QStringLiteral("SELECT COUNT(*) FROM ESTADOS_PCASP")), QStringLiteral("27"));
}

TEST(MkdemoTool, CreatesRefusesAndReplaces) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The folder name holds a space, so the tool must take the path as one argument.
  const QString folder = dir.filePath(QStringLiteral("instalacao demo"));

  const ToolRun first = runTool({folder});
  EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
  EXPECT_TRUE(first.out.contains(fixtures::demoAccountingDatabase(folder)));
  EXPECT_TRUE(QFileInfo::exists(fixtures::demoReferenceDatabase(folder)));
  // The accounting file's time stamp, compared after the refusals to show that they left the file
  // untouched.
  const QDateTime created = QFileInfo(fixtures::demoAccountingDatabase(folder)).lastModified();

  const ToolRun again = runTool({folder});
  // Exit codes are 0 on success, 1 when the installation exists and --force is absent, and 2 with
  // no folder argument.
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(again.err.contains(QStringLiteral("already exists"))) << again.err.toStdString();
  // The refusal names the command that replaces the installation, with the
  // databases' owner of this run when ISC_USER gave one.
  EXPECT_TRUE(again.err.contains(QStringLiteral("(--force replaces the installation: tcera-mkdemo --force ") + folder +
                                 QLatin1Char(')')))
      << again.err.toStdString();
  // With ISC_USER set, the suggested command repeats it as a prefix, so rerunning that command
  // keeps the same owner.
  const ToolRun owned = runTool({folder}, QStringLiteral("TCERA_ADM"));
  EXPECT_EQ(owned.exitCode, 1);
  EXPECT_TRUE(owned.err.contains(QStringLiteral("(--force replaces the installation: ISC_USER=TCERA_ADM tcera-mkdemo --force ") +
                                 folder + QLatin1Char(')')))
      << owned.err.toStdString();
  EXPECT_EQ(QFileInfo(fixtures::demoAccountingDatabase(folder)).lastModified(), created);

  const ToolRun forced = runTool({QStringLiteral("--force"), folder});
  EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();

  EXPECT_EQ(runTool({}).exitCode, 2);
}
