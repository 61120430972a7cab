#include "platform/folder/FileSystemCalls.h"

#include "platform/text/SystemErrors.h"

#include <QFile>
#include <atomic>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <xxhash.h>

namespace platform::folder {

namespace {

// Process-wide: the system calls are the process's (tests and the stop driver
// stand others in for every file written). Never destroyed: a worker reading
// a target ahead that was left in a read may still use them as the process
// ends.
union SystemCalls {
  FileSystemCalls calls;
  constexpr SystemCalls() : calls() {}
  ~SystemCalls() {}
};
constinit SystemCalls systemCallsHolder;
FileSystemCalls& systemCalls = systemCallsHolder.calls;
// Atomic: a worker reading a target ahead (OutputFile) asks for the calls in
// use while a test may put others in place.
constinit std::atomic<FileSystemCalls*> calls{&systemCallsHolder.calls};

constexpr int kSuffixLength = 7;

}  // namespace

ssize_t FileSystemCalls::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
ssize_t FileSystemCalls::pread(int fd, void* data, size_t size, off_t at) { return ::pread(fd, data, size, at); }
int FileSystemCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileSystemCalls::sync(int fd) { return ::fsync(fd); }
int FileSystemCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystemCalls::syncFolder(int fd) { return ::fsync(fd); }
int FileSystemCalls::lock(int fd, int operation) { return ::flock(fd, operation); }
// Unnamed files need /proc to be named later (and the file system to make
// them, which open() tells).
bool FileSystemCalls::unnamedFiles() { return ::access("/proc/self/fd", X_OK) == 0; }

FileSystemCalls* FileSystemCalls::install(FileSystemCalls* c) {
  FileSystemCalls* previous = calls.exchange(c ? c : &systemCalls);
  return previous == &systemCalls ? nullptr : previous;
}

FileSystemCalls& FileSystemCalls::current() { return *calls.load(); }
FileSystemCalls& FileSystemCalls::system() { return systemCalls; }

namespace files {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

QString reason(int error) { return platform::text::systemErrorText(error); }

QString saveError(const QString& path, const QString& why) {
  return QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(path, why);
}
QString saveError(const QString& path, int error) { return saveError(path, reason(error)); }

QByteArray inFolder(const QByteArray& folder, const QByteArray& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray randomSuffix() {
  return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), kSuffixLength, 36, QLatin1Char('0')).toLatin1();
}

QByteArray temporaryName(const QByteArray& target) {
  return QByteArray(kPrefix) + "temp-" + target + '.' + randomSuffix();
}

bool isSuffixedName(const QByteArray& name, const QByteArray& head) {
  if (!name.startsWith(head) || name.size() != head.size() + kSuffixLength) return false;
  for (qsizetype i = head.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

bool isTemporaryOf(const QByteArray& name, const QByteArray& target) {
  return isSuffixedName(name, QByteArray(kPrefix) + "temp-" + target + '.');
}

namespace {

// The mask as the process started, before any thread of it: for a system
// without /proc. Reading it means setting it, so it is read only there.
const mode_t startMask = [] {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}();

}  // namespace

mode_t fileMask() {
  // Linux says it in the process's status ("Umask:\t0022").
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
      if (!line.startsWith("Umask:")) continue;
      bool ok = false;
      const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
      if (ok && mask <= 0777) return mode_t(mask);
      break;
    }
  }
  return startMask;
}

mode_t finalModeFor(const QByteArray& target) {
  struct stat st;
  if (::lstat(target.constData(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  return 0666 & ~fileMask();
}

bool keepsNoModes(int error) { return error == ENOSYS || error == EOPNOTSUPP || error == EPERM; }

int writeAll(int fd, const char* data, qsizetype size) {
  FileSystemCalls& sys = FileSystemCalls::current();
  while (size > 0) {
    const ssize_t n = sys.write(fd, data, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A regular file that takes nothing and says no more: an input/output
    // failure rather than a loop.
    if (n == 0) return EIO;
    data += n;
    size -= n;
  }
  return 0;
}

int syncFolder(const QByteArray& folder) {
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  int error = 0;
  if (FileSystemCalls::current().syncFolder(dir) != 0 && errno != EINVAL) error = errno;
  ::close(dir);
  return error;
}

bool isNamed(int fd, const QByteArray& path) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

int createLocked(const std::function<QByteArray()>& nextPath, int flags, QByteArray& path, mode_t mode) {
  int error = EEXIST;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = nextPath();
    const int fd = ::open(path.constData(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      error = errno;
      if (error == EEXIST) continue;
      break;
    }
    if (FileSystemCalls::current().lock(fd, LOCK_EX | LOCK_NB) == 0 && isNamed(fd, path)) return fd;
    ::close(fd);
    error = EEXIST;
  }
  errno = error;
  return -1;
}

bool lockIfUnused(int fd, const QByteArray& path) {
  if (FileSystemCalls::current().lock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  return isNamed(fd, path);
}

void leftAlone(const QByteArray& path, const char* why) {
  std::fprintf(stderr, "tcera: %s left alone: %s\n", path.constData(), why);
}

int openOwnRegular(const QByteArray& path, struct stat& st, int* error) {
  if (error) *error = 0;
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int openError = errno;
    if (openError == ELOOP) {
      leftAlone(path, "a symbolic link");
    } else if (openError != ENOENT) {
      // A name this user's regular file holds, which cannot be opened (its
      // mode, an input/output error): its caller says so; any other is left
      // alone.
      struct stat named;
      const bool looked = ::lstat(path.constData(), &named) == 0;
      const bool gone = !looked && errno == ENOENT;
      const bool mayBeMine = !looked || (S_ISREG(named.st_mode) && named.st_uid == ::geteuid());
      if (error && !gone && mayBeMine) *error = openError;
      else if (!gone) leftAlone(path, std::strerror(openError));
    }
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    if (error) *error = errno;
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    leftAlone(path, "not a regular file");
    ::close(fd);
    return -1;
  }
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  // Another name of the file elsewhere: what is written there, or given a
  // mode, would be written or given there too; it is not this module's
  // alone.
  if (st.st_nlink != 1) {
    if (error) *error = kOtherLinks;
    else leftAlone(path, "it has another name (link)");
    ::close(fd);
    return -1;
  }
  return fd;
}

struct ContentDigest::State {
  XXH3_state_t* xxh = XXH3_createState();
  ~State() { XXH3_freeState(xxh); }
};

ContentDigest::ContentDigest() : state_(std::make_unique<State>()) {
  if (!state_->xxh) throw std::bad_alloc();
  XXH3_128bits_reset(state_->xxh);
}
ContentDigest::~ContentDigest() = default;

void ContentDigest::add(const char* data, qsizetype size) {
  if (size <= 0) return;
  XXH3_128bits_update(state_->xxh, data, size_t(size));
  size_ += size;
}

QByteArray ContentDigest::text() const {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_->xxh));
  return QByteArray::number(size_) + ':' +
         QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest).toHex();
}

QString readFailure(int error) {
  if (error == kChangedWhileRead) return QStringLiteral("o arquivo mudou enquanto era lido");
  if (error == kReadGivenUp) return QStringLiteral("a leitura foi interrompida");
  if (error == kOtherLinks)
    return QStringLiteral("o arquivo tem outro nome (link), nesta pasta ou em outra, e o módulo só toma como seu um "
                          "arquivo de um nome só");
  return reason(error);
}

const char* readFailureText(int error) {
  if (error == kChangedWhileRead) return "changed while it was read";
  if (error == kReadGivenUp) return "the read was given up";
  if (error == kOtherLinks) return "it has another name (link)";
  return std::strerror(error);
}

bool sameState(const struct stat& a, const struct stat& b) {
  if (a.st_nlink == 0 || b.st_nlink == 0) return a.st_nlink == b.st_nlink;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

QByteArray contentOf(int fd, int* error, const ReadWith& with) {
  FileSystemCalls& sys = with.calls ? *with.calls : FileSystemCalls::current();
  const auto failed = [&](int e) {
    if (error) *error = e;
    return QByteArray();
  };
  // A file that changes while it is read (its size or times) gives no
  // content: what was read may be of neither state.
  struct stat before, after;
  if (::fstat(fd, &before) != 0) return failed(errno);
  ContentDigest digest;
  QByteArray buffer(1 << 18, Qt::Uninitialized);
  off_t at = 0;
  for (;;) {
    if ((with.stop && with.stop->load()) || (with.stopped && with.stopped())) return failed(kReadGivenUp);
    const ssize_t n = sys.pread(fd, buffer.data(), size_t(buffer.size()), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) break;
    digest.add(buffer.constData(), n);
    at += n;
  }
  if (::fstat(fd, &after) != 0) return failed(errno);
  if (at != before.st_size || !sameState(before, after)) return failed(kChangedWhileRead);
  if (error) *error = 0;
  return digest.text();
}

QByteArray contentAt(const QByteArray& path, int* error, struct stat* seen, const ReadWith& with) {
  if (error) *error = 0;
  struct stat st;
  if (seen) *seen = {};
  const auto unread = [&](int e) {
    if (error) *error = e;
    return QByteArray("?");
  };
  if (::lstat(path.constData(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? "-" : unread(errno);
  if (seen) *seen = st;
  if (S_ISLNK(st.st_mode)) {
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(path.constData(), text.data(), size_t(text.size()));
    if (n < 0) return unread(errno);
    ContentDigest digest;
    digest.add(text.constData(), n);
    return "link:" + digest.text();
  }
  if (!S_ISREG(st.st_mode)) return "other";
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // Gone, or another kind, between the look and the open: it changed while
  // it was read.
  if (fd < 0) return unread(errno == ENOENT || errno == ELOOP ? kChangedWhileRead : errno);
  const Closer closer{fd};
  struct stat open;
  if (::fstat(fd, &open) != 0) return unread(errno);
  if (!S_ISREG(open.st_mode) || open.st_ino != st.st_ino || open.st_dev != st.st_dev) return unread(kChangedWhileRead);
  if (seen) *seen = open;
  int readError = 0;
  const QByteArray content = contentOf(fd, &readError, with);
  return content.isEmpty() ? unread(readError) : content;
}

bool isContentText(const QByteArray& text, bool withKind) {
  if (withKind) {
    if (text == "-" || text == "other" || text == "?") return true;
    if (text.startsWith("link:")) return isContentText(text.mid(5), false);
  }
  const qsizetype colon = text.indexOf(':');
  if (colon <= 0 || text.size() - colon - 1 != 32) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (i == colon) continue;
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (i < colon ? !digit : !(digit || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Closer::~Closer() {
  if (fd >= 0) ::close(fd);
}

}  // namespace files
}  // namespace platform::folder
