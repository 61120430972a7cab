#pragma once
// A real small disk: a tmpfs of a given number of pages mounted on a folder,
// in a mount namespace of the calling thread's own (nothing shows outside the
// test, and nothing is left mounted when it ends). Mounting needs the right
// to administer mounts (root); without it, unavailable() says why.
#include <QDir>
#include <QString>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace platform::folder::testing {

class SmallDisk {
 public:
  static constexpr qint64 kPage = 4096;

  // Empty when small disks can be mounted here, else the reason.
  static QString unavailable() {
    static const QString reason = [] {
      if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("no mount namespace of our own: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts cannot be made private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
      return QString();
    }();
    return reason;
  }

  // A disk of `pages` pages on `folder` (made when missing).
  SmallDisk(const QString& folder, qint64 pages) : folder_(QFile::encodeName(folder)) {
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(pages * kPage) + ",mode=0755";
    if (!unavailable().isEmpty()) {
      error_ = unavailable();
    } else if (::mount("tcera-test", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
      error_ = QStringLiteral("tmpfs cannot be mounted: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    } else {
      mounted_ = true;
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const QString& error() const { return error_; }

 private:
  QByteArray folder_;
  QString error_;
  bool mounted_ = false;
};

}  // namespace platform::folder::testing
