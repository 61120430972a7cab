#pragma once
// Internal: the state behind Connection.
#include <mutex>

#include "platform/db/FirebirdApi.h"
#include "platform/db/Statement.h"

namespace platform::db {

struct ConnectionState {
  // Held by every call on the connection (see Connection::hold).
  std::recursive_mutex mutex;
  const fb::Client* client = nullptr;
  fb::Handle<Firebird::IAttachment> att;
  // Counts the attachments made: a statement prepared on an earlier one
  // (before a reconnection) must be prepared anew.
  unsigned long attachments = 0;
  fb::Handle<Firebird::ITransaction> tra;  // the explicit transaction, if any
  int dialect = 3;
  // Set when a call failed because the attachment is gone (server stopped,
  // network down); the next open() drops it and connects anew.
  bool lost = false;

  // Read committed, read-write; or, with `snapshot`, a read-only
  // concurrency transaction.
  fb::Handle<Firebird::ITransaction> startTra(bool snapshot = false);
  // Commits and lets go of `t`; on failure `t` is rolled back and let go.
  void commitTra(fb::Handle<Firebird::ITransaction>& t);

  // Marks the connection lost when the failure being handled is one of the
  // lost-connection failures (call from a catch block).
  void noteFailure() noexcept;

  // Runs f(transaction): in the explicit transaction when one is open,
  // otherwise in one of its own that commits after f (rolls back on failure).
  template <typename F>
  void inTransaction(F&& f) {
    try {
      runInTransaction(f);
    } catch (...) {
      noteFailure();
      throw;
    }
  }

 private:
  template <typename F>
  void runInTransaction(F& f) {
    if (tra) {
      f(tra.get());
      return;
    }
    fb::Handle<Firebird::ITransaction> own = startTra();
    f(own.get());  // on failure `own` rolls back as it goes
    commitTra(own);
  }
};

}  // namespace platform::db
