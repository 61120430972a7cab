#pragma once
// The two measured phases of the benchmark, each meant to run alone in its
// own process (so that its peak memory is its own):
//  - "fetch": the generation's queries, in the generation's order, executed
//    and fetched through the database layer (every row stored in the dataset
//    and visited), nothing written;
//  - "generate": Lancamento.xml and Partida.xml written by the generation's
//    own file steps, headless, into a folder;
//  - "renumber": the journal renumbering of the month, as the configuration
//    window runs it, for every entity with lines in the month in turn (or
//    one), each timed on its own;
//  - "update": its floor, for the same entities in turn, one UPDATE
//    statement writing SEQ_TIRVEL on the entity's lines of the month;
//  - "month-update": one UPDATE statement over every line of the month.
// A phase reports its time, the rows per file, its process's resident memory
// when it started and its peak, and with `detail` the time of every query.
#include <QString>
#include <QStringList>
#include <vector>

#include "xmlgen/EntityFilter.h"

namespace platform::db { class Connection; }

namespace bench {

struct QueryTime {
  QString name;
  qint64 rows = 0;
  double ms = 0;
};

// One entity's share of a renumbering or update phase.
struct EntityTime {
  QString entity;
  qint64 lines = 0;
  qint64 entries = 0;
  double ms = 0;
  double cpuMs = 0;
};

struct PhaseResult {
  QString phase;  // "fetch" or "generate"
  double ms = 0;
  double cpuMs = 0;    // processor time of the process (the embedded engine's included)
  double queryMs = 0;  // generate: time spent opening the queries (the rest is writing)
  qint64 lancamentoRows = 0;
  qint64 partidaRows = 0;
  qint64 largestQueryRows = 0;
  qint64 startRssKb = 0;  // resident memory when the phase began (connected)
  qint64 peakRssKb = 0;   // peak resident memory of the process (VmHWM)
  qint64 bytesWritten = 0;
  qint64 lines = 0;    // renumber, update: journal lines numbered or updated
  qint64 entries = 0;  // renumber: entries numbered
  std::vector<QueryTime> queries;
  std::vector<EntityTime> entities;  // renumber, update: each entity's share

  // One line of "key=value" pairs, and back (the child's report).
  QString toLine() const;
  static PhaseResult fromLine(const QString& line);
};

// "VmRSS", "VmHWM", ... of /proc/self/status in kB (0 when not there).
qint64 processStatusKb(const char* field);

PhaseResult runFetch(platform::db::Connection& connection, int month, const xmlgen::EntityFilter& filter,
                     bool detail);
PhaseResult runGenerate(platform::db::Connection& connection, int month, const xmlgen::EntityFilter& filter,
                        const QString& folder, bool detail);

// `entity`: an entity code, or empty for every entity with lines in the
// month, in the order of their codes (each renumbered, or updated, in a
// transaction of its own, as the window does).
PhaseResult runRenumber(platform::db::Connection& connection, int month, const QString& entity);
PhaseResult runEntityUpdates(platform::db::Connection& connection, int month, const QString& entity);
PhaseResult runMonthUpdate(platform::db::Connection& connection, int month);

// The filter of a command-line word: "all", or an entity code.
xmlgen::EntityFilter filterOf(const QString& word);
QString describe(const xmlgen::EntityFilter& filter);

}  // namespace bench
