/*
 * Fills a newly created accounting database with journal lines made to satisfy the selects of the
 * generation's queries. Generator::run first plans: it parses each query, solves each select into
 * line shapes and splits each group's line count into per-select quotas. Then, inside one
 * transaction, it writes the fixed settings rows, the month's and closing group's lines as
 * entries, lines dated in other months, and at the end the shared rows and chart accounts the
 * lines referred to. Writer builds one INSERT per table over the columns declared beforehand, so
 * every column must be declared before the first insert. Joined rows are made once per shape
 * instance, written once per key (tracked in written_) and reused by several lines.
 */
#include "bench/SyntheticDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <climits>
#include <deque>
#include <map>
#include <memory>
#include <random>

#include "bench/Hints.h"
#include "xmlgen/ReadAhead.h"
#include "bench/Schema.h"
#include "bench/Shapes.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/PreparedStatement.h"
#include "xmlgen/JournalQuery.h"

namespace bench {

using sql::Value;

namespace {

// Every journal line goes into this table (writeEntry).
const QString kLineTable = QStringLiteral("CONDIA_TCE");
// sharedRows gives this table one row for each account the lines used.
const QString kChartTable = QStringLiteral("CONPLA_TCE");
// The settings rows written by fixedRows carry this module value, and generatedParameters selects
// them by it.
const QString kSettingsModule = QStringLiteral("BENCH");

// The columns every entry sets on its lines.
const QStringList kEntryColumns = {QStringLiteral("SEQ_TIRVEL"), QStringLiteral("DATAE"), QStringLiteral("UG"),
                                   QStringLiteral("CHAVE")};

// Lines per entry, in turn.
constexpr int kEntrySizes[] = {2, 3, 2, 4, 3, 5};
// Lines that share one set of joined rows (a commitment, a supplier, ...),
// and the most such sets one shape gets.
constexpr qint64 kLinesPerInstance = 4;
constexpr std::size_t kMaxInstances = 64;

// NULL stays NULL. Integer columns drop the hundredths, truncating toward zero (1250 hundredths
// bind as 12). Numeric columns become a two-decimal Decimal rescaled to the column's scale, and
// date and timestamp columns take the QDate. The final return covers a type outside the switch.
platform::db::Value bindable(const ColumnDef& c, const Value& v) {
  if (v.isNull()) return platform::db::null();
  switch (c.type) {
    case ColumnDef::Type::Text:
    case ColumnDef::Type::Blob: return v.asText();
    case ColumnDef::Type::Integer: return std::int64_t(v.hundredths / 100);
    case ColumnDef::Type::Numeric: return platform::text::Decimal(v.hundredths, 2).rescaled(c.scale);
    case ColumnDef::Type::Date:
    case ColumnDef::Type::Timestamp: return v.date;
  }
  return platform::db::null();
}

// One select with the shapes of its lines.
struct PlannedSelect {
  // The query's label "file name", shared by all its selects; index is the select's position in
  // the parsed union.
  QString query;
  int index = 0;
  std::shared_ptr<const sql::Select> select;
  std::vector<Shape> shapes;
  // This select's number of lines in its group, set by plan() and never below 1.
  qint64 quota = 0;
};

// A query's selects, whose lines form entries together.
struct PlannedQuery {
  QString name;
  // Indices rather than references, since selects_ keeps growing during planning.
  std::vector<std::size_t> selects;  // into the plan's selects
};

// The month a group's lines are dated in and the number of lines to share among its selects.
struct Group {
  int month = 0;
  qint64 lines = 0;
  std::vector<PlannedQuery> queries;
};

// The rows one shape's lines join, made with fresh keys.
struct Instance {
  std::vector<ShapeRow> rows;
};

// Counts the lines written with this shape; instanceFor uses that count to pick which instance the
// next line joins.
struct ShapeState {
  std::vector<Instance> instances;
  qint64 lines = 0;
};

// Keeps one prepared INSERT per table, built at that table's first insert over the columns
// registered with use(). A column registered after that does not reach the table's statement.
class Writer {
 public:
  Writer(platform::db::Connection& connection, const Schema& schema) : conn_(connection), schema_(schema) {}

  // The columns a table's inserts carry.
  void use(const QString& table, const QString& column) {
    auto& cols = columns_[table];
    if (!cols.contains(column)) cols << column;
  }

  void insert(const QString& table, const QHash<QString, Value>& values) {
    auto it = statements_.find(table);
    if (it == statements_.end()) {
      const TableDef& t = schema_.require(table);
      Statement s;
      QStringList names, marks;
      // Statement columns follow the schema's order, not the order of the use() calls, and
      // identity columns are left for the database to fill.
      for (const auto& c : t.columns) {
        if (c.identity || !columns_.value(table).contains(c.name)) continue;
        s.columns.push_back(&c);
        names << c.name;
        marks << QStringLiteral("?");
      }
      const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(QStringLiteral(", ")),
                                                                            marks.join(QStringLiteral(", ")));
      s.statement = std::make_unique<platform::db::PreparedStatement>(conn_, sql);
      it = statements_.emplace(table, std::move(s)).first;
    }
    Statement& s = it->second;
    // params_ is reused as a buffer between inserts. A column missing from `values` reads as a
    // default Value and binds as NULL.
    params_.clear();
    for (const ColumnDef* c : s.columns) params_.push_back(bindable(*c, values.value(c->name)));
    s.statement->execute(params_);
  }

 private:
  struct Statement {
    std::vector<const ColumnDef*> columns;
    std::unique_ptr<platform::db::PreparedStatement> statement;
  };
  platform::db::Connection& conn_;
  const Schema& schema_;
  QHash<QString, QStringList> columns_;
  std::map<QString, Statement> statements_;
  std::vector<platform::db::Value> params_;
};

class Generator {
 public:
  Generator(const GeneratorOptions& o, platform::db::Connection& conn)
      : o_(o), schema_(Schema::accounting()), conn_(conn), writer_(conn, schema_), random_(o.seed) {}

  // Order matters here. plan() supplies the shapes whose columns declareColumns registers, and
  // that must happen before any insert freezes a statement. A failure inside the transaction rolls
  // back and rethrows. A ParseError raised in plan() leaves before the transaction starts.
  GeneratorReport run() {
    QElapsedTimer timer;
    timer.start();
    plan();
    log(QStringLiteral("%1 selects, %2 line shapes, %3 shared rows").arg(report_.selects).arg(report_.shapes).arg(shared_.rows().size()));
    declareColumns();
    conn_.startTransaction();
    try {
      fixedRows();
      // Only the second group, the December closing, counts toward closingLines.
      for (std::size_t g = 0; g < groups_.size(); ++g) writeGroup(groups_[g], g > 0);
      writeOtherMonths();
      // This comes after every line, because accounts_ is filled while lines are written and the
      // chart must hold every account.
      sharedRows();
      conn_.commit();
    } catch (...) {
      if (conn_.inTransaction()) conn_.rollback();
      throw;
    }
    log(QStringLiteral("loaded in %1 s; index statistics...").arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    refreshStatistics();
    report_.milliseconds = timer.elapsed();
    return report_;
  }

 private:
  const GeneratorOptions& o_;
  const Schema& schema_;
  platform::db::Connection& conn_;
  Writer writer_;
  // Seeded from the options, so the same seed yields the same amounts.
  std::mt19937 random_;
  GeneratorReport report_;
  SharedRows shared_;
  std::deque<PlannedSelect> selects_;
  std::vector<Group> groups_;  // the month, then the December closing
  std::vector<ShapeState> states_;
  std::vector<std::size_t> firstState_;  // select -> its first shape's state
  // Counters for key sequences (nextKey) and for "#table" names, which number each table's varying
  // values.
  QHash<QString, qint64> sequences_;
  QHash<QString, QSet<QString>> written_;  // table -> keys of rows written
  QSet<QString> accounts_;                  // accounts the lines use
  // The entry number, which also becomes SEQ_TIRVEL and, as "B<n>", CHAVE. lineNo_ numbers the
  // lines for expandVarying.
  qint64 entrySeq_ = 0;
  qint64 lineNo_ = 0;

  void log(const QString& s) const {
    if (o_.log) o_.log(s);
  }

  const std::vector<xmlgen::PostingSection>& sections() const {
    return o_.sections ? *o_.sections : xmlgen::postingSections();
  }

  // ---- planning ---------------------------------------------------------------

  void addSelects(Group& g, const xmlgen::RunQuery& q, int from, int to) {
    // Selects from..to-1 are solved, with `to` clipped to the parsed count. A select without
    // shapes is reported as uncovered and skipped, and the query is kept only when at least one of
    // its selects got shapes.
    const auto parsed = sql::parseQuery(q.query.sql, q.query.params);
    PlannedQuery pq;
    pq.name = q.file + QLatin1Char(' ') + q.name;
    SolveContext ctx{schema_, o_.year, g.month, &shared_};
    for (int i = from; i < std::min<int>(to, int(parsed.size())); ++i) {
      PlannedSelect ps;
      ps.query = pq.name;
      ps.index = i;
      ps.select = std::make_shared<const sql::Select>(parsed[std::size_t(i)]);
      SelectShapes solved = solveSelect(*ps.select, i, ctx);
      ++report_.selects;
      if (solved.shapes.empty()) {
        report_.uncovered.push_back({pq.name, i, solved.problems, ps.select->text});
        continue;
      }
      report_.shapes += int(solved.shapes.size());
      ps.shapes = std::move(solved.shapes);
      pq.selects.push_back(selects_.size());
      selects_.push_back(std::move(ps));
    }
    if (!pq.selects.empty()) g.queries.push_back(std::move(pq));
  }

  void plan() {
    const auto filter = xmlgen::EntityFilter::all();
    // Selects of journal query B below this index belong to the month. Those from it on belong to
    // the closing, and come from this run only when the month is 12, otherwise from the December
    // pass below.
    const int closingFrom = xmlgen::journalBranchCountB();
    Group month{o_.month, o_.lines, {}};
    // By default a twentieth of the month's lines: 200000 lines give 10000 closing lines.
    Group closing{12, o_.closingLines >= 0 ? o_.closingLines : o_.lines / 20, {}};
    for (const auto& q : xmlgen::runQueries(o_.month, filter, sections())) {
      const bool journalB = q.file == QLatin1String("Lancamento") && q.name == QLatin1String("B");
      if (q.decemberOnly) addSelects(closing, q, 0, INT_MAX);
      else if (journalB) addSelects(month, q, 0, closingFrom);
      else addSelects(month, q, 0, INT_MAX);
      if (journalB && o_.month == 12) addSelects(closing, q, closingFrom, INT_MAX);
    }
    if (o_.month != 12) {
      for (const auto& q : xmlgen::runQueries(12, filter, sections())) {
        if (q.decemberOnly) addSelects(closing, q, 0, INT_MAX);
        else if (q.file == QLatin1String("Lancamento") && q.name == QLatin1String("B"))
          addSelects(closing, q, closingFrom, INT_MAX);
      }
    }
    groups_ = {month, closing};
    for (Group& g : groups_) {
      std::size_t n = 0;
      for (const auto& q : g.queries) n += q.selects.size();
      if (n == 0) continue;
      qint64 k = 0;
      for (const auto& q : g.queries)
        for (std::size_t s : q.selects) {
          // Lines are shared evenly and the remainder goes to the first selects: 10 lines over 3
          // selects give 4, 3, 3. The minimum of 1 can push the total past g.lines: 2 lines over 3
          // selects give 1, 1, 1.
          const qint64 share = g.lines / qint64(n) + (k++ < g.lines % qint64(n) ? 1 : 0);
          selects_[s].quota = std::max<qint64>(share, 1);
        }
    }
    for (const auto& ps : selects_) {
      // The states of all shapes sit in one flat vector. With 2 and 3 shapes, firstState_ is {0,
      // 2} and state(1, 2) is states_[4].
      firstState_.push_back(states_.size());
      states_.resize(states_.size() + ps.shapes.size());
    }
  }

  ShapeState& state(std::size_t select, std::size_t shape) { return states_[firstState_[select] + shape]; }

  // Registers each column any insert will carry: the entry columns, every value a shape row sets,
  // hinted columns, and the chart's key.
  void declareColumns() {
    for (const QString& c : kEntryColumns) writer_.use(kLineTable, c);
    for (const auto& ps : selects_)
      for (const auto& sh : ps.shapes)
        for (const auto& r : sh.rows)
          for (auto it = r.values.constBegin(); it != r.values.constEnd(); ++it) writer_.use(r.table, it.key());
    for (const auto& h : columnHints()) writer_.use(QLatin1String(h.table), QLatin1String(h.column));
    const TableDef& chart = schema_.require(kChartTable);
    for (const QString& k : chart.primaryKey) writer_.use(kChartTable, k);
  }

  // ---- rows ------------------------------------------------------------------------

  Value nextKey(const KeyLink& k) {
    // Each sequence counts up from 1001. Text keys carry the same digits as text.
    const qint64 n = ++sequences_[k.sequence] + 1000;
    return k.text ? Value::ofText(QString::number(n)) : Value::ofInteger(n);
  }

  // Replaces each varying column that has both a hint value and a schema column with the hint
  // expanded for `number`. Any other varying column keeps the shape's own value.
  void expandVarying(ShapeRow& r, qint64 number) {
    const TableDef& t = schema_.require(r.table);
    for (const QString& c : r.varying) {
      const ColumnHint* h = hintFor(r.table, c);
      const ColumnDef* col = t.column(c);
      if (h && h->value && col) r.values.insert(c, hintValue(*col, expandHint(h->value, number)));
    }
  }

  // True when the row's table has a primary key and no Fresh or other non-Decided key link sets
  // one of its key columns, so every instance would give the row the same key. instanceFor does
  // not write such rows.
  bool sharedKey(const Shape& sh, std::size_t row) const {
    const TableDef& t = schema_.require(sh.rows[row].table);
    if (t.primaryKey.isEmpty()) return false;
    for (const auto& k : sh.keys)
      if (k.mode != KeyLink::Mode::Decided)
        for (const auto& m : k.members)
          if (m.first == int(row) && t.primaryKey.contains(m.second)) return false;
    return true;
  }

  const Instance& instanceFor(const Shape& sh, ShapeState& st) {
    const std::size_t want = std::size_t(st.lines / kLinesPerInstance);
    ++st.lines;
    if (want < st.instances.size()) return st.instances[want];
    if (st.instances.size() >= kMaxInstances) return st.instances[want % st.instances.size()];
    Instance in;
    in.rows = sh.rows;
    for (const auto& k : sh.keys) {
      if (k.mode != KeyLink::Mode::Fresh) continue;
      const Value v = nextKey(k);
      for (const auto& [row, column] : k.members) {
        ShapeRow& r = in.rows[std::size_t(row)];
        const ColumnDef* c = schema_.require(r.table).column(column);
        r.values.insert(column, c && c->type == ColumnDef::Type::Text ? Value::ofText(v.asText()) : v);
      }
    }
    for (std::size_t r = 1; r < in.rows.size(); ++r) {
      ShapeRow& row = in.rows[r];
      if (!row.present || sharedKey(sh, r)) continue;
      const TableDef& t = schema_.require(row.table);
      expandVarying(row, ++sequences_[QStringLiteral("#") + row.table]);
      const QString key = SharedRows::keyOf(t, row.values);
      // Two instances whose rows end up with the same key write that table row only once.
      if (written_[row.table].contains(key)) continue;
      written_[row.table].insert(key);
      writer_.insert(row.table, row.values);
      ++report_.referenceRows;
    }
    st.instances.push_back(std::move(in));
    return st.instances.back();
  }

  // Draws one leading digit and 2 to 6 more, so 3 to 7 digits in hundredths. The digits 3, 4, 7
  // give 347, which is 3.47, and 7 digits are capped at 5000000.
  qint64 amount() {
    // Two decimals, from 1.00 to 50 000.00, most of them small.
    std::uniform_int_distribution<qint64> digits(2, 6);
    std::uniform_int_distribution<qint64> unit(1, 9);
    qint64 v = unit(random_);
    for (qint64 d = digits(random_); d > 0; --d) v = v * 10 + std::uniform_int_distribution<qint64>(0, 9)(random_);
    return std::max<qint64>(100, std::min<qint64>(v, 5000000));
  }

  // Since 7919 has no factor in common with 100, any 100 consecutive entries cover every k once,
  // so exactly 40 of them go to entity 1. With 4 entities, entry 3 gives k = 57 and entity 2 + 57
  // % 3 = 2.
  int entityOf(qint64 entry) const {
    if (o_.entities <= 1) return 1;
    const qint64 k = (entry * 7919) % 100;
    if (k < 40) return 1;
    return 2 + int(k % (o_.entities - 1));
  }

  struct Slot {
    std::size_t select;
    std::size_t shape;
  };

  // Writes one entry's lines; `check` tests each line against its select.
  void writeEntry(const std::vector<Slot>& parts, int month, int dayFrom, bool check) {
    const qint64 entry = ++entrySeq_;
    ++report_.entries;
    const QDate first(o_.year, month, 1);
    // Entries walk through the days of the month: entry 45 in a 31-day month with dayFrom 0 falls
    // on day 15.
    const QDate date = first.addDays((entry + dayFrom) % first.daysInMonth());
    const int ug = entityOf(entry);
    for (const Slot& slot : parts) {
      PlannedSelect& ps = selects_[slot.select];
      const Shape& sh = ps.shapes[slot.shape];
      const Instance& in = instanceFor(sh, state(slot.select, slot.shape));
      // The rows are copied so that changes to this line leave the shared instance as it was.
      std::vector<ShapeRow> rows = in.rows;
      ShapeRow& line = rows[0];
      const qint64 no = ++lineNo_;
      expandVarying(line, no);
      // Only a side the shape sets to a positive number gets a random amount. A zero or NULL side
      // stays as it is, keeping the side the select tests.
      for (const QString& side : {QStringLiteral("DEBIT"), QStringLiteral("CREDI")}) {
        const Value v = line.values.value(side);
        if (v.kind == Value::Kind::Number && v.hundredths > 0) line.values.insert(side, Value::ofHundredths(amount()));
      }
      line.values.insert(QStringLiteral("SEQ_TIRVEL"), Value::ofInteger(entry));
      line.values.insert(QStringLiteral("DATAE"), Value::ofDate(date));
      line.values.insert(QStringLiteral("UG"), Value::ofInteger(ug));
      line.values.insert(QStringLiteral("CHAVE"), Value::ofText(QStringLiteral("B%1").arg(entry)));
      // Only the month and closing groups check their lines. Lines dated in other months are not
      // meant to meet their select.
      if (check && !holds(*ps.select, schema_, rows, sh.aliasRow)) {
        // A row number in a text can meet a test by chance ("%9510%"): the
        // shape's own text then.
        for (const QString& c : line.varying) line.values.insert(c, sh.rows[0].values.value(c));
        if (!holds(*ps.select, schema_, rows, sh.aliasRow)) ++report_.failedChecks;
      }
      // Empty accounts are collected too; sharedRows skips them.
      accounts_.insert(line.values.value(QStringLiteral("BALCO")).asText());
      writer_.insert(kLineTable, line.values);
      ++report_.lines;
      if (report_.lines % 50000 == 0) log(QStringLiteral("%1 lines").arg(report_.lines));
    }
  }

  // The lines of a group: each query's selects take turns, one line of the
  // next shape each, and consecutive lines form entries.
  void writeGroup(const Group& g, bool closing) {
    for (const auto& q : g.queries) {
      std::vector<qint64> left;
      std::vector<std::size_t> nextShape(q.selects.size(), 0);
      for (std::size_t s : q.selects) left.push_back(selects_[s].quota);
      std::vector<Slot> pending;
      std::size_t sizeTurn = 0;
      bool any = true;
      while (any) {
        any = false;
        for (std::size_t i = 0; i < q.selects.size(); ++i) {
          if (left[i] <= 0) continue;
          any = true;
          --left[i];
          const std::size_t s = q.selects[i];
          // The nth line of a select uses shape n modulo its number of shapes.
          pending.push_back({s, nextShape[i]++ % selects_[s].shapes.size()});
          if (int(pending.size()) == kEntrySizes[sizeTurn % std::size(kEntrySizes)]) {
            writeEntry(pending, g.month, 0, true);
            if (closing) report_.closingLines += qint64(pending.size());
            else report_.monthLines += qint64(pending.size());
            pending.clear();
            ++sizeTurn;
          }
        }
      }
      if (!pending.empty()) {
        writeEntry(pending, g.month, 0, true);
        if (closing) report_.closingLines += qint64(pending.size());
        else report_.monthLines += qint64(pending.size());
      }
    }
  }

  // Lines of the month's shapes in the other months, so that the month test
  // has something to leave out.
  void writeOtherMonths() {
    // By default a tenth of the month's lines. These lines count toward report_.lines but toward
    // neither monthLines nor closingLines.
    const qint64 total = o_.otherMonthLines >= 0 ? o_.otherMonthLines : o_.lines / 10;
    if (total <= 0 || groups_.front().queries.empty()) return;
    std::vector<Slot> all;
    for (const auto& q : groups_.front().queries)
      for (std::size_t s : q.selects)
        for (std::size_t h = 0; h < selects_[s].shapes.size(); ++h) all.push_back({s, h});
    qint64 written = 0;
    std::size_t next = 0, turn = 0;
    while (written < total) {
      const int size = kEntrySizes[turn % std::size(kEntrySizes)];
      std::vector<Slot> parts;
      // Cycles through every shape of every month select, one line each.
      for (int i = 0; i < size && written < total; ++i, ++written) parts.push_back(all[next++ % all.size()]);
      // turn % 11 gives 1 to 11, and months from o_.month upward shift by one. For month 5 the
      // lines fall in 1 to 4 and 6 to 12. For month 12 they fall in 1 to 11.
      int month = 1 + int(turn % 11);
      if (month >= o_.month) ++month;
      writeEntry(parts, month, int(turn), false);
      ++turn;
    }
  }

  // Writes the shared rows an instance has not already written under the same key. It then writes
  // a chart row for each used non-empty account, in sorted order, so that the hint numbering n
  // does not depend on set order.
  void sharedRows() {
    for (const auto& [key, row] : shared_.rows()) {
      if (written_[row.table].contains(key)) continue;
      written_[row.table].insert(key);
      writer_.insert(row.table, row.values);
      ++report_.referenceRows;
    }
    // Every account a line uses is in the chart.
    const TableDef& chart = schema_.require(kChartTable);
    QStringList accounts(accounts_.begin(), accounts_.end());
    accounts.sort();
    qint64 n = 0;
    for (const QString& a : accounts) {
      if (a.isEmpty() || written_[kChartTable].contains(a)) continue;
      written_[kChartTable].insert(a);
      QHash<QString, Value> values;
      values.insert(chart.primaryKey.value(0), Value::ofText(a));
      for (const auto& c : chart.columns) {
        const ColumnHint* h = hintFor(kChartTable, c.name);
        if (h && h->value) values.insert(c.name, hintValue(c, expandHint(h->value, ++n)));
      }
      writer_.insert(kChartTable, values);
      ++report_.referenceRows;
    }
  }

  // Writes the database's fixed rows. There is one entity row for each entity (at least one) and
  // one group holding entities 1 and 2, or only 1. The four settings written here are the ones
  // generatedParameters reads back.
  void fixedRows() {
    const QString year = QString::number(o_.year);
    conn_.execute(QStringLiteral("INSERT INTO CADCLI (EST, MEXER, CLNT1, PCASP, BLOQBANCO) VALUES (?, ?, ?, ?, ?)"),
                  {QStringLiteral("SC"), year, QStringLiteral("MUNICÍPIO DE TESTE DE CARGA"), QStringLiteral("S"),
                   QStringLiteral("N")});
    conn_.execute(QStringLiteral("INSERT INTO VERSAO (NROSCRIPT) VALUES (?)"), {std::int64_t(13210)});
    for (int e = 1; e <= std::max(1, o_.entities); ++e)
      conn_.execute(QStringLiteral("INSERT INTO TABEMPRESA (EMPRESA, NOME, INCORPORADO) VALUES (?, ?, ?)"),
                    {std::int64_t(e), QStringLiteral("ENTIDADE %1").arg(e), QStringLiteral("N")});
    conn_.execute(QStringLiteral("INSERT INTO TABEMPGRUPO (GRUPO, DESCRICAO) VALUES (?, ?)"),
                  {std::int64_t(1), QStringLiteral("CONSOLIDADO")});
    for (int e = 1; e <= std::min(2, std::max(1, o_.entities)); ++e)
      conn_.execute(QStringLiteral("INSERT INTO TABEMPREL (GRUPO, EMPRESA) VALUES (?, ?)"),
                    {std::int64_t(1), std::int64_t(e)});
    const std::pair<const char*, QString> settings[] = {
        {"MES", QString::number(o_.month)},
        {"ANO", year},
        {"LINHAS", QString::number(o_.lines)},
        {"ENTIDADES", QString::number(o_.entities)},
    };
    for (const auto& [name, value] : settings)
      conn_.execute(QStringLiteral("INSERT INTO CONFIG_VELQ (MODULO, PARAMETRO, DESCRICAO, VALOR) VALUES (?, ?, ?, ?)"),
                    {kSettingsModule, QLatin1String(name), QStringLiteral("Base sintética de medição"), value});
  }

  // Lists the user indexes, whose system flag is 0 or NULL, from Firebird's RDB$INDICES and
  // recomputes their selectivity. Names are spliced into the statement unquoted, so only names
  // matching the plain pattern are refreshed.
  void refreshStatistics() {
    platform::db::Dataset ds(conn_);
    ds.setCommandText(QStringLiteral(
        "select trim(RDB$INDEX_NAME) from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    ds.open();
    QStringList names;
    for (ds.first(); !ds.eof(); ds.next()) names << ds.field(0).asString();
    ds.close();
    static const QRegularExpression plain(QStringLiteral("^[A-Z0-9_$]+$"));
    for (const QString& n : names)
      if (plain.match(n).hasMatch()) conn_.execute(QStringLiteral("SET STATISTICS INDEX %1").arg(n));
  }
};

}  // namespace

// Month and line count are checked before the file is created. The connection lives inside the
// try, so it is destroyed before the catch removes the half-made file and rethrows.
GeneratorReport generateDatabase(const GeneratorOptions& options) {
  if (options.month < 1 || options.month > 12) throw platform::Error(QStringLiteral("The month must be 1 to 12"));
  if (options.lines < 1) throw platform::Error(QStringLiteral("The number of lines must be positive"));
  fixtures::createAccountingDatabase(options.file);
  try {
    platform::db::Connection conn;
    conn.params().database = options.file;
    conn.params().charset = QStringLiteral("WIN1252");
    platform::db::applyCredentials(conn.params());
    Generator g(options, conn);
    GeneratorReport r = g.run();
    conn.close();
    return r;
  } catch (...) {
    QFile::remove(options.file);
    throw;
  }
}

// Values are trimmed, and unknown names are ignored. A missing name, or text that does not
// convert, leaves 0, so month 0 marks a database without these settings.
GeneratedParameters generatedParameters(platform::db::Connection& connection) {
  GeneratedParameters p;
  platform::db::Dataset ds(connection);
  ds.setCommandText(QStringLiteral("select PARAMETRO, VALOR from CONFIG_VELQ where MODULO = ?"));
  ds.setParams({kSettingsModule});
  ds.open();
  for (ds.first(); !ds.eof(); ds.next()) {
    const QString name = ds.field(0).asString().trimmed();
    const QString value = ds.field(1).asString().trimmed();
    if (name == QLatin1String("MES")) p.month = value.toInt();
    else if (name == QLatin1String("ANO")) p.year = value.toInt();
    else if (name == QLatin1String("LINHAS")) p.lines = value.toLongLong();
    else if (name == QLatin1String("ENTIDADES")) p.entities = value.toInt();
  }
  return p;
}

// Parses the same queries the generator plans, so select indices match those in the report. Each
// select's own text becomes a derived table, which is counted with its own parameters.
std::vector<SelectCoverage> selectCoverage(platform::db::Connection& connection, int month,
                                           const std::vector<xmlgen::PostingSection>& sections) {
  std::vector<SelectCoverage> out;
  for (const auto& q : xmlgen::runQueries(month, xmlgen::EntityFilter::all(), sections)) {
    const auto selects = sql::parseQuery(q.query.sql, q.query.params);
    for (std::size_t i = 0; i < selects.size(); ++i) {
      platform::db::Dataset ds(connection);
      ds.setCommandText(QStringLiteral("select count(*) from (") + selects[i].text + QStringLiteral(")"));
      ds.setParams(selects[i].params);
      ds.open();
      out.push_back({q.file + QLatin1Char(' ') + q.name, int(i), ds.field(0).asInteger()});
    }
  }
  return out;
}

}  // namespace bench
