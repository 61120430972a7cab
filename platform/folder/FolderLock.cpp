#include "platform/folder/FolderLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/Errors.h"
#include "platform/folder/FileSystemCalls.h"
#include "platform/folder/FolderErrors.h"
#include "platform/stop/StopRequests.h"

namespace platform::folder {

using namespace files;

const QByteArray kLockName = QByteArray(kPrefix) + "lock";

namespace {

// How long a program waits for another one's lock on the folder: that
// program holds it while it renames a pair or repairs the folder, which
// takes a moment.
constexpr int kLockWaitMs = 15000;
constexpr int kLockRetryMs = 25;

// The mode the folder's lock file must have: readable only by those who
// may write the folder (its owner, its group where the folder is
// group-writable, everyone where everyone may write it), since a lock needs
// only a descriptor open for reading; writable by its owner alone, so that
// no one else can write it, nor link it (where the system lets one link
// only what one may read and write) under a name the module gives its own
// files. It is the only file of the module that others open.
mode_t lockModeFor(const struct stat& dir) {
  return 0600 | (dir.st_mode & S_IWGRP ? 0040 : 0) | (dir.st_mode & S_IWOTH ? 0004 : 0);
}

// Says on stderr, once a folder in the process, that its disk keeps no
// modes: its lock file (and records) are open to whoever may open files
// there.
void sayNoModes(const QByteArray& folder, const QByteArray& path, mode_t wanted, const char* why) {
  static std::mutex mutex;
  static std::set<QByteArray> told;
  {
    const std::lock_guard hold(mutex);
    if (!told.insert(folder).second) return;
  }
  std::fprintf(stderr, "tcera: %s: the disk keeps no file modes (%s: mode %o not set: %s); going on\n",
               folder.constData(), path.constData(), unsigned(wanted), why);
}

// Sets the mode of a lock file open as `fd` (of the folder's group
// where the group may write the folder) and reads it back. A disk that keeps
// no modes (the change refused as not supported, or taken without being
// kept) stops nothing: it is said once. Answers 0, or the system's error of
// any other failure; `set` tells whether the mode is now `mode`.
int setMode(int fd, const QByteArray& folder, const QByteArray& path, const struct stat& dir, bool& set) {
  const mode_t mode = lockModeFor(dir);
  set = false;
  if (mode & 0040) (void)::fchown(fd, uid_t(-1), dir.st_gid);
  if (FileSystemCalls::current().fchmod(fd, mode) != 0) {
    const int error = errno;
    if (!keepsNoModes(error)) return error;
    sayNoModes(folder, path, mode, std::strerror(error));
    return 0;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  set = (st.st_mode & 07777) == mode;
  if (!set) {
    const QByteArray kept = "the mode stays " + QByteArray::number(st.st_mode & 07777, 8);
    sayNoModes(folder, path, mode, kept.constData());
  }
  return 0;
}

// What a name of the folder that is not a regular file is, for the clerk.
QString kindOf(mode_t mode) {
  if (S_ISLNK(mode)) return QStringLiteral("um link simbólico");
  if (S_ISDIR(mode)) return QStringLiteral("uma pasta");
  if (S_ISFIFO(mode)) return QStringLiteral("um FIFO");
  if (S_ISSOCK(mode)) return QStringLiteral("um socket");
  return QStringLiteral("um dispositivo");
}

// A user's name and number, for the clerk ("maria, 1001"); the number
// alone when the system knows no name for it.
QString userNamed(uid_t uid) {
  struct passwd entry, *found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
      *found->pw_name)
    return QStringLiteral("%1, %2").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
  return QString::number(uid);
}

}  // namespace

void FolderLock::acquire(const QByteArray& folder, const PlacementWatch& watch) {
  path_ = inFolder(folder, kLockName);
  QDeadlineTimer deadline(kLockWaitMs);
  FileSystemCalls& sys = FileSystemCalls::current();
  bool told = false;
  for (;;) {
    if (const int error = open(folder)) throw PlacementError(saveError(QFile::decodeName(path_), error));
    bool held = false;
    struct stat lockFile;
    const uid_t owner = ::fstat(fd_, &lockFile) == 0 ? lockFile.st_uid : uid_t(-1);
    if (sys.lock(fd_, LOCK_EX | LOCK_NB) == 0) {
      // The program that held it may have removed it before letting go:
      // then a new one is made, at once, within the same wait.
      if (isNamed(fd_, path_)) {
        held_ = true;
        struct stat st;
        keepsModes_ = ::fstat(fd_, &st) == 0 && (st.st_mode & 07777) == mode_;
        return;
      }
      close();
    } else {
      const int error = errno;
      close();
      // A lock that cannot be had for another reason than another program
      // holding it (a network folder without its lock service) never comes;
      // a lock file made for it goes.
      if (error != EWOULDBLOCK && error != EINTR) {
        if (created_) ::unlink(path_.constData());
        throw PlacementError(saveError(QFile::decodeName(path_), error));
      }
      if (error == EWOULDBLOCK) {
        held = true;
        heldOwner_ = owner;
        sys.reached(FileSystemCalls::Moment::Waiting, -1);
        if (!told && watch.waiting) watch.waiting(QFile::decodeName(folder));
        told = true;
      }
    }
    if (platform::stop::stopRequested()) throw platform::StopRequested();
    if (watch.givenUp && watch.givenUp()) throw platform::Abort();
    if (deadline.hasExpired()) {
      // Held by another program at the last try: whose lock file it is
      // (another clerk's, or one left by someone who holds it for good).
      if (held && heldOwner_ != uid_t(-1))
        throw PlacementError(QStringLiteral("A pasta %1 está em uso por outra gravação dos arquivos: a trava %2, de "
                                            "%3, está tomada por outro programa; tente novamente em instantes.")
                                 .arg(QFile::decodeName(folder), QFile::decodeName(path_), userNamed(heldOwner_)));
      throw PlacementError(QStringLiteral("A pasta %1 está em uso por outra gravação dos arquivos; tente "
                                          "novamente em instantes.")
                               .arg(QFile::decodeName(folder)));
    }
    if (held) std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMs));
  }
}

void FolderLock::release() {
  // Removed while held: a program waiting on this file finds it without
  // its name once it gets the lock, and makes a new one.
  if (held_) ::unlink(path_.constData());
  held_ = false;
  close();
}

// Opens the lock file, or makes it with the folder's lock mode (of the
// folder's group where the group may write the folder). A lock file of
// this user found with another mode is set to the folder's, both ways:
// narrowed (one left by a program killed before the folder was narrowed
// would let others hold every run up) or widened (the folder's group or
// everyone may write the folder now, and wait for its lock); one of
// another user is named in the failure. On a disk that keeps no modes the
// lock file stays as the disk shows it (said once on stderr). Answers 0
// or the error; raises when the name is taken by something else than a
// regular file, which must go before the folder can be used.
int FolderLock::open(const QByteArray& folder) {
  struct stat dir;
  if (::stat(folder.constData(), &dir) != 0) return errno;
  const mode_t mode = lockModeFor(dir);
  mode_ = mode;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // An existing file is opened as it is (another user's too, in a
    // folder with the sticky bit, where creating it anew is refused).
    created_ = false;
    fd_ = ::open(path_.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT) {
      // Made its owner's alone, then given its mode: a disk that takes a
      // mode without keeping it shows so whatever the file mask.
      fd_ = ::open(path_.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno == EEXIST) continue;
      created_ = fd_ >= 0;
      if (fd_ >= 0) {
        // Not narrowed by the user's file mask.
        bool set = false;
        if (const int error = setMode(fd_, folder, path_, dir, set)) {
          close();
          ::unlink(path_.constData());
          return error;
        }
      }
    }
    const int error = fd_ < 0 ? errno : 0;
    struct stat st;
    if (fd_ >= 0 ? ::fstat(fd_, &st) != 0 : ::lstat(path_.constData(), &st) != 0) return error ? error : errno;
    if (!S_ISREG(st.st_mode)) {
      close();
      leftAlone(path_, "not a regular file");
      throw PlacementError(saveError(QFile::decodeName(path_),
                                     QStringLiteral("é %1, e não o arquivo de trava da pasta; ele deve ser "
                                                    "removido para que os arquivos sejam gravados nesta pasta.")
                                         .arg(kindOf(st.st_mode))));
    }
    if (!created_ && (st.st_mode & 07777) != mode) {
      if (fd_ >= 0 && st.st_uid == ::geteuid()) {
        bool set = false;
        if (const int chmodError = setMode(fd_, folder, path_, dir, set)) {
          close();
          return chmodError;
        }
        if (set)
          std::fprintf(stderr, "tcera: %s: mode %o set to %o, as the folder calls for\n", path_.constData(),
                       unsigned(st.st_mode & 07777), unsigned(mode));
      } else {
        close();
        throw PlacementError(saveError(
            QFile::decodeName(path_),
            QStringLiteral("o arquivo de trava da pasta tem as permissões %1, e a pasta pede %2; como é de outro "
                           "usuário (%3), este não pode corrigi-las: o dono do arquivo, ou o da pasta, deve "
                           "removê-lo para que os arquivos sejam gravados nesta pasta.")
                .arg(QString::number(st.st_mode & 07777, 8), QString::number(mode, 8), userNamed(st.st_uid))));
      }
    }
    return error;
  }
  return EEXIST;
}

void FolderLock::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform::folder
