#pragma once
// The journal renumbering of one entity and month, without windows: the
// configuration window's data module runs it, and the benchmark times it.
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/db/HolderCancel.h"


namespace journal {

struct RenumberingProgress {
  std::function<void(int entries)> start;  // once the entries are known
  std::function<void()> advance;           // after each numbered entry
};

// Numbers the journal entries (`CONDIA_TCE.SEQ_TIRVEL`) of `entity` in month
// `month` (1..12) consecutively, continuing from the highest number of the
// previous month (from 1 in January). One entry is the lines sharing entity
// type, kind (0 counted as 1), date, event (`NC` when missing) and key
// (`chave`, else `automa`, else `NC`), in that order; a missing type or kind
// is a value of its own, ordered first. Every line of an entry gets the same
// number.
//
// The month's lines are read once, each with its entry's place in that order
// as the database ranks it, and each line is then updated by its key, so the
// time grows with the month's lines. Runs in one transaction on
// `connection`, kept without the engine's undo log so that giving it up
// costs no time: every line of the month is numbered, or, on any failure,
// nothing changes and the failure is raised. Answers the entries numbered.
// Refused (platform::db::DriverError) while another transaction is open on
// `connection`, which is then left as it is, to its owner.
int renumberMonth(platform::db::Connection& connection, qint64 entity, int month,
                  const RenumberingProgress& progress = {});

// renumberMonth on a thread of its own, as the configuration window runs it
// (the window's thread only shows its progress). The run's thread holds
// `connection` from its start to its end: any other thread that uses the
// connection meanwhile waits for it.
class RenumberingRun {
 public:
  // Connects `connection` when needed (here, on the caller's thread, where
  // its connection event may ask the clerk) and starts the run. `progress`
  // and `ended` are called on the run's thread; `ended` once, last, however
  // the run ends (given up too).
  RenumberingRun(platform::db::Connection& connection, qint64 entity, int month, RenumberingProgress progress = {},
                 std::function<void()> ended = {});
  // Gives up a run still under way (cancel()).
  ~RenumberingRun();
  RenumberingRun(const RenumberingRun&) = delete;
  RenumberingRun& operator=(const RenumberingRun&) = delete;

  // Gives the run up: the statement it runs is cancelled (the connection's
  // cancel), it writes no further line and rolls its transaction back, so
  // that the month stays as it was (unless it had committed already).
  // Returns once the run's thread has ended; the rollback only marks the
  // transaction, so that takes no longer than the cancel's answer.
  void cancel() noexcept;
  // Waits for the end; answers the entries numbered, or raises the run's
  // failure: platform::StopRequested after a stop request, platform::Abort
  // after cancel(), renumberMonth's refusal while another transaction is
  // open on the connection (left to its owner).
  int result();
  // The run has ended: result() answers at once.
  bool ended();

 private:
  void run();
  // Between two lines: a run being given up, or a stop request, ends here.
  void checkpoint();
  platform::db::Connection& connection_;
  const qint64 entity_;
  const int month_;
  const RenumberingProgress progress_;
  const std::function<void()> whenEnded_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> cancelling_{false};
  // The run's statements, cancelled when it is given up.
  platform::db::HolderCancel statements_{connection_};
  bool ended_ = false;
  int entries_ = 0;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace journal
