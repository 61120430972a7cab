/*
 * Parses a subset of SQL SELECT queries into Select records with expression trees, evaluates those
 * expressions over rows a RowSource supplies, and splits conditions into OR-ed terms. tokenize
 * turns the text into upper-cased words, strings, numbers, symbols and ? markers, and ends the
 * list with an End token. The recursive-descent Parser reads them through condition, conjunction,
 * negation, predicate, value, sum, product, unary and primary, and binds each marker to the next
 * parameter value in order. Numbers are held as hundredths, so literals and parameters are fixed
 * to two decimals. evaluate and test walk the tree with SQL's three-valued logic, and termsOf
 * pushes NOT inward and multiplies out ANDs into a capped list of terms.
 */
#include "bench/Sql.h"

#include <QSet>
#include <QStringList>
#include <optional>

namespace bench::sql {

// Numbers print without a decimal part when it is zero and with two digits otherwise: -1205 gives
// a = 1205, then "12" and ".05", so "-12.05"; 1200 gives "12"; 1250 gives "12.50".
QString Value::asText() const {
  switch (kind) {
    case Kind::Null: return {};
    case Kind::Text: return text;
    case Kind::Number: {
      const qint64 a = hundredths < 0 ? -hundredths : hundredths;
      QString s = QString::number(a / 100);
      if (a % 100) s += QStringLiteral(".%1").arg(a % 100, 2, 10, QLatin1Char('0'));
      return hundredths < 0 ? QLatin1Char('-') + s : s;
    }
    case Kind::Date: return date.toString(Qt::ISODate);
  }
  return {};
}

namespace {

// ---- tokens ----------------------------------------------------------------

struct Token {
  enum class Kind { Word, String, Number, Symbol, Param, End };
  Kind kind = Kind::End;
  QString text;  // Word: upper case; String: the unquoted text; Symbol: the symbol
  qsizetype start = 0;
  qsizetype end = 0;
};

// Each token keeps its start and end offsets in the source, so the parser can slice select text
// and quote context in errors. The final End token sits at the source length, so look-ahead always
// finds a token.
std::vector<Token> tokenize(const QString& s) {
  std::vector<Token> out;
  qsizetype i = 0;
  const qsizetype n = s.size();
  auto isWordStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
  auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
  while (i < n) {
    const QChar c = s.at(i);
    if (c.isSpace()) {
      ++i;
      continue;
    }
    Token t;
    t.start = i;
    // Inside a string a doubled quote stands for one quote: 'it''s' gives the text it's. Reaching
    // the end of the source before the closing quote throws.
    if (c == QLatin1Char('\'')) {
      QString text;
      ++i;
      for (;;) {
        if (i >= n) throw ParseError("unterminated string literal");
        if (s.at(i) == QLatin1Char('\'')) {
          if (i + 1 < n && s.at(i + 1) == QLatin1Char('\'')) {
            text += QLatin1Char('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += s.at(i++);
      }
      t.kind = Token::Kind::String;
      t.text = text;
    } else if (c.isDigit()) {
      while (i < n && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.'))) ++i;
      // Any run of digits and dots becomes one Number token, so "1.2.3" is kept here and rejected
      // later by numberLiteral.
      t.kind = Token::Kind::Number;
      t.text = s.mid(t.start, i - t.start);
    } else if (isWordStart(c)) {
      while (i < n && isWordChar(s.at(i))) ++i;
      t.kind = Token::Kind::Word;
      // Words are upper-cased here, so keyword checks, reserved-word checks and column names all
      // compare in upper case whatever case the query used.
      t.text = s.mid(t.start, i - t.start).toUpper();
    } else if (c == QLatin1Char('?')) {
      ++i;
      t.kind = Token::Kind::Param;
      t.text = QStringLiteral("?");
    } else {
      // Two-character symbols are tried before single ones, so "<=" never splits into "<" and "=".
      static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                          QStringLiteral(">="), QStringLiteral("||")};
      const QString two = s.mid(i, 2);
      t.kind = Token::Kind::Symbol;
      if (twoChar.contains(two)) {
        // "!=" is stored as "<>", so later code only has to handle one spelling of inequality.
        t.text = two == QLatin1String("!=") ? QStringLiteral("<>") : two;
        i += 2;
      } else if (QStringLiteral("=<>(),.+-*/;").contains(c)) {
        t.text = c;
        ++i;
      } else {
        throw ParseError(QStringLiteral("unexpected character '%1'").arg(c).toStdString());
      }
    }
    t.end = i;
    out.push_back(t);
  }
  Token end;
  end.start = end.end = n;
  out.push_back(end);
  return out;
}

// Words that end an expression or start a clause; never taken as names.
const QSet<QString>& reserved() {
  // The set holds upper-case spellings only; this is enough because tokenize upper-cases every
  // word before name() and atName() look it up.
  static const QSet<QString> words = {
      QStringLiteral("SELECT"), QStringLiteral("FROM"),  QStringLiteral("WHERE"),   QStringLiteral("GROUP"),
      QStringLiteral("ORDER"),  QStringLiteral("BY"),    QStringLiteral("UNION"),   QStringLiteral("INNER"),
      QStringLiteral("LEFT"),   QStringLiteral("RIGHT"), QStringLiteral("OUTER"),   QStringLiteral("JOIN"),
      QStringLiteral("ON"),     QStringLiteral("AND"),   QStringLiteral("OR"),      QStringLiteral("NOT"),
      QStringLiteral("LIKE"),   QStringLiteral("IN"),    QStringLiteral("IS"),      QStringLiteral("NULL"),
      QStringLiteral("BETWEEN"), QStringLiteral("AS"),   QStringLiteral("CASE"),    QStringLiteral("WHEN"),
      QStringLiteral("THEN"),   QStringLiteral("ELSE"),  QStringLiteral("END"),     QStringLiteral("DISTINCT"),
      QStringLiteral("HAVING"), QStringLiteral("FOR"),   QStringLiteral("ALL"),     QStringLiteral("TRUE"),
      QStringLiteral("FALSE"),  QStringLiteral("UNKNOWN"),
  };
  return words;
}

// Maps a driver parameter onto a Value: a decimal is rescaled to two places and its units are
// taken as hundredths, a date-time keeps only its date, and a double throws.
Value fromParam(const platform::db::Value& v) {
  struct Visitor {
    Value operator()(std::monostate) const { return Value::null(); }
    Value operator()(const QString& s) const { return Value::ofText(s); }
    Value operator()(std::int64_t n) const { return Value::ofInteger(n); }
    Value operator()(const platform::text::Decimal& d) const { return Value::ofHundredths(d.rescaled(2).units()); }
    Value operator()(const QDate& d) const { return Value::ofDate(d); }
    Value operator()(const QDateTime& d) const { return Value::ofDate(d.date()); }
    Value operator()(double) const { throw ParseError("floating-point parameters are not read"); }
  };
  return std::visit(Visitor{}, v);
}

// Parses a number literal ("0.00", "30") into hundredths.
Value numberLiteral(const QString& text) {
  // Splits at the first dot and pads or trims the fraction to two digits: "0.5" gives 0*100 + 50 =
  // 50; "12.3400" keeps "34" because the dropped digits are all zeros, giving 1234; "1.234"
  // throws; "5." gives 500.
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  QString whole = dot < 0 ? text : text.left(dot);
  QString frac = dot < 0 ? QString() : text.mid(dot + 1);
  if (frac.size() > 2) {
    if (frac.mid(2).count(QLatin1Char('0')) != frac.size() - 2)
      throw ParseError(QStringLiteral("number with more than two decimals: %1").arg(text).toStdString());
    frac = frac.left(2);
  }
  while (frac.size() < 2) frac += QLatin1Char('0');
  bool ok1 = false, ok2 = false;
  const qint64 w = whole.isEmpty() ? 0 : whole.toLongLong(&ok1);
  const qint64 f = frac.toLongLong(&ok2);
  if ((!whole.isEmpty() && !ok1) || !ok2) throw ParseError(QStringLiteral("bad number %1").arg(text).toStdString());
  return Value::ofHundredths(w * 100 + f);
}

std::shared_ptr<Expr> node(Expr::Kind k, QString name = {}) {
  auto e = std::make_shared<Expr>();
  e->kind = k;
  e->name = std::move(name);
  return e;
}

// Holds references to the source text and the parameter values, so both must outlive the parser.
// p_ is the token cursor and paramIndex_ counts the markers consumed so far.
class Parser {
 public:
  Parser(const QString& source, std::vector<Token> tokens, const std::vector<platform::db::Value>& params)
      : source_(source), t_(std::move(tokens)), params_(params) {}

  // Selects joined by UNION or UNION ALL are returned in order. An ORDER BY is skipped token by
  // token up to a semicolon or the end without being parsed. The count of markers read must equal
  // the count of values given, or the call throws.
  std::vector<Select> query() {
    std::vector<Select> selects;
    for (;;) {
      selects.push_back(select());
      if (!acceptWord("UNION")) break;
      acceptWord("ALL");
    }
    if (acceptWord("ORDER")) {
      expectWord("BY");
      while (!atEnd() && !isSymbol(";")) ++p_;
    }
    acceptSymbol(";");
    if (!atEnd()) fail("unexpected text after the query");
    if (paramIndex_ != params_.size())
      throw ParseError(QStringLiteral("the query has %1 marker(s); %2 value(s) were given")
                           .arg(paramIndex_).arg(params_.size()).toStdString());
    return selects;
  }

  // Used for a bare condition; any token left after it is an error.
  ExprPtr conditionOnly() {
    ExprPtr e = condition();
    if (!atEnd()) fail("unexpected text after the condition");
    return e;
  }

 private:
  const QString& source_;
  std::vector<Token> t_;
  const std::vector<platform::db::Value>& params_;
  std::size_t p_ = 0;
  std::size_t paramIndex_ = 0;

  // Look-ahead past the end is clamped to the End token, so peek(1) or peek(2) near the end cannot
  // read out of range.
  const Token& peek(std::size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
  bool atEnd() const { return peek().kind == Token::Kind::End; }
  bool isWord(const char* w, std::size_t ahead = 0) const {
    return peek(ahead).kind == Token::Kind::Word && peek(ahead).text == QLatin1String(w);
  }
  bool isSymbol(const char* s, std::size_t ahead = 0) const {
    return peek(ahead).kind == Token::Kind::Symbol && peek(ahead).text == QLatin1String(s);
  }
  bool acceptWord(const char* w) {
    if (!isWord(w)) return false;
    ++p_;
    return true;
  }
  bool acceptSymbol(const char* s) {
    if (!isSymbol(s)) return false;
    ++p_;
    return true;
  }
  // The message quotes up to 60 characters of source, starting at the token where parsing stopped.
  [[noreturn]] void fail(const char* what) const {
    const Token& t = peek();
    throw ParseError(QStringLiteral("%1 at \"%2\"")
                         .arg(QLatin1String(what), source_.mid(t.start, 60))
                         .toStdString());
  }
  void expectWord(const char* w) {
    if (!acceptWord(w)) fail(QStringLiteral("expected %1").arg(QLatin1String(w)).toLatin1().constData());
  }
  void expectSymbol(const char* s) {
    if (!acceptSymbol(s)) fail(QStringLiteral("expected '%1'").arg(QLatin1String(s)).toLatin1().constData());
  }
  // Reserved words are refused, which is what stops a select list or alias from swallowing FROM,
  // WHERE, JOIN and the like.
  QString name() {
    const Token& t = peek();
    if (t.kind != Token::Kind::Word || reserved().contains(t.text)) fail("expected a name");
    ++p_;
    return t.text;
  }
  bool atName() const { return peek().kind == Token::Kind::Word && !reserved().contains(peek().text); }

  // Select-list items are parsed as values and any alias is read and dropped; "*" adds no column.
  // A table without an alias uses its own name as alias. GROUP BY and HAVING are parsed only to
  // move past them.
  Select select() {
    Select s;
    const std::size_t firstParam = paramIndex_;
    const qsizetype start = peek().start;
    expectWord("SELECT");
    // DISTINCT and ALL are consumed but not recorded in the Select.
    if (!acceptWord("DISTINCT")) acceptWord("ALL");
    do {
      if (acceptSymbol("*")) continue;
      s.columns.push_back(value());
      if (acceptWord("AS")) name();
      else if (atName()) name();
    } while (acceptSymbol(","));
    expectWord("FROM");
    s.table = name();
    s.alias = atName() ? name() : s.table;
    for (;;) {
      Join j;
      // INNER JOIN, LEFT [OUTER] JOIN and a bare JOIN are read; any other word ends the join list.
      if (acceptWord("INNER")) {
        expectWord("JOIN");
      } else if (acceptWord("LEFT")) {
        acceptWord("OUTER");
        expectWord("JOIN");
        j.left = true;
      } else if (!acceptWord("JOIN")) {
        break;
      }
      j.table = name();
      j.alias = atName() ? name() : j.table;
      expectWord("ON");
      j.on = condition();
      s.joins.push_back(std::move(j));
    }
    if (acceptWord("WHERE")) s.where = condition();
    if (acceptWord("GROUP")) {
      expectWord("BY");
      do value();
      while (acceptSymbol(","));
    }
    if (acceptWord("HAVING")) condition();
    // p_ is at least one here because SELECT was consumed, so the previous token is the last one
    // in this select. The text therefore stops before any UNION or ORDER BY.
    const qsizetype end = t_[p_ - 1].end;
    s.text = source_.mid(start, end - start);
    // Each select keeps the slice of parameter values whose markers fell inside it, so every
    // branch of a UNION carries its own values.
    s.params.assign(params_.begin() + qsizetype(firstParam), params_.begin() + qsizetype(paramIndex_));
    return s;
  }

  // OR binds loosest and groups to the left: a OR b OR c gives Or(Or(a, b), c).
  ExprPtr condition() {
    ExprPtr left = conjunction();
    while (acceptWord("OR")) {
      auto e = node(Expr::Kind::Or);
      e->args = {left, conjunction()};
      left = e;
    }
    return left;
  }

  ExprPtr conjunction() {
    ExprPtr left = negation();
    while (acceptWord("AND")) {
      auto e = node(Expr::Kind::And);
      e->args = {left, negation()};
      left = e;
    }
    return left;
  }

  // NOT applies to the next predicate only, so NOT a AND b gives And(Not(a), b).
  ExprPtr negation() {
    if (acceptWord("NOT")) {
      auto e = node(Expr::Kind::Not);
      e->args = {negation()};
      return e;
    }
    return predicate();
  }

  // Called after a bracketed condition parses: if one of these follows, the bracket is taken to
  // have been a value instead.
  bool atPredicateOperator() const {
    if (peek().kind == Token::Kind::Symbol) {
      static const QStringList ops = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                      QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">="),
                                      QStringLiteral("||"), QStringLiteral("+"),  QStringLiteral("-"),
                                      QStringLiteral("*"),  QStringLiteral("/")};
      return ops.contains(peek().text);
    }
    return isWord("LIKE") || isWord("IN") || isWord("IS") || isWord("BETWEEN") || isWord("NOT");
  }

  // A leading "(" may open a condition or a value such as "(a + b) = c". The condition reading is
  // tried first; on failure or a following operator, both the cursor and the marker count are
  // rolled back. Without rolling back paramIndex_, markers inside the bracket would be bound twice
  // and later values would shift.
  ExprPtr predicate() {
    if (isSymbol("(")) {
      // A parenthesised condition, unless it turns out to be a value that a
      // comparison follows.
      const std::size_t save = p_;
      const std::size_t saveParam = paramIndex_;
      try {
        ++p_;
        ExprPtr inner = condition();
        expectSymbol(")");
        if (ExprPtr truth = truthTest(inner)) return truth;
        if (!atPredicateOperator()) return inner;
      } catch (const ParseError&) {
      }
      p_ = save;
      paramIndex_ = saveParam;
    }
    ExprPtr left = value();
    if (peek().kind == Token::Kind::Symbol) {
      const QString op = peek().text;
      if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
          op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
        ++p_;
        auto e = node(Expr::Kind::Compare, op);
        e->args = {left, value()};
        return e;
      }
    }
    // A NOT here is the infix one of NOT LIKE, NOT IN and NOT BETWEEN. IS is only accepted without
    // it, so "x NOT IS NULL" ends in the error below.
    const bool negated = acceptWord("NOT");
    if (acceptWord("LIKE")) {
      auto e = node(Expr::Kind::Like);
      e->negated = negated;
      e->args = {left, value()};
      return e;
    }
    if (acceptWord("IN")) {
      auto e = node(Expr::Kind::In);
      e->negated = negated;
      e->args = {left};
      expectSymbol("(");
      do e->args.push_back(value());
      while (acceptSymbol(","));
      expectSymbol(")");
      return e;
    }
    if (acceptWord("BETWEEN")) {
      auto e = node(Expr::Kind::Between);
      e->negated = negated;
      e->args = {left, value()};
      expectWord("AND");
      e->args.push_back(value());
      return e;
    }
    if (!negated && acceptWord("IS")) {
      auto e = node(Expr::Kind::IsNull);
      e->negated = acceptWord("NOT");
      expectWord("NULL");
      e->args = {left};
      return e;
    }
    fail("expected a comparison");
  }

  // "IS [NOT] TRUE|FALSE|UNKNOWN" after a condition; null when not there.
  ExprPtr truthTest(const ExprPtr& condition) {
    // at is the position of the truth word after an optional NOT: in "IS NOT TRUE" it is 2, and in
    // "IS TRUE" it is 1.
    const std::size_t at = isWord("NOT", 1) ? 2 : 1;
    if (!isWord("IS") || !(isWord("TRUE", at) || isWord("FALSE", at) || isWord("UNKNOWN", at))) return nullptr;
    ++p_;
    auto e = node(Expr::Kind::IsTruth);
    // The truth word is kept in name, and negated records the NOT between IS and it.
    e->negated = acceptWord("NOT");
    e->name = peek().text;
    ++p_;
    e->args = {condition};
    return e;
  }

  // Value operators bind in three levels: "||" loosest, then "+" and "-", then "*" and "/", each
  // grouping to the left.
  ExprPtr value() {
    ExprPtr left = sum();
    while (acceptSymbol("||")) {
      auto e = node(Expr::Kind::Concat);
      e->args = {left, sum()};
      left = e;
    }
    return left;
  }

  ExprPtr sum() {
    ExprPtr left = product();
    while (isSymbol("+") || isSymbol("-")) {
      auto e = node(Expr::Kind::Arith, peek().text);
      ++p_;
      e->args = {left, product()};
      left = e;
    }
    return left;
  }

  ExprPtr product() {
    ExprPtr left = unary();
    while (isSymbol("*") || isSymbol("/")) {
      auto e = node(Expr::Kind::Arith, peek().text);
      ++p_;
      e->args = {left, unary()};
      left = e;
    }
    return left;
  }

  // A leading minus becomes a subtraction from zero: "-5" gives Arith("-", 0, 5), so the evaluator
  // needs no separate negation.
  ExprPtr unary() {
    if (acceptSymbol("-")) {
      auto zero = node(Expr::Kind::Literal);
      zero->value = Value::ofInteger(0);
      auto e = node(Expr::Kind::Arith, QStringLiteral("-"));
      e->args = {zero, unary()};
      return e;
    }
    return primary();
  }

  ExprPtr literal(Value v) {
    auto e = node(Expr::Kind::Literal);
    e->value = std::move(v);
    return e;
  }

  // The token is copied because the switch advances p_ before using its text.
  ExprPtr primary() {
    const Token t = peek();
    switch (t.kind) {
      case Token::Kind::String: ++p_; return literal(Value::ofText(t.text));
      case Token::Kind::Number: ++p_; return literal(numberLiteral(t.text));
      case Token::Kind::Param:
        ++p_;
        if (paramIndex_ >= params_.size()) fail("more markers than values");
        // Markers take parameter values strictly in the order they appear in the text.
        return literal(fromParam(params_[paramIndex_++]));
      case Token::Kind::Symbol:
        if (acceptSymbol("(")) {
          ExprPtr e = value();
          expectSymbol(")");
          return e;
        }
        fail("expected a value");
      case Token::Kind::End: fail("expected a value");
      case Token::Kind::Word: break;
    }
    if (acceptWord("NULL")) return literal(Value::null());
    if (acceptWord("CASE")) return caseExpr();
    QString first = name();
    // "a.b" is a column of alias a, "f(" starts a function call, and any other name is a column
    // without an alias.
    if (acceptSymbol(".")) {
      auto e = node(Expr::Kind::Column);
      e->alias = first;
      e->column = name();
      return e;
    }
    if (acceptSymbol("(")) return call(first);
    auto e = node(Expr::Kind::Column);
    e->column = first;
    return e;
  }

  // Only the searched form CASE WHEN ... is read. args holds condition and value pairs in order,
  // followed by the ELSE value when hasElse is set.
  ExprPtr caseExpr() {
    auto e = node(Expr::Kind::Case);
    while (acceptWord("WHEN")) {
      e->args.push_back(condition());
      expectWord("THEN");
      e->args.push_back(value());
    }
    if (e->args.empty()) fail("expected WHEN");
    if (acceptWord("ELSE")) {
      e->args.push_back(value());
      e->hasElse = true;
    }
    expectWord("END");
    return e;
  }

  // SUBSTRING accepts both the "FROM ... FOR" form and the comma form. EXTRACT stores its part
  // name as a text literal in the first argument. COUNT(*) and f() both end with no arguments.
  ExprPtr call(const QString& fn) {
    auto e = node(Expr::Kind::Call, fn);
    if (fn == QLatin1String("SUBSTRING")) {
      e->args.push_back(value());
      if (acceptWord("FROM")) {
        e->args.push_back(value());
        if (acceptWord("FOR")) e->args.push_back(value());
      } else {
        while (acceptSymbol(",")) e->args.push_back(value());
      }
    } else if (fn == QLatin1String("EXTRACT")) {
      e->args.push_back(literal(Value::ofText(name())));
      expectWord("FROM");
      e->args.push_back(value());
    } else if (fn == QLatin1String("CAST")) {
      // The target type ("VARCHAR(1024)", "CHAR(8) CHARACTER SET OCTETS") is
      // not kept: the value is taken as it is.
      e->args.push_back(value());
      expectWord("AS");
      // Skips the type tokens while tracking bracket depth, so the inner ")" of "VARCHAR(1024)"
      // does not end the cast; the loop stops at the closing ")" at depth zero.
      for (int depth = 0; !atEnd() && (depth > 0 || !isSymbol(")")); ++p_) {
        if (isSymbol("(")) ++depth;
        else if (isSymbol(")")) --depth;
      }
    } else if (fn == QLatin1String("COUNT") && acceptSymbol("*")) {
      // count(*)
    } else if (!isSymbol(")")) {
      // DISTINCT inside an aggregate is accepted and not recorded.
      acceptWord("DISTINCT");
      do e->args.push_back(value());
      while (acceptSymbol(","));
    }
    expectSymbol(")");
    return e;
  }
};

// ---- evaluation --------------------------------------------------------------

class EvalError : public ParseError {
  using ParseError::ParseError;
};

// Declared ahead because asNumber uses it and its definition follows the public parseNumber.
std::optional<Value> parseNumberText(const QString& text);

// Text counts as a number only when it reads as one: "12.5" gives 1250, while "12a" gives nothing.
std::optional<qint64> asNumber(const Value& v) {
  if (v.kind == Value::Kind::Number) return v.hundredths;
  if (v.kind == Value::Kind::Text) {
    const auto n = parseNumberText(v.text);
    if (n) return n->hundredths;
  }
  return std::nullopt;
}

// Only trailing spaces are removed, which makes padded text equal to its unpadded form in
// comparisons.
QString rtrimmed(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
  return s.left(n);
}

// <0, 0, >0; nullopt when either side is NULL.
std::optional<int> compare(const Value& a, const Value& b) {
  // If either side is a Number and both read as numbers, the comparison is numeric: Number 500
  // against Text "5" gives 0. Two dates compare as dates. Anything else compares as case-sensitive
  // text with trailing spaces removed, so 'AB ' equals 'AB'.
  if (a.isNull() || b.isNull()) return std::nullopt;
  if (a.kind == Value::Kind::Number || b.kind == Value::Kind::Number) {
    const auto x = asNumber(a), y = asNumber(b);
    if (x && y) return *x < *y ? -1 : (*x > *y ? 1 : 0);
  }
  if (a.kind == Value::Kind::Date && b.kind == Value::Kind::Date)
    return a.date < b.date ? -1 : (a.date > b.date ? 1 : 0);
  const int c = QString::compare(rtrimmed(a.asText()), rtrimmed(b.asText()), Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Truth fromBool(bool b) { return b ? Truth::True : Truth::False; }
// Unknown stays Unknown under negation, as in SQL's three-valued logic.
Truth negate(Truth t) { return t == Truth::Unknown ? t : (t == Truth::True ? Truth::False : Truth::True); }

// COALESCE, CAST and EXTRACT are handled before the rule that any NULL argument makes the result
// NULL, because COALESCE must see NULLs and EXTRACT only looks at its second argument.
Value callFunction(const Expr& e, const RowSource& rows) {
  const QString& fn = e.name;
  auto arg = [&](std::size_t i) { return evaluate(*e.args.at(i), rows); };
  if (fn == QLatin1String("COALESCE")) {
    for (const auto& a : e.args) {
      Value v = evaluate(*a, rows);
      if (!v.isNull()) return v;
    }
    return Value::null();
  }
  if (fn == QLatin1String("CAST")) return arg(0);
  if (fn == QLatin1String("EXTRACT")) {
    const QString part = e.args.at(0)->value.text;
    const Value v = arg(1);
    if (v.isNull()) return v;
    if (v.kind != Value::Kind::Date) throw EvalError("EXTRACT of a value that is not a date");
    if (part == QLatin1String("MONTH")) return Value::ofInteger(v.date.month());
    if (part == QLatin1String("YEAR")) return Value::ofInteger(v.date.year());
    if (part == QLatin1String("DAY")) return Value::ofInteger(v.date.day());
    throw EvalError("EXTRACT of an unknown part");
  }
  std::vector<Value> a;
  for (std::size_t i = 0; i < e.args.size(); ++i) {
    a.push_back(arg(i));
    if (a.back().isNull()) return Value::null();
  }
  if (fn == QLatin1String("UPPER")) return Value::ofText(a.at(0).asText().toUpper());
  if (fn == QLatin1String("LOWER")) return Value::ofText(a.at(0).asText().toLower());
  if (fn == QLatin1String("TRIM")) return Value::ofText(a.at(0).asText().trimmed());
  if (fn == QLatin1String("CHAR_LENGTH") || fn == QLatin1String("CHARACTER_LENGTH"))
    return Value::ofInteger(a.at(0).asText().size());
  if (fn == QLatin1String("REPLACE"))
    return Value::ofText(a.at(0).asText().replace(a.at(1).asText(), a.at(2).asText()));
  if (fn == QLatin1String("SUBSTRING")) {
    const QString s = a.at(0).asText();
    const auto from = asNumber(a.at(1));
    if (!from) throw EvalError("SUBSTRING position is not a number");
    // Positions are 1-based and any fraction is dropped: FROM 2 gives 200 hundredths, then start
    // 1.
    const qsizetype start = qsizetype(*from / 100) - 1;
    qsizetype count = -1;
    if (a.size() > 2) {
      const auto f = asNumber(a.at(2));
      if (!f) throw EvalError("SUBSTRING length is not a number");
      count = qsizetype(*f / 100);
    }
    // A start before the first character shortens the count by the overshoot: SUBSTRING('ABCDE'
    // FROM 0 FOR 3) gives start -1 and count max(0, 3 - 1) = 2, so "AB". A count of -1 means the
    // rest of the text.
    if (start < 0) {
      if (count >= 0) count = std::max<qsizetype>(0, count + start);
      return Value::ofText(s.mid(0, count));
    }
    return Value::ofText(s.mid(start, count));
  }
  throw EvalError(QStringLiteral("function %1 is not evaluated here").arg(fn).toStdString());
}

// Rewrites a condition as a list of terms, each a list of atoms that must all hold, by pushing NOT
// inward with De Morgan's rules. (a OR b) AND c gives [a, c] and [b, c]; NOT (a AND b) gives [not
// a] and [not b]. At most limit terms are produced, and any beyond that are dropped without
// notice.
void termsOf(const Expr& e, bool negated, std::size_t limit, std::vector<Term>& out) {
  using K = Expr::Kind;
  if (e.kind == K::Not) {
    termsOf(*e.args.at(0), !negated, limit, out);
    return;
  }
  // "c IS NOT TRUE" is met where c is false (and where it is unknown, which
  // the terms leave out); "c IS TRUE" where c is.
  if (e.kind == K::IsTruth && e.name != QLatin1String("UNKNOWN")) {
    // IS FALSE and IS NOT TRUE flip the sense of the inner condition; IS TRUE and IS NOT FALSE
    // keep it. IS UNKNOWN falls through and becomes an atom.
    const bool flips = (e.name == QLatin1String("FALSE")) != e.negated;
    termsOf(*e.args.at(0), flips ? !negated : negated, limit, out);
    return;
  }
  const bool isAnd = e.kind == K::And, isOr = e.kind == K::Or;
  if ((isAnd && !negated) || (isOr && negated)) {
    // conjunction: every pairing of the sides' terms
    std::vector<Term> left, right;
    termsOf(*e.args.at(0), negated, limit, left);
    termsOf(*e.args.at(1), negated, limit, right);
    for (const auto& l : left)
      for (const auto& r : right) {
        // The cap is checked before each pairing, so a product of many terms stops as soon as
        // limit is reached.
        if (out.size() >= limit) return;
        Term t = l;
        t.insert(t.end(), r.begin(), r.end());
        out.push_back(std::move(t));
      }
    return;
  }
  if ((isOr && !negated) || (isAnd && negated)) {
    termsOf(*e.args.at(0), negated, limit, out);
    if (out.size() < limit) termsOf(*e.args.at(1), negated, limit, out);
    // Both sides may together pass the limit, so the list is cut back to it.
    if (out.size() > limit) out.resize(limit);
    return;
  }
  // The atom points at the expression node, so the parsed tree must outlive the returned terms.
  if (out.size() < limit) out.push_back(Term{Atom{&e, negated}});
}

}  // namespace

// The public entry point; it reads text the same way asNumber does.
std::optional<Value> parseNumber(const QString& text) { return parseNumberText(text); }

namespace {

// Surrounding blanks are trimmed and one leading '-' is allowed, but the rest must begin with a
// digit and hold only digits and dots. "-3.5" gives -350, while "+5", "1e3" and "1.234" give
// nothing.
std::optional<Value> parseNumberText(const QString& text) {
  const QString t = text.trimmed();
  const bool negative = t.startsWith(QLatin1Char('-'));
  const QString digits = negative ? t.mid(1) : t;
  if (digits.isEmpty() || !digits.at(0).isDigit()) return std::nullopt;
  for (QChar c : digits)
    if (!c.isDigit() && c != QLatin1Char('.')) return std::nullopt;
  try {
    Value v = numberLiteral(digits);
    if (negative) v.hundredths = -v.hundredths;
    return v;
  } catch (const ParseError&) {
    return std::nullopt;
  }
}

}  // namespace

// The tokens are built first, so a lexical error throws before any parsing begins.
std::vector<Select> parseQuery(const QString& sql, const std::vector<platform::db::Value>& params) {
  Parser p(sql, tokenize(sql), params);
  return p.query();
}

// The empty list is static because the parser keeps a reference to it. With no values, any ?
// marker fails with "more markers than values".
ExprPtr parseCondition(const QString& text) {
  static const std::vector<platform::db::Value> none;
  Parser p(text, tokenize(text), none);
  return p.conditionOnly();
}

// '%' matches any run of characters and '_' matches exactly one. Other characters must match
// exactly and case-sensitively, and there is no escape character. Tracing "ABXC" against "A%C": A
// matches; '%' marks its place; B and X fail against C, so each time the '%' takes one more
// character; then C matches and the pattern ends.
bool like(const QString& text, const QString& pattern) {
  // Iterative matcher with backtracking to the last '%'.
  qsizetype t = 0, p = 0, starP = -1, starT = 0;
  const qsizetype n = text.size(), m = pattern.size();
  while (t < n) {
    if (p < m && (pattern.at(p) == QLatin1Char('_') || (pattern.at(p) != QLatin1Char('%') && pattern.at(p) == text.at(t)))) {
      ++t;
      ++p;
    } else if (p < m && pattern.at(p) == QLatin1Char('%')) {
      starP = p++;
      starT = t;
    } else if (starP >= 0) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < m && pattern.at(p) == QLatin1Char('%')) ++p;
  return p == m;
}

// Column values come from the RowSource by alias and column name; an empty alias is passed through
// as it is.
Value evaluate(const Expr& e, const RowSource& rows) {
  using K = Expr::Kind;
  switch (e.kind) {
    case K::Literal: return e.value;
    case K::Column: return rows.column(e.alias, e.column);
    case K::Call: return callFunction(e, rows);
    case K::Concat: {
      const Value a = evaluate(*e.args[0], rows), b = evaluate(*e.args[1], rows);
      if (a.isNull() || b.isNull()) return Value::null();
      return Value::ofText(a.asText() + b.asText());
    }
    case K::Arith: {
      const Value a = evaluate(*e.args[0], rows), b = evaluate(*e.args[1], rows);
      if (a.isNull() || b.isNull()) return Value::null();
      const auto x = asNumber(a), y = asNumber(b);
      if (!x || !y) throw EvalError("arithmetic on a value that is not a number");
      if (e.name == QLatin1String("+")) return Value::ofHundredths(*x + *y);
      if (e.name == QLatin1String("-")) return Value::ofHundredths(*x - *y);
      // Both sides are in hundredths, so the product is scaled back: 1.50 * 2.00 gives 150 * 200 /
      // 100 = 300, that is 3.00.
      if (e.name == QLatin1String("*")) return Value::ofHundredths(*x * *y / 100);
      throw EvalError("division is not evaluated here");
    }
    case K::Case: {
      // With an ELSE the last argument is set aside before pairing: five arguments give two WHEN
      // pairs.
      const std::size_t pairs = (e.args.size() - (e.hasElse ? 1 : 0)) / 2;
      for (std::size_t i = 0; i < pairs; ++i)
        if (test(*e.args[2 * i], rows) == Truth::True) return evaluate(*e.args[2 * i + 1], rows);
      return e.hasElse ? evaluate(*e.args.back(), rows) : Value::null();
    }
    // A condition used as a value gives 1 or 0, and Unknown gives NULL.
    default: {
      const Truth t = test(e, rows);
      if (t == Truth::Unknown) return Value::null();
      return Value::ofInteger(t == Truth::True ? 1 : 0);
    }
  }
}

// And stops at the first False and Or at the first True without testing the other side, so an
// error in the skipped side never surfaces.
Truth test(const Expr& e, const RowSource& rows) {
  using K = Expr::Kind;
  switch (e.kind) {
    case K::And: {
      const Truth a = test(*e.args[0], rows);
      if (a == Truth::False) return a;
      const Truth b = test(*e.args[1], rows);
      if (b == Truth::False) return b;
      return (a == Truth::True && b == Truth::True) ? Truth::True : Truth::Unknown;
    }
    case K::Or: {
      const Truth a = test(*e.args[0], rows);
      if (a == Truth::True) return a;
      const Truth b = test(*e.args[1], rows);
      if (b == Truth::True) return b;
      return (a == Truth::False && b == Truth::False) ? Truth::False : Truth::Unknown;
    }
    case K::Not: return negate(test(*e.args[0], rows));
    case K::IsTruth: {
      const Truth t = test(*e.args[0], rows);
      const Truth wanted = e.name == QLatin1String("TRUE")    ? Truth::True
                           : e.name == QLatin1String("FALSE") ? Truth::False
                                                              : Truth::Unknown;
      // A truth test always gives True or False, never Unknown.
      return fromBool((t == wanted) != e.negated);
    }
    case K::Compare: {
      const auto c = compare(evaluate(*e.args[0], rows), evaluate(*e.args[1], rows));
      if (!c) return Truth::Unknown;
      const QString& op = e.name;
      if (op == QLatin1String("=")) return fromBool(*c == 0);
      if (op == QLatin1String("<>")) return fromBool(*c != 0);
      if (op == QLatin1String("<")) return fromBool(*c < 0);
      if (op == QLatin1String(">")) return fromBool(*c > 0);
      if (op == QLatin1String("<=")) return fromBool(*c <= 0);
      return fromBool(*c >= 0);
    }
    case K::Like: {
      const Value v = evaluate(*e.args[0], rows), p = evaluate(*e.args[1], rows);
      if (v.isNull() || p.isNull()) return Truth::Unknown;
      const Truth t = fromBool(like(v.asText(), p.asText()));
      return e.negated ? negate(t) : t;
    }
    case K::In: {
      const Value v = evaluate(*e.args[0], rows);
      if (v.isNull()) return Truth::Unknown;
      Truth t = Truth::False;
      for (std::size_t i = 1; i < e.args.size(); ++i) {
        const auto c = compare(v, evaluate(*e.args[i], rows));
        // A NULL member makes the answer Unknown unless a later member matches, so NOT IN over a
        // list holding NULL is never True.
        if (!c) t = Truth::Unknown;
        else if (*c == 0) {
          t = Truth::True;
          break;
        }
      }
      return e.negated ? negate(t) : t;
    }
    case K::IsNull: {
      const bool isNull = evaluate(*e.args[0], rows).isNull();
      return fromBool(e.negated ? !isNull : isNull);
    }
    case K::Between: {
      const Value v = evaluate(*e.args[0], rows);
      const auto lo = compare(v, evaluate(*e.args[1], rows));
      const auto hi = compare(v, evaluate(*e.args[2], rows));
      if (!lo || !hi) return Truth::Unknown;
      // Both ends are inclusive and taken in the order written; a low end above the high end
      // matches nothing.
      const Truth t = fromBool(*lo >= 0 && *hi <= 0);
      return e.negated ? negate(t) : t;
    }
    default: throw EvalError("not a condition");
  }
}

std::vector<Term> disjunctiveTerms(const Expr& condition, std::size_t limit) {
  std::vector<Term> out;
  termsOf(condition, false, limit, out);
  return out;
}

// Collects the WHEN conditions of every CASE in the tree, the outer CASE first, then nested ones
// in argument order. This includes CASEs that sit inside WHEN conditions.
void caseConditions(const Expr& e, std::vector<const Expr*>& out) {
  if (e.kind == Expr::Kind::Case) {
    const std::size_t pairs = (e.args.size() - (e.hasElse ? 1 : 0)) / 2;
    for (std::size_t i = 0; i < pairs; ++i) out.push_back(e.args[2 * i].get());
  }
  for (const auto& a : e.args) caseConditions(*a, out);
}

}  // namespace bench::sql
