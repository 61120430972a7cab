// Reading a run's queries one ahead: every query's own rows, whatever order
// they are asked in; failures raised by the call that asks for them; the
// connection shared safely with whoever else uses it meanwhile.
#include <gtest/gtest.h>

#include <thread>

#include "TestDb.h"
#include "platform/Errors.h"
#include "platform/db/Dataset.h"
#include "xmlgen/Generation.h"
#include "xmlgen/ReadAhead.h"

using namespace xmlgen;
using platform::db::Dataset;

namespace {

// The numbers 1..n, one per row; n tells the queries apart by a parameter
// alone, as the run's queries of one month and another do.
BoundQuery numbers(int n) {
  return {QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
                         "SELECT n + 1 FROM r WHERE n < ?) SELECT n FROM r"),
          {std::int64_t(n)}};
}

// n * 1000 rows: long enough for a reader to be busy with it.
BoundQuery manyNumbers(int n) {
  return {QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
                         "SELECT n + 1 FROM r WHERE n < 1000) SELECT a.n FROM r a CROSS JOIN r b WHERE b.n <= ?"),
          {std::int64_t(n)}};
}

// The database's "operation was cancelled".
constexpr long kCancelled = 335544794;

// A count that keeps the database busy for minutes, all of it before the
// first row comes.
BoundQuery endless() {
  return {QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
                         "SELECT n + 1 FROM r WHERE n < ?) SELECT COUNT(*) FROM r a CROSS JOIN r b CROSS JOIN r c"),
          {std::int64_t(1000)}};
}

// The reading, ahead by one row at most, or by as much as it usually is.
const std::size_t kAheadSizes[] = {1, ReadAheadOptions{}.aheadBytes};

RunQuery planned(const BoundQuery& q) { return {QStringLiteral("Partida"), QString(), 0, false, q}; }

// "rows:last" of an open dataset.
std::string answerOf(Dataset& ds) {
  if (ds.recordCount() == 0) return "0";
  std::int64_t last = 0;
  for (ds.first(); !ds.eof(); ds.next()) last = ds.field(0).asInteger();
  return std::to_string(ds.recordCount()) + ":" + std::to_string(last);
}

class ReadAheadTest : public ::testing::Test {
 protected:
  xmlgen::testing::TestDb db{false};
};

TEST_F(ReadAheadTest, EveryQueryGetsItsOwnRowsInAnyOrderAsked) {
  const struct {
    const char* name;
    std::vector<int> plan, asked;
  } cases[] = {
      {"as planned", {3, 5, 7}, {3, 5, 7}},
      {"the plan's first skipped", {3, 5, 7}, {5, 7}},
      {"one in the middle skipped", {3, 5, 7}, {3, 7}},
      {"one more after the plan", {3, 5}, {3, 5, 9}},
      {"another query first", {3, 5}, {9, 3, 5}},
      {"the plan asked twice", {3, 5}, {3, 5, 3, 5}},
      {"nothing planned", {}, {4, 2}},
      {"the plan left half read", {3, 5, 7, 9}, {3}},
  };
  for (const std::size_t ahead : kAheadSizes)
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(ahead);
      std::vector<RunQuery> plan;
      for (int n : c.plan) plan.push_back(planned(numbers(n)));
      ReadAhead reads(db.conn, plan, {.aheadBytes = ahead});
      for (int n : c.asked)
        EXPECT_EQ(answerOf(reads.next(numbers(n))), std::to_string(n) + ":" + std::to_string(n)) << "asked " << n;
    }
}

TEST_F(ReadAheadTest, AFailingQueryIsRaisedWhenAskedForAndOnlyThen) {
  const BoundQuery broken{QStringLiteral("SELECT NO_SUCH_COLUMN FROM RDB$DATABASE"), {}};
  ReadAhead reads(db.conn, {planned(numbers(2)), planned(broken), planned(numbers(4))});
  EXPECT_EQ(answerOf(reads.next(numbers(2))), "2:2");
  EXPECT_THROW(reads.next(broken), platform::db::DriverError);
  // Asked again, it fails again; and the connection serves what comes next.
  EXPECT_THROW(reads.next(broken), platform::db::DriverError);
  EXPECT_EQ(answerOf(reads.next(numbers(4))), "4:4");
}

TEST_F(ReadAheadTest, OthersUsingTheConnectionMeanwhileWaitTheirTurn) {
  for (const std::size_t ahead : kAheadSizes) {
  SCOPED_TRACE(ahead);
  db.conn.startSnapshot();
  {
    // Rows of several blocks: read ahead in part, the rest when asked for.
    ReadAhead reads(db.conn, {planned(manyNumbers(300)), planned(manyNumbers(200)), planned(numbers(6))},
                    {.aheadBytes = ahead});
    for (int round = 0; round < 3; ++round) {
      // While the reader runs its query, this thread runs its own.
      Dataset other(db.conn);
      other.setCommandText(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE"));
      other.open();
      EXPECT_EQ(other.field(0).asInteger(), 1);
      EXPECT_TRUE(db.conn.inTransaction());
      const BoundQuery q = round == 0 ? manyNumbers(300) : round == 1 ? manyNumbers(200) : numbers(6);
      const std::string want = round == 0 ? "300000:1000" : round == 1 ? "200000:1000" : "6:6";
      EXPECT_EQ(answerOf(reads.next(q)), want);
    }
  }
  db.conn.commit();
  }
}

TEST_F(ReadAheadTest, LeavingWithAQueryInFlightLeavesTheConnectionUsable) {
  db.conn.startSnapshot();
  {
    ReadAhead reads(db.conn, {planned(manyNumbers(400)), planned(manyNumbers(400))});
    EXPECT_EQ(answerOf(reads.next(manyNumbers(400))), "400000:1000");
    // The second query is being read as the reads go.
  }
  db.conn.rollback();
  EXPECT_FALSE(db.conn.inTransaction());
  ReadAhead again(db.conn, {planned(numbers(3))});
  EXPECT_EQ(answerOf(again.next(numbers(3))), "3:3");
}

TEST_F(ReadAheadTest, LeavingEndsTheQueryBeingReadWithItsCancelAndNothingElse) {
  // A run that fails while it waits for a long query's rows: the wait
  // serves the caller (whileWaiting), whose failure ends it; the query is
  // cancelled, its cancel goes to the reading alone, and the run's
  // transaction serves what comes next.
  struct RunFailed {};
  db.conn.startSnapshot();
  std::vector<std::string> answers;
  {
    ReadAhead* self = nullptr;
    int waits = 0;
    ReadAheadOptions options;
    options.whileWaiting = [&] {
      ++waits;
      if (self->reading()) throw RunFailed{};
    };
    ReadAhead reads(db.conn, {planned(endless()), planned(numbers(3))}, options);
    self = &reads;
    EXPECT_THROW(reads.next(endless()), RunFailed);
    EXPECT_GT(waits, 0);
    // How the reading thread ended as it was left.
    try {
      if (const std::exception_ptr e = reads.leave()) std::rethrow_exception(e);
      answers.push_back("none");
    } catch (const platform::db::DriverError& d) {
      answers.push_back(d.hasCode(kCancelled) ? "cancelled" : d.what());
    } catch (...) {
      answers.push_back("other");
    }
  }
  EXPECT_EQ(answers, std::vector<std::string>{"cancelled"});
  ASSERT_TRUE(db.conn.inTransaction());
  // A statement long enough to meet a cancel left behind.
  Dataset after(db.conn);
  after.setCommandText(manyNumbers(1000).sql);
  after.setParams(manyNumbers(1000).params);
  after.open();
  EXPECT_EQ(after.recordCount(), 1000000);
  db.conn.commit();
}

}  // namespace
