// The generation window driven as a user drives it: modes, exit checks of
// the edits, the checks before a run with their boxes in order, and the
// status list's columns. Runs against a small embedded database.
#include <QFrame>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/data/MainDataModule.h"
#include "app/startup/ExceptionHandler.h"
#include "app/startup/PathResolver.h"
#include "app/startup/ConfigLocator.h"
#include "app/data/ConfigDataModule.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/testing/Waits.h"
#include "platform/ui/Messages.h"
#include "app/windows/GenerationWindow.h"
#include "app/data/GenerationDataModule.h"
#include "app/tests/qt/WindowControls.h"
#include "platform/testing/Waits.h"

using platform::testing::waitForWindowActive;
using platform::testing::waitUntil;

using platform::testing::waitUntil;
using platform::ui::MessageRecorder;
using app::TdmGeraArqXML;
using app::TfrmGeraArquivoXML;

namespace {

using xmlgen::testing::ctl;

// Caption expected on every box raised by a check before a run and on every box about a code that
// is not an integer; each such test compares the recorded captions with it.
const QString kAtencao = QStringLiteral("Atenção");

// Keeps only the text of each recorded message, in the order the boxes appeared, so a test can
// compare the whole sequence with one QStringList and check captions and icons separately.
QStringList texts(const MessageRecorder& rec) {
  QStringList out;
  for (const auto& m : rec.messages()) out << m.text;
  return out;
}

}  // namespace

// Each test slot gets a new data module and window from init(), and cleanup() removes both. The
// database, the configuration module and the output folder are built once in initTestCase() and
// shared by all tests, so cleanup() must undo what a test changes in them.
class GeraArquivoXMLTest : public QObject {
  Q_OBJECT

  QTemporaryDir tmp;
  // Single connection to the temporary database. It is handed to each data module and to the
  // configuration module, and tests also use it directly to change CADCLI.MEXER or rename a
  // column.
  platform::db::Connection conn;
  // Emptied of files after every test, so the checks that a failed run wrote nothing can hold.
  QString pasta;  // an existing output folder, ending with "/"
  // Created in init() and deleted in cleanup() only after the window is gone, so the window never
  // outlives the data module it was built with.
  TdmGeraArqXML* dm = nullptr;
  // Null between tests and after a test that closes the window itself, so cleanupWindow() skips
  // the close.
  TfrmGeraArquivoXML* w = nullptr;
  std::unique_ptr<app::Tdm_Config> config;  // the configuration data module, for the group's entity list
  // Calls made to the test's entity search since init(); a test compares it to 0 to prove an exit
  // check opened no search.
  int pesquisasEmpresa = 0;
  // Calls made to the test's group search since init(), used the same way as pesquisasEmpresa.
  int pesquisasGrupo = 0;
  // Answer given by both test searches. It is empty after init(), which the window treats as a
  // cancelled search: cancelledSearchLeavesTheEntityEmpty relies on that.
  std::optional<app::LookupResult> respostaPesquisa;
  // Each call to the test's member lookup, recorded as "table|group", e.g. "TABEMPRESA.|10" after
  // leaving the group edit with 10.
  QStringList achaGrupoPedidos;

  // Once the next modal window shows, picks the grid's row `row` and
  // presses its button `okName`.
  void pickInNextDialog(int row, const QString& okName) {
    // The click that opens the dialog blocks in the dialog's modal loop, so the pick is queued
    // with a zero timeout and runs inside that loop, when the dialog is the active modal widget. A
    // QVERIFY failure here returns from the lambda only, and the failure is still recorded.
    QTimer::singleShot(0, this, [row, okName] {
      QWidget* dlg = QApplication::activeModalWidget();
      QVERIFY(dlg);
      // The grid's name is the same in both program dialogs; only the OK button's name differs
      // ("btnOk" for entities, "btnok" for groups).
      auto* grid = dlg->findChild<QTableView*>(QStringLiteral("gridpesquisa"));
      QVERIFY(grid);
      grid->selectRow(row);
      auto* ok = dlg->findChild<QPushButton*>(okName);
      QVERIFY(ok);
      ok->click();
    });
  }

  // The window's data modules: the generation one and the configuration one.
  app::ModulosDasJanelas modulos() const {
    // Both pointers are borrowed: the configuration module lives for the whole run, the generation
    // module for one test.
    app::ModulosDasJanelas m;
    m.dmGeraArqXML = dm;
    m.dm_Config = config.get();
    return m;
  }

  // "Gerar Arquivos" clicked, and the run it started (on the data module's
  // worker) waited for: the window serves its events meanwhile.
  void clicaGerar() {
    // The click starts the run on the data module's worker. waitUntil keeps the event loop
    // turning, so the boxes and list updates the run sends to the window are served while the test
    // waits. The QVERIFY fails the test if the run never ends.
    QTest::mouseClick(ctl<QPushButton>(w, "btnGeraArq"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !dm->emExecucao(); }));
  }

  // Runs `f` on the window's thread and waits for it (for a replaced file
  // step, which runs on the data module's worker, to look at the window).
  static void naJanela(const std::function<void()>& f) {
    // The calling thread blocks until `f` has run on the application's thread. Calling this from
    // the window's own thread would deadlock, so it is meant only for code running on the worker.
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
  }

  // Opens the window under test; its lookups are the test's unless
  // `programLookups`.
  void openWindow(bool programLookups = false) {
    // Built with the shared modules; the test lookups are installed before show() so no program
    // dialog can open during a test that does not expect one.
    w = new TfrmGeraArquivoXML(modulos());
    if (!programLookups) useTestLookups(w);
    w->show();
    w->activateWindow();
    // The exit checks depend on focus and on Tab moving it, which only works in an active window.
    QVERIFY(waitForWindowActive(w));
  }

  // Leaves an edit the way a user does: Tab to the next control (a search
  // opened by the check gives the focus back to the edit).
  void leave(QLineEdit* ed) {
    // Focusing first guarantees that the Tab produces a focus-out on this edit, even if focus was
    // elsewhere. The QVERIFY fails if the window is not active.
    ed->setFocus(Qt::OtherFocusReason);
    QVERIFY(ed->hasFocus());
    QTest::keyClick(ed, Qt::Key_Tab);
  }

  // Clears the old text with key events, as a user would, then types. Focus stays in the edit, so
  // no exit check runs until leave().
  void type(QLineEdit* ed, const QString& text) {
    ed->setFocus(Qt::OtherFocusReason);
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Backspace);
    QTest::keyClicks(ed, text);
  }

  // Replaces the window's three lookups. The two searches count their calls and return
  // respostaPesquisa. The member lookup records its arguments and always answers "(1 , 3)",
  // whatever group it is asked for.
  void useTestLookups(TfrmGeraArquivoXML* janela) {
    janela->setPesquisaEmpresa([this](QWidget*) {
      ++pesquisasEmpresa;
      return respostaPesquisa;
    });
    janela->setPesquisaGrupo([this](QWidget*) {
      ++pesquisasGrupo;
      return respostaPesquisa;
    });
    janela->setAchaGrupo([this](const QString& tabela, const QString& grupo) {
      achaGrupoPedidos << tabela + QLatin1Char('|') + grupo;
      return QStringLiteral("(1 , 3)");
    });
  }

  // Waiting on the QPointer makes sure the deferred deletion has happened before cleanup() deletes
  // the data module the window uses.
  void cleanupWindow() {
    if (w) {
      QPointer<TfrmGeraArquivoXML> p(w);
      w->close();  // frees itself
      QVERIFY(waitUntil([&] { return p.isNull(); }));
    }
    w = nullptr;
  }

  // The errors page counts as shown when its tab in RzPageControl1 is visible. It is hidden when
  // the window opens, and a failed check before a run shows it.
  bool errosVisible() const { return ctl<QTabWidget>(w, "RzPageControl1")->isTabVisible(ctl<QTabWidget>(w, "RzPageControl1")->indexOf(ctl<QWidget>(w, "tsErro"))); }

 private slots:
  // Built once for all tests. CADCLI has one row with exercise year '2024'; entity 1 has a type,
  // entity 2 has a blank TIPO, entity 3 has type 'F'; group 10 holds entities 1 and 3, group 20
  // holds none.
  void initTestCase() {
    QVERIFY(tmp.isValid());
    platform::db::ConnectionParams params;
    params.database = tmp.filePath(QStringLiteral("VELQ2024.FDB"));
    platform::db::Connection::createDatabase(params);
    conn.params() = params;
    conn.executeScript(QStringLiteral(
        "CREATE TABLE CADCLI (EST VARCHAR(2), MEXER VARCHAR(4), CLNT1 VARCHAR(100));\n"
        "CREATE TABLE TABEMPRESA (EMPRESA INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(80) NOT NULL,\n"
        "  CODQUIRAN VARCHAR(20), TIPO VARCHAR(10), CGC VARCHAR(18));\n"
        "CREATE TABLE TABEMPGRUPO (GRUPO INTEGER NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(80));\n"
        "CREATE TABLE TABEMPREL (GRUPO INTEGER NOT NULL, EMPRESA INTEGER NOT NULL, PRIMARY KEY (GRUPO, EMPRESA));\n"
        "INSERT INTO CADCLI VALUES ('RA', '2024', 'MUNICIPIO DE TESTE');\n"
        "INSERT INTO TABEMPRESA VALUES (1, 'PREFEITURA', 'Q1', 'P', '12.345.678/0001-90');\n"
        "INSERT INTO TABEMPRESA VALUES (2, 'CAMARA', 'Q2', '  ', NULL);\n"
        "INSERT INTO TABEMPRESA VALUES (3, 'FUNDO DE SAUDE', 'Q3', 'F', NULL);\n"
        "INSERT INTO TABEMPGRUPO VALUES (10, 'CONSOLIDADO');\n"
        "INSERT INTO TABEMPGRUPO VALUES (20, 'SEM MEMBROS');\n"
        "INSERT INTO TABEMPREL VALUES (10, 1);\n"
        "INSERT INTO TABEMPREL VALUES (10, 3);\n"));
    // Ends with '/' because tests compare the folder handed to a run, and dm->CaminhoArquivo, with
    // it exactly.
    pasta = tmp.filePath(QStringLiteral("saida")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(pasta));

    // Made only after the schema exists, on the same connection the data modules use.
    config = std::make_unique<app::Tdm_Config>(conn);
  }

  void init() {
    // A new data module per test, so no filter, folder or month from an earlier run carries over.
    dm = new TdmGeraArqXML(conn);
    // The file steps are not the subject here: a run that gets past the
    // checks records that it started.
    dm->lancamentoStep = [](const xmlgen::GenerationInput&) {};
    dm->partidaStep = [](const xmlgen::GenerationInput&) {};
    // Each test starts with zero lookup calls and a cancelled search; a test that wants an answer
    // sets respostaPesquisa itself.
    pesquisasEmpresa = pesquisasGrupo = 0;
    respostaPesquisa.reset();
    achaGrupoPedidos.clear();
    openWindow();
  }

  // The window goes first, then the data module it uses.
  void cleanup() {
    cleanupWindow();
    delete dm;
    dm = nullptr;
    // checksShowTheirBoxesInOrderAndTheErrorsPage changes the exercise year per row; this puts it
    // back for the next test.
    conn.execute(QStringLiteral("UPDATE CADCLI SET MEXER = '2024'"));
    for (const QString& f : QDir(pasta).entryList(QDir::Files)) QFile::remove(pasta + f);
  }

  // --- The window as it opens -----------------------------------------------

  void opensInEntityModeWithItsTextsAndDefaults() {
    // The window must open in entity mode, with no month chosen, the default folder, and the
    // errors page hidden.
    QCOMPARE(w->windowTitle(), QStringLiteral("Gera Arquivo XML"));
    QCOMPARE(ctl<QComboBox>(w, "cbGeraTalmoPor")->currentText(), QStringLiteral("ENTIDADE"));
    QVERIFY(ctl<QGroupBox>(w, "PAINELEMPRESA")->isVisible());
    QVERIFY(!ctl<QGroupBox>(w, "PAINELGRUPO")->isVisible());
    QCOMPARE(ctl<QComboBox>(w, "cboMes")->count(), 12);
    QCOMPARE(ctl<QComboBox>(w, "cboMes")->itemText(0), QStringLiteral("01 - Janeiro"));
    QCOMPARE(ctl<QComboBox>(w, "cboMes")->itemText(2), QStringLiteral("03 - Março"));
    QCOMPARE(ctl<QComboBox>(w, "cboMes")->itemText(11), QStringLiteral("12 - Dezembro"));
    // Index -1 means no month is chosen; a run then reports "Informe o Mês de Referência !".
    QCOMPARE(ctl<QComboBox>(w, "cboMes")->currentIndex(), -1);
    // Default folder: the user's home path with "/XML/" appended.
    QCOMPARE(ctl<QLineEdit>(w, "edCaminho")->text(), QDir::homePath() + QStringLiteral("/XML/"));
    QVERIFY(!errosVisible());
    QCOMPARE(ctl<QTabWidget>(w, "RzPageControl1")->currentWidget(), ctl<QWidget>(w, "tsGerador"));
    QCOMPARE(ctl<QPushButton>(w, "btnGeraArq")->text(), QStringLiteral("Gerar Arquivos"));
    QStringList headers;
    for (int i = 0; i < ctl<QTreeWidget>(w, "lstStatus")->columnCount(); ++i) headers << ctl<QTreeWidget>(w, "lstStatus")->headerItem()->text(i);
    QCOMPARE(headers, (QStringList{QStringLiteral("Arquivo Gerado"), QStringLiteral("Linhas"), QStringLiteral("Data"),
                                   QStringLiteral("Tamanho"), QStringLiteral("Arquivo Gerado em...")}));
    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 0);
    // Controls that exist in the window but must stay hidden; the QVERIFY2 message names the one
    // found visible.
    const QList<QWidget*> ocultos{ctl<QCheckBox>(w, "chFORNECEDOR"), ctl<QCheckBox>(w, "chValidar"), ctl<QPushButton>(w, "BitVerificacao"),
                                  ctl<QPushButton>(w, "Button1"),      ctl<QPushButton>(w, "btnVisualizar"), ctl<QPlainTextEdit>(w, "Memo1")};
    for (QWidget* oculto : ocultos)
      QVERIFY2(!oculto->isVisible(), qPrintable(oculto->objectName()));
  }

  // Index 0 is entity mode and 1 is group mode. Switching only swaps which panel is visible;
  // neither edit's text is cleared.
  void switchingModesKeepsBothCodes() {
    ctl<QLineEdit>(w, "edEmpresa")->setText(QStringLiteral("1"));
    ctl<QComboBox>(w, "cbGeraTalmoPor")->setCurrentIndex(1);
    QVERIFY(!ctl<QGroupBox>(w, "PAINELEMPRESA")->isVisible());
    QVERIFY(ctl<QGroupBox>(w, "PAINELGRUPO")->isVisible());
    ctl<QLineEdit>(w, "edgrupo")->setText(QStringLiteral("10"));
    ctl<QComboBox>(w, "cbGeraTalmoPor")->setCurrentIndex(0);
    QVERIFY(ctl<QGroupBox>(w, "PAINELEMPRESA")->isVisible());
    QVERIFY(!ctl<QGroupBox>(w, "PAINELGRUPO")->isVisible());
    QCOMPARE(ctl<QLineEdit>(w, "edEmpresa")->text(), QStringLiteral("1"));
    QCOMPARE(ctl<QLineEdit>(w, "edgrupo")->text(), QStringLiteral("10"));
  }

  // --- Exit checks -------------------------------------------------------------

  void folderEditEndsWithTheSeparator_data() {
    // Both columns are full folder texts: what is typed, and what the edit holds after the exit
    // check.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("without separator") << QStringLiteral("/tmp/XML") << QStringLiteral("/tmp/XML/");
    QTest::newRow("with separator") << QStringLiteral("/tmp/XML/") << QStringLiteral("/tmp/XML/");
    // Even an empty edit gets the separator, so leaving it blank leaves "/".
    QTest::newRow("empty") << QString() << QStringLiteral("/");
  }
  void folderEditEndsWithTheSeparator() {
    QFETCH(QString, typed);
    QFETCH(QString, after);
    ctl<QLineEdit>(w, "edCaminho")->setFocus();
    ctl<QLineEdit>(w, "edCaminho")->clear();
    // keyClicks is skipped for the empty row, so the edit stays cleared.
    if (!typed.isEmpty()) QTest::keyClicks(ctl<QLineEdit>(w, "edCaminho"), typed);
    leave(ctl<QLineEdit>(w, "edCaminho"));
    QCOMPARE(ctl<QLineEdit>(w, "edCaminho")->text(), after);
  }

  // lblNome is preset so the test can see the exit check clear it.
  void entityExitWithBlanksOnlyClearsTheNameAndQueriesNothing() {
    ctl<QLabel>(w, "lblNome")->setText(QStringLiteral("ANTIGO"));
    // A query would connect the closed connection again.
    dm->conexao().close();
    type(ctl<QLineEdit>(w, "edEmpresa"), QStringLiteral("   "));
    leave(ctl<QLineEdit>(w, "edEmpresa"));
    QCOMPARE(ctl<QLabel>(w, "lblNome")->text(), QString());
    // The connection still being closed proves that blank input ran no query.
    QVERIFY(!dm->conexao().connected());
  }

  // Entity 1 has a name and a type, so leaving the edit shows the name, raises no box, opens no
  // search, and makes 1 the selected entity.
  void entityExitShowsTheNameOfAKnownEntity() {
    MessageRecorder rec;
    type(ctl<QLineEdit>(w, "edEmpresa"), QStringLiteral("1"));
    leave(ctl<QLineEdit>(w, "edEmpresa"));
    QCOMPARE(ctl<QLabel>(w, "lblNome")->text(), QStringLiteral("PREFEITURA"));
    QCOMPARE(rec.count(), 0);
    QCOMPARE(pesquisasEmpresa, 0);
    QCOMPARE(w->EmpresaSelecionada(), QStringLiteral("1"));
  }

  // Entity 2 has a TIPO of blanks only. Leaving the edit shows its name and one warning box, and
  // keeps the code in the edit, but leaves the selected entity empty.
  void entityWithoutTypeWarnsAndStillRuns() {
    MessageRecorder rec;
    type(ctl<QLineEdit>(w, "edEmpresa"), QStringLiteral("2"));
    leave(ctl<QLineEdit>(w, "edEmpresa"));
    QCOMPARE(ctl<QLabel>(w, "lblNome")->text(), QStringLiteral("CAMARA"));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().caption, QStringLiteral("Geração de Arquivos Texto Interrompido!!!"));
    QCOMPARE(rec.last().text,
             QStringLiteral("Tipo da Entidade Não Definido!\rEntre no módulo contas, no menu \"Cadastro Auxiliares\" - "
                            "\"14-Entidades Contábeis\" - \"TIPO DE ENTIDADE\""));
    QVERIFY(rec.last().icon == platform::ui::MsgIcon::Warning);
    QCOMPARE(ctl<QLineEdit>(w, "edEmpresa")->text(), QStringLiteral("2"));
    QCOMPARE(w->EmpresaSelecionada(), QString());

    // The blank type does not block a run.
    rec.clear();
    // Index 4 is May; the run takes the index plus one as the month, as aGroupRunCoversItsMembers
    // shows with 11 giving 12.
    ctl<QComboBox>(w, "cboMes")->setCurrentIndex(4);
    ctl<QLineEdit>(w, "edCaminho")->setText(pasta);
    clicaGerar();
    QCOMPARE(texts(rec), QStringList());
    QCOMPARE(ctl<QLabel>(w, "lblArq")->text(), QStringLiteral("ARQUIVOS GERADOS."));
    // The run's filter carries entity "2" even though EmpresaSelecionada is empty here, so the run
    // takes the code from the edit.
    QCOMPARE(dm->FiltroEntidade, xmlgen::EntityFilter::entity(QStringLiteral("2")));
  }

  // Entity 99 is not in TABEMPRESA, so leaving the edit opens the search once. Its answer, entity
  // 3, replaces both the code and the name, without any box.
  void unknownEntityEmptiesTheEditAndOpensTheSearch() {
    MessageRecorder rec;
    ctl<QLabel>(w, "lblNome")->setText(QStringLiteral("ANTIGO"));
    respostaPesquisa = app::LookupResult{QStringLiteral("3"), QStringLiteral("FUNDO DE SAUDE")};
    type(ctl<QLineEdit>(w, "edEmpresa"), QStringLiteral("99"));
    leave(ctl<QLineEdit>(w, "edEmpresa"));
    QCOMPARE(pesquisasEmpresa, 1);
    QCOMPARE(ctl<QLineEdit>(w, "edEmpresa")->text(), QStringLiteral("3"));
    QCOMPARE(ctl<QLabel>(w, "lblNome")->text(), QStringLiteral("FUNDO DE SAUDE"));
    QCOMPARE(w->EmpresaSelecionada(), QStringLiteral("3"));
    QCOMPARE(rec.count(), 0);
  }

  // With respostaPesquisa empty the search counts as cancelled: the unknown code and the name are
  // both cleared.
  void cancelledSearchLeavesTheEntityEmpty() {
    type(ctl<QLineEdit>(w, "edEmpresa"), QStringLiteral("99"));
    leave(ctl<QLineEdit>(w, "edEmpresa"));
    QCOMPARE(pesquisasEmpresa, 1);
    QCOMPARE(ctl<QLineEdit>(w, "edEmpresa")->text(), QString());
    QCOMPARE(ctl<QLabel>(w, "lblNome")->text(), QString());
  }

  // Mode 0 types into the entity edit, mode 1 into the group edit. Each code must be rejected
  // before any query, search or member lookup.
  void codesThatAreNotNumbersGetAMessageNotAQuery_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("entity with apostrophe")
        << 0 << QStringLiteral("1'") << QStringLiteral("O código da Entidade Contábil (1') não é válido! Informe um número inteiro.");
    QTest::newRow("entity with SQL")
        << 0 << QStringLiteral("1' or '1'='1") << QStringLiteral("O código da Entidade Contábil (1' or '1'='1) não é válido! Informe um número inteiro.");
    QTest::newRow("group with SQL")
        << 1 << QStringLiteral("10 OR 1=1") << QStringLiteral("O código do Grupo de Entidade Contábil (10 OR 1=1) não é válido! Informe um número inteiro.");
    // All digits, but 99999999999 is beyond the range of a 32-bit integer, so the check rejects it
    // by value and not only by its characters.
    QTest::newRow("group too long")
        << 1 << QStringLiteral("99999999999") << QStringLiteral("O código do Grupo de Entidade Contábil (99999999999) não é válido! Informe um número inteiro.");
  }
  // Exactly one box with the caption kAtencao. The edit keeps the code as typed, and neither a
  // search nor the member lookup runs.
  void codesThatAreNotNumbersGetAMessageNotAQuery() {
    QFETCH(int, mode);
    QFETCH(QString, code);
    QFETCH(QString, message);
    MessageRecorder rec;
    ctl<QComboBox>(w, "cbGeraTalmoPor")->setCurrentIndex(mode);
    QLineEdit* ed = mode == 1 ? ctl<QLineEdit>(w, "edgrupo") : ctl<QLineEdit>(w, "edEmpresa");
    type(ed, code);
    leave(ed);
    QCOMPARE(texts(rec), QStringList{message});
    QCOMPARE(rec.last().caption, kAtencao);
    QCOMPARE(ed->text(), code);
    QCOMPARE(pesquisasEmpresa + pesquisasGrupo, 0);
    QVERIFY(achaGrupoPedidos.isEmpty());
  }

  // Group 10 exists: its description is shown, and the member lookup is asked once with table
  // "TABEMPRESA." and group "10". The lookup's answer becomes the selection.
  void groupExitShowsTheDescriptionAndAsksForTheMembers() {
    ctl<QComboBox>(w, "cbGeraTalmoPor")->setCurrentIndex(1);
    type(ctl<QLineEdit>(w, "edgrupo"), QStringLiteral("10"));
    leave(ctl<QLineEdit>(w, "edgrupo"));
    QCOMPARE(ctl<QLabel>(w, "LBLGRUPO")->text(), QStringLiteral("CONSOLIDADO"));
    QCOMPARE(achaGrupoPedidos, QStringList{QStringLiteral("TABEMPRESA.|10")});
    QCOMPARE(w->EmpresaSelecionada(), QStringLiteral("(1 , 3)"));
    QCOMPARE(pesquisasGrupo, 0);
  }

  // Group 77 does not exist. The first leave meets a cancelled search; the second, with
  // respostaPesquisa set, is answered with group 20.
  void unknownGroupEmptiesTheEditAndOpensTheSearch() {
    ctl<QComboBox>(w, "cbGeraTalmoPor")->setCurrentIndex(1);
    ctl<QLabel>(w, "LBLGRUPO")->setText(QStringLiteral("ANTIGO"));
    type(ctl<QLineEdit>(w, "edgrupo"), QStringLiteral("77"));
    leave(ctl<QLineEdit>(w, "edgrupo"));
    QCOMPARE(pesquisasGrupo, 1);
    QCOMPARE(ctl<QLineEdit>(w, "edgrupo")->text(), QString());
    QCOMPARE(ctl<QLabel>(w, "LBLGRUPO")->text(), QString());
    // A cancelled search leaves no code to ask the members of.
    QVERIFY(achaGrupoPedidos.isEmpty());

    respostaPesquisa = app::LookupResult{QStringLiteral("20"), QStringLiteral("SEM MEMBROS")};
    type(ctl<QLineEdit>(w, "edgrupo"), QStringLiteral("78"));
    leave(ctl<QLineEdit>(w, "edgrupo"));
    QCOMPARE(ctl<QLineEdit>(w, "edgrupo")->text(), QStringLiteral("20"));
    QCOMPARE(ctl<QLabel>(w, "LBLGRUPO")->text(), QStringLiteral("SEM MEMBROS"));
    QCOMPARE(achaGrupoPedidos, QStringList{QStringLiteral("TABEMPRESA.|20")});
  }

  void aFailingExitCheckEndsSilently() {
    // A database failure inside an exit check ends the check without a
    // message and without closing anything.
    MessageRecorder rec;
    // Renaming NOME makes the name query of the exit check fail against the live schema.
    conn.execute(QStringLiteral("ALTER TABLE TABEMPRESA ALTER COLUMN NOME TO NOME_X"));
    type(ctl<QLineEdit>(w, "edEmpresa"), QStringLiteral("1"));
    leave(ctl<QLineEdit>(w, "edEmpresa"));
    // The rename is undone before any assertion, so a failing QCOMPARE cannot leave the schema
    // broken for the tests that follow.
    conn.execute(QStringLiteral("ALTER TABLE TABEMPRESA ALTER COLUMN NOME_X TO NOME"));
    QCOMPARE(rec.count(), 0);
    QCOMPARE(ctl<QLineEdit>(w, "edEmpresa")->text(), QStringLiteral("1"));
    QVERIFY(w->isVisible());
  }

  // --- Checks before a run ---------------------------------------------------

  void checksShowTheirBoxesInOrderAndTheErrorsPage_data() {
    // ano is the exercise year written to CADCLI.MEXER; mode selects entity (0) or group (1); mes
    // is the month index (-1 for none). messages lists the expected boxes in the order they must
    // appear.
    QTest::addColumn<QString>("ano");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("mes");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QStringList>("messages");
    // The first row fails every check at once, which fixes their order: year, month, entity,
    // folder.
    QTest::newRow("year of two characters, empty month and entity, missing folder")
        << QStringLiteral("19") << 0 << -1 << QString() << false
        << QStringList{QStringLiteral("O Exercício (19) não é Válido!"), QStringLiteral("Informe o Mês de Referência !"),
                       QStringLiteral("Informe a Entidade Contábil!"),
                       QStringLiteral("Diretório não encontrado ou inacessível!")};
    QTest::newRow("empty month and entity")
        << QStringLiteral("2024") << 0 << -1 << QString() << true
        << QStringList{QStringLiteral("Informe o Mês de Referência !"), QStringLiteral("Informe a Entidade Contábil!")};
    QTest::newRow("missing folder") << QStringLiteral("2024") << 0 << 4 << QStringLiteral("1") << false
                                    << QStringList{QStringLiteral("Diretório não encontrado ou inacessível!")};
    QTest::newRow("empty group") << QStringLiteral("2024") << 1 << 4 << QString() << true
                                 << QStringList{QStringLiteral("Informe o Grupo de Entidade Contábil!")};
    QTest::newRow("group without members")
        << QStringLiteral("2024") << 1 << 4 << QStringLiteral("20") << true
        << QStringList{QStringLiteral("Nenhuma Empresa foi Encontrada Nesse Grupo(\"Consolidado\") !")};
    QTest::newRow("group that does not exist")
        << QStringLiteral("2024") << 1 << 4 << QStringLiteral("55") << true
        << QStringList{QStringLiteral("Nenhuma Empresa foi Encontrada Nesse Grupo(\"Consolidado\") !")};
    QTest::newRow("unknown entity") << QStringLiteral("2024") << 0 << 4 << QStringLiteral("99") << true
                                    << QStringList{QStringLiteral("Entidade Contábil (99) não encontrada!")};
    QTest::newRow("entity with an apostrophe")
        << QStringLiteral("2024") << 0 << 4 << QStringLiteral("1'") << true
        << QStringList{QStringLiteral("O código da Entidade Contábil (1') não é válido! Informe um número inteiro.")};
    // Unlike the exit check, where blanks only clear the name, a run treats a code of blanks as an
    // invalid integer.
    QTest::newRow("entity of blanks only")
        << QStringLiteral("2024") << 0 << 4 << QStringLiteral("  ") << true
        << QStringList{QStringLiteral("O código da Entidade Contábil (  ) não é válido! Informe um número inteiro.")};
    // A two-character year fails on its own, even when every other field is valid.
    QTest::newRow("year of two characters alone")
        << QStringLiteral("19") << 0 << 4 << QStringLiteral("1") << true
        << QStringList{QStringLiteral("O Exercício (19) não é Válido!")};
  }
  void checksShowTheirBoxesInOrderAndTheErrorsPage() {
    QFETCH(QString, ano);
    QFETCH(int, mode);
    QFETCH(int, mes);
    QFETCH(QString, code);
    QFETCH(bool, folderExists);
    QFETCH(QStringList, messages);
    // The year is set per row through a parameter; cleanup() restores '2024'.
    conn.execute(QStringLiteral("UPDATE CADCLI SET MEXER = ?"), {ano});
    int runs = 0;
    // Counts calls to the first file step; it must stay 0 whenever any check fails.
    dm->lancamentoStep = [&runs](const xmlgen::GenerationInput&) { ++runs; };

    // The choices are set without leaving the edits: only the checks of the
    // run speak here.
    ctl<QComboBox>(w, "cbGeraTalmoPor")->setCurrentIndex(mode);
    ctl<QComboBox>(w, "cboMes")->setCurrentIndex(mes);
    (mode == 1 ? ctl<QLineEdit>(w, "edgrupo") : ctl<QLineEdit>(w, "edEmpresa"))->setText(code);
    ctl<QLineEdit>(w, "edCaminho")->setText(folderExists ? pasta : tmp.filePath(QStringLiteral("nao-existe/")));
    // If an edit held focus, the button click would move focus away from it and run that edit's
    // exit check; parking focus on the month combo keeps only the run's checks speaking.
    ctl<QComboBox>(w, "cboMes")->setFocus();

    MessageRecorder rec;
    // The boxes come from the run's checks while clicaGerar waits.
    clicaGerar();
    // The whole list is compared, so both the count and the order of the boxes matter; each box
    // must carry kAtencao and the Information icon.
    QCOMPARE(texts(rec), messages);
    for (const auto& m : rec.messages()) {
      QCOMPARE(m.caption, kAtencao);
      QVERIFY(m.icon == platform::ui::MsgIcon::Information);
    }
    QCOMPARE(runs, 0);
    // The code stays as typed; no search opens behind the boxes.
    QCOMPARE((mode == 1 ? ctl<QLineEdit>(w, "edgrupo") : ctl<QLineEdit>(w, "edEmpresa"))->text(), code);
    QCOMPARE(pesquisasEmpresa + pesquisasGrupo, 0);
    // A failed check shows the errors page and selects it, yet leaves mErro empty, adds no status
    // rows, and writes no file.
    QVERIFY(errosVisible());
    QCOMPARE(ctl<QTabWidget>(w, "RzPageControl1")->currentWidget(), ctl<QWidget>(w, "tsErro"));
    QCOMPARE(ctl<QPlainTextEdit>(w, "mErro")->toPlainText(), QString());
    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 0);
    QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList());
    // A failed check leaves no filter for a later run to reuse.
    QCOMPARE(dm->FiltroEntidade, xmlgen::EntityFilter::members({}));
  }

  // Group 10 holds entities 1 and 3, so the run's filter must list exactly those two members.
  void aGroupRunCoversItsMembers() {
    ctl<QComboBox>(w, "cbGeraTalmoPor")->setCurrentIndex(1);
    // Index 11 is the last month; the run gets 12, and the data module keeps it as the text "12".
    ctl<QComboBox>(w, "cboMes")->setCurrentIndex(11);
    ctl<QLineEdit>(w, "edgrupo")->setText(QStringLiteral("10"));
    ctl<QLineEdit>(w, "edCaminho")->setText(pasta);
    std::optional<xmlgen::GenerationInput> visto;
    dm->lancamentoStep = [&visto](const xmlgen::GenerationInput& in) { visto.emplace(in); };
    MessageRecorder rec;
    clicaGerar();
    QCOMPARE(rec.count(), 0);
    QVERIFY(visto);
    QCOMPARE(visto->filter, xmlgen::EntityFilter::members({QStringLiteral("1"), QStringLiteral("3")}));
    QCOMPARE(visto->month, 12);
    QCOMPARE(visto->folder, pasta);
    QCOMPARE(dm->sdtMes, QStringLiteral("12"));
    QCOMPARE(dm->_cboMes, QStringLiteral("12"));
  }

  // The folder is given without its final '/'. The run and dm->CaminhoArquivo must still receive
  // it with the separator, equal to pasta.
  void aFolderWithoutItsSeparatorStillHoldsTheFiles() {
    ctl<QComboBox>(w, "cboMes")->setCurrentIndex(0);
    ctl<QLineEdit>(w, "edEmpresa")->setText(QStringLiteral("1"));
    ctl<QLineEdit>(w, "edCaminho")->setText(pasta.chopped(1));
    std::optional<xmlgen::GenerationInput> visto;
    dm->lancamentoStep = [&visto](const xmlgen::GenerationInput& in) { visto.emplace(in); };
    MessageRecorder rec;
    // Focus is kept off the edits so the click triggers no exit check; only the run adds the
    // separator here.
    ctl<QComboBox>(w, "cboMes")->setFocus();
    clicaGerar();
    QCOMPARE(rec.count(), 0);
    QVERIFY(visto);
    QCOMPARE(visto->folder, pasta);
    QCOMPARE(visto->month, 1);
    QCOMPARE(dm->CaminhoArquivo, pasta);
  }

  // The first click, with everything empty, fails its checks and shows the errors page. A later
  // run that passes must not hide it again.
  void errorsPageStaysAfterALaterGoodRun() {
    MessageRecorder rec;
    ctl<QComboBox>(w, "cboMes")->setFocus();
    clicaGerar();
    QVERIFY(errosVisible());
    ctl<QComboBox>(w, "cboMes")->setCurrentIndex(2);
    ctl<QLineEdit>(w, "edEmpresa")->setText(QStringLiteral("1"));
    ctl<QLineEdit>(w, "edCaminho")->setText(pasta);
    rec.clear();
    clicaGerar();
    QCOMPARE(rec.count(), 0);
    QCOMPARE(ctl<QLabel>(w, "lblArq")->text(), QStringLiteral("ARQUIVOS GERADOS."));
    QVERIFY(errosVisible());
  }

  // The line under the caption holds a long cause (a deep folder's path) in
  // at most two lines, the second ending in "…", without widening the
  // window; its whole text stays in it and in its tooltip. A short one takes
  // one line, and without a text it takes no room.
  void aLongCauseUnderTheCaptionTakesAtMostTwoLines() {
    // A fixed width, so the test can prove that the long note does not widen the window.
    w->resize(1000, 650);
    auto* nota = ctl<QLabel>(w, "lblNota");
    QVERIFY(!nota->isVisible());
    // About 400 characters, long enough to need more than two lines at this width.
    const QString longo = QStringLiteral("Erro ao gravar o arquivo /home/clerk/") +
                          QStringLiteral("pasta-de-arquivos-do-tribunal/").repeated(12) +
                          QStringLiteral("Lancamento.xml: permissão negada (EACCES)");
    // One line's height; the expected heights are 2 and 1 times this.
    const int linha = nota->fontMetrics().lineSpacing();
    struct Caso {
      QString texto;
      int linhas;
    };
    for (const Caso& c : {Caso{longo, 2}, Caso{QStringLiteral("Erro ao gravar o arquivo /x/Partida.xml: erro de entrada/saída (EIO)"), 1}}) {
      w->setCaptionNote(c.texto, true);
      // The label's height is read only once the layout has settled, that is, when the label is
      // visible and sits at its minimum height.
      QVERIFY(waitUntil([&] { return nota->isVisible() && nota->height() == nota->minimumHeight(); }));
      QCOMPARE(nota->height(), c.linhas * linha);
      QCOMPARE(w->width(), 1000);
      QCOMPARE(nota->text(), c.texto);
      QCOMPARE(nota->toolTip(), c.texto);
      // The note is drawn in pure red.
      QCOMPARE(nota->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }
    // An empty text hides the label, so it takes no room.
    w->setCaptionNote(QString(), false);
    QVERIFY(!nota->isVisible());
  }

  // --- Status list -----------------------------------------------------------

  void sizeTextUsesTheDecimalComma_data() {
    // The rows expect bytes divided by 1024, rounded to at most two decimals, written with a comma
    // and without trailing zeros: 1536 gives 1,5; 1000 gives 0,9765… and so "0,98"; 1234567 gives
    // 1205,6318… and so "1205,63".
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("1536") << qint64(1536) << QStringLiteral("1,5 Kb");
    QTest::newRow("2048") << qint64(2048) << QStringLiteral("2 Kb");
    QTest::newRow("1000") << qint64(1000) << QStringLiteral("0,98 Kb");
    // 5/1024 is about 0,0049, which rounds to "0".
    QTest::newRow("5 bytes") << qint64(5) << QStringLiteral("0 Kb");
    QTest::newRow("1 MB and more") << qint64(1234567) << QStringLiteral("1205,63 Kb");
    QTest::newRow("just over one") << qint64(1029) << QStringLiteral("1 Kb");  // 1,00488...
    QTest::newRow("1034") << qint64(1034) << QStringLiteral("1,01 Kb");       // 1,00976...
    // 128/1024 is exactly 0,125; the third decimal, a 5, rounds up, giving "0,13".
    QTest::newRow("half rounds up") << qint64(128) << QStringLiteral("0,13 Kb");  // 0,125
  }
  void sizeTextUsesTheDecimalComma() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // Called statically, so no window or run is involved.
    QCOMPARE(TdmGeraArqXML::TextoTamanho(bytes), text);
  }

  // Drives ESCREVE_ESTATUS_XML directly, with the window as the data module's view, and reads the
  // rows it leaves in lstStatus.
  void statusListFillsItsColumns() {
    // A run that passes its checks fixes the folder of the status calls.
    ctl<QComboBox>(w, "cboMes")->setCurrentIndex(0);
    ctl<QLineEdit>(w, "edEmpresa")->setText(QStringLiteral("1"));
    ctl<QLineEdit>(w, "edCaminho")->setText(pasta);
    // Gives the data module the window to write its status rows into.
    dm->setView(w);
    // Passing the checks is what fixes the folder; a failing check here would leave the status
    // calls without it.
    QVERIFY(!dm->TEM_ERRO());

    QFile f(pasta + QStringLiteral("Teste.xml"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray bytes;
    // Each line is 511 'x' plus a newline, 512 bytes, so three lines are 1536 bytes and read as
    // "1,5 Kb".
    for (int i = 0; i < 3; ++i) bytes += QByteArray(511, 'x') + '\n';  // 1536 bytes, 3 lines
    f.write(bytes);
    f.close();

    // State "2" with a bare name adds a row in the filling image, and sets CaminhoArquivo to the
    // folder plus that name.
    dm->ESCREVE_ESTATUS_XML(QStringLiteral("Teste"), QStringLiteral("2"));
    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 1);
    QTreeWidgetItem* item = ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(0);
    QCOMPARE(item->text(0), QStringLiteral("Teste"));
    QCOMPARE(TfrmGeraArquivoXML::stateImage(item), int(TfrmGeraArquivoXML::ImgPreenchendo));
    QCOMPARE(dm->CaminhoArquivo, pasta + QStringLiteral("Teste"));

    // State "1" with the file's name finishes the existing first row rather than adding one:
    // success image, line count, today's date, size and full path.
    dm->ESCREVE_ESTATUS_XML(QStringLiteral("Teste.xml"), QStringLiteral("1"));
    QCOMPARE(TfrmGeraArquivoXML::stateImage(item), int(TfrmGeraArquivoXML::ImgSucesso));
    QCOMPARE(item->text(1), QStringLiteral("3"));
    QCOMPARE(item->text(2), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(item->text(3), QStringLiteral("1,5 Kb"));
    QCOMPARE(item->text(4), pasta + QStringLiteral("Teste.xml"));

    // An empty file: "nothing found", no columns.
    QFile vazio(pasta + QStringLiteral("Vazio.xml"));
    QVERIFY(vazio.open(QIODevice::WriteOnly));
    vazio.close();
    // An empty file ends in the nothing-found image, with its count and path columns left empty.
    dm->ESCREVE_ESTATUS_XML(QStringLiteral("Vazio"), QStringLiteral("2"));
    dm->ESCREVE_ESTATUS_XML(QStringLiteral("Vazio.xml"), QStringLiteral("1"));
    QTreeWidgetItem* segundo = ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(1);
    QCOMPARE(TfrmGeraArquivoXML::stateImage(segundo), int(TfrmGeraArquivoXML::ImgNadaEncontrado));
    QCOMPARE(segundo->text(1), QString());
    QCOMPARE(segundo->text(4), QString());

    // "3" marks the current item only.
    dm->ESCREVE_ESTATUS_XML(QStringLiteral("Outro"), QStringLiteral("2"));
    dm->ESCREVE_ESTATUS_XML(QStringLiteral("Outro.xml"), QStringLiteral("3"));
    QCOMPARE(TfrmGeraArquivoXML::stateImage(ctl<QTreeWidget>(w, "lstStatus")->topLevelItem(2)), int(TfrmGeraArquivoXML::ImgNadaEncontrado));
    QCOMPARE(TfrmGeraArquivoXML::stateImage(item), int(TfrmGeraArquivoXML::ImgSucesso));
    QCOMPARE(ctl<QTreeWidget>(w, "lstStatus")->topLevelItemCount(), 3);
  }

  // The window is reopened with the program's own lookups, so the searches open real dialogs on
  // the test database.
  void theProgramsLookupsFillTheEdits() {
    // A window with the program's own lookups.
    cleanupWindow();
    openWindow(true);

    // Row 2 of the entity grid is expected to hold entity 3.
    pickInNextDialog(2, QStringLiteral("btnOk"));
    QTest::mouseClick(ctl<QToolButton>(w, "btnEntidade"), Qt::LeftButton);
    QCOMPARE(ctl<QLineEdit>(w, "edEmpresa")->text(), QStringLiteral("3"));
    QCOMPARE(ctl<QLabel>(w, "lblNome")->text(), QStringLiteral("FUNDO DE SAUDE"));
    // After the dialog closes, focus goes back to the entity edit.
    QCOMPARE(w->focusWidget(), ctl<QLineEdit>(w, "edEmpresa"));

    ctl<QComboBox>(w, "cbGeraTalmoPor")->setCurrentIndex(1);
    // Row 1 of the group grid is expected to hold group 20.
    pickInNextDialog(1, QStringLiteral("btnok"));
    QTest::mouseClick(ctl<QToolButton>(w, "spGrupo"), Qt::LeftButton);
    QCOMPARE(ctl<QLineEdit>(w, "edgrupo")->text(), QStringLiteral("20"));
    QCOMPARE(ctl<QLabel>(w, "LBLGRUPO")->text(), QStringLiteral("SEM MEMBROS"));

    // Leaving the group edit records the group's members.
    w->activateWindow();
    QVERIFY(waitForWindowActive(w));
    type(ctl<QLineEdit>(w, "edgrupo"), QStringLiteral("10"));
    leave(ctl<QLineEdit>(w, "edgrupo"));
    // The program's member lookup answers from TABEMPREL in the same "(1 , 3)" form the test stub
    // uses.
    QCOMPARE(w->EmpresaSelecionada(), QStringLiteral("(1 , 3)"));
  }

  void closingTheWindowFreesIt() {
    QPointer<TfrmGeraArquivoXML> p(w);
    // close() must accept; the window then deletes itself, which the QPointer observes.
    QVERIFY(w->close());
    QVERIFY(waitUntil([&] { return p.isNull(); }));
    w = nullptr;
  }

  void closingInsideTheMainWindowChecksNoEdit() {
    // Closing the window is not leaving an edit: a code typed and not yet
    // checked opens no search and shows no box while the window goes.
    w->close();
    // w is cleared so cleanup() does not close a window that is already going.
    w = nullptr;
    // Stands in for a main window; the MDI area and its subwindows are owned by it and go with it
    // at the end of the test.
    QWidget principal;
    auto* area = new QMdiArea(&principal);
    (new QVBoxLayout(&principal))->addWidget(area);
    auto* janela = new TfrmGeraArquivoXML(modulos());
    useTestLookups(janela);
    QMdiSubWindow* sub = area->addSubWindow(janela);
    // Closing the subwindow deletes it, and the generation window inside it with it; p turns null
    // when that happens.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    principal.show();
    sub->showMaximized();
    principal.activateWindow();
    QVERIFY(waitForWindowActive(&principal));
    QPointer<TfrmGeraArquivoXML> p(janela);
    MessageRecorder rec;
    // "99" is typed and not left, so an exit check would open a search if closing counted as
    // leaving the edit.
    type(ctl<QLineEdit>(janela, "edEmpresa"), QStringLiteral("99"));
    QVERIFY(ctl<QLineEdit>(janela, "edEmpresa")->hasFocus());
    // The subwindow must accept the close even with an unchecked code in the edit.
    QVERIFY(sub->close());
    QVERIFY(waitUntil([&] { return p.isNull(); }));
    // No search was opened and no box was shown during the close.
    QCOMPARE(pesquisasEmpresa, 0);
    QCOMPARE(rec.count(), 0);
  }
};

// Creates the QApplication the widgets need and runs every private slot in order, with init() and
// cleanup() around each one.
QTEST_MAIN(GeraArquivoXMLTest)
#include "GeraArquivoXMLTest.moc"
