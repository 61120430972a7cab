#include "xmlgen/OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Errors.h"

namespace xmlgen {

namespace {

FileSystemCalls systemCalls;
FileSystemCalls* calls = &systemCalls;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A hidden name in the folder for the target's temporary file.
QString hiddenName(const QString& folder, const QString& target) {
  return folder + QStringLiteral("/.") + QFileInfo(target).fileName() + QLatin1Char('.') +
         QString::number(QRandomGenerator::global()->generate(), 36);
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
  // Systems and file systems without unnamed files: a hidden named one.
  if (fd_ < 0 && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
      tempPath_ = hiddenName(folder_, target_);
      fd_ = ::open(encoded(tempPath_).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
      error = errno;
      if (fd_ < 0 && error != EEXIST) break;
    }
    if (fd_ < 0) tempPath_.clear();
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
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!placed_ && !tempPath_.isEmpty()) ::unlink(encoded(tempPath_).constData());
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
  if (!tempPath_.isEmpty()) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(QStringLiteral("Erro ao gravar o arquivo"), errno);
  }
  finished_ = true;
}

void OutputFile::name() {
  if (!tempPath_.isEmpty()) return;
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString path = hiddenName(folder_, target_);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(path).constData(), AT_SYMLINK_FOLLOW) == 0) {
      tempPath_ = path;
      ::close(fd_);
      fd_ = -1;
      return;
    }
    if (errno != EEXIST) break;
  }
  fail(QStringLiteral("Erro ao gravar o arquivo"), errno);
}

void OutputFile::putInPlace(const std::vector<OutputFile*>& files) {
  for (OutputFile* f : files) {
    if (!f->finished_) f->fail(QStringLiteral("Erro ao gravar o arquivo"), EBADF);
    // A folder where a file should go would stop its rename after another
    // file had moved: found before any moves.
    struct stat st;
    if (::stat(encoded(f->target_).constData(), &st) == 0 && S_ISDIR(st.st_mode))
      f->fail(QStringLiteral("Erro ao gravar o arquivo"), EISDIR);
  }
  // Every file gets its name in the folder first; only then come the
  // renames, one right after the other, so that the moment in which some
  // targets are new and others not is as short as the system allows.
  for (OutputFile* f : files) f->name();
  FileSystemCalls& sys = FileSystemCalls::current();
  for (OutputFile* f : files) {
    if (sys.rename(encoded(f->tempPath_).constData(), encoded(f->target_).constData()) != 0)
      f->fail(QStringLiteral("Erro ao gravar o arquivo"), errno);
    f->placed_ = true;
    f->tempPath_.clear();
  }
  // The renames themselves reach the disk with the folder's entries.
  if (!files.empty()) {
    const int dir = ::open(encoded(files.front()->folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      (void)::fsync(dir);
      ::close(dir);
    }
  }
}

}  // namespace xmlgen
