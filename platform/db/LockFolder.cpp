/*
 * Chooses, makes and checks a private lock folder for the embedded engine, then sets FIREBIRD_LOCK
 * to it. currentLockFolderInputs reads the effective user, the environment, the passwd entry and
 * the host name. chooseLockFolder turns those inputs into a folder and its container without
 * touching the disk. ensurePrivateFolder then makes and judges both through open descriptors.
 * prepareEmbeddedLockFolder runs that chain once per process and keeps the outcome in a static
 * refusal, which every later call returns unchanged.
 */
#include "platform/db/LockFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/text/SystemErrors.h"

namespace platform::db {

namespace {

// Called only after a successful stat, so exists is always true here. The mode keeps the
// permission, setuid, setgid and sticky bits and drops the file type.
FolderFacts factsOf(const struct stat& st) {
  FolderFacts f;
  f.exists = true;
  f.link = S_ISLNK(st.st_mode);
  f.folder = S_ISDIR(st.st_mode);
  f.owner = st.st_uid;
  f.mode = st.st_mode & 07777;
  return f;
}

// An unset or empty variable, or a relative one, is not absolute, so callers fall through to the
// next source.
bool absolute(const QByteArray& path) { return path.startsWith('/'); }

// The machine's name as a part of a file name.
QString hostPart(const QString& host) {
  QString part;
  // Each character other than an ASCII letter, digit, '.', '-' or '_' becomes '_', so "ws 1" gives
  // "ws_1" and "café" gives "caf_".
  for (QChar c : host)
    part += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' || c == u'_' ? c : QChar(u'_');
  // "." and ".." are no names of their own.
  if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return QStringLiteral("localhost");
  return part;
}

// A user's name and number ("maria, 1001"); the number alone when the system
// knows no name for it.
QString userNamed(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  // If the lookup fails or yields an empty name, only the number is given, e.g. "1001".
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
      *found->pw_name)
    return QStringLiteral("%1, %2").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
  return QString::number(uid);
}

// Four octal digits, zero-padded: mode 0755 gives "0755" and 0700 gives "0700".
QString octal(mode_t mode) { return QStringLiteral("%1").arg(unsigned(mode & 07777), 4, 8, QLatin1Char('0')); }

const QString kFolderIntro = QStringLiteral("A pasta de travas do Firebird deste usuário, \"%1\",");

// What to do about a lock folder that is there but cannot be used.
QString removeRemedy(const QString& folder) {
  return QStringLiteral("Remova \"%1\" (como administrador, se ela for de outro usuário): o sistema a cria de novo, "
                        "só deste usuário, na próxima abertura.")
      .arg(folder);
}

// What to do when the folder cannot be made where it goes.
QString containerRemedy(const QString& container) {
  return QStringLiteral("A pasta \"%1\" deve existir, ser deste usuário e só ele deve poder gravar nela; ou "
                        "FIREBIRD_LOCK deve nomear uma pasta criada por este usuário com "
                        "\"install -d -m 700 PASTA\".")
      .arg(container);
}

// The refusal of a folder (`what` names it for the clerk) by its verdict.
QString verdictReason(const QString& what, FolderVerdict verdict, const FolderFacts& f) {
  // Ready and Narrow give an empty reason, which LockFolderRefusal reads as no refusal, so callers
  // pass only the other verdicts.
  switch (verdict) {
    case FolderVerdict::Missing:
      return what + QStringLiteral(" não existe.");
    case FolderVerdict::Link:
      return what + QStringLiteral(" é um link simbólico, não uma pasta.");
    case FolderVerdict::NotFolder:
      return what + QStringLiteral(" não é uma pasta.");
    case FolderVerdict::OtherOwner:
      return what + QStringLiteral(" pertence a outro usuário (%1).").arg(userNamed(f.owner));
    case FolderVerdict::OpenToOthers:
      return what + QStringLiteral(" pode ser gravada por outros usuários (modo %1).").arg(octal(f.mode));
    case FolderVerdict::Ready:
    case FolderVerdict::Narrow:
      break;
  }
  return QString();
}

// Closes its descriptor on every return path. A failed open (negative value) is never closed, and
// copying is deleted so the close happens once.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// Any failing stat, not only a missing path, yields default facts with exists false, which
// judgeFolder calls Missing.
FolderFacts folderFacts(const QString& path, bool followLinks) {
  const QByteArray p = QFile::encodeName(path);
  struct stat st {};
  if ((followLinks ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st)) != 0) return {};
  return factsOf(st);
}

// The order matters: facts from lstat of a link have folder false, so Link must be tested before
// NotFolder. Ownership is tested before the write bits. Examples for the user's own folder: 0700
// is Ready, 0755 and 0500 are Narrow, 0775 is OpenToOthers.
FolderVerdict judgeFolder(const FolderFacts& f, uid_t uid) {
  if (!f.exists) return FolderVerdict::Missing;
  if (f.link) return FolderVerdict::Link;
  if (!f.folder) return FolderVerdict::NotFolder;
  if (f.owner != uid) return FolderVerdict::OtherOwner;
  if (f.mode & (S_IWGRP | S_IWOTH)) return FolderVerdict::OpenToOthers;
  // Only an exact 0700 is Ready, so a setgid or sticky bit makes the folder Narrow.
  return (f.mode & 07777) == 0700 ? FolderVerdict::Ready : FolderVerdict::Narrow;
}

LockFolderChoice chooseLockFolder(const LockFolderInputs& in) {
  LockFolderChoice c;
  // Any non-empty value wins, even a relative one, and it is never checked.
  if (!in.lockEnv.isEmpty()) {
    c.keepEnvironment = true;
    return c;
  }
  // The runtime facts were taken without following links, and only an exact 0700 passes.
  // makeContainer stays false, so this folder is used only as it stands.
  if (absolute(in.runtimeEnv) && judgeFolder(in.runtime, in.uid) == FolderVerdict::Ready) {
    c.container = QDir::cleanPath(QFile::decodeName(in.runtimeEnv));
    c.folder = c.container + QStringLiteral("/firebird-lock");
    return c;
  }
  // An absolute XDG_CACHE_HOME is taken without checks here; ensurePrivateFolder judges it after
  // opening it.
  if (absolute(in.cacheEnv)) {
    c.container = QDir::cleanPath(QFile::decodeName(in.cacheEnv));
  } else {
    // HOME counts only if stat, following links, finds a folder owned by this uid. Otherwise the
    // passwd home is used, e.g. when HOME names another user's folder.
    const bool ownHome = absolute(in.homeEnv) && in.home.exists && in.home.folder && in.home.owner == in.uid;
    const QString home = ownHome ? QFile::decodeName(in.homeEnv) : in.accountHome;
    // An empty folder means there is nowhere to put it; prepareEmbeddedLockFolder turns this into
    // a refusal.
    if (!home.startsWith(QLatin1Char('/'))) return c;  // no home: no place
    c.container = QDir::cleanPath(home + QStringLiteral("/.cache"));
  }
  c.makeContainer = true;
  // Example: container "/home/u/.cache" and host "ws 1" give "/home/u/.cache/firebird-lock-ws_1".
  c.folder = c.container + QStringLiteral("/firebird-lock-") + hostPart(in.host);
  return c;
}

LockFolderInputs currentLockFolderInputs() {
  LockFolderInputs in;
  in.uid = ::geteuid();
  in.lockEnv = qgetenv("FIREBIRD_LOCK");
  in.runtimeEnv = qgetenv("XDG_RUNTIME_DIR");
  if (absolute(in.runtimeEnv)) in.runtime = folderFacts(QFile::decodeName(in.runtimeEnv), false);
  in.cacheEnv = qgetenv("XDG_CACHE_HOME");
  in.homeEnv = qgetenv("HOME");
  if (absolute(in.homeEnv)) in.home = folderFacts(QFile::decodeName(in.homeEnv), true);
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(in.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    in.accountHome = QFile::decodeName(QByteArray(found->pw_dir));
  char host[256] = {};
  // One byte is held back so a truncated name still ends in zero. On failure host stays empty and
  // hostPart gives "localhost".
  if (::gethostname(host, sizeof host - 1) == 0) in.host = QString::fromLocal8Bit(host);
  return in;
}

LockFolderRefusal ensurePrivateFolder(const QString& folder, const QString& container, bool makeContainer,
                                      uid_t uid) {
  const QString intro = kFolderIntro.arg(folder);
  const QString containerIntro =
      QStringLiteral("A pasta \"%1\", onde fica a pasta de travas do Firebird deste usuário,").arg(container);
  const auto systemError = [](int error) { return text::systemErrorText(error); };

  const QByteArray containerPath = QFile::encodeName(container);
  // mkdir makes only the last level, so a missing parent becomes a refusal. EEXIST is accepted
  // because whatever already stands there is judged after the open.
  if (makeContainer && ::mkdir(containerPath.constData(), 0700) != 0 && errno != EEXIST) {
    const int error = errno;
    return {containerIntro + QStringLiteral(" não pôde ser criada: %1.").arg(systemError(error)),
            containerRemedy(container)};
  }
  // The container as it is opened (a link followed): the folder is made and
  // checked in that one, whatever its path comes to name meanwhile.
  const Fd dir(::open(containerPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  // errno is saved at once, before later calls can change it. ENOTDIR gets the NotFolder wording
  // instead of the raw system text.
  if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0) {
    const int error = errno;
    if (error == ENOTDIR)
      return {verdictReason(containerIntro, FolderVerdict::NotFolder, {}), containerRemedy(container)};
    return {containerIntro + QStringLiteral(" não pôde ser aberta: %1.").arg(systemError(error)),
            containerRemedy(container)};
  }
  const FolderFacts containerFacts = factsOf(st);
  const FolderVerdict containerVerdict = judgeFolder(containerFacts, uid);
  // A Narrow container is accepted but, unlike the lock folder, never narrowed.
  if (containerVerdict != FolderVerdict::Ready && containerVerdict != FolderVerdict::Narrow)
    return {verdictReason(containerIntro, containerVerdict, containerFacts), containerRemedy(container)};

  // Only the last component is made, inside the opened container. Example:
  // "/home/u/.cache/firebird-lock-ws_1" gives "firebird-lock-ws_1".
  const QByteArray name = QFile::encodeName(folder.section(QLatin1Char('/'), -1));
  // Relative to the open descriptor, so the folder is made in the container just judged even if
  // the container's path is changed meanwhile.
  if (::mkdirat(dir.get(), name.constData(), 0700) != 0 && errno != EEXIST) {
    const int error = errno;
    return {intro + QStringLiteral(" não pôde ser criada: %1.").arg(systemError(error)), containerRemedy(container)};
  }
  // O_NOFOLLOW makes a link at this name fail to open instead of being followed.
  const Fd lock(::openat(dir.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lock.get() < 0) {
    const int error = errno;
    struct stat what {};
    // Why, when what stands there says it: a link, a file, a folder of
    // another user's that this one may not even enter.
    if (::fstatat(dir.get(), name.constData(), &what, AT_SYMLINK_NOFOLLOW) == 0) {
      const FolderFacts f = factsOf(what);
      const FolderVerdict v = judgeFolder(f, uid);
      // Missing means the entry is gone again, so it falls through to the plain open error.
      if (v != FolderVerdict::Ready && v != FolderVerdict::Narrow && v != FolderVerdict::Missing)
        return {verdictReason(intro, v, f), removeRemedy(folder)};
    }
    return {intro + QStringLiteral(" não pôde ser aberta: %1.").arg(systemError(error)), removeRemedy(folder)};
  }
  // Facts are read from the open descriptor, so the object judged is the one fchmod changes.
  if (::fstat(lock.get(), &st) != 0) {
    const int error = errno;
    return {intro + QStringLiteral(" não pôde ser lida: %1.").arg(systemError(error)), removeRemedy(folder)};
  }
  const FolderFacts f = factsOf(st);
  const FolderVerdict v = judgeFolder(f, uid);
  // The message shows the mode from before the change. After a successful fchmod, v is still
  // Narrow and passes the test below.
  if (v == FolderVerdict::Narrow && ::fchmod(lock.get(), 0700) != 0) {
    const int error = errno;
    return {intro + QStringLiteral(" não pôde ser fechada aos outros usuários (modo %1): %2.")
                        .arg(octal(f.mode), systemError(error)),
            removeRemedy(folder)};
  }
  // A refused folder is left exactly as found; only the remedy asks for its removal.
  if (v != FolderVerdict::Ready && v != FolderVerdict::Narrow) return {verdictReason(intro, v, f), removeRemedy(folder)};
  return {};
}

const LockFolderRefusal& prepareEmbeddedLockFolder() {
  // Process-wide: the embedded engine reads its lock folder once per process.
  static std::once_flag once;
  // Stays empty when FIREBIRD_LOCK is kept, so callers see no refusal.
  static LockFolderRefusal refusal;
  std::call_once(once, [] {
    const LockFolderChoice choice = chooseLockFolder(currentLockFolderInputs());
    // A given FIREBIRD_LOCK is not checked at all.
    if (choice.keepEnvironment) return;
    if (choice.folder.isEmpty()) {
      refusal = {QStringLiteral("Este usuário não tem pasta pessoal (HOME) onde guardar a pasta de travas do "
                                "Firebird."),
                 QStringLiteral("Defina HOME, ou FIREBIRD_LOCK com uma pasta criada por este usuário com "
                                "\"install -d -m 700 PASTA\".")};
      return;
    }
    refusal = ensurePrivateFolder(choice.folder, choice.container, choice.makeContainer, ::geteuid());
    if (!refusal.refused()) ::setenv("FIREBIRD_LOCK", QFile::encodeName(choice.folder).constData(), 1);
  });
  return refusal;
}

}  // namespace platform::db
