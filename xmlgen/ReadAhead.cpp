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

ReadAhead::ReadAhead(platform::db::Connection& connection, std::vector<RunQuery> plan, ReadAheadOptions options)
    : connection_(connection), plan_(std::move(plan)), options_(std::move(options)) {
  connection_.open();
  for (auto& rows : rows_) {
    rows = std::make_unique<Dataset>(connection_, QStringLiteral("cdsA"));
    // The caller takes each query's rows once, in order: they go as it
    // passes them, while the next query is read.
    rows->setForwardOnly(true);
  }
  if (!plan_.empty()) reader_ = std::thread([this] { readPlanned(); });
}

ReadAhead::~ReadAhead() {
  std::unique_lock lock(mutex_);
  stopReading(lock);
}

bool ReadAhead::reading() { return calls_.inside(); }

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
  // use the connection, wait for no more than that.
  constexpr std::size_t kPortion = std::size_t(1) << 20;
  for (std::size_t i = 0; i < plan_.size(); ++i) {
    Dataset& rows = *rows_[i % 2];
    {
      // Query i goes where query i - 2 was: free once the caller has asked
      // for the query after that one.
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return leaving_ || i <= asked_; });
      if (leaving_) return;
    }
    try {
      const RunQuery& q = plan_[i];
      if (!inDatabase([&] {
            rows.setCommandText(q.query.sql);
            rows.setParams(q.query.params);
            rows.startReading();
          }))
        return;
      for (bool done = false; !done;) {
        std::size_t upTo = 0;
        {
          // Ahead of the caller, no more than aheadBytes of rows.
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] { return leaving_ || asked_ > i || rows.rowBytes() < options_.aheadBytes; });
          if (leaving_) return;
          upTo = rows.rowBytes() + kPortion;
          if (asked_ <= i) upTo = std::min(upTo, options_.aheadBytes);
        }
        if (!inDatabase([&] { done = rows.readSome(upTo); })) return;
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
    const std::lock_guard lock(mutex_);
    read_ = i + 1;
    changed_.notify_all();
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
      if (i > 0) {
        // The caller is done with the rows of the query before: they go
        // before the reading takes the next ones into the same place. The
        // reading thread leaves that place alone until asked_ passes i, so
        // they go outside the lock: freeing them may take the connection,
        // which the reading thread holds before it takes the lock.
        lock.unlock();
        rows_[(i - 1) % 2]->release();
        lock.lock();
        if (cancelled_) throw platform::Abort();
      }
      asked_ = i + 1;
      changed_.notify_all();
      const auto ready = [&] { return read_ > i || failure_ || cancelled_; };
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
      if (cancelled_) throw platform::Abort();
      if (read_ > i) return *rows_[i % 2];
      // The reading ended with this query: it, and what comes after, is
      // read here from now on.
      offPlan_ = true;
      std::rethrow_exception(failure_);
    }
    if (!leaving_) stopReading(lock);
    offPlan_ = true;
  }
  lock.unlock();
  return readHere(query);
}

Dataset& ReadAhead::readHere(const BoundQuery& query) {
  rows_[1]->release();
  openQuery(*rows_[0], query);
  return *rows_[0];
}

}  // namespace xmlgen
