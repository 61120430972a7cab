#pragma once
// Internal: the state behind Connection.
#include "platform/db/Connection.h"
#include "platform/db/FirebirdApi.h"
#include "platform/db/Statement.h"

namespace platform::db {

struct Connection::Impl {
  const fb::Client* client = nullptr;
  fb::Handle<Firebird::IAttachment> att;
  fb::Handle<Firebird::ITransaction> tra;  // the explicit transaction, if any
  int dialect = 3;

  fb::Handle<Firebird::ITransaction> startTra();
  // Commits and lets go of `t`; on failure `t` is rolled back and let go.
  void commitTra(fb::Handle<Firebird::ITransaction>& t);

  // Runs f(transaction): in the explicit transaction when one is open,
  // otherwise in one of its own that commits after f (rolls back on failure).
  template <typename F>
  void inTransaction(F&& f) {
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
