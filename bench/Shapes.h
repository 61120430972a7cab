#pragma once
// Line shapes: for one select of a generation query, journal lines (with the
// rows their joins reach) that the select takes. Each OR of the select's
// conditions gives its own shape where it can (the debit line and the credit
// line of an event, the ordinary and the reversed entry), and each CASE of
// its select list adds one where the case's test holds (the kinds of
// commitment, the kinds of detail account of the closing). A value no
// condition decides comes from the column hints.
//
// Every shape is checked against the select's own conditions before it is
// kept; a select none of whose terms can be met reports why.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "bench/Schema.h"
#include "bench/Sql.h"

namespace bench {

// One row of a shape: the journal line (row 0) or a row a join reaches.
struct ShapeRow {
  QString table;
  bool outer = false;    // reached only through LEFT joins
  bool present = true;   // a LEFT-joined row may be absent
  QHash<QString, sql::Value> values;  // columns set
  QSet<QString> decided;              // columns a condition decides
  QSet<QString> varying;              // columns whose hint changes with the row number
};

// Columns that a join makes equal: one key value for all of them.
struct KeyLink {
  enum class Mode { Decided, Fresh, Null };
  std::vector<std::pair<int, QString>> members;  // (row, column)
  Mode mode = Mode::Fresh;
  QString sequence;  // Fresh: the key sequence it draws from ("DESPES.PKEMP")
  bool text = false;
};

struct Shape {
  int select = -1;
  QString origin;  // "term 2", "case 1"
  std::vector<ShapeRow> rows;
  QHash<QString, int> aliasRow;  // alias -> row
  std::vector<KeyLink> keys;
  QString signature;
};

// Rows whose key a condition decides (an account of the chart that a prefix
// names) are shared by every shape that needs them; a shape that needs such
// a row with other values gets another key (the next account under the
// prefix).
struct SharedRow {
  QString table;
  QHash<QString, sql::Value> values;
  QSet<QString> decided;
};

class SharedRows {
 public:
  // Adds the row, or checks it against the one with its key: answers false
  // when they differ in a decided column.
  bool take(const TableDef& table, const ShapeRow& row);
  const SharedRow* find(const QString& table, const QString& key) const;
  bool contains(const QString& table, const QString& key) const { return find(table, key) != nullptr; }
  void add(const QString& table, const QString& key, SharedRow row);
  const std::vector<std::pair<QString, SharedRow>>& rows() const { return rows_; }

  static QString keyOf(const TableDef& table, const QHash<QString, sql::Value>& values);

 private:
  std::vector<std::pair<QString, SharedRow>> rows_;  // (key, row) in the order taken
  QHash<QString, std::size_t> index_;                // table + key -> rows_
};

struct SolveContext {
  const Schema& schema;
  int year = 2024;
  int month = 1;                  // month of a line's date where no condition decides it
  SharedRows* shared = nullptr;   // rows shared between shapes (optional)
};

struct SelectShapes {
  std::vector<Shape> shapes;
  QStringList problems;  // why terms found no row (only when no shape was found)
};

SelectShapes solveSelect(const sql::Select& select, int index, const SolveContext& ctx, std::size_t maxShapes = 8);

// The select's conditions (WHERE and join conditions) hold for these rows.
bool holds(const sql::Select& select, const Schema& schema, const std::vector<ShapeRow>& rows,
           const QHash<QString, int>& aliasRow);

// A value read from a hint's text for a column of the schema.
sql::Value hintValue(const ColumnDef& column, const QString& text);

}  // namespace bench
