#pragma once
// The embedded engine's lock folder (FIREBIRD_LOCK).
//
// The engine keeps the lock tables of the databases it opens, its start-up
// mutex and its trace settings in one folder, by default /tmp/firebird,
// which the first user to open a database creates for himself: every other
// operating-system user then gets "Permission denied" there, and that
// default is also the lock folder of a Firebird server on the same machine.
// A folder in /tmp named after the user is no better: any other user can
// make it first. Unless the environment names a folder, this system gives
// every user one in a place that only he (or the superuser) can write to,
// before the client library loads:
//
//  - $XDG_RUNTIME_DIR/firebird-lock, when the session's runtime folder is a
//    real folder of the user's own with mode 0700 (a desktop login's
//    /run/user/<uid>: local, emptied at the last logout);
//  - otherwise <cache>/firebird-lock-<host>, where <cache> is
//    $XDG_CACHE_HOME when it is an absolute path, else the home's .cache
//    (the home: $HOME when it is the user's own, else the account's). The
//    machine's name keeps apart the engines of machines that share one home
//    over the network. The cache folder is made (mode 0700) when missing.
//
// The lock folder is made with mode 0700 and used only when it is then a
// real folder (not a link) of the user's, that no one else can write to,
// in a folder of his that no one else can write to; one with a wider mode
// that only he can write is narrowed to 0700. Anything else (another user's
// folder, a link, a file, a folder others can write to, one that cannot be
// made) is refused with its reason and what to do, and no database is
// opened: there is no falling back to a folder that other users or a local
// server share. A value of FIREBIRD_LOCK set in the environment is always
// kept as it is.
//
// The superuser is no exception: the engine's default is where a local
// server keeps its locks and trace settings, and an embedded engine of the
// superuser's there shares them with the server; while the server restarts
// the two have been seen to break each other (the server never listening,
// the superuser's embedded opens aborting inside the engine).
//
// In its default mode (ServerMode = Super) the engine takes a database file
// for its process alone, whatever the lock folder: a second process, of the
// same user or another, gets "Database already opened with engine instance,
// incompatible with current". Two processes of one user with different
// folders (one in a desktop session, one from a shell without one) so never
// share a database. A machine that switches the embedded engine to a shared
// mode (SuperClassic, Classic), where processes that open one file must
// share one lock folder, must set FIREBIRD_LOCK to one folder for all of
// them.
#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace platform::db {

// What stands at a path, as the choice and the checks below see it.
struct FolderFacts {
  bool exists = false;
  bool link = false;    // a symbolic link (when links are not followed)
  bool folder = false;  // a folder
  uid_t owner = 0;
  mode_t mode = 0;  // the permission bits (07777)
};

// The facts of `path`; `followLinks` false describes a link itself.
FolderFacts folderFacts(const QString& path, bool followLinks);

// How a folder does as a user's own folder.
enum class FolderVerdict {
  Ready,         // his, a real folder, mode 0700
  Narrow,        // his, a real folder only he can write to, another mode
  Missing,       // nothing there
  Link,          // a symbolic link
  NotFolder,     // a file or anything else
  OtherOwner,    // someone else's
  OpenToOthers,  // his, but others (the group, everyone) can write to it
};
FolderVerdict judgeFolder(const FolderFacts& facts, uid_t uid);

// What the choice of a lock folder is made from.
struct LockFolderInputs {
  uid_t uid = 0;
  QByteArray lockEnv;     // FIREBIRD_LOCK
  QByteArray runtimeEnv;  // XDG_RUNTIME_DIR
  FolderFacts runtime;    // what stands there (links not followed)
  QByteArray cacheEnv;    // XDG_CACHE_HOME
  QByteArray homeEnv;     // HOME
  FolderFacts home;       // what stands there (links followed)
  QString accountHome;    // the account's home folder (empty when unknown)
  QString host;           // the machine's name
};

struct LockFolderChoice {
  bool keepEnvironment = false;  // FIREBIRD_LOCK names one: kept as it is
  QString folder;                // the user's lock folder (empty: no home to hold it)
  QString container;             // the folder it goes in
  bool makeContainer = false;    // the container may be made (the cache folder)
};

// The folder this system chooses (see above); decided from its inputs alone.
LockFolderChoice chooseLockFolder(const LockFolderInputs& in);

// The inputs of this process: its effective user, its environment, the
// facts of the folders they name, the account's home, the machine's name.
LockFolderInputs currentLockFolderInputs();

// Why a lock folder cannot be used and what to do, in Portuguese for the
// clerk; both empty when it can.
struct LockFolderRefusal {
  QString reason;
  QString remedy;
  bool refused() const { return !reason.isEmpty(); }
  QString message() const { return reason + QLatin1Char(' ') + remedy; }
};

// Makes `container` (mode 0700) when `makeContainer` and it does not exist,
// then `folder` in it (mode 0700) when it does not exist, and checks both as
// described above (the container followed when it is a link, the folder
// never), narrowing the folder to 0700 when it is wider. A refused folder is
// left as it is.
LockFolderRefusal ensurePrivateFolder(const QString& folder, const QString& container, bool makeContainer,
                                      uid_t uid);

// Chooses and prepares this process's folder and sets FIREBIRD_LOCK to it,
// once; runs before the client library is first loaded, and answers the same
// every time. When it answers a refusal, FIREBIRD_LOCK is left unset and the
// caller must not load the client library: it stops with the refusal.
const LockFolderRefusal& prepareEmbeddedLockFolder();

}  // namespace platform::db
