// Output files under faults: a disk that fills at any byte, writes taken in
// pieces, a failing sync or rename. A file is in place whole or not at all,
// the earlier file stays byte for byte otherwise, no temporary file is left,
// and the failure names the file and the system's reason.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "FaultyDisk.h"
#include "SmallDisk.h"
#include "TestDb.h"
#include "platform/Errors.h"
#include "xmlgen/XmlListWriter.h"

using namespace xmlgen;
using namespace xmlgen::testing;

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A journal-like list; of about 190 KB (three full blocks and a short rest)
// with 900 entries, of about 13 KB (under one block) with 60.
void writeList(XmlListWriter& xml, int entries = 900) {
  for (int i = 0; i < entries; ++i) {
    xml.begin(QStringLiteral("lancamento"));
    xml.text(QStringLiteral("numero"), QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0')));
    xml.text(QStringLiteral("historico"), QStringLiteral("PAGAMENTO Nº %1 & açúcar <%2> ").arg(i).repeated(i % 7 + 1));
    xml.end();
    xml.check();
  }
}

const QByteArray kOlder = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lista>\n  <anterior/>\n</lista>\n";

class OutputUnderFaults : public ::testing::TestWithParam<bool> {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath(QStringLiteral("Lancamento.xml")); }
  QStringList folder() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
  void putOlder() {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kOlder);
  }
  // The whole text, written without faults.
  QByteArray reference() {
    QTemporaryDir other;
    const QString p = other.filePath(QStringLiteral("Lancamento.xml"));
    {
      XmlListWriter xml(p);
      writeList(xml);
      xml.commit();
    }
    return readBytes(p);
  }
  // Writes the list with `disk` in the way; answers the failure's message
  // (empty when the commit went through).
  QString attempt(FaultyDisk& disk) {
    disk.unnamed = GetParam();
    try {
      XmlListWriter xml(path());
      writeList(xml);
      xml.commit();
    } catch (const platform::InOutError& e) {
      return e.message();
    }
    return {};
  }
};

TEST_P(OutputUnderFaults, ADiskThatFillsAtAnyByteNeverReplacesTheEarlierFile) {
  const QByteArray whole = reference();
  const qint64 size = whole.size();
  ASSERT_GT(size, 3 * 65536);
  // Block edges, the buffered sizes under 16 KB, the last bytes, and more.
  std::set<qint64> levels = {0,         1,         38,        4095,      4096,     16383,    16384,
                             65535,     65536,     65537,     131071,    131072,   131073,   196607,
                             196608,    196609,    size - 4096, size - 100, size - 2, size - 1, size,
                             size + 1, size + 65536};
  std::mt19937 random(13);
  while (levels.size() < 60) levels.insert(std::uniform_int_distribution<qint64>(0, size)(random));

  for (const qint64 room : levels) {
    SCOPED_TRACE(room);
    putOlder();
    FaultyDisk disk;
    disk.room = room;
    const QString failure = attempt(disk);
    EXPECT_EQ(folder(), QStringList{QStringLiteral("Lancamento.xml")});
    if (room < size) {
      EXPECT_EQ(readBytes(path()), kOlder);
      EXPECT_TRUE(failure.contains(path())) << failure.toStdString();
      EXPECT_TRUE(failure.endsWith(systemReason(ENOSPC))) << failure.toStdString();
    } else {
      EXPECT_EQ(failure, QString());
      EXPECT_EQ(readBytes(path()), whole);
    }
  }
}

TEST_P(OutputUnderFaults, WritesTakenInPiecesAreCarriedOnToTheEnd) {
  const QByteArray whole = reference();
  for (const size_t piece : {size_t(1), size_t(7), size_t(4093), size_t(65535)}) {
    SCOPED_TRACE(piece);
    putOlder();
    FaultyDisk disk;
    disk.mostPerWrite = piece;
    EXPECT_EQ(attempt(disk), QString());
    EXPECT_EQ(readBytes(path()), whole);
    EXPECT_EQ(disk.written, whole.size());
  }
}

TEST_P(OutputUnderFaults, AFailingSyncOrRenameLeavesTheEarlierFile) {
  struct Case {
    const char* name;
    int syncError;
    int renameFailing;
    int error;
  };
  for (const Case& c : {Case{"sync: input/output error", EIO, -1, EIO},
                        Case{"sync: quota exceeded", EDQUOT, -1, EDQUOT},
                        Case{"rename refused", 0, 0, EACCES}}) {
    SCOPED_TRACE(c.name);
    putOlder();
    FaultyDisk disk;
    disk.syncError = c.syncError;
    disk.renameFailing = c.renameFailing;
    disk.renameError = c.error;
    const QString failure = attempt(disk);
    EXPECT_TRUE(failure.endsWith(systemReason(c.error))) << failure.toStdString();
    EXPECT_EQ(readBytes(path()), kOlder);
    EXPECT_EQ(folder(), QStringList{QStringLiteral("Lancamento.xml")});
  }
}

INSTANTIATE_TEST_SUITE_P(Temporary, OutputUnderFaults, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// The list of `entries` written to a tmpfs at every fill level from no room
// to room for the whole file: the folder holds the earlier file or the whole
// new one, and a failure says the system's reason.
void fillLevels(int entries) {
  QByteArray whole;
  {
    QTemporaryDir other;
    const QString p = other.filePath(QStringLiteral("Lancamento.xml"));
    XmlListWriter xml(p);
    writeList(xml, entries);
    xml.commit();
    whole = readBytes(p);
  }
  // The earlier file takes one page; the new one needs these many more.
  const qint64 needed = (whole.size() + SmallDisk::kPage - 1) / SmallDisk::kPage;
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("disco"));
  const QString path = folder + QStringLiteral("/Lancamento.xml");
  int failures = 0;
  for (qint64 free = 0; free <= needed + 1; ++free) {
    SCOPED_TRACE(free);
    SmallDisk disk(folder, 1 + free);
    if (!disk.mounted()) GTEST_SKIP() << disk.error().toStdString();
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(kOlder), kOlder.size());
    }
    QString failure;
    try {
      XmlListWriter xml(path);
      writeList(xml, entries);
      xml.commit();
    } catch (const platform::InOutError& e) {
      failure = e.message();
      ++failures;
    }
    if (failure.isEmpty()) {
      EXPECT_EQ(readBytes(path), whole);
    } else {
      EXPECT_EQ(readBytes(path), kOlder);
      EXPECT_TRUE(failure.endsWith(systemReason(ENOSPC))) << failure.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("Lancamento.xml")});
    if (free >= needed) {
      EXPECT_EQ(failure, QString());
    }
  }
  EXPECT_GE(failures, needed);
}

TEST(OutputFile, OnASmallDiskEveryFillLevelGivesTheWholeFileOrTheEarlierOne) {
  if (const QString why = SmallDisk::unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  // A file that the writer hands over in one piece at its end (about 13 KB),
  // and one of several blocks.
  for (const int entries : {60, 900}) {
    SCOPED_TRACE(entries);
    fillLevels(entries);
  }
}

TEST(OutputFile, FilesPutInPlaceTogetherAllMoveOrNone) {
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
      OutputFile::putInPlace({&a, &b});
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
    EXPECT_THROW(OutputFile::putInPlace({&a, &b}), platform::InOutError);
  }
  EXPECT_EQ(readBytes(lancamento), kOlder);
  {
    OutputFile a(lancamento), b(partida);
    a.write("novo", 4);
    b.write("nova", 4);
    a.finish();
    b.finish();
    OutputFile::putInPlace({&a, &b});
  }
  EXPECT_EQ(readBytes(lancamento), QByteArray("novo"));
  EXPECT_EQ(readBytes(partida), QByteArray("nova"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}));
}

TEST(OutputFile, TheNewFileKeepsTheEarlierFilesPermissions) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Partida.xml"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kOlder);
  }
  const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
  ASSERT_TRUE(QFile::setPermissions(path, perms));
  XmlListWriter xml(path);
  xml.commit();
  EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), perms);
}

TEST(OutputFile, AFolderThatCannotTakeTheFileSaysWhy) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("nao-existe/Lancamento.xml"));
  try {
    XmlListWriter xml(path);
    ADD_FAILURE() << "no failure";
  } catch (const platform::InOutError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível criar o arquivo ") + path));
    EXPECT_TRUE(e.message().endsWith(systemReason(ENOENT))) << e.message().toStdString();
  }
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
void placeNewPair(const QString& folder) {
  OutputFile a(QDir(folder).filePath(QStringLiteral("Lancamento.xml")));
  OutputFile b(QDir(folder).filePath(QStringLiteral("Partida.xml")));
  a.write("novo lancamento", 15);
  b.write("nova partida", 12);
  a.finish();
  b.finish();
  OutputFile::putInPlace({&a, &b});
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

// Killed at each moment of putting the pair in place, the program leaves a
// folder that the next recovery makes hold the older pair or the new one,
// with nothing else beside them. Killed between the two renames it leaves
// a new journal file beside the older posting file: the recovery completes
// the pair.
TEST(OutputFile, AProgramKilledWhilePuttingAPairInPlaceLeavesAFolderTheRecoveryMakesWhole) {
  using M = FileSystemCalls::Moment;
  struct Case {
    const char* name;
    M moment;
    int file;
    bool mixedBefore;  // the new journal file beside the older posting file
    bool newAfter;     // the new pair after the recovery (else the older)
  };
  const Case cases[] = {{"files named", M::Named, -1, false, false},
                        {"record on the disk", M::Recorded, -1, false, true},
                        {"between the renames", M::Moved, 0, true, true},
                        {"both moved", M::Moved, 1, false, true},
                        {"record removed", M::Done, -1, false, true}};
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
      OutputFile::recoverFolder(dir.path(), kPair);
      EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
      EXPECT_EQ(readBytes(lancamento), c.newAfter ? QByteArray("novo lancamento") : kOlder);
      EXPECT_EQ(readBytes(partida), c.newAfter ? QByteArray("nova partida") : kOlderPostings);
    }
  }
}

// A record of the pair as the program writes it now: its lines and, last,
// the checksum of every line before.
QByteArray summedRecord(const QList<QByteArray>& entries) {
  QByteArray text = "tcera pair 2\n";
  for (const QByteArray& e : entries) text += e + '\n';
  return text + "end " + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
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

// Folders as a stopped program (or anything else) may leave them: the
// recovery completes or undoes each record of its own pair, removes its
// temporary files nobody writes, and leaves alone what is in use, not this
// program's, not this user's or no regular file; no record makes it touch
// another file, and none makes it wait.
TEST(OutputFile, TheRecoveryCompletesOrUndoesARecordAndRemovesOnlyUnusedTemporaryFiles) {
  const QByteArray newJournal = "novo lancamento", newPostings = "nova partida";
  const auto record = [](const QList<QByteArray>& lines) { return lines.join('\n') + '\n'; };
  const QByteArray entryA = ".tcera-temp-Lancamento.xml.a1\tLancamento.xml\t15";
  const QByteArray entryB = ".tcera-temp-Partida.xml.b2\tPartida.xml\t12";
  const QByteArray whole = record({"tcera pair", entryA, entryB, "end"});
  const QString tempB = QStringLiteral(".tcera-temp-Partida.xml.b2"), recordName = QStringLiteral(".tcera-pair-r1");
  using Odd = std::function<void(const QDir&)>;
  struct Case {
    const char* name;
    QByteArray record;       // empty: no record
    bool tempA, tempB;       // temporary files present (whole)
    bool shortB;             // the posting one shorter than recorded
    int moved;               // files already renamed
    QByteArray journal, postings;  // the pair afterwards
    Odd odd = {};            // what else is made of the folder's files
    QStringList kept = {};   // hidden names of the case left alone
    bool otherUser = false;  // needs files of another user
  };
  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath(QStringLiteral("registro"));
  putFile(outside, whole);
  const Case cases[] = {
      {"record whole, nothing moved", whole, true, true, false, 0, newJournal, newPostings},
      {"record whole, journal moved", whole, false, true, false, 1, newJournal, newPostings},
      {"record whole, all moved", whole, false, false, false, 2, newJournal, newPostings},
      {"record written in part", record({"tcera pair", entryA}), true, true, false, 0, kOlder, kOlderPostings},
      {"record without its end", QByteArray("tcera pair\n") + entryA + '\n' + entryB, true, true, false, 0, kOlder,
       kOlderPostings},
      {"a temporary file cut short", whole, true, true, true, 0, kOlder, kOlderPostings},
      {"a temporary file missing", whole, true, false, false, 0, kOlder, kOlderPostings},
      {"a record naming a file outside", record({"tcera pair", entryA, ".tcera-temp-x.c3\t../Partida.xml\t12", "end"}),
       true, true, false, 0, kOlder, kOlderPostings},
      {"temporary files without record", {}, true, true, false, 0, kOlder, kOlderPostings},
      {"a summed record, journal moved", summedRecord({entryA, entryB}), false, true, false, 1, newJournal,
       newPostings},
      {"a summed record changed", summedRecord({entryA, entryB}).replace("\t12\n", "\t13\n"), true, true, false, 0,
       kOlder, kOlderPostings},
      {"a summed record cut short", summedRecord({entryA, entryB}).chopped(9) + '\n', true, true, false, 0, kOlder,
       kOlderPostings},
      {"a record naming the configuration",
       record({"tcera pair", ".tcera-temp-Lancamento.xml.a1\tVELQ.INI\t15", entryB, "end"}), true, true, false, 0,
       kOlder, kOlderPostings},
      {"a record naming a hidden file of the user",
       record({"tcera pair", entryA, ".tcera-temp-Partida.xml.b2\t.bashrc\t12", "end"}), true, true, false, 0, kOlder,
       kOlderPostings},
      {"a temporary file of another form", record({"tcera pair", ".tcera-temp-Partida.xml.b2\tLancamento.xml\t12", "end"}),
       true, true, false, 0, kOlder, kOlderPostings},
      {"one target twice",
       record({"tcera pair", ".tcera-temp-Partida.xml.b2\tPartida.xml\t12", entryB, "end"}), true, true, false, 0,
       kOlder, kOlderPostings},
      {"a temporary file of another user", whole, true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { giveAway(d.filePath(tempB)); }, {tempB}, true},
      {"a record of another user", whole, true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { giveAway(d.filePath(recordName)); }, {recordName}, true},
      {"a record that is a link", {}, true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { ASSERT_TRUE(QFile::link(outside, d.filePath(recordName))); }, {recordName}},
      {"a temporary file that is a link", whole, true, false, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) {
         putFile(elsewhere.filePath(tempB), newPostings);
         ASSERT_TRUE(QFile::link(elsewhere.filePath(tempB), d.filePath(tempB)));
       },
       {tempB}},
      {"a record that is a FIFO", {}, true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeFifo(d.filePath(recordName)); }, {recordName}},
      {"a temporary file that is a FIFO", whole, true, false, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeFifo(d.filePath(tempB)); }, {tempB}},
      {"a record that is a socket", {}, true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeSocket(d.filePath(recordName)); }, {recordName}},
      {"a temporary file that is a socket", whole, true, false, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeSocket(d.filePath(tempB)); }, {tempB}},
      {"a record that is a folder", {}, true, true, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeFolder(d.filePath(recordName)); }},
      {"a temporary file that is a folder", whole, true, false, false, 0, kOlder, kOlderPostings,
       [&](const QDir& d) { makeFolder(d.filePath(tempB)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.otherUser && ::geteuid() != 0) {
      ADD_FAILURE() << "files of another user need root; row not run";
      continue;
    }
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    putFile(at("Lancamento.xml"), c.moved > 0 ? newJournal : kOlder);
    putFile(at("Partida.xml"), c.moved > 1 ? newPostings : kOlderPostings);
    if (c.tempA) putFile(at(".tcera-temp-Lancamento.xml.a1"), newJournal);
    if (c.tempB) putFile(at(".tcera-temp-Partida.xml.b2"), c.shortB ? newPostings.left(5) : newPostings);
    if (!c.record.isEmpty()) putFile(at(".tcera-pair-r1"), c.record);
    if (c.odd) c.odd(QDir(dir.path()));
    // Left by an earlier version, and files of others: the user's own
    // copies and notes, however like the program's they are named.
    putFile(at(".Partida.xml.1z141z3"), "x");
    putFile(at(".Lancamento.xml.a0b1c2"), "x");
    putFile(at(".Partida.xml.bak-1"), "x");
    putFile(at(".Lancamento.xml.old"), "x");
    putFile(at(".Partida.xml.bak2"), "x");
    putFile(at(".tcera-notes"), "x");
    putFile(at(".outro"), "x");
    putFile(at("VELQ.INI"), "ini");
    putFile(at(".bashrc"), "rc");
    OutputFile::recoverFolder(dir.path(), kPair);
    QStringList expected = {QStringLiteral(".bashrc"),        QStringLiteral(".Lancamento.xml.old"),
                            QStringLiteral(".outro"),         QStringLiteral(".Partida.xml.bak-1"),
                            QStringLiteral(".Partida.xml.bak2"), QStringLiteral(".tcera-notes"),
                            QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml"),
                            QStringLiteral("VELQ.INI")};
    expected += c.kept;
    std::sort(expected.begin(), expected.end(), [](const QString& x, const QString& y) {
      return x.compare(y, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(hiddenAndVisible(dir.path()), expected);
    EXPECT_EQ(readBytes(at("Lancamento.xml")), c.journal);
    EXPECT_EQ(readBytes(at("Partida.xml")), c.postings);
    EXPECT_EQ(readBytes(at("VELQ.INI")), QByteArray("ini"));
    EXPECT_EQ(readBytes(at(".bashrc")), QByteArray("rc"));
    EXPECT_EQ(readBytes(outside), whole);
  }
}

// The repair, like putting a pair in place, finds a target it cannot
// replace before anything moves, and says which record it could not
// complete; once the way is clear it completes the pair.
TEST(OutputFile, TheRepairChecksEveryTargetBeforeItMovesAnything) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  putFile(d.filePath(QStringLiteral("Lancamento.xml")), kOlder);
  makeFolder(d.filePath(QStringLiteral("Partida.xml")));
  putFile(d.filePath(QStringLiteral(".tcera-temp-Lancamento.xml.a1")), "novo lancamento");
  putFile(d.filePath(QStringLiteral(".tcera-temp-Partida.xml.b2")), "nova partida");
  putFile(d.filePath(QStringLiteral(".tcera-pair-r1")),
          summedRecord({".tcera-temp-Lancamento.xml.a1\tLancamento.xml\t15", ".tcera-temp-Partida.xml.b2\tPartida.xml\t12"}));
  // The folder given as the window shows it, with its separator.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      OutputFile::recoverFolder(dir.path() + QLatin1Char('/'), kPair);
      ADD_FAILURE() << "no failure";
    } catch (const platform::InOutError& e) {
      EXPECT_TRUE(e.message().contains(d.filePath(QStringLiteral("Partida.xml")))) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(d.filePath(QStringLiteral(".tcera-pair-r1")))) << e.message().toStdString();
      EXPECT_FALSE(e.message().contains(QStringLiteral("//"))) << e.message().toStdString();
    }
    EXPECT_EQ(readBytes(d.filePath(QStringLiteral("Lancamento.xml"))), kOlder);
    EXPECT_TRUE(QFileInfo::exists(d.filePath(QStringLiteral(".tcera-pair-r1"))));
  }
  ASSERT_TRUE(d.rmdir(QStringLiteral("Partida.xml")));
  OutputFile::recoverFolder(dir.path(), kPair);
  EXPECT_EQ(hiddenAndVisible(dir.path()), kPair);
  EXPECT_EQ(readBytes(d.filePath(QStringLiteral("Lancamento.xml"))), QByteArray("novo lancamento"));
  EXPECT_EQ(readBytes(d.filePath(QStringLiteral("Partida.xml"))), QByteArray("nova partida"));
}

// Every sync of the folder counts only when it succeeded: one that fails
// before the renames (or a full disk at the record) keeps the older pair and
// names what it met; one after them leaves the new pair and the record,
// which the next repair removes.
TEST(OutputFile, AFailedFolderSyncBeforeTheRenamesKeepsTheOlderPair) {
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
        OutputFile::recoverFolder(dir.path(), kPair);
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
TEST(OutputFile, TwoPairsPutInPlaceAtOnceGiveOneProgramsPair) {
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
      OutputFile::putInPlace({&l, &p});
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

// A lock file of another kind (a FIFO, a link) makes nobody wait and is
// not followed: putting a pair in place says so and keeps the older pair.
TEST(OutputFile, ALockFileOfAnotherKindMakesNobodyWait) {
  QTemporaryDir elsewhere;
  const QString target = elsewhere.filePath(QStringLiteral("alvo"));
  putFile(target, "x");
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link");
    QTemporaryDir dir;
    putFile(dir.filePath(QStringLiteral("Lancamento.xml")), kOlder);
    putFile(dir.filePath(QStringLiteral("Partida.xml")), kOlderPostings);
    const QString lock = dir.filePath(QStringLiteral(".tcera-lock"));
    if (fifo) makeFifo(lock);
    else ASSERT_TRUE(QFile::link(target, lock));
    try {
      placeNewPair(dir.path());
      ADD_FAILURE() << "no failure";
    } catch (const PlacementError& e) {
      EXPECT_TRUE(e.message().contains(lock)) << e.message().toStdString();
    }
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Lancamento.xml"))), kOlder);
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("Partida.xml"))), kOlderPostings);
    EXPECT_EQ(readBytes(target), QByteArray("x"));
  }
}

TEST(OutputFile, TheRecoveryLeavesWhatAnotherProgramIsWriting) {
  QTemporaryDir dir;
  const QString lancamento = dir.filePath(QStringLiteral("Lancamento.xml"));
  // A named temporary file being written, and a record being used.
  FaultyDisk named;
  named.unnamed = false;
  OutputFile writing(lancamento);
  writing.write("novo", 4);
  putFile(dir.filePath(QStringLiteral(".tcera-pair-r1")), "tcera pair\n");
  const int record = ::open(QFile::encodeName(dir.filePath(QStringLiteral(".tcera-pair-r1"))).constData(), O_RDONLY);
  ASSERT_GE(record, 0);
  ASSERT_EQ(::flock(record, LOCK_EX), 0);
  OutputFile::recoverFolder(dir.path(), kPair);
  EXPECT_EQ(hiddenAndVisible(dir.path()).size(), 2);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".tcera-pair-r1"))));
  // Once no one uses them, they go.
  ::close(record);
  OutputFile::recoverFolder(dir.path(), kPair);
  EXPECT_EQ(hiddenAndVisible(dir.path()).size(), 1);
  writing.finish();
  writing.putInPlace();
  EXPECT_EQ(hiddenAndVisible(dir.path()), QStringList{QStringLiteral("Lancamento.xml")});
  EXPECT_EQ(readBytes(lancamento), QByteArray("novo"));
}

}  // namespace
