/*
 * Turns a parsed select into shapes: values for the row of the base table and of each joined table
 * that make the select's WHERE and ON conditions hold. layoutOf gives one row per distinct table
 * instance and groups the columns that ON equalities make equal. solveSelect splits the conditions
 * into disjunctive terms, plus terms for CASE tests, and calls solveTerm on each. solveTerm fills
 * rows from hint defaults, tries candidate values column by column, sets join keys, and checks the
 * result through the same evaluator. When a row's key is fully decided, SharedRows keeps one copy
 * of it for all shapes. Retries with new variants give padded text new digits, and signatures drop
 * duplicate shapes.
 */
#include "bench/Shapes.h"

#include <QMap>
#include <algorithm>
#include <functional>

#include "bench/Hints.h"

namespace bench {

using sql::Expr;
using sql::Value;

namespace {

// ---- rows of a shape as the evaluator sees them ------------------------------

class Rows : public sql::RowSource {
 public:
  // Keeps references, not copies, to the rows and alias map, so the evaluator sees values that
  // solveTerm writes into sh.rows after this object is built.
  Rows(const Schema& schema, const std::vector<ShapeRow>& rows, const QHash<QString, int>& aliasRow,
       const QString& baseAlias)
      : schema_(schema), rows_(rows), aliasRow_(aliasRow), base_(baseAlias) {}
  Value column(const QString& alias, const QString& column) const override {
    // An unqualified column belongs to the base alias; an alias missing from the map becomes -1
    // and raises a ParseError.
    const int i = aliasRow_.value(alias.isEmpty() ? base_ : alias, -1);
    if (i < 0) throw sql::ParseError(QStringLiteral("unknown alias %1").arg(alias).toStdString());
    const ShapeRow& r = rows_[std::size_t(i)];
    const TableDef* t = schema_.table(r.table);
    // RDB$DB_KEY is accepted for any table even though the schema lists no such column.
    if (!t || (!t->column(column) && column != QLatin1String("RDB$DB_KEY")))
      throw sql::ParseError(QStringLiteral("no column %1 in %2").arg(column, r.table).toStdString());
    // A row marked absent (an unmatched LEFT JOIN) reads every column as NULL.
    if (!r.present) return Value::null();
    return r.values.value(column);
  }

 private:
  const Schema& schema_;
  const std::vector<ShapeRow>& rows_;
  const QHash<QString, int>& aliasRow_;
  QString base_;
};

// Stands in for "no row at all": any column reference throws, so only expressions built from
// literals and functions can evaluate.
class NoRows : public sql::RowSource {
 public:
  Value column(const QString&, const QString&) const override { throw sql::ParseError("not a constant"); }
};

// Returns the expression's value if it folds without reading a column; any ParseError, including
// NoRows' throw, gives nullopt.
std::optional<Value> constant(const Expr& e) {
  try {
    return sql::evaluate(e, NoRows());
  } catch (const sql::ParseError&) {
    return std::nullopt;
  }
}

// A negated atom holds only when the test is False, so an Unknown (NULL) result meets neither
// form; an unreadable predicate counts as not holding.
bool atomHolds(const sql::Atom& a, const sql::RowSource& rows) {
  try {
    const sql::Truth t = sql::test(*a.predicate, rows);
    return a.negated ? t == sql::Truth::False : t == sql::Truth::True;
  } catch (const sql::ParseError&) {
    return false;
  }
}

// Only True counts; Unknown and evaluation errors both fail the condition.
bool conditionHolds(const Expr& e, const sql::RowSource& rows) {
  try {
    return sql::test(e, rows) == sql::Truth::True;
  } catch (const sql::ParseError&) {
    return false;
  }
}

// ---- what a predicate asks of one column ------------------------------------------

struct Target {
  QString alias;
  QString column;
  // Set only by UPPER, so candidates are upper-cased; LOWER, TRIM, CAST and COALESCE are looked
  // through without a flag.
  bool upper = false;
  int prefixLength = 0;  // SUBSTRING(x FROM 1 FOR n)
  bool month = false;    // EXTRACT(MONTH FROM x)
};

// Strips wrapper functions to find the column a predicate tests, e.g. UPPER(TRIM(a.NAME)) gives
// alias a, column NAME, upper true; anything else yields nullopt.
std::optional<Target> peel(const Expr& e) {
  using K = Expr::Kind;
  if (e.kind == K::Column) return Target{e.alias, e.column};
  if (e.kind != K::Call || e.args.empty()) return std::nullopt;
  const QString& fn = e.name;
  if (fn == QLatin1String("UPPER") || fn == QLatin1String("LOWER") || fn == QLatin1String("TRIM") ||
      fn == QLatin1String("CAST") || fn == QLatin1String("COALESCE")) {
    auto t = peel(*e.args[0]);
    if (t && fn == QLatin1String("UPPER")) t->upper = true;
    return t;
  }
  if (fn == QLatin1String("SUBSTRING")) {
    const auto from = e.args.size() > 1 ? constant(*e.args[1]) : std::nullopt;
    // Numbers are held in hundredths, so 100 means a start of 1; only prefixes from the first
    // character are understood.
    if (!from || from->kind != Value::Kind::Number || from->hundredths != 100) return std::nullopt;
    auto t = peel(*e.args[0]);
    if (t && e.args.size() > 2) {
      const auto n = constant(*e.args[2]);
      if (!n || n->kind != Value::Kind::Number) return std::nullopt;
      // FOR 4 arrives as 400 and becomes prefixLength 4; without a FOR argument prefixLength stays
      // 0.
      t->prefixLength = int(n->hundredths / 100);
    }
    return t;
  }
  // The first EXTRACT argument carries the field name in its value text; only MONTH is recognised.
  if (fn == QLatin1String("EXTRACT") && e.args.size() == 2 && e.args[0]->value.text == QLatin1String("MONTH")) {
    auto t = peel(*e.args[1]);
    if (t) t->month = true;
    return t;
  }
  return std::nullopt;
}

// A predicate on one column against constants.
struct Ask {
  sql::Atom atom;
  Target target;
  // For a Compare the operator already has the atom's NOT and any side swap folded in.
  QString op;                // Compare: operator as the column sees it; "LIKE", "IN", "NULL", "BETWEEN"
  bool negated = false;      // NOT LIKE, NOT IN, IS NOT NULL, NOT BETWEEN
  // The constant operands: one for a comparison, the pattern for LIKE, the list for IN, two bounds
  // for BETWEEN.
  std::vector<Value> values;
};

// Used when the column is on the right: 5 < x is read as x > 5; = and <> need no change.
QString mirrored(const QString& op) {
  if (op == QLatin1String("<")) return QStringLiteral(">");
  if (op == QLatin1String(">")) return QStringLiteral("<");
  if (op == QLatin1String("<=")) return QStringLiteral(">=");
  if (op == QLatin1String(">=")) return QStringLiteral("<=");
  return op;
}

// Operator for NOT applied to a comparison, e.g. NOT x < 5 becomes x >= 5; any operator not
// listed, which leaves "<=", maps to ">".
QString inverted(const QString& op) {
  if (op == QLatin1String("=")) return QStringLiteral("<>");
  if (op == QLatin1String("<>")) return QStringLiteral("=");
  if (op == QLatin1String("<")) return QStringLiteral(">=");
  if (op == QLatin1String(">=")) return QStringLiteral("<");
  if (op == QLatin1String(">")) return QStringLiteral("<=");
  return QStringLiteral(">");
}

// Accepts an atom only if one side peels to a column and every other operand is a constant;
// otherwise nullopt and the atom is left to the final check.
std::optional<Ask> askOf(const sql::Atom& atom) {
  using K = Expr::Kind;
  const Expr& p = *atom.predicate;
  Ask a;
  a.atom = atom;
  if (p.kind == K::Compare) {
    auto t = peel(*p.args[0]);
    auto v = constant(*p.args[1]);
    QString op = p.name;
    // Column on the right: try the swapped reading and mirror the operator.
    if (!t || !v) {
      t = peel(*p.args[1]);
      v = constant(*p.args[0]);
      op = mirrored(op);
    }
    if (!t || !v) return std::nullopt;
    a.target = *t;
    a.op = atom.negated ? inverted(op) : op;
    a.values = {*v};
    return a;
  }
  if (p.kind == K::Like || p.kind == K::In || p.kind == K::IsNull || p.kind == K::Between) {
    auto t = peel(*p.args[0]);
    if (!t) return std::nullopt;
    // Every operand after the first must fold to a constant: the LIKE pattern, the IN list or the
    // BETWEEN bounds.
    for (std::size_t i = 1; i < p.args.size(); ++i) {
      auto v = constant(*p.args[i]);
      if (!v) return std::nullopt;
      a.values.push_back(*v);
    }
    a.target = *t;
    a.op = p.kind == K::Like ? QStringLiteral("LIKE")
           : p.kind == K::In ? QStringLiteral("IN")
           : p.kind == K::IsNull ? QStringLiteral("NULL")
                                 : QStringLiteral("BETWEEN");
    // The predicate's own NOT and the atom's NOT cancel: NOT (x NOT IN (...)) ends as a plain IN.
    a.negated = p.negated != atom.negated;
    return a;
  }
  return std::nullopt;
}

bool hasWildcard(const QString& s) { return s.contains(QLatin1Char('%')) || s.contains(QLatin1Char('_')); }

// The values a column may take to meet its predicates, best first; each with
// whether a condition decided it.
struct Candidate {
  Value value;
  bool decided;
};

// Cuts text to the column's declared width; a length of 0 leaves it whole.
Value fitted(const ColumnDef& col, Value v) {
  if (v.kind == Value::Kind::Text && col.type == ColumnDef::Type::Text && col.length > 0 && v.text.size() > col.length)
    v.text.truncate(col.length);
  return v;
}

// Converts a candidate to the column's kind: text stays text, an unparsable number becomes NULL,
// and dates are read as ISO text.
Value asColumnValue(const ColumnDef& col, const Value& v) {
  if (v.isNull()) return v;
  switch (col.type) {
    case ColumnDef::Type::Text:
    case ColumnDef::Type::Blob: return fitted(col, Value::ofText(v.asText()));
    case ColumnDef::Type::Integer:
    case ColumnDef::Type::Numeric: {
      if (v.kind == Value::Kind::Number) return v;
      const auto n = sql::parseNumber(v.asText());
      return n ? *n : Value::null();
    }
    case ColumnDef::Type::Date:
    case ColumnDef::Type::Timestamp:
      if (v.kind == Value::Kind::Date) return v;
      return Value::ofDate(QDate::fromString(v.asText(), Qt::ISODate));
  }
  return v;
}

// Gathers what the column's asks want, then emits candidates in order: NULL if IS NULL is asked,
// exact values, month dates, built text, the current value, numeric bounds, the hint filler, a
// plain default, and NULL last. Only values derived from conditions are marked decided.
std::vector<Candidate> candidates(const ColumnDef& col, const ColumnHint* hint, const Value& current,
                                  const std::vector<const Ask*>& asks, const SolveContext& ctx, int variant) {
  std::vector<Candidate> out;
  auto add = [&](const Value& v, bool decided) { out.push_back({asColumnValue(col, v), decided}); };
  // One UPPER anywhere among the column's asks makes all built text upper case.
  bool wantsNull = false, upper = false;
  QStringList prefixes, contains;
  std::vector<Value> equals;
  std::vector<qint64> bounds;
  std::vector<int> months;
  for (const Ask* a : asks) {
    upper = upper || a->target.upper;
    const Target& t = a->target;
    if (a->op == QLatin1String("NULL")) {
      if (!a->negated) wantsNull = true;
    } else if (a->op == QLatin1String("=") || (a->op == QLatin1String("IN") && !a->negated)) {
      for (const Value& v : a->values) {
        // EXTRACT(MONTH) = 3 arrives as 300 and gives month 3; a value at least as long as a
        // SUBSTRING prefix is kept as a prefix.
        if (t.month && v.kind == Value::Kind::Number) months.push_back(int(v.hundredths / 100));
        else if (t.prefixLength > 0 && v.asText().size() >= t.prefixLength) prefixes << v.asText();
        else equals.push_back(v);
      }
    } else if (a->op == QLatin1String("LIKE") && !a->negated && !a->values.empty()) {
      const QString p = a->values[0].asText();
      // The pattern without its first and last characters; used only for the %text% form.
      const QString inner = p.mid(1, p.size() - 2);
      // LIKE 'AB' is exact, 'AB%' is prefix AB, '%AB%' is contains AB; any other pattern drops %
      // and turns _ into X, so 'A_C%D' becomes 'AXCD'.
      if (!hasWildcard(p)) equals.push_back(Value::ofText(p));
      else if (p.endsWith(QLatin1Char('%')) && !hasWildcard(p.left(p.size() - 1))) prefixes << p.left(p.size() - 1);
      else if (p.size() >= 2 && p.startsWith(QLatin1Char('%')) && p.endsWith(QLatin1Char('%')) && !hasWildcard(inner))
        contains << inner;
      else equals.push_back(Value::ofText(QString(p).remove(QLatin1Char('%')).replace(QLatin1Char('_'), QLatin1Char('X'))));
    } else if (a->op == QLatin1String("BETWEEN") && !a->negated) {
      // Each numeric BETWEEN bound is itself a value that meets the range.
      for (const Value& v : a->values)
        if (v.kind == Value::Kind::Number) bounds.push_back(v.hundredths);
    } else if (a->values.size() == 1 && a->values[0].kind == Value::Kind::Number) {
      const qint64 v = a->values[0].hundredths;
      // Strict bounds step one unit (100 hundredths) inside: x > 5 gives 6, x < 5 gives 4; <> adds
      // no bound.
      if (a->op == QLatin1String(">")) bounds.push_back(v + 100);
      else if (a->op == QLatin1String("<")) bounds.push_back(v - 100);
      else if (a->op == QLatin1String(">=") || a->op == QLatin1String("<=")) bounds.push_back(v);
    }
  }
  if (wantsNull) add(Value::null(), true);
  for (const Value& v : equals) add(v, true);
  for (int m : months) {
    // A month becomes the 15th of that month in the context's year.
    const int day = std::min(15, QDate(ctx.year, m, 1).daysInMonth());
    add(Value::ofDate(QDate(ctx.year, m, day)), true);
  }
  if (!prefixes.isEmpty() || !contains.isEmpty()) {
    // The longest prefix is the base; contains strings it lacks are appended after a space, so
    // prefix AB with contains XY gives 'AB XY'.
    QString longest;
    for (const QString& p : prefixes)
      if (p.size() > longest.size()) longest = p;
    QString built = longest;
    for (const QString& c : contains)
      if (!built.contains(c)) built += (built.isEmpty() ? QString() : QStringLiteral(" ")) + c;
    // Pads to the hint width with the variant's digits: padTo 8, built 'AB' and variant 7 give
    // 'AB000007'; a retry with another variant yields another key.
    if (hint && hint->padTo > 0 && contains.isEmpty() && built.size() < hint->padTo) {
      const int room = hint->padTo - int(built.size());
      built += QString::number(variant).rightJustified(room, QLatin1Char('0')).right(room);
    }
    // A prose hint's completed text is tried first, the bare built text second.
    if (hint && hint->prose && hint->value) {
      const QString completed = built + QLatin1Char(' ') + expandHint(hint->value, 1);
      add(Value::ofText(upper ? completed.toUpper() : completed), true);
    }
    add(Value::ofText(upper ? built.toUpper() : built), true);
  }
  // The current value, normally the hint default, is tried as is and is not marked decided, so it
  // is not converted or fixed for joins.
  if (!current.isNull()) out.push_back({current, false});
  for (qint64 b : bounds) add(Value::ofHundredths(b), true);
  if (hint && hint->filler) add(Value::ofText(expandHint(hint->filler, 1)), false);
  switch (col.type) {
    case ColumnDef::Type::Text:
    case ColumnDef::Type::Blob: add(Value::ofText(QStringLiteral("1")), false); break;
    case ColumnDef::Type::Integer:
    case ColumnDef::Type::Numeric: add(Value::ofInteger(1), false); break;
    case ColumnDef::Type::Date:
    case ColumnDef::Type::Timestamp: add(Value::ofDate(QDate(ctx.year, ctx.month, 1)), false); break;
  }
  // NULL is the last resort unless IS NULL already put it first.
  if (!wantsNull) add(Value::null(), false);
  return out;
}

// ---- the select's rows and join keys -----------------------------------------

struct Layout {
  // Index 0 is the base table; later rows are joined tables, and several aliases may share one
  // row.
  std::vector<ShapeRow> rows;
  // Maps each alias to the index of its row in rows.
  QHash<QString, int> aliasRow;
  // Classes of columns a join makes equal: (row, column) members.
  std::vector<std::vector<std::pair<int, QString>>> classes;
  // Non-equality ON parts; solveSelect folds them into the terms to solve.
  std::vector<const Expr*> joinConditions;  // non-equality parts of the ON clauses
};

// Flattens nested ANDs into their conjuncts, left to right.
void conjuncts(const Expr& e, std::vector<const Expr*>& out) {
  if (e.kind == Expr::Kind::And) {
    conjuncts(*e.args[0], out);
    conjuncts(*e.args[1], out);
  } else {
    out.push_back(&e);
  }
}

// Finds the select's distinct rows and the classes of columns that ON clauses set equal, linking
// "ALIAS.COLUMN" names with a union-find.
Layout layoutOf(const sql::Select& s, const Schema& schema) {
  Layout l;
  // Union-find over "ALIAS.COLUMN".
  QHash<QString, QString> parent;
  // A name absent from parent is its own root; lookups compress the path to the root.
  std::function<QString(const QString&)> find = [&](const QString& x) -> QString {
    const QString p = parent.value(x, x);
    if (p == x) return x;
    const QString r = find(p);
    parent[x] = r;
    return r;
  };
  auto unite = [&](const QString& a, const QString& b) {
    const QString ra = find(a), rb = find(b);
    if (ra != rb) parent[ra] = rb;
  };
  auto ref = [](const QString& alias, const QString& column) { return alias + QLatin1Char('.') + column; };

  for (const auto& j : s.joins) {
    std::vector<const Expr*> parts;
    conjuncts(*j.on, parts);
    for (const Expr* p : parts) {
      // Only column = column parts become key links; anything else, such as a column against a
      // constant, stays a condition to solve.
      if (p->kind == Expr::Kind::Compare && p->name == QLatin1String("=") &&
          p->args[0]->kind == Expr::Kind::Column && p->args[1]->kind == Expr::Kind::Column) {
        const auto& a = *p->args[0];
        const auto& b = *p->args[1];
        // An unqualified left column is taken as the joined alias, an unqualified right one as the
        // base alias.
        unite(ref(a.alias.isEmpty() ? j.alias : a.alias, a.column), ref(b.alias.isEmpty() ? s.alias : b.alias, b.column));
      } else {
        l.joinConditions.push_back(p);
      }
    }
  }

  ShapeRow base;
  base.table = s.table;
  l.rows.push_back(base);
  l.aliasRow.insert(s.alias, 0);
  std::vector<QString> rowAlias = {s.alias};
  for (const auto& j : s.joins) {
    // Two aliases of one table whose keys the joins make equal are one row.
    int same = -1;
    const TableDef* t = schema.table(j.table);
    // A later alias of a table whose every primary key column is in the same class as an earlier
    // row's is that row, e.g. two joins of one table both on l.ACC; the base row is never merged.
    if (t && !t->primaryKey.isEmpty()) {
      for (std::size_t r = 1; r < l.rows.size() && same < 0; ++r) {
        if (l.rows[r].table != j.table) continue;
        bool all = true;
        for (const QString& k : t->primaryKey)
          if (find(ref(j.alias, k)) != find(ref(rowAlias[r], k))) all = false;
        if (all) same = int(r);
      }
    }
    if (same >= 0) {
      l.aliasRow.insert(j.alias, same);
      // A merged row stays outer only while every join naming it is LEFT.
      l.rows[std::size_t(same)].outer = l.rows[std::size_t(same)].outer && j.left;
      continue;
    }
    ShapeRow r;
    r.table = j.table;
    r.outer = j.left;
    l.aliasRow.insert(j.alias, int(l.rows.size()));
    l.rows.push_back(r);
    rowAlias.push_back(j.alias);
  }

  // Groups each linked name by its root; a QMap keeps the class order fixed, and names whose alias
  // has no row are skipped.
  QMap<QString, std::vector<std::pair<int, QString>>> byRoot;
  for (auto it = parent.constBegin(); it != parent.constEnd(); ++it) {
    for (const QString& x : {it.key(), it.value()}) {
      const qsizetype dot = x.indexOf(QLatin1Char('.'));
      const int row = l.aliasRow.value(x.left(dot), -1);
      if (row < 0) continue;
      const std::pair<int, QString> m{row, x.mid(dot + 1)};
      auto& members = byRoot[find(x)];
      if (std::find(members.begin(), members.end(), m) == members.end()) members.push_back(m);
    }
  }
  for (auto& members : byRoot)
    if (members.size() > 1) l.classes.push_back(members);
  return l;
}

// ---- one term -------------------------------------------------------------------------

struct Attempt {
  std::optional<Shape> shape;
  // Why no shape was found, set whenever shape is empty.
  QString problem;
};

// Solves one conjunction of atoms: hint defaults, then per-column candidates, then the debit or
// credit rule, join keys and row presence, then a full check and signature. The first failure
// returns with a problem.
Attempt solveTerm(const sql::Select& s, int index, const Layout& layout, const sql::Term& term,
                  const std::vector<const Expr*>& checks, const SolveContext& ctx, int variant) {
  Attempt at;
  Shape sh;
  sh.select = index;
  sh.rows = layout.rows;
  sh.aliasRow = layout.aliasRow;
  const Rows rows(ctx.schema, sh.rows, sh.aliasRow, s.alias);

  // Defaults from the hints.
  for (auto& r : sh.rows) {
    const TableDef* t = ctx.schema.table(r.table);
    if (!t) {
      at.problem = QStringLiteral("table %1 is not in the schema").arg(r.table);
      return at;
    }
    for (const auto& c : t->columns) {
      const ColumnHint* h = hintFor(t->name, c.name);
      if (!h || !h->value) continue;
      // A hint containing %n marks the column varying, so join keys do not adopt it as a fixed
      // default.
      r.values.insert(c.name, hintValue(c, expandHint(h->value, 1)));
      if (QString::fromUtf8(h->value).contains(QStringLiteral("%n"))) r.varying.insert(c.name);
    }
  }

  // The term's predicates, grouped by the column they ask about.
  std::vector<Ask> asks;
  for (const auto& atom : term)
    if (auto a = askOf(atom)) asks.push_back(*a);
  // Keeps columns in first-seen order so the solve order follows the term, not QHash order.
  QList<QString> order;
  QHash<QString, std::vector<const Ask*>> byColumn;
  for (const Ask& a : asks) {
    const QString alias = a.target.alias.isEmpty() ? s.alias : a.target.alias;
    const QString key = alias + QLatin1Char('.') + a.target.column;
    if (!byColumn.contains(key)) order << key;
    // Pointers into asks stay valid because asks is not changed after this loop.
    byColumn[key].push_back(&a);
  }
  for (const QString& key : order) {
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    const int row = sh.aliasRow.value(key.left(dot), -1);
    if (row < 0) {
      at.problem = QStringLiteral("unknown alias in %1").arg(key);
      return at;
    }
    ShapeRow& r = sh.rows[std::size_t(row)];
    const QString column = key.mid(dot + 1);
    const ColumnDef* col = ctx.schema.require(r.table).column(column);
    if (!col) {
      at.problem = QStringLiteral("no column %1 in %2").arg(column, r.table);
      return at;
    }
    const auto& mine = byColumn[key];
    const Value before = r.values.value(column);
    bool found = false;
    // The first candidate that makes all of this column's atoms hold wins; other columns are read
    // as they stand at this point.
    for (const Candidate& c : candidates(*col, hintFor(r.table, column), before, mine, ctx, variant)) {
      r.values.insert(column, c.value);
      bool ok = true;
      for (const Ask* a : mine)
        if (!atomHolds(a->atom, rows)) ok = false;
      if (!ok) continue;
      found = true;
      // Decided values drive the join keys, the signature and row sharing.
      if (c.decided) {
        r.decided.insert(column);
        r.varying.remove(column);
      }
      break;
    }
    if (!found) {
      r.values.insert(column, before);
      at.problem = QStringLiteral("no value of %1 meets the term").arg(key);
      return at;
    }
  }

  // A line has one side: the side a condition names, the other zero.
  {
    ShapeRow& line = sh.rows[0];
    // For CONDIA_TCE, a positive CREDI that a condition decided sets an undecided DEBIT to 0, and
    // the reverse.
    if (line.table == QLatin1String("CONDIA_TCE")) {
      const QString debit = QStringLiteral("DEBIT"), credit = QStringLiteral("CREDI");
      auto positive = [&](const QString& c) {
        const Value v = line.values.value(c);
        return v.kind == Value::Kind::Number && v.hundredths > 0;
      };
      if (line.decided.contains(credit) && positive(credit) && !line.decided.contains(debit))
        line.values.insert(debit, Value::ofHundredths(0));
      if (line.decided.contains(debit) && positive(debit) && !line.decided.contains(credit))
        line.values.insert(credit, Value::ofHundredths(0));
    }
  }

  // Join keys: a value a condition decides, no row (a key that must be
  // NULL), or a fresh key.
  int fresh = 0;
  // Gives one class one value. It returns false when two members decided different values or one
  // decided NULL while another decided a value.
  auto addKey = [&](const std::vector<std::pair<int, QString>>& members) -> bool {
    KeyLink k;
    k.members = members;
    std::optional<Value> decided;
    bool null = false;
    for (const auto& [row, column] : members) {
      const ShapeRow& r = sh.rows[std::size_t(row)];
      if (!r.decided.contains(column)) continue;
      const Value v = r.values.value(column);
      if (v.isNull()) null = true;
      else if (decided && !(*decided == v)) return false;
      else decided = v;
    }
    if (null && decided) return false;
    // With nothing decided, a non-varying hinted default of any member becomes the key.
    if (!decided && !null) {
      // A key no condition decides keeps a fixed default (the line's account),
      // else it is drawn fresh.
      for (const auto& [row, column] : members) {
        const ShapeRow& r = sh.rows[std::size_t(row)];
        const Value v = r.values.value(column);
        if (!v.isNull() && !r.varying.contains(column) && hintFor(r.table, column)) {
          decided = v;
          break;
        }
      }
    }
    const auto& [row0, column0] = members.front();
    const TableDef& t0 = ctx.schema.require(sh.rows[std::size_t(row0)].table);
    // Text or integer follows the first member's column, unless a fresh key takes a joined primary
    // key column below.
    k.text = t0.column(column0) && t0.column(column0)->type == ColumnDef::Type::Text;
    Value v;
    if (decided) {
      k.mode = KeyLink::Mode::Decided;
      v = *decided;
    } else if (null) {
      k.mode = KeyLink::Mode::Null;
    } else {
      // A fresh key is named after a joined row's primary key column when one is a member, else
      // after the first member.
      k.mode = KeyLink::Mode::Fresh;
      // The sequence of the table whose key the column is.
      k.sequence = sh.rows[std::size_t(row0)].table + QLatin1Char('.') + column0;
      for (const auto& [row, column] : members) {
        const TableDef& t = ctx.schema.require(sh.rows[std::size_t(row)].table);
        if (row != 0 && t.primaryKey.contains(column)) {
          k.sequence = t.name + QLatin1Char('.') + column;
          k.text = t.column(column)->type == ColumnDef::Type::Text;
          break;
        }
      }
      ++fresh;
      // Fresh keys count per call: text K1, K2, …, integers 900001, 900002, …, distinct within one
      // shape.
      v = k.text ? Value::ofText(QStringLiteral("K%1").arg(fresh)) : Value::ofInteger(900000 + fresh);
    }
    // Every member gets the class value converted to its own column, and none stays varying.
    for (const auto& [row, column] : members) {
      ShapeRow& r = sh.rows[std::size_t(row)];
      const ColumnDef* c = ctx.schema.require(r.table).column(column);
      r.values.insert(column, c ? asColumnValue(*c, v) : v);
      r.varying.remove(column);
    }
    sh.keys.push_back(k);
    return true;
  };
  for (const auto& members : layout.classes)
    if (!addKey(members)) {
      at.problem = QStringLiteral("the join keys disagree");
      return at;
    }
  // A joined row's key columns that no join sets still make it unique.
  for (std::size_t r = 1; r < sh.rows.size(); ++r) {
    const TableDef& t = ctx.schema.require(sh.rows[r].table);
    for (const QString& k : t.primaryKey) {
      bool linked = false;
      for (const auto& members : layout.classes)
        for (const auto& m : members)
          if (m.first == int(r) && m.second == k) linked = true;
      if (!linked && !sh.rows[r].decided.contains(k)) addKey({{int(r), k}});
    }
  }
  // A row with any member in a NULL key class is absent, which only an outer join allows.
  for (std::size_t r = 1; r < sh.rows.size(); ++r) {
    ShapeRow& row = sh.rows[r];
    for (const auto& k : sh.keys)
      if (k.mode == KeyLink::Mode::Null)
        for (const auto& m : k.members)
          if (m.first == int(r)) row.present = false;
    if (!row.present && !row.outer) {
      at.problem = QStringLiteral("an inner join needs a row whose key must be null");
      return at;
    }
  }

  // The full check covers atoms that askOf could not read and conditions split across terms.
  if (!holds(s, ctx.schema, sh.rows, sh.aliasRow)) {
    at.problem = QStringLiteral("the values found do not meet the select's conditions");
    // A condition the evaluator cannot read (a column the schema lacks, a
    // function it does not know) says so.
    try {
      if (s.where) sql::test(*s.where, rows);
      for (const auto& j : s.joins) sql::test(*j.on, rows);
    } catch (const sql::ParseError& e) {
      at.problem += QStringLiteral(": ") + QString::fromStdString(e.what());
    }
    return at;
  }
  // CASE tests attached to this try must evaluate to True.
  for (const Expr* c : checks)
    if (!conditionHolds(*c, rows)) {
      at.problem = QStringLiteral("the case's test does not hold");
      return at;
    }

  // Signature: every decided value and which rows exist.
  QStringList sig;
  for (const auto& r : sh.rows) {
    QStringList cols(r.decided.begin(), r.decided.end());
    cols.sort();
    QString part = r.table + (r.present ? QStringLiteral("+") : QStringLiteral("-"));
    for (const QString& c : cols) part += c + QLatin1Char('=') + r.values.value(c).asText() + QLatin1Char(';');
    sig << part;
  }
  sh.signature = sig.join(QLatin1Char('|'));
  at.shape = std::move(sh);
  return at;
}

// Rows whose key is decided are shared: take them, or try the next key.
bool share(Shape& sh, const SolveContext& ctx) {
  // Without a shared registry there is nothing to reconcile.
  if (!ctx.shared) return true;
  for (std::size_t r = 0; r < sh.rows.size(); ++r) {
    const ShapeRow& row = sh.rows[r];
    if (r == 0 || !row.present) continue;
    const TableDef& t = ctx.schema.require(row.table);
    if (t.primaryKey.isEmpty()) continue;
    bool decidedKey = true;
    for (const auto& k : sh.keys)
      if (k.mode != KeyLink::Mode::Decided)
        for (const auto& m : k.members)
          if (m.first == int(r) && t.primaryKey.contains(m.second)) decidedKey = false;
    if (!decidedKey) continue;
    if (!ctx.shared->take(t, row)) return false;
    // The shared row may carry values other shapes decided.
    const SharedRow* s = ctx.shared->find(t.name, SharedRows::keyOf(t, row.values));
    for (auto it = s->values.constBegin(); it != s->values.constEnd(); ++it) sh.rows[r].values.insert(it.key(), it.value());
    // After take the shared decided set is the union of both rows, so it replaces the shape's own.
    sh.rows[r].decided = s->decided;
  }
  return true;
}

}  // namespace

// ---- shared rows ---------------------------------------------------------------------------

QString SharedRows::keyOf(const TableDef& table, const QHash<QString, sql::Value>& values) {
  // Key values are joined with 0x1F and the table is prefixed with 0x1E, so ('A','BC') and
  // ('AB','C') give different keys.
  QStringList parts;
  for (const QString& k : table.primaryKey) parts << values.value(k).asText();
  return parts.join(QChar(0x1F));
}

const SharedRow* SharedRows::find(const QString& table, const QString& key) const {
  const auto it = index_.find(table + QChar(0x1E) + key);
  return it == index_.end() ? nullptr : &rows_[*it].second;
}

void SharedRows::add(const QString& table, const QString& key, SharedRow row) {
  row.table = table;
  index_.insert(table + QChar(0x1E) + key, rows_.size());
  rows_.emplace_back(key, std::move(row));
}

// The first row for a key is stored. A later one must agree on every column either side decided:
// stored NAME='X' decided, new NAME='Y' fails even though the new row left NAME undecided.
bool SharedRows::take(const TableDef& table, const ShapeRow& row) {
  const QString key = keyOf(table, row.values);
  const auto it = index_.find(table.name + QChar(0x1E) + key);
  if (it == index_.end()) {
    add(table.name, key, SharedRow{table.name, row.values, row.decided});
    return true;
  }
  SharedRow& have = rows_[*it].second;
  QSet<QString> columns = have.decided;
  columns.unite(row.decided);
  for (const QString& c : columns)
    if (!(have.values.value(c) == row.values.value(c))) return false;
  // On agreement only the decided set grows; stored values stay as they were.
  have.decided.unite(row.decided);
  return true;
}

// ---- public ---------------------------------------------------------------------------------

sql::Value hintValue(const ColumnDef& column, const QString& text) {
  // Converts hint text to the column's kind; unparsable numbers become NULL and text is cut to the
  // column width.
  switch (column.type) {
    case ColumnDef::Type::Text:
    case ColumnDef::Type::Blob: return fitted(column, Value::ofText(text));
    case ColumnDef::Type::Integer:
    case ColumnDef::Type::Numeric: {
      const auto n = sql::parseNumber(text);
      return n ? *n : Value::null();
    }
    case ColumnDef::Type::Date:
    case ColumnDef::Type::Timestamp: return Value::ofDate(QDate::fromString(text, Qt::ISODate));
  }
  return Value::null();
}

// WHERE must be True; a joined row that is absent passes only on a LEFT join, with its ON skipped,
// and present rows need their ON to be True.
bool holds(const sql::Select& s, const Schema& schema, const std::vector<ShapeRow>& rows,
           const QHash<QString, int>& aliasRow) {
  const Rows source(schema, rows, aliasRow, s.alias);
  if (s.where && !conditionHolds(*s.where, source)) return false;
  for (const auto& j : s.joins) {
    const ShapeRow& r = rows[std::size_t(aliasRow.value(j.alias))];
    if (!r.present) {
      if (!j.left) return false;
      continue;
    }
    if (!conditionHolds(*j.on, source)) return false;
  }
  return true;
}

// Solves up to maxShapes distinct shapes for one select; problems are reported only when none is
// found.
SelectShapes solveSelect(const sql::Select& s, int index, const SolveContext& ctx, std::size_t maxShapes) {
  SelectShapes out;
  const Layout layout = layoutOf(s, ctx.schema);

  // The select's conditions: WHERE and the ON tests that are not key links.
  std::vector<sql::Term> terms;
  {
    std::vector<const Expr*> parts;
    if (s.where) parts.push_back(s.where.get());
    for (const Expr* c : layout.joinConditions) parts.push_back(c);
    // Starts from one empty term and multiplies in each part's disjuncts: (a OR b) in WHERE and (c
    // OR d) in ON give {a,c}, {b,c}, {a,d}, {b,d}, capped at 64.
    terms.push_back({});
    for (const Expr* p : parts) {
      std::vector<sql::Term> next;
      for (const auto& right : sql::disjunctiveTerms(*p, 32))
        for (const auto& left : terms) {
          if (next.size() >= 64) break;
          sql::Term t = left;
          t.insert(t.end(), right.begin(), right.end());
          next.push_back(std::move(t));
        }
      terms = std::move(next);
    }
  }

  struct Try {
    sql::Term term;
    std::vector<const Expr*> checks;
    QString origin;
  };
  std::vector<Try> tries;
  for (std::size_t i = 0; i < terms.size(); ++i) tries.push_back({terms[i], {}, QStringLiteral("term %1").arg(i + 1)});
  std::vector<const Expr*> cases;
  // Each CASE condition adds up to two tries, each a disjunct appended to base term i modulo the
  // term count, with the condition kept as a check.
  for (const auto& c : s.columns) sql::caseConditions(*c, cases);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto extra = sql::disjunctiveTerms(*cases[i], 2);
    for (const auto& e : extra) {
      sql::Term t = terms[i % terms.size()];
      t.insert(t.end(), e.begin(), e.end());
      tries.push_back({t, {cases[i]}, QStringLiteral("case %1").arg(i + 1)});
    }
  }

  QSet<QString> seen;
  QStringList problems;
  for (const Try& t : tries) {
    if (out.shapes.size() >= maxShapes) break;
    Attempt a;
    // Variants only change padded digits. The loop stops on failure, a seen signature, or a shape
    // that shares cleanly and still holds; otherwise it retries.
    for (int variant = 0; variant < 40; ++variant) {
      a = solveTerm(s, index, layout, t.term, t.checks, ctx, variant);
      if (!a.shape) break;
      if (seen.contains(a.shape->signature)) break;
      // holds runs again because share may copy other shapes' values into the rows.
      if (share(*a.shape, ctx) && holds(s, ctx.schema, a.shape->rows, a.shape->aliasRow)) break;
      a.problem = QStringLiteral("no free key for a shared row");
      a.shape.reset();
    }
    if (!a.shape) {
      problems << t.origin + QStringLiteral(": ") + a.problem;
      continue;
    }
    // A shape that stopped on a seen signature still exists here and is dropped.
    if (seen.contains(a.shape->signature)) continue;
    seen.insert(a.shape->signature);
    a.shape->origin = t.origin;
    out.shapes.push_back(std::move(*a.shape));
  }
  if (out.shapes.empty()) out.problems = problems;
  return out;
}

}  // namespace bench
