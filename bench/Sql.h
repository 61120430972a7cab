#pragma once
// Just enough SQL to read the generation's own queries: the selects of a
// UNION with their FROM/JOIN clauses, WHERE conditions and select lists, an
// evaluator of those conditions over rows held in memory (SQL's three-valued
// logic, LIKE, the string functions the queries use), and the conditions in
// disjunctive form. The synthetic database derives its journal lines from
// them, so that each select of every query finds rows.
#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/db/Value.h"

namespace bench::sql {

// A value of a row or of an expression: NULL, text, an exact number kept in
// hundredths (every number of the schema and the queries has at most two
// decimals), or a date.
struct Value {
  enum class Kind { Null, Text, Number, Date };
  Kind kind = Kind::Null;
  QString text;
  qint64 hundredths = 0;
  QDate date;

  static Value null() { return {}; }
  static Value ofText(const QString& t) { return {Kind::Text, t, 0, {}}; }
  static Value ofInteger(qint64 v) { return {Kind::Number, {}, v * 100, {}}; }
  static Value ofHundredths(qint64 h) { return {Kind::Number, {}, h, {}}; }
  static Value ofDate(const QDate& d) { return d.isValid() ? Value{Kind::Date, {}, 0, d} : Value{}; }

  bool isNull() const { return kind == Kind::Null; }
  // Text of the value as SQL would cast it ("12.50", "2024-05-03").
  QString asText() const;
  friend bool operator==(const Value&, const Value&) = default;
};

struct Expr;
using ExprPtr = std::shared_ptr<const Expr>;

struct Expr {
  enum class Kind {
    Literal,  // value
    Column,   // alias.column (both upper case; alias empty when unqualified)
    Call,     // name(args): UPPER, LOWER, TRIM, COALESCE, SUBSTRING(x, from[, for]),
              // EXTRACT(part literal, x), REPLACE, CHAR_LENGTH, CAST(x), SUM, ...
    Concat,   // args[0] || args[1]
    Arith,    // name in + - * /
    Compare,  // name in = <> < > <= >=
    Like,     // args[0] [NOT] LIKE args[1]
    In,       // args[0] [NOT] IN (args[1..])
    IsNull,   // args[0] IS [NOT] NULL
    Between,  // args[0] [NOT] BETWEEN args[1] AND args[2]
    And,
    Or,
    Not,
    Case,     // CASE WHEN c THEN v ... [ELSE v] END: args = c1, v1, c2, v2, ..., [else]
    IsTruth,  // (condition) IS [NOT] TRUE / FALSE / UNKNOWN: name is the truth value
  };
  Kind kind = Kind::Literal;
  QString name;
  QString alias;
  QString column;
  Value value;
  bool negated = false;  // NOT LIKE, NOT IN, IS NOT NULL, NOT BETWEEN
  bool hasElse = false;  // Case
  std::vector<ExprPtr> args;
};

// A failure to read a query text.
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Join {
  bool left = false;
  QString table;  // upper case
  QString alias;  // upper case
  ExprPtr on;
};

// One select of a query.
struct Select {
  QString table;  // FROM table and alias, upper case
  QString alias;
  std::vector<Join> joins;
  ExprPtr where;                 // null without WHERE
  std::vector<ExprPtr> columns;  // the select list
  QString text;                  // the select's own text, '?' markers kept
  std::vector<platform::db::Value> params;  // its markers' values
};

// Reads "select ... union select ... [order by ...]". The '?' markers take
// the values of `params` in order (they become literals in the parsed
// conditions). Raises ParseError.
std::vector<Select> parseQuery(const QString& sql, const std::vector<platform::db::Value>& params = {});

// A number written as SQL writes it ("12", "-0.50"); nullopt when the text
// is not one or has more than two decimals that are not zero.
std::optional<Value> parseNumber(const QString& text);

// Parses one condition (no markers).
ExprPtr parseCondition(const QString& text);

// Where the evaluator finds a column's value; a joined row that does not
// exist reads as NULL in every column.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual Value column(const QString& alias, const QString& column) const = 0;
};

enum class Truth { False, True, Unknown };

Value evaluate(const Expr& e, const RowSource& rows);
Truth test(const Expr& e, const RowSource& rows);

// SQL LIKE with % and _, no escape character; case-sensitive.
bool like(const QString& text, const QString& pattern);

// A predicate, possibly negated (NOT pushed down to the predicates).
struct Atom {
  const Expr* predicate = nullptr;
  bool negated = false;
};
using Term = std::vector<Atom>;

// The condition as an OR of ANDs of predicates, at most `limit` terms (the
// first ones in the order the ORs are written).
std::vector<Term> disjunctiveTerms(const Expr& condition, std::size_t limit = 64);

// The WHEN conditions of every CASE in an expression, outermost first.
void caseConditions(const Expr& e, std::vector<const Expr*>& out);

}  // namespace bench::sql
