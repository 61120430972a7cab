#include "xmlgen/ReadAhead.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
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

ReadAhead::ReadAhead(platform::db::Connection& connection, std::vector<RunQuery> plan)
    : connection_(connection), plan_(std::move(plan)) {
  connection_.open();
  for (auto& rows : rows_) rows = std::make_unique<Dataset>(connection_, QStringLiteral("cdsA"));
  if (!plan_.empty()) reader_ = std::thread([this] { readPlanned(); });
}

ReadAhead::~ReadAhead() {
  std::unique_lock lock(mutex_);
  stopReading(lock);
}

void ReadAhead::readPlanned() {
  for (std::size_t i = 0; i < plan_.size(); ++i) {
    {
      // Query i goes where query i - 2 was: free once the caller has asked
      // for the query after that one.
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return leaving_ || i <= taken_; });
      if (leaving_) return;
    }
    try {
      // Only the caller's thread connects (its connection event may ask the
      // clerk): a connection lost meanwhile ends the reading here.
      const auto held = connection_.hold();
      if (!connection_.connected() || connection_.lost())
        throw platform::db::DriverError(QStringLiteral("The connection to the database was lost"), {});
      openQuery(*rows_[i % 2], plan_[i].query);
    } catch (...) {
      const std::lock_guard lock(mutex_);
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
  if (reader_.joinable()) reader_.join();
  lock.lock();
}

Dataset& ReadAhead::next(const BoundQuery& query) {
  std::unique_lock lock(mutex_);
  if (!offPlan_) {
    const std::size_t i = taken_;
    if (i < plan_.size() && sameQuery(plan_[i].query, query)) {
      changed_.wait(lock, [&] { return read_ > i || failure_; });
      if (read_ <= i) std::rethrow_exception(failure_);
      taken_ = i + 1;
      changed_.notify_all();
      return *rows_[i % 2];
    }
    stopReading(lock);
    offPlan_ = true;
  }
  lock.unlock();
  return readHere(query);
}

Dataset& ReadAhead::readHere(const BoundQuery& query) {
  openQuery(*rows_[0], query);
  return *rows_[0];
}

}  // namespace xmlgen
