// The repair's judgement of a record, from what it read alone (no folder):
// how far the record could be read, how its text stands, and what each
// target and temporary file holds now decide whether the pair is
// completed, the record goes with its temporary files, it stays as the
// folder's mark, or nothing of it is judged. And the repair's reads of a
// folder end on a stop request.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <cerrno>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/Errors.h"
#include "platform/folder/FileSystemCalls.h"
#include "platform/folder/PairPlacement.h"
#include "platform/folder/PairRepair.h"
#include "platform/stop/StopRequests.h"
#include "platform/testing/PrintQString.h"

using namespace platform::folder;

namespace {

const QByteArray kFolder = "/home/clerk/XML";
const QByteArray kPath = "/home/clerk/XML/.tcera-pair-abc1234";
const QList<QByteArray> kTargets = {"Lancamento.xml", "Partida.xml"};

const char* actionName(Verdict::Action a) {
  switch (a) {
    case Verdict::Action::Nothing: return "nothing";
    case Verdict::Action::Unjudged: return "unjudged";
    case Verdict::Action::Complete: return "complete";
    case Verdict::Action::Drop: return "drop";
    case Verdict::Action::Mark: return "mark";
  }
  return "?";
}

// A whole record of the pair, read, with what each file holds now.
RecordFindings whole(const EntryState& journal, const EntryState& postings) {
  RecordFindings f;
  f.access = RecordFindings::Access::Read;
  f.reading.state = RecordState::Whole;
  for (const QByteArray& t : kTargets)
    f.reading.entries.push_back(RecordEntry{".tcera-temp-" + t + ".abc1234", t, "4:00112233445566778899aabbccddeeff", "-"});
  f.files = {journal, postings};
  return f;
}

// What a target holds, and whether its temporary file is whole.
const EntryState kMovedGone{false, true, false};      // moved: its temporary file is the target now
const EntryState kUntouchedWhole{true, false, true};  // untouched, its new file waiting whole
const EntryState kUntouchedCut{false, false, true};   // untouched, its new file no longer whole
const EntryState kReplacedWhole{true, false, false};  // neither new nor earlier
const EntryState kReplacedGone{false, false, false};
const EntryState kAlikeCut{false, true, true};        // the new file is as the earlier one was

TEST(PairRepair, WhatEachTargetHoldsDecidesThePair) {
  struct Row {
    const char* name;
    EntryState journal, postings;
    Verdict::Action action;
    const char* said;  // in the line on stderr
  };
  using A = Verdict::Action;
  const Row rows[] = {
      {"stopped before the first rename", kUntouchedWhole, kUntouchedWhole, A::Complete, ""},
      {"stopped between the renames", kMovedGone, kUntouchedWhole, A::Complete, ""},
      {"stopped after the last rename", kMovedGone, kMovedGone, A::Complete, ""},
      {"a file as it was, the other waiting", kAlikeCut, kUntouchedWhole, A::Complete, ""},
      {"nothing moved, a new file no longer whole", kUntouchedWhole, kUntouchedCut, A::Drop,
       "nothing of its pair had moved"},
      {"nothing moved, a file as it was, the other cut", kAlikeCut, kUntouchedCut, A::Drop,
       "nothing of its pair had moved"},
      {"every target replaced since", kReplacedGone, kReplacedWhole, A::Drop, "a stale record"},
      {"new beside earlier whose new file is cut", kMovedGone, kUntouchedCut, A::Mark,
       "new /home/clerk/XML/Lancamento.xml beside earlier /home/clerk/XML/Partida.xml"},
      {"replaced beside new", kMovedGone, kReplacedWhole, A::Mark,
       "/home/clerk/XML/Partida.xml changed since beside new /home/clerk/XML/Lancamento.xml"},
      {"replaced beside untouched", kReplacedGone, kUntouchedWhole, A::Mark,
       "/home/clerk/XML/Lancamento.xml changed since beside earlier /home/clerk/XML/Partida.xml"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Verdict v = judgeRecord(whole(row.journal, row.postings), kFolder, kPath, kTargets);
    EXPECT_EQ(actionName(v.action), actionName(row.action));
    EXPECT_TRUE(v.said.contains(row.said)) << v.said.constData();
    EXPECT_EQ(v.problem.isEmpty(), row.action != A::Mark) << v.problem.toStdString();
    if (row.action == A::Mark) {
      EXPECT_TRUE(v.problem.startsWith(QStringLiteral("A gravação interrompida anotada em ") + QString::fromLatin1(kPath)))
          << v.problem.toStdString();
      EXPECT_TRUE(v.problem.endsWith(QStringLiteral("este aviso é repetido."))) << v.problem.toStdString();
    }
  }
  // The clerk reads which file is new and which is earlier.
  const Verdict mixed = judgeRecord(whole(kMovedGone, kUntouchedCut), kFolder, kPath, kTargets);
  EXPECT_TRUE(mixed.problem.contains(QStringLiteral("o arquivo novo de /home/clerk/XML/Partida.xml não está mais inteiro. "
                                                    "A pasta tem /home/clerk/XML/Lancamento.xml novo e "
                                                    "/home/clerk/XML/Partida.xml anterior")))
      << mixed.problem.toStdString();
}

// What cannot be read or judged is kept and said, until the clerk or the
// other program acts where that is the only way out.
TEST(PairRepair, WhatCannotBeReadOrJudgedIsKept) {
  using A = Verdict::Action;
  const auto read = [](RecordFindings::Access access, int error = 0) {
    RecordFindings f;
    f.access = access;
    f.error = error;
    return f;
  };
  const auto text = [](RecordState state, const QByteArray& text = {}) {
    RecordFindings f;
    f.access = RecordFindings::Access::Read;
    f.text = text;
    f.reading.state = state;
    f.reading.why = QStringLiteral("a anotação foi alterada depois de gravada (x)");
    f.reading.whyText = "changed since it was written: x";
    return f;
  };
  // A record of another mode: not this module's where the disk keeps modes;
  // on one that keeps none (FAT, NTFS through FUSE) it is judged.
  RecordFindings otherMode = whole(kMovedGone, kUntouchedWhole);
  otherMode.mode = 0644;
  RecordFindings noModes = otherMode;
  noModes.keepsModes = false;
  RecordFindings linked = whole(kMovedGone, kUntouchedWhole);
  linked.notOwn << QStringLiteral("/home/clerk/XML/.tcera-temp-Partida.xml.abc1234");
  linked.unreadText << "/home/clerk/XML/.tcera-temp-Partida.xml.abc1234: it has another name (link)";
  RecordFindings unread = whole(kMovedGone, kUntouchedWhole);
  unread.unread << QStringLiteral("/home/clerk/XML/Partida.xml: erro de entrada/saída (EIO)");
  unread.unreadText << "/home/clerk/XML/Partida.xml: Input/output error";
  struct Row {
    const char* name;
    RecordFindings found;
    A action;
    const char* why;    // in the clerk's reason
    const char* until;  // in how long it is said (empty: until it can be judged)
  };
  const Row rows[] = {
      {"not this user's, or gone", read(RecordFindings::Access::NotOurs), A::Nothing, "", ""},
      {"cannot be opened", read(RecordFindings::Access::CannotOpen, EACCES), A::Unjudged,
       "não foi possível ler a anotação", ""},
      {"held by another program", read(RecordFindings::Access::Held, EWOULDBLOCK), A::Unjudged,
       "em uso por outro programa", "até que o outro programa a deixe"},
      {"cannot be locked", read(RecordFindings::Access::CannotLock, ENOLCK), A::Unjudged,
       "não foi possível travar a anotação", ""},
      {"cannot be read", read(RecordFindings::Access::CannotRead, EIO), A::Unjudged, "não foi possível ler a anotação",
       ""},
      {"another name of it (a link)", read(RecordFindings::Access::OtherLinks, -3), A::Unjudged,
       "a anotação tem outro nome (link)", ""},
      {"another mode than a record's", otherMode, A::Unjudged, "a anotação tem as permissões 644", ""},
      {"another mode on a disk that keeps none", noModes, A::Complete, "", ""},
      {"a file it names has another name (a link)", linked, A::Unjudged,
       "o arquivo /home/clerk/XML/.tcera-temp-Partida.xml.abc1234 tem outro nome (link)", ""},
      {"changed since it was written", text(RecordState::Changed), A::Unjudged, "alterada depois de gravada",
       "confira Lancamento.xml e Partida.xml e remova a anotação"},
      {"another version's", text(RecordState::OtherFormat, "tcera pair 3\n"), A::Unjudged,
       "formato que esta versão do módulo não lê (\"tcera pair 3\")", "abra a pasta com a versão do módulo"},
      {"a file it names cannot be read", unread, A::Unjudged,
       "não foi possível ler o arquivo /home/clerk/XML/Partida.xml", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Verdict v = judgeRecord(row.found, kFolder, kPath, kTargets);
    EXPECT_EQ(actionName(v.action), actionName(row.action));
    EXPECT_TRUE(v.why.contains(QString::fromUtf8(row.why))) << v.why.toStdString();
    EXPECT_TRUE(v.until.contains(QString::fromUtf8(row.until))) << v.until.toStdString();
    EXPECT_EQ(v.until.isEmpty(), QByteArray(row.until).isEmpty()) << v.until.toStdString();
  }
}

// A stop request while the repair reads what a large target holds ends the
// read at its next block, as it ends the placement's read ahead: the repair
// ends with platform::StopRequested, the folder as it was (nothing moved,
// the record and the waiting file kept for the next repair). Run in a
// process of its own (a stop request stays).
TEST(PairRepair, AStopRequestEndsTheReadOfALargeTarget) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  const auto put = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  };
  const auto content = [](const QByteArray& bytes) {
    files::ContentDigest digest;
    digest.add(bytes.constData(), bytes.size());
    return digest.text();
  };
  const QByteArray journal(8 << 20, 'j');  // the new journal, moved: 32 blocks of a read
  const QByteArray postings = "nova partida", olderJournal = "lancamento anterior", olderPostings = "partida anterior";
  const QByteArray temp = ".tcera-temp-Partida.xml.abc1234", record = ".tcera-pair-abc1234";
  ASSERT_TRUE(put(d.filePath(QStringLiteral("Lancamento.xml")), journal));
  ASSERT_TRUE(put(d.filePath(QStringLiteral("Partida.xml")), olderPostings));
  ASSERT_TRUE(put(d.filePath(QString::fromLatin1(temp)), postings));
  const QByteArray text = recordText({RecordEntry{".tcera-temp-Lancamento.xml.abc1234", "Lancamento.xml",
                                                  content(journal), content(olderJournal)},
                                      RecordEntry{temp, "Partida.xml", content(postings), content(olderPostings)}});
  ASSERT_TRUE(put(d.filePath(QString::fromLatin1(record)), text));
  ASSERT_EQ(::chmod(QFile::encodeName(d.filePath(QString::fromLatin1(record))).constData(), 0600), 0);
  enum Outcome { Stopped = 10, Finished, OtherFailure };
  const pid_t child = ::fork();
  if (child == 0) {
    // Reads of the journal: a stop request comes with the first.
    struct StopAtFirstRead : FileSystemCalls {
      FileSystemCalls* previous = install(this);
      int reads = 0;
      ~StopAtFirstRead() override { install(previous); }
      ssize_t pread(int fd, void* data, size_t size, off_t at) override {
        char name[PATH_MAX];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
        if (n > 0 && std::string(name, size_t(n)).ends_with("/Lancamento.xml") && ++reads == 1)
          platform::stop::noteRequest();
        return FileSystemCalls::pread(fd, data, size, at);
      }
    } calls;
    int outcome = Finished;
    try {
      PairPlacement::recoverFolder(dir.path(), {QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")});
    } catch (const platform::StopRequested&) {
      outcome = Stopped;
    } catch (...) {
      outcome = OtherFailure;
    }
    // The journal's reads: the one the request came with only.
    ::_exit(outcome + (calls.reads == 1 ? 0 : 100));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), Stopped);
  // Nothing moved or went.
  QFile older(d.filePath(QStringLiteral("Partida.xml")));
  ASSERT_TRUE(older.open(QIODevice::ReadOnly));
  EXPECT_EQ(older.readAll(), olderPostings);
  EXPECT_TRUE(d.exists(QString::fromLatin1(temp)));
  EXPECT_TRUE(d.exists(QString::fromLatin1(record)));
}

}  // namespace
