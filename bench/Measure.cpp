/*
 * Runs the benchmark's measured phases on an open connection and packs each one's timings, row
 * counts and memory figures into a PhaseResult. toLine and fromLine carry that result between
 * processes as one line of key=value words. Each run function takes resident memory at its start,
 * wall and processor time around the work, and the memory high-water mark at its end. The generate
 * phase gets its row counts only through the Counting progress object that the file steps call,
 * while the fetch phase counts rows itself. The renumber and update phases share timeEntities,
 * which lists the entities first and then times the work on each in turn.
 */
#include "bench/Measure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <ctime>
#include <functional>

#include "app/journal/Renumbering.h"
#include "xmlgen/ReadAhead.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "xmlgen/Generation.h"

namespace bench {

// Reads the field's line of the kernel's status file, e.g. "VmHWM:   51234 kB": the text after the
// colon is trimmed, and its first space-separated word, 51234, is returned. An unreadable file, an
// absent field or a word that is not a number gives 0.
qint64 processStatusKb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray prefix = QByteArray(field) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// Writes space-separated key=value words. The entity and query lists repeat their keys, one word
// per item, with the item's fields joined by '|'. Spaces in a query name become non-breaking
// spaces so that the name stays one word, and fromLine turns them back.
QString PhaseResult::toLine() const {
  QStringList parts = {
      QStringLiteral("phase=%1").arg(phase),
      QStringLiteral("ms=%1").arg(ms, 0, 'f', 1),
      QStringLiteral("cpu=%1").arg(cpuMs, 0, 'f', 1),
      QStringLiteral("query=%1").arg(queryMs, 0, 'f', 1),
      QStringLiteral("lancamento=%1").arg(lancamentoRows),
      QStringLiteral("partida=%1").arg(partidaRows),
      QStringLiteral("largest=%1").arg(largestQueryRows),
      QStringLiteral("rss0=%1").arg(startRssKb),
      QStringLiteral("hwm=%1").arg(peakRssKb),
      QStringLiteral("bytes=%1").arg(bytesWritten),
      QStringLiteral("lines=%1").arg(lines),
      QStringLiteral("entries=%1").arg(entries),
  };
  for (const auto& e : entities)
    parts << QStringLiteral("e=%1|%2|%3|%4|%5").arg(e.entity).arg(e.lines).arg(e.entries).arg(e.ms, 0, 'f', 1).arg(e.cpuMs, 0, 'f', 1);
  for (const auto& q : queries)
    parts << QStringLiteral("q=%1|%2|%3").arg(q.rows).arg(q.ms, 0, 'f', 1).arg(QString(q.name).replace(QLatin1Char(' '), QChar(0xA0)));
  return parts.join(QLatin1Char(' '));
}

// Splits on spaces and cuts each word at its first '=', so a value may itself hold '='. Words
// without '=' and unknown keys are ignored, numbers that do not parse become 0, and an "e" or "q"
// word with the wrong count of '|' fields is dropped, so a partial line still gives a result with
// defaults.
PhaseResult PhaseResult::fromLine(const QString& line) {
  PhaseResult r;
  for (const QString& part : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const qsizetype eq = part.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString k = part.left(eq), v = part.mid(eq + 1);
    if (k == QLatin1String("phase")) r.phase = v;
    else if (k == QLatin1String("ms")) r.ms = v.toDouble();
    else if (k == QLatin1String("cpu")) r.cpuMs = v.toDouble();
    else if (k == QLatin1String("query")) r.queryMs = v.toDouble();
    else if (k == QLatin1String("lancamento")) r.lancamentoRows = v.toLongLong();
    else if (k == QLatin1String("partida")) r.partidaRows = v.toLongLong();
    else if (k == QLatin1String("largest")) r.largestQueryRows = v.toLongLong();
    else if (k == QLatin1String("rss0")) r.startRssKb = v.toLongLong();
    else if (k == QLatin1String("hwm")) r.peakRssKb = v.toLongLong();
    else if (k == QLatin1String("bytes")) r.bytesWritten = v.toLongLong();
    else if (k == QLatin1String("lines")) r.lines = v.toLongLong();
    else if (k == QLatin1String("entries")) r.entries = v.toLongLong();
    else if (k == QLatin1String("e")) {
      const QStringList f = v.split(QLatin1Char('|'));
      if (f.size() == 5) r.entities.push_back({f[0], f[1].toLongLong(), f[2].toLongLong(), f[3].toDouble(), f[4].toDouble()});
    } else if (k == QLatin1String("q")) {
      const QStringList f = v.split(QLatin1Char('|'));
      if (f.size() == 3) r.queries.push_back({QString(f[2]).replace(QChar(0xA0), QLatin1Char(' ')), f[0].toLongLong(), f[1].toDouble()});
    }
  }
  return r;
}

namespace {

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Processor time of the whole process with every thread included, so work done on other threads
// during a phase counts too, in milliseconds.
double cpuMsNow() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Counts the rows the file steps write, and times each caption's (or file's)
// part of the run, by the progress calls the steps make anyway.
class Counting : public xmlgen::GenerationProgress {
 public:
  // The clock starts at construction, so the first part's time is measured from here.
  explicit Counting(bool detail) : detail_(detail) { clock_.start(); }
  // A new caption closes the part in progress, so each part runs from one progress call to the
  // next.
  void caption(const QString& text) override {
    close();
    name_ = text;
  }
  // A query's rows are all read: the bar gets their count.
  void partStarted(int rows) override {
    // Rows add up until the next caption or file status closes the part; largest keeps the biggest
    // single count seen.
    current_ += rows;
    largest = std::max<qint64>(largest, rows);
  }
  // A filling status begins a file, and its name serves both for the file's totals and as the part
  // name when no caption follows. Any other status ends the file: close runs first so the last
  // part's rows are included, then fileRows_ goes to Lancamento's or Partida's total by the
  // remembered file name.
  void fileStatus(const QString& name, const QString& code, const QString&) override {
    close();
    if (code == QLatin1String(xmlgen::kStatusFilling)) {
      file_ = name;
      name_ = name;
    } else if (file_ == QLatin1String("Lancamento")) {
      lancamento += fileRows_;
      fileRows_ = 0;
    } else {
      partida += fileRows_;
      fileRows_ = 0;
    }
  }
  // Public totals, read by runGenerate once both file steps have returned.
  qint64 lancamento = 0, partida = 0, largest = 0;
  std::vector<QueryTime> queries;

 private:
  // Ends the current part. With detail, a named part with rows is recorded with the time since the
  // previous mark, and its rows always join the file's running total. Example: caption "X" at 10
  // ms, then partStarted(500), then caption "Y" at 35 ms records {X, 500, 25}.
  void close() {
    const double now = msSince(clock_);
    if (detail_ && !name_.isEmpty() && current_ > 0) queries.push_back({name_, current_, now - mark_});
    fileRows_ += current_;
    current_ = 0;
    mark_ = now;
    name_.clear();
  }
  bool detail_;
  QElapsedTimer clock_;
  double mark_ = 0;
  QString file_, name_;
  qint64 current_ = 0, fileRows_ = 0;
};

}  // namespace

// Executes every generation query through the database layer and visits each fetched row, writing
// nothing. With detail, results that follow each other under the same name are merged, and both
// journal queries report as "Lancamento": A with 300 rows in 40 ms and B with 200 rows in 10 ms
// give {Lancamento, 500, 50}.
PhaseResult runFetch(platform::db::Connection& connection, int month, const xmlgen::EntityFilter& filter,
                     bool detail) {
  connection.open();
  PhaseResult r;
  r.phase = QStringLiteral("fetch");
  r.startRssKb = processStatusKb("VmRSS");
  const double cpu0 = cpuMsNow();
  QElapsedTimer total;
  total.start();
  // One snapshot for every query, as a generation run reads.
  xmlgen::RunSnapshot snapshot(connection);
  platform::db::Dataset ds(connection, QStringLiteral("cdsA"));
  for (const auto& q : xmlgen::runQueries(month, filter)) {
    QElapsedTimer t;
    t.start();
    // The one dataset is reused, closed before its command text and parameters are replaced.
    ds.close();
    ds.setCommandText(q.query.sql);
    ds.setParams(q.query.params);
    ds.open();
    qint64 rows = 0;
    // Walking the cursor to its end makes every row be fetched, not only the query opened.
    for (ds.first(); !ds.eof(); ds.next()) ++rows;
    (q.file == QLatin1String("Lancamento") ? r.lancamentoRows : r.partidaRows) += rows;
    r.largestQueryRows = std::max(r.largestQueryRows, rows);
    if (detail && rows > 0) {
      // The journal-entry queries count as one, as the file step reports them.
      const QString name = q.file == QLatin1String("Lancamento") ? q.file : q.name;
      if (!r.queries.empty() && r.queries.back().name == name) {
        r.queries.back().rows += rows;
        r.queries.back().ms += msSince(t);
      } else {
        r.queries.push_back({name, rows, msSince(t)});
      }
    }
  }
  ds.close();
  snapshot.end();
  r.ms = msSince(total);
  r.cpuMs = cpuMsNow() - cpu0;
  // Nothing is written here, so the whole phase counts as query time.
  r.queryMs = r.ms;
  r.peakRssKb = processStatusKb("VmHWM");
  return r;
}

// Writes both files with the generation's own steps. Counting is passed as their progress, and a
// ReadAhead opens the queries ahead of the writing.
PhaseResult runGenerate(platform::db::Connection& connection, int month, const xmlgen::EntityFilter& filter,
                        const QString& folder, bool detail) {
  connection.open();
  PhaseResult r;
  r.phase = QStringLiteral("generate");
  r.startRssKb = processStatusKb("VmRSS");
  Counting progress(detail);
  const double cpu0 = cpuMsNow();
  QElapsedTimer total;
  total.start();
  // As the generation window runs it: one snapshot, the queries read one
  // ahead of the writing.
  xmlgen::RunSnapshot snapshot(connection);
  xmlgen::ReadAhead reads(connection, xmlgen::runQueries(month, filter));
  const xmlgen::GenerationInput in{connection, folder, month, filter, &progress, nullptr, &reads};
  xmlgen::Gera_Lancamento(in);
  xmlgen::Gera_Partida(in);
  snapshot.end();
  r.ms = msSince(total);
  r.cpuMs = cpuMsNow() - cpu0;
  // Query time is only how long the writing waited on the read-ahead, converted from the duration
  // to milliseconds. Reading that overlapped the writing is not in it.
  r.queryMs = double(std::chrono::duration_cast<std::chrono::microseconds>(reads.waited()).count()) / 1e3;
  r.peakRssKb = processStatusKb("VmHWM");
  r.lancamentoRows = progress.lancamento;
  r.partidaRows = progress.partida;
  r.largestQueryRows = progress.largest;
  r.queries = progress.queries;
  // Bytes are the sizes of the two files in the folder after the run.
  for (const char* name : {"Lancamento.xml", "Partida.xml"})
    r.bytesWritten += QFileInfo(QDir(folder).filePath(QLatin1String(name))).size();
  return r;
}

namespace {

// The entities to renumber, with their lines in the month: `entity`, or
// every one with lines in the month.
std::vector<EntityTime> entitiesOf(platform::db::Connection& connection, int month, const QString& entity) {
  // Lists each entity's line count for the month, ordered by code. The second parameter turns the
  // entity test off: an empty entity gives 1, so every ug passes. Entity "12" gives (month, 0,
  // 12), and only ug 12 is kept. runEntityUpdates checks its updates against these counts.
  platform::db::Dataset ds(connection);
  ds.setCommandText(QStringLiteral("select ug, count(*) from condia_tce where extract(month from datae) = ? "
                                   "and (cast(? as integer) = 1 or ug = ?) group by ug order by ug"));
  ds.setParams({std::int64_t(month), std::int64_t(entity.isEmpty() ? 1 : 0), std::int64_t(entity.toLongLong())});
  ds.open();
  std::vector<EntityTime> out;
  // The times and entries start at 0 and are filled in later by timeEntities and its work.
  for (ds.first(); !ds.eof(); ds.next()) out.push_back({ds.field(0).asString(), ds.field(1).asInteger(), 0, 0, 0});
  return out;
}

// Times `work` for every entity; the phase's figures are their sums.
PhaseResult timeEntities(platform::db::Connection& connection, int month, const QString& entity, const QString& phase,
                         const std::function<void(EntityTime&)>& work) {
  // The entity list is read before any timing, so the listing is in none of the phase's figures.
  // The phase's ms, cpu, lines and entries are the sums of the entities' figures, with lines taken
  // from the listing and entries from whatever work sets.
  connection.open();
  PhaseResult r;
  r.phase = phase;
  r.entities = entitiesOf(connection, month, entity);
  r.startRssKb = processStatusKb("VmRSS");
  for (EntityTime& e : r.entities) {
    const double cpu0 = cpuMsNow();
    QElapsedTimer t;
    t.start();
    work(e);
    e.ms = msSince(t);
    e.cpuMs = cpuMsNow() - cpu0;
    r.ms += e.ms;
    r.cpuMs += e.cpuMs;
    r.lines += e.lines;
    r.entries += e.entries;
  }
  r.queryMs = r.ms;
  r.peakRssKb = processStatusKb("VmHWM");
  return r;
}

}  // namespace

// Renumbers each entity's month through journal::RenumberingRun and counts the advance calls it
// makes. If that count differs from the entries the run returns, the whole phase stops with an
// error.
PhaseResult runRenumber(platform::db::Connection& connection, int month, const QString& entity) {
  return timeEntities(connection, month, entity, QStringLiteral("renumber"), [&](EntityTime& e) {
    // As the window runs it: on a thread of its own, which reports a call
    // per entry.
    qint64 advanced = 0;
    journal::RenumberingProgress progress;
    progress.advance = [&] { ++advanced; };
    journal::RenumberingRun run(connection, e.entity.toLongLong(), month, progress);
    e.entries = run.result();
    if (advanced != e.entries)
      throw platform::Error(QStringLiteral("%1 of %2 entries reported").arg(advanced).arg(e.entries));
  });
}

// Each entity's update runs in its own committed transaction. If the updated row count differs
// from the line count listed for the entity, the phase stops with an error.
PhaseResult runEntityUpdates(platform::db::Connection& connection, int month, const QString& entity) {
  const QString sql = QStringLiteral(
      "update condia_tce set seq_tirvel = coalesce(seq_tirvel, 0) + 1 where ug = ? and extract(month from datae) = ?");
  return timeEntities(connection, month, entity, QStringLiteral("update"), [&](EntityTime& e) {
    connection.startTransaction();
    const long updated = connection.execute(sql, {std::int64_t(e.entity.toLongLong()), std::int64_t(month)});
    connection.commit();
    if (updated != e.lines) throw platform::Error(QStringLiteral("%1 of %2 lines updated").arg(updated).arg(e.lines));
  });
}

// Updates every line of the month in one statement and one transaction. The lines figure is the
// count the statement reports, and there is no per-entity breakdown.
PhaseResult runMonthUpdate(platform::db::Connection& connection, int month) {
  connection.open();
  PhaseResult r;
  r.phase = QStringLiteral("month-update");
  r.startRssKb = processStatusKb("VmRSS");
  const double cpu0 = cpuMsNow();
  QElapsedTimer total;
  total.start();
  connection.startTransaction();
  r.lines = connection.execute(
      QStringLiteral("update condia_tce set seq_tirvel = coalesce(seq_tirvel, 0) + 1 where extract(month from datae) = ?"),
      {std::int64_t(month)});
  connection.commit();
  r.ms = msSince(total);
  r.cpuMs = cpuMsNow() - cpu0;
  r.queryMs = r.ms;
  r.peakRssKb = processStatusKb("VmHWM");
  return r;
}

// An empty word and "all" both mean every entity; any other word is taken as one entity code as it
// stands.
xmlgen::EntityFilter filterOf(const QString& word) {
  if (word.isEmpty() || word == QLatin1String("all")) return xmlgen::EntityFilter::all();
  return xmlgen::EntityFilter::entity(word);
}

// Entity and Group show only the first code, and an empty code list shows as empty text.
QString describe(const xmlgen::EntityFilter& filter) {
  switch (filter.kind) {
    case xmlgen::EntityFilter::Kind::All: return QStringLiteral("all entities");
    case xmlgen::EntityFilter::Kind::Entity: return QStringLiteral("entity %1").arg(filter.codes.value(0));
    case xmlgen::EntityFilter::Kind::Members: return QStringLiteral("members %1").arg(filter.codes.join(QLatin1Char(',')));
    case xmlgen::EntityFilter::Kind::Group: return QStringLiteral("group %1").arg(filter.codes.value(0));
  }
  return {};
}

}  // namespace bench
