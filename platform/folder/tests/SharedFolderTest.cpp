// A folder shared by clerks: no other user can write or link what the
// clerk's pair relies on (its lock file, record and temporary files), a
// file under those names that is not the clerk's alone (another link to it,
// a record of another mode) is left alone and said, a lock held by another
// program is said with its owner's name. And a record appears under its
// name only whole: one cut after its pair had begun to move is kept and
// said, an in-writing record left by a stop is removed with nothing moved.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xxhash.h>

#include "platform/Errors.h"
#include "platform/folder/PairPlacement.h"
#include "platform/testing/PrintQString.h"

using namespace platform::folder;

namespace {

QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const QStringList kPair = {QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")};
const QByteArray kOlder = "lancamento anterior", kOlderPostings = "partida anterior";
const QByteArray kNewJournal = "novo lancamento", kNewPostings = "nova partida";

void putFile(const QString& path, const QByteArray& bytes, mode_t mode = 0600) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
  f.close();
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
}

int modeAt(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Two ordinary users of this machine, made for the test (as the superuser)
// and removed at its end: the clerk and another clerk of the same folder.
// Tests that use them run one at a time (the tests may run in processes of
// their own at once), held by a lock of their own.
class TwoUsers {
 public:
  TwoUsers() {
    if (::geteuid() != 0) {
      why_ = "two users of this machine are made as the superuser";
      return;
    }
    held_ = ::open("/run/lock/tcera-tcpair-users.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (held_ < 0 || ::flock(held_, LOCK_EX) != 0) {
      why_ = std::string("no lock for the users: ") + std::strerror(errno);
      return;
    }
    if (!QFileInfo(QStringLiteral("/usr/sbin/useradd")).isExecutable()) {
      why_ = "no useradd (Debian package passwd)";
      return;
    }
    for (const char* name : {"tcpair1", "tcpair2"}) {
      if (!::getpwnam(name)) {
        QProcess add;
        add.setProcessChannelMode(QProcess::MergedChannels);
        add.start(QStringLiteral("/usr/sbin/useradd"),
                  {QStringLiteral("-r"), QStringLiteral("-M"), QStringLiteral("-d"), QStringLiteral("/nonexistent"),
                   QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(name)});
        if (!add.waitForFinished(-1) || add.exitCode() != 0) {
          why_ = "useradd " + std::string(name) + " failed: " + add.readAll().toStdString();
          return;
        }
        made_ << QString::fromLatin1(name);
      }
      const passwd* pw = ::getpwnam(name);
      if (!pw) {
        why_ = std::string("no user ") + name;
        return;
      }
      (clerk_ ? other_ : clerk_) = pw->pw_uid;
      (clerkGroup_ ? otherGroup_ : clerkGroup_) = pw->pw_gid;
    }
  }
  ~TwoUsers() {
    for (const QString& name : made_) QProcess::execute(QStringLiteral("/usr/sbin/userdel"), {name});
    if (held_ >= 0) ::close(held_);
  }
  TwoUsers(const TwoUsers&) = delete;
  TwoUsers& operator=(const TwoUsers&) = delete;

  const std::string& why() const { return why_; }
  uid_t clerk() const { return clerk_; }
  uid_t other() const { return other_; }
  gid_t clerkGroup() const { return clerkGroup_; }
  gid_t otherGroup() const { return otherGroup_; }
  QString otherShown() const { return QStringLiteral("tcpair2, %1").arg(other_); }

  // Runs `work` as `uid` in a process of its own; answers what it wrote
  // (its text), or "<status N>" when it did not end well.
  static QString as(uid_t uid, gid_t gid, const std::function<QByteArray()>& work) {
    int out[2];
    if (::pipe(out) != 0) return QStringLiteral("<no pipe>");
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(out[0]);
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
      const QByteArray text = work();
      for (qsizetype at = 0; at < text.size();) {
        const ssize_t n = ::write(out[1], text.constData() + at, size_t(text.size() - at));
        if (n <= 0) ::_exit(3);
        at += n;
      }
      ::_exit(0);
    }
    ::close(out[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buffer, n);
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "<status " + QByteArray::number(status) + '>';
    return QString::fromUtf8(text);
  }

 private:
  std::string why_;
  int held_ = -1;
  QStringList made_;
  uid_t clerk_ = 0, other_ = 0;
  gid_t clerkGroup_ = 0, otherGroup_ = 0;
};

// "ok" or the system's error name of a call's outcome.
QByteArray outcome(int result) { return result >= 0 ? QByteArray("ok") : QByteArray(::strerrorname_np(errno)); }

// A folder open to everyone with the sticky bit (1777), as /tmp is, holding
// the clerk's earlier pair.
struct StickyFolder {
  QTemporaryDir dir;
  QString path;
  StickyFolder(const TwoUsers& users, mode_t mode = 01777) {
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    path = dir.filePath(QStringLiteral("compartilhada"));
    QDir().mkdir(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    for (const auto& [name, bytes] : {std::pair{kPair[0], kOlder}, std::pair{kPair[1], kOlderPostings}}) {
      putFile(QDir(path).filePath(name), bytes, 0644);
      give(QDir(path).filePath(name), users.clerk(), users.clerkGroup());
    }
  }
  static void give(const QString& path, uid_t uid, gid_t gid) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, gid), 0);
  }
  QString file(const QString& name) const { return QDir(path).filePath(name); }
};

// How the program records what a file holds, and a record of its lines.
QByteArray content(const QByteArray& bytes) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.constData(), size_t(bytes.size())));
  return QByteArray::number(bytes.size()) + ':' +
         QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest).toHex();
}
QByteArray summedRecord(const QList<QByteArray>& lines) {
  QByteArray text = "tcera pair 4\n";
  for (const QByteArray& line : lines) text += line + '\n';
  return text + "end " + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
}

const QString kTempA = QStringLiteral(".tcera-temp-Lancamento.xml.a1a1a1a");
const QString kTempB = QStringLiteral(".tcera-temp-Partida.xml.b2b2b2b");
const QString kRecord = QStringLiteral(".tcera-pair-r1r1r1r");

// The record of the new pair, the journal moved over the earlier one and the
// posting file waiting.
QByteArray journalMovedRecord() {
  return summedRecord({kTempA.toUtf8() + "\tLancamento.xml\t" + content(kNewJournal) + '\t' + content(kOlder),
                       kTempB.toUtf8() + "\tPartida.xml\t" + content(kNewPostings) + '\t' + content(kOlderPostings)});
}

// A folder left by a run stopped between its renames: the new journal, the
// earlier posting file, the new one waiting, and the record (`record`).
void stoppedBetweenRenames(const QString& folder, const QByteArray& record, uid_t uid = ::geteuid(),
                           gid_t gid = ::getegid()) {
  const QDir d(folder);
  putFile(d.filePath(kPair[0]), kNewJournal, 0644);
  putFile(d.filePath(kPair[1]), kOlderPostings, 0644);
  putFile(d.filePath(kTempB), kNewPostings);
  putFile(d.filePath(kRecord), record);
  for (const QString& name : {kPair[0], kPair[1], kTempB, kRecord}) StickyFolder::give(d.filePath(name), uid, gid);
}

// What the repair of `folder` raised: "(unjudged) " and the message of an
// UnjudgedPairError, the message of a MixedPairError, "(other) " and the
// message of another failure, or nothing.
QByteArray repairSaid(const QString& folder) {
  try {
    PairPlacement::recoverFolder(folder, kPair);
  } catch (const UnjudgedPairError& e) {
    return "(unjudged) " + e.message().toUtf8();
  } catch (const MixedPairError& e) {
    return e.message().toUtf8();
  } catch (const platform::InOutError& e) {
    return "(other) " + e.message().toUtf8();
  }
  return {};
}

void placePair(const QString& folder, const QByteArray& journal, const QByteArray& postings) {
  OutputFile a(QDir(folder).filePath(kPair[0])), b(QDir(folder).filePath(kPair[1]));
  a.write(journal.constData(), journal.size());
  b.write(postings.constData(), postings.size());
  a.finish();
  b.finish();
  PairPlacement::putInPlace({&a, &b});
}

// The other clerk of a shared sticky folder, while the clerk's run holds its
// lock with its record written and both files named, links the clerk's lock
// file under a record's and a temporary file's names and writes into it, and
// links the record and a temporary file: every attempt is refused, as the
// lock file is open to him for reading only and the others not at all. The
// clerk's pair goes in place whole, nothing else left.
TEST(PairPlacementSharedFolder, AnotherUserCanNeitherWriteNorLinkTheClerksLockRecordOrFiles) {
  const TwoUsers users;
  if (!users.why().empty()) GTEST_SKIP() << users.why();
  const StickyFolder folder(users);
  const QString lock = folder.file(QStringLiteral(".tcera-lock"));
  // The clerk's run stops once its record is on the disk, until the other
  // user has tried.
  int recorded[2], tried[2];
  ASSERT_EQ(::pipe(recorded), 0);
  ASSERT_EQ(::pipe(tried), 0);
  QString placed;
  std::thread clerk([&] {
    placed = TwoUsers::as(users.clerk(), users.clerkGroup(), [&]() -> QByteArray {
      struct Watch : FileSystemCalls {
        FileSystemCalls* previous = FileSystemCalls::install(this);
        int tell = -1, wait = -1;
        ~Watch() override { FileSystemCalls::install(previous); }
        void reached(Moment moment, int) override {
          if (moment != Moment::Recorded) return;
          char c = 0;
          (void)!::write(tell, "r", 1);
          (void)!::read(wait, &c, 1);
        }
      } watch;
      watch.tell = recorded[1];
      watch.wait = tried[0];
      try {
        placePair(folder.path, kNewJournal, kNewPostings);
      } catch (const platform::InOutError& e) {
        return "failed: " + e.message().toUtf8();
      }
      return "placed";
    });
  });
  char c = 0;
  QString said;
  if (::read(recorded[0], &c, 1) == 1) {
    QByteArray record, temp;
    for (const QString& name : entries(folder.path)) {
      if (name.startsWith(QStringLiteral(".tcera-pair-"))) record = QFile::encodeName(folder.file(name));
      if (name.startsWith(QStringLiteral(".tcera-temp-"))) temp = QFile::encodeName(folder.file(name));
    }
    said = QStringLiteral("lock mode %1\n").arg(modeAt(lock), 0, 8);
    said += TwoUsers::as(users.other(), users.otherGroup(), [&]() -> QByteArray {
      const QByteArray l = QFile::encodeName(lock);
      const auto in = [&](const char* name) { return QFile::encodeName(folder.file(QString::fromLatin1(name))); };
      QByteArray a;
      a += "write lock: " + outcome(::open(l.constData(), O_WRONLY | O_APPEND)) + '\n';
      a += "link lock as record: " + outcome(::link(l.constData(), in(".tcera-pair-bbbbbbb").constData())) + '\n';
      a += "link lock as temp: " +
           outcome(::link(l.constData(), in(".tcera-temp-Lancamento.xml.bbbbbbb").constData())) + '\n';
      a += "link record: " + outcome(::link(record.constData(), in(".tcera-pair-ccccccc").constData())) + '\n';
      a += "link temp: " + outcome(::link(temp.constData(), in(".tcera-temp-Partida.xml.ccccccc").constData())) + '\n';
      a += "write record: " + outcome(::open(record.constData(), O_WRONLY)) + '\n';
      a += "remove record: " + outcome(::unlink(record.constData())) + '\n';
      return a;
    });
  }
  (void)!::write(tried[1], "t", 1);
  clerk.join();
  for (const int fd : {recorded[0], recorded[1], tried[0], tried[1]}) ::close(fd);
  EXPECT_EQ(placed, QStringLiteral("placed"));
  EXPECT_EQ(said, QStringLiteral("lock mode 644\n"
                                 "write lock: EACCES\n"
                                 "link lock as record: EPERM\n"
                                 "link lock as temp: EPERM\n"
                                 "link record: EPERM\n"
                                 "link temp: EPERM\n"
                                 "write record: EACCES\n"
                                 "remove record: EPERM\n"));
  EXPECT_EQ(entries(folder.path), kPair);
  EXPECT_EQ(readBytes(folder.file(kPair[0])), kNewJournal);
  EXPECT_EQ(readBytes(folder.file(kPair[1])), kNewPostings);
}

// A record or a waiting file of the clerk's user with a second link (made
// where the system lets a link be made to any file, or by root): not the
// clerk's alone, so the repair moves, widens and removes nothing of it, and
// says so at every repair; the file elsewhere stays as it was. Once the
// other link is gone, the repair completes the pair.
TEST(PairPlacementSharedFolder, ARecordOrWaitingFileWithASecondLinkIsLeftAloneAndSaid) {
  const TwoUsers users;
  if (!users.why().empty()) GTEST_SKIP() << users.why();
  struct Case {
    const char* name;
    QString linked;  // the folder's file with a link elsewhere
    QByteArray says;
  };
  for (const Case& c : {Case{"the waiting posting file", kTempB, "tem outro nome (link)"},
                        Case{"the record", kRecord, "tem outro nome (link)"}}) {
    SCOPED_TRACE(c.name);
    const StickyFolder folder(users);
    QTemporaryDir elsewhere;
    ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755);
    stoppedBetweenRenames(folder.path, journalMovedRecord(), users.clerk(), users.clerkGroup());
    const QString outside = elsewhere.filePath(QStringLiteral("outro-nome"));
    ASSERT_TRUE(::link(QFile::encodeName(folder.file(c.linked)).constData(), QFile::encodeName(outside).constData()) ==
                0);
    const QByteArray outsideBytes = readBytes(outside);
    const QStringList before = entries(folder.path);
    QString first;
    for (int repair = 0; repair < 2; ++repair) {
      const QString said =
          TwoUsers::as(users.clerk(), users.clerkGroup(), [&] { return repairSaid(folder.path); });
      EXPECT_TRUE(said.startsWith(QStringLiteral("(unjudged) "))) << said.toStdString();
      EXPECT_TRUE(said.contains(folder.file(c.linked))) << said.toStdString();
      EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
      if (repair == 1) {
        EXPECT_EQ(said, first);
      }
      first = said;
      EXPECT_EQ(entries(folder.path), before);
      EXPECT_EQ(readBytes(folder.file(kPair[1])), kOlderPostings);
      EXPECT_EQ(readBytes(outside), outsideBytes);
      EXPECT_EQ(modeAt(outside), 0600);
    }
    ASSERT_TRUE(QFile::remove(outside));
    EXPECT_EQ(TwoUsers::as(users.clerk(), users.clerkGroup(), [&] { return repairSaid(folder.path); }), QString());
    EXPECT_EQ(entries(folder.path), kPair);
    EXPECT_EQ(readBytes(folder.file(kPair[1])), kNewPostings);
  }
}

// The other clerk's own lock file, held by his program for good: the
// clerk's run waits for it, then fails naming the lock file's owner. A lock
// file of his left with a mode that lets others write it is refused at once,
// named with its owner.
TEST(PairPlacementSharedFolder, ALockHeldByAnotherUsersProgramIsSaidWithItsOwner) {
  const TwoUsers users;
  if (!users.why().empty()) GTEST_SKIP() << users.why();
  const StickyFolder folder(users);
  const QString lock = folder.file(QStringLiteral(".tcera-lock"));
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(users.otherGroup()) != 0 || ::setuid(users.other()) != 0) ::_exit(2);
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(3);
    (void)!::write(ready[1], "r", 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const QString said = TwoUsers::as(users.clerk(), users.clerkGroup(), [&]() -> QByteArray {
    try {
      placePair(folder.path, kNewJournal, kNewPostings);
    } catch (const platform::InOutError& e) {
      return e.message().toUtf8();
    }
    return "placed";
  });
  (void)!::write(done[1], "d", 1);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(said, QStringLiteral("A pasta %1 está em uso por outra gravação dos arquivos: a trava %2, de %3, está "
                                 "tomada por outro programa; tente novamente em instantes.")
                      .arg(folder.path, lock, users.otherShown()));
  EXPECT_EQ(readBytes(folder.file(kPair[0])), kOlder);
  EXPECT_EQ(readBytes(folder.file(kPair[1])), kOlderPostings);
}

// A record of a pair whose journal had moved, cut since under its name (by
// the clerk's own tools, root, a disk losing written data): it was written
// whole before its name was given, so it was changed after it was written.
// The repair keeps it with the waiting file and says it at every repair;
// mended, the repair completes the pair; a whole run leaves a whole pair in
// the folder, the record still kept and said.
TEST(PairPlacementSharedFolder, ARecordCutAfterItsPairBeganToMoveIsKeptAndSaid) {
  const QByteArray whole = journalMovedRecord();
  const qsizetype headEnd = whole.indexOf('\n') + 1;
  const qsizetype endLine = whole.lastIndexOf("end ");
  struct Case {
    const char* name;
    QByteArray text;
    QString why;
  };
  const Case cases[] = {
      {"its end line gone", whole.left(endLine), QStringLiteral("a anotação termina antes da sua última linha")},
      {"cut to its head line", whole.left(headEnd), QStringLiteral("a anotação termina antes da sua última linha")},
      {"cut inside an entry", whole.left(headEnd + 40), QStringLiteral("a anotação termina antes da sua última linha")},
      {"cut inside its end line", whole.left(whole.size() - 20),
       QStringLiteral("a anotação termina antes da sua última linha")},
      {"emptied", QByteArray(), QStringLiteral("a anotação está vazia")},
      {"NUL bytes after its entries", whole.left(endLine) + QByteArray(80, '\0'),
       QStringLiteral("a anotação termina antes da sua última linha")},
  };
  for (const bool mendIt : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mendIt ? ", mended" : ", then a whole run"));
      QTemporaryDir dir;
      stoppedBetweenRenames(dir.path(), c.text);
      const QDir d(dir.path());
      const QStringList kept = {kRecord, kTempB, kPair[0], kPair[1]};
      QByteArray first;
      for (int repair = 0; repair < 2; ++repair) {
        const QByteArray said = repairSaid(dir.path());
        EXPECT_TRUE(said.startsWith("(unjudged) ")) << said.constData();
        EXPECT_TRUE(said.contains(QFile::encodeName(d.filePath(kRecord)))) << said.constData();
        EXPECT_TRUE(said.contains(("foi alterada depois de gravada (" + c.why + ')').toUtf8())) << said.constData();
        if (repair == 1) {
          EXPECT_EQ(said, first);
        }
        first = said;
        QStringList sorted = kept;
        sorted.sort();
        QStringList now = entries(dir.path());
        now.sort();
        EXPECT_EQ(now, sorted);
        EXPECT_EQ(readBytes(d.filePath(kPair[0])), kNewJournal);
        EXPECT_EQ(readBytes(d.filePath(kPair[1])), kOlderPostings);
        EXPECT_EQ(readBytes(d.filePath(kTempB)), kNewPostings);
      }
      if (mendIt) {
        putFile(d.filePath(kRecord), whole);
        EXPECT_EQ(repairSaid(dir.path()), QByteArray());
        EXPECT_EQ(entries(dir.path()), kPair);
        EXPECT_EQ(readBytes(d.filePath(kPair[0])), kNewJournal);
        EXPECT_EQ(readBytes(d.filePath(kPair[1])), kNewPostings);
      } else {
        placePair(dir.path(), "lancamento C", "partida C");
        EXPECT_EQ(readBytes(d.filePath(kPair[0])), QByteArray("lancamento C"));
        EXPECT_EQ(readBytes(d.filePath(kPair[1])), QByteArray("partida C"));
        EXPECT_TRUE(repairSaid(dir.path()).startsWith("(unjudged) "));
      }
    }
  }
}

// A record stopped while it was written, under the form records take while
// they are written: nothing had moved, so the repair removes it (with the
// temporary files no program writes) and says nothing. What is not this
// user's alone, or in use, under that form is left alone.
TEST(PairPlacementSharedFolder, ARecordStoppedWhileWrittenIsRemovedWithNothingMoved) {
  const QByteArray whole = summedRecord(
      {kTempA.toUtf8() + "\tLancamento.xml\t" + content(kNewJournal) + '\t' + content(kOlder),
       kTempB.toUtf8() + "\tPartida.xml\t" + content(kNewPostings) + '\t' + content(kOlderPostings)});
  const QString writing = QStringLiteral(".tcera-pair-writing-w1w1w1w");
  enum Odd { None, Held, Linked, OtherName };
  struct Case {
    const char* name;
    QByteArray text;
    Odd odd;
    bool removed;
  };
  const Case cases[] = {
      {"its entries and NUL bytes", whole.left(whole.lastIndexOf("end ")) + QByteArray(4096, '\0'), None, true},
      {"empty", QByteArray(), None, true},
      {"whole", whole, None, true},
      {"held by the program writing it", whole.left(20), Held, false},
      {"with a link elsewhere", whole.left(20), Linked, false},
      {"in another form (a longer suffix)", whole.left(20), OtherName, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir, elsewhere;
    const QDir d(dir.path());
    putFile(d.filePath(kPair[0]), kOlder, 0644);
    putFile(d.filePath(kPair[1]), kOlderPostings, 0644);
    putFile(d.filePath(kTempA), kNewJournal);
    putFile(d.filePath(kTempB), kNewPostings);
    const QString name = c.odd == OtherName ? writing + QStringLiteral("x") : writing;
    putFile(d.filePath(name), c.text);
    int held = -1;
    if (c.odd == Held) {
      held = ::open(QFile::encodeName(d.filePath(name)).constData(), O_RDONLY);
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    if (c.odd == Linked) {
      ASSERT_EQ(::link(QFile::encodeName(d.filePath(name)).constData(),
                       QFile::encodeName(elsewhere.filePath(QStringLiteral("x"))).constData()),
                0);
    }
    EXPECT_EQ(repairSaid(dir.path()), QByteArray());
    QStringList expected = kPair;
    if (!c.removed) expected << name;
    expected.sort();
    QStringList now = entries(dir.path());
    now.sort();
    EXPECT_EQ(now, expected);
    EXPECT_EQ(readBytes(d.filePath(kPair[0])), kOlder);
    EXPECT_EQ(readBytes(d.filePath(kPair[1])), kOlderPostings);
    if (!c.removed) {
      EXPECT_EQ(readBytes(d.filePath(name)), c.text);
    }
    if (held >= 0) ::close(held);
  }
}

}  // namespace
