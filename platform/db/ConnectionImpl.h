#pragma once
// Internal: the state behind Connection.
#include "platform/db/Connection.h"
#include "platform/db/FirebirdApi.h"
#include "platform/db/Statement.h"

namespace platform::db {

struct Connection::Impl {
  const fb::Client* client = nullptr;
  Firebird::IAttachment* att = nullptr;
  Firebird::ITransaction* tra = nullptr;  // the explicit transaction, if any
  int dialect = 3;
  // Set when a call failed because the attachment is gone (server stopped,
  // network down); the next open() drops it and connects anew.
  bool lost = false;

  Firebird::ITransaction* startTra();
  void commitTra(Firebird::ITransaction*& t);
  void rollbackTra(Firebird::ITransaction*& t) noexcept;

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
      f(tra);
      return;
    }
    Firebird::ITransaction* own = startTra();
    try {
      f(own);
    } catch (...) {
      rollbackTra(own);
      throw;
    }
    commitTra(own);
  }
};

}  // namespace platform::db
