// Whole runs from the generation window against an embedded accounting
// database: both files written into a folder with their status rows, the
// window live and locked while the run works, and a run whose posting step
// fails.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QApplication>
#include <utility>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <QtTest>
#include <functional>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>

#include "platform/text/Funcoes.h"
#include "app/windows/MainWindow.h"
#include "app/windows/ConfigWindow.h"
#include "app/data/ConfigDataModule.h"
#include "database/Fixtures.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/testing/Waits.h"
#include "platform/ui/Messages.h"
#include "app/ui/PartsBar.h"
#include "app/windows/GenerationWindow.h"
#include "app/data/GenerationDataModule.h"
#include "app/tests/qt/WindowControls.h"
#include "platform/folder/OutputFile.h"
#include "platform/folder/PairPlacement.h"
#include "platform/folder/tests/FaultyDisk.h"
#include "platform/testing/Waits.h"

using platform::testing::waitForWindowActive;
using platform::testing::waitForWindowExposed;
using platform::testing::waitUntil;

using platform::testing::waitUntil;
using platform::ui::MessageRecorder;
using app::TdmGeraArqXML;
using app::TfrmGeraArquivoXML;

namespace {

using xmlgen::testing::ctl;

// The elements called `name` in a well-formed file; -1 when the file is
// missing or not well-formed.
int countElements(const QString& path, const QString& name) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  QXmlStreamReader xml(&f);
  int n = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == name) ++n;
  }
  return xml.hasError() ? -1 : n;
}

QString today() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

// Where a run is as the clerk closes its window.
enum { InTheStep, InTheFoldersWait, AtPlacement };

}  // namespace

class GeraArqExecucaoTest : public QObject {
  Q_OBJECT

  QTemporaryDir tmp;
  platform::db::Connection conn;
  QString pasta;
  TdmGeraArqXML* dm = nullptr;
  TfrmGeraArquivoXML* w = nullptr;

  // The window's data modules: the generation one.
  app::ModulosDasJanelas modulos() const {
    app::ModulosDasJanelas m;
    m.dmGeraArqXML = dm;
    return m;
  }

  // "Gerar Arquivos" clicked, and the run it started (on the data module's
  // worker) waited for: the window serves its events meanwhile.
  void clicaGerar() {
    QTest::mouseClick(ctl<QPushButton>(w, "btnGeraArq"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !dm->emExecucao(); }));
  }

  // Runs `f` on the window's thread and waits for it (for a replaced file
  // step, which runs on the data module's worker, to look at the window).
  static void naJanela(const std::function<void()>& f) {
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
  }

  // Journal lines of event 8 (budget fixing): `count` entries of entity
  // `ug` in `month`, numbered from `first`.
  void insertEntries(int ug, int month, int first, int count) {
    for (int i = 0; i < count; ++i)
      conn.execute(QStringLiteral("INSERT INTO CONDIA_TCE (SEQ_TIRVEL, DATAE, UG, BALCO, DEBIT, CREDI, IE, DISCRI, CODLO)"
                                  " VALUES (?, ?, ?, '522110100', 100.00, 0, 2, ?, '0102030000')"),
                   {std::int64_t(first + i), QDate(2024, month, 1 + i % 28), std::int64_t(ug),
                    QStringLiteral("FIXAÇÃO DA DESPESA <%1> & \"dotação\"").arg(first + i)});
  }

  void choose(int mode, int monthIndex, const QString& code) {
    ctl<QComboBox>(w, "cbGeraTalmoPor")->setCurrentIndex(mode);
    ctl<QComboBox>(w, "cboMes")->setCurrentIndex(monthIndex);
    (mode == 1 ? ctl<QLineEdit>(w, "edgrupo") : ctl<QLineEdit>(w, "edEmpresa"))->setText(code);
    ctl<QLineEdit>(w, "edCaminho")->setText(pasta);
    ctl<QComboBox>(w, "cboMes")->setFocus();
  }

  // `lidoDe`: the folder the file was taken to after the run (empty: the
  // output folder).
  void checkWrittenRow(QTreeWidgetItem* item, const QString& name, const QString& file, const QString& lidoDe = {}) {
    const QString path = pasta + file;
    const QString lido = (lidoDe.isEmpty() ? pasta : lidoDe) + file;
    QCOMPARE(item->text(0), name);
    QCOMPARE(TfrmGeraArquivoXML::stateImage(item), int(TfrmGeraArquivoXML::ImgSucesso));
    QCOMPARE(item->text(1), QString::number(Funcoes::ContaLinhasArquivo(lido)));
    QCOMPARE(item->text(2), today());
    QCOMPARE(item->text(3), TdmGeraArqXML::TextoTamanho(QFileInfo(lido).size()));
    QCOMPARE(item->text(4), path);
  }

  // The pair of an earlier run, and the check that the folder holds it as
  // it was, byte for byte, and nothing else.
  const QByteArray antigoLancamento = "<?xml version=\"1.0\"?>\n<lista>lancamento antigo</lista>\n";
  const QByteArray antigaPartida = "<?xml version=\"1.0\"?>\n<lista>partida antiga</lista>\n";
  bool escreveParAntigo() {
    for (const auto& [nome, texto] : {std::pair{QStringLiteral("Lancamento.xml"), antigoLancamento},
                                      std::pair{QStringLiteral("Partida.xml"), antigaPartida}}) {
      QFile f(pasta + nome);
      if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size()) return false;
    }
    return true;
  }
  void verificaParAntigo() {
    for (const auto& [nome, texto] : {std::pair{QStringLiteral("Lancamento.xml"), antigoLancamento},
                                      std::pair{QStringLiteral("Partida.xml"), antigaPartida}}) {
      QFile f(pasta + nome);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.readAll(), texto);
    }
    QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}));
  }

  // What a program stopped between the two renames leaves in `folder`, over
  // an older pair: the new journal file beside the older posting file, the
  // record of the pair and the new posting file under its temporary name.
  const QByteArray novoLancamento = "<?xml version=\"1.0\"?>\n<lista>lancamento novo</lista>\n";
  const QByteArray novaPartida = "<?xml version=\"1.0\"?>\n<lista>partida nova</lista>\n";
  void parMeioGravado(const QString& folder) {
    platform::folder::testing::FaultyDisk disco;
    disco.renameFailing = 1;
    platform::folder::OutputFile a(folder + QStringLiteral("Lancamento.xml")), b(folder + QStringLiteral("Partida.xml"));
    a.write(novoLancamento.constData(), novoLancamento.size());
    b.write(novaPartida.constData(), novaPartida.size());
    a.finish();
    b.finish();
    QVERIFY_THROWS_EXCEPTION(platform::InOutError, platform::folder::PairPlacement::putInPlace({&a, &b}));
    QCOMPARE(lerArquivo(folder + QStringLiteral("Lancamento.xml")), novoLancamento);
    QCOMPARE(lerArquivo(folder + QStringLiteral("Partida.xml")), antigaPartida);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
  }
  // `folder` made anew, holding an older pair and a new one left half in
  // place over it; false when it could not be made so.
  bool pastaPadraoComParMeioGravado(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    const QString salva = pasta;
    pasta = folder;
    const bool escrito = escreveParAntigo();
    pasta = salva;
    if (!escrito) return false;
    parMeioGravado(folder);
    return !QTest::currentTestFailed();
  }
  static QByteArray lerArquivo(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void verificaParNovo(const QString& folder) {
    QCOMPARE(lerArquivo(folder + QStringLiteral("Lancamento.xml")), novoLancamento);
    QCOMPARE(lerArquivo(folder + QStringLiteral("Partida.xml")), novaPartida);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}));
  }

  // The "Erros" page as a run left it: its head (the time the run started)
  // checked and taken off.
  static QString errosDaExecucao(QWidget* janela) {
    const QString texto = ctl<QPlainTextEdit>(janela, "mErro")->toPlainText();
    static const QRegularExpression cabeca(QStringLiteral("^Geração iniciada às \\d\\d:\\d\\d:\\d\\d\\.\n"));
    const QRegularExpressionMatch m = cabeca.match(texto);
    return m.hasMatch() ? texto.mid(m.capturedLength()) : QStringLiteral("(sem o início da geração) ") + texto;
  }

 private slots:
  void initTestCase() {
    QVERIFY(tmp.isValid());
    const QString file = tmp.filePath(QStringLiteral("ARQ2024/VELQ2024.FDB"));
    fixtures::createAccountingDatabase(file);
    conn.params().database = file;
    conn.executeScript(QStringLiteral(
        "INSERT INTO CADCLI (EST, MEXER, CLNT1) VALUES ('RA', '2024', 'MUNICIPIO DE TESTE');\n"
        "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO) VALUES (1, 'PREFEITURA', 'P');\n"
        "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO) VALUES (2, 'CAMARA', 'L');\n"
        "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO) VALUES (3, 'FUNDO DE SAUDE', 'F');\n"
        "INSERT INTO TABEMPGRUPO (GRUPO, DESCRICAO) VALUES (1, 'PODER EXECUTIVO');\n"
        "INSERT INTO TABEMPREL (GRUPO, EMPRESA) VALUES (1, 1);\n"
        "INSERT INTO TABEMPREL (GRUPO, EMPRESA) VALUES (1, 3);\n"
        "INSERT INTO CONPLA_TCE (BALCO, TITCO, IDENTIFICADOR_SUP_FINAN) VALUES ('522110100', 'DOTACAO', 'P');\n"));
    insertEntries(1, 5, 1, 25);
    insertEntries(2, 5, 26, 4);
    insertEntries(3, 5, 30, 3);
    insertEntries(1, 6, 40, 2);
  }

  void init() {
    pasta = tmp.filePath(QStringLiteral("saida-%1/").arg(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(pasta));
    dm = new TdmGeraArqXML(conn);
    w = new TfrmGeraArquivoXML(modulos());
    w->show();
    w->activateWindow();
    QVERIFY(waitForWindowActive(w));
  }

  void cleanup() {
    QPointer<TfrmGeraArquivoXML> p(w);
    if (w) w->close();
    QVERIFY(waitUntil([&] { return p.isNull(); }));
    w = nullptr;
    delete dm;
    dm = nullptr;
  }

  void aRunWritesBothFilesAndStaysLive() {
    // A zero timer fires only while the window's thread serves its events.
    std::atomic<int> ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();

    int journalSteps = 0;
    int ticksInJournal = -1;
    dm->lancamentoStep = [&](const xmlgen::GenerationInput& in) {
      naJanela([&] {
        ++journalSteps;
        // While the run works the choices are locked, the window stays open
        // and a second click starts nothing.
        QVERIFY(!ctl<QPushButton>(w, "btnGeraArq")->isEnabled());
        QVERIFY(!ctl<QComboBox>(w, "cboMes")->isEnabled());
        QVERIFY(!ctl<QLineEdit>(w, "edEmpresa")->isEnabled());
        QVERIFY(!ctl<QComboBox>(w, "cbGeraTalmoPor")->isEnabled());
        QVERIFY(!ctl<QLineEdit>(w, "edCaminho")->isEnabled());
        {
          // Closing it asks whether to give the run up; No leaves it be.
          MessageRecorder pergunta;
          QVERIFY(!w->close());
          QCOMPARE(pergunta.count(), 1);
          QCOMPARE(pergunta.last().text, TfrmGeraArquivoXML::PerguntaDeInterrupcao());
          QVERIFY(!pergunta.last().answer);
          QVERIFY(!w->interrompendo());
        }
        w->btnGeraArqClick();
        QCOMPARE(journalSteps, 1);
      });
      const int before = ticks;
      xmlgen::Gera_Lancamento(in);
      // The window's thread goes on serving its events while the step works:
      // its timer keeps firing (a window thread held by the run would not).
      QDeadlineTimer limite(60000);
      while (ticks - before < 25 && !limite.hasExpired()) QThread::msleep(1);
      ticksInJournal = ticks - before;
    };


    MessageRecorder rec;
    choose(0, 4, QStringLiteral("1"));
    clicaGerar();
    timer.stop();
    QCOMPARE(rec.count(), 0);
    QCOMPARE(journalSteps, 1);
    QVERIFY2(ticksInJournal >= 25, qPrintable(QString::number(ticksInJournal)));

    // Only entity 1's entries of May.
    QCOMPARE(countElements(pasta + QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), 25);
    QVERIFY(countElements(pasta + QStringLiteral("Partida.xml"), QStringLiteral("lista")) == 1);

    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 2);
    checkWrittenRow(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(0), QStringLiteral("Lancamento"), QStringLiteral("Lancamento.xml"));
    checkWrittenRow(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(1), QStringLiteral("Partida"), QStringLiteral("Partida.xml"));

    QCOMPARE(ctl<QLabel>(w, "lblArq")->text(), QStringLiteral("ARQUIVOS GERADOS."));
    QCOMPARE(ctl<QLabel>(w, "lblArq")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(ctl<app::PartsBar>(w, "GParte")->totalParts(), 0);
    QCOMPARE(ctl<app::PartsBar>(w, "GTodos")->totalParts(), 0);
    QVERIFY(!dm->erro);
    QVERIFY(ctl<QPushButton>(w, "btnGeraArq")->isEnabled());
    QVERIFY(ctl<QLineEdit>(w, "edEmpresa")->isEnabled());
    QVERIFY(!ctl<QTabWidget>(w, "RzPageControl1")->isTabVisible(ctl<QTabWidget>(w, "RzPageControl1")->indexOf(ctl<QWidget>(w, "tsErro"))));

    // A second run, for a group, adds its rows below the first run's.
    dm->lancamentoStep = [](const xmlgen::GenerationInput& in) { xmlgen::Gera_Lancamento(in); };
    choose(1, 4, QStringLiteral("1"));
    clicaGerar();
    QCOMPARE(rec.count(), 0);
    QCOMPARE(countElements(pasta + QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), 28);
    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 4);
    checkWrittenRow(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(2), QStringLiteral("Lancamento"), QStringLiteral("Lancamento.xml"));
  }

  // The status rows show what the run wrote, not what the folder holds
  // afterwards: a program that takes both files away the moment they are in
  // place (so that reading them back fails) leaves a run that ended well.
  void theRowsShowWhatTheRunWroteEvenWhenTheFilesAreGoneAtOnce() {
    const QString levados = tmp.filePath(QStringLiteral("levados-%1/").arg(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(levados));
    struct Coletor : platform::folder::testing::FaultyDisk {
      QString de, para;
      bool levou = true;
      void reached(Moment moment, int) override {
        if (moment != Moment::Done) return;
        for (const QString& nome : {QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")})
          levou = QFile::rename(de + nome, para + nome) && levou;
      }
    };
    MessageRecorder rec;
    choose(0, 4, QStringLiteral("1"));
    {
      Coletor coletor;
      coletor.de = pasta;
      coletor.para = levados;
      clicaGerar();
      QVERIFY(coletor.levou);
    }
    QCOMPARE(rec.count(), 0);
    QVERIFY(!dm->erro);
    QCOMPARE(ctl<QLabel>(w, "lblArq")->text(), QStringLiteral("ARQUIVOS GERADOS."));
    auto* paginas = ctl<QTabWidget>(w, "RzPageControl1");
    QVERIFY(!paginas->isTabVisible(paginas->indexOf(ctl<QWidget>(w, "tsErro"))));
    QVERIFY(QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    QCOMPARE(countElements(levados + QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), 25);
    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 2);
    checkWrittenRow(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(0), QStringLiteral("Lancamento"),
                    QStringLiteral("Lancamento.xml"), levados);
    checkWrittenRow(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(1), QStringLiteral("Partida"),
                    QStringLiteral("Partida.xml"), levados);
  }

  void aMonthWithoutEntriesMarksTheJournalFileEmpty() {
    MessageRecorder rec;
    choose(0, 0, QStringLiteral("1"));
    clicaGerar();
    QCOMPARE(rec.count(), 0);
    QCOMPARE(countElements(pasta + QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), 0);
    QTreeWidgetItem* journal = ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(0);
    QCOMPARE(TfrmGeraArquivoXML::stateImage(journal), int(TfrmGeraArquivoXML::ImgNadaEncontrado));
    QCOMPARE(journal->text(1), QString());
    checkWrittenRow(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(1), QStringLiteral("Partida"), QStringLiteral("Partida.xml"));
  }

  // A pair left half in place is made whole before anything else: when the
  // window opens (in its default folder) and when a run starts (in its
  // folder), even a run that then fails.
  void aPairLeftHalfInPlaceIsCompletedWhenTheWindowOpensOrARunStarts() {
    const QByteArray casa = qgetenv("HOME");
    const QString outraCasa = tmp.filePath(QStringLiteral("casa"));
    const QString padrao = outraCasa + QStringLiteral("/XML/");
    QVERIFY(pastaPadraoComParMeioGravado(padrao));
    qputenv("HOME", QFile::encodeName(outraCasa));
    auto* outra = new TfrmGeraArquivoXML;
    outra->show();
    qputenv("HOME", casa);
    QCOMPARE(ctl<QLineEdit>(outra, "edCaminho")->text(), padrao);
    // The repair runs off the window's thread.
    QVERIFY(waitUntil([&] {
      return lerArquivo(padrao + QStringLiteral("Partida.xml")) == novaPartida &&
             QDir(padrao).entryList(QDir::Files | QDir::Hidden | QDir::System).size() == 2;
    }));
    verificaParNovo(padrao);
    outra->close();

    QVERIFY(escreveParAntigo());
    parMeioGravado(pasta);
    dm->lancamentoStep = [](const xmlgen::GenerationInput&) {
      throw platform::Error(QStringLiteral("falha do passo"));
    };
    choose(0, 4, QStringLiteral("1"));
    clicaGerar();
    QVERIFY(dm->erro);
    verificaParNovo(pasta);
  }

  // Opening the window on a folder whose lock another program holds (its
  // pair going in place) waits for nothing on the window's thread: the
  // window serves its events at once, and the pair left half in place there
  // is completed once the lock is let go.
  void openingTheWindowOnALockedFolderAnswersAtOnce() {
    const QByteArray casa = qgetenv("HOME");
    const QString outraCasa = tmp.filePath(QStringLiteral("casa-travada"));
    const QString padrao = outraCasa + QStringLiteral("/XML/");
    QVERIFY(pastaPadraoComParMeioGravado(padrao));
    const QByteArray trava = QFile::encodeName(padrao + QStringLiteral(".tcera-lock"));
    const int fd = ::open(trava.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX), 0);

    qputenv("HOME", QFile::encodeName(outraCasa));
    auto* outra = new TfrmGeraArquivoXML(modulos());
    outra->show();
    qputenv("HOME", casa);
    QCOMPARE(ctl<QLineEdit>(outra, "edCaminho")->text(), padrao);
    bool servido = false;
    QTimer::singleShot(0, outra, [&servido] { servido = true; });
    QVERIFY(waitUntil([&] { return servido; }));
    // Still as the stopped program left it: the repair waits for the lock.
    QCOMPARE(lerArquivo(padrao + QStringLiteral("Partida.xml")), antigaPartida);

    ::flock(fd, LOCK_UN);
    ::close(fd);
    QVERIFY(waitUntil([&] {
      return lerArquivo(padrao + QStringLiteral("Partida.xml")) == novaPartida &&
             QDir(padrao).entryList(QDir::Files | QDir::Hidden | QDir::System).size() == 2;
    }));
    verificaParNovo(padrao);
    outra->close();
  }

  // A run into a folder whose lock another program holds says so at once
  // in the caption, and closing the window gives it up without waiting for
  // the worker: the close returns while the worker is still held in a call
  // (here, between two tries of the lock), and the window closes on the
  // run's end; the run ends without writing, and the folder keeps its older
  // pair.
  void closingTheWindowGivesUpARunThatWaitsForTheFolder() {
    struct HeldInTheWait : platform::folder::FileSystemCalls {
      platform::folder::FileSystemCalls* previous = install(this);
      std::mutex mutex;
      std::condition_variable changed;
      int waits = 0;
      bool holding = false, released = false;
      void reached(Moment moment, int) override {
        if (moment != Moment::Waiting) return;
        std::unique_lock lock(mutex);
        // The window is told of the wait after the first try.
        if (++waits != 2) return;
        holding = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        holding = false;
      }
      bool held() {
        const std::lock_guard lock(mutex);
        return holding;
      }
      void release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
      }
      ~HeldInTheWait() override {
        release();
        install(previous);
      }
    };
    QVERIFY(escreveParAntigo());
    const QByteArray trava = QFile::encodeName(pasta + QStringLiteral(".tcera-lock"));
    const int fd = ::open(trava.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    bool passo = false;
    dm->lancamentoStep = [&passo](const xmlgen::GenerationInput&) { passo = true; };
    choose(0, 4, QStringLiteral("1"));
    QPointer<TfrmGeraArquivoXML> p(w);
    {
      HeldInTheWait hold;
      QTest::mouseClick(ctl<QPushButton>(w, "btnGeraArq"), Qt::LeftButton);
      QVERIFY(dm->emExecucao());
      QVERIFY(waitUntil([&] { return w->aguardandoPasta() && hold.held(); }));
      QCOMPARE(ctl<QLabel>(w, "lblArq")->text(), TdmGeraArqXML::TextoDeEspera(QDir::cleanPath(pasta)));
      QCOMPARE(ctl<QLabel>(w, "lblArq")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
      QVERIFY(!w->close());
      // Back from the close with the worker still where it was held: the
      // window's thread did not wait for it.
      QVERIFY(hold.held());
      QVERIFY(!p.isNull());
      QVERIFY(dm->emExecucao());
      hold.release();
      QVERIFY(waitUntil([&] { return !dm->emExecucao() && p.isNull(); }));
    }
    w = nullptr;
    QVERIFY(!passo);
    QVERIFY(dm->erro);
    ::close(fd);
    QVERIFY(QFile::remove(QFile::decodeName(trava)));
    verificaParAntigo();
  }

  // Each run shows its own outcome, and "Erros" shows the state the last
  // run left. The window's opening finds a half pair it cannot complete
  // (the waiting posting file damaged): "Erros" comes to the front. A run
  // that then succeeds brings its status page back, with its rows and
  // "ARQUIVOS GERADOS."; "Erros" says when it started and that it wrote its
  // pair, the opening's finding gone. A run that then fails to put its pair
  // in the folder brings "Erros" to the front with its own reason alone,
  // and a fourth run that succeeds leaves only its own outcome there. The
  // status list keeps every run's rows.
  void eachRunShowsItsOwnOutcome() {
    const QByteArray casa = qgetenv("HOME");
    const QString outraCasa = tmp.filePath(QStringLiteral("casa-meio-par"));
    const QString padrao = outraCasa + QStringLiteral("/XML/");
    QVERIFY(pastaPadraoComParMeioGravado(padrao));
    const QStringList temporarios =
        QDir(padrao).entryList({QStringLiteral(".tcera-temp-Partida.xml.*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(temporarios.size(), 1);
    {
      QFile f(padrao + temporarios.front());
      QVERIFY(f.open(QIODevice::ReadWrite));
      QVERIFY(f.seek(10));
      QCOMPARE(f.write("X", 1), qint64(1));
    }
    qputenv("HOME", QFile::encodeName(outraCasa));
    QPointer<TfrmGeraArquivoXML> janela = new TfrmGeraArquivoXML(modulos());
    janela->show();
    qputenv("HOME", casa);
    auto* paginas = ctl<QTabWidget>(janela, "RzPageControl1");
    auto* erros = ctl<QPlainTextEdit>(janela, "mErro");
    auto* legenda = ctl<QLabel>(janela, "lblArq");
    QVERIFY(waitUntil([&] { return paginas->currentWidget() == ctl<QWidget>(janela, "tsErro"); }));
    const QString achado = erros->toPlainText();
    QVERIFY2(achado.startsWith(QStringLiteral("Verificação da pasta ") + padrao + QStringLiteral(" ao abrir a janela:")),
             qPrintable(achado));
    QCOMPARE(legenda->text(), TdmGeraArqXML::LegendaDoProblemaDaPasta());

    MessageRecorder rec;
    const auto gera = [&] {
      ctl<QComboBox>(janela, "cbGeraTalmoPor")->setCurrentIndex(0);
      ctl<QComboBox>(janela, "cboMes")->setCurrentIndex(4);
      ctl<QLineEdit>(janela, "edEmpresa")->setText(QStringLiteral("1"));
      QCOMPARE(ctl<QLineEdit>(janela, "edCaminho")->text(), padrao);
      QTest::mouseClick(ctl<QPushButton>(janela, "btnGeraArq"), Qt::LeftButton);
      QVERIFY(waitUntil([&] { return !dm->emExecucao(); }));
    };
    gera();
    QVERIFY(!dm->erro);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(paginas->currentWidget(), ctl<QWidget>(janela, "tsGerador"));
    QCOMPARE(legenda->text(), QStringLiteral("ARQUIVOS GERADOS."));
    QCOMPARE(legenda->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    auto* lista = ctl<QTreeWidget>(janela, "lstStatus");
    QCOMPARE(lista->topLevelItemCount(), 2);
    const QString salva = pasta;
    pasta = padrao;
    checkWrittenRow(lista->topLevelItem(0), QStringLiteral("Lancamento"), QStringLiteral("Lancamento.xml"));
    checkWrittenRow(lista->topLevelItem(1), QStringLiteral("Partida"), QStringLiteral("Partida.xml"));
    pasta = salva;
    QCOMPARE(errosDaExecucao(janela), TdmGeraArqXML::TextoDoSucesso(padrao));
    QVERIFY(paginas->isTabVisible(paginas->indexOf(ctl<QWidget>(janela, "tsErro"))));
    QCOMPARE(QDir(padrao).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}));

    {
      platform::folder::testing::FaultyDisk disk;
      disk.renameFailing = 0;
      gera();
    }
    QVERIFY(dm->erro);
    QCOMPARE(paginas->currentWidget(), ctl<QWidget>(janela, "tsErro"));
    const QString depois = errosDaExecucao(janela);
    QVERIFY2(depois.startsWith(QStringLiteral("Erro ao gravar os arquivos na pasta ") + padrao +
                               QStringLiteral(":\nErro ao gravar o arquivo ") + padrao +
                               QStringLiteral("Lancamento.xml: permissão negada (EACCES)")),
             qPrintable(depois));
    QVERIFY2(!depois.contains(QStringLiteral("sem erros")), qPrintable(depois));
    QCOMPARE(legenda->text(), QStringLiteral("ATENÇÃO: OCORREU ERRO AO GRAVAR OS ARQUIVOS NA PASTA ") + padrao +
                                  QLatin1Char('.'));

    gera();
    QVERIFY(!dm->erro);
    QCOMPARE(errosDaExecucao(janela), TdmGeraArqXML::TextoDoSucesso(padrao));
    QCOMPARE(paginas->currentWidget(), ctl<QWidget>(janela, "tsGerador"));
    QCOMPARE(lista->topLevelItemCount(), 6);
    QCOMPARE(TfrmGeraArquivoXML::stateImage(lista->topLevelItem(2)), int(TfrmGeraArquivoXML::ImgIncorreto));
    QCOMPARE(TfrmGeraArquivoXML::stateImage(lista->topLevelItem(5)), int(TfrmGeraArquivoXML::ImgSucesso));
    janela->close();
    QVERIFY(waitUntil([&] { return janela.isNull(); }));
  }

  // What the repair finds as the window opens is on its "Erros" page,
  // brought to the front, with a red caption that says so; with the
  // generation data module or without it.
  void whatTheRepairFindsAsTheWindowOpensIsShown_data() {
    QTest::addColumn<bool>("comModulo");
    QTest::newRow("with the data module") << true;
    QTest::newRow("without it") << false;
  }
  void whatTheRepairFindsAsTheWindowOpensIsShown() {
    QFETCH(bool, comModulo);
    const QByteArray casa = qgetenv("HOME");
    const QString outraCasa = tmp.filePath(QStringLiteral("casa-fifo-%1").arg(comModulo));
    const QString padrao = outraCasa + QStringLiteral("/XML/");
    QVERIFY(QDir().mkpath(padrao));
    // A lock file that is no file: the repair cannot use the folder.
    QCOMPARE(::mkfifo(QFile::encodeName(padrao + QStringLiteral(".tcera-lock")).constData(), 0600), 0);
    qputenv("HOME", QFile::encodeName(outraCasa));
    QPointer<TfrmGeraArquivoXML> outra = comModulo ? new TfrmGeraArquivoXML(modulos()) : new TfrmGeraArquivoXML;
    outra->show();
    qputenv("HOME", casa);
    auto* paginas = ctl<QTabWidget>(outra, "RzPageControl1");
    QVERIFY(waitUntil([&] { return paginas->currentWidget() == ctl<QWidget>(outra, "tsErro"); }));
    const QString erros = ctl<QPlainTextEdit>(outra, "mErro")->toPlainText();
    QVERIFY2(erros.startsWith(QStringLiteral("Verificação da pasta ") + padrao +
                              QStringLiteral(" ao abrir a janela:\nErro ao gravar o arquivo ") + padrao +
                              QStringLiteral(".tcera-lock: é um FIFO")),
             qPrintable(erros));
    auto* legenda = ctl<QLabel>(outra, "lblArq");
    QCOMPARE(legenda->text(), TdmGeraArqXML::LegendaDoProblemaDaPasta());
    QCOMPARE(legenda->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    outra->close();
    QVERIFY(waitUntil([&] { return outra.isNull(); }));
  }

  void aFailingPostingStepKeepsTheOlderPair() {
    // The pair of an earlier run stays as it was, byte for byte.
    QVERIFY(escreveParAntigo());
    // A section that writes the month's postings, then one whose query fails.
    xmlgen::PostingSection boa;
    boa.number = 1;
    boa.caption = QStringLiteral("8-FIXAÇÃO DA DESPESA ORÇAMENTÁRIA");
    boa.branches.push_back(xmlgen::PostingBranch{QStringLiteral("0"), xmlgen::TipoLanc::Ordinario, xmlgen::groups::None,
                                                 {}, {QStringLiteral("a.IE = 2")}, {}, {}, false});
    xmlgen::PostingSection ruim = boa;
    ruim.number = 2;
    ruim.caption = QStringLiteral("9-SEÇÃO QUE FALHA");
    ruim.branches.front().joins = {QStringLiteral("inner join TABELA_QUE_NAO_EXISTE x on x.ID = a.UG")};
    dm->partidaStep = [secoes = std::vector<xmlgen::PostingSection>{boa, ruim}](const xmlgen::GenerationInput& in) {
      xmlgen::Gera_Partida(in, secoes);
    };

    MessageRecorder rec;
    choose(0, 4, QStringLiteral("1"));
    clicaGerar();
    QCOMPARE(rec.count(), 0);  // the caption tells, no box
    QVERIFY(dm->erro);
    QCOMPARE(ctl<QLabel>(w, "lblArq")->text(), QStringLiteral("ATENÇÃO: OCORREU ERRO AO GERAR O ARQUIVO: 9-SEÇÃO QUE FALHA"));
    QCOMPARE(ctl<QLabel>(w, "lblArq")->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // Neither file of the run went in place: the older pair is untouched,
    // no temporary file is left, and both rows show the failure.
    verificaParAntigo();
    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
      QTreeWidgetItem* item = ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(i);
      QCOMPARE(item->text(0), i == 0 ? QStringLiteral("Lancamento") : QStringLiteral("Partida"));
      QCOMPARE(TfrmGeraArquivoXML::stateImage(item), int(TfrmGeraArquivoXML::ImgIncorreto));
      QCOMPARE(item->text(1), QString());
      QCOMPARE(item->text(4), QString());
    }

    // The bars stay where the failure left them, the query's bar no longer
    // working (the failed query counted nothing); the window is usable
    // again.
    QCOMPARE(ctl<app::PartsBar>(w, "GTodos")->partsComplete(), 1);
    QVERIFY(!ctl<app::PartsBar>(w, "GParte")->busy());
    QCOMPARE(ctl<app::PartsBar>(w, "GParte")->totalParts(), 0);
    QVERIFY(ctl<QPushButton>(w, "btnGeraArq")->isEnabled());
    // The "Erros" page tells which file failed and the database's reason,
    // and that the finished journal file was left out with it; the status
    // list stays in front.
    auto* paginas = ctl<QTabWidget>(w, "RzPageControl1");
    QVERIFY(paginas->isTabVisible(paginas->indexOf(ctl<QWidget>(w, "tsErro"))));
    QCOMPARE(paginas->currentWidget(), ctl<QWidget>(w, "tsGerador"));
    const QString erros = errosDaExecucao(w);
    QVERIFY2(erros.startsWith(QStringLiteral("Erro ao gerar o arquivo Partida.xml:\n")), qPrintable(erros));
    QVERIFY2(erros.contains(QStringLiteral("TABELA_QUE_NAO_EXISTE")), qPrintable(erros));
    QVERIFY2(erros.contains(QStringLiteral("O arquivo Lancamento.xml foi gerado, mas não foi gravado na pasta")), qPrintable(erros));
    QVERIFY2(erros.endsWith(QStringLiteral("Os arquivos anteriores da pasta foram mantidos.")), qPrintable(erros));

    // The next run that succeeds puts the new pair in place, each row with
    // its own file's result.
    dm->partidaStep = [](const xmlgen::GenerationInput& in) { xmlgen::Gera_Partida(in); };
    clicaGerar();
    QVERIFY(!dm->erro);
    QCOMPARE(countElements(pasta + QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), 25);
    QCOMPARE(countElements(pasta + QStringLiteral("Partida.xml"), QStringLiteral("lista")), 1);
    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 4);
    checkWrittenRow(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(2), QStringLiteral("Lancamento"), QStringLiteral("Lancamento.xml"));
    checkWrittenRow(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(3), QStringLiteral("Partida"), QStringLiteral("Partida.xml"));
    QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}));
    // The page, its tab still shown, is about this run: it wrote its pair.
    // The failed rows stay red.
    QVERIFY(paginas->isTabVisible(paginas->indexOf(ctl<QWidget>(w, "tsErro"))));
    QCOMPARE(errosDaExecucao(w), TdmGeraArqXML::TextoDoSucesso(pasta));
    QCOMPARE(TfrmGeraArquivoXML::stateImage(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(1)), int(TfrmGeraArquivoXML::ImgIncorreto));
  }

  void aDiskThatFillsOrFailsKeepsTheOlderPairAndShowsTheFailure_data() {
    QTest::addColumn<int>("journalBytesMore");  // room: the journal file's size and these bytes; -1: none
    QTest::addColumn<int>("syncError");
    QTest::addColumn<int>("renameFailing");
    QTest::addColumn<QString>("caption");  // "<pasta>" stands for the output folder
    QTest::addColumn<QString>("reason");  // how the "Erros" page begins
    QTest::addColumn<bool>("errorsInFront");
    QTest::addColumn<int>("writeError");  // errno of every write of the output files, 0: none
    // The line under the caption: the file the cause names and the system's
    // reason.
    QTest::addColumn<QString>("noteFile");
    QTest::addColumn<int>("noteError");
    // No room at all; room for the journal file and a little more, so that
    // the posting file (the root alone this month) does not fit; and a disk
    // that takes every byte but fails to sync them (at the journal file's
    // end).
    // A rename that fails puts neither file in place. "<pasta>" stands for
    // the output folder.
    const QString gravar = QStringLiteral("Erro ao gravar o arquivo <pasta>");
    // A failure in the journal step before its first part names the file,
    // one in the posting step the last section; one of the folder names the
    // folder and brings the "Erros" page to the front.
    const QString alerta = QStringLiteral("ATENÇÃO: OCORREU ERRO AO GERAR O ARQUIVO");
    QTest::newRow("no room") << -1 << 0 << -1 << alerta + QStringLiteral(" Lancamento.xml.")
                             << QStringLiteral("Erro ao gerar o arquivo Lancamento.xml:\n") + gravar +
                                    QStringLiteral("Lancamento.xml: não há espaço livre no dispositivo (ENOSPC)\n")
                             << false << 0 << QStringLiteral("Lancamento.xml") << ENOSPC;
    QTest::newRow("room for the journal file")
        << 10 << 0 << -1 << alerta + QStringLiteral(": 459-REAVALIAÇÃO DE BENS MÓVEIS")
        << QStringLiteral("Erro ao gerar o arquivo Partida.xml:\n") + gravar +
               QStringLiteral("Partida.xml: não há espaço livre no dispositivo (ENOSPC)\nO arquivo Lancamento.xml foi gerado")
        << false << 0 << QStringLiteral("Partida.xml") << ENOSPC;
    QTest::newRow("sync fails") << INT_MAX << EIO << -1 << alerta + QStringLiteral(" Lancamento.xml.")
                                << QStringLiteral("Erro ao gerar o arquivo Lancamento.xml:\n") + gravar +
                                       QStringLiteral("Lancamento.xml: erro de entrada/saída (EIO)\n")
                                << false << 0 << QStringLiteral("Lancamento.xml") << EIO;
    QTest::newRow("rename fails") << INT_MAX << 0 << 0
                                  << QStringLiteral("ATENÇÃO: OCORREU ERRO AO GRAVAR OS ARQUIVOS NA PASTA <pasta>.")
                                  << QStringLiteral("Erro ao gravar os arquivos na pasta <pasta>:\n") + gravar +
                                         QStringLiteral("Lancamento.xml: permissão negada (EACCES)")
                                  << true << 0 << QStringLiteral("Lancamento.xml") << EACCES;
    // A folder the clerk may not write into (as the system refuses it even
    // to a superuser, here through the calls the files are written with).
    QTest::newRow("writes refused") << INT_MAX << 0 << -1 << alerta + QStringLiteral(" Lancamento.xml.")
                                    << QStringLiteral("Erro ao gerar o arquivo Lancamento.xml:\n") + gravar +
                                           QStringLiteral("Lancamento.xml: permissão negada (EACCES)\n")
                                    << false << EACCES << QStringLiteral("Lancamento.xml") << EACCES;
  }

  void aDiskThatFillsOrFailsKeepsTheOlderPairAndShowsTheFailure() {
    QFETCH(int, journalBytesMore);
    QFETCH(int, syncError);
    QFETCH(int, renameFailing);
    QFETCH(QString, caption);
    QFETCH(QString, reason);
    QFETCH(bool, errorsInFront);
    QFETCH(int, writeError);
    QFETCH(QString, noteFile);
    QFETCH(int, noteError);
    // The month's journal file, written elsewhere, gives its size.
    QTemporaryDir outra;
    xmlgen::Gera_Lancamento(
        xmlgen::GenerationInput{conn, outra.path(), 5, xmlgen::EntityFilter::entity(QStringLiteral("1")), nullptr});
    const qint64 journal = QFileInfo(outra.filePath(QStringLiteral("Lancamento.xml"))).size();
    QVERIFY(journal > 0);
    const qint64 room = journalBytesMore < 0 ? 0 : journal + journalBytesMore;

    QVERIFY(escreveParAntigo());
    MessageRecorder rec;
    choose(0, 4, QStringLiteral("1"));
    {
      struct Disco : platform::folder::testing::FaultyDisk {
        int writeError = 0;
        ssize_t write(int fd, const void* data, size_t size) override {
          if (!writeError) return FaultyDisk::write(fd, data, size);
          errno = writeError;
          return -1;
        }
      } disk;
      disk.room = room;
      disk.syncError = syncError;
      disk.renameFailing = renameFailing;
      disk.writeError = writeError;
      clicaGerar();
    }
    QVERIFY(dm->erro);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(ctl<QLabel>(w, "lblArq")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(ctl<QLabel>(w, "lblArq")->text(), QString(caption).replace(QStringLiteral("<pasta>"), pasta));
    verificaParAntigo();
    // Every row of the run is red, with no path, and the page says why.
    QVERIFY(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount() > 0);
    for (int i = 0; i < ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(); ++i) {
      QCOMPARE(TfrmGeraArquivoXML::stateImage(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(i)), int(TfrmGeraArquivoXML::ImgIncorreto));
      QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(i)->text(4), QString());
    }
    auto* paginas = ctl<QTabWidget>(w, "RzPageControl1");
    QVERIFY(paginas->isTabVisible(paginas->indexOf(ctl<QWidget>(w, "tsErro"))));
    QCOMPARE(paginas->currentWidget() == ctl<QWidget>(w, "tsErro"), errorsInFront);
    const QString erros = errosDaExecucao(w);
    QVERIFY2(erros.startsWith(QString(reason).replace(QStringLiteral("<pasta>"), pasta)), qPrintable(erros));
    QVERIFY2(!erros.contains(QStringLiteral("Unknown error")), qPrintable(erros));
    // The cause is in sight without a click, under the caption, in red.
    auto* nota = ctl<QLabel>(w, "lblNota");
    QVERIFY(nota->isVisible());
    QCOMPARE(nota->text(), platform::folder::files::saveError(pasta + noteFile, noteError));
    QCOMPARE(nota->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QVERIFY2(erros.contains(nota->text()), qPrintable(erros));
  }

  // A run that succeeds beside a record another program holds (which its
  // repair cannot judge) keeps its outcome in front, its rows green, and a
  // line under the caption says the folder still holds what could not be
  // judged, listed on "Erros". The record, and its temporary file, stay. Once
  // the other program lets it go, the next run's repair judges it, and that
  // run ends without the line.
  void aRunThatSucceedsBesideARecordItCannotJudgeSaysSo() {
    QVERIFY(escreveParAntigo());
    parMeioGravado(pasta);
    const QStringList registros =
        QDir(pasta).entryList({QStringLiteral(".tcera-pair-*")}, QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(registros.size(), 1);
    const QString registro = pasta + registros.front();
    const int fd = ::open(QFile::encodeName(registro).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

    MessageRecorder rec;
    choose(0, 4, QStringLiteral("1"));
    clicaGerar();
    QCOMPARE(rec.count(), 0);
    QVERIFY(!dm->erro);
    auto* legenda = ctl<QLabel>(w, "lblArq");
    auto* nota = ctl<QLabel>(w, "lblNota");
    auto* paginas = ctl<QTabWidget>(w, "RzPageControl1");
    QCOMPARE(legenda->text(), QStringLiteral("ARQUIVOS GERADOS."));
    QCOMPARE(legenda->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(paginas->currentWidget(), ctl<QWidget>(w, "tsGerador"));
    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 2);
    checkWrittenRow(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(0), QStringLiteral("Lancamento"), QStringLiteral("Lancamento.xml"));
    checkWrittenRow(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(1), QStringLiteral("Partida"), QStringLiteral("Partida.xml"));
    QVERIFY(nota->isVisible());
    QCOMPARE(nota->text(), TdmGeraArqXML::NotaDoNaoAvaliado());
    QCOMPARE(nota->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QVERIFY(paginas->isTabVisible(paginas->indexOf(ctl<QWidget>(w, "tsErro"))));
    const QString erros = errosDaExecucao(w);
    QVERIFY2(erros.startsWith(QStringLiteral("Verificação da pasta ") + pasta + QStringLiteral(" antes da geração:\n")),
             qPrintable(erros));
    QVERIFY2(erros.contains(registro), qPrintable(erros));
    QVERIFY2(erros.contains(QStringLiteral("em uso por outro programa")), qPrintable(erros));
    // The run's pair is in place beside what was kept.
    QCOMPARE(countElements(pasta + QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), 25);
    QVERIFY(QFile::exists(registro));
    QCOMPARE(QDir(pasta).entryList({QStringLiteral(".tcera-temp-Partida.xml.*")}, QDir::Files | QDir::Hidden).size(), 1);

    ::flock(fd, LOCK_UN);
    ::close(fd);
    clicaGerar();
    QVERIFY(!dm->erro);
    QCOMPARE(legenda->text(), QStringLiteral("ARQUIVOS GERADOS."));
    QVERIFY(!nota->isVisible());
    QCOMPARE(errosDaExecucao(w), TdmGeraArqXML::TextoDoSucesso(pasta));
    QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}));
  }

  // Closing the window while its run works asks whether to give the run up
  // (No the default). Yes while a step reads and writes, or while the pair
  // waits for the folder (asked before the window hears of the wait), gives
  // it up: the line under the caption says so, a second close asks nothing
  // more, and the window closes as the run ends with the folder's earlier
  // pair. Yes once the pair goes in place lets it go in place whole first,
  // and says so. No leaves the run to finish, and the window stays.
  void closingTheWindowDuringARunAsksFirst_data() {
    QTest::addColumn<int>("when");       // where the run is as the clerk asks
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("note");   // the line under the caption after the answer
    QTest::addColumn<bool>("newPair");   // the folder holds the run's pair (else the earlier one)
    QTest::newRow("yes during a step") << int(InTheStep) << true << TfrmGeraArquivoXML::NotaDeInterrupcao() << false;
    QTest::newRow("yes while the pair waits for the folder")
        << int(InTheFoldersWait) << true << TfrmGeraArquivoXML::NotaDeInterrupcao() << false;
    QTest::newRow("yes as the pair goes in place")
        << int(AtPlacement) << true << TfrmGeraArquivoXML::NotaDeColocacao() << true;
    QTest::newRow("no during a step") << int(InTheStep) << false << QString() << true;
  }
  void closingTheWindowDuringARunAsksFirst() {
    QFETCH(int, when);
    QFETCH(bool, yes);
    QFETCH(QString, note);
    QFETCH(bool, newPair);
    QVERIFY(escreveParAntigo());
    QPointer<TfrmGeraArquivoXML> p(w);
    int perguntas = -1;
    QString notaVista;
    bool fechou = true, segunda = true;
    // The clerk's two clicks on the X, made while the worker waits.
    const auto fecha = [&] {
      naJanela([&] {
        MessageRecorder rec;
        rec.queueAnswer(yes);
        fechou = w->close();
        notaVista = ctl<QLabel>(w, "lblNota")->isVisible() ? ctl<QLabel>(w, "lblNota")->text() : QString();
        segunda = w->close();
        perguntas = int(rec.count());
        for (const platform::ui::RecordedMessage& m : rec.messages()) {
          QVERIFY(m.question);
          QCOMPARE(m.caption, QStringLiteral("Confirmação"));
          QCOMPARE(m.text, TfrmGeraArquivoXML::PerguntaDeInterrupcao());
          QVERIFY(m.owner == w);
        }
      });
    };
    struct NaColocacao : platform::folder::testing::FaultyDisk {
      Moment momento = Moment::Named;
      std::function<void()> acao;
      void reached(Moment moment, int) override {
        if (moment == momento && acao) std::exchange(acao, nullptr)();
      }
    } disco;
    // Another program's lock on the folder, taken during the journal step
    // (after the run's own repair): the pair waits for it.
    const QByteArray trava = QFile::encodeName(pasta + QStringLiteral(".tcera-lock"));
    int outraTrava = -1;
    if (when == InTheFoldersWait) {
      disco.momento = NaColocacao::Moment::Waiting;
      dm->lancamentoStep = [&](const xmlgen::GenerationInput& in) {
        outraTrava = ::open(trava.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        if (outraTrava >= 0) ::flock(outraTrava, LOCK_EX);
        xmlgen::Gera_Lancamento(in);
      };
    }
    if (when != InTheStep)
      disco.acao = fecha;
    else
      dm->lancamentoStep = [&](const xmlgen::GenerationInput& in) {
        fecha();
        xmlgen::Gera_Lancamento(in);
      };
    choose(0, 4, QStringLiteral("1"));
    QTest::mouseClick(ctl<QPushButton>(w, "btnGeraArq"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !dm->emExecucao(); }));
    if (outraTrava >= 0) {
      ::close(outraTrava);
      QVERIFY(QFile::remove(QFile::decodeName(trava)));
    }
    QVERIFY(!fechou);
    QVERIFY(!segunda);
    // Asked once when answered Yes (the second close while the run is given
    // up asks nothing); twice when answered No.
    QCOMPARE(perguntas, yes ? 1 : 2);
    QCOMPARE(notaVista, note);
    if (yes) {
      QVERIFY(waitUntil([&] { return p.isNull(); }));
      w = nullptr;
    } else {
      QVERIFY(!p.isNull());
      QCOMPARE(ctl<QLabel>(w, "lblArq")->text(), QStringLiteral("ARQUIVOS GERADOS."));
      QVERIFY(ctl<QPushButton>(w, "btnGeraArq")->isEnabled());
    }
    QCOMPARE(dm->erro, !newPair);
    if (newPair) {
      QCOMPARE(countElements(pasta + QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), 25);
      QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System),
               (QStringList{QStringLiteral("Lancamento.xml"), QStringLiteral("Partida.xml")}));
    } else {
      verificaParAntigo();
    }
  }

  // The run ends while the question is open (the box shown, its own event
  // loop running the run's end): Yes then just closes the window, whose
  // close succeeds. The box's default button is No.
  void aRunThatEndsWhileTheQuestionIsOpenLeavesYesOnlyToClose() {
    std::mutex mutex;
    std::condition_variable mudou;
    bool noPasso = false, solto = false;
    dm->lancamentoStep = [&](const xmlgen::GenerationInput& in) {
      {
        std::unique_lock lock(mutex);
        noPasso = true;
        mudou.wait(lock, [&] { return solto; });
      }
      xmlgen::Gera_Lancamento(in);
    };
    const auto solta = [&] {
      const std::lock_guard lock(mutex);
      solto = true;
      mudou.notify_all();
    };
    const auto travado = [&] {
      const std::lock_guard lock(mutex);
      return noPasso;
    };
    choose(0, 4, QStringLiteral("1"));
    QTest::mouseClick(ctl<QPushButton>(w, "btnGeraArq"), Qt::LeftButton);
    QVERIFY(waitUntil(travado));
    QPointer<TfrmGeraArquivoXML> p(w);
    bool padraoNao = false, abertaAoFim = false;
    QTimer::singleShot(0, w, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        solta();
        return;
      }
      padraoNao = box->defaultButton() == box->button(QMessageBox::No) && box->text() == TfrmGeraArquivoXML::PerguntaDeInterrupcao();
      solta();
      waitUntil([&] { return !dm->emExecucao(); });
      abertaAoFim = box->isVisible();
      box->button(QMessageBox::Yes)->click();
    });
    const bool fechou = w->close();
    QVERIFY(padraoNao);
    QVERIFY(abertaAoFim);
    QVERIFY(fechou);
    QVERIFY(waitUntil([&] { return p.isNull(); }));
    w = nullptr;
    QVERIFY(!dm->erro);
    QCOMPARE(countElements(pasta + QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), 25);
  }

  void linesSavedDuringARunAppearInNeitherFile() {
    // A clerk saves journal lines on another connection while the run goes:
    // one after the run started and before the journal query, one between
    // the two files. Both files come from the state the run started in.
    platform::db::Connection outra;
    outra.params() = conn.params();
    const auto salva = [&](int seq) {
      outra.execute(QStringLiteral("INSERT INTO CONDIA_TCE (SEQ_TIRVEL, DATAE, UG, BALCO, DEBIT, CREDI, IE, DISCRI, CODLO)"
                                   " VALUES (?, ?, 1, '522110100', 100.00, 0, 2, 'SALVA DURANTE A GERAÇÃO', '0102030000')"),
                    {std::int64_t(seq), QDate(2024, 5, 2)});
    };
    const auto conta = [&](const QString& arquivo, const QString& elemento) {
      return countElements(pasta + arquivo, elemento);
    };
    // The posting file takes the month's event-8 lines as postings.
    xmlgen::PostingSection secao;
    secao.number = 1;
    secao.caption = QStringLiteral("8-FIXAÇÃO DA DESPESA ORÇAMENTÁRIA");
    secao.branches.push_back(xmlgen::PostingBranch{QStringLiteral("0"), xmlgen::TipoLanc::Ordinario, xmlgen::groups::None,
                                                   {}, {QStringLiteral("a.IE = 2")}, {}, {}, false});
    dm->partidaStep = [secao](const xmlgen::GenerationInput& in) { xmlgen::Gera_Partida(in, {secao}); };
    MessageRecorder rec;
    choose(0, 4, QStringLiteral("1"));
    clicaGerar();
    const int lancamentos = conta(QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento"));
    const int partidas = conta(QStringLiteral("Partida.xml"), QStringLiteral("partida"));
    QCOMPARE(lancamentos, 25);
    QCOMPARE(partidas, 25);

    dm->lancamentoStep = [&](const xmlgen::GenerationInput& in) {
      salva(901);
      xmlgen::Gera_Lancamento(in);
      salva(902);
    };
    clicaGerar();
    QVERIFY(!dm->erro);
    QCOMPARE(conta(QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), lancamentos);
    QCOMPARE(conta(QStringLiteral("Partida.xml"), QStringLiteral("partida")), partidas);
    // The run's transaction ended with it.
    QVERIFY(!conn.inTransaction());

    // The next run sees both lines, in both files.
    dm->lancamentoStep = [](const xmlgen::GenerationInput& in) { xmlgen::Gera_Lancamento(in); };
    clicaGerar();
    outra.execute(QStringLiteral("DELETE FROM CONDIA_TCE WHERE SEQ_TIRVEL IN (901, 902)"));
    QCOMPARE(rec.count(), 0);
    QCOMPARE(conta(QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), lancamentos + 2);
    QCOMPARE(conta(QStringLiteral("Partida.xml"), QStringLiteral("partida")), partidas + 2);
  }

  void aFailedOrStoppedRunEndsItsTransaction() {
    // A failure inside a step, and a stop request (the run leaves through
    // platform::Abort), both end the run's transaction: the connection is
    // free for the next run.
    for (bool parada : {false, true}) {
      dm->lancamentoStep = [&](const xmlgen::GenerationInput&) {
        naJanela([&] { QVERIFY(conn.inTransaction()); });
        if (parada) throw platform::Abort();
        throw platform::db::DriverError(QStringLiteral("falha"), {335544569});
      };
      MessageRecorder rec;
      choose(0, 4, QStringLiteral("1"));
      clicaGerar();
      QVERIFY(dm->erro);
      QVERIFY(!conn.inTransaction());
    }
    dm->lancamentoStep = [](const xmlgen::GenerationInput& in) { xmlgen::Gera_Lancamento(in); };
    clicaGerar();
    QVERIFY(!dm->erro);
    QCOMPARE(countElements(pasta + QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), 25);
  }

  void aFailingJournalStepBeforeItsFirstPartNamesTheFile() {
    dm->lancamentoStep = [](const xmlgen::GenerationInput& in) {
      in.progress->fileStatus(QStringLiteral("Lancamento"), QStringLiteral("2"), in.folder + "Lancamento.xml");
      throw platform::db::DriverError(QStringLiteral("falha"), {335544569});
    };
    MessageRecorder rec;
    choose(0, 4, QStringLiteral("1"));
    clicaGerar();
    QCOMPARE(rec.count(), 0);
    // The first run of the window: no part's caption yet, so the file is
    // named (never a caption ending at the colon).
    QCOMPARE(ctl<QLabel>(w, "lblArq")->text(), QStringLiteral("ATENÇÃO: OCORREU ERRO AO GERAR O ARQUIVO Lancamento.xml."));
    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 1);
    QCOMPARE(TfrmGeraArquivoXML::stateImage(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(0)), int(TfrmGeraArquivoXML::ImgIncorreto));
    QCOMPARE(errosDaExecucao(w),
             QStringLiteral("Erro ao gerar o arquivo Lancamento.xml:\nfalha\nOs arquivos anteriores da pasta foram mantidos."));
    QVERIFY(!QFile::exists(pasta + QStringLiteral("Partida.xml")));
  }

  void theMainWindowOpensItAndCannotCloseItDuringARun() {
    // The window the test opened goes; "Gerar TXT" opens the program's own.
    {
      QPointer<TfrmGeraArquivoXML> p(w);
      w->close();
      QVERIFY(waitUntil([&] { return p.isNull(); }));
    }
    platform::db::Dataset qrCliente(conn, QStringLiteral("qrCliente"));
    qrCliente.setCommandText(QStringLiteral("SELECT * FROM CADCLI"));
    auto* principal = new app::TFrmPrincipalRA2018(
        conn, qrCliente,
        {tmp.path() + QLatin1Char('/'), QStringList{QStringLiteral("tcera"), QStringLiteral("teste")}, modulos(), {}});
    // The generation window the main window has open (null when none).
    const auto aberta = [principal] { return principal->findChild<TfrmGeraArquivoXML*>(); };
    principal->show();
    QVERIFY(waitForWindowExposed(principal));

    principal->btnGerarClick();
    w = aberta();
    QVERIFY(w);
    QVERIFY(principal->filhaAtiva());
    QCOMPARE(principal->filhaAtiva()->widget(), w);
    QVERIFY(principal->filhaAtiva()->isMaximized());
    QCOMPARE(ctl<QComboBox>(w, "cbGeraTalmoPor")->currentText(), QStringLiteral("ENTIDADE"));

    int corridas = 0;
    dm->lancamentoStep = [&](const xmlgen::GenerationInput& in) {
      naJanela([&] {
        ++corridas;
        // Neither "Sair", nor "Gerar TXT", nor "Configurações", nor closing
        // the program (its X, Esc) takes the window away while its run
        // works: each asks, every time, and No leaves it.
        MessageRecorder perguntas;
        principal->spSairClick();
        principal->btnGerarClick();
        principal->btnConfigClick();
        QVERIFY(!principal->close());
        QTest::keyClick(principal, Qt::Key_Escape);
        QVERIFY(!principal->close());
        QCOMPARE(perguntas.count(), 6);
        QVERIFY(!w->interrompendo());
        QVERIFY(!ctl<QLabel>(w, "lblNota")->isVisible());
        QVERIFY(principal->isVisible());
        for (const platform::ui::RecordedMessage& m : perguntas.messages()) {
          QVERIFY(m.question);
          QCOMPARE(m.text, TfrmGeraArquivoXML::PerguntaDeInterrupcao());
        }
        QCOMPARE(aberta(), w);
        QCOMPARE(ctl<QMdiArea>(principal, "mdiArea")->subWindowList().size(), 1);
      });
      xmlgen::Gera_Lancamento(in);
    };
    MessageRecorder rec;
    choose(0, 4, QStringLiteral("1"));
    clicaGerar();
    QCOMPARE(rec.count(), 0);
    QCOMPARE(corridas, 1);
    QCOMPARE(ctl<QLabel>(w, "lblArq")->text(), QStringLiteral("ARQUIVOS GERADOS."));
    QCOMPARE(countElements(pasta + QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), 25);

    // Once the run is over, "Sair" closes it.
    principal->spSairClick();
    QTRY_COMPARE(aberta(), nullptr);
    w = nullptr;
    delete principal;
  }

  // Every way out during a run, answered Yes: the run is given up, the line
  // under the caption says what follows its end, and that happens once the
  // run has ended, with the folder's earlier pair: the program's end (the
  // main window's X, Esc), the window's close alone ("Sair"), a new
  // generation window ("Gerar TXT"), the configuration window
  // ("Configurações"). A request while the run is given up asks nothing and
  // changes what follows.
  void aWayOutAnsweredYesHappensAtTheRunsEnd_data() {
    using S = TfrmGeraArquivoXML::Seguimento;
    QTest::addColumn<QStringList>("ways");  // the clerk's requests during the run; the first one is asked
    QTest::addColumn<int>("follows");       // what the last one asks for
    QTest::newRow("the main window's X") << QStringList{QStringLiteral("x")} << int(S::Programa);
    QTest::newRow("Esc") << QStringList{QStringLiteral("esc")} << int(S::Programa);
    QTest::newRow("Sair") << QStringList{QStringLiteral("sair")} << int(S::Janela);
    QTest::newRow("Gerar TXT") << QStringList{QStringLiteral("gerar")} << int(S::NovaGeracao);
    QTest::newRow("Configurações") << QStringList{QStringLiteral("config")} << int(S::Configuracoes);
    QTest::newRow("Gerar TXT, then the X") << QStringList{QStringLiteral("gerar"), QStringLiteral("x")}
                                          << int(S::Programa);
    QTest::newRow("the X, then Sair") << QStringList{QStringLiteral("x"), QStringLiteral("sair")} << int(S::Janela);
  }
  void aWayOutAnsweredYesHappensAtTheRunsEnd() {
    using S = TfrmGeraArquivoXML::Seguimento;
    QFETCH(QStringList, ways);
    QFETCH(int, follows);
    {
      QPointer<TfrmGeraArquivoXML> p(w);
      w->close();
      QVERIFY(waitUntil([&] { return p.isNull(); }));
      w = nullptr;
    }
    QVERIFY(escreveParAntigo());
    platform::db::Dataset qrCliente(conn, QStringLiteral("qrCliente"));
    qrCliente.setCommandText(QStringLiteral("SELECT * FROM CADCLI"));
    app::Tdm_Config config(conn);
    app::ModulosDasJanelas m = modulos();
    m.dm_Config = &config;
    auto principal = std::make_unique<app::TFrmPrincipalRA2018>(
        conn, qrCliente,
        app::TFrmPrincipalRA2018::Ambiente{tmp.path() + QLatin1Char('/'),
                                           QStringList{QStringLiteral("tcera"), QStringLiteral("teste")}, m, {}});
    const auto aberta = [&principal] { return principal->findChild<TfrmGeraArquivoXML*>(); };
    principal->show();
    QVERIFY(waitForWindowExposed(principal.get()));
    principal->btnGerarClick();
    QPointer<TfrmGeraArquivoXML> primeira = aberta();
    QVERIFY(primeira);
    w = primeira;

    int perguntas = -1;
    QString nota;
    bool ficou = false;
    dm->lancamentoStep = [&](const xmlgen::GenerationInput& in) {
      naJanela([&] {
        MessageRecorder rec;
        rec.queueAnswer(true);
        for (const QString& way : ways) {
          if (way == QLatin1String("x")) QVERIFY(!principal->close());
          else if (way == QLatin1String("esc")) QTest::keyClick(principal.get(), Qt::Key_Escape);
          else if (way == QLatin1String("sair")) ctl<QToolButton>(principal.get(), "spSair")->click();
          else if (way == QLatin1String("gerar")) ctl<QToolButton>(principal.get(), "btnGerar")->click();
          else if (way == QLatin1String("config")) ctl<QToolButton>(principal.get(), "btnConfig")->click();
        }
        perguntas = int(rec.count());
        nota = ctl<QLabel>(w, "lblNota")->isVisible() ? ctl<QLabel>(w, "lblNota")->text() : QString();
        ficou = principal->isVisible() && aberta() == w && w->interrompendo();
      });
      xmlgen::Gera_Lancamento(in);
    };
    MessageRecorder rec;
    choose(0, 4, QStringLiteral("1"));
    QTest::mouseClick(ctl<QPushButton>(w, "btnGeraArq"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !dm->emExecucao(); }));
    QCOMPARE(perguntas, 1);
    QCOMPARE(nota, TfrmGeraArquivoXML::NotaDeInterrupcao(S(follows)));
    QVERIFY(ficou);
    // The window goes at the run's end, and what was asked for follows.
    QVERIFY(waitUntil([&] { return primeira.isNull(); }));
    w = nullptr;
    switch (S(follows)) {
      case S::Programa:
        QVERIFY(waitUntil([&] { return !principal->isVisible(); }));
        break;
      case S::Janela:
        QVERIFY(waitUntil([&] { return ctl<QFrame>(principal.get(), "PCenter")->isVisible(); }));
        QCOMPARE(principal->filhaAtiva(), nullptr);
        break;
      case S::NovaGeracao:
        QVERIFY(waitUntil([&] { return aberta() != nullptr; }));
        QCOMPARE(principal->filhaAtiva()->widget(), aberta());
        QVERIFY(principal->filhaAtiva()->isMaximized());
        break;
      case S::Configuracoes:
        QVERIFY(waitUntil([&] { return principal->findChild<app::TFrmConfig*>() != nullptr; }));
        QCOMPARE(principal->filhaAtiva()->widget(), principal->findChild<app::TFrmConfig*>());
        break;
    }
    QCoreApplication::processEvents();
    QCOMPARE(principal->isVisible(), S(follows) != S::Programa);
    QCOMPARE(ctl<QMdiArea>(principal.get(), "mdiArea")->subWindowList().size(),
             S(follows) == S::NovaGeracao || S(follows) == S::Configuracoes ? 1 : 0);
    QCOMPARE(rec.count(), 0);
    QVERIFY(dm->erro);
    verificaParAntigo();
    principal.reset();
  }

  void anEntityRemovedSinceTheLastRunStopsTheNextRun() {
    MessageRecorder rec;
    choose(0, 4, QStringLiteral("3"));
    clicaGerar();
    QCOMPARE(rec.count(), 0);
    QCOMPARE(countElements(pasta + QStringLiteral("Lancamento.xml"), QStringLiteral("lancamento")), 3);
    QFile::remove(pasta + QStringLiteral("Lancamento.xml"));

    // The next run names an entity that is not there: it stops with a
    // message and does not fall back on the previous run's filter.
    conn.execute(QStringLiteral("DELETE FROM TABEMPREL WHERE EMPRESA = 3"));
    conn.execute(QStringLiteral("DELETE FROM TABEMPRESA WHERE EMPRESA = 3"));
    choose(0, 4, QStringLiteral("3"));
    clicaGerar();
    conn.execute(QStringLiteral("INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO) VALUES (3, 'FUNDO DE SAUDE', 'F')"));
    conn.execute(QStringLiteral("INSERT INTO TABEMPREL (GRUPO, EMPRESA) VALUES (1, 3)"));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().text, QStringLiteral("Entidade Contábil (3) não encontrada!"));
    QVERIFY(!QFile::exists(pasta + QStringLiteral("Lancamento.xml")));
    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 2);
  }
};

QTEST_MAIN(GeraArqExecucaoTest)
#include "GeraArqExecucaoTest.moc"
