// The output folder's lock as its callers meet it: a wait for another
// program says so at once and can be given up, a lock file that keeps
// losing its name does not hold a run for good, a lock file of another mode
// than the folder calls for is set to it (this user's) or named (another
// user's), a disk that keeps no modes stops nothing, and every flock of the
// folder's files goes through the calls in use.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "platform/folder/PairPlacement.h"

using namespace platform::folder;

namespace {

const QStringList kPair = {QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")};
const QByteArray kOlder = "lancamento anterior", kOlderPostings = "partida anterior";

void putFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A folder holding the older pair.
void olderPair(const QTemporaryDir& dir) {
  putFile(dir.filePath(QStringLiteral("Lancamento.xml")), kOlder);
  putFile(dir.filePath(QStringLiteral("Partida.xml")), kOlderPostings);
}

void placeNewPair(const QString& folder, const PlacementWatch& watch = {}) {
  OutputFile a(QDir(folder).filePath(QStringLiteral("Lancamento.xml")));
  OutputFile b(QDir(folder).filePath(QStringLiteral("Partida.xml")));
  a.write("novo lancamento", 15);
  b.write("nova partida", 12);
  a.finish();
  b.finish();
  PairPlacement::putInPlace({&a, &b}, {}, watch);
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What the code under test writes on stderr while the object lives.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(QFile::encodeName(dir_.filePath(QStringLiteral("stderr"))).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrCapture() { restore(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // What was written so far (said again on the real stderr once restored).
  QString text() const {
    std::fflush(stderr);
    return QString::fromLocal8Bit(readBytes(dir_.filePath(QStringLiteral("stderr"))));
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
    const QByteArray text = readBytes(dir_.filePath(QStringLiteral("stderr")));
    if (::write(STDERR_FILENO, text.constData(), size_t(text.size())) < 0) std::perror("stderr");
  }
  QTemporaryDir dir_;
  int saved_ = -1;
};

// The lock of another program on the folder (an open file description of
// its own).
struct OtherProgramsLock {
  int fd = -1;
  explicit OtherProgramsLock(const QString& folder) {
    fd = ::open(QFile::encodeName(folder + QStringLiteral("/.tcera-lock")).constData(), O_RDONLY | O_CREAT, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~OtherProgramsLock() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// A placement and a repair that find the folder's lock held say so at once
// (once, naming the folder) and end as soon as their caller gives up, with
// platform::Abort, the folder as it was.
TEST(FolderLock, AWaitForAnotherProgramIsToldAtOnceAndCanBeGivenUp) {
  struct Case {
    const char* name;
    std::function<void(const QString&, const PlacementWatch&)> work;
  };
  const Case cases[] = {
      {"placement", [](const QString& folder, const PlacementWatch& w) { placeNewPair(folder, w); }},
      {"repair", [](const QString& folder, const PlacementWatch& w) { PairPlacement::recoverFolder(folder, kPair, w); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    olderPair(dir);
    // A temporary file nobody writes: the repair has something to do.
    putFile(dir.filePath(QStringLiteral(".tcera-temp-Partida.xml.abc1234")), "meia partida");
    OtherProgramsLock other(dir.path());
    ASSERT_GE(other.fd, 0);

    QElapsedTimer clock;
    clock.start();
    QStringList told;
    qint64 toldAt = -1;
    int polls = 0;
    PlacementWatch watch;
    watch.waiting = [&](const QString& folder) {
      told << folder;
      toldAt = clock.elapsed();
    };
    // Given up a while after the notice: the wait goes on until then.
    watch.givenUp = [&] { return !told.isEmpty() && ++polls >= 10; };
    EXPECT_THROW(c.work(dir.path(), watch), platform::Abort);
    EXPECT_EQ(told, QStringList{QDir::cleanPath(dir.path())});
    EXPECT_GE(toldAt, 0);
    EXPECT_LT(toldAt, 1000);
    EXPECT_EQ(polls, 10);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Lancamento.xml"))), kOlder);
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Partida.xml"))), kOlderPostings);
    QStringList expected = {QStringLiteral(".tcera-lock"), QStringLiteral(".tcera-temp-Partida.xml.abc1234"),
                            QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")};
    EXPECT_EQ(entries(dir.path()), expected);
  }
}

// A lock file that has lost its name each time it is had (a program that
// removes it at once, again and again) is tried again within the wait's
// deadline only: the run then says the folder is in use, instead of trying
// for good.
TEST(FolderLock, ALockFileThatKeepsLosingItsNameEndsAtTheDeadline) {
  struct Unnamed : FileSystemCalls {
    FileSystemCalls* previous = FileSystemCalls::install(this);
    QByteArray lockPath;
    int tries = 0;
    ~Unnamed() override { FileSystemCalls::install(previous); }
    int lock(int fd, int operation) override {
      const int r = FileSystemCalls::lock(fd, operation);
      char path[64];
      std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
      char target[4096];
      const ssize_t n = ::readlink(path, target, sizeof target - 1);
      if (r == 0 && n > 0 && QByteArray(target, int(n)) == lockPath) {
        ++tries;
        ::unlink(lockPath.constData());
      }
      return r;
    }
  };
  QTemporaryDir dir;
  olderPair(dir);
  Unnamed calls;
  calls.lockPath = QFile::encodeName(QDir::cleanPath(dir.path()) + QStringLiteral("/.tcera-lock"));
  QElapsedTimer clock;
  clock.start();
  try {
    placeNewPair(dir.path());
    ADD_FAILURE() << "no failure";
  } catch (const PlacementError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("A pasta %1 está em uso por outra gravação dos arquivos; tente novamente "
                                          "em instantes.")
                               .arg(QDir::cleanPath(dir.path())));
  }
  EXPECT_GT(calls.tries, 1);
  EXPECT_LT(clock.elapsed(), 30000);
  EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Lancamento.xml"))), kOlder);
  EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Partida.xml"))), kOlderPostings);
}

// A lock file left with a mode the folder no longer calls for (made when
// the folder was open to everyone, which it no longer is, or the other way
// round): this user's is set to the folder's mode before it is used, and
// stderr says so; another user's is named in the failure, which says whose
// it is (by name where the system knows one) and who may remove it, and
// nothing moves.
TEST(FolderLock, ALockFileWithAnotherModeIsNarrowedOrNamed) {
  constexpr uid_t kOtherUser = 54321;  // no name on this system
  struct passwd* nobody = ::getpwnam("nobody");
  const uid_t named = nobody ? nobody->pw_uid : kOtherUser;
  const QString namedShown = nobody ? QStringLiteral("nobody, %1").arg(named) : QString::number(named);
  struct Case {
    const char* name;
    mode_t folder, lock;
    uid_t owner;  // 0: this user's
    mode_t seen;  // the lock's mode while the pair goes in place (none: refused)
    QString shown = {};  // how the failure names the owner
  };
  const Case cases[] = {
      {"own, open to everyone in a folder of its owner", 0755, 0666, 0, 0600},
      {"own, open to the group in a folder of its owner", 0700, 0660, 0, 0600},
      {"own, closed in a folder open to everyone", 0777, 0600, 0, 0644},
      {"own, writable by everyone in a folder open to everyone", 0777, 0666, 0, 0644},
      {"another user's, open to everyone in a folder of its owner", 0755, 0666, kOtherUser, 0,
       QString::number(kOtherUser)},
      {"another user's with a name, open to everyone in a folder of its owner", 0755, 0666, named, 0, namedShown},
      {"another user's, as the folder calls for", 0777, 0644, kOtherUser, 0644},
      {"another user's, writable by everyone in a folder open to everyone", 0777, 0666, kOtherUser, 0,
       QString::number(kOtherUser)},
  };
  const mode_t mask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner && ::geteuid() != 0) {
      std::fprintf(stderr, "skipped (giving a file to another user needs root): %s\n", c.name);
      continue;
    }
    QTemporaryDir dir;
    olderPair(dir);
    const QString lock = QDir::cleanPath(dir.path()) + QStringLiteral("/.tcera-lock");
    const QByteArray encodedLock = QFile::encodeName(lock);
    putFile(lock, QByteArray());
    ASSERT_EQ(::chmod(encodedLock.constData(), c.lock), 0);
    if (c.owner) {
      ASSERT_EQ(::chown(encodedLock.constData(), c.owner, c.owner), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), c.folder), 0);

    struct Watch : FileSystemCalls {
      FileSystemCalls* previous = FileSystemCalls::install(this);
      QByteArray lock;
      mode_t mode = 0;
      ~Watch() override { FileSystemCalls::install(previous); }
      void reached(Moment moment, int) override {
        struct stat st;
        if (moment == Moment::Named && ::stat(lock.constData(), &st) == 0) mode = st.st_mode & 07777;
      }
    } watch;
    watch.lock = encodedLock;
    for (const bool repair : {false, true}) {
      SCOPED_TRACE(repair ? "repair" : "placement");
      const StderrCapture said;
      try {
        if (repair) {
          PairPlacement::recoverFolder(dir.path(), kPair);
        } else {
          placeNewPair(dir.path());
        }
        EXPECT_NE(c.seen, 0u) << "no failure";
      } catch (const PlacementError& e) {
        EXPECT_EQ(c.seen, 0u) << e.message().toStdString();
        EXPECT_EQ(e.message(),
                  QStringLiteral("Erro ao gravar o arquivo %1: o arquivo de trava da pasta tem as permissões %2, e a "
                                 "pasta pede %3; como é de outro usuário (%4), este não pode corrigi-las: o dono do "
                                 "arquivo, ou o da pasta, deve removê-lo para que os arquivos sejam gravados nesta "
                                 "pasta.")
                      .arg(lock, QString::number(c.lock, 8),
                           QString::number(0600 | (c.folder & 020 ? 040 : 0) | (c.folder & 02 ? 04 : 0), 8), c.shown));
      }
      // Set once, by the placement, which makes the lock file the repair
      // then finds gone.
      if (!repair && c.seen != 0 && !c.owner) {
        EXPECT_TRUE(said.text().contains(QStringLiteral("mode %1 set to %2")
                                             .arg(QString::number(c.lock, 8), QString::number(c.seen, 8))))
            << said.text().toStdString();
      }
      if (c.seen == 0) {
        struct stat st;
        ASSERT_EQ(::stat(encodedLock.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.lock);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Lancamento.xml"))), kOlder);
      }
    }
    if (c.seen != 0) {
      EXPECT_EQ(watch.mode, c.seen);
      EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Lancamento.xml"))), QByteArray("novo lancamento"));
    }
  }
  ::umask(mask);
}

// A disk that keeps no modes (FAT or NTFS through FUSE, a share): the mode
// change of the lock file and of the new files refused as not supported
// (ENOSYS, EOPNOTSUPP, EPERM), or taken without being kept, stops nothing.
// The run (its repair, then its placement) puts its pair in place, stderr
// never says a mode was set, and says the disk keeps no modes once, for a
// lock file made anew and for one found with another mode.
TEST(FolderLock, ADiskThatKeepsNoModesStopsNothing) {
  struct NoModes : FileSystemCalls {
    FileSystemCalls* previous = FileSystemCalls::install(this);
    int error = 0;  // 0: taken, not kept
    int changes = 0;
    ~NoModes() override { FileSystemCalls::install(previous); }
    int fchmod(int, mode_t) override {
      ++changes;
      if (!error) return 0;
      errno = error;
      return -1;
    }
  };
  const mode_t mask = ::umask(022);
  for (const int error : {ENOSYS, EOPNOTSUPP, EPERM, 0}) {
    for (const bool lockThere : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (error ? std::strerror(error) : "taken, not kept")
                                        << (lockThere ? ", a lock file of its owner only there" : ", no lock file"));
      QTemporaryDir dir;
      olderPair(dir);
      // A folder open to everyone: the files' mode (0666) is never what the
      // file mask leaves of it.
      ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
      if (lockThere) {
        putFile(dir.filePath(QStringLiteral(".tcera-lock")), QByteArray());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral(".tcera-lock"))).constData(), 0600), 0);
      }
      NoModes calls;
      calls.error = error;
      const StderrCapture said;
      PairPlacement::recoverFolder(dir.path(), kPair);
      placeNewPair(dir.path());
      const QString text = said.text();
      EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Lancamento.xml"))), QByteArray("novo lancamento"));
      EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Partida.xml"))), QByteArray("nova partida"));
      EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}));
      EXPECT_GE(calls.changes, 3);  // the lock file and the two new files
      EXPECT_FALSE(text.contains(QStringLiteral(" set to "))) << text.toStdString();
      EXPECT_EQ(text.count(QStringLiteral("keeps no file modes")), 1) << text.toStdString();
    }
  }
  ::umask(mask);
}

// Whether a file of the folder is in use is asked of the calls in use, as
// the folder's lock is: a temporary file they say is locked by another
// program stays through the repair, and one they say is free goes.
TEST(FolderLock, TheRepairAsksTheCallsInUseWhetherAFileIsInUse) {
  struct Busy : FileSystemCalls {
    FileSystemCalls* previous = FileSystemCalls::install(this);
    bool othersBusy = true;
    ~Busy() override { FileSystemCalls::install(previous); }
    int lock(int fd, int operation) override {
      char path[64];
      std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
      char target[4096];
      const ssize_t n = ::readlink(path, target, sizeof target - 1);
      const bool folderLock = n > 0 && QByteArray(target, int(n)).endsWith("/.tcera-lock");
      if (othersBusy && !folderLock) {
        errno = EWOULDBLOCK;
        return -1;
      }
      return FileSystemCalls::lock(fd, operation);
    }
  };
  for (const bool busy : {true, false}) {
    SCOPED_TRACE(busy ? "in use" : "free");
    QTemporaryDir dir;
    olderPair(dir);
    const QString temp = dir.filePath(QStringLiteral(".tcera-temp-Partida.xml.abc1234"));
    putFile(temp, "meia partida");
    Busy calls;
    calls.othersBusy = busy;
    PairPlacement::recoverFolder(dir.path(), kPair);
    EXPECT_EQ(QFile::exists(temp), busy);
  }
}
