#include "xmlgen/OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Errors.h"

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
const QByteArray kRecordHead = "tcera pair";
const QByteArray kRecordEnd = "end";

QString randomSuffix() { return QString::number(QRandomGenerator::global()->generate(), 36); }

// A hidden name in the folder for the target's temporary file.
QString hiddenName(const QString& folder, const QString& target) {
  return folder + QLatin1Char('/') + QString::fromLatin1(kTempPrefix) + QFileInfo(target).fileName() +
         QLatin1Char('.') + randomSuffix();
}

QByteArray fileName(const QString& path) { return encoded(QFileInfo(path).fileName()); }

QByteArray inFolder(const QByteArray& folder, const QByteArray& name) { return folder + '/' + name; }

// The folder's entries (renames, new and removed names) reach the disk.
void syncFolder(const QByteArray& folder) {
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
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

bool writeAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype size = bytes.size();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(size));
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

// A simple name of a file in the folder (no separator, not "." or "..").
bool simpleName(const QByteArray& name) { return !name.isEmpty() && !name.contains('/') && name != "." && name != ".."; }

// The record of a pair being put in place:
//   tcera pair
//   <temporary file name> TAB <target name> TAB <size in bytes>   (one line a file, in rename order)
//   end
// Names are of files in the record's own folder. A record without its last
// line was not finished, so no rename had started.
struct RecordEntry {
  QByteArray temp;
  QByteArray target;
  qint64 size = 0;
};

QByteArray recordText(const std::vector<RecordEntry>& entries) {
  QByteArray text = kRecordHead + '\n';
  for (const RecordEntry& e : entries) text += e.temp + '\t' + e.target + '\t' + QByteArray::number(e.size) + '\n';
  return text + kRecordEnd + '\n';
}

// The entries of a whole record; false for a record that is not whole.
bool parseRecord(const QByteArray& text, std::vector<RecordEntry>& entries) {
  if (!text.endsWith('\n')) return false;
  const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
  if (lines.size() < 3 || lines.front() != kRecordHead || lines.back() != kRecordEnd) return false;
  for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
    const QList<QByteArray> fields = lines[i].split('\t');
    if (fields.size() != 3) return false;
    RecordEntry e;
    e.temp = fields[0];
    e.target = fields[1];
    bool ok = false;
    e.size = fields[2].toLongLong(&ok);
    if (!ok || e.size < 0 || !e.temp.startsWith(kTempPrefix) || !simpleName(e.temp) || !simpleName(e.target) ||
        e.target.startsWith(OutputFile::kPrefix))
      return false;
    entries.push_back(std::move(e));
  }
  return true;
}

// A record written and synced to the disk, locked while its pair goes in
// place; remove() ends it, leave() leaves it in the folder.
class PairRecord {
 public:
  ~PairRecord() { leave(); }

  // Writes the record in the folder; answers 0 or the system's error.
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
    if (!writeAll(fd_, recordText(entries)) || ::fsync(fd_) != 0) {
      const int error = errno;
      remove();
      return error;
    }
    syncFolder(folder);
    return 0;
  }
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

// A record left by a program stopped while its pair went in place: the pair
// is completed when every file not yet moved is there whole, else the files
// not yet moved are removed. A record in use (its program still works) is
// left alone. Raises, naming the target, when a rename fails.
void resolveRecord(const QByteArray& folder, const QByteArray& name) {
  const QByteArray path = inFolder(folder, name);
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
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
  if (!parseRecord(text, entries)) {
    // Written only in part: no file had moved. The temporary files go with
    // the clean-up that follows.
    ::unlink(path.constData());
    return;
  }
  // The files move in the record's order: those already moved are the first
  // ones, and every later one must be there, whole.
  std::vector<bool> present;
  for (const RecordEntry& e : entries) {
    struct stat st;
    present.push_back(::lstat(inFolder(folder, e.temp).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
                      st.st_size == e.size);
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
  if (whole) {
    FileSystemCalls& sys = FileSystemCalls::current();
    for (std::size_t i = first; i < entries.size(); ++i) {
      const QByteArray target = inFolder(folder, entries[i].target);
      if (sys.rename(inFolder(folder, entries[i].temp).constData(), target.constData()) != 0)
        throw platform::InOutError(QStringLiteral("Erro ao gravar o arquivo %1: %2")
                                       .arg(QFile::decodeName(target), reason(errno)));
    }
    syncFolder(folder);
  } else {
    for (std::size_t i = first; i < entries.size(); ++i) ::unlink(inFolder(folder, entries[i].temp).constData());
  }
  ::unlink(path.constData());
}

// A temporary file that no program is writing any more goes.
void removeIfUnused(const QByteArray& folder, const QByteArray& name) {
  const QByteArray path = inFolder(folder, name);
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockIfUnused(fd, path)) ::unlink(path.constData());
  ::close(fd);
}

// ".<target>.XXXXXX": an earlier version's temporary file of the target.
bool earlierTemporary(const QByteArray& name, const QStringList& targets) {
  for (const QString& t : targets) {
    const QByteArray head = '.' + encoded(t) + '.';
    if (!name.startsWith(head) || name.size() == head.size() || name.size() > head.size() + 7) continue;
    bool digits = true;
    for (qsizetype i = head.size(); i < name.size(); ++i) {
      const char c = name[i];
      digits = digits && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'));
    }
    if (digits) return true;
  }
  return false;
}

}  // namespace

ssize_t FileSystemCalls::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileSystemCalls::sync(int fd) { return ::fsync(fd); }
int FileSystemCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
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
    : target_(QFileInfo(target).absoluteFilePath()), folder_(QFileInfo(target).absolutePath()) {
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

void OutputFile::name() {
  if (!tempPath_.isEmpty()) return;
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString path = hiddenName(folder_, target_);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(path).constData(), AT_SYMLINK_FOLLOW) == 0) {
      tempPath_ = path;
      return;
    }
    if (errno != EEXIST) break;
  }
  fail(QStringLiteral("Erro ao gravar o arquivo"), errno);
}

void OutputFile::putInPlace(const std::vector<OutputFile*>& files) {
  if (files.empty()) return;
  for (OutputFile* f : files) {
    if (!f->finished_ || f->fd_ < 0) f->fail(QStringLiteral("Erro ao gravar o arquivo"), EBADF);
    // The record names files of one folder.
    if (f->folder_ != files.front()->folder_) f->fail(QStringLiteral("Erro ao gravar o arquivo"), EXDEV);
    // A folder where a file should go would stop its rename after another
    // file had moved: found before any moves.
    struct stat st;
    if (::stat(encoded(f->target_).constData(), &st) == 0 && S_ISDIR(st.st_mode))
      f->fail(QStringLiteral("Erro ao gravar o arquivo"), EISDIR);
  }
  FileSystemCalls& sys = FileSystemCalls::current();
  const QByteArray folder = encoded(files.front()->folder_);
  // Every file gets its name in the folder first; only then come the
  // renames, one right after the other.
  for (OutputFile* f : files) f->name();
  PairRecord record;
  if (files.size() > 1) {
    // The named files reach the disk before the record that names them, and
    // the record before the first rename.
    syncFolder(folder);
    sys.reached(FileSystemCalls::Moment::Named, -1);
    std::vector<RecordEntry> entries;
    for (OutputFile* f : files) {
      struct stat st;
      if (::fstat(f->fd_, &st) != 0) f->fail(QStringLiteral("Erro ao gravar o arquivo"), errno);
      entries.push_back(RecordEntry{fileName(f->tempPath_), fileName(f->target_), qint64(st.st_size)});
    }
    if (const int error = record.write(folder, entries)) files.front()->fail(QStringLiteral("Erro ao gravar o arquivo"), error);
    sys.reached(FileSystemCalls::Moment::Recorded, -1);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    OutputFile* f = files[i];
    const QByteArray from = encoded(f->tempPath_), to = encoded(f->target_);
    if (sys.rename(from.constData(), to.constData()) != 0) {
      const int error = errno;
      if (i == 0) {
        // Nothing moved: the temporary files go, and the record with them.
        for (OutputFile* other : files) other->discard();
        record.remove();
        f->fail(QStringLiteral("Erro ao gravar o arquivo"), error);
      }
      // The first files are in place: the record and the files not yet
      // moved stay, so that the pair is completed before the folder is used
      // again.
      for (std::size_t j = i; j < files.size(); ++j) files[j]->keep();
      record.leave();
      throw platform::InOutError(QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(f->target_, reason(error)));
    }
    f->placed_ = true;
    f->tempPath_.clear();
    if (f->fd_ >= 0) ::close(f->fd_);
    f->fd_ = -1;
    sys.reached(FileSystemCalls::Moment::Moved, int(i));
  }
  // The renames themselves reach the disk with the folder's entries; only
  // then does the record go.
  syncFolder(folder);
  if (files.size() > 1) {
    record.remove();
    sys.reached(FileSystemCalls::Moment::Done, -1);
  }
}

void OutputFile::recoverFolder(const QString& folder, const QStringList& earlierTargets) {
  const QByteArray path = encoded(QFileInfo(folder).absoluteFilePath());
  DIR* dir = ::opendir(path.constData());
  if (!dir) return;
  std::vector<QByteArray> records, temporaries;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name.startsWith(kRecordPrefix)) records.push_back(name);
    else if (name.startsWith(kPrefix) || earlierTemporary(name, earlierTargets)) temporaries.push_back(name);
  }
  ::closedir(dir);
  for (const QByteArray& name : records) resolveRecord(path, name);
  for (const QByteArray& name : temporaries) removeIfUnused(path, name);
}

}  // namespace xmlgen
