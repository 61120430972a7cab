// Which driver failures mean that the attachment is gone (the connection is
// then opened anew on its next use); the rest leave the connection as it is.
// The reconnection itself runs against a real server in the server-mode
// tests of the application.
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/db/Connection.h"

using platform::db::DriverError;

TEST(LostConnection, ClassifiedByTheDriversCodes) {
  const struct {
    long codigo;
    bool perdida;
  } casos[] = {
      {335544721, true},   // Unable to complete network request to host
      {335544726, true},   // Error reading data from the connection
      {335544727, true},   // Error writing data to the connection
      {335544741, true},   // Connection lost to database
      {335544648, true},   // Connection lost to pipe server
      {335544856, true},   // connection shutdown
      {335544528, true},   // database shutdown
      {335544324, true},   // invalid database handle
      {335544665, false},  // violation of PRIMARY or UNIQUE KEY constraint
      {335544336, false},  // deadlock
      {335544344, false},  // I/O error (a missing file)
      {0, false},
  };
  for (const auto& c : casos) {
    const DriverError e(QStringLiteral("x"), c.codigo ? std::vector<long>{c.codigo} : std::vector<long>{});
    EXPECT_EQ(platform::db::isConnectionLost(e), c.perdida) << c.codigo;
  }
  // A code after the first counts too.
  EXPECT_TRUE(platform::db::isConnectionLost(DriverError(QStringLiteral("x"), {335544344, 335544727})));
}

