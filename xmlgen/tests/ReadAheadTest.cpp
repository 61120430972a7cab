// Reading a run's queries one ahead: every query's own rows, whatever order
// they are asked in; failures raised by the call that asks for them; the
// connection shared safely with whoever else uses it meanwhile.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <thread>
#include <utility>

#include "TestDb.h"
#include "platform/Errors.h"
#include "platform/db/Dataset.h"
#include "xmlgen/Generation.h"
#include "xmlgen/ReadAhead.h"
#include "xmlgen/XmlListWriter.h"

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

// The numbers 1..n * 1000 in order, several blocks of rows; with
// `thenEndless`, one more row after them that takes the database minutes.
BoundQuery ordered(int n, bool thenEndless = false) {
  QString sql = QStringLiteral(
      "WITH RECURSIVE r(n) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT n + 1 FROM r WHERE n < 1000) "
      "SELECT n FROM (SELECT (b.n - 1) * 1000 + a.n AS n FROM r a CROSS JOIN r b WHERE b.n <= ? ORDER BY 1)");
  if (thenEndless) sql += QStringLiteral(" UNION ALL SELECT COUNT(*) FROM r a CROSS JOIN r b CROSS JOIN r c");
  return {sql, {std::int64_t(n)}};
}

// The reading, ahead by one row at most, or by as much as it usually is.
const std::size_t kAheadSizes[] = {1, ReadAheadOptions{}.aheadBytes};

RunQuery planned(const BoundQuery& q) { return {QStringLiteral("Partida"), QString(), 0, false, q}; }

// "rows:last" of a query asked of `reads`, its rows taken block after block;
// the count the reading gives once they are all in must agree.
std::string answerOf(ReadAhead& reads, const BoundQuery& q) {
  Dataset& ds = reads.next(q);
  int rows = 0;
  std::int64_t last = 0;
  do {
    for (ds.first(); !ds.eof(); ds.next()) {
      ++rows;
      last = ds.field(0).asInteger();
    }
  } while (reads.more());
  EXPECT_EQ(reads.rowCount(), rows);
  if (rows == 0) return "0";
  return std::to_string(rows) + ":" + std::to_string(last);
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
      ReadAhead reads(db.conn, plan, {.whileWaiting = {}, .aheadBytes = ahead});
      for (int n : c.asked)
        EXPECT_EQ(answerOf(reads, numbers(n)), std::to_string(n) + ":" + std::to_string(n)) << "asked " << n;
    }
}

TEST_F(ReadAheadTest, AFailingQueryIsRaisedWhenAskedForAndOnlyThen) {
  const BoundQuery broken{QStringLiteral("SELECT NO_SUCH_COLUMN FROM RDB$DATABASE"), {}};
  ReadAhead reads(db.conn, {planned(numbers(2)), planned(broken), planned(numbers(4))});
  EXPECT_EQ(answerOf(reads, numbers(2)), "2:2");
  EXPECT_THROW(reads.next(broken), platform::db::DriverError);
  // Asked again, it fails again; and the connection serves what comes next.
  EXPECT_THROW(reads.next(broken), platform::db::DriverError);
  EXPECT_EQ(answerOf(reads, numbers(4)), "4:4");
}

TEST_F(ReadAheadTest, OthersUsingTheConnectionMeanwhileWaitTheirTurn) {
  for (const std::size_t ahead : kAheadSizes) {
  SCOPED_TRACE(ahead);
  db.conn.startSnapshot();
  {
    // Rows of several blocks: read ahead in part, the rest when asked for.
    ReadAhead reads(db.conn, {planned(manyNumbers(300)), planned(manyNumbers(200)), planned(numbers(6))},
                    {.whileWaiting = {}, .aheadBytes = ahead});
    for (int round = 0; round < 3; ++round) {
      // While the reader runs its query, this thread runs its own.
      Dataset other(db.conn);
      other.setCommandText(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE"));
      other.open();
      EXPECT_EQ(other.field(0).asInteger(), 1);
      EXPECT_TRUE(db.conn.inTransaction());
      const BoundQuery q = round == 0 ? manyNumbers(300) : round == 1 ? manyNumbers(200) : numbers(6);
      const std::string want = round == 0 ? "300000:1000" : round == 1 ? "200000:1000" : "6:6";
      EXPECT_EQ(answerOf(reads, q), want);
    }
  }
  db.conn.commit();
  }
}

TEST_F(ReadAheadTest, LeavingWithAQueryInFlightLeavesTheConnectionUsable) {
  db.conn.startSnapshot();
  {
    ReadAhead reads(db.conn, {planned(manyNumbers(400)), planned(manyNumbers(400))});
    EXPECT_EQ(answerOf(reads, manyNumbers(400)), "400000:1000");
    // The second query is being read as the reads go.
  }
  db.conn.rollback();
  EXPECT_FALSE(db.conn.inTransaction());
  ReadAhead again(db.conn, {planned(numbers(3))});
  EXPECT_EQ(answerOf(again, numbers(3)), "3:3");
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

TEST_F(ReadAheadTest, AQuerysFirstRowsComeWhileItsLastOnesAreStillBeingRead) {
  // The query's last row takes the database minutes: the rows before it are
  // the caller's long before, in order, while the count is still unknown.
  struct Waited {};
  db.conn.startSnapshot();
  std::int64_t passed = 0;
  bool inOrder = true;
  int countWhileWaiting = 0;
  bool readingWhileWaiting = false;
  {
    ReadAhead* self = nullptr;
    ReadAheadOptions options;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    options.whileWaiting = [&] {
      // The two blocks before the last row's are still to come.
      if (passed <= 200000 && std::chrono::steady_clock::now() < giveUp) return;
      countWhileWaiting = self->rowCount();
      readingWhileWaiting = self->reading();
      throw Waited{};
    };
    const BoundQuery q = ordered(300, true);
    ReadAhead reads(db.conn, {planned(q)}, options);
    self = &reads;
    EXPECT_THROW(
        {
          Dataset& ds = reads.next(q);
          do {
            for (ds.first(); !ds.eof(); ds.next()) inOrder = inOrder && ds.field(0).asInteger() == ++passed;
          } while (reads.more());
        },
        Waited);
  }
  db.conn.rollback();
  EXPECT_TRUE(inOrder);
  // Every block read whole was handed over: all but the last one begun.
  EXPECT_GT(passed, 200000);
  EXPECT_LT(passed, 300000);
  EXPECT_EQ(countWhileWaiting, -1);
  EXPECT_TRUE(readingWhileWaiting);
}

// What the per-query bar is told, with the rows written so far at each call.
class Bar : public GenerationProgress {
 public:
  explicit Bar(const int& written) : written_(written) {}
  enum Kind { SoFar, Counted, Written };
  void rowsSoFar(int done) override { calls.push_back({SoFar, done, -1, written_}); }
  void partStarted(int rows) override { calls.push_back({Counted, 0, rows, written_}); }
  void rowWritten(int done, int rows) override { calls.push_back({Written, done, rows, written_}); }
  struct Call {
    Kind kind;
    int done;
    int rows;     // -1: not known
    int written;  // the rows written at the call
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;

 private:
  const int& written_;
};

std::ostream& operator<<(std::ostream& os, const Bar::Call& c) {
  static const char* const kinds[] = {"so far", "counted", "written"};
  return os << kinds[c.kind] << " " << c.done << "/" << c.rows << " at " << c.written;
}

TEST_F(ReadAheadTest, TheBarWorksFromBeforeTheFirstRowAndTakesTheCountAtTheEndOfABlock) {
  // While a query's count is unknown the bar is told the rows written so
  // far, from 0 before the first row; the count is asked once a block, so
  // the bar gets it at the end of the block in which it became known, at
  // the rows written then, and goes on row by row. A query counted before
  // its first row gets its count at once, none for one without rows. Read ahead by one block at most, a query of three blocks
  // cannot be read whole while its first block is being written: it is,
  // while the writing is held at the first row of the second.
  enum class Wait { BeforeTheFirstRow, AtTheSecondBlock };
  const struct {
    const char* name;
    BoundQuery query;
    Wait wait;
    int rows;
  } cases[] = {
      {"counted while the rows are written", ordered(300), Wait::AtTheSecondBlock, 300000},
      {"counted before the first row", numbers(5), Wait::BeforeTheFirstRow, 5},
      {"no rows", {QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE 1 = 0"), {}}, Wait::BeforeTheFirstRow, 0},
  };
  // However long the reading takes: the suite's time limit bounds it.
  const auto untilCounted = [](ReadAhead& reads) {
    while (reads.rowCount() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db.conn.startSnapshot();
    {
      ReadAhead reads(db.conn, {planned(c.query)}, {.whileWaiting = {}, .aheadBytes = 1});
      XmlListWriter xml(dir.filePath(QStringLiteral("x.xml")));
      int written = 0;
      bool inOrder = true;
      bool countedInFirstBlock = false;
      std::vector<int> blockStarts;  // the rows written before each block's first row
      Bar bar(written);
      Dataset& ds = reads.next(c.query);
      if (c.wait == Wait::BeforeTheFirstRow) untilCounted(reads);
      const int total = writeQueryRows(reads, ds, bar, xml, [&] {
        inOrder = inOrder && ds.field(0).asInteger() == written + 1;
        if (ds.recNo() == 1) blockStarts.push_back(written);
        ++written;
        if (c.wait != Wait::AtTheSecondBlock) return;
        if (blockStarts.size() == 1) countedInFirstBlock = countedInFirstBlock || reads.rowCount() >= 0;
        if (blockStarts.size() == 2 && ds.recNo() == 1) untilCounted(reads);
      });
      EXPECT_EQ(total, c.rows);
      EXPECT_EQ(reads.rowCount(), c.rows);
      EXPECT_TRUE(inOrder);
      EXPECT_FALSE(countedInFirstBlock);
      std::vector<Bar::Call> want;
      int countedAt = 0;  // the rows written when the bar gets the count
      if (c.wait == Wait::AtTheSecondBlock) {
        ASSERT_GE(blockStarts.size(), 2u);
        countedAt = blockStarts.size() > 2 ? blockStarts[2] : c.rows;
        for (int done = 0; done <= countedAt; ++done) want.push_back({Bar::SoFar, done, -1, done});
      }
      want.push_back({Bar::Counted, 0, c.rows, countedAt});
      for (int done = std::max(countedAt, 1); done <= c.rows; ++done) want.push_back({Bar::Written, done, c.rows, done});
      EXPECT_EQ(bar.calls.size(), want.size());
      for (std::size_t k = 0; k < std::min(bar.calls.size(), want.size()); ++k) {
        if (bar.calls[k] == want[k]) continue;
        ADD_FAILURE() << "call " << k << ": " << bar.calls[k] << ", not " << want[k];
        break;
      }
    }
    db.conn.commit();
  }
}

}  // namespace
