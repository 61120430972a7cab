// tcera-bench: makes a synthetic accounting database of one large month and
// measures the generation of Lancamento.xml and Partida.xml on it against
// the database's own time for the same queries; and measures the journal
// renumbering of the month against one UPDATE statement over its lines.
//
//   tcera-bench generate --db FILE [--lines N] [--month M] [--entities E]
//                        [--closing-lines N] [--other-lines N] [--seed S] [--replace]
//   tcera-bench run --db FILE [--month M] [--entity CODE] [--repeat R] [--detail]
//                   [--cache-pages N]
//   tcera-bench coverage --db FILE [--month M]
//   tcera-bench renumber --db FILE [--month M] [--entity CODE] [--repeat R]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <map>

#include "bench/Measure.h"
#include "bench/RawFetch.h"
#include "bench/SyntheticDb.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"

namespace {

// One stream on standard output shared by every command. Being static, its buffered text goes out
// only on flush(), which each command calls before it returns.
QTextStream& out() {
  static QTextStream s(stdout);
  return s;
}

// Standard error carries the usage text, the generator's progress and failures, which keeps them
// apart from the measurements on standard output.
QTextStream& err() {
  static QTextStream s(stderr);
  return s;
}

// main returns this for a missing or unknown command, and phase returns it for an unknown kind.
// Exit code 64 tells a wrong command line apart from a failed measurement (1) or differing rows
// (2).
int usage() {
  err() << "usage:\n"
           "  tcera-bench generate --db FILE [--lines N] [--month M] [--entities E]\n"
           "                       [--closing-lines N] [--other-lines N] [--seed S] [--replace]\n"
           "  tcera-bench run --db FILE [--month M] [--entity CODE] [--repeat R] [--detail]\n"
           "                  [--cache-pages N]\n"
           "  tcera-bench coverage --db FILE [--month M]\n"
           "  tcera-bench renumber --db FILE [--month M] [--entity CODE] [--repeat R]\n";
  err().flush();
  return 64;
}

// "--name value" pairs and "--flag" switches after the command word.
struct Options {
  // Keys are held without the leading dashes, for example "db" for "--db".
  QHash<QString, QString> values;
  QStringList flags;
  // Arguments that do not start with "--", such as the kind that child() puts after "phase".
  QStringList words;

  // Walks the arguments once. A name listed in switches takes no value; any other "--name" takes
  // the next argument as its value, even one that starts with "--". A repeated name keeps its last
  // value. Example: {"raw", "--db", "x.fdb", "--detail"} with switches {"detail"} gives words
  // {"raw"}, values {db: x.fdb} and flags {detail}. A final "--month" with nothing after it
  // throws.
  static Options parse(const QStringList& args, const QStringList& switches) {
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
      const QString& a = args[i];
      if (!a.startsWith(QStringLiteral("--"))) {
        o.words << a;
      } else if (switches.contains(a.mid(2))) {
        o.flags << a.mid(2);
      } else if (i + 1 < args.size()) {
        o.values.insert(a.mid(2), args[++i]);
      } else {
        throw platform::Error(QStringLiteral("%1 needs a value").arg(a));
      }
    }
    return o;
  }
  QString value(const char* name, const QString& fallback = {}) const {
    return values.value(QLatin1String(name), fallback);
  }
  // An absent name gives the fallback. A value that is present but not a whole number, such as
  // "3.5" or an empty string, throws rather than falling back, so a typo is never measured
  // silently.
  qint64 number(const char* name, qint64 fallback) const {
    if (!values.contains(QLatin1String(name))) return fallback;
    bool ok = false;
    const qint64 v = values.value(QLatin1String(name)).toLongLong(&ok);
    if (!ok) throw platform::Error(QStringLiteral("--%1 takes a whole number").arg(QLatin1String(name)));
    return v;
  }
  bool flag(const char* name) const { return flags.contains(QLatin1String(name)); }
  // The path is made absolute. It is handed as is to every child process, and renumber places its
  // work folder in this file's folder.
  QString database() const {
    const QString db = value("db");
    if (db.isEmpty()) throw platform::Error(QStringLiteral("--db FILE is required"));
    return QFileInfo(db).absoluteFilePath();
  }
};

// Fails with the file's name before any connection is attempted, then fills the connection's
// parameters and opens it.
void openDatabase(platform::db::Connection& conn, const QString& file) {
  if (!QFileInfo::exists(file)) throw platform::Error(QStringLiteral("No database file %1").arg(file));
  conn.params().database = file;
  platform::db::applyCredentials(conn.params());
  conn.open();
}

// The database of --db, how it was made and the month to measure: --month,
// or else the month the database was made for.
struct Measured {
  // Parameters read back from the database. made.month is the fallback month, and run and renumber
  // print the made-lines note only when made.lines is above 0.
  bench::GeneratedParameters made;
  int month = 0;
};

// Opens `conn` on the database and reads both; a month outside 1 to 12 is a
// failure.
Measured openMeasured(platform::db::Connection& conn, const Options& o) {
  openDatabase(conn, o.database());
  // Without --month the number is 0, and the month the database was made for takes its place. If
  // that is 0 as well, the range check below throws.
  Measured m{bench::generatedParameters(conn), int(o.number("month", 0))};
  if (m.month == 0) m.month = m.made.month;
  if (m.month < 1 || m.month > 12) throw platform::Error(QStringLiteral("--month is required (1 to 12)"));
  return m;
}

// The same on a connection of its own, closed again.
Measured measured(const Options& o) {
  // The returned value carries only what was read while the local connection was open.
  platform::db::Connection conn;
  return openMeasured(conn, o);
}

// Options that are not given keep the defaults of GeneratorOptions. The command refuses to
// overwrite a file unless --replace is given. It exits with 1 if any select is left uncovered or
// any line fails its own select.
int generate(const Options& o) {
  bench::GeneratorOptions g;
  g.file = o.database();
  g.lines = o.number("lines", g.lines);
  g.month = int(o.number("month", g.month));
  g.entities = int(o.number("entities", g.entities));
  // -1 when the option is not given; this value is handed to the generator as it stands.
  g.closingLines = o.number("closing-lines", -1);
  g.otherMonthLines = o.number("other-lines", -1);
  g.seed = unsigned(o.number("seed", g.seed));
  // Each progress line is flushed at once, so it shows while a long generation runs and stays off
  // the report on standard output.
  g.log = [](const QString& s) {
    err() << s << '\n';
    err().flush();
  };
  if (QFileInfo::exists(g.file)) {
    if (!o.flag("replace")) throw platform::Error(QStringLiteral("%1 exists (--replace to replace it)").arg(g.file));
    if (!QFile::remove(g.file)) throw platform::Error(QStringLiteral("Cannot remove %1").arg(g.file));
  }
  const bench::GeneratorReport r = bench::generateDatabase(g);
  // Whole megabytes by integer division; a file of 1610612736 bytes shows 1536 MB. The
  // other-months count is derived rather than reported: 16500 lines, 15000 of them in the month
  // and 0 closing lines, print 1500.
  out() << "database     " << g.file << " (" << QFileInfo(g.file).size() / (1024 * 1024) << " MB)\n"
        << "month        " << g.month << '/' << g.year << ", " << g.entities << " entities\n"
        << "lines        " << r.lines << " (" << r.monthLines << " in the month, " << r.closingLines
        << " closing in December, " << r.lines - r.monthLines - r.closingLines << " in other months)\n"
        << "entries      " << r.entries << '\n'
        << "joined rows  " << r.referenceRows << '\n'
        << "selects      " << r.selects << " with " << r.shapes << " line shapes\n"
        << "time         " << QString::number(r.milliseconds / 1000.0, 'f', 1) << " s\n";
  for (const auto& u : r.uncovered) {
    // The select index is zero-based and is printed one-based.
    out() << "NOT COVERED  " << u.query << " select " << u.select + 1 << ": " << u.problems.join(QStringLiteral("; "))
          << "\n             " << u.text << '\n';
  }
  if (r.failedChecks > 0) out() << "FAILED CHECKS " << r.failedChecks << " lines do not meet their own select\n";
  out().flush();
  return r.uncovered.empty() && r.failedChecks == 0 ? 0 : 1;
}

// Prints each select that finds no rows in the month and a count of those that do. Exits with 1 if
// any select finds none.
int coverage(const Options& o) {
  platform::db::Connection conn;
  const int month = openMeasured(conn, o).month;
  int empty = 0, total = 0;
  for (const auto& c : bench::selectCoverage(conn, month, xmlgen::postingSections())) {
    ++total;
    // Selects with rows are counted but not listed.
    if (c.rows > 0) continue;
    ++empty;
    out() << "NO ROWS  " << c.query << " select " << c.select + 1 << '\n';
  }
  out() << total - empty << " of " << total << " selects find rows in month " << month << '\n';
  out().flush();
  return empty == 0 ? 0 : 1;
}

// The measured phase, in this process; reports one line on standard output.
int phase(const Options& o) {
  const QString kind = o.words.value(0);
  // The parent always passes --month. Run by hand without it, the phase gets month 0.
  const int month = int(o.number("month", 0));
  const xmlgen::EntityFilter filter = bench::filterOf(o.value("filter", QStringLiteral("all")));
  bench::PhaseResult r;
  // The raw client does not go through openDatabase, so it checks the file itself.
  if (kind == QLatin1String("raw")) {
    // The raw client makes its own attachment, without the database layer.
    if (!QFileInfo::exists(o.database())) throw platform::Error(QStringLiteral("No database file %1").arg(o.database()));
    r = bench::runRawFetch(o.database(), month, filter, o.flag("detail"));
    out() << "RESULT " << r.toLine() << '\n';
    out().flush();
    return 0;
  }
  platform::db::Connection conn;
  openDatabase(conn, o.database());
  if (kind == QLatin1String("fetch")) {
    r = bench::runFetch(conn, month, filter, o.flag("detail"));
  } else if (kind == QLatin1String("renumber")) {
    r = bench::runRenumber(conn, month, o.value("entity"));
  } else if (kind == QLatin1String("update")) {
    r = bench::runEntityUpdates(conn, month, o.value("entity"));
  } else if (kind == QLatin1String("month-update")) {
    r = bench::runMonthUpdate(conn, month);
  } else if (kind == QLatin1String("generate")) {
    // Without --out the files go to a temporary folder that is removed when the phase returns.
    // mkpath creates a folder named by --out that does not exist yet.
    QTemporaryDir tmp;
    const QString folder = o.value("out", tmp.path());
    QDir().mkpath(folder);
    r = bench::runGenerate(conn, month, filter, folder, o.flag("detail"));
  } else {
    return usage();
  }
  out() << "RESULT " << r.toLine() << '\n';
  out().flush();
  return 0;
}

// Starts this same executable as "phase <kind> --db <db> --month <month>" followed by more.
// Standard error is forwarded so a phase's failure shows, and standard output is captured.
// waitForFinished(-1) has no time limit. An abnormal end, a nonzero exit or a missing RESULT line
// throws. Only the first RESULT line is parsed, and mid(7) drops "RESULT ".
bench::PhaseResult child(const QString& kind, const QString& db, int month, const QStringList& more) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const QStringList args =
      QStringList{QStringLiteral("phase"), kind, QStringLiteral("--db"), db, QStringLiteral("--month"), QString::number(month)} +
      more;
  p.start(QCoreApplication::applicationFilePath(), args);
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw platform::Error(QStringLiteral("The %1 phase failed (exit %2)").arg(kind).arg(p.exitCode()));
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("RESULT "))) return bench::PhaseResult::fromLine(line.mid(7));
  throw platform::Error(QStringLiteral("The %1 phase reported nothing").arg(kind));
}

// The form used by run: the filter is always passed, and --detail only when it is asked for.
bench::PhaseResult child(const QString& kind, const QString& db, int month, const QString& filter, bool detail) {
  QStringList more = {QStringLiteral("--filter"), filter};
  if (detail) more << QStringLiteral("--detail");
  return child(kind, db, month, more);
}

// Reads the file once so that every phase finds it in the system's cache.
void warmUp(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return;
  while (!f.read(1 << 22).isEmpty()) {
  }
}

// Kilobytes to megabytes with one decimal; 1536 gives "1.5".
QString mb(qint64 kb) { return QString::number(kb / 1024.0, 'f', 1); }

// For each target and each filter, runs repeat rounds of the raw, fetch and generate phases, each
// in a child process. It keeps the best run of each phase and prints their rows, the ratios and,
// with --detail, the per-query times. Exits with 2 if the row counts differ.
int run(const Options& o) {
  const QString db = o.database();
  const Measured measuredDb = measured(o);
  const bench::GeneratedParameters& made = measuredDb.made;
  const int month = measuredDb.month;
  // The floor of 1 keeps the vectors that best() takes from ever being empty.
  const int repeat = std::max<int>(1, int(o.number("repeat", 3)));
  const bool detail = o.flag("detail");
  // Every entity, then one (--entity all: every entity only).
  QStringList filters = {QStringLiteral("all"), o.value("entity", QStringLiteral("1"))};
  filters.removeDuplicates();
  // --cache-pages N: the same measurement also on a copy of the database
  // whose header asks for N pages of cache (the original is never changed).
  const qint64 cachePages = o.number("cache-pages", 0);
  QTemporaryDir copyDir;
  // Pairs of heading and file. The heading stays empty when only the original is measured, so no
  // heading line is printed.
  std::vector<std::pair<QString, QString>> targets = {{QString(), db}};
  if (cachePages > 0) {
    const QString copy = QDir(copyDir.path()).filePath(QFileInfo(db).fileName());
    if (!copyDir.isValid() || !QFile::copy(db, copy))
      throw platform::Error(QStringLiteral("Cannot copy %1 to %2").arg(db, copy));
    bench::setCachePages(copy, int(cachePages));
    targets.front().first = QStringLiteral("database as it is");
    targets.emplace_back(QStringLiteral("copy with %1 pages of cache in its header").arg(cachePages), copy);
  }
  warmUp(db);

  out() << "database " << db << " (" << QFileInfo(db).size() / (1024 * 1024) << " MB";
  if (made.lines > 0) out() << ", " << made.lines << " lines made for month " << made.month;
  out() << "), month " << month << ", best of " << repeat << '\n';
  // A negative field width in QString::arg pads on the right, which left-aligns the text columns.
  // The widths match the rows printed below.
  out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
               .arg(QStringLiteral("filter"), -14)
               .arg(QStringLiteral("phase"), -9)
               .arg(QStringLiteral("time s"), 8)
               .arg(QStringLiteral("cpu s"), 8)
               .arg(QStringLiteral("query s"), 8)
               .arg(QStringLiteral("Lancamento"), 11)
               .arg(QStringLiteral("Partida"), 9)
               .arg(QStringLiteral("peak MB"), 8)
               .arg(QStringLiteral("+start MB"), 10);
  out().flush();
  int status = 0;
  for (const auto& [label, target] : targets)
  for (const QString& f : filters) {
    // The heading is printed and the target is warmed once, before its first filter.
    if (!label.isEmpty() && f == filters.front()) {
      out() << label << '\n';
      warmUp(target);
    }
    std::vector<bench::PhaseResult> raws, fetches, generations;
    for (int i = 0; i < repeat; ++i) {
      // Turn the order round so that no phase always runs first, and the
      // generation runs both right after and right before the raw client.
      static const int orders[2][3] = {{0, 1, 2}, {2, 1, 0}};
      for (int k : orders[i % 2]) {
        if (k == 0) raws.push_back(child(QStringLiteral("raw"), target, month, f, detail));
        else if (k == 1) fetches.push_back(child(QStringLiteral("fetch"), target, month, f, detail));
        else generations.push_back(child(QStringLiteral("generate"), target, month, f, detail));
      }
    }
    // Takes the run with the lowest time but the highest peak memory of all runs. The +start
    // column therefore subtracts the fastest run's starting memory from the largest peak seen.
    auto best = [](const std::vector<bench::PhaseResult>& v) {
      bench::PhaseResult b = *std::min_element(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.ms < y.ms; });
      for (const auto& r : v) b.peakRssKb = std::max(b.peakRssKb, r.peakRssKb);
      return b;
    };
    const bench::PhaseResult ra = best(raws), fe = best(fetches), ge = best(generations);
    const QString name = bench::describe(bench::filterOf(f));
    // The filter's name appears only on its first row, the raw one.
    for (const auto* r : {&ra, &fe, &ge}) {
      out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                   .arg(r == &ra ? name : QString(), -14)
                   .arg(r->phase, -9)
                   .arg(r->ms / 1000.0, 8, 'f', 2)
                   .arg(r->cpuMs / 1000.0, 8, 'f', 2)
                   .arg(r->queryMs / 1000.0, 8, 'f', 2)
                   .arg(r->lancamentoRows, 11)
                   .arg(r->partidaRows, 9)
                   .arg(mb(r->peakRssKb), 8)
                   .arg(mb(r->peakRssKb - r->startRssKb), 10);
    }
    // Ratios fall back to 0 when the divisor is 0. Example: a generation of 3000 ms against a
    // fetch of 1500 ms prints 2.000.
    out() << QStringLiteral("%1 %2 %3 %4   generation / fetch (time, cpu); largest query %5 rows; files %6 MB\n")
                 .arg(QString(), -14)
                 .arg(QStringLiteral("ratio"), -9)
                 .arg(fe.ms > 0 ? ge.ms / fe.ms : 0.0, 8, 'f', 3)
                 .arg(fe.cpuMs > 0 ? ge.cpuMs / fe.cpuMs : 0.0, 8, 'f', 3)
                 .arg(fe.largestQueryRows)
                 .arg(QString::number(ge.bytesWritten / (1024.0 * 1024.0), 'f', 1));
    out() << QStringLiteral("%1 %2 %3 %4   generation / raw client fetch (time, cpu)\n")
                 .arg(QString(), -14)
                 .arg(QStringLiteral("raw ratio"), -9)
                 .arg(ra.ms > 0 ? ge.ms / ra.ms : 0.0, 8, 'f', 3)
                 .arg(ra.cpuMs > 0 ? ge.cpuMs / ra.cpuMs : 0.0, 8, 'f', 3);
    // All three phases must report the same row counts for both files. A mismatch sets status 2,
    // but the remaining filters and targets are still measured.
    if (fe.lancamentoRows != ge.lancamentoRows || fe.partidaRows != ge.partidaRows ||
        ra.lancamentoRows != ge.lancamentoRows || ra.partidaRows != ge.partidaRows) {
      out() << "ROWS DIFFER between the fetches and the generation\n";
      status = 2;
    }
    // Generation queries are matched to fetch queries by name. One with no fetch counterpart shows
    // a fetch time of 0 and a ratio of 0, and fetch queries the generation lacks are not printed.
    // Names are cut to 40 characters.
    if (detail) {
      out() << "  query (rows)                                       fetch ms   generate ms   ratio\n";
      QHash<QString, const bench::QueryTime*> byName;
      for (const auto& q : fe.queries) byName.insert(q.name, &q);
      for (const auto& q : ge.queries) {
        const bench::QueryTime* f2 = byName.value(q.name, nullptr);
        out() << QStringLiteral("  %1 %2 %3 %4\n")
                     .arg(QStringLiteral("%1 (%2)").arg(q.name.left(40)).arg(q.rows), -50)
                     .arg(f2 ? f2->ms : 0.0, 10, 'f', 1)
                     .arg(q.ms, 12, 'f', 1)
                     .arg(f2 && f2->ms > 0 ? q.ms / f2->ms : 0.0, 7, 'f', 2);
      }
    }
    out().flush();
  }
  return status;
}

// The renumbering against its floor, one UPDATE statement over the same
// lines: for each entity of the month in turn, the renumbering of its lines
// and the UPDATE of its lines, and with every entity also one UPDATE over the
// whole month. Each phase runs in a process of its own on a fresh copy of the
// database (all of them write the month's lines).
int renumber(const Options& o) {
  const QString db = o.database();
  const Measured measuredDb = measured(o);
  const bench::GeneratedParameters& made = measuredDb.made;
  const int month = measuredDb.month;
  // The floor of 1 keeps results non-empty for best() below.
  const int repeat = std::max<int>(1, int(o.number("repeat", 3)));
  const QString entity = o.value("entity");
  // QTemporaryDir replaces the XXXXXX with a unique suffix and removes the folder, with the copy
  // in it, when renumber returns.
  QTemporaryDir work(QFileInfo(db).dir().filePath(QStringLiteral("tcera-bench-XXXXXX")));
  if (!work.isValid()) throw platform::Error(QStringLiteral("Cannot make a work folder beside %1").arg(db));
  const QString copy = work.filePath(QStringLiteral("RENUMBER.FDB"));
  // An empty --entity reaches the phase as an empty value, the same as leaving the option out.
  const QStringList more = {QStringLiteral("--entity"), entity};
  QStringList kinds = {QStringLiteral("renumber"), QStringLiteral("update")};
  // The whole-month UPDATE is measured only when every entity is renumbered.
  if (entity.isEmpty()) kinds << QStringLiteral("month-update");

  out() << "database " << db << " (" << QFileInfo(db).size() / (1024 * 1024) << " MB";
  if (made.lines > 0) out() << ", " << made.lines << " lines made for month " << made.month;
  out() << "), month " << month << ", " << (entity.isEmpty() ? QStringLiteral("every entity in turn") : QStringLiteral("entity ") + entity)
        << ", best of " << repeat << ", each phase on a fresh copy\n";
  out().flush();
  std::map<QString, std::vector<bench::PhaseResult>> results;
  for (int i = 0; i < repeat; ++i) {
    for (qsizetype k = 0; k < kinds.size(); ++k) {
      // Turn the order so that no phase always runs first.
      const QString& kind = kinds[(i + k) % kinds.size()];
      // QFile::copy fails if the destination exists, so the previous phase's copy is removed
      // first.
      QFile::remove(copy);
      if (!QFile::copy(db, copy)) throw platform::Error(QStringLiteral("Cannot copy %1 to %2").arg(db, copy));
      warmUp(copy);
      results[kind].push_back(child(kind, copy, month, more));
    }
  }
  // Unlike best in run, peak memory is not merged across runs here; the fastest run is returned as
  // it is.
  auto best = [&](const QString& kind) {
    const auto& v = results[kind];
    return *std::min_element(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.ms < y.ms; });
  };
  const bench::PhaseResult re = best(QStringLiteral("renumber")), up = best(QStringLiteral("update"));

  // A negative line count leaves that cell blank. A note, when there is one, follows three spaces
  // after the cpu column.
  auto row = [](const QString& phase, const QString& who, qint64 lines, const QString& entries, double ms, double cpuMs,
                const QString& note = {}) {
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6%7\n")
                 .arg(phase, -13)
                 .arg(who, -7)
                 .arg(lines < 0 ? QString() : QString::number(lines), 8)
                 .arg(entries, 8)
                 .arg(ms / 1000.0, 9, 'f', 2)
                 .arg(cpuMs / 1000.0, 8, 'f', 2)
                 .arg(note.isEmpty() ? QString() : QStringLiteral("   ") + note);
  };
  // Time and cpu ratios are a over b; each is 0 when its divisor is 0.
  auto ratio = [](const QString& who, double a, double b, double aCpu, double bCpu, const QString& note) {
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6   %7\n")
                 .arg(QStringLiteral("ratio"), -13)
                 .arg(who, -7)
                 .arg(QString(), 8)
                 .arg(QString(), 8)
                 .arg(b > 0 ? a / b : 0.0, 9, 'f', 3)
                 .arg(bCpu > 0 ? aCpu / bCpu : 0.0, 8, 'f', 3)
                 .arg(note);
  };
  out() << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("phase"), -13)
               .arg(QStringLiteral("entity"), -7)
               .arg(QStringLiteral("lines"), 8)
               .arg(QStringLiteral("entries"), 8)
               .arg(QStringLiteral("time s"), 9)
               .arg(QStringLiteral("cpu s"), 8);
  int status = 0;
  // Entities are paired by position in the two phases' lists. If the entity name or the line count
  // of a pair differs, status becomes 2.
  for (std::size_t i = 0; i < re.entities.size(); ++i) {
    const bench::EntityTime& r = re.entities[i];
    // If the update reported fewer entities, a default EntityTime stands in and the comparison
    // below fails.
    const bench::EntityTime u = i < up.entities.size() ? up.entities[i] : bench::EntityTime{};
    row(QStringLiteral("renumber"), r.entity, r.lines, QString::number(r.entries), r.ms, r.cpuMs);
    row(QStringLiteral("update"), u.entity, u.lines, QString(), u.ms, u.cpuMs);
    ratio(r.entity, r.ms, u.ms, r.cpuMs, u.cpuMs, QStringLiteral("renumbering / one UPDATE of the same lines"));
    if (r.entity != u.entity || r.lines != u.lines) status = 2;
  }
  if (entity.isEmpty()) {
    const bench::PhaseResult mu = best(QStringLiteral("month-update"));
    row(QStringLiteral("renumber"), QStringLiteral("all"), re.lines, QString::number(re.entries), re.ms, re.cpuMs,
        QStringLiteral("every entity in turn; peak %1 MB").arg(mb(re.peakRssKb)));
    row(QStringLiteral("update"), QStringLiteral("all"), up.lines, QString(), up.ms, up.cpuMs,
        QStringLiteral("one UPDATE per entity"));
    ratio(QStringLiteral("all"), re.ms, up.ms, re.cpuMs, up.cpuMs, QStringLiteral("renumbering / UPDATE, entity by entity"));
    row(QStringLiteral("month-update"), QStringLiteral("all"), mu.lines, QString(), mu.ms, mu.cpuMs,
        QStringLiteral("one UPDATE over the whole month"));
    ratio(QStringLiteral("month"), re.ms, mu.ms, re.cpuMs, mu.cpuMs,
          QStringLiteral("renumbering every entity / one UPDATE over the month"));
    // The month's single UPDATE must touch as many lines as the renumbering of every entity
    // together.
    if (mu.lines != re.lines) status = 2;
  }
  if (status != 0) out() << "LINES DIFFER between the renumbering and the UPDATE\n";
  out().flush();
  return status;
}

}  // namespace

// The first argument picks the command, and the rest are parsed with replace and detail as the
// only switches. "phase" is the command child() uses for its child processes. Any std::exception
// thrown from parsing or from a command is printed and gives exit code 1.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) return usage();
  const QString command = args.takeFirst();
  try {
    const Options o = Options::parse(args, {QStringLiteral("replace"), QStringLiteral("detail")});
    if (command == QLatin1String("generate")) return generate(o);
    if (command == QLatin1String("run")) return run(o);
    if (command == QLatin1String("coverage")) return coverage(o);
    if (command == QLatin1String("renumber")) return renumber(o);
    if (command == QLatin1String("phase")) return phase(o);
    return usage();
  } catch (const std::exception& e) {
    err() << "tcera-bench: " << e.what() << '\n';
    err().flush();
    return 1;
  }
}
