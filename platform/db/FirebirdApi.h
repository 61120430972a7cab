#pragma once
// Internal: the loaded Firebird client library and helpers shared by the
// connection and the dataset. Not part of the layer's interface.
//
// Every call into the client library passes a Status: a call that fails
// raises DriverError right there (KeyViolation for a key taken), so no failure can go unnoticed between two
// calls. Every interface the library hands out is held by a Handle, which
// gives it back on every path (success, failure, unwinding).
#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>

#include "platform/Errors.h"

namespace platform::db::fb {

struct Client {
  void* library = nullptr;
  Firebird::IMaster* master = nullptr;
  Firebird::IProvider* provider = nullptr;
  Firebird::IUtil* util = nullptr;
  // isc_sqlcode, for the SQLCODE of a failure (absent in odd builds).
  long (*sqlCode)(const intptr_t*) = nullptr;
};

// Loads (once per name) the client library that the setting names.
const Client& client(const QString& dllSetting);

// The attachments whose running statement a stop request interrupts: an
// attachment is watched from its attach until just before its detach.
void watchAttachment(const Client& client, Firebird::IAttachment* attachment);
void unwatchAttachment(Firebird::IAttachment* attachment);

// The failure a status holds: every gds code, the text as the client library
// formats it (one line per message, joined by LF) and the SQLCODE.
DriverError errorOf(const Client& client, Firebird::IStatus* status);

// The status of every call that must succeed: a failed call raises
// DriverError as it returns (KeyViolation when a key is taken).
class Status : public Firebird::BaseStatusWrapper<Status> {
 public:
  explicit Status(const Client& c) : BaseStatusWrapper(c.master->getStatus()), client_(c) {}
  ~Status() { status->dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  static void checkException(Status* s) {
    if (s->dirty && (s->getState() & Firebird::IStatus::STATE_ERRORS)) s->raise();
  }

 private:
  [[noreturn]] void raise();
  const Client& client_;
};

// The status of a clean-up call whose failure only decides how the handle is
// let go (a lost connection cannot close a cursor): never raises.
class QuietStatus {
 public:
  explicit QuietStatus(const Client& c) : status_(c.master->getStatus()), wrapper_(status_) {}
  ~QuietStatus() { status_->dispose(); }
  QuietStatus(const QuietStatus&) = delete;
  QuietStatus& operator=(const QuietStatus&) = delete;

  Firebird::CheckStatusWrapper* get() { return &wrapper_; }
  bool failed() const { return (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }

 private:
  Firebird::IStatus* status_;
  Firebird::CheckStatusWrapper wrapper_;
};

// Interfaces held now by handles (for the tests' leak checks).
int liveHandles();

namespace detail {
void counted(int delta);
// How each kind of interface is given back when its handle lets go of it:
// closed (cursor, blob), freed (statement), rolled back (transaction) or
// detached (attachment) when that still works, otherwise just released.
void dispose(const Client& c, Firebird::IAttachment* p) noexcept;
void dispose(const Client& c, Firebird::ITransaction* p) noexcept;
void dispose(const Client& c, Firebird::IStatement* p) noexcept;
void dispose(const Client& c, Firebird::IResultSet* p) noexcept;
void dispose(const Client& c, Firebird::IBlob* p) noexcept;
void dispose(const Client& c, Firebird::IMessageMetadata* p) noexcept;
void dispose(const Client& c, Firebird::IMetadataBuilder* p) noexcept;
void dispose(const Client& c, Firebird::IXpbBuilder* p) noexcept;
}  // namespace detail

// Owns one interface of the client library.
template <typename T>
class Handle {
 public:
  Handle() = default;
  Handle(const Client& c, T* p) : client_(&c), p_(p) {
    if (p_) detail::counted(+1);
  }
  ~Handle() { reset(); }
  Handle(Handle&& o) noexcept : client_(o.client_), p_(o.p_) { o.p_ = nullptr; }
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      client_ = o.client_;
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Gives the interface back (see detail::dispose).
  void reset() noexcept {
    if (!p_) return;
    T* p = p_;
    p_ = nullptr;
    detail::counted(-1);
    detail::dispose(*client_, p);
  }
  // The interface is gone already: a successful commit, close, free or
  // detach releases it.
  void forget() noexcept {
    if (!p_) return;
    p_ = nullptr;
    detail::counted(-1);
  }

 private:
  const Client* client_ = nullptr;
  T* p_ = nullptr;
};

// Day count of ISC_DATE is the modified Julian day.
constexpr int kIscDateToJulian = 2400001;

}  // namespace platform::db::fb
