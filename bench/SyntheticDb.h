#pragma once
// A synthetic accounting database for one fiscal year, made to measure the
// generation: many journal lines in one month, spread over every select of
// the generation's queries (each select of the two journal-entry queries and
// of every posting section gets its share), grouped into entries of a few
// lines, over several entities, with the December closing lines and the rows
// the lines join (commitments, allocations, suppliers, bank accounts,
// revenue, accounts of the chart). The file has the production schema with
// its indexes, whose statistics are brought up to date after the load.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "database/Fixtures.h"
#include "platform/db/Value.h"
#include "xmlgen/PostingSections.h"

namespace platform::db { class Connection; }

namespace bench {

struct GeneratorOptions {
  QString file;                  // the database file to create; must not exist
  qint64 lines = 200000;         // journal lines of the month
  int month = 12;                // the month (1..12)
  int year = fixtures::kDemoYear;
  int entities = 4;              // entity 1 holds about 40% of the entries
  qint64 closingLines = -1;      // December closing lines; -1: lines / 20
  qint64 otherMonthLines = -1;   // lines in the other eleven months; -1: lines / 10
  unsigned seed = 2024;
  // The posting sections whose queries the lines must meet.
  const std::vector<xmlgen::PostingSection>* sections = nullptr;  // nullptr: all of them
  std::function<void(const QString&)> log;  // progress lines (optional)
};

// A select for which no line could be made, with the reasons.
struct UncoveredSelect {
  QString query;
  int select = 0;
  QStringList problems;
  QString text;
};

struct GeneratorReport {
  int selects = 0;   // selects of all the queries
  int shapes = 0;    // line shapes found for them
  std::vector<UncoveredSelect> uncovered;
  qint64 lines = 0;            // journal lines written (all months)
  qint64 monthLines = 0;       // of them in the month
  qint64 closingLines = 0;     // of them closing lines in December
  qint64 entries = 0;
  qint64 referenceRows = 0;    // rows of the joined tables
  qint64 failedChecks = 0;     // lines that do not meet their own select (should be 0)
  qint64 milliseconds = 0;
};

// Creates and fills the database. Raises platform::Error on failure (the
// half-made file is removed).
GeneratorReport generateDatabase(const GeneratorOptions& options);

// The month, year and line count a generated database was made with (stored
// in its settings table); month 0 when the file was not made by
// generateDatabase.
struct GeneratedParameters {
  int month = 0;
  int year = 0;
  qint64 lines = 0;
  int entities = 0;
};
GeneratedParameters generatedParameters(platform::db::Connection& connection);

// The rows each select of the generation's queries finds in the database,
// for a month and every entity: a select with none is not covered.
struct SelectCoverage {
  QString query;
  int select = 0;
  qint64 rows = 0;
};
std::vector<SelectCoverage> selectCoverage(platform::db::Connection& connection, int month,
                                           const std::vector<xmlgen::PostingSection>& sections);

}  // namespace bench
