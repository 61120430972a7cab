// Giving up the holder's work from another thread: a statement under way,
// or the holder between two of its calls, is cancelled; cancel() returns
// only once the holder has left its calls, no further stretch starts, and
// no cancel is left behind for the connection's next statement.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/HolderCancel.h"

using namespace platform::db;

namespace {

// The database's "operation was cancelled".
constexpr long kCancelled = 335544794;

// A query that works long before its first row.
const char* const kLong =
    "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN N = 0; WHILE (N < 2000000000) DO N = N + 1; SUSPEND; END";
// One that works a little (some tenths of a second): long enough to meet a
// cancel that was left behind.
const char* const kShortWork =
    "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN N = 0; WHILE (N < 3000000) DO N = N + 1; SUSPEND; END";

std::int64_t firstOf(Connection& c, const char* sql) {
  Dataset ds(c);
  ds.setCommandText(QString::fromLatin1(sql));
  ds.open();
  ds.first();
  return ds.field(0).asInteger();
}

TEST(HolderCancel, CancelsTheHolderAndLeavesNothingBehind) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ConnectionParams params;
  params.database = dir.filePath("H.FDB");
  Connection::createDatabase(params);
  Connection conn;
  conn.params() = params;
  conn.open();

  struct Case {
    const char* name;
    bool betweenCalls;  // the cancel comes while the holder is between two calls
  };
  for (const Case& c : {Case{"during a statement", false}, Case{"between two calls", true}}) {
    SCOPED_TRACE(c.name);
    HolderCancel cancel(conn);
    std::atomic<bool> inside{false}, cancelReturned{false};
    std::atomic<bool> leftBeforeCancelReturned{false};
    std::string answer = "none";
    std::thread holder([&] {
      const auto held = conn.hold();
      {
        const HolderStretch stretch(cancel);
        EXPECT_TRUE(stretch.entered());
        inside = true;
        if (c.betweenCalls) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        try {
          firstOf(conn, kLong);
        } catch (const DriverError& e) {
          answer = e.hasCode(kCancelled) ? "cancelled" : e.what();
        }
        // Work of its own after the answer, still inside: the cancels sent
        // meanwhile reach no call of the holder's.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        leftBeforeCancelReturned = !cancelReturned;
      }
      // Given up: no further stretch.
      const HolderStretch again(cancel);
      EXPECT_FALSE(again.entered());
    });
    while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!c.betweenCalls) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel.cancel();
    cancelReturned = true;
    EXPECT_FALSE(cancel.inside());
    EXPECT_TRUE(cancel.cancelled());
    holder.join();
    EXPECT_EQ(answer, "cancelled");
    EXPECT_TRUE(leftBeforeCancelReturned);
    // The next statement on the connection meets no cancel.
    EXPECT_EQ(firstOf(conn, kShortWork), 3000000);
  }
  conn.close();
}

}  // namespace
