/*
 * Streams a file to take in 64 KiB blocks through open and read, answering 0 at end of file or the
 * failing call's errno.
 */
#include "platform/text/ReadFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::text {

int readInPieces(const QString& path, const std::function<void(const char*, std::size_t)>& take) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The return value takes errno before Closer's destructor runs close, which could change it.
    if (n < 0) return errno;
    if (n == 0) return 0;
    take(buffer, std::size_t(n));
  }
}

}  // namespace platform::text
