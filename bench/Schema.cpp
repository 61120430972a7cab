/*
 * Parses the CREATE TABLE statements of a schema script into tables of typed columns and primary
 * keys. The tables are kept in script order, with an index for lookup by upper-cased name.
 * accounting parses the embedded accounting schema once and shares it.
 */
#include "bench/Schema.h"

#include <QRegularExpression>

#include "database/Fixtures.h"
#include "platform/Errors.h"

namespace bench {

const ColumnDef* TableDef::column(const QString& name) const {
  for (const auto& c : columns)
    if (c.name == name) return &c;
  return nullptr;
}

Schema Schema::parse(const QString& script) {
  Schema s;
  // A table's body runs up to the first ")" followed by ";". columnLine reads one column per line:
  // a name, a type, an optional (length) or (precision, scale), then the rest of the line.
  static const QRegularExpression create(QStringLiteral(R"(CREATE\s+TABLE\s+(\w+)\s*\((.*?)\)\s*;)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression columnLine(QStringLiteral(R"(^\s*(\w+)\s+(\w+)(?:\s*\(\s*(\d+)(?:\s*,\s*(\d+))?\s*\))?(.*)$)"));
  static const QRegularExpression pk(QStringLiteral(R"(PRIMARY\s+KEY\s*\(([^)]*)\))"), QRegularExpression::CaseInsensitiveOption);
  // Drop comment lines first: they may hold parentheses and semicolons.
  QStringList kept;
  for (const QString& line : script.split(QLatin1Char('\n')))
    if (!line.trimmed().startsWith(QStringLiteral("--"))) kept << line;
  const QString text = kept.join(QLatin1Char('\n'));
  auto it = create.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    TableDef t;
    t.name = m.captured(1).toUpper();
    // Each body line is trimmed and loses one trailing comma, and blank lines are skipped.
    // CONSTRAINT lines give only primary-key columns, comma-separated and upper-cased, and any
    // other constraint is ignored.
    for (QString line : m.captured(2).split(QLatin1Char('\n'))) {
      line = line.trimmed();
      if (line.endsWith(QLatin1Char(','))) line.chop(1);
      if (line.isEmpty()) continue;
      if (line.startsWith(QStringLiteral("CONSTRAINT"), Qt::CaseInsensitive)) {
        const auto k = pk.match(line);
        if (k.hasMatch())
          for (const QString& c : k.captured(1).split(QLatin1Char(','))) t.primaryKey << c.trimmed().toUpper();
        continue;
      }
      const auto c = columnLine.match(line);
      // A line the column pattern cannot read, or a type outside the list below, stops the whole
      // parse with an error naming the table.
      if (!c.hasMatch()) throw platform::Error(QStringLiteral("Unreadable column of %1: %2").arg(t.name, line));
      ColumnDef col;
      col.name = c.captured(1).toUpper();
      const QString type = c.captured(2).toUpper();
      const QString rest = c.captured(5).toUpper();
      // Only text keeps a length and only NUMERIC or DECIMAL a scale: VARCHAR(60) gives length 60,
      // NUMERIC(15,2) gives scale 2, and NUMERIC(15) gives scale 0.
      if (type == QLatin1String("VARCHAR") || type == QLatin1String("CHAR")) {
        col.type = ColumnDef::Type::Text;
        col.length = c.captured(3).toInt();
      } else if (type == QLatin1String("INTEGER") || type == QLatin1String("SMALLINT") || type == QLatin1String("BIGINT")) {
        col.type = ColumnDef::Type::Integer;
      } else if (type == QLatin1String("NUMERIC") || type == QLatin1String("DECIMAL")) {
        col.type = ColumnDef::Type::Numeric;
        col.scale = c.captured(4).toInt();
      } else if (type == QLatin1String("DATE")) {
        col.type = ColumnDef::Type::Date;
      } else if (type == QLatin1String("TIMESTAMP")) {
        col.type = ColumnDef::Type::Timestamp;
      } else if (type == QLatin1String("BLOB")) {
        col.type = ColumnDef::Type::Blob;
      } else {
        throw platform::Error(QStringLiteral("Unknown column type %1 in %2").arg(type, t.name));
      }
      // IDENTITY anywhere in the text after the type marks the column as an identity.
      col.identity = rest.contains(QStringLiteral("IDENTITY"));
      t.columns.push_back(col);
    }
    // The index records the position the table is about to take. With a later table of the same
    // name, the later one answers lookups while both stay in the list.
    s.index_.insert(t.name, s.tables_.size());
    s.tables_.push_back(std::move(t));
  }
  return s;
}

const Schema& Schema::accounting() {
  // Parsed on first use and shared by every later call.
  static const Schema schema = parse(fixtures::embeddedFile(QStringLiteral("velq_schema.sql")));
  return schema;
}

// Lookup ignores case because stored names are upper-cased; an unknown table gives nullptr, and
// require throws instead.
const TableDef* Schema::table(const QString& name) const {
  const auto it = index_.find(name.toUpper());
  return it == index_.end() ? nullptr : &tables_[*it];
}

const TableDef& Schema::require(const QString& name) const {
  if (const TableDef* t = table(name)) return *t;
  throw platform::Error(QStringLiteral("The schema has no table %1").arg(name));
}

QStringList Schema::tableNames() const {
  QStringList out;
  for (const auto& t : tables_) out << t.name;
  return out;
}

}  // namespace bench
