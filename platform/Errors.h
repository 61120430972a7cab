#pragma once
// Failure classes of the platform layer. The application-wide handler picks
// its message by these classes.
#include <QString>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Base of every failure the layer raises; what() is UTF-8.
class Error : public std::runtime_error {
 public:
  explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// A silent abort: unwinds the current action without any message (the
// start-up's "the application was asked to terminate").
class Abort : public Error {
 public:
  Abort() : Error(QStringLiteral("Operation aborted")) {}

 protected:
  explicit Abort(const QString& message) : Error(message) {}
};

// The program was asked to stop (Ctrl+C, the session's logout): the action
// ends where it is, as silently as an abort, and the program then ends.
class StopRequested : public Abort {
 public:
  StopRequested() : Abort(QStringLiteral("The program was asked to stop")) {}
};

// The text of a failure caught as `failure`: the layer's own message, or
// what() of any other standard exception; empty for anything else.
inline QString messageOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Error& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QString();
  }
}

// Text that is not a valid number or date.
class ConversionError : public Error {
  using Error::Error;
};

// Input/output failure of a file routine.
class InOutError : public Error {
  using Error::Error;
};

}  // namespace platform

namespace platform::db {

// A failure reported by the database (the driver's failures): every gds code
// of the status vector and the text as Firebird formats it, lines joined by LF.
class DriverError : public platform::Error {
 public:
  DriverError(const QString& message, std::vector<long> gdsCodes, int sqlCode = 0)
      : Error(message), gdsCodes_(std::move(gdsCodes)), sqlCode_(sqlCode) {}
  const std::vector<long>& gdsCodes() const { return gdsCodes_; }
  // First gds code (0 when none).
  long errorCode() const { return gdsCodes_.empty() ? 0 : gdsCodes_.front(); }
  bool hasCode(long code) const {
    for (long c : gdsCodes_) if (c == code) return true;
    return false;
  }
  int sqlCode() const { return sqlCode_; }

 private:
  std::vector<long> gdsCodes_;
  int sqlCode_;
};

// Misuse of a dataset ("Field 'X' not found", "Cannot perform this operation
// on a closed dataset", ...), worded as the dataset components word it.
class DatasetError : public platform::Error {
  using Error::Error;
};

// A row refused because its primary or unique key is taken: the dataset error
// "Key violation", followed on the next line by the database's own words. The
// database's failure (codes, SQLCODE) stays at hand as cause().
class KeyViolation : public DatasetError {
 public:
  explicit KeyViolation(DriverError cause)
      : DatasetError(QStringLiteral("Key violation.\n") + cause.message()), cause_(std::move(cause)) {}
  const DriverError& cause() const { return cause_; }

 private:
  DriverError cause_;
};

}  // namespace platform::db
