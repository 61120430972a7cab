#pragma once
// The embedded engine's lock folder (FIREBIRD_LOCK).
//
// The engine keeps the lock tables of the databases it opens in one folder,
// by default /tmp/firebird, which the first user to open a database creates
// for himself: every other operating-system user then gets "Permission
// denied" there. Unless the environment names a folder, this system gives
// every user a folder of his own, /tmp/firebird-<uid>, created with mode
// 0700 before the client library loads.
//
// Processes that open the same database file embedded must share the lock
// folder, or each takes the file for its own. The folder depends on the user
// id alone, so every process of one user (the module, the demo tool, the
// tests, whatever its session's environment) uses the same one. Processes of
// two users never open one file at the same time: in its default mode
// (ServerMode = Super) the engine takes the database file for its process
// alone, and a second process gets "Database already opened with engine
// instance, incompatible with current" whatever its lock folder. A machine
// that switches the embedded engine to a shared mode (SuperClassic,
// Classic) must set FIREBIRD_LOCK to one folder for every user; a value set
// in the environment is always kept.
//
// The superuser gets a folder of his own too (/tmp/firebird-0). The engine's
// default is also the lock folder of a Firebird server on the same machine,
// which runs as its own user: an embedded engine of the superuser's there
// shares the server's lock and trace files, and while the server restarts
// the two have been seen to break each other (the server never listening,
// the superuser's embedded opens aborting inside the engine).
#include <QString>
#include <sys/types.h>

namespace platform::db {

// The folder this system chooses for a user: empty when the environment's
// value (`fromEnvironment`) is to be kept, otherwise "/tmp/firebird-<uid>"
// (the superuser's too).
QString chooseLockFolder(const QByteArray& fromEnvironment, uid_t uid);

// Makes `folder` (mode 0700) when it does not exist; answers true when it is
// then a real folder (not a link) owned by `uid` that no one else can write
// to. A folder that fails the check is left alone.
bool ensurePrivateFolder(const QString& folder, uid_t uid);

// Sets FIREBIRD_LOCK for this process as described above, once; runs before
// the client library is first loaded. When the user's folder cannot be
// made or fails the check, the environment is left as it is (the engine's
// default) and a line says why on the standard error.
void prepareEmbeddedLockFolder();

}  // namespace platform::db
