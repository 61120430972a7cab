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

  Firebird::ITransaction* startTra();
  void commitTra(Firebird::ITransaction*& t);
  void rollbackTra(Firebird::ITransaction*& t) noexcept;

  // Runs f(transaction): in the explicit transaction when one is open,
  // otherwise in one of its own that commits after f (rolls back on failure).
  template <typename F>
  void inTransaction(F&& f) {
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
