// Output files under faults: a disk that fills at any byte, writes taken in
// pieces, a failing sync or rename. A file is in place whole or not at all,
// the earlier file stays byte for byte otherwise, no temporary file is left,
// and the failure names the file and the system's reason.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <random>
#include <set>

#include "FaultyDisk.h"
#include "SmallDisk.h"
#include "platform/Errors.h"
#include "platform/folder/OutputFile.h"
#include "platform/testing/PrintQString.h"
#include "platform/text/SystemErrors.h"

using namespace platform::folder;
using namespace platform::folder::testing;

namespace {

// The system's reason as the clerk reads it after the file's name.
QString systemReason(int error) { return platform::text::systemErrorText(error); }

QByteArray readBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

// A list handed to its output file as a streaming writer hands it: a text
// of its own buffer in blocks of about 64 KB, each write checked, the rest
// and the list's end at the commit (finish, then put in place).
class ListFile {
 public:
  explicit ListFile(const QString& path) : file_(path) {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lista>";
  }
  void add(const QString& text) {
    out_ += text.toUtf8();
    if (out_.size() >= kBlock) flush();
  }
  void commit() {
    out_ += "\n</lista>\n";
    flush();
    file_.finish();
    file_.putInPlace();
  }

 private:
  static constexpr qsizetype kBlock = 1 << 16;
  void flush() {
    file_.write(out_.constData(), out_.size());
    out_.clear();
  }
  OutputFile file_;
  QByteArray out_;
};

// A journal-like list; of about 190 KB (three full blocks and a short rest)
// with 900 entries, of about 13 KB (under one block) with 60.
void writeList(ListFile& xml, int entries = 900) {
  for (int i = 0; i < entries; ++i)
    xml.add(QStringLiteral("\n  <lancamento>\n    <numero>") + QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0')) +
            QStringLiteral("</numero>\n    <historico>") +
            QStringLiteral("PAGAMENTO Nº %1 &amp; açúcar &lt;%2&gt; ").arg(i).repeated(i % 7 + 1) +
            QStringLiteral("</historico>\n  </lancamento>"));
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
      ListFile xml(p);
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
      ListFile xml(path());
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
    ListFile xml(p);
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
      ListFile xml(path);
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
  ListFile xml(path);
  xml.commit();
  EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), perms);
  // Its permission bits only: never a set-user, set-group or sticky bit.
  for (const mode_t earlier : {mode_t(06750), mode_t(04700), mode_t(01644)}) {
    SCOPED_TRACE(::testing::Message() << std::oct << earlier);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), earlier), 0);
    ListFile again(path);
    again.commit();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, earlier & 0777);
  }
}

// A file put in place alone is its owner's only while it is written
// (0600), then takes, just before its rename, the mode of the regular file
// it replaces, or the folder's default (0666 less the file mask) where
// there is none; a link at the target lends nothing of the file it names,
// which stays as it was.
TEST(OutputFile, TheNewFileIsItsOwnersAloneUntilItGoesInPlace) {
  // The file's mode as it is synced (written) and as it is renamed.
  struct Modes : FileSystemCalls {
    FileSystemCalls* previous = FileSystemCalls::install(this);
    bool unnamed = true;
    int written = -1, renamed = -1;
    ~Modes() override { FileSystemCalls::install(previous); }
    bool unnamedFiles() override { return unnamed && FileSystemCalls::unnamedFiles(); }
    int sync(int fd) override {
      struct stat st;
      if (::fstat(fd, &st) == 0) written = int(st.st_mode & 07777);
      return FileSystemCalls::sync(fd);
    }
    int rename(const char* from, const char* to) override {
      struct stat st;
      if (::lstat(from, &st) == 0) renamed = int(st.st_mode & 07777);
      return FileSystemCalls::rename(from, to);
    }
  };
  enum Kind { File, Link, Nothing };
  struct Case {
    const char* name;
    Kind kind;
    mode_t earlier;  // of the file there, or of the one the link names
    mode_t mask;
    mode_t after;
  };
  const Case cases[] = {
      {"an earlier file of 0640", File, 0640, 022, 0640},
      {"an earlier file of 0666, a narrow mask", File, 0666, 077, 0666},
      {"no earlier file", Nothing, 0, 022, 0644},
      {"no earlier file, a group's mask", Nothing, 0, 002, 0664},
      {"a link to a file of 0600 elsewhere", Link, 0600, 022, 0644},
      {"a link to a file of 0666 elsewhere, a narrow mask", Link, 0666, 027, 0640},
  };
  for (const Case& c : cases) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (unnamed ? " (unnamed)" : " (named)"));
      QTemporaryDir dir, elsewhere;
      const QString path = dir.filePath(QStringLiteral("Partida.xml"));
      const QString named = elsewhere.filePath(QStringLiteral("outro.xml"));
      const QString made = c.kind == Link ? named : path;
      if (c.kind != Nothing) {
        QFile f(made);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOlder);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), c.earlier), 0);
      }
      if (c.kind == Link) {
        ASSERT_TRUE(QFile::link(named, path));
      }
      const mode_t mask = ::umask(c.mask);
      Modes modes;
      modes.unnamed = unnamed;
      {
        OutputFile f(path);
        f.write("nova", 4);
        f.finish();
        f.putInPlace();
      }
      ::umask(mask);
      EXPECT_EQ(modes.written, 0600);
      EXPECT_EQ(modes.renamed, int(c.after));
      struct stat st;
      ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, c.after);
      if (c.kind == Link) {
        ASSERT_EQ(::stat(QFile::encodeName(named).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.earlier);
        QFile f(named);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), kOlder);
      }
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                QStringList{QStringLiteral("Partida.xml")});
    }
  }
}

TEST(OutputFile, AFolderThatCannotTakeTheFileSaysWhy) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("nao-existe/Lancamento.xml"));
  try {
    ListFile xml(path);
    ADD_FAILURE() << "no failure";
  } catch (const platform::InOutError& e) {
    EXPECT_EQ(e.message(),
              QStringLiteral("Não foi possível criar o arquivo ") + path + QStringLiteral(": arquivo ou pasta inexistente (ENOENT)"));
  }
}

}  // namespace
