// Whole generated files against files written by hand for the fixture month.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <set>
#include <QXmlStreamReader>

#include "platform/folder/tests/FaultyDisk.h"
#include "platform/folder/tests/SmallDisk.h"
#include "TestDb.h"
#include "database/Fixtures.h"
#include "TestSections.h"
#include "platform/Errors.h"
#include "xmlgen/Generation.h"

using namespace xmlgen;
using namespace xmlgen::testing;
using namespace platform::folder::testing;

namespace {

// Turns each progress callback into one line of text, in call order, so a test compares the whole
// sequence; fileStatus keeps the name and code and drops its third argument.
struct Recorder : GenerationProgress {
  QStringList events;
  void caption(const QString& text) override { events << QStringLiteral("caption ") + text; }
  void partStarted(int rows) override { events << QStringLiteral("part %1").arg(rows); }
  void fileStatus(const QString& name, const QString& code, const QString&) override {
    events << QStringLiteral("status %1 %2").arg(name, code);
  }
};

class Generation : public ::testing::Test {
 protected:
  TestDb db;
  // A run's input on the fixture's connection and output folder; progress may be null, as most
  // tests pass it.
  GenerationInput input(int month, EntityFilter filter, GenerationProgress* p = nullptr) {
    return GenerationInput{db.conn, db.out, month, std::move(filter), p};
  }
  // out reads what the run left in the output folder; expected reads the hand-written reference
  // from the test data.
  QString out(const QString& name) const { return readText(QDir(db.out).filePath(name)); }
  static QString expected(const QString& name) { return readText(dataPath(name)); }
};

// One entity's month, in an ordinary month and in December (which adds the
// year's closing), against the hand-written files.
TEST_F(Generation, MonthsOfOneEntityMatchTheHandWrittenFiles) {
  struct Case {
    int month;
    const char* lancamento;
    const char* partida;
  };
  for (const Case& c : {Case{5, "Lancamento_05_ug1.xml", "Partida_05_ug1.xml"},
                        Case{12, "Lancamento_12_ug1.xml", "Partida_12_ug1.xml"}}) {
    SCOPED_TRACE(c.month);
    Recorder rec;
    const auto in = input(c.month, EntityFilter::entity(QStringLiteral("1")), &rec);
    // The journal step returns its status as text: 1 here, where entries are written, and 3 in the
    // July test below, where none are found.
    EXPECT_EQ(Gera_Lancamento(in), QStringLiteral("1"));
    Gera_Partida(in, testSections());
    EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), expected(QLatin1String(c.lancamento)));
    EXPECT_EQ(out(QStringLiteral("Partida.xml")), expected(QLatin1String(c.partida)));
    EXPECT_EQ(rec.events.contains(QStringLiteral("caption ENCERRAMENTO")), c.month == 12);
    // Only May's event order is checked in full; in December the list would also hold the closing
    // section's caption.
    if (c.month != 5) continue;
    // The journal step's caption, then the posting step's in section order,
    // the closing section skipped.
    const QStringList wanted = {
        QStringLiteral("status Lancamento 2"), QStringLiteral("caption LANÇAMENTOS CONTÁBEIS"),
        QStringLiteral("part 6"), QStringLiteral("part 1"),
        QStringLiteral("status Lancamento.xml 1"), QStringLiteral("status Partida 2"),
        QStringLiteral("caption 1-PREVISÃO INICIAL DA RECEITA"), QStringLiteral("part 1"),
        QStringLiteral("caption 4-EMPENHAMENTO DA DESPESA ORÇAMENTÁRIA"), QStringLiteral("part 4"),
        QStringLiteral("caption 18-APROPRIAÇÃO DAS VARIAÇÕES PATRIMONIAIS DIMINUTIVAS, NO LONGO PRAZO, CURTO DA "
                       "EXECUÇÃO ORÇAMENTÁRIA"),
        QStringLiteral("part 2"), QStringLiteral("caption 23-DEPRECIAÇÃO ACUMULADA DE BENS MÓVEIS"),
        QStringLiteral("part 2"), QStringLiteral("caption 58-TRANSFERÊNCIAS FINANCEIRAS RECEBIDAS"),
        QStringLiteral("part 3"), QStringLiteral("caption 443-RECLASSIFICAÇÃO DA INSCRIÇÃO DE RESTOS A PAGAR"),
        QStringLiteral("part 1"), QStringLiteral("status Partida.xml 1")};
    // Each step opens with status 2 under its bare name and ends with status 1 under its file's
    // name, with captions and part sizes in between.
    EXPECT_EQ(rec.events, wanted);
  }
}

TEST_F(Generation, GroupAndEveryEntityTakeTheirMembersLines) {
  // Group 9 holds entities 1 and 2; entity 3 is only in the unfiltered run.
  const QStringList members = groupMembers(db.conn, QStringLiteral("9"));
  // groupMembers reads group 9's member list from the database; filtering by that list and by the
  // group itself must give the same file.
  EXPECT_EQ(members, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
  for (const auto& [filter, file] :
       {std::pair{EntityFilter::members(members), QStringLiteral("Lancamento_05_grupo.xml")},
        std::pair{EntityFilter::group(QStringLiteral("9")), QStringLiteral("Lancamento_05_grupo.xml")},
        std::pair{EntityFilter::all(), QStringLiteral("Lancamento_05_todas.xml")}}) {
    SCOPED_TRACE(file.toStdString());
    Gera_Lancamento(input(5, filter));
    EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), expected(file));
  }
  // The posting step is checked once, for the group filter.
  Gera_Partida(input(5, EntityFilter::group(QStringLiteral("9"))), testSections());
  EXPECT_EQ(out(QStringLiteral("Partida.xml")), expected(QStringLiteral("Partida_05_grupo.xml")));
}

TEST_F(Generation, StatusIsNothingFoundOnlyWhenNeitherQueryFindsAnEntry) {
  // Entity 2 has only a forecast, which the first query takes.
  EXPECT_EQ(Gera_Lancamento(input(5, EntityFilter::entity(QStringLiteral("2")))), QStringLiteral("1"));
  // July has no line at all: the file holds only the root.
  Recorder rec;
  // No line in July gives status 3, and the last event reports the file with that code.
  EXPECT_EQ(Gera_Lancamento(input(7, EntityFilter::all(), &rec)), QStringLiteral("3"));
  EXPECT_EQ(rec.events.last(), QStringLiteral("status Lancamento.xml 3"));
  // An empty file is the XML declaration and an empty root, each followed by a newline.
  const QString empty = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lista/>\n");
  EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), empty);
  // The posting step writes the same empty file but reports status 1, unlike the journal step's 3.
  Gera_Partida(input(7, EntityFilter::all(), &rec), testSections());
  EXPECT_EQ(out(QStringLiteral("Partida.xml")), empty);
  EXPECT_EQ(rec.events.last(), QStringLiteral("status Partida.xml 1"));
}

TEST_F(Generation, FailingPostingStepLeavesTheJournalWholeAndNoPostingFile) {
  const auto in = input(5, EntityFilter::entity(QStringLiteral("1")));
  Gera_Lancamento(in);
  // A posting file of an earlier run stays as it was.
  {
    QFile old(QDir(db.out).filePath(QStringLiteral("Partida.xml")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier run");
  }
  // A copy of section 1 with a condition naming NO_SUCH_COLUMN, inserted at index 2, so the query
  // fails at the third section after two have run.
  auto sections = testSections();
  PostingSection broken = sections.at(1);
  broken.caption = QStringLiteral("BROKEN");
  broken.branches.at(0).conditions << QStringLiteral("a.NO_SUCH_COLUMN = 1");
  sections.insert(sections.begin() + 2, broken);
  Recorder rec;
  auto failing = input(5, EntityFilter::entity(QStringLiteral("1")), &rec);
  // The error leaves Gera_Partida; the last event is the broken section's caption, so no part was
  // reported for it.
  EXPECT_THROW(Gera_Partida(failing, sections), platform::Error);
  EXPECT_EQ(rec.events.last(), QStringLiteral("caption BROKEN"));
  // The journal written before stays whole, the older Partida.xml is untouched, and no other file,
  // hidden ones included, is left in the folder.
  EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), expected(QStringLiteral("Lancamento_05_ug1.xml")));
  EXPECT_EQ(out(QStringLiteral("Partida.xml")), QStringLiteral("earlier run"));
  EXPECT_EQ(QDir(db.out).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}));
}

// A small older pair put in place before a run; tests compare it byte for byte to show that no
// file was replaced.
const QByteArray kOlderJournal = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lista>\n  <lancamento/>\n</lista>\n";
const QByteArray kOlderPostings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lista>\n  <partida/>\n</lista>\n";

void putOlderPair(const QString& folder) {
  for (const auto& [name, text] : {std::pair{"Lancamento.xml", kOlderJournal}, std::pair{"Partida.xml", kOlderPostings}}) {
    QFile f(QDir(folder).filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An ASSERT in this helper ends only the helper; the calling test goes on.
    ASSERT_EQ(f.write(text), text.size());
  }
}

QStringList folderFiles(const QString& folder) {
  // Hidden and system entries are listed, so dot-named work files left by a run show up.
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

const QStringList kPair = {QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")};

// The test sections with one whose query fails inserted third.
std::vector<PostingSection> sectionsFailingAtTheThird() {
  auto sections = testSections();
  PostingSection broken = sections.at(1);
  broken.caption = QStringLiteral("BROKEN");
  broken.branches.at(0).conditions << QStringLiteral("a.NO_SUCH_COLUMN = 1");
  sections.insert(sections.begin() + 2, broken);
  return sections;
}

// One run as the generation window makes it: both steps, then both files in
// place together.
void run(GenerationInput in, const std::vector<PostingSection>& sections) {
  // Both steps write through one RunFiles, and nothing reaches the folder until putInPlace, so an
  // exception from either step skips the move.
  RunFiles files;
  in.files = &files;
  Gera_Lancamento(in);
  Gera_Partida(in, sections);
  files.putInPlace(in.progress);
}

TEST_F(Generation, ARunPutsBothFilesInPlaceAtItsEndOrNeither) {
  putOlderPair(db.out);
  Recorder rec;
  const auto in = input(5, EntityFilter::entity(QStringLiteral("1")), &rec);
  EXPECT_THROW(run(in, sectionsFailingAtTheThird()), platform::Error);
  // The journal step went well, but its file went nowhere: the older pair
  // stays byte for byte, nothing else is in the folder, no file is reported.
  EXPECT_EQ(readBytes(QDir(db.out).filePath(QStringLiteral("Lancamento.xml"))), kOlderJournal);
  EXPECT_EQ(readBytes(QDir(db.out).filePath(QStringLiteral("Partida.xml"))), kOlderPostings);
  EXPECT_EQ(folderFiles(db.out), kPair);
  EXPECT_EQ(rec.events.filter(QStringLiteral(".xml")), QStringList{});
  EXPECT_EQ(rec.events.last(), QStringLiteral("caption BROKEN"));

  // A good run: both files whole before either moves, then both in place
  // and reported, each with its own status.
  rec.events.clear();
  // The steps of run() done by hand, so the folder can be checked between the last step and
  // putInPlace.
  RunFiles files;
  auto good = in;
  good.files = &files;
  EXPECT_EQ(Gera_Lancamento(good), QStringLiteral("1"));
  Gera_Partida(good, testSections());
  // Both steps have finished, yet the folder still holds only the older pair.
  EXPECT_EQ(readBytes(QDir(db.out).filePath(QStringLiteral("Lancamento.xml"))), kOlderJournal);
  EXPECT_EQ(readBytes(QDir(db.out).filePath(QStringLiteral("Partida.xml"))), kOlderPostings);
  EXPECT_EQ(folderFiles(db.out), kPair);
  files.putInPlace(&rec);
  EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), expected(QStringLiteral("Lancamento_05_ug1.xml")));
  EXPECT_EQ(out(QStringLiteral("Partida.xml")), expected(QStringLiteral("Partida_05_ug1.xml")));
  EXPECT_EQ(folderFiles(db.out), kPair);
  // The step statuses come first, as each step reports them; the two file statuses follow only
  // after putInPlace, as the last two events.
  EXPECT_EQ(rec.events.filter(QStringLiteral("status")),
            (QStringList{QStringLiteral("status Lancamento 2"), QStringLiteral("status Partida 2"),
                         QStringLiteral("status Lancamento.xml 1"), QStringLiteral("status Partida.xml 1")}));
  EXPECT_EQ(rec.events.mid(rec.events.size() - 2),
            (QStringList{QStringLiteral("status Lancamento.xml 1"), QStringLiteral("status Partida.xml 1")}));
}

TEST_F(Generation, ADiskThatFillsAtAnyByteOfARunLeavesTheOlderPair) {
  // The reference sizes set the levels where the disk fills: none, one byte, around the journal's
  // end, around the total, plus every 331 bytes from 97.
  const qint64 journal = QFileInfo(dataPath(QStringLiteral("Lancamento_05_ug1.xml"))).size();
  const qint64 total = journal + QFileInfo(dataPath(QStringLiteral("Partida_05_ug1.xml"))).size();
  std::vector<qint64> levels = {0, 1, journal - 1, journal, journal + 1, total - 1, total};
  for (qint64 room = 97; room < total; room += 331) levels.push_back(room);
  const QString reason = QStringLiteral("não há espaço livre no dispositivo (ENOSPC)");
  for (const qint64 room : levels) {
    SCOPED_TRACE(room);
    putOlderPair(db.out);
    QString failure;
    {
      // The FaultyDisk lives only in this block, so its destructor puts the previous calls back
      // before the folder is checked.
      FaultyDisk disk;
      disk.room = room;
      // Only InOutError is caught; any other exception fails the test.
      try {
        run(input(5, EntityFilter::entity(QStringLiteral("1"))), testSections());
      } catch (const platform::InOutError& e) {
        failure = e.message();
      }
    }
    EXPECT_EQ(folderFiles(db.out), kPair);
    // Below the total some write fails. With room equal to journal, the journal fits exactly and
    // the next write, to Partida.xml, is refused, so the expected name switches at room ==
    // journal.
    if (room < total) {
      // The message names the file whose bytes did not fit, and why.
      const QString name = room < journal ? QStringLiteral("Lancamento.xml") : QStringLiteral("Partida.xml");
      EXPECT_TRUE(failure.contains(QDir(db.out).filePath(name))) << failure.toStdString();
      EXPECT_TRUE(failure.endsWith(reason)) << failure.toStdString();
      EXPECT_EQ(readBytes(QDir(db.out).filePath(QStringLiteral("Lancamento.xml"))), kOlderJournal);
      EXPECT_EQ(readBytes(QDir(db.out).filePath(QStringLiteral("Partida.xml"))), kOlderPostings);
    } else {
      // Only the level total reaches here: both files fit exactly and the run succeeds.
      EXPECT_EQ(failure, QString());
      EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), expected(QStringLiteral("Lancamento_05_ug1.xml")));
      EXPECT_EQ(out(QStringLiteral("Partida.xml")), expected(QStringLiteral("Partida_05_ug1.xml")));
    }
  }
}

TEST_F(Generation, ARenameThatFailsLeavesTheOlderPairOrOneTheNextRunCompletes) {
  // The first rename refused: neither file moved.
  putOlderPair(db.out);
  FaultyDisk disk;
  disk.renameFailing = 0;
  EXPECT_THROW(run(input(5, EntityFilter::entity(QStringLiteral("1"))), testSections()), platform::InOutError);
  EXPECT_EQ(readBytes(QDir(db.out).filePath(QStringLiteral("Lancamento.xml"))), kOlderJournal);
  EXPECT_EQ(readBytes(QDir(db.out).filePath(QStringLiteral("Partida.xml"))), kOlderPostings);
  EXPECT_EQ(folderFiles(db.out), kPair);
  // The second refused, after the journal file moved: the run fails and
  // reports no file; the record of the pair and the posting file stay, and
  // the folder is made whole (the new pair) before it is used again.
  Recorder rec;
  // The counter keeps running across runs, so it is reset and the second rename is counted from
  // zero.
  disk.renames = 0;
  disk.renameFailing = 1;
  try {
    run(input(5, EntityFilter::entity(QStringLiteral("1")), &rec), testSections());
    // Reached only if the run does not throw.
    ADD_FAILURE() << "no failure";
  } catch (const platform::InOutError& e) {
    // The message names Partida.xml, the file whose rename was refused.
    EXPECT_TRUE(e.message().contains(QDir(db.out).filePath(QStringLiteral("Partida.xml")))) << e.message().toStdString();
  }
  EXPECT_EQ(rec.events.filter(QStringLiteral(".xml")), QStringList{});
  EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), expected(QStringLiteral("Lancamento_05_ug1.xml")));
  EXPECT_EQ(readBytes(QDir(db.out).filePath(QStringLiteral("Partida.xml"))), kOlderPostings);
  const QStringList left = folderFiles(db.out);
  // Left behind are one record of the pair, with the .tcera-pair- prefix, and one temporary
  // Partida file, so the folder holds four files until it is recovered.
  EXPECT_EQ(left.filter(QRegularExpression(QStringLiteral("^\\.tcera-pair-"))).size(), 1) << left.join(' ').toStdString();
  EXPECT_EQ(left.filter(QRegularExpression(QStringLiteral("^\\.tcera-temp-Partida\\.xml\\."))).size(), 1)
      << left.join(' ').toStdString();
  // After recoverFolder the folder holds only the new pair: Partida.xml now matches the reference
  // and both work files are gone.
  recoverFolder(db.out);
  EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), expected(QStringLiteral("Lancamento_05_ug1.xml")));
  EXPECT_EQ(out(QStringLiteral("Partida.xml")), expected(QStringLiteral("Partida_05_ug1.xml")));
  EXPECT_EQ(folderFiles(db.out), kPair);
}

TEST(JournalHistory, RevenueDeductionDropsItsLeadingWords) {
  // Lines of the revenue deduction event: the history loses "ARRECADAÇÃO",
  // "DEDUÇÃO ARRECADAÇÃO" or "LANÇAMENTO DEDUÇÃO" and the blank after it,
  // whatever their case; other texts and the reversal stay whole.
  TestDb db(false);
  // Each DISCRI with the history expected in the file, in insert order.
  const std::pair<const char*, const char*> cases[] = {
      {"ARRECADAÇÃO 9510 receita A", "9510 receita A"},
      {"Arrecadação 9510 receita B", "9510 receita B"},
      {"DEDUÇÃO ARRECADAÇÃO 9510 C", "9510 C"},
      {"Lançamento Dedução 9510 D", "9510 D"},
      {"Outro 9510 E", "Outro 9510 E"},
      {"ANULAÇÃO ARRECADAÇÃO 9510 F", "ANULAÇÃO ARRECADAÇÃO 9510 F"},
  };
  int seq = 0;
  for (const auto& [discri, history] : cases) {
    ++seq;
    // A line starting with ANULA is written as a credit of 10, the others as a debit of 10, all
    // dated in May, the month run below.
    const bool reversal = QString::fromUtf8(discri).startsWith(QStringLiteral("ANULA"));
    db.conn.executeScript(QStringLiteral("INSERT INTO CONDIA_TCE (SEQ_TIRVEL, DATAE, DISCRI, BALCO, DEBIT, CREDI, IE, "
                                         "EVENTO, UG) VALUES (%1, '2024-05-10', '%2', '111110100', %3, %4, 3, "
                                         "'15.R.001', 1);")
                              .arg(seq)
                              .arg(QString::fromUtf8(discri), reversal ? QStringLiteral("0") : QStringLiteral("10"),
                                   reversal ? QStringLiteral("10") : QStringLiteral("0")));
  }
  Gera_Lancamento(GenerationInput{db.conn, db.out, 5, EntityFilter::all(), nullptr});
  const QString file = readText(QDir(db.out).filePath(QStringLiteral("Lancamento.xml")));
  QStringList histories;
  for (qsizetype at = file.indexOf(QStringLiteral("<historico>")); at >= 0;
       at = file.indexOf(QStringLiteral("<historico>"), at + 1)) {
    // 11 is the length of <historico>, so from is the first character of the text, which ends at
    // the next '<'.
    const qsizetype from = at + 11;
    histories << file.mid(from, file.indexOf(QLatin1Char('<'), from) - from);
  }
  QStringList wanted;
  for (const auto& c : cases) wanted << QString::fromUtf8(c.second);
  EXPECT_EQ(histories, wanted);
  // All six lines carry code 117, and only the ANULAÇÃO line is typed ESTORNO.
  EXPECT_EQ(file.count(QStringLiteral("<codigo>117</codigo>")), 6);
  EXPECT_EQ(file.count(QStringLiteral("<tipoDeLancamento>ESTORNO</tipoDeLancamento>")), 1);
}

TEST_F(Generation, UnwritableFolderFailsTheStep) {
  auto in = input(5, EntityFilter::all());
  // A folder that does not exist makes both steps throw InOutError.
  in.folder = QDir(db.out).filePath(QStringLiteral("missing"));
  EXPECT_THROW(Gera_Lancamento(in), platform::InOutError);
  EXPECT_THROW(Gera_Partida(in, testSections()), platform::InOutError);
}

}  // namespace

namespace {

// The demo's December run on a real disk that fills at every level from
// nothing to room for both files: the folder holds the older pair or the
// whole new pair, and a failure says the system's reason.
TEST(GenerationOnDemoData, OnASmallDiskTheFolderHoldsTheOlderPairOrTheNewOne) {
  // The test needs a small disk of its own and is skipped with the reason SmallDisk gives.
  if (const QString why = SmallDisk::unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("VELQ2024.FDB"));
  fixtures::createAccountingDatabase(file);
  fixtures::loadDemoData(file);
  fixtures::loadSectionData(file);
  platform::db::Connection conn;
  conn.params().database = file;
  platform::db::applyCredentials(conn.params());
  const QString reference = dir.filePath(QStringLiteral("referencia"));
  QDir().mkpath(reference);
  // A run on the ordinary disk gives the reference bytes and the sizes the levels are built from.
  run(GenerationInput{conn, reference, 12, EntityFilter::all(), nullptr}, postingSections());
  const QByteArray journal = readBytes(QDir(reference).filePath(QStringLiteral("Lancamento.xml")));
  const QByteArray postings = readBytes(QDir(reference).filePath(QStringLiteral("Partida.xml")));
  // Pages a file takes, rounded up, so one byte past a full page takes two pages.
  const auto pages = [](qint64 bytes) { return (bytes + SmallDisk::kPage - 1) / SmallDisk::kPage; };
  // The record of the pair being put in place takes one more page.
  const qint64 needed = pages(journal.size()) + pages(postings.size()) + 1;
  ASSERT_GT(needed, 5);

  const QString folder = dir.filePath(QStringLiteral("disco"));
  const QString reason = QStringLiteral("não há espaço livre no dispositivo (ENOSPC)");
  // Every page count when the files are small, else twenty levels.
  std::set<qint64> levels = {0, 1, pages(journal.size()) - 1, pages(journal.size()), needed - 1, needed};
  for (int i = 1; i < 20; ++i) levels.insert(needed * i / 20);
  for (const qint64 free : levels) {
    SCOPED_TRACE(free);
    // The older pair takes two pages.
    SmallDisk disk(folder, 2 + free);
    // Skipped if the small disk could not be mounted.
    if (!disk.mounted()) GTEST_SKIP() << disk.error().toStdString();
    putOlderPair(folder);
    QString failure;
    try {
      run(GenerationInput{conn, folder, 12, EntityFilter::all(), nullptr}, postingSections());
    } catch (const platform::InOutError& e) {
      failure = e.message();
    }
    // Whatever the outcome, the folder holds exactly two files; which pair it is depends on
    // whether the run failed.
    EXPECT_EQ(folderFiles(folder), kPair);
    const QByteArray nowJournal = readBytes(QDir(folder).filePath(QStringLiteral("Lancamento.xml")));
    const QByteArray nowPostings = readBytes(QDir(folder).filePath(QStringLiteral("Partida.xml")));
    if (failure.isEmpty()) {
      EXPECT_EQ(nowJournal, journal);
      EXPECT_EQ(nowPostings, postings);
    } else {
      EXPECT_TRUE(failure.endsWith(reason)) << failure.toStdString();
      EXPECT_EQ(nowJournal, kOlderJournal);
      EXPECT_EQ(nowPostings, kOlderPostings);
    }
    // Room for both files and the record must succeed, and any less must fail.
    if (free >= needed) {
      EXPECT_EQ(failure, QString());
    } else {
      EXPECT_NE(failure, QString());
    }
  }
}

// The demo data set: every month of the year, every entity, both files are
// written and read back as well-formed XML.
TEST(GenerationOnDemoData, EveryMonthGivesWellFormedFiles) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("VELQ2024.FDB"));
  fixtures::createAccountingDatabase(file);
  fixtures::loadDemoData(file);
  platform::db::Connection conn;
  conn.params().database = file;
  platform::db::applyCredentials(conn.params());
  int entries = 0;
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    // Each month's files are written to the same folder and read back right after.
    const GenerationInput in{conn, dir.path(), month, EntityFilter::all(), nullptr};
    Gera_Lancamento(in);
    Gera_Partida(in, testSections());
    for (const auto* name : {"Lancamento.xml", "Partida.xml"}) {
      QFile f(dir.filePath(QLatin1String(name)));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      QXmlStreamReader xml(&f);
      // Only lancamento elements of the journal file are counted; the posting file is just parsed
      // to its end.
      while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("lancamento") &&
            QLatin1String(name) == QLatin1String("Lancamento.xml"))
          ++entries;
      }
      // hasError is checked after reading to the end, so a malformed byte anywhere in either file
      // is caught.
      EXPECT_FALSE(xml.hasError()) << name << ": " << xml.errorString().toStdString();
    }
  }
  // The year as a whole must yield journal entries, though single months may be empty.
  EXPECT_GT(entries, 0);
}

}  // namespace
