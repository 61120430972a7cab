#pragma once
// Database scripts and the demo installation.
//
// The two Firebird databases the module works on: the fiscal year's
// accounting database (ARQ<year>/VELQ<year>.FDB) and the chart reference
// database (TABDEF/TCE_PCASP.FDB). Their schemas, the reference rows and a
// demo data set are SQL scripts compiled into the library; the functions
// below create the files with the database layer. Every failure raises a
// platform::Error (platform::db::DriverError for the database's own).
#include <QString>

#include "platform/Errors.h"

namespace fixtures {

// Fiscal year of the demo data set.
inline constexpr int kDemoYear = 2024;

// The text of an embedded script: "velq_schema.sql", "demo_data.sql",
// "pcasp_schema.sql", "pcasp_data.sql"; the configuration template
// "VELQ.INI". Raises platform::Error for an unknown name.
QString embeddedFile(const QString& name);

// Creates an accounting database with the schema and no rows. The file must
// not exist; its folder is created when missing.
void createAccountingDatabase(const QString& file);

// Creates a chart reference database with the schema and no rows.
void createReferenceDatabase(const QString& file);

// Adds the demo rows (client, entities, chart, journal lines, ...) to an
// accounting database made by createAccountingDatabase.
void loadDemoData(const QString& accountingFile);
// Adds, after the demo rows, the journal lines that give every posting branch
// rows of its own (scripts "demo_sections_*.sql", in name order).
void loadSectionData(const QString& accountingFile);

// Adds the reference rows (states, national expense table, rules of the
// default rule set, ...) to a reference database made by
// createReferenceDatabase.
void loadReferenceData(const QString& referenceFile);

enum class Existing { Refuse, Replace };

// A file of the installation is there already and Existing::Refuse was
// asked: nothing was written. file() is the first one found.
class ExistingFile : public platform::Error {
 public:
  explicit ExistingFile(const QString& file)
      : platform::Error(QStringLiteral("%1 already exists; it is replaced only on request").arg(file)), file_(file) {}
  const QString& file() const { return file_; }

 private:
  QString file_;
};
// Base: the demo rows alone; Full: also the per-branch journal lines.
enum class Content { Base, Full };

// Where the demo installation in `folder` keeps its files, as the path
// resolver finds them from the installation's VELQ.INI without a server:
// the accounting database under Caminho_Base_Dados + "ARQ" + year, the
// reference database under the head of Caminho_Base_Dados (the path up to
// its first "VELQ_8", or all of it) + "/TABDEF/".
QString demoIniFile(const QString& folder);
QString demoAccountingDatabase(const QString& folder);
QString demoReferenceDatabase(const QString& folder);

// Lays out a complete demo installation in `folder` (created when missing):
// VELQ.INI, the accounting database with schema and demo rows, and the
// reference database with schema and reference rows. With Existing::Refuse
// an existing database file stops it before anything is written; with
// Existing::Replace existing files are deleted first. Answers the path of
// VELQ.INI.
QString createDemoInstallation(const QString& folder, Existing existing = Existing::Refuse,
                               Content content = Content::Full);

}  // namespace fixtures
