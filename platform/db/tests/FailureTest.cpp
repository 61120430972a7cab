// Failures at each step of the layer's work: each comes out as the
// DriverError the database gave (codes, text, SQLCODE), a key taken as the
// KeyViolation that carries it, and every interface the work took from the
// client library is given back.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FirebirdApi.h"
#include "platform/db/PreparedStatement.h"
#include "platform/stop/StopRequests.h"

using namespace platform::db;
using namespace platform::stop;

namespace {

constexpr long kTableOrColumnUnknown = 335544569;  // dynamic SQL error
constexpr long kConversionError = 335544334;
constexpr long kArithmetic = 335544321;
constexpr long kUniqueKey = 335544665;
constexpr long kUniqueIndex = 335544349;  // a unique index that is not a constraint
constexpr long kConnectionShutdown = 335544856;

class Failures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    params.database = dir.filePath("F.FDB");
    Connection::createDatabase(params);
    conn.params() = params;
    conn.executeScript(QStringLiteral(
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20), DT DATE, OBS BLOB SUB_TYPE TEXT);\n"
        "CREATE UNIQUE INDEX T_NOME ON T (NOME);\n"
        "INSERT INTO T (ID, NOME, OBS) VALUES (1, 'um', 'primeiro');\n"
        "INSERT INTO T (ID, NOME, OBS) VALUES (2, 'dois', 'segundo');\n"
        "INSERT INTO T (ID, NOME, OBS) VALUES (3, 'tres', 'terceiro');\n"));
  }

  // The connection's id, for ending it from another connection.
  std::int64_t attachmentId(Connection& c) {
    Dataset ds(c);
    ds.setCommandText(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    ds.open();
    return ds.field(0).asInteger();
  }

  // Ends `c`'s attachment as an administrator's "kill" does.
  void endAttachment(Connection& c) {
    const std::int64_t id = attachmentId(c);
    Connection other;
    other.params() = params;
    other.execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"), {id});
  }

  QTemporaryDir dir;
  ConnectionParams params;
  Connection conn;
};

int rowsOf(Connection& c, const QString& sql) {
  Dataset ds(c);
  ds.setCommandText(sql);
  ds.open();
  return ds.recordCount();
}

TEST_F(Failures, EachStepRaisesTheDatabasesErrorAndGivesEveryInterfaceBack) {
  struct Case {
    const char* step;
    std::function<void()> run;
    long code;      // 0: a failure of the layer itself, without a gds code
    int sqlCode;
    const char* words;
    bool keyTaken = false;  // raised as a KeyViolation
  };
  PreparedStatement insert(conn, QStringLiteral("INSERT INTO T (ID, NOME) VALUES (?, ?)"));
  // Bound once: from here on it holds its input description.
  insert.execute({std::int64_t(4), QStringLiteral("quatro")});
  const std::vector<Case> cases = {
      {"prepare of an unknown table",
       [&] { conn.execute(QStringLiteral("UPDATE NOPE SET X = 1")); }, kTableOrColumnUnknown, -204, "Table unknown"},
      {"prepare of bad syntax",
       [&] { rowsOf(conn, QStringLiteral("SELEC ID FROM T")); }, kTableOrColumnUnknown, -104, "Token unknown"},
      {"text for a whole-number parameter",
       [&] { conn.execute(QStringLiteral("INSERT INTO T (ID) VALUES (?)"), {QStringLiteral("abc")}); },
       kConversionError, -303, "conversion error"},
      {"text for a date parameter of a dataset",
       [&] {
         Dataset ds(conn);
         ds.setCommandText(QStringLiteral("SELECT ID FROM T WHERE DT = ?"));
         ds.setParams({QStringLiteral("not a date")});
         ds.open();
       },
       kConversionError, -303, "conversion error"},
      {"a prepared statement given text for a number",
       [&] { insert.execute({QStringLiteral("x"), QStringLiteral("y")}); }, kConversionError, -303, "conversion error"},
      {"a prepared statement given too few values",
       [&] { insert.execute({std::int64_t(9)}); }, 0, 0, "parâmetro"},
      {"a key taken",
       [&] { insert.execute({std::int64_t(1), QStringLiteral("de novo")}); }, kUniqueKey, -803, "violation", true},
      {"a value a unique index holds already",
       [&] { conn.execute(QStringLiteral("UPDATE T SET NOME = 'dois' WHERE ID = 3")); }, kUniqueIndex, -803,
       "duplicate value", true},
      {"a row that fails in the middle of the read",
       [&] { rowsOf(conn, QStringLiteral("SELECT 10 / (ID - 2), OBS FROM T ORDER BY ID")); }, kArithmetic, -802,
       "divide by zero"},
      {"a failure inside the explicit transaction",
       [&] {
         conn.startTransaction();
         conn.execute(QStringLiteral("UPDATE T SET NOME = 'x' WHERE ID = 1"));
         conn.execute(QStringLiteral("UPDATE T SET ID = 2 WHERE ID = 1"));
       },
       kUniqueKey, -803, "violation", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const int before = fb::liveHandles();
    const auto confere = [&](const DriverError& e) {
      if (c.code) EXPECT_TRUE(e.hasCode(c.code)) << e.what();
      else EXPECT_TRUE(e.gdsCodes().empty()) << e.what();
      EXPECT_EQ(e.sqlCode(), c.sqlCode) << e.what();
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.words), Qt::CaseInsensitive)) << e.what();
      EXPECT_FALSE(e.message().startsWith(QLatin1Char('-'))) << e.what();
    };
    try {
      c.run();
      ADD_FAILURE() << "no failure";
    } catch (const KeyViolation& e) {
      // The dataset error the application words, then the database's own.
      EXPECT_TRUE(c.keyTaken) << e.what();
      EXPECT_EQ(e.message(), QStringLiteral("Key violation.\n") + e.cause().message());
      confere(e.cause());
    } catch (const DriverError& e) {
      EXPECT_FALSE(c.keyTaken) << e.what();
      confere(e);
    }
    if (conn.inTransaction()) {
      // The explicit transaction stays open for the caller to end.
      EXPECT_EQ(fb::liveHandles(), before + 1);
      conn.rollback();
    }
    EXPECT_EQ(fb::liveHandles(), before);
    // The connection goes on working.
    EXPECT_EQ(rowsOf(conn, QStringLiteral("SELECT ID, OBS FROM T")), 4);
    EXPECT_EQ(fb::liveHandles(), before);
  }
  // The failed update was rolled back with its transaction.
  EXPECT_EQ(rowsOf(conn, QStringLiteral("SELECT ID FROM T WHERE NOME = 'um'")), 1);
}

// An attachment ended under the layer (the server stopped, an administrator
// cut it): the use that meets it fails with the database's reason and gives
// every interface back; the connection's next use connects anew.
TEST_F(Failures, AConnectionEndedUnderTheLayerFailsTheUseThatMeetsItAndReconnectsOnTheNext) {
  const int base = fb::liveHandles();
  {
    PreparedStatement insert(conn, QStringLiteral("SELECT ID FROM T"));
    EXPECT_EQ(fb::liveHandles(), base + 2);  // the statement and its output description
  }
  EXPECT_EQ(fb::liveHandles(), base);
  for (const auto& use : std::vector<std::function<void()>>{
           [&] { rowsOf(conn, QStringLiteral("SELECT ID FROM T")); },
           [&] { conn.execute(QStringLiteral("DELETE FROM T WHERE ID < 0")); },
           [&] { conn.startTransaction(); },
       }) {
    conn.open();
    endAttachment(conn);
    try {
      use();
      ADD_FAILURE() << "no failure";
    } catch (const DriverError& e) {
      EXPECT_TRUE(e.hasCode(kConnectionShutdown)) << e.what();
      EXPECT_TRUE(e.message().contains(QLatin1String("shutdown"), Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(fb::liveHandles(), base);
    // Nothing half done is repeated; the next use works on a new attachment.
    EXPECT_EQ(rowsOf(conn, QStringLiteral("SELECT ID FROM T")), 3);
    EXPECT_EQ(fb::liveHandles(), base);
  }
}

// A prepared statement belongs to the attachment it was prepared on: after
// the connection is opened anew (a lost attachment replaced, or the
// connection closed and opened again) its next run prepares it again on the
// new one, whichever use reconnected.
TEST_F(Failures, APreparedStatementFollowsTheConnectionToItsNewAttachment) {
  const int base = fb::liveHandles();
  std::int64_t id = 10;
  {
    PreparedStatement insert(conn, QStringLiteral("INSERT INTO T (ID, NOME) VALUES (?, ?)"));
    const auto run = [&] { return insert.execute({++id, QStringLiteral("nº %1").arg(id)}); };
    EXPECT_EQ(run(), 1);
    const struct {
      const char* caso;
      std::function<void()> perde;   // how the attachment goes
      std::function<void()> depois;  // what comes before the next run
      bool primeiraFalha;            // the run that meets the lost attachment fails
    } casos[] = {
        {"ended, the statement's own run reconnects", [&] { endAttachment(conn); }, [] {}, true},
        {"ended, another use reconnects", [&] { endAttachment(conn); },
         [&] {
           EXPECT_THROW(rowsOf(conn, QStringLiteral("SELECT ID FROM T")), DriverError);
           rowsOf(conn, QStringLiteral("SELECT ID FROM T"));
         },
         false},
        {"closed and opened again", [&] { conn.close(); }, [&] { conn.open(); }, false},
        {"closed and opened by a query", [&] { conn.close(); },
         [&] { rowsOf(conn, QStringLiteral("SELECT ID FROM T")); }, false},
    };
    for (const auto& c : casos) {
      SCOPED_TRACE(c.caso);
      c.perde();
      c.depois();
      if (c.primeiraFalha) {
        EXPECT_THROW(run(), DriverError);
      }
      EXPECT_EQ(run(), 1);
      EXPECT_EQ(run(), 1);
      conn.startTransaction();
      EXPECT_EQ(run(), 1);
      conn.rollback();
    }
    // Closed and not opened again: a failure, as before.
    conn.close();
    EXPECT_THROW(run(), DriverError);
    conn.open();
  }
  EXPECT_EQ(rowsOf(conn, QStringLiteral("SELECT ID FROM T WHERE ID > 10")), 9);
  EXPECT_EQ(fb::liveHandles(), base);  // nothing of the earlier attachments is held
}

TEST_F(Failures, FailedConnectsAndCreatesLeaveNothingBehind) {
  const int base = fb::liveHandles();
  ConnectionParams p = params;
  p.database = dir.filePath("MISSING.FDB");
  Connection missing;
  missing.params() = p;
  EXPECT_THROW(missing.open(), DriverError);
  EXPECT_THROW(Connection::createDatabase(params), DriverError);  // the file exists
  EXPECT_EQ(fb::liveHandles(), base);
}

// A cursor that never ends: only a failure can end its read.
const char* const kEndless =
    "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN N = 0; WHILE (1 = 1) DO BEGIN N = N + 1; SUSPEND; END END";

TEST_F(Failures, AReadWhoseConnectionIsEndedStopsWithTheError) {
  const std::int64_t id = attachmentId(conn);
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Connection other;
    other.params() = params;
    other.execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"), {id});
  });
  try {
    rowsOf(conn, QString::fromLatin1(kEndless));
    ADD_FAILURE() << "no failure";
  } catch (const DriverError& e) {
    EXPECT_TRUE(e.hasCode(kConnectionShutdown)) << e.what();
  }
  killer.join();
  conn.close();
  EXPECT_EQ(fb::liveHandles(), 0);
}

}  // namespace

// The client library shutting its connections down under a running read (as
// it does, from a thread of its own, on a stop request in a program that does
// not watch the stop requests itself): the read ends with
// the failure instead of reading on. In a process of its own, since the
// library serves no connection after that.
TEST(ClientShutdown, EndsARunningReadWithAFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(60);  // a read that never ends fails the test instead of hanging it
        QTemporaryDir dir;
        ConnectionParams params;
        params.database = dir.filePath("S.FDB");
        Connection::createDatabase(params);
        Connection conn;
        conn.params() = params;
        conn.open();
        std::thread stopper([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          using Shutdown = int (*)(unsigned, int);
          // Any reason but a signal: the loop must see the failure itself.
          reinterpret_cast<Shutdown>(dlsym(RTLD_DEFAULT, "fb_shutdown"))(0, fb_shutrsn_app_stopped);
        });
        int status = 1;
        try {
          rowsOf(conn, QString::fromLatin1(kEndless));
        } catch (const DriverError& e) {
          fprintf(stderr, "%s\n", e.what());
          status = platform::stop::stopRequested() ? 2 : 0;
        }
        stopper.join();
        conn.close();
        if (fb::liveHandles() != 0) status = 3;
        std::exit(status);
      },
      ::testing::ExitedWithCode(0), "");
}

// A query that works long before its first row (nothing to fetch meanwhile).
const char* const kLongBeforeTheFirstRow =
    "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN N = 0; WHILE (N < 2000000000) DO N = N + 1; SUSPEND; END";

// A stop request (SIGTERM, SIGINT), watched from the start of the program:
// a read streaming rows and a statement still working on its first row both
// end silently on the main thread, which knows why; the program's handler
// runs once; no new connection is made afterwards; the client library shuts
// down in order on the main thread. Repeated, with signals at different
// moments: the request never crashes the process, whatever it is doing.
TEST(ClientShutdown, AStopRequestEndsTheReadAndEveryLaterConnect) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int signal;
    const char* sql;
    int delayMs;
  };
  const Case cases[] = {
      {SIGTERM, kEndless, 300},       {SIGINT, kEndless, 300},    {SIGTERM, kLongBeforeTheFirstRow, 300},
      {SIGINT, kLongBeforeTheFirstRow, 50}, {SIGTERM, kEndless, 0}, {SIGTERM, kEndless, 5},
      {SIGTERM, kEndless, 20},        {SIGTERM, kLongBeforeTheFirstRow, 5},
      // Taken while no statement runs: the engine drops the cancel, and the
      // next statement must not run whole.
      {SIGTERM, kLongBeforeTheFirstRow, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "signal " << c.signal << " after " << c.delayMs << " ms (-1: before the read), "
                                    << c.sql);
    EXPECT_EXIT(
        {
          alarm(120);  // a read that never ends fails the test instead of hanging it
          // The orderly end itself is looked at: not cut short on a loaded machine.
          setStopGracePeriod(std::chrono::seconds(100));
          if (!watchStopRequests()) std::exit(7);
          QTemporaryDir dir;
          ConnectionParams params;
          params.database = dir.filePath("S.FDB");
          Connection::createDatabase(params);
          Connection conn;
          conn.params() = params;
          conn.open();
          std::atomic<int> handlerRuns{0};
          setSignalShutdownHandler([&] { handlerRuns += 1; });
          if (c.delayMs < 0) {
            kill(getpid(), c.signal);
            waitUntilRequestTaken();
          }
          std::thread stopper([&c] {
            if (c.delayMs < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
            kill(getpid(), c.signal);
          });
          int status = 0;
          try {
            rowsOf(conn, QString::fromLatin1(c.sql));
            status = 1;
          } catch (const platform::StopRequested&) {
            if (!stopRequested()) status = 2;
          } catch (const std::exception& e) {
            fprintf(stderr, "%s\n", e.what());
            status = 8;  // a failure with a message
          }
          stopper.join();
          waitUntilRequestTaken();
          if (handlerRuns != 1) status = 3;
          setSignalShutdownHandler({});
          conn.close();
          try {
            conn.open();
            status = 4;
          } catch (const platform::StopRequested&) {
          } catch (...) {
            status = 5;  // not refused by the layer
          }
          // Nor by a connection test that attaches without the event: silent.
          try {
            conn.attach();
            status = 4;
          } catch (const platform::StopRequested&) {
          } catch (...) {
            status = 5;
          }
          if (fb::liveHandles() != 0) status = 6;
          if (!shutdownClient()) status = 9;
          std::exit(status);
        },
        ::testing::ExitedWithCode(0), "");
  }
}
