#include "xmlgen/OutputFile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "platform/stop/StopRequests.h"

namespace xmlgen {

namespace {

// Process-wide: the system calls are the process's (tests and the stop driver
// stand others in for every file written).
FileSystemCalls systemCalls;
FileSystemCalls* calls = &systemCalls;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

const QByteArray kTempPrefix = QByteArray(OutputFile::kPrefix) + "temp-";
const QByteArray kRecordPrefix = QByteArray(OutputFile::kPrefix) + "pair-";
const QByteArray kLockName = QByteArray(OutputFile::kPrefix) + "lock";
const QByteArray kRecordHead = "tcera pair";
// The head of a record that ends with the checksum of its text.
const QByteArray kRecordHeadSummed = "tcera pair 2";
const QByteArray kRecordEnd = "end";

// How long a program waits for another one's lock on the folder: that
// program holds it while it renames a pair or repairs the folder, which
// takes a moment.
constexpr int kLockWaitMs = 15000;
constexpr int kLockRetryMs = 25;

// Seven letters and digits (base 36 of a random 32-bit number).
QString randomSuffix() {
  return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 7, 36, QLatin1Char('0'));
}

// `folder` and `name` joined by one separator (the root folder has its own).
QByteArray inFolder(const QByteArray& folder, const QByteArray& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}
QString inFolder(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A hidden name in the folder for the target's temporary file.
QString hiddenName(const QString& folder, const QString& target) {
  return inFolder(folder, QString::fromLatin1(kTempPrefix) + QFileInfo(target).fileName() + QLatin1Char('.') +
                              randomSuffix());
}

QByteArray fileName(const QString& path) { return encoded(QFileInfo(path).fileName()); }

// Whether `text` after `head` is `least` to 7 letters or digits (lowercase),
// as randomSuffix() and the earlier versions made them.
bool suffixAfter(const QByteArray& text, const QByteArray& head, int least) {
  if (!text.startsWith(head)) return false;
  const qsizetype n = text.size() - head.size();
  if (n < least || n > 7) return false;
  for (qsizetype i = head.size(); i < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// ".tcera-temp-<target>.XXXXXXX": this class's temporary file of the target.
bool temporaryOf(const QByteArray& name, const QByteArray& target) {
  return suffixAfter(name, kTempPrefix + target + '.', 1);
}

// Says on stderr why a file of the folder is left alone.
void leftAlone(const QByteArray& path, const char* why) {
  std::fprintf(stderr, "tcera: %s left alone: %s\n", path.constData(), why);
}

// The folder's entries (renames, new and removed names) reach the disk;
// answers 0 or the system's error. A file system that cannot sync a folder
// (EINVAL) has nothing to sync.
int syncFolder(const QByteArray& folder) {
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  int error = 0;
  if (FileSystemCalls::current().syncFolder(dir) != 0 && errno != EINVAL) error = errno;
  ::close(dir);
  return error;
}

// Whether `fd` is the file that `path` names now.
bool isNamed(int fd, const QByteArray& path) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// A lock that no other program holds, on a file that still has its name;
// false when the file is in use (or gone, or of another kind).
bool lockIfUnused(int fd, const QByteArray& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  return isNamed(fd, path);
}

// Opens a file of the folder for reading without waiting (a FIFO, a device)
// and without following a link; answers the descriptor when it is a regular
// file of this user, else -1 (said on stderr when the name is there in
// another kind). `st` gets the file's state.
int openOwnRegular(const QByteArray& path, struct stat& st) {
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) leftAlone(path, "a symbolic link");
    else if (errno != ENOENT) leftAlone(path, std::strerror(errno));
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    leftAlone(path, "not a regular file");
    ::close(fd);
    return -1;
  }
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct Closer {
  int fd;
  ~Closer() {
    if (fd >= 0) ::close(fd);
  }
};

bool writeAll(int fd, const QByteArray& bytes) {
  FileSystemCalls& sys = FileSystemCalls::current();
  const char* data = bytes.constData();
  qsizetype size = bytes.size();
  while (size > 0) {
    const ssize_t n = sys.write(fd, data, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// The lock of an output folder: the exclusive flock of its ".tcera-lock",
// made when missing and removed when let go. A program that finds it held
// tries again until it is free, a stop request comes, or kLockWaitMs pass.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Raises PlacementError (nothing moved) when the lock cannot be had.
  void acquire(const QByteArray& folder) {
    path_ = inFolder(folder, kLockName);
    QDeadlineTimer deadline(kLockWaitMs);
    for (;;) {
      struct stat st;
      fd_ = ::open(path_.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
      // Another user's lock file in a folder with the sticky bit: used as it is.
      if (fd_ < 0 && errno == EACCES) fd_ = ::open(path_.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0) {
        const int error = errno;
        if (error == ELOOP) leftAlone(path_, "a symbolic link");
        throw PlacementError(QStringLiteral("Erro ao gravar o arquivo %1: %2")
                                 .arg(QFile::decodeName(path_), reason(error == ELOOP ? EINVAL : error)));
      }
      if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        leftAlone(path_, "not a regular file");
        release();
        throw PlacementError(QStringLiteral("Erro ao gravar o arquivo %1: %2")
                                 .arg(QFile::decodeName(path_), reason(EINVAL)));
      }
      if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        // The program that held it may have removed it before letting go:
        // then a new one is made.
        if (isNamed(fd_, path_)) {
          held_ = true;
          return;
        }
      } else if (fd_ >= 0 && errno == EWOULDBLOCK) {
        FileSystemCalls::current().reached(FileSystemCalls::Moment::Waiting, -1);
        if (platform::stop::stopRequested()) {
          release();
          throw platform::StopRequested();
        }
        if (deadline.hasExpired()) {
          release();
          throw PlacementError(QStringLiteral("A pasta %1 está em uso por outra gravação dos arquivos: tente "
                                              "novamente em instantes.")
                                   .arg(QFile::decodeName(folder)));
        }
        close();
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMs));
        continue;
      }
      close();
    }
  }
  void release() {
    // Removed while held: a program waiting on this file finds it without
    // its name once it gets the lock, and makes a new one.
    if (held_) ::unlink(path_.constData());
    held_ = false;
    close();
  }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  QByteArray path_;
  int fd_ = -1;
  bool held_ = false;
};

// The record of a pair being put in place:
//   tcera pair 2
//   <temporary file name> TAB <target name> TAB <size in bytes>   (one line a file, in rename order)
//   end <checksum>
// The checksum (SHA-256, hexadecimal) is of every line before the last, so
// a record cut short or changed is known. Names are of files in the
// record's own folder. A record without its last line was not finished, so
// no rename had started. (Earlier records have "tcera pair" as head and a
// last line "end".)
struct RecordEntry {
  QByteArray temp;
  QByteArray target;
  qint64 size = 0;
};

QByteArray checksum(const QByteArray& text) {
  return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

QByteArray recordText(const std::vector<RecordEntry>& entries) {
  QByteArray text = kRecordHeadSummed + '\n';
  for (const RecordEntry& e : entries) text += e.temp + '\t' + e.target + '\t' + QByteArray::number(e.size) + '\n';
  return text + kRecordEnd + ' ' + checksum(text) + '\n';
}

// The entries of a whole record of this class for the given targets, each
// target once, with a temporary file named after it; false for any other.
bool parseRecord(const QByteArray& text, const QList<QByteArray>& targets, std::vector<RecordEntry>& entries) {
  if (!text.endsWith('\n')) return false;
  const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
  if (lines.size() < 3) return false;
  if (lines.front() == kRecordHeadSummed) {
    const QByteArray summed = text.left(text.lastIndexOf('\n', text.size() - 2) + 1);
    if (lines.back() != kRecordEnd + ' ' + checksum(summed)) return false;
  } else if (lines.front() != kRecordHead || lines.back() != kRecordEnd) {
    return false;
  }
  for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
    const QList<QByteArray> fields = lines[i].split('\t');
    if (fields.size() != 3) return false;
    RecordEntry e;
    e.temp = fields[0];
    e.target = fields[1];
    bool ok = false;
    e.size = fields[2].toLongLong(&ok);
    if (!ok || e.size < 0 || !targets.contains(e.target) || !temporaryOf(e.temp, e.target)) return false;
    for (const RecordEntry& earlier : entries)
      if (earlier.target == e.target) return false;
    entries.push_back(std::move(e));
  }
  return true;
}

// A record written and synced to the disk, locked while its pair goes in
// place; remove() ends it, leave() leaves it in the folder.
class PairRecord {
 public:
  ~PairRecord() { leave(); }

  // Writes the record in the folder and syncs it and the folder's entries;
  // answers 0 or the system's error (the record then gone).
  int write(const QByteArray& folder, const std::vector<RecordEntry>& entries) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = inFolder(folder, kRecordPrefix + encoded(randomSuffix()));
      fd_ = ::open(path_.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
      if (fd_ < 0) {
        if (errno == EEXIST) continue;
        break;
      }
      // Another program's clean-up may have taken the new file before the
      // lock: then it has lost its name, and another is made.
      (void)::flock(fd_, LOCK_EX);
      if (isNamed(fd_, path_)) break;
      ::close(fd_);
      fd_ = -1;
      errno = EEXIST;
    }
    if (fd_ < 0) return errno;
    int error = 0;
    if (!writeAll(fd_, recordText(entries)) || FileSystemCalls::current().sync(fd_) != 0) error = errno;
    if (!error) error = syncFolder(folder);
    if (error) remove();
    return error;
  }
  const QByteArray& path() const { return path_; }
  void remove() {
    if (fd_ < 0) return;
    ::unlink(path_.constData());
    leave();
  }
  void leave() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  QByteArray path_;
  int fd_ = -1;
};

// Where a file should go, a folder would stop its rename: found before any
// file moves. Answers 0 or EISDIR.
int blockedTarget(const QByteArray& target) {
  struct stat st;
  return ::stat(target.constData(), &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : 0;
}

// A record left by a program stopped while its pair went in place: the pair
// is completed when every file not yet moved is there whole, else the files
// not yet moved are removed. A record in use (its program still works), of
// another user or of another kind is left alone; one that is not a record
// of this class for `targets` is removed and what it names left alone.
// Raises, naming the target and the record, when a file cannot be moved.
void resolveRecord(const QByteArray& folder, const QByteArray& name, const QList<QByteArray>& targets) {
  const QByteArray path = inFolder(folder, name);
  struct stat own;
  const int fd = openOwnRegular(path, own);
  if (fd < 0) return;
  Closer closer{fd};
  if (!lockIfUnused(fd, path)) return;
  QByteArray text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > 65536) break;
    text.append(buffer, n);
  }
  std::vector<RecordEntry> entries;
  if (!parseRecord(text, targets, entries)) {
    // Written only in part (no file had moved), or not of this class: the
    // files it names are left to the clean-up that follows, which removes
    // only temporary files of this class.
    ::unlink(path.constData());
    return;
  }
  // The files move in the record's order: those already moved are the first
  // ones, and every later one must be there, whole and of this user.
  std::vector<bool> present;
  for (const RecordEntry& e : entries) {
    struct stat st;
    const int temp = openOwnRegular(inFolder(folder, e.temp), st);
    present.push_back(temp >= 0 && st.st_size == e.size);
    if (temp >= 0) ::close(temp);
  }
  std::size_t first = 0;
  while (first < entries.size() && !present[first]) {
    // Absent: moved, unless a file of that name is there in another state.
    struct stat st;
    if (::lstat(inFolder(folder, entries[first].temp).constData(), &st) == 0) break;
    ++first;
  }
  bool whole = true;
  for (std::size_t i = first; i < entries.size(); ++i) whole = whole && present[i];
  const auto failed = [&](const QByteArray& target, int error) {
    return platform::InOutError(
        QStringLiteral("Erro ao gravar o arquivo %1: %2\nA gravação interrompida anotada em %3 não pôde ser completada; "
                       "a anotação foi mantida.")
            .arg(QFile::decodeName(target), reason(error), QFile::decodeName(path)));
  };
  if (whole) {
    // Every target can take its file before any moves.
    for (std::size_t i = first; i < entries.size(); ++i) {
      const QByteArray target = inFolder(folder, entries[i].target);
      if (const int error = blockedTarget(target)) throw failed(target, error);
    }
    FileSystemCalls& sys = FileSystemCalls::current();
    for (std::size_t i = first; i < entries.size(); ++i) {
      const QByteArray target = inFolder(folder, entries[i].target);
      if (sys.rename(inFolder(folder, entries[i].temp).constData(), target.constData()) != 0) throw failed(target, errno);
    }
    if (first < entries.size()) {
      // Until the renames are on the disk, the record stays for the next
      // repair (which then finds every file moved).
      if (const int error = syncFolder(folder)) {
        leftAlone(path, std::strerror(error));
        return;
      }
    }
  } else {
    for (std::size_t i = first; i < entries.size(); ++i) {
      struct stat st;
      const QByteArray temp = inFolder(folder, entries[i].temp);
      const int tfd = openOwnRegular(temp, st);
      if (tfd < 0) continue;
      if (lockIfUnused(tfd, temp)) ::unlink(temp.constData());
      ::close(tfd);
    }
  }
  ::unlink(path.constData());
}

// A temporary file of this user that no program is writing any more goes.
void removeIfUnused(const QByteArray& folder, const QByteArray& name) {
  const QByteArray path = inFolder(folder, name);
  struct stat st;
  const int fd = openOwnRegular(path, st);
  if (fd < 0) return;
  if (lockIfUnused(fd, path)) ::unlink(path.constData());
  ::close(fd);
}

// ".<target>.XXXXXX": an earlier version's temporary file of the target. It
// ended in a random 32-bit number in base 36, of six or seven characters
// but for one number in over two thousand; shorter endings are left, as
// they are more likely a user's own copy (".Partida.xml.bak2").
bool earlierTemporary(const QByteArray& name, const QList<QByteArray>& targets) {
  for (const QByteArray& t : targets)
    if (suffixAfter(name, '.' + t + '.', 6)) return true;
  return false;
}

}  // namespace

ssize_t FileSystemCalls::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileSystemCalls::sync(int fd) { return ::fsync(fd); }
int FileSystemCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystemCalls::syncFolder(int fd) { return ::fsync(fd); }
// Unnamed files need /proc to be named later (and the file system to make
// them, which open() tells).
bool FileSystemCalls::unnamedFiles() { return ::access("/proc/self/fd", X_OK) == 0; }

FileSystemCalls* FileSystemCalls::install(FileSystemCalls* c) {
  FileSystemCalls* previous = calls == &systemCalls ? nullptr : calls;
  calls = c ? c : &systemCalls;
  return previous;
}

FileSystemCalls& FileSystemCalls::current() { return *calls; }

OutputFile::OutputFile(const QString& target)
    : target_(QDir::cleanPath(QFileInfo(target).absoluteFilePath())),
      folder_(QDir::cleanPath(QFileInfo(target).absolutePath())) {
  const QByteArray folder = encoded(folder_);
  int error = 0;
  if (FileSystemCalls::current().unnamedFiles()) {
    fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    error = errno;
  } else {
    error = EOPNOTSUPP;
  }
  // Systems and file systems without unnamed files: a hidden named one,
  // locked as long as it is written (another program's clean-up leaves it).
  if (fd_ < 0 && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
      tempPath_ = hiddenName(folder_, target_);
      const QByteArray path = encoded(tempPath_);
      fd_ = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
      error = errno;
      if (fd_ < 0 && error != EEXIST) break;
      if (fd_ >= 0 && (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || !isNamed(fd_, path))) {
        // Taken away before it was locked: another name.
        ::close(fd_);
        fd_ = -1;
        error = EEXIST;
      }
    }
    if (fd_ < 0) tempPath_.clear();
  } else if (fd_ >= 0) {
    (void)::flock(fd_, LOCK_EX | LOCK_NB);
  }
  if (fd_ < 0)
    throw platform::InOutError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(target_, reason(error)));
  // The new file keeps the permissions of the one it replaces.
  struct stat existing;
  if (::stat(encoded(target_).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
    (void)::fchmod(fd_, existing.st_mode & 07777);
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (!placed_ && !tempPath_.isEmpty()) ::unlink(encoded(tempPath_).constData());
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  tempPath_.clear();
}

void OutputFile::keep() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  tempPath_.clear();
}

void OutputFile::fail(const QString& what, int error) {
  discard();
  finished_ = false;
  throw platform::InOutError(QStringLiteral("%1 %2: %3").arg(what, target_, reason(error)));
}

void OutputFile::write(const char* data, qsizetype size) {
  if (fd_ < 0 || finished_) fail(QStringLiteral("Erro ao gravar o arquivo"), EBADF);
  FileSystemCalls& sys = FileSystemCalls::current();
  while (size > 0) {
    const ssize_t n = sys.write(fd_, data, size_t(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(QStringLiteral("Erro ao gravar o arquivo"), errno);
    }
    // A regular file that takes nothing and says no more: treat it as an
    // input/output failure rather than loop.
    if (n == 0) fail(QStringLiteral("Erro ao gravar o arquivo"), EIO);
    data += n;
    size -= n;
  }
}

void OutputFile::finish() {
  if (finished_) return;
  if (fd_ < 0) fail(QStringLiteral("Erro ao gravar o arquivo"), EBADF);
  // Written bytes may still fail to reach the disk (delayed allocation,
  // network file systems): the sync says so.
  if (FileSystemCalls::current().sync(fd_) != 0) fail(QStringLiteral("Erro ao gravar o arquivo"), errno);
  finished_ = true;
}

int OutputFile::name() {
  if (!tempPath_.isEmpty()) return 0;
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString path = hiddenName(folder_, target_);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(path).constData(), AT_SYMLINK_FOLLOW) == 0) {
      tempPath_ = path;
      return 0;
    }
    if (errno != EEXIST) break;
  }
  return errno;
}

void OutputFile::putInPlace(const std::vector<OutputFile*>& files) {
  if (files.empty()) return;
  // Until the first rename nothing has moved: a failure discards every
  // temporary file and says which file (or record) it met.
  const auto failBefore = [&](const QString& path, int error) {
    for (OutputFile* f : files) f->discard();
    for (OutputFile* f : files) f->finished_ = false;
    throw PlacementError(QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(path, reason(error)));
  };
  for (OutputFile* f : files) {
    if (!f->finished_ || f->fd_ < 0) failBefore(f->target_, EBADF);
    // The record names files of one folder.
    if (f->folder_ != files.front()->folder_) failBefore(f->target_, EXDEV);
    // A folder where a file should go would stop its rename after another
    // file had moved: found before any moves.
    if (const int error = blockedTarget(encoded(f->target_))) failBefore(f->target_, error);
  }
  FileSystemCalls& sys = FileSystemCalls::current();
  const QByteArray folder = encoded(files.front()->folder_);
  const bool pair = files.size() > 1;
  // Another program putting its pair in place in this folder, or repairing
  // it, finishes first.
  FolderLock lock;
  if (pair) {
    try {
      lock.acquire(folder);
    } catch (...) {
      for (OutputFile* f : files) f->discard();
      throw;
    }
  }
  // Every file gets its name in the folder first; only then come the
  // renames, one right after the other.
  for (OutputFile* f : files)
    if (const int error = f->name()) failBefore(f->target_, error);
  PairRecord record;
  if (pair) {
    // The named files reach the disk before the record that names them, and
    // the record before the first rename.
    if (const int error = syncFolder(folder)) {
      for (OutputFile* f : files) f->discard();
      throw PlacementError(QStringLiteral("Erro ao gravar na pasta %1: %2").arg(files.front()->folder_, reason(error)));
    }
    sys.reached(FileSystemCalls::Moment::Named, -1);
    std::vector<RecordEntry> entries;
    for (OutputFile* f : files) {
      struct stat st;
      if (::fstat(f->fd_, &st) != 0) failBefore(f->target_, errno);
      entries.push_back(RecordEntry{fileName(f->tempPath_), fileName(f->target_), qint64(st.st_size)});
    }
    if (const int error = record.write(folder, entries)) failBefore(QFile::decodeName(record.path()), error);
    sys.reached(FileSystemCalls::Moment::Recorded, -1);
  }
  QStringList moved;
  for (std::size_t i = 0; i < files.size(); ++i) {
    OutputFile* f = files[i];
    const QByteArray from = encoded(f->tempPath_), to = encoded(f->target_);
    if (sys.rename(from.constData(), to.constData()) != 0) {
      const int error = errno;
      // Nothing moved: the temporary files go, and the record with them.
      if (i == 0) {
        record.remove();
        failBefore(f->target_, error);
      }
      // The first files are in place: the record and the files not yet
      // moved stay, so that the pair is completed before the folder is used
      // again.
      QStringList pending;
      for (std::size_t j = i; j < files.size(); ++j) {
        files[j]->keep();
        pending << QFileInfo(files[j]->target_).fileName();
      }
      record.leave();
      throw PlacementError(QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(f->target_, reason(error)), moved,
                           pending);
    }
    f->placed_ = true;
    f->tempPath_.clear();
    if (f->fd_ >= 0) ::close(f->fd_);
    f->fd_ = -1;
    moved << QFileInfo(f->target_).fileName();
    sys.reached(FileSystemCalls::Moment::Moved, int(i));
  }
  // The renames themselves reach the disk with the folder's entries; only
  // then does the record go. When they may not have, the record stays: the
  // pair is in place, and a stop before its names reach the disk leaves it
  // for the next repair, which otherwise finds every file moved and removes
  // it.
  if (const int error = syncFolder(folder)) {
    leftAlone(pair ? record.path() : encoded(files.front()->target_), std::strerror(error));
    record.leave();
    return;
  }
  if (pair) {
    record.remove();
    sys.reached(FileSystemCalls::Moment::Done, -1);
  }
}

void OutputFile::recoverFolder(const QString& folder, const QStringList& targets) {
  const QByteArray path = encoded(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
  DIR* dir = ::opendir(path.constData());
  if (!dir) return;
  QList<QByteArray> names;
  for (const QString& t : targets) names << encoded(t);
  std::vector<QByteArray> records, temporaries;
  bool lockFile = false;  // left by a program stopped while it held the lock
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    lockFile = lockFile || name == kLockName;
    if (suffixAfter(name, kRecordPrefix, 1)) {
      records.push_back(name);
      continue;
    }
    for (const QByteArray& t : names)
      if (temporaryOf(name, t)) temporaries.push_back(name);
    if (earlierTemporary(name, names)) temporaries.push_back(name);
  }
  ::closedir(dir);
  if (records.empty() && temporaries.empty() && !lockFile) return;
  // No program puts a pair in place here meanwhile (one that has just
  // finished has taken its record and files away: they are then gone). The
  // lock file goes with the lock.
  FolderLock lock;
  lock.acquire(path);
  for (const QByteArray& name : records) resolveRecord(path, name, names);
  for (const QByteArray& name : temporaries) removeIfUnused(path, name);
}

}  // namespace xmlgen
