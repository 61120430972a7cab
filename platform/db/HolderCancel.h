#pragma once
// Giving up the work of the thread that holds a connection, from another
// thread: its statement under way is cancelled, it starts no further one,
// and no cancel is left behind for the connection's later statements.
#include <condition_variable>
#include <mutex>

namespace platform::db {

class Connection;

// The holder brackets each stretch of its calls on the connection with
// enter() and leave(), holding the connection (Connection::hold()) across
// both, so that the statement running on it meanwhile is its own. cancel()
// from another thread cancels it.
//
// The client's cancel reaches the call under way, or the holder's next call
// when it comes between two of them: cancel() sends it again until the
// holder leaves, and leave() takes back one that no call answered, so that
// it reaches no later statement (the rollback, the next user of the
// connection).
class HolderCancel {
 public:
  explicit HolderCancel(Connection& connection) : connection_(connection) {}
  HolderCancel(const HolderCancel&) = delete;
  HolderCancel& operator=(const HolderCancel&) = delete;

  // For the holder, before its calls: false once cancel() has come (the
  // work is given up: it makes no call).
  bool enter();
  // For the holder, after its calls (however they ended).
  void leave() noexcept;
  // From any other thread: from now on enter() refuses; a holder in its
  // calls is cancelled until it leaves them. Returns once it has left.
  void cancel() noexcept;
  // cancel() has come.
  bool cancelled();
  // The holder is between enter() and leave().
  bool inside();

 private:
  Connection& connection_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool cancelled_ = false;
  bool inside_ = false;
  bool sent_ = false;  // a cancel was sent to the calls of this stretch
};

// enter() and leave() for one stretch: `entered()` tells whether it may make
// its calls.
class HolderStretch {
 public:
  explicit HolderStretch(HolderCancel& cancel) : cancel_(cancel), entered_(cancel.enter()) {}
  ~HolderStretch() {
    if (entered_) cancel_.leave();
  }
  HolderStretch(const HolderStretch&) = delete;
  HolderStretch& operator=(const HolderStretch&) = delete;
  bool entered() const { return entered_; }

 private:
  HolderCancel& cancel_;
  const bool entered_;
};

}  // namespace platform::db
