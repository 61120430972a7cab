#pragma once
// Internal: the loaded Firebird client library and helpers shared by the
// connection and the dataset. Not part of the layer's interface.
#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>

#include "platform/Errors.h"

namespace platform::db::fb {

struct Client {
  Firebird::IMaster* master = nullptr;
  Firebird::IProvider* provider = nullptr;
  Firebird::IUtil* util = nullptr;
  // fb_interpret, for the status texts.
  long (*interpret)(char*, unsigned int, const intptr_t**) = nullptr;
};

// Loads (once per name) the client library that the setting names.
const Client& client(const QString& dllSetting);

// Status holder that turns a failed call into DriverError.
class Status {
 public:
  explicit Status(const Client& c) : client_(c), status_(c.master->getStatus()), wrapper_(status_) {}
  ~Status() { status_->dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  Firebird::CheckStatusWrapper* operator&() { return &wrapper_; }
  Firebird::CheckStatusWrapper* get() { return &wrapper_; }
  bool failed() const { return (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
  // Raises DriverError when the last call failed; clears the status otherwise.
  void check();
  DriverError error() const;
  void clear() { wrapper_.init(); }

 private:
  const Client& client_;
  Firebird::IStatus* status_;
  Firebird::CheckStatusWrapper wrapper_;
};

// Day count of ISC_DATE is the modified Julian day.
constexpr int kIscDateToJulian = 2400001;

}  // namespace platform::db::fb
