#pragma once
// A statement prepared once and run many times with new parameter values, for
// bulk loads where preparing the same text for every row would cost more than
// running it. Each run uses the connection's explicit transaction when one is
// open, otherwise a transaction of its own that commits when the run is done.
#include <QString>
#include <memory>
#include <vector>

#include "platform/db/Value.h"

namespace platform::db {

class Connection;
namespace fb { class Statement; }

class PreparedStatement {
 public:
  // Prepares `sql` (connects the connection when needed). Runs after the
  // connection was closed raise DriverError; after the connection was opened
  // anew (a lost connection replaced, or closed and opened again) the next
  // run prepares the text again on the new attachment.
  PreparedStatement(Connection& connection, const QString& sql);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  // Runs the statement with values for its '?' markers, in order; answers the
  // rows affected. A wrong number of values raises DriverError.
  long execute(const std::vector<Value>& params);

 private:
  void prepare();

  Connection& connection_;
  QString sql_;
  std::unique_ptr<fb::Statement> stmt_;
  unsigned long attachment_ = 0;  // the connection's attachment it was prepared on
};

}  // namespace platform::db
