// Files put in place together (a pair): all move or none, a program killed
// at any moment of it leaves a folder the repair makes whole, a record
// completes only its own pair, what the repair cannot judge it keeps and
// says, only files in the forms this module gives its own go, and the
// folder's lock and records are open only to those who may write the
// folder.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <chrono>
#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <xxhash.h>

#include "FaultyDisk.h"
#include "platform/testing/PrintQString.h"
#include "platform/Errors.h"
#include "platform/stop/StopRequests.h"
#include "platform/text/SystemErrors.h"
#include "platform/folder/PairPlacement.h"

using namespace platform::folder;
using namespace platform::folder::testing;

namespace {

QByteArray readBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

const QByteArray kOlder = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lista>\n  <anterior/>\n</lista>\n";

// The system's reason as the clerk reads it after the file's name.
QString systemReason(int error) { return platform::text::systemErrorText(error); }

TEST(PairPlacement, FilesPutInPlaceTogetherAllMoveOrNone) {
  QTemporaryDir dir;
  const QString lancamento = dir.filePath(QStringLiteral("Lancamento.xml"));
  const QString partida = dir.filePath(QStringLiteral("Partida.xml"));
  {
    QFile f(lancamento);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kOlder);
  }
  // A folder where the second file should go is found before the first moves.
  ASSERT_TRUE(QDir().mkpath(partida));
  {
    OutputFile a(lancamento), b(partida);
    a.write("novo", 4);
    b.write("nova", 4);
    a.finish();
    b.finish();
    try {
      PairPlacement::putInPlace({&a, &b});
      ADD_FAILURE() << "no failure";
    } catch (const platform::InOutError& e) {
      EXPECT_TRUE(e.message().contains(partida));
      EXPECT_TRUE(e.message().endsWith(systemReason(EISDIR)));
    }
    EXPECT_FALSE(a.placed());
  }
  EXPECT_EQ(readBytes(lancamento), kOlder);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList{QStringLiteral("Lancamento.xml")});

  // With room for both, both move; an unfinished file moves nothing.
  ASSERT_TRUE(QDir(partida).removeRecursively());
  {
    OutputFile a(lancamento), b(partida);
    a.write("novo", 4);
    b.write("nova", 4);
    a.finish();
    EXPECT_THROW(PairPlacement::putInPlace({&a, &b}), platform::InOutError);
  }
  EXPECT_EQ(readBytes(lancamento), kOlder);
  {
    OutputFile a(lancamento), b(partida);
    a.write("novo", 4);
    b.write("nova", 4);
    a.finish();
    b.finish();
    PairPlacement::putInPlace({&a, &b});
  }
  EXPECT_EQ(readBytes(lancamento), QByteArray("novo"));
  EXPECT_EQ(readBytes(partida), QByteArray("nova"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}));
}

// A program stopped with SIGKILL at one moment of putting a pair in place.
class StopAt : public FileSystemCalls {
 public:
  StopAt(Moment moment, int file, bool unnamed)
      : moment_(moment), file_(file), unnamed_(unnamed), previous_(FileSystemCalls::install(this)) {}
  ~StopAt() override { FileSystemCalls::install(previous_); }
  void reached(Moment moment, int file) override {
    if (moment == moment_ && file == file_) ::raise(SIGKILL);
  }
  bool unnamedFiles() override { return unnamed_ && FileSystemCalls::unnamedFiles(); }

 private:
  Moment moment_;
  int file_;
  bool unnamed_;
  FileSystemCalls* previous_;
};

const QByteArray kOlderPostings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lista>\n  <partida/>\n</lista>\n";
const QStringList kPair = {QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")};

void putFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList hiddenAndVisible(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A new pair ("novo..."/"nova...") put in place over the older one.
void placePair(const QString& folder, const QByteArray& journal, const QByteArray& postings) {
  OutputFile a(QDir(folder).filePath(QStringLiteral("Lancamento.xml")));
  OutputFile b(QDir(folder).filePath(QStringLiteral("Partida.xml")));
  a.write(journal.constData(), journal.size());
  b.write(postings.constData(), postings.size());
  a.finish();
  b.finish();
  PairPlacement::putInPlace({&a, &b});
}
void placeNewPair(const QString& folder) { placePair(folder, "novo lancamento", "nova partida"); }

// Files of two folders handed to one placement are a mistake of the
// module's own calls: said as such, naming both files, never as a reason of
// the system's; nothing moves and no temporary file stays in either folder.
TEST(PairPlacement, FilesOfTwoFoldersAreTheModulesOwnMistake) {
  QTemporaryDir one, other;
  const QString lancamento = one.filePath(QStringLiteral("Lancamento.xml"));
  const QString partida = other.filePath(QStringLiteral("Partida.xml"));
  putFile(lancamento, kOlder);
  putFile(partida, kOlderPostings);
  {
    OutputFile a(lancamento), b(partida);
    a.write("novo", 4);
    b.write("nova", 4);
    a.finish();
    b.finish();
    try {
      PairPlacement::putInPlace({&a, &b});
      ADD_FAILURE() << "no failure";
    } catch (const PlacementError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("Erro interno do módulo: %1 e %2 não estão na mesma pasta, e só arquivos de "
                                            "uma mesma pasta são gravados juntos.")
                                 .arg(lancamento, partida));
      EXPECT_TRUE(e.moved().isEmpty());
    }
  }
  EXPECT_EQ(readBytes(lancamento), kOlder);
  EXPECT_EQ(readBytes(partida), kOlderPostings);
  EXPECT_EQ(hiddenAndVisible(one.path()), QStringList{QStringLiteral("Lancamento.xml")});
  EXPECT_EQ(hiddenAndVisible(other.path()), QStringList{QStringLiteral("Partida.xml")});
}

// A link at a target's name, whatever it names (a folder too), is replaced
// by the rename: the pair goes in place, and what the link named stays as
// it was.
TEST(PairPlacement, ALinkAtATargetsNameIsReplacedNotFollowed) {
  QTemporaryDir dir, elsewhere;
  const QString partida = dir.filePath(QStringLiteral("Partida.xml"));
  ASSERT_TRUE(QFile::link(elsewhere.path(), partida));
  putFile(elsewhere.filePath(QStringLiteral("nota")), "x");
  OutputFile a(dir.filePath(QStringLiteral("Lancamento.xml"))), b(partida);
  a.write("novo", 4);
  b.write("nova", 4);
  a.finish();
  b.finish();
  PairPlacement::putInPlace({&a, &b});
  EXPECT_FALSE(QFileInfo(partida).isSymLink());
  EXPECT_EQ(readBytes(partida), QByteArray("nova"));
  EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Lancamento.xml"))), QByteArray("novo"));
  EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{QStringLiteral("nota")});
}

// Puts a new pair ("novo..."/"nova...") in place in a child process that is
// killed at `moment`; answers true when it was.
bool killedWhilePlacing(const QString& folder, FileSystemCalls::Moment moment, int file, bool unnamed) {
  const pid_t child = ::fork();
  if (child == 0) {
    StopAt stop(moment, file, unnamed);
    placeNewPair(folder);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A folder on another file system: new device and inode numbers for the
// files copied there. Empty when this machine has none beside the temporary
// folder's.
QString otherFileSystem() {
  struct stat temp, other;
  if (::stat(QFile::encodeName(QDir::tempPath()).constData(), &temp) != 0) return {};
  for (const char* place : {"/dev/shm", "/run/shm", "/run/user"}) {
    if (::stat(place, &other) == 0 && S_ISDIR(other.st_mode) && other.st_dev != temp.st_dev &&
        ::access(place, W_OK) == 0)
      return QString::fromLatin1(place);
  }
  return {};
}

// `folder` copied with its times, modes and owners (cp -a) into `into`,
// as a clerk copies a folder to another disk; answers the copy's path.
QString copiedWithItsTimes(const QString& folder, const QString& into) {
  const QString copy = QDir(into).filePath(QStringLiteral("copia"));
  const QByteArray command = "cp -a '" + QFile::encodeName(folder) + "' '" + QFile::encodeName(copy) + "'";
  EXPECT_EQ(std::system(command.constData()), 0) << command.constData();
  return copy;
}

// Killed at each moment of putting the pair in place, from the first file's
// name to the folder's last sync, the program leaves a folder that the next
// recovery makes hold the older pair or the new one, in silence, with
// nothing else beside them (a record killed while it was written too),
// there and in a copy of the folder made with its times on another file
// system (new device and inode numbers).
// Killed between the two renames it leaves a new journal file beside the
// older posting file: the recovery completes the pair.
TEST(PairPlacement, AProgramKilledWhilePuttingAPairInPlaceLeavesAFolderTheRecoveryMakesWhole) {
  using M = FileSystemCalls::Moment;
  struct Case {
    const char* name;
    M moment;
    int file;
    bool mixedBefore;  // the new journal file beside the older posting file
    bool newAfter;     // the new pair after the recovery (else the older)
  };
  const Case cases[] = {{"first file named", M::FileNamed, 0, false, false},
                        {"second file named", M::FileNamed, 1, false, false},
                        {"files named", M::Named, -1, false, false},
                        {"record made under its in-writing name", M::RecordMade, -1, false, false},
                        {"record written", M::RecordWritten, -1, false, false},
                        {"record synced", M::RecordSynced, -1, false, false},
                        {"record given its name", M::RecordNamed, -1, false, true},
                        {"record on the disk", M::Recorded, -1, false, true},
                        {"between the renames", M::Moved, 0, true, true},
                        {"both moved", M::Moved, 1, false, true},
                        {"folder synced after the renames", M::Synced, -1, false, true},
                        {"record removed", M::Done, -1, false, true}};
  const QString otherDisk = otherFileSystem();
  if (otherDisk.isEmpty()) ADD_FAILURE() << "no second file system beside " << QDir::tempPath().toStdString();
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (unnamed ? " (unnamed)" : " (named)"));
      QTemporaryDir dir;
      const QString lancamento = dir.filePath(QStringLiteral("Lancamento.xml"));
      const QString partida = dir.filePath(QStringLiteral("Partida.xml"));
      putFile(lancamento, kOlder);
      putFile(partida, kOlderPostings);
      ASSERT_TRUE(killedWhilePlacing(dir.path(), c.moment, c.file, unnamed));
      if (c.mixedBefore) {
        EXPECT_EQ(readBytes(lancamento), QByteArray("novo lancamento"));
        EXPECT_EQ(readBytes(partida), kOlderPostings);
      }
      QTemporaryDir copyDir(otherDisk + QStringLiteral("/tcera-copia-XXXXXX"));
      QStringList folders = {dir.path()};
      if (!otherDisk.isEmpty()) folders << copiedWithItsTimes(dir.path(), copyDir.path());
      for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        PairPlacement::recoverFolder(folder, kPair);
        EXPECT_EQ(hiddenAndVisible(folder), kPair);
        EXPECT_EQ(readBytes(QDir(folder).filePath(kPair[0])), c.newAfter ? QByteArray("novo lancamento") : kOlder);
        EXPECT_EQ(readBytes(QDir(folder).filePath(kPair[1])), c.newAfter ? QByteArray("nova partida") : kOlderPostings);
      }
    }
  }
}

// How the program records what a file holds: its size and its XXH3 128-bit
// digest; "-" when nothing is there.
QByteArray content(const QByteArray& bytes) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.constData(), size_t(bytes.size())));
  return QByteArray::number(bytes.size()) + ':' +
         QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest).toHex();
}
QByteArray contentAt(const QString& path) { return QFileInfo::exists(path) ? content(readBytes(path)) : "-"; }

// A record of a pair as the program writes it: its head line, its lines
// and, last, the checksum of every line before.
QByteArray summedRecord(const QList<QByteArray>& entries) {
  QByteArray text = "tcera pair 4\n";
  for (const QByteArray& e : entries) text += e + '\n';
  return text + "end " + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
}

// A record's line of a temporary file in `folder` not yet moved (its
// content, and what its target holds), or of one already moved (the
// target's content, which is now that file's, over `earlier`).
QByteArray waiting(const QDir& folder, const QString& temp, const QString& target) {
  const QByteArray file = contentAt(folder.filePath(temp));
  return temp.toUtf8() + '\t' + target.toUtf8() + '\t' + (file == "-" ? content("nova partida") : file) + '\t' +
         contentAt(folder.filePath(target));
}
QByteArray moved(const QDir& folder, const QString& temp, const QString& target, const QByteArray& earlier) {
  return temp.toUtf8() + '\t' + target.toUtf8() + '\t' + contentAt(folder.filePath(target)) + '\t' + content(earlier);
}

// A FIFO, a socket or a directory at `path`.
void makeFifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); }
void makeSocket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  ASSERT_LT(size_t(p.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}
void makeFolder(const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }
// The file given to another user (the tests run as root, or these rows are
// skipped).
constexpr uid_t kOtherUser = 54321;
void giveAway(const QString& path) { ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0); }

// What `work` raised: "(unjudged) " and the message of an
// UnjudgedPairError, the message of a MixedPairError, "(not a mixed pair) "
// and the message of another failure, or nothing. Run as `uid` in a process
// of its own when that is not this process's user.
QString failureOf(const std::function<void()>& work, uid_t uid = ::geteuid()) {
  const auto said = [&]() -> QString {
    try {
      work();
    } catch (const UnjudgedPairError& e) {
      return QStringLiteral("(unjudged) ") + e.message();
    } catch (const MixedPairError& e) {
      return e.message();
    } catch (const platform::InOutError& e) {
      return QStringLiteral("(not a mixed pair) ") + e.message();
    }
    return {};
  };
  if (uid == ::geteuid()) return said();
  QTemporaryDir dir;
  EXPECT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
  const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("falha")));
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    const QByteArray text = said().toUtf8();
    FILE* f = std::fopen(out.constData(), "wb");
    if (!f || std::fwrite(text.constData(), 1, size_t(text.size()), f) != size_t(text.size())) ::_exit(3);
    std::fclose(f);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return QString::fromUtf8(readBytes(QFile::decodeName(out)));
}

// The name of the file open as `fd`.
QByteArray openName(int fd) {
  char name[PATH_MAX];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
  return n > 0 ? QByteArray(name, n) : QByteArray();
}

// Reads of one file of the folder that meet an input/output error (or
// during which the file's times change, as another program's write would
// change them), and syncs of the folder's entries that fail, while the
// object lives.
struct ReadAndSyncFaults : FileSystemCalls {
  FileSystemCalls* previous = FileSystemCalls::install(this);
  QByteArray failingRead;  // the file's name; empty: none
  bool changedWhileRead = false;  // instead of failing
  bool folderSyncFails = false;
  int reads = 0;
  ~ReadAndSyncFaults() override { FileSystemCalls::install(previous); }
  ssize_t pread(int fd, void* data, size_t size, off_t at) override {
    if (!failingRead.isEmpty() && openName(fd).endsWith('/' + failingRead)) {
      ++reads;
      if (changedWhileRead) {
        const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
        ::futimens(fd, now);
      } else {
        errno = EIO;
        return -1;
      }
    }
    return FileSystemCalls::pread(fd, data, size, at);
  }
  int syncFolder(int fd) override {
    if (folderSyncFails) {
      errno = EIO;
      return -1;
    }
    return FileSystemCalls::syncFolder(fd);
  }
};

// Folders as a stopped program (or anything else) may leave them, repaired
// where they are and again after a copy with their times to another file
// system, with the same outcome: the recovery completes a record of its own
// pair while every target holds its new file or the one it held, removes a
// record with its temporary files when nothing of it is in place or every
// target was replaced since, removes a record written only in part (a
// prefix of one without its end line: no rename had started), says at
// every repair when new files stay beside others or a target changed beside
// one untouched or moved (and keeps the record to say it again), keeps and
// says whatever it cannot judge (a file it cannot read, a record in use, of
// another format, or written whole and changed since, by a single byte
// too: nothing of it moves or goes, every temporary file stays), removes
// the temporary files nobody writes, and leaves alone what is not this
// module's (a file not named exactly as a record is, whatever it holds),
// not this user's or no regular file; no record makes it touch another
// file, and none makes it wait. A record goes only after a sync of the folder. Another pair put in
// place afterwards ends the marks of new files beside others, and leaves
// what could not be judged.
TEST(PairPlacement, TheRecoveryCompletesOrUndoesARecordAndRemovesOnlyUnusedTemporaryFiles) {
  const QByteArray newJournal = "novo lancamento", newPostings = "nova partida";
  const QByteArray otherJournal = "lancamento de outra gravacao", otherPostings = "partida de outra gravacao";
  const QString tempA = QStringLiteral(".tcera-temp-Lancamento.xml.a1a1a1a");
  const QString tempB = QStringLiteral(".tcera-temp-Partida.xml.b2b2b2b");
  const QString journal = QStringLiteral("Lancamento.xml"), postings = QStringLiteral("Partida.xml");
  const QString recordName = QStringLiteral(".tcera-pair-r1r1r1r");
  using Odd = std::function<void(const QDir&)>;
  using Record = std::function<QByteArray(const QDir&)>;
  // The record of both files, the first `movedFiles` of them already moved.
  const auto pairRecord = [&](int movedFiles) {
    return [=](const QDir& d) {
      return summedRecord({movedFiles > 0 ? moved(d, tempA, journal, kOlder) : waiting(d, tempA, journal),
                           movedFiles > 1 ? moved(d, tempB, postings, kOlderPostings) : waiting(d, tempB, postings)});
    };
  };
  struct Case {
    const char* name;
    Record record;           // empty: no record
    bool tempA, tempB;       // temporary files present (whole)
    bool shortB;             // the posting one shorter than recorded
    int moved;               // files already renamed
    QByteArray journal, postings;  // the pair afterwards
    Odd odd = {};            // what else is made of the folder's files (after the record)
    QStringList kept = {};   // hidden names of the case left alone
    bool otherUser = false;  // needs files of another user
    QStringList says = {};   // in the failure the recovery raises, "%1" the folder (none when empty)
    QByteArray failingRead = {};   // a file whose reads fail (input/output error) at the repairs and the pair
    bool folderSyncFails = false;  // every sync of the folder's entries fails at the repairs
    bool asOwner = false;          // the folder given to another user, who repairs it and puts the pair
    bool recordHeld = false;       // the record locked by another program
    std::optional<QStringList> afterPair = {};  // hidden names left by another pair (none given: `kept`)
    bool changedWhileRead = false;  // the file of `failingRead` changes while it is read instead
  };
  // Another program's pair put in place over the folder's files.
  const Odd anotherPair = [&](const QDir& d) {
    ASSERT_TRUE(QFile::remove(d.filePath(journal)) && QFile::remove(d.filePath(postings)));
    putFile(d.filePath(journal), otherJournal);
    putFile(d.filePath(postings), otherPostings);
  };
  const QStringList halfPair = {QStringLiteral("gere os arquivos novamente"), QStringLiteral("%1/Lancamento.xml novo"),
                                QStringLiteral("%1/Partida.xml anterior"), QStringLiteral("%1/.tcera-pair-r1r1r1r")};
  // A record written whole and changed since: nothing of it moves or goes,
  // every temporary file of the targets stays, and every repair says why.
  const QStringList keptWhole = {recordName, tempA, tempB};
  const auto changedSays = [](const QString& why) {
    return QStringList{QStringLiteral("(unjudged) "), QStringLiteral("%1/.tcera-pair-r1r1r1r"),
                       QStringLiteral("foi alterada depois de gravada (") + why + ')',
                       QStringLiteral("confira Lancamento.xml e Partida.xml e remova a anotação")};
  };
  const QString otherTarget = QStringLiteral("\", que não é Lancamento.xml nem Partida.xml");
  // A whole record (of both files, the journal moved) with one byte changed
  // at `at` (counted from its end when negative).
  const auto changedByOneByte = [&](std::function<qsizetype(const QByteArray&)> at) {
    return [=](const QDir& d) {
      QByteArray text = pairRecord(1)(d);
      char& c = text[at(text)];
      c = c == '0' ? '1' : '0';
      return text;
    };
  };
  // A whole record of both files, nothing moved, cut after `keep` bytes
  // (counted from its end when negative).
  const auto cut = [&](qsizetype keep) {
    return [=](const QDir& d) {
      const QByteArray text = pairRecord(0)(d);
      return text.left(keep >= 0 ? keep : text.size() + keep);
    };
  };
  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath(QStringLiteral("registro"));
  const QByteArray outsideText =
      summedRecord({".tcera-temp-Lancamento.xml.a1a1a1a\tLancamento.xml\t" + content(newJournal) + "\t-"});
  putFile(outside, outsideText);
  const Case cases[] = {
      {"record whole, nothing moved", pairRecord(0), true, true, false, 0, newJournal, newPostings},
      {"record whole, journal moved", pairRecord(1), false, true, false, 1, newJournal, newPostings},
      {"record whole, all moved", pairRecord(2), false, false, false, 2, newJournal, newPostings},
      {"journal moved, its new content the same as before",
       [&](const QDir& d) {
         return summedRecord({tempA.toUtf8() + '\t' + journal.toUtf8() + '\t' + content(kOlder) + '\t' + content(kOlder),
                              waiting(d, tempB, postings)});
       },
       false, true, false, 0, kOlder, newPostings},
      {"record cut to its first entry", [&](const QDir& d) { return "tcera pair 4\n" + waiting(d, tempA, journal) + '\n'; },
       true, true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false, changedSays(QStringLiteral("a anotação termina antes da sua última linha"))},
      {"record without its end",
       [&](const QDir& d) { return pairRecord(0)(d).left(pairRecord(0)(d).lastIndexOf("end ")); }, true, true, false,
       0, kOlder, kOlderPostings, {}, keptWhole, false, changedSays(QStringLiteral("a anotação termina antes da sua última linha"))},
      {"record changed",
       [&](const QDir& d) {
         return pairRecord(0)(d).replace("\t" + content(newPostings) + "\t", "\t" + content("nova partida!") + "\t");
       },
       true, true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false,
       changedSays(QStringLiteral("a soma de verificação da última linha não confere com as linhas anteriores"))},
      {"a whole record changed by one byte in a temporary file's name, the journal moved",
       changedByOneByte([&](const QByteArray& text) { return text.indexOf(tempB.toUtf8()) + tempB.size() - 1; }),
       false, true, false, 1, newJournal, kOlderPostings, {}, {recordName, tempB}, false,
       changedSays(QStringLiteral("a soma de verificação da última linha não confere com as linhas anteriores"))},
      {"a whole record changed by one byte in its end line, the journal moved",
       changedByOneByte([](const QByteArray& text) { return text.size() - 2; }), false, true, false, 1, newJournal,
       kOlderPostings, {}, {recordName, tempB}, false,
       changedSays(QStringLiteral("a soma de verificação da última linha não confere com as linhas anteriores"))},
      {"a whole record with a line after its end, the journal moved",
       [&](const QDir& d) { return pairRecord(1)(d) + "x\n"; }, false, true, false, 1, newJournal, kOlderPostings, {},
       {recordName, tempB}, false, changedSays(QStringLiteral("há texto depois da última linha"))},
      {"a whole record with a byte appended after its end, the journal moved",
       [&](const QDir& d) { return pairRecord(1)(d) + "x"; }, false, true, false, 1, newJournal, kOlderPostings, {},
       {recordName, tempB}, false, changedSays(QStringLiteral("há texto depois da última linha"))},
      {"a whole record of another pair of files",
       [&](const QDir&) {
         return summedRecord({".tcera-temp-Empenho.xml.c3c3c3c\tEmpenho.xml\t" + content(newJournal) + "\t-",
                              ".tcera-temp-Liquidacao.xml.d4d4d4d\tLiquidacao.xml\t" + content(newPostings) + "\t-"});
       },
       true, true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false,
       changedSays(QStringLiteral("ela nomeia \"Empenho.xml") + otherTarget)},
      {"a record emptied", [](const QDir&) { return QByteArray(); }, true, true, false, 0, kOlder, kOlderPostings, {},
       keptWhole, false, changedSays(QStringLiteral("a anotação está vazia"))},
      {"a record cut in its head line", cut(8), true, true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false,
       changedSays(QStringLiteral("a anotação termina antes da sua última linha"))},
      {"a record cut in a temporary file's name", cut(20), true, true, false, 0, kOlder, kOlderPostings, {},
       keptWhole, false, changedSays(QStringLiteral("a anotação termina antes da sua última linha"))},
      {"a record cut in a file's content", [&](const QDir& d) { return cut(pairRecord(0)(d).indexOf(':') + 5)(d); },
       true, true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false, changedSays(QStringLiteral("a anotação termina antes da sua última linha"))},
      {"a record cut in its end line", cut(-20), true, true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false,
       changedSays(QStringLiteral("a anotação termina antes da sua última linha"))},
      {"a record whole but for its last line end", cut(-1), true, true, false, 0, kOlder, kOlderPostings, {},
       keptWhole, false, changedSays(QStringLiteral("a anotação termina antes da sua última linha"))},
      {"a record cut in its end line, a digit of it changed",
       [&](const QDir& d) {
         QByteArray text = cut(-20)(d);
         char& c = text[text.size() - 1];
         c = c == '0' ? '1' : '0';
         return text;
       },
       true, true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false,
       changedSays(QStringLiteral("a anotação termina antes da sua última linha"))},
      {"a record cut, a line of another form before its cut",
       [&](const QDir& d) { return "tcera pair 4\nnotas\n" + waiting(d, tempA, journal).left(10); }, true, true,
       false, 0, kOlder, kOlderPostings, {}, keptWhole, false,
       changedSays(QStringLiteral("a linha 2 não é a de um arquivo"))},
      {"a record that does not begin as one", [](const QDir&) { return QByteArray("notas do escritório\n"); }, true,
       true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false,
       changedSays(QStringLiteral("ela não começa como uma anotação"))},
      {"a temporary file cut short", pairRecord(0), true, true, true, 0, kOlder, kOlderPostings},
      {"a temporary file missing", pairRecord(0), true, false, false, 0, kOlder, kOlderPostings},
      {"a record naming a file outside",
       [&](const QDir& d) {
         return summedRecord(
             {waiting(d, tempA, journal), ".tcera-temp-x.c3c3c3c\t../Partida.xml\t" + content(newPostings) + "\t-"});
       },
       true, true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false,
       changedSays(QStringLiteral("ela nomeia \"../Partida.xml") + otherTarget)},
      {"temporary files without record", {}, true, true, false, 0, kOlder, kOlderPostings},
      {"a record naming the configuration",
       [&](const QDir& d) {
         return summedRecord({".tcera-temp-Lancamento.xml.a1a1a1a\tVELQ.INI\t" + content(newJournal) + "\t-",
                              waiting(d, tempB, postings)});
       },
       true, true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false,
       changedSays(QStringLiteral("ela nomeia \"VELQ.INI") + otherTarget)},
      {"a record naming a hidden file of the user",
       [&](const QDir& d) {
         return summedRecord(
             {waiting(d, tempA, journal), ".tcera-temp-Partida.xml.b2b2b2b\t.bashrc\t" + content(newPostings) + "\t-"});
       },
       true, true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false,
       changedSays(QStringLiteral("ela nomeia \".bashrc") + otherTarget)},
      {"a temporary file of another target's form",
       [&](const QDir& d) { return summedRecord({waiting(d, tempB, journal)}); }, true, true, false, 0, kOlder,
       kOlderPostings, {}, keptWhole, false, changedSays(QStringLiteral("a linha 2 não é a de um arquivo"))},
      {"one target twice",
       [&](const QDir& d) { return summedRecord({waiting(d, tempA, journal), waiting(d, tempA, journal)}); }, true,
       true, false, 0, kOlder, kOlderPostings, {}, keptWhole, false,
       changedSays(QStringLiteral("ela nomeia Lancamento.xml duas vezes"))},
      {"a stale record: journal moved, then another pair put in place", pairRecord(1), false, true, false, 1,
       otherJournal, otherPostings, anotherPair},
      {"a stale record: nothing moved, then another pair put in place", pairRecord(0), true, true, false, 0,
       otherJournal, otherPostings, anotherPair},
      {"nothing moved, then the posting file replaced beside the untouched journal", pairRecord(0), true, true, false,
       0, kOlder, otherPostings, [&](const QDir& d) { putFile(d.filePath(postings), otherPostings); },
       {recordName, tempA, tempB}, false,
       {QStringLiteral("%1/Lancamento.xml anterior"), QStringLiteral("%1/Partida.xml diferente do novo e do anterior"),
        QStringLiteral("%1/.tcera-pair-r1r1r1r")},
       {}, false, false, false, QStringList{}},
      {"the moved journal changed in place (as long, a nanosecond later) beside the untouched posting file",
       pairRecord(1), false, true, false, 1, "NOVO LANCAMENTO", kOlderPostings,
       [&](const QDir& d) {
         const QByteArray path = QFile::encodeName(d.filePath(journal));
         struct stat st;
         ASSERT_EQ(::stat(path.constData(), &st), 0);
         putFile(d.filePath(journal), "NOVO LANCAMENTO");
         timespec times[2] = {st.st_atim, st.st_mtim};
         times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
         ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
       },
       {recordName, tempB}, false,
       {QStringLiteral("%1/Lancamento.xml diferente do novo e do anterior"), QStringLiteral("%1/Partida.xml anterior"),
        QStringLiteral("a anotação foi mantida")},
       {}, false, false, false, QStringList{}},
      {"the moved journal unreadable at the repair (mode 000)", pairRecord(1), false, true, false, 1, newJournal,
       kOlderPostings,
       [&](const QDir& d) { ASSERT_EQ(::chmod(QFile::encodeName(d.filePath(journal)).constData(), 0), 0); },
       {recordName, tempB}, true,
       {QStringLiteral("(unjudged) "), QStringLiteral("%1/.tcera-pair-r1r1r1r"),
        QStringLiteral("%1/Lancamento.xml: ") + systemReason(EACCES),
        QStringLiteral("Nenhum arquivo da pasta foi movido ou removido")},
       {}, false, true},
      {"the moved journal's read fails", pairRecord(1), false, true, false, 1, newJournal, kOlderPostings, {},
       {recordName, tempB}, false,
       {QStringLiteral("(unjudged) "), QStringLiteral("%1/.tcera-pair-r1r1r1r"),
        QStringLiteral("%1/Lancamento.xml: ") + systemReason(EIO)},
       "Lancamento.xml"},
      {"the moved journal changes while it is read", pairRecord(1), false, true, false, 1, newJournal, kOlderPostings,
       {}, {recordName, tempB}, false,
       {QStringLiteral("(unjudged) "), QStringLiteral("%1/Lancamento.xml: o arquivo mudou enquanto era lido")},
       "Lancamento.xml", false, false, false, {}, true},
      {"the waiting posting file's read fails", pairRecord(1), false, true, false, 1, newJournal, kOlderPostings, {},
       {recordName, tempB}, false,
       {QStringLiteral("(unjudged) "), QStringLiteral("%1/.tcera-temp-Partida.xml.b2b2b2b: ") + systemReason(EIO)},
       tempB.toUtf8()},
      {"a record held by another program, the journal moved", pairRecord(1), false, true, false, 1, newJournal,
       kOlderPostings, {}, {recordName, tempB}, false,
       {QStringLiteral("(unjudged) "), QStringLiteral("%1/.tcera-pair-r1r1r1r"),
        QStringLiteral("em uso por outro programa")},
       {}, false, false, true},
      {"a record of the earlier format beside its temporary file, the journal moved",
       [&](const QDir&) {
         return QByteArray("tcera pair 3\n") + tempB.toUtf8() + "\tPartida.xml\t1f2e3d4c\nend 5a6b7c\n";
       },
       false, true, false, 1, newJournal, kOlderPostings, {}, {recordName, tempB}, false,
       {QStringLiteral("(unjudged) "), QStringLiteral("%1/.tcera-pair-r1r1r1r"), QStringLiteral("\"tcera pair 3\""),
        QStringLiteral("Lancamento.xml e Partida.xml")}},
      {"a run ended after both renames and before its sync: the folder's sync fails at the repair", pairRecord(2),
       false, false, false, 2, newJournal, newPostings, {}, {recordName}, false, {}, {}, true, false, false,
       QStringList{}},
      {"journal moved, the posting file since gone", pairRecord(1), false, true, false, 1, newJournal, kOlderPostings,
       [&](const QDir& d) { ASSERT_TRUE(QFile::remove(d.filePath(tempB))); }, {recordName}, false, halfPair, {}, false,
       false, false, QStringList{}},
      {"journal moved, the posting file since cut short", pairRecord(1), false, true, true, 1, newJournal,
       kOlderPostings, {}, {recordName}, false, halfPair, {}, false, false, false, QStringList{}},
      {"journal moved, then the posting file replaced", pairRecord(1), false, true, false, 1, newJournal,
       otherPostings, [&](const QDir& d) { putFile(d.filePath(postings), otherPostings); }, {recordName, tempB}, false,
       {QStringLiteral("%1/Lancamento.xml novo"), QStringLiteral("%1/Partida.xml diferente do novo e do anterior"),
        QStringLiteral("a anotação foi mantida"), QStringLiteral("%1/.tcera-pair-r1r1r1r")},
       {}, false, false, false, QStringList{}},
      {"a temporary file of another user", pairRecord(0), true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { giveAway(d.filePath(tempB)); }, {tempB}, true},
      {"a record of another user", pairRecord(0), true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { giveAway(d.filePath(recordName)); }, {recordName}, true},
      {"a record that is a link", {}, true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { ASSERT_TRUE(QFile::link(outside, d.filePath(recordName))); }, {recordName}},
      {"a temporary file that is a link", pairRecord(0), true, false, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) {
         putFile(elsewhere.filePath(tempB), newPostings);
         ASSERT_TRUE(QFile::link(elsewhere.filePath(tempB), d.filePath(tempB)));
       },
       {tempB}},
      {"a record that is a FIFO", {}, true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeFifo(d.filePath(recordName)); }, {recordName}},
      {"a temporary file that is a FIFO", pairRecord(0), true, false, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeFifo(d.filePath(tempB)); }, {tempB}},
      {"a record that is a socket", {}, true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeSocket(d.filePath(recordName)); }, {recordName}},
      {"a temporary file that is a socket", pairRecord(0), true, false, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeSocket(d.filePath(tempB)); }, {tempB}},
      {"a record that is a folder", {}, true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeFolder(d.filePath(recordName)); }},
      {"a temporary file that is a folder", pairRecord(0), true, false, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeFolder(d.filePath(tempB)); }},
  };
  // The user's own files, however like this module's they are named: none
  // goes, at a repair or at any other time.
  const QList<std::pair<QString, QByteArray>> own = {
      {QStringLiteral(".Partida.xml.1z141z3"), "x"},    {QStringLiteral(".Lancamento.xml.a0b1c2"), "x"},
      {QStringLiteral(".Lancamento.xml.backup"), "x"},  {QStringLiteral(".Partida.xml.janeiro"), "x"},
      {QStringLiteral(".Lancamento.xml.2024jan"), "x"}, {QStringLiteral(".Partida.xml.copia1"), "x"},
      {QStringLiteral(".Partida.xml.bak-1"), "x"},      {QStringLiteral(".Lancamento.xml.old"), "x"},
      {QStringLiteral(".Partida.xml.bak2"), "x"},       {QStringLiteral(".tcera-notes"), "x"},
      {QStringLiteral(".tcera-pair-notes"), "notas do escritório\n"},
      // Headed as a record, in names that are not a record's: another
      // length, capitals.
      {QStringLiteral(".tcera-pair-headed"), "tcera pair 4\nnotas do escritório\nmais notas\n"},
      {QStringLiteral(".tcera-pair-notas012"), "tcera pair 4\n"},
      {QStringLiteral(".tcera-pair-NOTAS01"), "tcera pair 4\n"},
      {QStringLiteral(".tcera-temp-Partida.xml.b2"), "x"},
      {QStringLiteral(".tcera-temp-Lancamento.xml.copia001"), "x"},
      {QStringLiteral(".outro"), "x"},                  {QStringLiteral("VELQ.INI"), "ini"},
      {QStringLiteral(".bashrc"), "rc"}};
  const QString otherDisk = otherFileSystem();
  if (otherDisk.isEmpty()) ADD_FAILURE() << "no second file system beside " << QDir::tempPath().toStdString();
  for (const bool copied : {false, true}) {
    if (copied && otherDisk.isEmpty()) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (copied ? " (copied to another file system)" : ""));
      if (c.otherUser && ::geteuid() != 0) {
        ADD_FAILURE() << "files of another user need root; row not run";
        continue;
      }
      QTemporaryDir made, copyDir(otherDisk + QStringLiteral("/tcera-copia-XXXXXX"));
      {
        const QDir d(made.path());
        putFile(d.filePath(journal), c.moved > 0 ? newJournal : kOlder);
        putFile(d.filePath(postings), c.moved > 1 ? newPostings : kOlderPostings);
        if (c.tempA) putFile(d.filePath(tempA), newJournal);
        if (c.tempB) putFile(d.filePath(tempB), newPostings);
        if (c.record) {
          putFile(d.filePath(recordName), c.record(d));
          ASSERT_EQ(::chmod(QFile::encodeName(d.filePath(recordName)).constData(), 0600), 0);
        }
        if (c.shortB) putFile(d.filePath(tempB), newPostings.left(5));
        if (c.odd) c.odd(d);
        for (const auto& [name, bytes] : own) putFile(d.filePath(name), bytes);
      }
      const QString folder = copied ? copiedWithItsTimes(made.path(), copyDir.path()) : made.path();
      const QDir d(folder);
      // The folder's user, who repairs it and puts the next pair there.
      uid_t user = ::geteuid();
      if (c.asOwner) {
        user = kOtherUser;
        for (const QString& place : {made.path(), copyDir.path()})
          ASSERT_EQ(::chmod(QFile::encodeName(place).constData(), 0755), 0);
        giveAway(folder);
        for (const QString& name : d.entryList(QDir::Files | QDir::Hidden | QDir::System)) giveAway(d.filePath(name));
      }
      int held = -1;
      if (c.recordHeld) {
        held = ::open(QFile::encodeName(d.filePath(recordName)).constData(), O_RDONLY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
      }
      const auto withOwn = [&](QStringList names) {
        names << journal << postings;
        for (const auto& entry : own) names << entry.first;
        std::sort(names.begin(), names.end(),
                  [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) < 0; });
        return names;
      };
      const QStringList expected = withOwn(c.kept);
      // A second repair finds the folder as the first left it, and says
      // again what the first said.
      QString first;
      for (int repair = 0; repair < 2; ++repair) {
        SCOPED_TRACE(repair == 0 ? "first repair" : "second repair");
        ReadAndSyncFaults faults;
        faults.failingRead = c.failingRead;
        faults.changedWhileRead = c.changedWhileRead;
        faults.folderSyncFails = c.folderSyncFails;
        const QString failure = failureOf([&] { PairPlacement::recoverFolder(folder, kPair); }, user);
        if (!c.failingRead.isEmpty()) {
          EXPECT_GT(faults.reads, 0);
        }
        if (repair == 0) {
          first = failure;
        } else {
          EXPECT_EQ(failure, first);
        }
        EXPECT_EQ(failure.isEmpty(), c.says.isEmpty()) << failure.toStdString();
        for (const QString& said : c.says)
          EXPECT_TRUE(failure.contains(QString(said).replace(QStringLiteral("%1"), folder))) << failure.toStdString();
        EXPECT_EQ(hiddenAndVisible(folder), expected);
        EXPECT_EQ(readBytes(d.filePath(journal)), c.journal);
        EXPECT_EQ(readBytes(d.filePath(postings)), c.postings);
        for (const auto& [name, bytes] : own) EXPECT_EQ(readBytes(d.filePath(name)), bytes) << name.toStdString();
        EXPECT_EQ(readBytes(outside), outsideText);
      }
      // Another pair put in place: the marks of new files beside others go,
      // what could not be judged stays (a read that still fails, a record
      // still held), and so does what is not this module's.
      {
        SCOPED_TRACE("another pair");
        ReadAndSyncFaults faults;
        faults.failingRead = c.failingRead;
        faults.changedWhileRead = c.changedWhileRead;
        EXPECT_EQ(failureOf([&] { placePair(folder, "lancamento C", "partida C"); }, user), QString());
      }
      if (held >= 0) ::close(held);
      EXPECT_EQ(hiddenAndVisible(folder), withOwn(c.afterPair.value_or(c.kept)));
      EXPECT_EQ(readBytes(d.filePath(journal)), QByteArray("lancamento C"));
      EXPECT_EQ(readBytes(d.filePath(postings)), QByteArray("partida C"));
      for (const auto& [name, bytes] : own) EXPECT_EQ(readBytes(d.filePath(name)), bytes) << name.toStdString();
    }
  }
}

// The repair, like putting a pair in place, finds a target it cannot
// replace before anything moves, and says which record it could not
// complete; once the way is clear it completes the pair.
TEST(PairPlacement, TheRepairChecksEveryTargetBeforeItMovesAnything) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  const QString journal = QStringLiteral("Lancamento.xml"), postings = QStringLiteral("Partida.xml");
  const QString tempB = QStringLiteral(".tcera-temp-Partida.xml.b2b2b2b");
  // The journal file moved; where the posting file goes, a folder.
  putFile(d.filePath(journal), "novo lancamento");
  putFile(d.filePath(tempB), "nova partida");
  putFile(d.filePath(QStringLiteral(".tcera-pair-r1r1r1r")),
          summedRecord({moved(d, QStringLiteral(".tcera-temp-Lancamento.xml.a1a1a1a"), journal, kOlder),
                        waiting(d, tempB, postings)}));
  ASSERT_EQ(::chmod(QFile::encodeName(d.filePath(QStringLiteral(".tcera-pair-r1r1r1r"))).constData(), 0600), 0);
  makeFolder(d.filePath(postings));
  // The folder given as the window shows it, with its separator.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      PairPlacement::recoverFolder(dir.path() + QLatin1Char('/'), kPair);
      ADD_FAILURE() << "no failure";
    } catch (const platform::InOutError& e) {
      EXPECT_TRUE(e.message().contains(d.filePath(QStringLiteral("Partida.xml")))) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(d.filePath(QStringLiteral(".tcera-pair-r1r1r1r")))) << e.message().toStdString();
      EXPECT_FALSE(e.message().contains(QStringLiteral("//"))) << e.message().toStdString();
    }
    EXPECT_EQ(readBytes(d.filePath(tempB)), QByteArray("nova partida"));
    EXPECT_TRUE(QFileInfo::exists(d.filePath(QStringLiteral(".tcera-pair-r1r1r1r"))));
  }
  ASSERT_TRUE(d.rmdir(QStringLiteral("Partida.xml")));
  PairPlacement::recoverFolder(dir.path(), kPair);
  EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
  EXPECT_EQ(readBytes(d.filePath(QStringLiteral("Lancamento.xml"))), QByteArray("novo lancamento"));
  EXPECT_EQ(readBytes(d.filePath(QStringLiteral("Partida.xml"))), QByteArray("nova partida"));
}

// Every sync of the folder counts only when it succeeded: one that fails
// before the renames (or a full disk at the record) keeps the older pair and
// names what it met; one after them leaves the new pair and the record,
// which the next repair removes.
TEST(PairPlacement, AFailedFolderSyncBeforeTheRenamesKeepsTheOlderPair) {
  struct Case {
    const char* name;
    int folderSyncFailing;
    bool fullAtRecord;
    QString named;    // how the failure begins after the folder; empty: no failure
    int error;
  };
  for (const bool unnamed : {true, false}) {
    for (const Case& c : {Case{"sync of the named files", 0, false, QStringLiteral(": "), EIO},
                          Case{"sync of the record", 1, false, QStringLiteral("/.tcera-pair-"), EIO},
                          Case{"full disk at the record", -1, true, QStringLiteral("/.tcera-pair-"), ENOSPC},
                          Case{"sync after the renames", 2, false, QString(), 0}}) {
      SCOPED_TRACE(std::string(c.name) + (unnamed ? " (unnamed)" : " (named)"));
      QTemporaryDir dir;
      const QString lancamento = dir.filePath(QStringLiteral("Lancamento.xml"));
      const QString partida = dir.filePath(QStringLiteral("Partida.xml"));
      putFile(lancamento, kOlder);
      putFile(partida, kOlderPostings);
      QString failure;
      {
        FaultyDisk disk;
        disk.unnamed = unnamed;
        disk.folderSyncFailing = c.folderSyncFailing;
        if (c.fullAtRecord) disk.recordRoom = 10;
        try {
          placeNewPair(dir.path());
        } catch (const PlacementError& e) {
          failure = e.message();
          EXPECT_TRUE(e.moved().isEmpty());
        }
      }
      if (c.named.isEmpty()) {
        EXPECT_EQ(failure, QString());
        EXPECT_EQ(readBytes(lancamento), QByteArray("novo lancamento"));
        EXPECT_EQ(readBytes(partida), QByteArray("nova partida"));
        // The record stays until a repair finds every file moved.
        EXPECT_EQ(hiddenAndVisible(dir.path()).size(), 3);
        PairPlacement::recoverFolder(dir.path(), kPair);
        EXPECT_EQ(readBytes(partida), QByteArray("nova partida"));
      } else {
        const QString begin = c.folderSyncFailing == 0 ? QStringLiteral("Erro ao gravar na pasta ")
                                                       : QStringLiteral("Erro ao gravar o arquivo ");
        EXPECT_TRUE(failure.startsWith(begin + dir.path() + c.named))
            << failure.toStdString();
        EXPECT_TRUE(failure.endsWith(systemReason(c.error))) << failure.toStdString();
        EXPECT_EQ(readBytes(lancamento), kOlder);
        EXPECT_EQ(readBytes(partida), kOlderPostings);
      }
      EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
    }
  }
}

// Two programs put their pairs in one folder at once: the second, coming
// while the first is between its renames, waits for it. The folder ends
// with one program's pair.
TEST(PairPlacement, TwoPairsPutInPlaceAtOnceGiveOneProgramsPair) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  putFile(dir.filePath(QStringLiteral("Lancamento.xml")), kOlder);
  putFile(dir.filePath(QStringLiteral("Partida.xml")), kOlderPostings);

  // Program A stops after its first rename until B waits for the folder
  // (or, were there no lock, has put its pair in place).
  struct Interleave : FileSystemCalls {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id a;
    bool bWaits = false, bDone = false;
    std::thread b;
    QString folder;
    void reached(Moment moment, int file) override {
      if (std::this_thread::get_id() == a && moment == Moment::Moved && file == 0) {
        b = std::thread([this] {
          put("B");
          std::lock_guard<std::mutex> hold(mutex);
          bDone = true;
          changed.notify_all();
        });
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return bWaits || bDone; });
      } else if (std::this_thread::get_id() != a && moment == Moment::Waiting) {
        std::lock_guard<std::mutex> hold(mutex);
        bWaits = true;
        changed.notify_all();
      }
    }
    void put(const QByteArray& program) {
      OutputFile l(QDir(folder).filePath(QStringLiteral("Lancamento.xml")));
      OutputFile p(QDir(folder).filePath(QStringLiteral("Partida.xml")));
      const QByteArray lt = "lancamento " + program, pt = "partida " + program;
      l.write(lt.constData(), lt.size());
      p.write(pt.constData(), pt.size());
      l.finish();
      p.finish();
      PairPlacement::putInPlace({&l, &p});
    }
  } interleave;
  interleave.folder = folder;
  interleave.a = std::this_thread::get_id();
  FileSystemCalls* previous = FileSystemCalls::install(&interleave);
  interleave.put("A");
  interleave.b.join();
  FileSystemCalls::install(previous);
  EXPECT_TRUE(interleave.bWaits);
  const QByteArray journal = readBytes(dir.filePath(QStringLiteral("Lancamento.xml")));
  const QByteArray postings = readBytes(dir.filePath(QStringLiteral("Partida.xml")));
  EXPECT_EQ(journal.right(1), postings.right(1)) << journal.toStdString() << " / " << postings.toStdString();
  EXPECT_EQ(hiddenAndVisible(folder), kPair);
}

// A lock file of another kind (a link, a FIFO, a socket, a folder) makes
// nobody wait and is not followed: putting a pair in place names it, says
// it must be removed, and keeps the older pair.
TEST(PairPlacement, ALockFileOfAnotherKindIsNamedToBeRemoved) {
  QTemporaryDir elsewhere;
  const QString target = elsewhere.filePath(QStringLiteral("alvo"));
  putFile(target, "x");
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
    QString kind;
  };
  const Case cases[] = {
      {"link", [&](const QString& lock) { ASSERT_TRUE(QFile::link(target, lock)); }, QStringLiteral("um link simbólico")},
      {"FIFO", makeFifo, QStringLiteral("um FIFO")},
      {"socket", makeSocket, QStringLiteral("um socket")},
      {"folder", makeFolder, QStringLiteral("uma pasta")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    putFile(dir.filePath(QStringLiteral("Lancamento.xml")), kOlder);
    putFile(dir.filePath(QStringLiteral("Partida.xml")), kOlderPostings);
    const QString lock = dir.filePath(QStringLiteral(".tcera-lock"));
    c.make(lock);
    for (const bool repair : {false, true}) {
      try {
        if (repair) PairPlacement::recoverFolder(dir.path(), kPair);
        else placeNewPair(dir.path());
        ADD_FAILURE() << "no failure";
      } catch (const PlacementError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao gravar o arquivo ") + lock + QStringLiteral(": é ") + c.kind +
                                   QStringLiteral(", e não o arquivo de trava da pasta; ele deve ser removido para "
                                                  "que os arquivos sejam gravados nesta pasta."));
      }
      EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Lancamento.xml"))), kOlder);
      EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Partida.xml"))), kOlderPostings);
    }
    EXPECT_EQ(readBytes(target), QByteArray("x"));
  }
}

// A lock that cannot be had for another reason than another program
// holding it (a network folder without its lock service) says the system's
// reason at once, nothing moved; an interrupted try is tried again.
TEST(PairPlacement, ALockThatCannotBeHadSaysWhy) {
  struct Locks : FileSystemCalls {
    Locks() : previous(FileSystemCalls::install(this)) {}
    ~Locks() override { FileSystemCalls::install(previous); }
    int lock(int fd, int operation) override {
      if (failures.empty()) return FileSystemCalls::lock(fd, operation);
      errno = failures.front();
      failures.erase(failures.begin());
      return -1;
    }
    std::vector<int> failures;
    FileSystemCalls* previous;
  };
  for (const int error : {ENOLCK, EBADF, EINVAL}) {
    SCOPED_TRACE(error);
    QTemporaryDir dir;
    putFile(dir.filePath(QStringLiteral("Lancamento.xml")), kOlder);
    putFile(dir.filePath(QStringLiteral("Partida.xml")), kOlderPostings);
    Locks locks;
    // More failures than any number of tries: the first one ends it.
    locks.failures.assign(100000, error);
    try {
      placeNewPair(dir.path());
      ADD_FAILURE() << "no failure";
    } catch (const PlacementError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("Erro ao gravar o arquivo ") + dir.filePath(QStringLiteral(".tcera-lock")) +
                                 QStringLiteral(": ") + systemReason(error));
      EXPECT_TRUE(e.moved().isEmpty());
    }
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Lancamento.xml"))), kOlder);
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Partida.xml"))), kOlderPostings);
    EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
  }
  QTemporaryDir dir;
  Locks locks;
  locks.failures = {EINTR, EINTR};
  placeNewPair(dir.path());
  EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Lancamento.xml"))), QByteArray("novo lancamento"));
  EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
}

// Whether a process of `uid` can open `path` for reading.
bool openableBy(uid_t uid, const QString& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    ::_exit(fd >= 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The folder's lock is readable only by those who may write the folder:
// its owner, its group where the folder is group-writable (the file then of
// the folder's group), everyone where everyone may write it; writable by
// its owner alone; whatever the user's file mask. A user who may only read the folder cannot hold every
// run up. The record of a pair is its owner's alone on every folder: no one
// else can change it or hold it so that the repair cannot judge it.
TEST(PairPlacement, TheLockIsOpenOnlyToThoseWhoMayWriteTheFolder) {
  struct Case {
    mode_t folder;
    mode_t lock;
    bool readerOpens;  // another user, not of the folder's group
  };
  const Case cases[] = {{0700, 0600, false}, {0755, 0600, false}, {0775, 0640, false}, {0770, 0640, false},
                        {0777, 0644, true}};
  const mode_t mask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.folder);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("saida"));
    makeFolder(folder);
    const QByteArray encodedFolder = QFile::encodeName(folder);
    ASSERT_EQ(::chmod(encodedFolder.constData(), c.folder), 0);
    const bool root = ::geteuid() == 0;
    // The folder of a group of clerks (not the user's own group).
    if (root) {
      ASSERT_EQ(::chown(encodedFolder.constData(), 0, kOtherUser + 1), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // The lock file as the files are named, the record once it is written.
    struct Seen {
      struct stat st {};
      bool seen = false, readerOpens = false;
      void look(const QString& path) {
        seen = ::stat(QFile::encodeName(path).constData(), &st) == 0;
        if (seen && ::geteuid() == 0) readerOpens = openableBy(kOtherUser, path);
      }
    };
    struct Watch : FileSystemCalls {
      Watch() : previous(FileSystemCalls::install(this)) {}
      ~Watch() override { FileSystemCalls::install(previous); }
      void reached(Moment moment, int) override {
        if (moment == Moment::Named) lock.look(folder + QStringLiteral("/.tcera-lock"));
        if (moment != Moment::Recorded) return;
        const QStringList records =
            QDir(folder).entryList({QStringLiteral(".tcera-pair-*")}, QDir::Files | QDir::Hidden | QDir::System);
        if (records.size() == 1) record.look(QDir(folder).filePath(records[0]));
      }
      QString folder;
      Seen lock, record;
      FileSystemCalls* previous;
    } watch;
    watch.folder = folder;
    placeNewPair(folder);
    for (const Seen* file : {&watch.lock, &watch.record}) {
      const bool lock = file == &watch.lock;
      SCOPED_TRACE(lock ? "lock" : "record");
      ASSERT_TRUE(file->seen);
      EXPECT_EQ(file->st.st_mode & 07777, lock ? c.lock : 0600);
      if (root) {
        EXPECT_EQ(file->st.st_gid, lock && c.lock & 0040 ? kOtherUser + 1 : 0u);
        EXPECT_EQ(file->readerOpens, lock && c.readerOpens);
      }
    }
    EXPECT_EQ(hiddenAndVisible(folder), kPair);
  }
  ::umask(mask);
  if (::geteuid() != 0) ADD_FAILURE() << "the files' group and another user's access need root; not checked";
}

// The mode of what `path` names (not followed); -1 when nothing is there.
int modeAt(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The folder's files whose names begin with `prefix`.
QStringList namedLike(const QString& folder, const QString& prefix) {
  return QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
}

// A record is its owner's alone (0600) on every folder, a shared one too,
// and so is each new file while it is written and until its own rename (the
// one a stop between the renames leaves waiting too): no other user, not
// even one of the folder's group, can read, change or lock them. Just
// before its rename a new file takes the mode of the regular file it
// replaces, or the folder's default where there is none (0666 less the
// file mask); a link at the target lends nothing of the file it names,
// which stays as it was. The repair that completes a pair gives the waiting
// file its mode as it moves it.
TEST(PairPlacement, RecordsAndNewFilesAreTheirOwnersAloneUntilTheyGoInPlace) {
  // What a target holds before: a file of `mode`, a link to a file of
  // `mode` elsewhere, or nothing.
  enum Kind { File, Link, Nothing };
  struct Earlier {
    Kind kind;
    mode_t mode;
  };
  struct Case {
    const char* name;
    mode_t folder;
    Earlier journal, postings;
    mode_t journalAfter, postingsAfter;  // under a file mask of 022
  };
  const Case cases[] = {
      {"shared with everyone (1777), earlier files 0640 and 0664", 01777, {File, 0640}, {File, 0664}, 0640, 0664},
      {"shared with everyone (1777), links to files of 0600 and 0666 elsewhere", 01777, {Link, 0600}, {Link, 0666},
       0644, 0644},
      {"shared with a group (2770), no earlier files", 02770, {Nothing, 0}, {Nothing, 0}, 0644, 0644},
      {"shared with a group (2770), an earlier file 0660 and a link to a file of 0600", 02770, {File, 0660},
       {Link, 0600}, 0660, 0644},
  };
  const mode_t mask = ::umask(022);
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (unnamed ? " (unnamed)" : " (named)"));
      QTemporaryDir dir, elsewhere;
      ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
      const QString folder = dir.filePath(QStringLiteral("compartilhada"));
      makeFolder(folder);
      const QDir d(folder);
      // The group's folder is the other user's group: a clerk of the group
      // who did not write the files.
      if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, kOtherUser), 0);
      }
      ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folder), 0);
      const QList<std::pair<QString, Earlier>> earlier = {{kPair[0], c.journal}, {kPair[1], c.postings}};
      const auto prepare = [&] {
        for (const auto& [name, e] : earlier) {
          QFile::remove(d.filePath(name));
          if (e.kind == File) {
            putFile(d.filePath(name), kOlder);
            ASSERT_EQ(::chmod(QFile::encodeName(d.filePath(name)).constData(), e.mode), 0);
          } else if (e.kind == Link) {
            putFile(elsewhere.filePath(name), "de outro lugar");
            ASSERT_EQ(::chmod(QFile::encodeName(elsewhere.filePath(name)).constData(), e.mode), 0);
            ASSERT_TRUE(QFile::link(elsewhere.filePath(name), d.filePath(name)));
          }
        }
      };
      // No one but their owner can open them (as root only: another user).
      const auto ownersAlone = [&](const QStringList& names) {
        for (const QString& name : names) {
          EXPECT_EQ(modeAt(d.filePath(name)), 0600) << name.toStdString();
          if (root) {
            EXPECT_FALSE(openableBy(kOtherUser, d.filePath(name))) << name.toStdString();
          }
        }
      };
      const auto afterwards = [&] {
        EXPECT_EQ(modeAt(d.filePath(kPair[0])), int(c.journalAfter));
        EXPECT_EQ(modeAt(d.filePath(kPair[1])), int(c.postingsAfter));
        for (const auto& [name, e] : earlier) {
          if (e.kind != Link) continue;
          EXPECT_EQ(modeAt(elsewhere.filePath(name)), int(e.mode)) << name.toStdString();
          EXPECT_EQ(readBytes(elsewhere.filePath(name)), QByteArray("de outro lugar"));
        }
      };

      // A pair put in place: its files while written, and its record and
      // files once recorded.
      prepare();
      {
      struct Watch : FileSystemCalls {
        FileSystemCalls* previous = FileSystemCalls::install(this);
        bool unnamed = true;
        std::function<void()> recorded;
        ~Watch() override { FileSystemCalls::install(previous); }
        bool unnamedFiles() override { return unnamed && FileSystemCalls::unnamedFiles(); }
        void reached(Moment moment, int) override {
          if (moment == Moment::Recorded) recorded();
        }
      } watch;
      watch.unnamed = unnamed;
      bool recorded = false;
      watch.recorded = [&] {
        const QStringList records = namedLike(folder, QStringLiteral(".tcera-pair-"));
        const QStringList temps = namedLike(folder, QStringLiteral(".tcera-temp-"));
        EXPECT_EQ(records.size(), 1);
        EXPECT_EQ(temps.size(), 2);
        ownersAlone(records + temps);
        recorded = true;
      };
      {
        OutputFile a(d.filePath(kPair[0])), b(d.filePath(kPair[1]));
        a.write("novo", 4);
        b.write("nova", 4);
        a.finish();
        b.finish();
        // Named while written where the system makes no unnamed files.
        EXPECT_EQ(namedLike(folder, QStringLiteral(".tcera-temp-")).size(), unnamed ? 0 : 2);
        ownersAlone(namedLike(folder, QStringLiteral(".tcera-temp-")));
        PairPlacement::putInPlace({&a, &b});
      }
      EXPECT_TRUE(recorded);
      }
      EXPECT_EQ(hiddenAndVisible(folder), kPair);
      afterwards();

      // A run stopped between its renames: the record and the file left
      // waiting are their owner's alone, the moved one has its mode; the
      // repair moves the waiting one with its own.
      prepare();
      ASSERT_TRUE(killedWhilePlacing(folder, FileSystemCalls::Moment::Moved, 0, unnamed));
      ASSERT_EQ(namedLike(folder, QStringLiteral(".tcera-temp-")).size(), 1);
      ownersAlone(namedLike(folder, QStringLiteral(".tcera-pair-")) + namedLike(folder, QStringLiteral(".tcera-temp-")));
      EXPECT_EQ(modeAt(d.filePath(kPair[0])), int(c.journalAfter));
      PairPlacement::recoverFolder(folder, kPair);
      EXPECT_EQ(hiddenAndVisible(folder), kPair);
      EXPECT_EQ(readBytes(d.filePath(kPair[1])), QByteArray("nova partida"));
      afterwards();
    }
  }
  ::umask(mask);
}

// The pair "novo" and "nova" put in place in `d`, each target read ahead
// while its file is written; `beforePlacing` runs once both are written.
void placeReadAhead(const QDir& d, const std::function<void()>& beforePlacing = {}) {
  OutputFile a(d.filePath(kPair[0])), b(d.filePath(kPair[1]));
  a.readTargetAhead();
  b.readTargetAhead();
  a.write("novo", 4);
  b.write("nova", 4);
  a.finish();
  b.finish();
  if (beforePlacing) beforePlacing();
  PairPlacement::putInPlace({&a, &b});
}

// What each target holds is read ahead, while the files are written: the
// placement reads no target again under the folder's lock when none changed
// since, and the record knows what each target holds as the renames begin
// however it changed meanwhile (rewritten in place as long, replaced by
// another file, made, removed).
TEST(PairPlacement, WhatTheTargetsHoldIsReadAheadAndAgainOnlyWhereTheyChanged) {
  // Reads of the targets through the calls in use, and the record as it
  // is written.
  struct Watch : FileSystemCalls {
    FileSystemCalls* previous = FileSystemCalls::install(this);
    QString folder;
    int targetReads = 0;
    QByteArray record;
    ~Watch() override { FileSystemCalls::install(previous); }
    ssize_t pread(int fd, void* data, size_t size, off_t at) override {
      const QByteArray name = openName(fd);
      if (name.endsWith("/Lancamento.xml") || name.endsWith("/Partida.xml")) ++targetReads;
      return FileSystemCalls::pread(fd, data, size, at);
    }
    void reached(Moment moment, int) override {
      if (moment != Moment::Recorded) return;
      const QDir d(folder);
      const QStringList records =
          d.entryList({QStringLiteral(".tcera-pair-*")}, QDir::Files | QDir::Hidden | QDir::System);
      if (records.size() == 1) record = readBytes(d.filePath(records[0]));
    }
  };
  struct Case {
    const char* name;
    std::function<void(const QDir&)> change;  // after the files are made (none: unchanged)
    QByteArray journal, postings;             // what the targets hold as the renames begin (empty: nothing)
  };
  const QByteArray big(3 << 20, 'x');  // more than one read's buffer
  const Case cases[] = {
      {"unchanged", {}, big, kOlderPostings},
      {"the journal rewritten in place, as long, its times kept",
       [&](const QDir& d) {
         const QByteArray path = QFile::encodeName(d.filePath(QStringLiteral("Lancamento.xml")));
         struct stat st;
         ASSERT_EQ(::stat(path.constData(), &st), 0);
         QByteArray other = big;
         other[0] = 'y';
         putFile(d.filePath(QStringLiteral("Lancamento.xml")), other);
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
       },
       QByteArray("y") + big.mid(1), kOlderPostings},
      {"the posting file replaced by another",
       [&](const QDir& d) {
         putFile(d.filePath(QStringLiteral("outra")), kOlderPostings + "!");
         ASSERT_EQ(::rename(QFile::encodeName(d.filePath(QStringLiteral("outra"))).constData(),
                            QFile::encodeName(d.filePath(QStringLiteral("Partida.xml"))).constData()),
                   0);
       },
       big, kOlderPostings + "!"},
      {"the journal removed", [&](const QDir& d) { ASSERT_TRUE(QFile::remove(d.filePath(QStringLiteral("Lancamento.xml")))); }, {},
       kOlderPostings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QDir d(dir.path());
    putFile(d.filePath(QStringLiteral("Lancamento.xml")), big);
    putFile(d.filePath(QStringLiteral("Partida.xml")), kOlderPostings);
    Watch watch;
    watch.folder = dir.path();
    placeReadAhead(d, [&] {
      if (c.change) c.change(d);
    });
    if (!c.change) {
      EXPECT_EQ(watch.targetReads, 0);
    }
    const auto earlier = [](const QByteArray& bytes) { return bytes.isEmpty() ? QByteArray("-") : content(bytes); };
    EXPECT_TRUE(watch.record.contains("\tLancamento.xml\t" + content("novo") + '\t' + earlier(c.journal) + '\n'))
        << watch.record.toStdString();
    EXPECT_TRUE(watch.record.contains("\tPartida.xml\t" + content("nova") + '\t' + earlier(c.postings) + '\n'))
        << watch.record.toStdString();
    EXPECT_EQ(readBytes(d.filePath(QStringLiteral("Lancamento.xml"))), QByteArray("novo"));
    EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
  }
  // Without a read ahead, the placement reads them.
  QTemporaryDir dir;
  putFile(dir.filePath(QStringLiteral("Lancamento.xml")), big);
  Watch watch;
  watch.folder = dir.path();
  placeNewPair(dir.path());
  EXPECT_GT(watch.targetReads, 0);
}

// Reads of the targets by their read-ahead workers (any thread but the one
// that made the calls): each throws std::bad_alloc, or blocks until let go.
// Every other read goes through.
struct AheadReads : FileSystemCalls {
  FileSystemCalls* previous = FileSystemCalls::install(this);
  const std::thread::id placing = std::this_thread::get_id();
  bool blocks = false;  // else throws
  bool unnamed = true;  // unnamed temporary files allowed
  std::mutex mutex;
  std::condition_variable changed;
  int thrown = 0, entered = 0, left = 0;
  bool letGo = false;
  QByteArray record;  // as written
  QString folder;
  ~AheadReads() override { FileSystemCalls::install(previous); }
  FileSystemCalls& readAheadCalls() override { return *this; }
  bool unnamedFiles() override { return unnamed && FileSystemCalls::unnamedFiles(); }
  ssize_t pread(int fd, void* data, size_t size, off_t at) override {
    if (std::this_thread::get_id() == placing) return FileSystemCalls::pread(fd, data, size, at);
    std::unique_lock hold(mutex);
    if (!blocks) {
      ++thrown;
      throw std::bad_alloc();
    }
    ++entered;
    changed.notify_all();
    changed.wait(hold, [&] { return letGo; });
    ++left;
    changed.notify_all();
    errno = EIO;
    return -1;
  }
  void reached(Moment moment, int) override {
    if (moment != Moment::Recorded) return;
    const QStringList records = namedLike(folder, QStringLiteral(".tcera-pair-"));
    if (records.size() == 1) record = readBytes(QDir(folder).filePath(records[0]));
  }
  bool blocked() {
    const std::lock_guard hold(mutex);
    return entered > 0;
  }
  // Lets the blocked reads go, and waits until they have left these calls.
  void release() {
    std::unique_lock hold(mutex);
    letGo = true;
    changed.notify_all();
    changed.wait(hold, [&] { return left == entered; });
  }
};

// A read ahead that fails in any way, out of memory too, leaves what the
// target held unknown: the placement reads it, and the pair goes in place
// with a record of what each target held.
TEST(PairPlacement, AReadAheadThatRunsOutOfMemoryLeavesTheTargetToBeReadAgain) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  putFile(d.filePath(kPair[0]), kOlder);
  putFile(d.filePath(kPair[1]), kOlderPostings);
  AheadReads reads;
  reads.folder = dir.path();
  placeReadAhead(d);
  EXPECT_EQ(reads.thrown, 2);
  EXPECT_TRUE(reads.record.contains("\tLancamento.xml\t" + content("novo") + '\t' + content(kOlder) + '\n'))
      << reads.record.toStdString();
  EXPECT_TRUE(reads.record.contains("\tPartida.xml\t" + content("nova") + '\t' + content(kOlderPostings) + '\n'))
      << reads.record.toStdString();
  EXPECT_EQ(readBytes(d.filePath(kPair[0])), QByteArray("novo"));
  EXPECT_EQ(readBytes(d.filePath(kPair[1])), QByteArray("nova"));
  EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
}

// A read ahead held in a read (a folder that no longer answers) holds the
// placement only until a stop request comes or its caller gives up: the
// placement then ends as the wait for the folder's lock would, with
// platform::StopRequested or platform::Abort, nothing moved and every
// temporary file gone; the worker, let go later, ends on state of its own.
// Each case runs in a process of its own (a stop request stays).
TEST(PairPlacement, AReadAheadHeldInAReadHoldsThePlacementOnlyUntilAStopOrAGiveUp) {
  enum Outcome { Stopped = 10, GivenUp, OtherFailure, NoFailure, FolderChanged };
  struct Case {
    const char* name;
    bool stop;  // a stop request, else the caller gives up
    Outcome outcome;
  };
  const Case cases[] = {{"a stop request", true, Stopped}, {"given up", false, GivenUp}};
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (unnamed ? " (unnamed)" : " (named)"));
      QTemporaryDir dir;
      const QDir d(dir.path());
      putFile(d.filePath(kPair[0]), kOlder);
      putFile(d.filePath(kPair[1]), kOlderPostings);
      const pid_t child = ::fork();
      if (child == 0) {
        AheadReads reads;
        reads.blocks = true;
        reads.unnamed = unnamed;
        Outcome outcome = NoFailure;
        {
          OutputFile a(d.filePath(kPair[0])), b(d.filePath(kPair[1]));
          a.readTargetAhead();
          a.write("novo", 4);
          b.write("nova", 4);
          a.finish();
          b.finish();
          PlacementWatch watch;
          watch.givenUp = [&] {
            if (!reads.blocked()) return false;
            if (!c.stop) return true;
            platform::stop::noteRequest();
            return false;
          };
          try {
            PairPlacement::putInPlace({&a, &b}, {}, watch);
          } catch (const platform::StopRequested&) {
            outcome = Stopped;
          } catch (const platform::Abort&) {
            outcome = GivenUp;
          } catch (...) {
            outcome = OtherFailure;
          }
        }
        // The files are gone (their worker's state is its own): nothing
        // moved, no temporary file left.
        if (hiddenAndVisible(dir.path()) != kPair || readBytes(d.filePath(kPair[0])) != kOlder) outcome = FolderChanged;
        reads.release();
        ::_exit(outcome);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), c.outcome);
      EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
      EXPECT_EQ(readBytes(d.filePath(kPair[0])), kOlder);
      EXPECT_EQ(readBytes(d.filePath(kPair[1])), kOlderPostings);
    }
  }
}

// A program whose second rename failed (as a stop there would) leaves its
// record; a later pair put in place in the folder resolves it first, and
// no repair afterwards puts the stale file over the later pair.
TEST(PairPlacement, AnInterruptedPairNeverGoesOverALaterOne) {
  QTemporaryDir dir;
  const QString lancamento = dir.filePath(QStringLiteral("Lancamento.xml"));
  const QString partida = dir.filePath(QStringLiteral("Partida.xml"));
  putFile(lancamento, kOlder);
  putFile(partida, kOlderPostings);
  {
    FaultyDisk disk;
    disk.renameFailing = 1;
    EXPECT_THROW(placeNewPair(dir.path()), PlacementError);
  }
  ASSERT_EQ(readBytes(lancamento), QByteArray("novo lancamento"));
  ASSERT_EQ(hiddenAndVisible(dir.path()).size(), 4);
  placePair(dir.path(), "lancamento B", "partida B");
  EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
  PairPlacement::recoverFolder(dir.path(), kPair);
  EXPECT_EQ(readBytes(lancamento), QByteArray("lancamento B"));
  EXPECT_EQ(readBytes(partida), QByteArray("partida B"));
  EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
}

// Two users share a folder: the first one's run stops between its renames,
// the second one's run puts its pair in place (and leaves the first one's
// files alone); when the first user repairs the folder, its record is stale
// and the second one's pair stays.
TEST(PairPlacement, AnotherUsersStaleRecordLeavesTheLaterPair) {
  if (::geteuid() != 0) {
    ADD_FAILURE() << "two users need root; not run";
    return;
  }
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
  const QString lancamento = dir.filePath(QStringLiteral("Lancamento.xml"));
  const QString partida = dir.filePath(QStringLiteral("Partida.xml"));
  putFile(lancamento, kOlder);
  putFile(partida, kOlderPostings);
  ASSERT_EQ(::chmod(QFile::encodeName(lancamento).constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(partida).constData(), 0666), 0);
  // Runs `work` as the other user in a process of its own; its status.
  const auto asOtherUser = [](const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(2);
      work();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  };
  EXPECT_EQ(asOtherUser([&] {
              FaultyDisk disk;
              disk.renameFailing = 1;
              try {
                placeNewPair(dir.path());
              } catch (const PlacementError&) {
                ::_exit(0);
              }
              ::_exit(3);
            }),
            0);
  ASSERT_EQ(readBytes(lancamento), QByteArray("novo lancamento"));
  placePair(dir.path(), "lancamento B", "partida B");
  // The other user's record and file stay for that user.
  EXPECT_EQ(hiddenAndVisible(dir.path()).size(), 4);
  EXPECT_EQ(asOtherUser([&] {
              try {
                PairPlacement::recoverFolder(dir.path(), kPair);
              } catch (const platform::InOutError&) {
                ::_exit(4);
              }
            }),
            0);
  EXPECT_EQ(readBytes(lancamento), QByteArray("lancamento B"));
  EXPECT_EQ(readBytes(partida), QByteArray("partida B"));
  EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
}

// What another program is writing stays through the repair; a record it
// holds is said, since it cannot be judged, and every temporary file stays
// with it.
TEST(PairPlacement, TheRecoveryLeavesWhatAnotherProgramIsWriting) {
  QTemporaryDir dir;
  const QString lancamento = dir.filePath(QStringLiteral("Lancamento.xml"));
  // A named temporary file being written, one nobody writes, and a record
  // being used.
  FaultyDisk named;
  named.unnamed = false;
  OutputFile writing(lancamento);
  writing.write("novo", 4);
  putFile(dir.filePath(QStringLiteral(".tcera-temp-Partida.xml.b2b2b2b")), "nova partida");
  // Its pair, once judged: nothing moved, the new file not whole.
  putFile(dir.filePath(QStringLiteral(".tcera-pair-r1r1r1r")),
          summedRecord({".tcera-temp-Partida.xml.b2b2b2b\tPartida.xml\t" + content("outra partida") + "\t-"}));
  ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral(".tcera-pair-r1r1r1r"))).constData(), 0600), 0);
  const int record = ::open(QFile::encodeName(dir.filePath(QStringLiteral(".tcera-pair-r1r1r1r"))).constData(), O_RDONLY);
  ASSERT_GE(record, 0);
  ASSERT_EQ(::flock(record, LOCK_EX), 0);
  EXPECT_THROW(PairPlacement::recoverFolder(dir.path(), kPair), UnjudgedPairError);
  EXPECT_EQ(hiddenAndVisible(dir.path()).size(), 3);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".tcera-pair-r1r1r1r"))));
  // Once no one uses them, they go.
  ::close(record);
  PairPlacement::recoverFolder(dir.path(), kPair);
  EXPECT_EQ(hiddenAndVisible(dir.path()).size(), 1);
  writing.finish();
  writing.putInPlace();
  EXPECT_EQ(hiddenAndVisible(dir.path()), QStringList{QStringLiteral("Lancamento.xml")});
  EXPECT_EQ(readBytes(lancamento), QByteArray("novo"));
}

// New files left beside earlier ones are said at every repair, whoever
// calls it, until a pair is put in place there whole; from then on the
// repair has nothing to say and the folder holds that pair alone.
TEST(PairPlacement, NewFilesBesideEarlierOnesAreSaidUntilAWholePairIsPutInPlace) {
  QTemporaryDir dir;
  const QString lancamento = dir.filePath(QStringLiteral("Lancamento.xml"));
  const QString partida = dir.filePath(QStringLiteral("Partida.xml"));
  putFile(lancamento, kOlder);
  putFile(partida, kOlderPostings);
  {
    FaultyDisk disk;
    disk.unnamed = false;
    disk.renameFailing = 1;
    EXPECT_THROW(placeNewPair(dir.path()), PlacementError);
  }
  // The new posting file waiting for its rename is lost.
  const QStringList waitingFiles =
      QDir(dir.path()).entryList({QStringLiteral(".tcera-temp-Partida.xml.*")}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(waitingFiles.size(), 1);
  ASSERT_TRUE(QFile::remove(dir.filePath(waitingFiles[0])));
  for (int repair = 0; repair < 3; ++repair) {
    SCOPED_TRACE(repair);
    try {
      PairPlacement::recoverFolder(dir.path(), kPair);
      ADD_FAILURE() << "nothing said";
    } catch (const MixedPairError& e) {
      EXPECT_TRUE(e.message().contains(lancamento + QStringLiteral(" novo"))) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(partida + QStringLiteral(" anterior"))) << e.message().toStdString();
    }
    EXPECT_EQ(readBytes(lancamento), QByteArray("novo lancamento"));
    EXPECT_EQ(readBytes(partida), kOlderPostings);
  }
  // Beside a record that cannot be judged (another program holds it), the
  // repair says both; what a pair put in place would leave is that one alone.
  {
    const QString held = dir.filePath(QStringLiteral(".tcera-pair-h0h0h0h"));
    putFile(held, "tcera pair 4\n");
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    try {
      PairPlacement::recoverFolder(dir.path(), kPair);
      ADD_FAILURE() << "nothing said";
    } catch (const UnjudgedPairError& e) {
      EXPECT_TRUE(e.message().contains(lancamento + QStringLiteral(" novo"))) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(held)) << e.message().toStdString();
      EXPECT_TRUE(e.unjudged().contains(held)) << e.unjudged().toStdString();
      EXPECT_FALSE(e.unjudged().contains(lancamento)) << e.unjudged().toStdString();
    }
    ::close(fd);
    ASSERT_TRUE(QFile::remove(held));
  }
  // A pair that fails before its renames leaves the mark; a whole one ends it.
  {
    FaultyDisk disk;
    disk.renameFailing = 0;
    EXPECT_THROW(placePair(dir.path(), "lancamento B", "partida B"), PlacementError);
  }
  EXPECT_THROW(PairPlacement::recoverFolder(dir.path(), kPair), MixedPairError);
  placePair(dir.path(), "lancamento C", "partida C");
  EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
  EXPECT_NO_THROW(PairPlacement::recoverFolder(dir.path(), kPair));
  EXPECT_EQ(readBytes(lancamento), QByteArray("lancamento C"));
  EXPECT_EQ(readBytes(partida), QByteArray("partida C"));
}

// In a shared folder with the sticky bit, a file of another user can be
// replaced only by its owner or the folder's: putting a pair in place finds
// that before any file moves, says why, and keeps the older pair; whatever
// this user may replace goes in place as usual.
TEST(PairPlacement, AFileThisUserMayNotReplaceInASharedFolderStopsThePairBeforeAnyMoves) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of two users need root";
  struct Case {
    const char* name;
    uid_t folderOwner, journalOwner, postingsOwner;  // kOtherUser runs the program
    bool postings;                                   // an older posting file there
    bool refused;
  };
  const uid_t me = kOtherUser, someone = 0;
  const Case cases[] = {
      {"the posting file another user's", someone, me, someone, true, true},
      {"the journal file another user's", someone, someone, me, true, true},
      {"both this user's", someone, me, me, true, false},
      {"no posting file yet", someone, me, me, false, false},
      {"the folder this user's", me, someone, someone, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("compartilhada"));
    makeFolder(folder);
    const QByteArray encodedFolder = QFile::encodeName(folder);
    ASSERT_EQ(::chown(encodedFolder.constData(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(encodedFolder.constData(), 01777), 0);
    const QString lancamento = QDir(folder).filePath(QStringLiteral("Lancamento.xml"));
    const QString partida = QDir(folder).filePath(QStringLiteral("Partida.xml"));
    putFile(lancamento, kOlder);
    ASSERT_EQ(::chown(QFile::encodeName(lancamento).constData(), c.journalOwner, c.journalOwner), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(lancamento).constData(), 0644), 0);
    if (c.postings) {
      putFile(partida, kOlderPostings);
      ASSERT_EQ(::chown(QFile::encodeName(partida).constData(), c.postingsOwner, c.postingsOwner), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(partida).constData(), 0644), 0);
    }
    const QString blocked = c.journalOwner != me ? lancamento : partida;
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(2);
      try {
        placeNewPair(folder);
      } catch (const PlacementError& e) {
        const bool said = e.message().startsWith(QStringLiteral("Erro ao gravar o arquivo ") + blocked + ": ") &&
                          e.message().contains(QStringLiteral("outro usuário")) &&
                          e.message().contains(QStringLiteral("sticky")) && e.moved().isEmpty();
        if (!said) std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        ::_exit(said ? 10 : 11);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.refused ? 10 : 0);
    EXPECT_EQ(readBytes(lancamento), c.refused ? kOlder : QByteArray("novo lancamento"));
    EXPECT_EQ(readBytes(partida), c.refused ? kOlderPostings : QByteArray("nova partida"));
    EXPECT_EQ(hiddenAndVisible(folder), kPair);
  }
}

// Runs a shell command; answers its exit status, and what it said in `said`.
int shell(const QString& command, QString* said = nullptr) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("saida"));
  const QByteArray line = QFile::encodeName(command) + " >'" + QFile::encodeName(out) + "' 2>&1";
  const int status = std::system(line.constData());
  if (said) *said = QString::fromLocal8Bit(readBytes(out)).trimmed();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Whether a process has `path` open (a FUSE daemon still working on its
// image after the unmount).
bool openByAProcess(const QString& path) {
  const QString wanted = QFileInfo(path).canonicalFilePath();
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
      if (QFile::symLinkTarget(fds.filePath(fd)) == wanted) return true;
  }
  return false;
}

// A FAT disk makes up its inode numbers at every mount, and FAT or NTFS
// through FUSE keep no file modes either: on each, a pair is put in place,
// then one stopped between its renames, the disk taken out and mounted
// again, is completed by the repair. Where this machine cannot make or
// mount such a disk, the test says why and skips it.
TEST(PairPlacement, APairStoppedBetweenItsRenamesOnAFatOrNtfsDiskIsCompletedAfterItIsMountedAgain) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a disk image needs root";
  struct Disk {
    const char* name;
    const char* make;     // %1 the image
    const char* mount;    // %1 the image, %2 the mount point
    const char* unmount;  // %2 the mount point
  };
  const Disk disks[] = {
      {"FAT", "truncate -s 32M '%1' && mkfs.vfat '%1'", "mount -t vfat -o loop '%1' '%2'", "umount '%2'"},
      {"FAT through FUSE (fusefat)", "truncate -s 32M '%1' && mkfs.vfat '%1'", "fusefat -o rw+ '%1' '%2'",
       "fusermount -u '%2'"},
      {"NTFS through FUSE (ntfs-3g)", "truncate -s 64M '%1' && mkntfs -F -q '%1'", "ntfs-3g '%1' '%2'",
       "fusermount -u '%2'"},
  };
  QStringList skipped;
  for (const Disk& disk : disks) {
    SCOPED_TRACE(disk.name);
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("disco.img"));
    const QString mountPoint = dir.filePath(QStringLiteral("disco"));
    makeFolder(mountPoint);
    const auto command = [&](const char* text) {
      return QString::fromLatin1(text).replace(QLatin1String("%1"), image).replace(QLatin1String("%2"), mountPoint);
    };
    QString said;
    if (shell(command(disk.make), &said) != 0) {
      skipped << QStringLiteral("%1: cannot make its image here: %2").arg(QLatin1String(disk.name), said);
      continue;
    }
    if (shell(command(disk.mount), &said) != 0) {
      skipped << QStringLiteral("%1: this machine does not mount it: %2").arg(QLatin1String(disk.name), said);
      continue;
    }
    struct Unmount {
      QString command, image;
      bool mounted = true;
      // Taken out once its program (a FUSE daemon) has let the image go.
      bool out(QString* said = nullptr) {
        if (!mounted) return true;
        mounted = shell(command, said) != 0;
        while (!mounted && openByAProcess(image)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !mounted;
      }
      ~Unmount() { out(); }
    } guard{command(disk.unmount), image};
    const QString lancamento = QDir(mountPoint).filePath(QStringLiteral("Lancamento.xml"));
    const QString partida = QDir(mountPoint).filePath(QStringLiteral("Partida.xml"));
    placePair(mountPoint, kOlder, kOlderPostings);
    ASSERT_EQ(readBytes(lancamento), kOlder);
    ASSERT_EQ(hiddenAndVisible(mountPoint), kPair);
    ASSERT_TRUE(killedWhilePlacing(mountPoint, FileSystemCalls::Moment::Moved, 0, true));
    ASSERT_EQ(readBytes(lancamento), QByteArray("novo lancamento"));
    ASSERT_EQ(readBytes(partida), kOlderPostings);
    ASSERT_TRUE(guard.out(&said)) << said.toStdString();
    ASSERT_EQ(shell(command(disk.mount), &said), 0) << said.toStdString();
    guard.mounted = true;
    PairPlacement::recoverFolder(mountPoint, kPair);
    EXPECT_EQ(readBytes(lancamento), QByteArray("novo lancamento"));
    EXPECT_EQ(readBytes(partida), QByteArray("nova partida"));
    EXPECT_EQ(hiddenAndVisible(mountPoint), kPair);
  }
  if (skipped.size() == int(std::size(disks))) GTEST_SKIP() << skipped.join(QLatin1Char('\n')).toStdString();
  for (const QString& why : skipped) std::fprintf(stderr, "skipped: %s\n", qPrintable(why));
}

}  // namespace
