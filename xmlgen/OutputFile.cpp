#include "xmlgen/OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xmlgen {

using namespace files;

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
    const QByteArray name = encoded(QFileInfo(target_).fileName());
    QByteArray path;
    fd_ = createLocked([&] { return inFolder(folder, temporaryName(name)); }, O_WRONLY, path);
    error = errno;
    if (fd_ >= 0) tempPath_ = QFile::decodeName(path);
  } else if (fd_ >= 0) {
    (void)::flock(fd_, LOCK_EX | LOCK_NB);
  }
  if (fd_ < 0)
    throw platform::InOutError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(target_, reason(error)));
  // The new file keeps the permissions of the one it replaces (those alone:
  // never a set-user or set-group bit).
  struct stat existing;
  if (::stat(encoded(target_).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
    (void)::fchmod(fd_, existing.st_mode & 0777);
}

struct OutputFile::TargetRead {
  std::atomic<bool> stop{false};
  std::thread worker;
  QByteArray content;  // empty when it could not be read
  struct stat seen {};
};

OutputFile::~OutputFile() { discard(); }

void OutputFile::readTargetAhead() {
  if (ahead_) return;
  auto read = std::make_unique<TargetRead>();
  TargetRead* r = read.get();
  const QByteArray target = encoded(target_);
  try {
    // Through the system's own calls: the calls in use may be a test's,
    // gone before this worker ends.
    read->worker = std::thread([r, target] {
      int error = 0;
      const QByteArray content =
          contentAt(target, &error, &r->seen, ReadWith{&FileSystemCalls::system(), &r->stop});
      if (!error) r->content = content;
    });
  } catch (const std::system_error&) {
    return;  // no worker: the placement reads the target
  }
  ahead_ = std::move(read);
}

void OutputFile::endTargetRead(bool giveUp) {
  if (!ahead_ || !ahead_->worker.joinable()) return;
  if (giveUp) ahead_->stop = true;
  ahead_->worker.join();
}

QByteArray OutputFile::targetContent() {
  const QByteArray target = encoded(target_);
  if (ahead_) {
    endTargetRead(false);
    struct stat now;
    const bool there = ::lstat(target.constData(), &now) == 0;
    if (!there && errno == ENOENT) now = {};
    if ((there || errno == ENOENT) && !ahead_->content.isEmpty() && sameState(now, ahead_->seen))
      return ahead_->content;
  }
  return contentAt(target);
}

void OutputFile::discard() {
  endTargetRead(true);
  if (!placed_ && !tempPath_.isEmpty()) ::unlink(encoded(tempPath_).constData());
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  tempPath_.clear();
  finished_ = false;
}

void OutputFile::keep() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  tempPath_.clear();
}

void OutputFile::moved() {
  placed_ = true;
  keep();
}

void OutputFile::fail(int error) {
  discard();
  throw platform::InOutError(saveError(target_, error));
}

void OutputFile::write(const char* data, qsizetype size) {
  if (fd_ < 0 || finished_) fail(EBADF);
  if (const int error = writeAll(fd_, data, size)) fail(error);
  content_.add(data, size);
}

void OutputFile::finish() {
  if (finished_) return;
  if (fd_ < 0) fail(EBADF);
  // Written bytes may still fail to reach the disk (delayed allocation,
  // network file systems): the sync says so.
  if (FileSystemCalls::current().sync(fd_) != 0) fail(errno);
  finished_ = true;
}

int OutputFile::name() {
  if (!tempPath_.isEmpty()) return 0;
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
  const QByteArray folder = encoded(folder_), target = encoded(QFileInfo(target_).fileName());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray path = inFolder(folder, temporaryName(target));
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0) {
      tempPath_ = QFile::decodeName(path);
      return 0;
    }
    if (errno != EEXIST) break;
  }
  return errno;
}

void OutputFile::putInPlace() {
  const auto failed = [&](int error) {
    discard();
    throw PlacementError(saveError(target_, error));
  };
  if (!finished_ || fd_ < 0) failed(EBADF);
  const QByteArray target = encoded(target_);
  // A link at the target's name is replaced by the rename, whatever it names.
  struct stat st;
  if (::lstat(target.constData(), &st) == 0 && S_ISDIR(st.st_mode)) failed(EISDIR);
  if (const int error = name()) failed(error);
  if (FileSystemCalls::current().rename(encoded(tempPath_).constData(), target.constData()) != 0) failed(errno);
  moved();
  // The rename reaches the disk with the folder's entries.
  if (const int error = syncFolder(encoded(folder_))) leftAlone(target, std::strerror(error));
}

}  // namespace xmlgen
