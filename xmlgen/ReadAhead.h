#pragma once
// The queries of a generation run and their reading ahead of the writing.
//
// A run spends nearly all its time inside the database. ReadAhead runs the
// queries, and fetches their rows, on a thread of its own, and hands the
// rows over a block at a time as they come: the file step writes a query's
// first rows while its last ones are still being read, and the next query
// runs while the step writes the rows of the one before. So writing the
// files costs next to nothing beyond the database's own time. The steps
// still take every query's rows in order, on their own thread, and report
// their progress there; nothing of the run's outcome changes.
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/db/HolderCancel.h"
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

// How a ReadAhead waits and how far it reads ahead.
struct ReadAheadOptions {
  // Called on the caller's thread, every few milliseconds, while next()
  // waits for rows. It may raise: the wait ends with it. Without it next()
  // sleeps until the rows are there (or the reading is cancelled).
  std::function<void()> whileWaiting;
  // How much memory the rows read and not yet taken by the caller may take:
  // beyond that the reading waits until the caller takes some.
  std::size_t aheadBytes = std::size_t(16) << 20;
};

// Reads the planned queries one ahead, in the connection's open transaction
// (the run's snapshot), or each in one of its own when none is open.
//
// The thread that reads holds the connection for each portion of a query
// it reads; anyone else who uses the connection meanwhile waits for that
// portion to end. The rows held at once are the block the caller goes
// through, the one being read, and at most `aheadBytes` handed over between
// them.
class ReadAhead {
 public:
  // Connects the connection when needed (on the caller's thread, where its
  // connection event may ask the clerk) and starts reading the first query.
  ReadAhead(platform::db::Connection& connection, std::vector<RunQuery> plan, ReadAheadOptions options = {});
  // Ends the reading: a query being run is cancelled (its cancel answered
  // on the reading thread and nowhere else), and the connection stays
  // usable.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The open rows of `query`, normally the next one planned, as soon as its
  // first block of rows is read (or all of them, if fewer); more() gives
  // the blocks after it in the same dataset, valid until the next call.
  // They are read forward only, once: each block's rows are freed as the
  // caller goes on to the next. A failure of its reading (a database error,
  // a stop request) is raised here or by more(), by the call that asks for
  // the rows it left unread. A query that is not the next one planned ends
  // the reading ahead: it, and every query asked for after it, is read
  // whole here, on the caller's thread.
  platform::db::Dataset& next(const BoundQuery& query);
  // The dataset of the query last asked for now holds its next rows, from
  // its first row on; false when none are left (the dataset is then at its
  // end). Waits, and fails, as next() does.
  bool more();
  // How many rows the query last asked for has, once they are all read;
  // -1 while it is still being read.
  int rowCount();
  // The time the caller has spent in next() and more() waiting for rows.
  std::chrono::nanoseconds waited();

  // The reading thread is inside the database fetching rows of a planned
  // query now (not merely starting one, which may end before a cancel
  // reaches it).
  bool reading();

  // From any thread: the caller's wait in next() ends at once, and every
  // later call, with platform::Abort. The reading itself ends when this
  // object goes (or leave()).
  void cancel();

  // Ends the reading now, as the destructor does (a query being run is
  // cancelled), and answers the failure the reading thread ended with when
  // it was left under way (normally the database's answer to that cancel);
  // null when it had ended otherwise. A later next() reads on the caller's
  // thread.
  std::exception_ptr leave();

 private:
  void readPlanned();
  // Runs one call of the reading thread on the database (`step`), noted as
  // under way so that leaving can cancel it; false when the reading is
  // being left.
  template <typename F>
  bool inDatabase(F&& step);
  void stopReading(std::unique_lock<std::mutex>& lock);
  platform::db::Dataset& readHere(const BoundQuery& query);
  // Waits for the next rows handed over of planned query `i` (its earlier
  // queries' are dropped), raising the reading's failure or a cancel.
  void takeNext(std::unique_lock<std::mutex>& lock, std::size_t i);

  struct Handed;
  platform::db::Connection& connection_;
  std::vector<RunQuery> plan_;
  ReadAheadOptions options_;
  std::unique_ptr<platform::db::Dataset> reading_;  // the reading thread's
  std::unique_ptr<platform::db::Dataset> rows_;     // the caller's
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Handed> handed_;    // rows read, in order, not yet taken
  std::size_t handedBytes_ = 0;
  std::vector<int> counts_;       // rows of each planned query read whole
  std::size_t read_ = 0;   // planned queries read whole (or failed: failure_)
  std::size_t asked_ = 0;  // planned queries the caller has asked for
  bool lastTaken_ = true;  // the caller has the last rows of its query
  std::size_t takenOf_ = std::size_t(-1);  // the planned query the caller's rows are of
  int hereCount_ = -1;     // the rows of a query read here
  std::chrono::nanoseconds waited_{0};
  std::exception_ptr failure_;
  std::exception_ptr leftWith_;  // the reading thread's failure after leaving_
  bool leaving_ = false;
  bool cancelled_ = false;
  bool offPlan_ = false;
  std::atomic<bool> fetching_{false};  // see reading()
  // The reading thread's calls on the database, cancelled as it is left.
  platform::db::HolderCancel calls_{connection_};
  std::thread reader_;
};

}  // namespace xmlgen
