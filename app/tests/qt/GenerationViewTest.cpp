// The generation data module against a view of its own, without the window:
// what its checks read and point at, and what a run shows, go through
// GenerationView alone.
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "database/testing/TestDatabase.h"
#include "platform/Errors.h"
#include "app/data/GenerationDataModule.h"
#include "app/data/GenerationView.h"
#include "xmlgen/Generation.h"
#include "xmlgen/XmlListWriter.h"
#include "platform/folder/tests/FaultyDisk.h"
#include "platform/testing/Waits.h"

using platform::testing::waitUntil;

using app::GenerationView;
using app::TdmGeraArqXML;

namespace {

// Records what the module asks of its view.
struct FakeView : GenerationView {
  QString typedMonth, typedCode, typedFolder;
  bool group = false;

  QStringList notices;
  QList<Choice> focused;
  QString shownCaption;
  bool alert = false;
  QString note;                     // the line under the caption
  bool noteAlert = false;
  QMap<Bar, QPair<int, int>> bars;
  QStringList rows;                 // the status rows' names
  QMap<int, int> images;            // row -> state image
  QMap<int, QStringList> columns;   // row -> columns from the second on
  QString failuresHeading;          // the "Erros" page's head, set as a run starts
  QStringList failures;             // what the "Erros" page was given since
  QStringList notes;                // what the page was given without showing its tab
  bool failuresInFront = false;     // the "Erros" page in front
  bool waiting = false;             // a wait for the folder is shown
  struct BarCall {
    int total, complete;
    std::chrono::steady_clock::time_point at;
  };
  QList<BarCall> partCalls;         // every call to the per-query bar, in order

  QString monthText() const override { return typedMonth; }
  bool byGroup() const override { return group; }
  QString code() const override { return typedCode; }
  QString folder() const override { return typedFolder; }
  void focusChoice(Choice choice) override { focused << choice; }
  void showNotice(const QString& text) override { notices << text; }
  QString caption() const override { return shownCaption; }
  void setCaption(const QString& text) override { shownCaption = text; }
  void setCaptionAlert(bool on) override { alert = on; }
  void setCaptionNote(const QString& text, bool on) override {
    note = text;
    noteAlert = on;
  }
  void setBar(Bar bar, int total, int complete) override {
    bars[bar] = {total, complete};
    if (bar == Bar::Part) partCalls.append({total, complete, std::chrono::steady_clock::now()});
  }
  int addStatusRow(const QString& name) override {
    rows << name;
    images[int(rows.size()) - 1] = ImgPreenchendo;
    return int(rows.size()) - 1;
  }
  bool hasStatusRow(int row) const override { return row >= 0 && row < rows.size(); }
  QString statusRowName(int row) const override { return rows.value(row); }
  void setStatusImage(int row, int image) override { images[row] = image; }
  void setStatusColumns(int row, const QStringList& c) override { columns[row] = c; }
  void startFailuresPage(const QString& heading) override {
    failuresHeading = heading;
    failures.clear();
    notes.clear();
  }
  void showFailure(const QString& text) override { failures << text; }
  void noteOnFailuresPage(const QString& text) override { notes << text; }
  void showStatusPage() override { failuresInFront = false; }
  void showFailuresPage() override { failuresInFront = true; }
  void setWaitingForFolder(bool on) override { waiting = on; }
};

// A run started and waited for: it works on the module's worker and
// reports to the view on this thread.
void executa(TdmGeraArqXML& dm) {
  dm.Gera_Arq();
  QVERIFY(waitUntil([&] { return !dm.emExecucao(); }));
}

// Runs `f` on this (the view's) thread and waits for it: for a replaced
// file step, which runs on the module's worker, to look at the view.
void naVista(const std::function<void()>& f) {
  QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

}  // namespace

class GenerationViewTest : public QObject {
  Q_OBJECT

  testdb::TestDatabase db;
  QTemporaryDir out;

 private slots:
  void initTestCase() {
    db.run(QStringLiteral("INSERT INTO CADCLI (EST, MEXER, CLNT1) VALUES ('RS', '2024', 'MUNICIPIO');\n"
                          "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO) VALUES (1, 'PREFEITURA', 'P');\n"));
  }

  void withoutAViewTheChecksAndTheRunRefuse() {
    TdmGeraArqXML dm(db.conn);
    QVERIFY_THROWS_EXCEPTION(platform::Error, dm.TEM_ERRO());
    QVERIFY_THROWS_EXCEPTION(platform::Error, dm.Gera_Arq());
  }

  void checksShowTheirMessagesAndPointAtTheChoice() {
    TdmGeraArqXML dm(db.conn);
    FakeView v;
    v.typedFolder = out.filePath(QStringLiteral("nao-existe"));
    dm.setView(&v);
    QVERIFY(dm.TEM_ERRO());
    QCOMPARE(v.notices, (QStringList{QStringLiteral("Informe o Mês de Referência !"),
                                     QStringLiteral("Informe a Entidade Contábil!"),
                                     QStringLiteral("Diretório não encontrado ou inacessível!")}));
    QCOMPARE(v.focused, (QList<GenerationView::Choice>{GenerationView::Choice::Month, GenerationView::Choice::Code,
                                                        GenerationView::Choice::Folder}));
    QCOMPARE(dm.FiltroEntidade, xmlgen::EntityFilter::members({}));
  }

  void aRunIsDescribedByTheCheckedChoicesAndShownInTheView() {
    TdmGeraArqXML dm(db.conn);
    FakeView v;
    v.typedMonth = QStringLiteral("05 - Maio");
    v.typedCode = QStringLiteral(" 1 ");
    v.typedFolder = out.path() + QLatin1Char('/');
    dm.setView(&v);
    std::optional<xmlgen::GenerationInput> seen;
    dm.lancamentoStep = [&](const xmlgen::GenerationInput& in) {
      seen.emplace(in);
      in.progress->fileStatus(QStringLiteral("Lancamento"), QStringLiteral("2"), QString());
      in.progress->caption(QStringLiteral("LANCAMENTOS"));
      in.progress->partStarted(3);
      in.progress->rowWritten(2, 3);
      in.progress->fileStatus(QStringLiteral("Lancamento.xml"), QStringLiteral("3"), QString());
    };
    dm.partidaStep = [&](const xmlgen::GenerationInput&) {
      naVista([&] { QCOMPARE(v.bars[GenerationView::Bar::All], qMakePair(2, 1)); });
    };
    QVERIFY(!dm.TEM_ERRO());
    QVERIFY(v.notices.isEmpty());
    executa(dm);
    QVERIFY(!dm.erro);
    QVERIFY(seen);
    QCOMPARE(seen->month, 5);
    QCOMPARE(seen->folder, out.path() + QLatin1Char('/'));
    QCOMPARE(seen->filter, xmlgen::EntityFilter::entity(QStringLiteral("1")));
    QCOMPARE(v.rows, QStringList{QStringLiteral("Lancamento")});
    QCOMPARE(v.images.value(0), int(GenerationView::ImgNadaEncontrado));
    QCOMPARE(v.shownCaption, QStringLiteral("ARQUIVOS GERADOS."));
    QVERIFY(!v.alert);
    QCOMPARE(v.bars[GenerationView::Bar::Part], qMakePair(0, 0));
    QCOMPARE(v.bars[GenerationView::Bar::All], qMakePair(0, 0));
  }

  // The per-query bar of a query whose count comes only with its last rows:
  // busy from before its first row, with the rows written so far, then the
  // exact count; the view is called at most once every 15 ms (each call
  // wakes the window's thread), and the last value is never lost.
  void theQuerysBarWorksFromItsFirstRowAndIsShownAtMostEvery15ms() {
    TdmGeraArqXML dm(db.conn);
    FakeView v;
    v.typedMonth = QStringLiteral("05 - Maio");
    v.typedCode = QStringLiteral("1");
    v.typedFolder = out.path();
    dm.setView(&v);
    constexpr int kRows = 60000;
    qsizetype callsAtTheStep = -1;
    dm.lancamentoStep = [&](const xmlgen::GenerationInput& in) {
      naVista([&] { callsAtTheStep = v.partCalls.size(); });
      in.progress->rowsSoFar(0);
      for (int done = 1; done <= kRows / 2; ++done) {
        in.progress->rowsSoFar(done);
        // Written over a while, as a large query's rows are.
        if (done % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      in.progress->partStarted(kRows);
      for (int done = kRows / 2; done <= kRows; ++done) {
        in.progress->rowWritten(done, kRows);
        if (done % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    };
    dm.partidaStep = {};
    QVERIFY(!dm.TEM_ERRO());
    executa(dm);
    QVERIFY(!dm.erro);
    QVERIFY(callsAtTheStep >= 0);
    // The run's calls up to its end (which resets the bar).
    const QList<FakeView::BarCall> calls = v.partCalls.mid(callsAtTheStep, v.partCalls.size() - callsAtTheStep - 1);
    QVERIFY2(calls.size() > 3, qPrintable(QString::number(calls.size())));
    // Busy first (the view shows the latest value of its time: the rows
    // written by then).
    QCOMPARE(calls.front().total, -1);
    bool counted = false;
    for (qsizetype i = 1; i < calls.size(); ++i) {
      const auto& before = calls[i - 1];
      const auto& c = calls[i];
      // Busy until the count, then the count; the rows only grow.
      QVERIFY2(c.complete >= before.complete, qPrintable(QStringLiteral("call %1").arg(i)));
      if (counted) QCOMPARE(c.total, kRows);
      else QVERIFY(c.total == -1 || c.total == kRows);
      counted = counted || c.total == kRows;
      // The run's end shows a value the interval held back at once.
      if (i + 1 < calls.size())
        QVERIFY2(c.at - before.at >= TdmGeraArqXML::kIntervaloDaBarra,
                 qPrintable(QStringLiteral("call %1 came %2 us after the one before")
                                .arg(i)
                                .arg(std::chrono::duration_cast<std::chrono::microseconds>(c.at - before.at).count())));
    }
    QVERIFY(counted);
    QCOMPARE(calls.back().complete, kRows);
    QCOMPARE(v.bars[GenerationView::Bar::Part], qMakePair(0, 0));
  }

  void aFailedStepTurnsTheCaptionIntoTheAlert() {
    TdmGeraArqXML dm(db.conn);
    FakeView v;
    v.typedMonth = QStringLiteral("12 - Dezembro");
    v.typedCode = QStringLiteral("1");
    v.typedFolder = out.path();
    dm.setView(&v);
    dm.lancamentoStep = [](const xmlgen::GenerationInput& in) {
      in.progress->fileStatus(QStringLiteral("Lancamento"), QStringLiteral("2"), QString());
      in.progress->caption(QStringLiteral("PASSO 1"));
    };
    dm.partidaStep = [](const xmlgen::GenerationInput& in) {
      in.progress->fileStatus(QStringLiteral("Partida"), QStringLiteral("2"), QString());
      throw platform::Error(QStringLiteral("falhou: conversão"));
    };
    QVERIFY(!dm.TEM_ERRO());
    QCOMPARE(dm.sdtMes, QStringLiteral("12"));
    executa(dm);
    QVERIFY(dm.erro);
    QVERIFY(v.alert);
    QCOMPARE(v.shownCaption, QStringLiteral("ATENÇÃO: OCORREU ERRO AO GERAR O ARQUIVO: PASSO 1"));
    QCOMPARE(v.bars[GenerationView::Bar::All], qMakePair(2, 1));
    // Both rows of the run end red: the posting file failed, and the journal
    // file, whole but not put in place, is not there either.
    QCOMPARE(v.images.value(0), int(GenerationView::ImgIncorreto));
    QCOMPARE(v.images.value(1), int(GenerationView::ImgIncorreto));
    QVERIFY(v.columns.isEmpty());
    QCOMPARE(v.failures.size(), 1);
    QVERIFY(v.failures.front().startsWith(QStringLiteral("Erro ao gerar o arquivo Partida.xml:\nfalhou: conversão\n")));
    QVERIFY(v.failures.front().contains(QStringLiteral("O arquivo Lancamento.xml foi gerado, mas não foi gravado")));
    // The cause stands under the caption too, in red.
    QCOMPARE(v.note, QStringLiteral("falhou: conversão"));
    QVERIFY(v.noteAlert);

    // A failure that is no platform error still says what it is; the rows
    // of earlier runs keep their state.
    dm.lancamentoStep = [](const xmlgen::GenerationInput& in) {
      in.progress->fileStatus(QStringLiteral("Lancamento"), QStringLiteral("2"), QString());
      throw std::runtime_error("sem memória");
    };
    v.images[0] = GenerationView::ImgSucesso;
    executa(dm);
    QCOMPARE(v.rows.size(), 3);
    QCOMPARE(v.images.value(0), int(GenerationView::ImgSucesso));
    QCOMPARE(v.images.value(2), int(GenerationView::ImgIncorreto));
    // "Erros" is about this run alone: its start, then its own failure.
    QVERIFY2(QRegularExpression(QStringLiteral("^Geração iniciada às \\d\\d:\\d\\d:\\d\\d\\.$"))
                 .match(v.failuresHeading)
                 .hasMatch(),
             qPrintable(v.failuresHeading));
    QCOMPARE(v.failures.size(), 1);
    QVERIFY(v.failures.back().startsWith(QStringLiteral("Erro ao gerar o arquivo Lancamento.xml:\nsem memória\n")));
    QVERIFY(!v.failures.back().contains(QStringLiteral("foi gerado")));
    QCOMPARE(v.note, QStringLiteral("sem memória"));

    // The next run's start takes the line away; a run that succeeds leaves
    // none.
    dm.lancamentoStep = [&v](const xmlgen::GenerationInput&) {
      naVista([&v] { QVERIFY(v.note.isEmpty()); });
    };
    dm.partidaStep = {};
    executa(dm);
    QVERIFY(!dm.erro);
    QVERIFY(v.note.isEmpty());
  }

  // The line under a failed run's caption is its cause on one line: the
  // database says a failure in several short lines, a file's failure in
  // one with what the folder holds after it.
  void theCauseOfAFailureIsOneLine_data() {
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<QString>("nota");
    QTest::newRow("one line") << QStringLiteral("Erro ao gravar o arquivo /x/Lancamento.xml: permissão negada (EACCES)")
                              << QStringLiteral("Erro ao gravar o arquivo /x/Lancamento.xml: permissão negada (EACCES)");
    QTest::newRow("database lines")
        << QStringLiteral("Dynamic SQL Error\nSQL error code = -204\nTable unknown\nTABELA_QUE_NAO_EXISTE\n")
        << QStringLiteral("Dynamic SQL Error; SQL error code = -204; Table unknown; TABELA_QUE_NAO_EXISTE");
    QTest::newRow("sentences and blank lines")
        << QStringLiteral("A pasta está em uso.\n\n  A anotação foi mantida.  ")
        << QStringLiteral("A pasta está em uso. A anotação foi mantida.");
  }
  void theCauseOfAFailureIsOneLine() {
    QFETCH(QString, motivo);
    QFETCH(QString, nota);
    QCOMPARE(TdmGeraArqXML::NotaDaFalha(motivo), nota);
  }

  void twoEarlyFailuresInARowSayTheAlertOnce() {
    TdmGeraArqXML dm(db.conn);
    FakeView v;
    v.typedMonth = QStringLiteral("05 - Maio");
    v.typedCode = QStringLiteral("1");
    v.typedFolder = out.path();
    dm.setView(&v);
    dm.lancamentoStep = [](const xmlgen::GenerationInput&) { throw platform::Error(QStringLiteral("falhou")); };
    QVERIFY(!dm.TEM_ERRO());
    for (int run = 0; run < 2; ++run) {
      executa(dm);
      QVERIFY(dm.erro);
      // Before any part of its own the caption names the file, not an
      // earlier run's caption, and never ends at the colon.
      QCOMPARE(v.shownCaption, QStringLiteral("ATENÇÃO: OCORREU ERRO AO GERAR O ARQUIVO Lancamento.xml."));
    }
  }

  // The folder's lock held by another program: the repair a window starts
  // as it opens says so at once in the view; a run asked for meanwhile
  // waits behind it. Interrompe() gives both up: the repair's wait ends,
  // and the dropped run still ends, as given up, so the view gets its
  // choices back.
  void interrompeEndsTheWaitAndEveryRunItDrops() {
    QTemporaryDir folder;
    const QString pasta = folder.path() + QLatin1Char('/');
    QFile leftOver(folder.filePath(QStringLiteral(".tcera-temp-Partida.xml.abc1234")));
    QVERIFY(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();
    const int other = ::open(QFile::encodeName(folder.filePath(QStringLiteral(".tcera-lock"))).constData(),
                             O_RDONLY | O_CREAT, 0600);
    QVERIFY(other >= 0);
    const auto release = qScopeGuard([other] { ::close(other); });
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);

    TdmGeraArqXML dm(db.conn);
    FakeView v;
    v.typedMonth = QStringLiteral("05 - Maio");
    v.typedCode = QStringLiteral("1");
    v.typedFolder = pasta;
    dm.setView(&v);
    bool stepRan = false;
    dm.lancamentoStep = [&](const xmlgen::GenerationInput&) { stepRan = true; };
    QElapsedTimer clock;
    clock.start();
    dm.RecuperaPasta(pasta);
    QVERIFY(waitUntil([&] { return v.waiting; }));
    QVERIFY2(clock.elapsed() < 3000, "the wait is said at once");
    QCOMPARE(v.shownCaption, TdmGeraArqXML::TextoDeEspera(QDir::cleanPath(pasta)));
    QVERIFY(v.shownCaption.contains(QStringLiteral(", em uso por outra gravação")));
    QVERIFY(!v.alert);

    QVERIFY(!dm.TEM_ERRO());
    dm.Gera_Arq();
    QVERIFY(dm.emExecucao());
    QVERIFY(dm.Interrompe());
    QVERIFY(waitUntil([&] { return !dm.emExecucao(); }));
    QVERIFY2(clock.elapsed() < 10000, "given up long before the lock's wait would end");
    QVERIFY(!stepRan);
    QVERIFY(dm.erro);
    QVERIFY(!v.waiting);
    QVERIFY(v.alert);
    QCOMPARE(v.shownCaption, QStringLiteral("ATENÇÃO: A GERAÇÃO DOS ARQUIVOS FOI INTERROMPIDA."));
    // Its caption says all: no cause under it.
    QVERIFY(v.note.isEmpty());
    QCOMPARE(v.failures, QStringList{QStringLiteral("A geração dos arquivos na pasta ") + pasta +
                                     QStringLiteral(" foi interrompida; nenhum arquivo desta geração foi gravado "
                                                    "na pasta.")});
    // Nothing of the folder was touched.
    QVERIFY(leftOver.exists());
  }

  // What the repair at a window's opening finds is not dropped: the view's
  // "Erros" page gets it and comes to the front, and the caption says what
  // happened (in red, never ending at a colon).
  void whatTheRepairAtOpeningFindsIsShown() {
    QTemporaryDir folder;
    const QString pasta = folder.path() + QLatin1Char('/');
    const QString lock = folder.filePath(QStringLiteral(".tcera-lock"));
    QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0);
    TdmGeraArqXML dm(db.conn);
    FakeView v;
    dm.setView(&v);
    dm.RecuperaPasta(pasta);
    QVERIFY(waitUntil([&] { return !v.failures.isEmpty(); }));
    QVERIFY(v.failuresInFront);
    QVERIFY(v.alert);
    QCOMPARE(v.shownCaption, TdmGeraArqXML::LegendaDoProblemaDaPasta());
    QVERIFY(!v.shownCaption.trimmed().endsWith(QLatin1Char(':')));
    QCOMPARE(v.failures.size(), 1);
    QVERIFY2(v.failures.front().startsWith(QStringLiteral("Verificação da pasta ") + pasta +
                                           QStringLiteral(" ao abrir a janela:\nErro ao gravar o arquivo ") +
                                           QDir::cleanPath(lock) + QStringLiteral(": é um FIFO")),
             qPrintable(v.failures.front()));
  }

  // When the pair cannot be put in place, the "Erros" page says what the
  // folder holds: the earlier pair (a full disk at the record of the pair,
  // which the reason names), or the new journal file beside the earlier
  // posting file, which the next run or window opening completes.
  void aPairNotPutInPlaceSaysWhatTheFolderHolds_data() {
    QTest::addColumn<bool>("fullAtRecord");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("unsaid");
    QTest::newRow("full disk at the record")
        << true
        << QStringList{QStringLiteral("/.tcera-pair-"), QStringLiteral(": não há espaço livre no dispositivo (ENOSPC)\n"),
                       QStringLiteral("\nOs arquivos anteriores da pasta foram mantidos.")}
        << QStringList{QStringLiteral("Lancamento.xml: não há espaço"), QStringLiteral("já é o novo")};
    QTest::newRow("second rename refused")
        << false
        << QStringList{QStringLiteral("Partida.xml: permissão negada (EACCES)\n"),
                       QStringLiteral("\nO arquivo Lancamento.xml já é o novo.\n"),
                       QStringLiteral("\nO arquivo Partida.xml ainda é o anterior: o novo ficou na pasta, e a "
                                      "próxima geração ou a próxima abertura desta janela tenta completar o par.")}
        << QStringList{QStringLiteral("foram mantidos")};
  }
  void aPairNotPutInPlaceSaysWhatTheFolderHolds() {
    QFETCH(bool, fullAtRecord);
    QFETCH(QStringList, said);
    QFETCH(QStringList, unsaid);
    QTemporaryDir folder;
    TdmGeraArqXML dm(db.conn);
    FakeView v;
    v.typedMonth = QStringLiteral("05 - Maio");
    v.typedCode = QStringLiteral("1");
    v.typedFolder = folder.path();
    dm.setView(&v);
    const auto step = [](const QString& name) {
      return [name](const xmlgen::GenerationInput& in) {
        auto xml = std::make_unique<xmlgen::XmlListWriter>(QDir(in.folder).filePath(name + QStringLiteral(".xml")));
        xml->finish();
        in.files->add(std::move(xml), name + QStringLiteral(".xml"), QStringLiteral("1"));
      };
    };
    dm.lancamentoStep = step(QStringLiteral("Lancamento"));
    dm.partidaStep = step(QStringLiteral("Partida"));
    QVERIFY(!dm.TEM_ERRO());
    {
      platform::folder::testing::FaultyDisk disk;
      if (fullAtRecord) disk.recordRoom = 10;
      else disk.renameFailing = 1;
      executa(dm);
    }
    QVERIFY(dm.erro);
    QCOMPARE(v.failures.size(), 1);
    const QString text = v.failures.front();
    QVERIFY2(text.startsWith(QStringLiteral("Erro ao gravar os arquivos na pasta ") + folder.path() +
                             QStringLiteral("/:\nErro ao gravar o arquivo ") + folder.path() + QLatin1Char('/')),
             qPrintable(text));
    for (const QString& part : said) QVERIFY2(text.contains(part), qPrintable(text));
    for (const QString& part : unsaid) QVERIFY2(!text.contains(part), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("//")), qPrintable(text));
  }

  void aDetachedViewIsNoLongerWrittenTo() {
    TdmGeraArqXML dm(db.conn);
    FakeView v;
    v.typedMonth = QStringLiteral("01 - Janeiro");
    v.typedCode = QStringLiteral("1");
    v.typedFolder = out.path();
    dm.setView(&v);
    QVERIFY(!dm.TEM_ERRO());
    dm.ESCREVE_ESTATUS_XML(QStringLiteral("Lancamento"), QStringLiteral("2"));
    dm.setView(nullptr);
    QVERIFY_THROWS_EXCEPTION(platform::Error,
                             dm.ESCREVE_ESTATUS_XML(QStringLiteral("Lancamento.xml"), QStringLiteral("3")));
    FakeView other;
    dm.setView(&other);
    // The new view has no current row: "3" marks nothing.
    dm.ESCREVE_ESTATUS_XML(QStringLiteral("Lancamento.xml"), QStringLiteral("3"));
    QVERIFY(other.images.isEmpty());
    QCOMPARE(v.images.value(0), int(GenerationView::ImgPreenchendo));
  }

  // The folder text is trimmed first and cleaned after; it must then name an
  // existing folder. "@" stands for the test's output folder, "~" for the
  // home folder (pointed at a folder of the test's own).
  void theFolderTextIsTrimmedThenCleaned_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder");  // empty: refused
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
    QTest::newRow("root with blanks") << QStringLiteral(" / ") << QStringLiteral("/");
    QTest::newRow("plain") << QStringLiteral("@") << QStringLiteral("@/");
    QTest::newRow("blanks after") << QStringLiteral("@ ") << QStringLiteral("@/");
    QTest::newRow("blanks before, separator after") << QStringLiteral(" @/") << QStringLiteral("@/");
    QTest::newRow("blanks and a tab both sides") << QStringLiteral(" \t@/sub/  ") << QStringLiteral("@/sub/");
    QTest::newRow("separator then blanks") << QStringLiteral("@/ ") << QStringLiteral("@/");
    QTest::newRow("doubled separators") << QStringLiteral("@//sub///") << QStringLiteral("@/sub/");
    QTest::newRow("dot steps") << QStringLiteral("@/./sub/../sub") << QStringLiteral("@/sub/");
    QTest::newRow("blank inside a name") << QStringLiteral("@/com espaço/") << QStringLiteral("@/com espaço/");
    QTest::newRow("home") << QStringLiteral("~") << QStringLiteral("@/casa/");
    QTest::newRow("home with separator") << QStringLiteral(" ~/ ") << QStringLiteral("@/casa/");
    QTest::newRow("folder in home") << QStringLiteral("~/XML") << QStringLiteral("@/casa/XML/");
    QTest::newRow("another user's home is not read") << QStringLiteral("~root") << QString();
    QTest::newRow("a file") << QStringLiteral("@/arquivo.txt") << QString();
    QTest::newRow("a file with a separator") << QStringLiteral("@/arquivo.txt/") << QString();
    QTest::newRow("missing") << QStringLiteral("@/nao-existe/") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
  }
  void theFolderTextIsTrimmedThenCleaned() {
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QTemporaryDir base;
    const QString root = base.path();
    QVERIFY(QDir(root).mkpath(QStringLiteral("sub")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("com espaço")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("casa/XML")));
    QFile file(root + QStringLiteral("/arquivo.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", (root + QStringLiteral("/casa")).toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("HOME", home); });

    typed.replace(QLatin1Char('@'), root);
    folder.replace(QLatin1Char('@'), root);
    TdmGeraArqXML dm(db.conn);
    FakeView v;
    v.typedMonth = QStringLiteral("05 - Maio");
    v.typedCode = QStringLiteral("1");
    v.typedFolder = typed;
    dm.setView(&v);
    const bool refused = dm.TEM_ERRO();
    QCOMPARE(refused, folder.isEmpty());
    if (folder.isEmpty()) {
      QCOMPARE(v.notices, QStringList{QStringLiteral("Diretório não encontrado ou inacessível!")});
      QCOMPARE(v.focused, QList<GenerationView::Choice>{GenerationView::Choice::Folder});
    } else {
      QVERIFY(v.notices.isEmpty());
      QCOMPARE(dm.CaminhoArquivo, folder);
    }
    QCOMPARE(TdmGeraArqXML::PastaDeSaida(typed), folder);
  }
};

QTEST_MAIN(GenerationViewTest)
#include "GenerationViewTest.moc"
