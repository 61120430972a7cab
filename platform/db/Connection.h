#pragma once
// Firebird access through the client library's OO API. A database name
// without a host opens the file with the embedded engine; "host:path" goes
// to a Firebird server.
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Errors.h"
#include "platform/config/ProgramSettings.h"
#include "platform/db/ClientLibrary.h"
#include "platform/db/Value.h"

namespace platform::db {

struct ConnectionParams {
  QString database;        // file path, or "host:path"
  QString clientLibrary;   // setting "DLL"; Windows names mean this system's client
  // The program's login (its settings), unless the caller sets another.
  QString user = config::kDatabaseLogin.user;
  QString password = config::kDatabaseLogin.password;
  QString role = config::kDatabaseLogin.role;
  QString charset;         // connection character set; empty = NONE
  int dialect = 3;
};

// The shared credentials: user, password and role for every connection, from
// ISC_USER / ISC_PASSWORD when set, else the program's login
// (platform/config/ProgramSettings.h).
void applyCredentials(ConnectionParams& params);

// True for the failures that mean the attachment is gone (the server was
// stopped or restarted, the network failed): the connection is then
// reopened on its next use. The failed statement itself is never repeated.
bool isConnectionLost(const DriverError& e);

class Transaction;
class Dataset;

struct ConnectionState;

// One thread at a time uses a connection: every call holds it for itself,
// and a thread that runs a series of calls holds it for all of them
// (hold()); another thread that calls meanwhile waits.
class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  ConnectionParams& params() { return params_; }
  const ConnectionParams& params() const { return params_; }

  // Runs on every connect, before the attachment is made; may change the
  // parameters, or throw (platform::Abort to stop the connect silently).
  std::function<void(Connection&)> beforeConnect;

  // Connect (runs beforeConnect); no-op when connected. After a failure that
  // lost the attachment, the next open() drops it (and with it any
  // explicit transaction, which the server has already rolled back) and
  // connects anew, once.
  void open();
  // Connects with the parameters as they are, without beforeConnect (for
  // the event itself, which may test the database on this very connection
  // and keep the attachment); no-op when connected.
  void attach();
  void close();   // disconnect; an open explicit transaction is rolled back
  bool connected() const;
  // A call failed because the attachment is gone; the next open() drops it
  // and connects anew.
  bool lost() const;
  // Keeps every other thread off the connection until the answer goes.
  std::unique_lock<std::recursive_mutex> hold();
  // Cancels the statement that the thread holding the connection is running
  // (the client's cancel, raising "cancelled" in that thread's call): from
  // another thread, without waiting for the connection. Only the one who
  // knows what the holder runs sends it; between two of the holder's calls
  // it reaches nothing.
  void cancelRunning() noexcept;
  // For the holder: takes back a cancel that no call of its own answered,
  // so that it reaches no later statement.
  void withdrawCancel() noexcept;
  void reconnect() { close(); open(); }

  // Explicit transaction (read committed, waits on locks). Outside one, every
  // statement and every dataset open runs in its own transaction that
  // commits when it is done.
  void startTransaction();
  // Explicit read-only snapshot transaction (concurrency): every statement in
  // it sees the database as it was when it started, whatever other
  // connections commit meanwhile. Ended by commit() or rollback().
  void startSnapshot();
  // Explicit transaction as startTransaction(), without the engine's undo
  // log: a rollback marks the transaction rolled back at once, where with
  // the log the engine first takes its changes back row by row (seconds for
  // a few thousand rows on a busy machine; beyond some size it drops the
  // log by itself); the rows it left are cleaned up later, as the engine
  // cleans up every row version nobody needs. For long writing work that
  // must be given up at once. Each statement still fails whole.
  void startTransactionWithoutUndo();
  void commit();
  void rollback();  // also when the connection was lost (the transaction is let go)
  bool inTransaction() const;

  // Runs a statement that returns no rows; answers the rows affected.
  long execute(const QString& sql, const std::vector<Value>& params = {});

  // Creates a new, empty database file (dialect 3, page size 8192) with the
  // given default character set, and leaves it closed.
  static void createDatabase(const ConnectionParams& params, const QString& defaultCharset = QStringLiteral("WIN1252"));

  // Runs a script of statements, each ended by ';' at the end of a line;
  // lines starting with "--" are comments. Runs in the open transaction, or
  // in one of its own committed at the end; every CREATE, ALTER, DROP or
  // RECREATE is committed at once (a new transaction follows), so that later
  // statements can use it.
  void executeScript(const QString& script);

  // The state behind the connection (platform/db/ConnectionImpl.h), for the
  // layer's own units.
  using Impl = ConnectionState;
  Impl& impl();

 private:
  ConnectionParams params_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::db
