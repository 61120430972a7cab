#include "xmlgen/ReadAhead.h"

#include <algorithm>
#include <chrono>

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/HolderCancel.h"
#include "xmlgen/JournalQuery.h"

namespace xmlgen {

using platform::db::Dataset;

std::vector<RunQuery> journalQueries(int month, const EntityFilter& filter) {
  return {{QStringLiteral("Lancamento"), QStringLiteral("A"), 0, false, buildJournalQueryA(month, filter)},
          {QStringLiteral("Lancamento"), QStringLiteral("B"), 0, false, buildJournalQueryB(month, filter)}};
}

std::vector<RunQuery> postingQueries(int month, const EntityFilter& filter,
                                     const std::vector<PostingSection>& sections) {
  std::vector<RunQuery> out;
  for (const auto& s : sections) {
    if (s.decemberOnly && month != 12) continue;
    if (s.branches.empty()) continue;
    out.push_back({QStringLiteral("Partida"), s.caption, s.number, s.decemberOnly, buildPostingQuery(s, month, filter)});
  }
  return out;
}

std::vector<RunQuery> runQueries(int month, const EntityFilter& filter, const std::vector<PostingSection>& sections) {
  std::vector<RunQuery> out = journalQueries(month, filter);
  for (RunQuery& q : postingQueries(month, filter, sections)) out.push_back(std::move(q));
  return out;
}

namespace {

bool sameQuery(const BoundQuery& a, const BoundQuery& b) { return a.sql == b.sql && a.params == b.params; }

void openQuery(Dataset& ds, const BoundQuery& q) {
  ds.close();
  ds.setCommandText(q.sql);
  ds.setParams(q.params);
  ds.open();
}

}  // namespace

struct ReadAhead::Handed {
  std::size_t query;
  Dataset::HandedRows rows;
  bool last;  // the query's last rows
};

ReadAhead::ReadAhead(platform::db::Connection& connection, std::vector<RunQuery> plan, ReadAheadOptions options)
    : connection_(connection), plan_(std::move(plan)), options_(std::move(options)) {
  connection_.open();
  reading_ = std::make_unique<Dataset>(connection_, QStringLiteral("cdsA"));
  rows_ = std::make_unique<Dataset>(connection_, QStringLiteral("cdsA"));
  // The caller takes each query's rows once, in order: they go as it passes
  // them, while the next ones are read.
  rows_->setForwardOnly(true);
  counts_.assign(plan_.size(), -1);
  if (!plan_.empty()) reader_ = std::thread([this] { readPlanned(); });
}

ReadAhead::~ReadAhead() {
  std::unique_lock lock(mutex_);
  stopReading(lock);
}

bool ReadAhead::reading() { return fetching_.load(); }

template <typename F>
bool ReadAhead::inDatabase(F&& step) {
  // The connection first: while the reading thread is inside, the statement
  // running on the connection is its own, and a cancel sent then reaches
  // nothing else.
  const auto held = connection_.hold();
  {
    const std::lock_guard lock(mutex_);
    if (leaving_) return false;
  }
  const platform::db::HolderStretch stretch(calls_);
  if (!stretch.entered()) return false;
  // Only the caller's thread connects (its connection event may ask the
  // clerk): a connection lost meanwhile ends the reading here.
  if (!connection_.connected() || connection_.lost())
    throw platform::db::DriverError(QStringLiteral("A conexão com o banco de dados foi perdida"), {});
  step();
  return true;
}

void ReadAhead::readPlanned() {
  // Rows are fetched a block at a time, so that leaving, and others who
  // use the connection, wait for no more than that; each block read whole
  // goes to the caller at once.
  constexpr std::size_t kPortion = std::size_t(1) << 20;
  Dataset& rows = *reading_;
  for (std::size_t i = 0; i < plan_.size(); ++i) {
    try {
      const RunQuery& q = plan_[i];
      if (!inDatabase([&] {
            rows.setCommandText(q.query.sql);
            rows.setParams(q.query.params);
            rows.startReading();
          }))
        return;
      int count = 0;
      for (bool done = false; !done;) {
        {
          // Ahead of the caller, no more than aheadBytes of rows.
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] { return leaving_ || handedBytes_ < options_.aheadBytes; });
          if (leaving_) return;
        }
        if (!inDatabase([&] {
              // Fetching now: a cancel sent from here on meets a call of
              // the database under way, not the gap before or after one.
              fetching_ = true;
              const struct Fetched {
                std::atomic<bool>& flag;
                ~Fetched() { flag = false; }
              } fetched{fetching_};
              done = rows.readSome(rows.rowBytes() + kPortion);
            }))
          return;
        Handed handed{i, rows.handOver(), done};
        if (handed.rows.rows() == 0 && !done) continue;
        count += handed.rows.rows();
        const std::lock_guard lock(mutex_);
        handedBytes_ += handed.rows.bytes();
        handed_.push_back(std::move(handed));
        if (done) {
          counts_[i] = count;
          read_ = i + 1;
        }
        changed_.notify_all();
      }
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (leaving_) {
        // The answer to the cancel sent when the reading was left: nobody's
        // failure, kept for leave().
        leftWith_ = std::current_exception();
        return;
      }
      failure_ = std::current_exception();
      changed_.notify_all();
      return;
    }
  }
}

void ReadAhead::stopReading(std::unique_lock<std::mutex>& lock) {
  leaving_ = true;
  changed_.notify_all();
  lock.unlock();
  // The reading thread's call on the database is cancelled, and it makes
  // no further one.
  calls_.cancel();
  if (reader_.joinable()) reader_.join();
  lock.lock();
}

void ReadAhead::cancel() {
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

std::exception_ptr ReadAhead::leave() {
  std::unique_lock lock(mutex_);
  stopReading(lock);
  return leftWith_;
}

Dataset& ReadAhead::next(const BoundQuery& query) {
  std::unique_lock lock(mutex_);
  if (cancelled_) throw platform::Abort();
  if (!offPlan_ && !leaving_) {
    const std::size_t i = asked_;
    if (i < plan_.size() && sameQuery(plan_[i].query, query)) {
      asked_ = i + 1;
      lastTaken_ = false;
      takeNext(lock, i);
      return *rows_;
    }
    if (!leaving_) stopReading(lock);
    offPlan_ = true;
  }
  lock.unlock();
  return readHere(query);
}

bool ReadAhead::more() {
  std::unique_lock lock(mutex_);
  if (cancelled_) throw platform::Abort();
  while (!lastTaken_) {
    takeNext(lock, asked_ - 1);
    if (rows_->recordCount() > 0) return true;
  }
  return false;
}

int ReadAhead::rowCount() {
  const std::lock_guard lock(mutex_);
  if (offPlan_ || asked_ == 0) return hereCount_;
  return counts_[asked_ - 1];
}

std::chrono::nanoseconds ReadAhead::waited() {
  const std::lock_guard lock(mutex_);
  return waited_;
}

void ReadAhead::takeNext(std::unique_lock<std::mutex>& lock, std::size_t i) {
  const auto ready = [&] {
    // Rows of a query the caller went past without taking them all go now.
    bool dropped = false;
    while (!handed_.empty() && handed_.front().query < i) {
      handedBytes_ -= handed_.front().rows.bytes();
      handed_.erase(handed_.begin());
      dropped = true;
    }
    if (dropped) changed_.notify_all();
    return !handed_.empty() || failure_ || cancelled_ || leaving_;
  };
  if (!ready()) {
    const auto from = std::chrono::steady_clock::now();
    while (!ready()) {
      if (!options_.whileWaiting) {
        changed_.wait(lock, ready);
        break;
      }
      if (changed_.wait_for(lock, std::chrono::milliseconds(10), ready)) break;
      lock.unlock();
      options_.whileWaiting();
      lock.lock();
    }
    waited_ += std::chrono::steady_clock::now() - from;
  }
  if (cancelled_) throw platform::Abort();
  if (handed_.empty()) {
    offPlan_ = true;
    lastTaken_ = true;
    if (failure_) {
      // The reading ended with this query: it, and what comes after, is
      // read here from now on.
      std::rethrow_exception(failure_);
    }
    throw platform::Abort();  // the reading was left under the query
  }
  Handed handed = std::move(handed_.front());
  handed_.erase(handed_.begin());
  handedBytes_ -= handed.rows.bytes();
  changed_.notify_all();
  const bool first = takenOf_ != i;
  takenOf_ = i;
  lastTaken_ = handed.last;
  // The rows before go now, outside the lock: freeing memory takes time.
  lock.unlock();
  rows_->takeOver(std::move(handed.rows), first);
  lock.lock();
}

Dataset& ReadAhead::readHere(const BoundQuery& query) {
  rows_->release();
  openQuery(*rows_, query);
  lastTaken_ = true;
  takenOf_ = std::size_t(-1);
  hereCount_ = rows_->recordCount();
  return *rows_;
}

}  // namespace xmlgen
