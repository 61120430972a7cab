// Whole generated files against files written by hand for the fixture month.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "TestDb.h"
#include "database/Fixtures.h"
#include "TestSections.h"
#include "platform/Errors.h"
#include "xmlgen/Generation.h"

using namespace xmlgen;
using namespace xmlgen::testing;

namespace {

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
  GenerationInput input(int month, EntityFilter filter, GenerationProgress* p = nullptr) {
    return GenerationInput{db.conn, db.out, month, std::move(filter), p};
  }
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
    EXPECT_EQ(Gera_Lancamento(in), QStringLiteral("1"));
    Gera_Partida(in, testSections());
    EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), expected(QLatin1String(c.lancamento)));
    EXPECT_EQ(out(QStringLiteral("Partida.xml")), expected(QLatin1String(c.partida)));
    EXPECT_EQ(rec.events.contains(QStringLiteral("caption ENCERRAMENTO")), c.month == 12);
    if (c.month != 5) continue;
    // The posting step's captions in section order, the closing section skipped.
    const QStringList wanted = {
        QStringLiteral("status Lancamento 2"), QStringLiteral("part 6"), QStringLiteral("part 1"),
        QStringLiteral("status Lancamento.xml 1"), QStringLiteral("status Partida 2"),
        QStringLiteral("caption 1-PREVISÃO INICIAL DA RECEITA"), QStringLiteral("part 1"),
        QStringLiteral("caption 4-EMPENHAMENTO DA DESPESA ORÇAMENTÁRIA"), QStringLiteral("part 4"),
        QStringLiteral("caption 18-APROPRIAÇÃO DAS VARIAÇÕES PATRIMONIAIS DIMINUTIVAS, NO LONGO PRAZO, CURTO DA "
                       "EXECUÇÃO ORÇAMENTÁRIA"),
        QStringLiteral("part 2"), QStringLiteral("caption 23-DEPRECIAÇÃO ACUMULADA DE BENS MÓVEIS"),
        QStringLiteral("part 2"), QStringLiteral("caption 58-TRANSFERÊNCIAS FINANCEIRAS RECEBIDAS"),
        QStringLiteral("part 3"), QStringLiteral("caption 443-RECLASSIFICAÇÃO DA INSCRIÇÃO DE RESTOS A PAGAR"),
        QStringLiteral("part 1"), QStringLiteral("status Partida.xml 1")};
    EXPECT_EQ(rec.events, wanted);
  }
}

TEST_F(Generation, GroupAndEveryEntityTakeTheirMembersLines) {
  // Group 9 holds entities 1 and 2; entity 3 is only in the unfiltered run.
  const QStringList members = groupMembers(db.conn, QStringLiteral("9"));
  EXPECT_EQ(members, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
  for (const auto& [filter, file] :
       {std::pair{EntityFilter::members(members), QStringLiteral("Lancamento_05_grupo.xml")},
        std::pair{EntityFilter::group(QStringLiteral("9")), QStringLiteral("Lancamento_05_grupo.xml")},
        std::pair{EntityFilter::all(), QStringLiteral("Lancamento_05_todas.xml")}}) {
    SCOPED_TRACE(file.toStdString());
    Gera_Lancamento(input(5, filter));
    EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), expected(file));
  }
  Gera_Partida(input(5, EntityFilter::group(QStringLiteral("9"))), testSections());
  EXPECT_EQ(out(QStringLiteral("Partida.xml")), expected(QStringLiteral("Partida_05_grupo.xml")));
}

TEST_F(Generation, StatusIsNothingFoundOnlyWhenNeitherQueryFindsAnEntry) {
  // Entity 2 has only a forecast, which the first query takes.
  EXPECT_EQ(Gera_Lancamento(input(5, EntityFilter::entity(QStringLiteral("2")))), QStringLiteral("1"));
  // July has no line at all: the file holds only the root.
  Recorder rec;
  EXPECT_EQ(Gera_Lancamento(input(7, EntityFilter::all(), &rec)), QStringLiteral("3"));
  EXPECT_EQ(rec.events.last(), QStringLiteral("status Lancamento.xml 3"));
  const QString empty = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lista/>\n");
  EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), empty);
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
  auto sections = testSections();
  PostingSection broken = sections.at(1);
  broken.caption = QStringLiteral("BROKEN");
  broken.branches.at(0).conditions << QStringLiteral("a.NO_SUCH_COLUMN = 1");
  sections.insert(sections.begin() + 2, broken);
  Recorder rec;
  auto failing = input(5, EntityFilter::entity(QStringLiteral("1")), &rec);
  EXPECT_THROW(Gera_Partida(failing, sections), platform::Error);
  EXPECT_EQ(rec.events.last(), QStringLiteral("caption BROKEN"));
  EXPECT_EQ(out(QStringLiteral("Lancamento.xml")), expected(QStringLiteral("Lancamento_05_ug1.xml")));
  EXPECT_EQ(out(QStringLiteral("Partida.xml")), QStringLiteral("earlier run"));
  EXPECT_EQ(QDir(db.out).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}));
}

TEST(JournalHistory, RevenueDeductionDropsItsLeadingWords) {
  // Lines of the revenue deduction event: the history loses "ARRECADAÇÃO",
  // "DEDUÇÃO ARRECADAÇÃO" or "LANÇAMENTO DEDUÇÃO" and the blank after it,
  // whatever their case; other texts and the reversal stay whole.
  TestDb db(false);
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
    const qsizetype from = at + 11;
    histories << file.mid(from, file.indexOf(QLatin1Char('<'), from) - from);
  }
  QStringList wanted;
  for (const auto& c : cases) wanted << QString::fromUtf8(c.second);
  EXPECT_EQ(histories, wanted);
  EXPECT_EQ(file.count(QStringLiteral("<codigo>117</codigo>")), 6);
  EXPECT_EQ(file.count(QStringLiteral("<tipoDeLancamento>ESTORNO</tipoDeLancamento>")), 1);
}

TEST_F(Generation, UnwritableFolderFailsTheStep) {
  auto in = input(5, EntityFilter::all());
  in.folder = QDir(db.out).filePath(QStringLiteral("missing"));
  EXPECT_THROW(Gera_Lancamento(in), platform::InOutError);
  EXPECT_THROW(Gera_Partida(in, testSections()), platform::InOutError);
}

}  // namespace

namespace {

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
    const GenerationInput in{conn, dir.path(), month, EntityFilter::all(), nullptr};
    Gera_Lancamento(in);
    Gera_Partida(in, testSections());
    for (const auto* name : {"Lancamento.xml", "Partida.xml"}) {
      QFile f(dir.filePath(QLatin1String(name)));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      QXmlStreamReader xml(&f);
      while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("lancamento") &&
            QLatin1String(name) == QLatin1String("Lancamento.xml"))
          ++entries;
      }
      EXPECT_FALSE(xml.hasError()) << name << ": " << xml.errorString().toStdString();
    }
  }
  EXPECT_GT(entries, 0);
}

}  // namespace
