#pragma once
// The queries of a generation run and their reading one query ahead.
//
// A run spends nearly all its time inside the database. ReadAhead runs the
// next query, and fetches its rows, on a thread of its own while the file
// step writes the rows of the query before: so writing the files costs next
// to nothing beyond the database's own time. The steps still take every
// query's rows in order, on their own thread, and report their progress
// there; nothing of the run's outcome changes.
#include <QString>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "xmlgen/EntityFilter.h"
#include "xmlgen/PostingQuery.h"
#include "xmlgen/PostingSections.h"

namespace platform::db { class Connection; class Dataset; }

namespace xmlgen {

struct RunQuery {
  QString file;     // "Lancamento" or "Partida"
  QString name;     // "A", "B" or the posting section's caption
  int section = 0;  // posting section number (0 for the journal queries)
  bool decemberOnly = false;
  BoundQuery query;
};

// The journal-entry file's two queries, A then B.
std::vector<RunQuery> journalQueries(int month, const EntityFilter& filter);
// One query per posting section, in order: a December-only section only in
// December, a section without branches not at all.
std::vector<RunQuery> postingQueries(int month, const EntityFilter& filter,
                                     const std::vector<PostingSection>& sections = postingSections());
// What a whole run executes, in its order: the journal queries, then the
// posting sections' queries.
std::vector<RunQuery> runQueries(int month, const EntityFilter& filter,
                                 const std::vector<PostingSection>& sections = postingSections());

// Reads the planned queries one ahead, in the connection's open transaction
// (the run's snapshot), or each in one of its own when none is open.
//
// The thread that reads holds the connection for each query it runs; anyone
// else who uses the connection meanwhile waits for that query to end. The
// rows of at most two queries are held at once: those being written and
// those being read.
class ReadAhead {
 public:
  // Connects the connection when needed (on the caller's thread, where its
  // connection event may ask the clerk) and starts reading the first query.
  ReadAhead(platform::db::Connection& connection, std::vector<RunQuery> plan);
  // Waits for a query being read, then lets go. (A stop request interrupts
  // it; a failed run waits for it to end.)
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The open rows of `query`, normally the next one planned; valid until
  // the next call. A failure of its reading (a database error, a stop
  // request) is raised here, by the call that asks for it. A query that is
  // not the next one planned ends the reading ahead: it, and every query
  // asked for after it, is read here, on the caller's thread.
  platform::db::Dataset& next(const BoundQuery& query);

 private:
  void readPlanned();
  void stopReading(std::unique_lock<std::mutex>& lock);
  platform::db::Dataset& readHere(const BoundQuery& query);

  platform::db::Connection& connection_;
  std::vector<RunQuery> plan_;
  // Two sets of rows taken in turns: query i is read into rows_[i % 2].
  std::unique_ptr<platform::db::Dataset> rows_[2];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t read_ = 0;   // planned queries read whole (or failed: failure_)
  std::size_t taken_ = 0;  // planned queries handed to the caller
  std::exception_ptr failure_;
  bool leaving_ = false;
  bool offPlan_ = false;
  std::thread reader_;
};

}  // namespace xmlgen
