/*
 * Builds Firebird database files from SQL scripts and an INI template that are compiled in as Qt
 * resources. createDatabase makes an empty database through the connection layer and runs a schema
 * script on it, and runScript runs a data script on a file that already exists; both connect with
 * the WIN1252 character set and the credentials from applyCredentials. createDemoInstallation
 * works out the three installation paths and refuses or deletes files already there. It then
 * builds the accounting database and its rows, the reference database and its rows, and finally
 * VELQ.INI, and removes all three files if any step throws.
 */
#include "database/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Errors.h"
#include "platform/db/Connection.h"

// The scripts live in the library's resource file; a static library must
// register its resources explicitly, and the macro cannot be used inside a
// namespace.
static void registerFixtureResources() { Q_INIT_RESOURCE(fixtures); }

namespace fixtures {
namespace {

using platform::Error;
using platform::db::Connection;
using platform::db::ConnectionParams;

// Used both when the database is created and on every connection these helpers open, so created
// files and later scripts agree on the encoding.
const QString kCharset = QStringLiteral("WIN1252");

ConnectionParams paramsFor(const QString& file) {
  ConnectionParams params;
  params.database = file;
  params.charset = kCharset;
  platform::db::applyCredentials(params);
  return params;
}

void createDatabase(const QString& file, const QString& schemaScript) {
  // Refusing an existing file keeps the create step from ever running on a database that is
  // already there; mkpath also succeeds when the folder already exists.
  if (QFileInfo::exists(file)) throw Error(QStringLiteral("The database file already exists: %1").arg(file));
  const QString folder = QFileInfo(file).absolutePath();
  if (!QDir().mkpath(folder)) throw Error(QStringLiteral("Cannot create the folder %1").arg(folder));
  const ConnectionParams params = paramsFor(file);
  // The database is created before the try block, so a failure while creating it removes nothing;
  // only a failed schema script after creation deletes the new file.
  Connection::createDatabase(params, kCharset);
  try {
    Connection connection;
    connection.params() = params;
    connection.executeScript(embeddedFile(schemaScript));
  } catch (...) {
    QFile::remove(file);  // a half-made database is of no use and blocks the next attempt
    throw;
  }
}

void runScript(const QString& file, const QString& script) {
  // Checking first reports a wrong path as a missing file, before any connection is attempted.
  if (!QFileInfo::exists(file)) throw Error(QStringLiteral("The database file does not exist: %1").arg(file));
  Connection connection;
  connection.params() = paramsFor(file);
  connection.executeScript(embeddedFile(script));
}

// Caminho_Base_Dados of the demo installation: the absolute folder with a
// trailing "/".
QString baseFolder(const QString& folder) {
  // cleanPath drops a trailing slash and resolves "." and "..", so exactly one "/" is added:
  // "/tmp/demo" and "/tmp/demo/" both give "/tmp/demo/", while "/" stays "/".
  QString base = QDir::cleanPath(QDir(folder).absolutePath());
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  return base;
}

// The path resolver's head of a folder: the text up to and including its
// first "VELQ_8" (any letter case, written in upper case), or the whole
// text when it has none.
QString head(const QString& path) {
  const QString mark = QStringLiteral("VELQ_8");
  const qsizetype at = path.indexOf(mark, 0, Qt::CaseInsensitive);
  // Example: "/opt/velq_8/data/" has the mark at index 5, so the result is "/opt/" + "VELQ_8" =
  // "/opt/VELQ_8".
  if (at < 0) return path;
  return path.left(at) + mark;
}

QString yearText() { return QString::number(kDemoYear); }

void removeFile(const QString& file) {
  if (QFileInfo::exists(file) && !QFile::remove(file))
    throw Error(QStringLiteral("Cannot remove %1").arg(file));
}

void writeIni(const QString& file, const QString& folder) {
  QString text = embeddedFile(QStringLiteral("VELQ.INI"));
  // replace substitutes every occurrence; the folder goes in with its trailing "/", as baseFolder
  // gives it.
  text.replace(QStringLiteral("${ANO}"), yearText());
  text.replace(QStringLiteral("${PASTA}"), baseFolder(folder));
  // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
  // leaves no partial VELQ.INI.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
    throw Error(QStringLiteral("Cannot write %1").arg(file));
}

}  // namespace

QString embeddedFile(const QString& name) {
  // A function-local static runs the registration only on the first call, and C++ makes that first
  // call thread-safe.
  static const bool registered = (registerFixtureResources(), true);
  Q_UNUSED(registered);
  QFile file(QStringLiteral(":/tcera/database/") + name);
  // An unknown name fails to open and is raised as an Error instead of returning empty text.
  if (!file.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("No embedded file named %1").arg(name));
  return QString::fromUtf8(file.readAll());
}

void createAccountingDatabase(const QString& file) { createDatabase(file, QStringLiteral("velq_schema.sql")); }

void createReferenceDatabase(const QString& file) { createDatabase(file, QStringLiteral("pcasp_schema.sql")); }

void loadDemoData(const QString& accountingFile) { runScript(accountingFile, QStringLiteral("demo_data.sql")); }

void loadSectionData(const QString& accountingFile) {
  // This function lists the resource folder directly rather than going through embeddedFile, so it
  // must register the resources itself.
  static const bool registered = (registerFixtureResources(), true);
  Q_UNUSED(registered);
  // Sorting by name fixes the order the section scripts run in; when no file matches, nothing
  // runs.
  const QStringList scripts = QDir(QStringLiteral(":/tcera/database"))
                                  .entryList({QStringLiteral("demo_sections_*.sql")}, QDir::Files, QDir::Name);
  for (const QString& script : scripts) runScript(accountingFile, script);
}

void loadReferenceData(const QString& referenceFile) { runScript(referenceFile, QStringLiteral("pcasp_data.sql")); }

QString demoIniFile(const QString& folder) { return baseFolder(folder) + QStringLiteral("VELQ.INI"); }

QString demoAccountingDatabase(const QString& folder) {
  // Example: folder "/tmp/demo" gives "/tmp/demo/ARQ<year>/VELQ<year>.FDB"; the ARQ folder is made
  // later by createDatabase's mkpath.
  return baseFolder(folder) + QStringLiteral("ARQ") + yearText() + QStringLiteral("/VELQ") + yearText() +
         QStringLiteral(".FDB");
}

QString demoReferenceDatabase(const QString& folder) {
  QString tabdef = head(baseFolder(folder));
  // head cuts the path right after the mark, so the slash is added back. Example:
  // "/srv/VELQ_8/demo" gives "/srv/VELQ_8/TABDEF/TCE_PCASP.FDB". Without a mark, "/tmp/demo/" is
  // kept whole.
  if (!tabdef.endsWith(QLatin1Char('/'))) tabdef += QLatin1Char('/');
  return tabdef + QStringLiteral("TABDEF/TCE_PCASP.FDB");
}

QString createDemoInstallation(const QString& folder, Existing existing, Content content) {
  const QString ini = demoIniFile(folder);
  const QString accounting = demoAccountingDatabase(folder);
  const QString reference = demoReferenceDatabase(folder);

  // The files are checked in the order INI, accounting, reference. With Refuse the first existing
  // one throws before anything is deleted; with Replace each existing one is removed.
  for (const QString& file : {ini, accounting, reference}) {
    if (!QFileInfo::exists(file)) continue;
    if (existing == Existing::Refuse)
      throw ExistingFile(file);
    removeFile(file);
  }
  // Only the base folder is made here; the ARQ and TABDEF subfolders are made by createDatabase.
  if (!QDir().mkpath(baseFolder(folder))) throw Error(QStringLiteral("Cannot create the folder %1").arg(folder));

  // Each data script needs its database made first, and the INI is written once both databases are
  // complete.
  try {
    createAccountingDatabase(accounting);
    loadDemoData(accounting);
    if (content == Content::Full) loadSectionData(accounting);
    createReferenceDatabase(reference);
    loadReferenceData(reference);
    writeIni(ini, folder);
  } catch (...) {
    // Leave no half-made installation behind: the next attempt would refuse it.
    for (const QString& file : {ini, accounting, reference}) QFile::remove(file);
    throw;
  }
  return ini;
}

}  // namespace fixtures
