#include "platform/db/LockFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform::db {

QString chooseLockFolder(const QByteArray& fromEnvironment, uid_t uid) {
  if (!fromEnvironment.isEmpty()) return QString();
  return QStringLiteral("/tmp/firebird-%1").arg(uid);
}

bool ensurePrivateFolder(const QString& folder, uid_t uid) {
  const QByteArray path = folder.toLocal8Bit();
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void prepareEmbeddedLockFolder() {
  // Process-wide: the embedded engine reads its lock folder once per process.
  static std::once_flag once;
  std::call_once(once, [] {
    const QString folder = chooseLockFolder(qgetenv("FIREBIRD_LOCK"), ::geteuid());
    if (folder.isEmpty()) return;
    if (!ensurePrivateFolder(folder, ::geteuid())) {
      std::fprintf(stderr, "Firebird lock folder %s cannot be made or is not this user's own; the engine's default is used\n",
                   folder.toLocal8Bit().constData());
      return;
    }
    ::setenv("FIREBIRD_LOCK", folder.toLocal8Bit().constData(), 1);
  });
}

}  // namespace platform::db
