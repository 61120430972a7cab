#include "platform/folder/OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::folder {

using namespace files;

OutputFile::OutputFile(const QString& target)
    : target_(QDir::cleanPath(QFileInfo(target).absoluteFilePath())),
      folder_(QDir::cleanPath(QFileInfo(target).absolutePath())) {
  const QByteArray folder = encoded(folder_);
  int error = 0;
  if (FileSystemCalls::current().unnamedFiles()) {
    fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    error = errno;
  } else {
    error = EOPNOTSUPP;
  }
  // Systems and file systems without unnamed files: a hidden named one,
  // locked as long as it is written (another program's clean-up leaves it).
  // Either is open to this user alone until it goes in place (takeMode): no
  // one else can read it, nor lock it so that the clean-up leaves it for
  // good.
  if (fd_ < 0 && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
    const QByteArray name = encoded(QFileInfo(target_).fileName());
    QByteArray path;
    fd_ = createLocked([&] { return inFolder(folder, temporaryName(name)); }, O_WRONLY, path, 0600);
    error = errno;
    if (fd_ >= 0) tempPath_ = QFile::decodeName(path);
  } else if (fd_ >= 0) {
    (void)::flock(fd_, LOCK_EX | LOCK_NB);
  }
  if (fd_ < 0)
    throw platform::InOutError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(target_, reason(error)));
}

// The read ahead's state, shared by the file and its worker: a worker
// given up while a read holds it (a network folder gone silent) is left to
// end by itself, and keeps what it writes to alive until then.
struct OutputFile::TargetRead {
  struct State {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;     // under `mutex`, as the two below
    QByteArray content;    // empty when it could not be read
    struct stat seen {};
  };
  std::shared_ptr<State> state = std::make_shared<State>();
  std::thread worker;
};

OutputFile::~OutputFile() { discard(); }

void OutputFile::readTargetAhead() {
  if (ahead_) return;
  try {
    auto read = std::make_unique<TargetRead>();
    FileSystemCalls* calls = &FileSystemCalls::current().readAheadCalls();
    read->worker = std::thread([state = read->state, target = encoded(target_), calls] {
      // Nothing leaves this thread: a read that fails for any reason (out
      // of memory among them) gives an unknown content, which the placement
      // reads again.
      QByteArray content;
      struct stat seen {};
      try {
        int error = 0;
        content = contentAt(target, &error, &seen, ReadWith{calls, &state->stop});
        if (error) content.clear();
      } catch (...) {
        content.clear();
      }
      try {
        {
          const std::lock_guard hold(state->mutex);
          state->content = std::move(content);
          state->seen = seen;
          state->done = true;
        }
        state->ended.notify_all();
      } catch (...) {
      }
    });
    ahead_ = std::move(read);
  } catch (...) {
    // No worker (no thread, no memory for one): the placement reads the
    // target.
  }
}

void OutputFile::waitTargetRead(const std::function<void()>& check) {
  if (!ahead_ || !ahead_->worker.joinable()) return;
  TargetRead::State& s = *ahead_->state;
  for (;;) {
    {
      std::unique_lock hold(s.mutex);
      if (s.ended.wait_for(hold, std::chrono::milliseconds(25), [&] { return s.done; })) break;
    }
    if (check) check();
  }
  ahead_->worker.join();
}

void OutputFile::endTargetRead() {
  if (!ahead_ || !ahead_->worker.joinable()) return;
  ahead_->state->stop = true;
  bool done = false;
  {
    const std::lock_guard hold(ahead_->state->mutex);
    done = ahead_->state->done;
  }
  // A worker still in a read is left to it: the state it writes is its own
  // too.
  if (done) ahead_->worker.join();
  else ahead_->worker.detach();
}

QByteArray OutputFile::targetContent() {
  const QByteArray target = encoded(target_);
  if (ahead_) {
    waitTargetRead({});
    QByteArray content;
    struct stat seen {};
    {
      const std::lock_guard hold(ahead_->state->mutex);
      if (ahead_->state->done) {
        content = ahead_->state->content;
        seen = ahead_->state->seen;
      }
    }
    struct stat now;
    const bool there = ::lstat(target.constData(), &now) == 0;
    if (!there && errno == ENOENT) now = {};
    if ((there || errno == ENOENT) && !content.isEmpty() && sameState(now, seen)) return content;
  }
  return contentAt(target);
}

void OutputFile::discard() {
  endTargetRead();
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

int OutputFile::takeMode(mode_t mode) {
  // A file that has got another name meanwhile (where the system lets
  // anyone link any file) keeps its mode: the other name would be widened
  // with it.
  struct stat st;
  if (::fstat(fd_, &st) != 0) return errno;
  if (st.st_nlink > 1) return EMLINK;
  if (FileSystemCalls::current().fchmod(fd_, mode) == 0) return 0;
  const int error = errno;
  return keepsNoModes(error) ? 0 : error;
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
  if (const int error = takeMode(finalModeFor(target))) failed(error);
  if (FileSystemCalls::current().rename(encoded(tempPath_).constData(), target.constData()) != 0) failed(errno);
  moved();
  // The rename reaches the disk with the folder's entries.
  if (const int error = syncFolder(encoded(folder_))) leftAlone(target, std::strerror(error));
}

}  // namespace platform::folder
