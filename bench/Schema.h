#pragma once
// The tables and columns of the accounting database as its schema script
// declares them: what the synthetic database may fill, with each column's
// kind and width and each table's primary key.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace bench {

struct ColumnDef {
  enum class Type { Text, Integer, Numeric, Date, Timestamp, Blob };
  QString name;  // upper case
  Type type = Type::Text;
  int length = 0;  // characters of a text column
  int scale = 0;   // decimals of a numeric column
  bool identity = false;
};

struct TableDef {
  QString name;  // upper case
  std::vector<ColumnDef> columns;
  QStringList primaryKey;
  const ColumnDef* column(const QString& name) const;
};

class Schema {
 public:
  // Reads the CREATE TABLE statements of a schema script; raises
  // platform::Error on a column type it does not know.
  static Schema parse(const QString& script);
  // The accounting database's own schema (the embedded script).
  static const Schema& accounting();

  const TableDef* table(const QString& name) const;
  const TableDef& require(const QString& name) const;  // raises platform::Error
  QStringList tableNames() const;

 private:
  std::vector<TableDef> tables_;
  QHash<QString, std::size_t> index_;
};

}  // namespace bench
