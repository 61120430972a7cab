// Main window: caption, status bar, side panels, the one-child-at-a-time
// rule of "Gerar TXT", "Configurações" and "Sair", and Esc.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOption>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "database/testing/TestDatabase.h"
#include "app/data/MainDataModule.h"
#include "platform/Errors.h"
#include "app/windows/MainWindow.h"
#include "app/windows/ConfigWindow.h"
#include "app/data/ConfigDataModule.h"

#include "app/tests/qt/WindowControls.h"
#include "platform/testing/Waits.h"

using platform::testing::waitForWindowActive;

using xmlgen::testing::ctl;
using app::TFrmPrincipalRA2018;

namespace {

// Turns a UTF-8 literal into a QString, so the accented texts compared below ("Configurações",
// "Usuário", "Versão") keep their characters.
QString u(const char* s) { return QString::fromUtf8(s); }

// Stands in for the generation window: an edit that leaves Esc unhandled.
// While `ocupada` it refuses to close, as the generation window does during
// a run.
struct JanelaGeracao : QWidget {
  QLineEdit* edit;
  // Set by a test to make every close request on this window fail, as during a run.
  bool ocupada = false;
  // Counts every close request, refused ones included, so a test can see whether a click reached
  // the window.
  int fechamentos = 0;  // closes asked of it
  explicit JanelaGeracao(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmGeraArquivoXML"));
    setWindowTitle(QStringLiteral("Gerar TXT"));
    edit = new QLineEdit(this);
    (new QVBoxLayout(this))->addWidget(edit);
  }
  // Ignoring the event keeps the window open. The main window's commands and its own close must
  // then leave it in place.
  void closeEvent(QCloseEvent* e) override {
    ++fechamentos;
    if (ocupada) e->ignore();
  }
};

}  // namespace

// Each private slot is one test. init and cleanup run around every one of them, so each test
// starts with a fresh database, dataset and configuration module.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Owns the connection that qrCliente and dmConfig use. That is why cleanup releases it last.
  std::unique_ptr<testdb::TestDatabase> banco;
  std::unique_ptr<platform::db::Dataset> qrCliente;
  std::unique_ptr<app::Tdm_Config> dmConfig;
  // A member of the test object, so the folder outlives single tests. init removes the program
  // files that the caption rows write there.
  QTemporaryDir pastaPrograma;
  // A QPointer, so it becomes null once the child is destroyed. The tests read that as the window
  // having been freed.
  QPointer<JanelaGeracao> ultimaGeracao;

  // Builds a main window whose third argument, "joao", is the user shown in status panel 3. The
  // factory gives the window a JanelaGeracao in place of the generation window and records the
  // newest one in ultimaGeracao.
  std::unique_ptr<TFrmPrincipalRA2018> janela(QStringList argumentos = {u("tcera"), u("VELQ"), u("joao")}) {
    // Only the configuration module is filled in; the windows get no other module.
    app::ModulosDasJanelas modulos;
    modulos.dm_Config = dmConfig.get();
    return std::make_unique<TFrmPrincipalRA2018>(
        banco->conn, *qrCliente,
        TFrmPrincipalRA2018::Ambiente{pastaPrograma.path(), argumentos, modulos, [this](QWidget* parent) {
                                        auto* j = new JanelaGeracao(parent);
                                        ultimaGeracao = j;
                                        return j;
                                      }});
  }

  // The configuration window the main window has open (null when none).
  static app::TFrmConfig* configAberta(QWidget* principal) { return principal->findChild<app::TFrmConfig*>(); }

 private slots:
  void init() {
    banco = std::make_unique<testdb::TestDatabase>();
    // One client row supplies the year and name for panels 0 and 1. The single company row is why
    // the configuration combos count exactly 1 entry.
    banco->run(QStringLiteral(
        "INSERT INTO CADCLI (EST, MEXER, CLNT1) VALUES ('RA', '2024', 'PREFEITURA MUNICIPAL DE VUMI');\n"
        "INSERT INTO TABEMPRESA (EMPRESA, NOME) VALUES (7, 'Prefeitura');\n"));
    qrCliente = std::make_unique<platform::db::Dataset>(banco->conn, QStringLiteral("qrCliente"));
    qrCliente->setCommandText(QStringLiteral("SELECT * FROM CADCLI"));
    dmConfig = std::make_unique<app::Tdm_Config>(banco->conn);
    // Both spellings are removed so a caption row cannot see the file an earlier row wrote.
    QFile::remove(pastaPrograma.filePath(u("tcera2018.exe")));
    QFile::remove(pastaPrograma.filePath(u("TCERA2018.EXE")));
  }

  // Reverse order of creation: the dataset and the data module use banco->conn, so they must go
  // before the database.
  void cleanup() {
    dmConfig.reset();
    qrCliente.reset();
    banco.reset();
  }

  void versionHasFourNumbersFromTheBuild() {
    const QString v = app::RetornaVersaoArquivo();
    QVERIFY2(QRegularExpression(u("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(v).hasMatch(), qPrintable(v));
    // section(0, 1) keeps the first two numbers: "1.2.3" gives "1.2", which the file version must
    // begin with.
    QVERIFY(v.startsWith(QString::fromLatin1(TCERA_VERSION).section(QLatin1Char('.'), 0, 1)));
  }

  void captionAndStatusBar() {
    auto w = janela();
    // With no program file in the folder, the caption is the plain title.
    QCOMPARE(w->windowTitle(), u("Tribunal de Contas do Estado do Vumi"));
    QCOMPARE(w->statusPanelText(2), u("Versão : ") + app::RetornaVersaoArquivo());
    QCOMPARE(w->statusPanelText(3), u("Usuário: joao"));
    QCOMPARE(ctl<QToolButton>(&*w, "btnGerar")->text(), u("Gerar TXT"));
    QCOMPARE(ctl<QToolButton>(&*w, "btnConfig")->text(), u("Configurações"));
    QCOMPARE(ctl<QToolButton>(&*w, "spSair")->text(), u("Sair"));
    QCOMPARE(ctl<QLabel>(&*w, "RzGroup1")->text(), u("TCE-RA"));

    // The year and client panels are read only after show, and the client dataset is closed again
    // once they are filled.
    w->show();
    QCOMPARE(w->statusPanelText(0), u("2024"));
    QCOMPARE(w->statusPanelText(1), u("PREFEITURA MUNICIPAL DE VUMI"));
    QCOMPARE(w->AnoExercicio(), u("2024"));
    QVERIFY(!qrCliente->active());
    QVERIFY(ctl<QFrame>(&*w, "PCenter")->isVisible());
  }

  void noSecondArgumentLeavesTheUserEmpty() {
    // With one argument, and also with two, the user part stays empty; only the third argument
    // names the user.
    auto w = janela({u("tcera")});
    QCOMPARE(w->statusPanelText(3), u("Usuário: "));
    auto w2 = janela({u("tcera"), u("VELQ")});
    QCOMPARE(w2->statusPanelText(3), u("Usuário: "));
  }

  void captionShowsTheProgramFileDate_data() {
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QDateTime>("quando");
    QTest::addColumn<QString>("texto");
    QTest::newRow("with time") << u("tcera2018.exe") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))
                               << u("05/03/2024 14:07:09");
    // At exactly midnight only the date is written; any other time adds hh:mm:ss.
    QTest::newRow("midnight") << u("tcera2018.exe") << QDateTime(QDate(2023, 12, 31), QTime(0, 0)) << u("31/12/2023");
    QTest::newRow("name in capitals") << u("TCERA2018.EXE") << QDateTime(QDate(2024, 1, 2), QTime(8, 0, 1))
                                      << u("02/01/2024 08:00:01");
  }

  void captionShowsTheProgramFileDate() {
    QFETCH(QString, arquivo);
    QFETCH(QDateTime, quando);
    QFETCH(QString, texto);
    QFile f(pastaPrograma.filePath(arquivo));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("MZ");
    // Flushed before the time is set, so a pending write cannot move the modification time
    // afterwards.
    f.flush();
    QVERIFY(f.setFileTime(quando, QFileDevice::FileModificationTime));
    f.close();
    auto w = janela();
    QCOMPARE(w->windowTitle(), u("VELQ 8.0 - MODULO TCE-RA - Atualizado dia ") + texto + u("   Versão : ") +
                                   app::RetornaVersaoArquivo());
  }

  void sidePanelsCentreTheWorkArea_data() {
    QTest::addColumn<int>("largura");
    QTest::addColumn<int>("lateral");
    // Pinned values: 1280 gives 128, 1281 gives 129, and 1024 or less gives no side panels.
    QTest::newRow("1280") << 1280 << 128;
    QTest::newRow("1281") << 1281 << 129;
    QTest::newRow("1024") << 1024 << 0;
    QTest::newRow("800") << 800 << 0;
  }

  void sidePanelsCentreTheWorkArea() {
    QFETCH(int, largura);
    QFETCH(int, lateral);
    QCOMPARE(TFrmPrincipalRA2018::larguraLateral(largura), lateral);
  }

  void resizingSetsTheSidePanels() {
    auto w = janela();
    w->show();
    // A maximized window would not take the resize, so the state is cleared first. QTRY_COMPARE
    // waits until the window system applies the new width.
    w->setWindowState(Qt::WindowNoState);
    w->resize(1280, 700);
    QTRY_COMPARE(w->width(), 1280);
    QCOMPARE(ctl<QFrame>(&*w, "PLeft")->maximumWidth(), 128);
    QCOMPARE(ctl<QFrame>(&*w, "PRight")->maximumWidth(), 128);
  }

  void oneChildWindowAtATime() {
    auto w = janela();
    w->show();

    // "Gerar TXT" opens the child maximized in the MDI area and hides the centre panel.
    ctl<QToolButton>(&*w, "btnGerar")->click();
    QPointer<JanelaGeracao> geracao = ultimaGeracao;
    QVERIFY(geracao);
    QVERIFY(w->filhaAtiva());
    QCOMPARE(w->filhaAtiva()->widget(), geracao.data());
    QVERIFY(w->filhaAtiva()->isMaximized());
    QVERIFY(!ctl<QFrame>(&*w, "PCenter")->isVisible());

    // "Configurações" frees the generation window before its own shows.
    bool semConfigAoFechar = false;
    // (Any configuration window at all: the main window's object tree is being
    // taken apart at that moment.)
    connect(geracao, &QObject::destroyed, this, [&] {
      // Runs while the generation window is being destroyed. It fails if any configuration window
      // already exists anywhere in the application, which would mean the new child was built
      // before the old one was freed.
      semConfigAoFechar = true;
      for (QWidget* x : QApplication::allWidgets())
        if (qobject_cast<app::TFrmConfig*>(x)) semConfigAoFechar = false;
    });
    ctl<QToolButton>(&*w, "btnConfig")->click();
    QVERIFY(geracao.isNull());
    QVERIFY(semConfigAoFechar);
    QPointer<app::TFrmConfig> config = configAberta(&*w);
    QVERIFY(config);
    QCOMPARE(w->filhaAtiva()->widget(), config.data());
    // The old child's sub-window is gone too, not just hidden.
    QCOMPARE(ctl<QMdiArea>(&*w, "mdiArea")->subWindowList().size(), 1);
    // One company row in init, so one entry shows that the configuration lists were loaded on
    // opening.
    QCOMPARE(ctl<app::RzComboBox>(&*config, "ComboEmpresaSeqDiario")->count(), 1);  // the lists were read

    // "Sair" closes the child only; a second "Sair" ends the program.
    ctl<QToolButton>(&*w, "spSair")->click();
    QVERIFY(config.isNull());
    QCOMPARE(w->filhaAtiva(), nullptr);
    QVERIFY(w->isVisible());
    // The centre panel may come back only after events run, hence the wait.
    QTRY_VERIFY(ctl<QFrame>(&*w, "PCenter")->isVisible());
    // With no child open, "Sair" hides the main window.
    ctl<QToolButton>(&*w, "spSair")->click();
    QVERIFY(!w->isVisible());
  }

  void childWindowClosingItselfBringsTheCentreBack() {
    auto w = janela();
    w->show();
    ctl<QToolButton>(&*w, "btnConfig")->click();
    QVERIFY(configAberta(&*w));
    // The window's own cancel closes its sub-window. The list empties only after events are
    // processed, hence QTRY.
    ctl<app::RzBitBtn>(configAberta(&*w), "BtnCancelDiario")->click();
    QTRY_COMPARE(ctl<QMdiArea>(&*w, "mdiArea")->subWindowList().size(), 0);
    QTRY_VERIFY(ctl<QFrame>(&*w, "PCenter")->isVisible());
    QVERIFY(w->isVisible());
  }

  void escNeverEndsTheProgramFromAChild() {
    auto w = janela();
    w->show();
    // The configuration window takes Esc as its "Cancelar".
    ctl<QToolButton>(&*w, "btnConfig")->click();
    // Esc sent to a combo inside the configuration window closes that window only.
    QTest::keyClick(ctl<QComboBox>(configAberta(&*w), "ComboMes"), Qt::Key_Escape);
    QTRY_COMPARE(ctl<QMdiArea>(&*w, "mdiArea")->subWindowList().size(), 0);
    QVERIFY(w->isVisible());
    // A child that ignores Esc: nothing closes.
    ctl<QToolButton>(&*w, "btnGerar")->click();
    QTest::keyClick(ultimaGeracao->edit, Qt::Key_Escape);
    // Lets any deferred close run before checking that neither window went away.
    QCoreApplication::processEvents();
    QVERIFY(ultimaGeracao);
    QVERIFY(w->isVisible());
    // Esc on the main window itself closes it.
    ctl<QToolButton>(&*w, "spSair")->click();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
  }

  // The configuration window closed while a responsible person is edited
  // (Esc passed on from a date edit, or its frame's close button): the edit
  // is dropped, nothing saved, and the main window's commands are back on.
  void closingTheConfigurationWindowWhileEditingEndsTheEdit() {
    auto w = janela();
    w->show();
    // The three commands that must be off while a record is edited and back on afterwards.
    const QList<QToolButton*> comandos{ctl<QToolButton>(&*w, "btnGerar"), ctl<QToolButton>(&*w, "btnConfig"), ctl<QToolButton>(&*w, "spSair")};
    // Runs the same edit twice, ending it once by Esc from the date edit and once by the frame's
    // close.
    for (const char* como : {"Esc in a date edit", "close button"}) {
      ctl<QToolButton>(&*w, "btnConfig")->click();
      QPointer<app::TFrmConfig> config = configAberta(&*w);
      QVERIFY(config);
      QCOMPARE(ctl<app::RzComboBox>(&*config, "ComboEmpresaResp")->count(), 1);  // listed once
      ctl<app::RzComboBox>(&*config, "ComboEmpresaResp")->setCurrentIndex(0);
      // Starts inserting a responsible person; from here all three commands are disabled.
      config->BtnIncluirClick();
      for (QToolButton* b : comandos) QVERIFY2(!b->isEnabled(), como);
      ctl<app::DbEdit>(&*config, "EdtCodigo")->setText(u("9"));
      QTest::keyClicks(ctl<app::DbEdit>(&*config, "EdtNome"), u("jose"));
      QTest::keyClicks(ctl<controls::dateedit::TEvDBDateEdit>(&*config, "EdtInicioCargo"), u("01022024"));
      // The case is chosen by the loop's description text.
      if (QByteArray(como).startsWith("Esc"))
        QTest::keyClick(ctl<controls::dateedit::TEvDBDateEdit>(&*config, "EdtInicioCargo"), Qt::Key_Escape);
      else
        ctl<QMdiArea>(&*w, "mdiArea")->subWindowList().first()->close();
      QTRY_VERIFY2(config.isNull(), como);
      QTRY_COMPARE(ctl<QMdiArea>(&*w, "mdiArea")->subWindowList().size(), 0);
      for (QToolButton* b : comandos) QVERIFY2(b->isEnabled(), como);
      // The half-typed record (code 9, name "jose") must not reach the table.
      QCOMPARE(banco->scalar(u("SELECT COUNT(*) FROM RESPONSAVEIS")), u("0"));
      QVERIFY(w->isVisible());
    }
  }

  // While the child is busy, "Sair", "Configurações", "Gerar TXT" and closing the main window each
  // leave everything as it was. Once the child is free, one "Sair" destroys it.
  void aBusyChildWindowStaysAndNothingElseOpens() {
    auto w = janela();
    w->show();
    ctl<QToolButton>(&*w, "btnGerar")->click();
    QPointer<JanelaGeracao> geracao = ultimaGeracao;
    geracao->ocupada = true;
    ctl<QToolButton>(&*w, "spSair")->click();
    ctl<QToolButton>(&*w, "btnConfig")->click();
    ctl<QToolButton>(&*w, "btnGerar")->click();
    w->close();
    QCoreApplication::processEvents();
    QVERIFY(geracao);
    QCOMPARE(ctl<QMdiArea>(&*w, "mdiArea")->subWindowList().size(), 1);
    QCOMPARE(configAberta(&*w), nullptr);
    QVERIFY(w->isVisible());
    geracao->ocupada = false;
    ctl<QToolButton>(&*w, "spSair")->click();
    QVERIFY(geracao.isNull());
  }

  // The X of a child window's frame acts where it is clicked, also when the
  // pointer has not moved since it left the frame: a message box over the
  // window (the question a close during a run asks), answered with a key,
  // makes it leave, and the clerk's next click on the X must ask again.
  void theChildsXActsOnAClickWithoutAMove() {
    auto w = janela();
    w->show();
    QVERIFY(waitForWindowActive(w.get()));
    ctl<QToolButton>(&*w, "btnGerar")->click();
    QPointer<JanelaGeracao> geracao = ultimaGeracao;
    geracao->ocupada = true;
    // The busy child's frame; the close button's centre is found from its title-bar geometry in
    // the current style.
    QMdiSubWindow* sub = ctl<QMdiArea>(&*w, "mdiArea")->subWindowList().first();
    QStyleOptionTitleBar opcao;
    opcao.initFrom(sub);
    opcao.subControls = QStyle::SC_All;
    opcao.titleBarFlags = sub->windowFlags();
    opcao.titleBarState = int(sub->windowState());
    // The title-bar rectangle spans the frame's width at the style's title-bar height, as the
    // style needs to place its buttons.
    opcao.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opcao, sub));
    const QPoint x =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &opcao, QStyle::SC_TitleBarCloseButton, sub).center();
    // A move with no button pressed, so the frame first sees the pointer over the X.
    QMouseEvent chega(QEvent::MouseMove, x, sub->mapToGlobal(x), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sub, &chega);
    QTest::mouseClick(sub, Qt::LeftButton, {}, x);
    // The first click asked the child to close once, and it refused.
    QCOMPARE(geracao->fechamentos, 1);
    for (int i = 2; i <= 3; ++i) {
      // A Leave with no move after it stands for the pointer leaving the frame for a message box.
      // Each following click must still ask again: 2 closes, then 3.
      QEvent sai(QEvent::Leave);
      QCoreApplication::sendEvent(sub, &sai);
      QTest::mouseClick(sub, Qt::LeftButton, {}, x);
      QCOMPARE(geracao->fechamentos, i);
    }
    geracao->ocupada = false;
    QTest::mouseClick(sub, Qt::LeftButton, {}, x);
    // Once free, the child closes, and QTRY waits for its deletion.
    QTRY_VERIFY(geracao.isNull());
    QVERIFY(w->isVisible());
  }

  void focusedEditsOfTheChildWindowsTurnLightGreen() {
    auto w = janela();
    w->show();
    w->activateWindow();
    QVERIFY(waitForWindowActive(w.get()));
    ctl<QToolButton>(&*w, "btnConfig")->click();
    QPointer<app::TFrmConfig> config = configAberta(&*w);
    // The light green the focused edit's Base colour must take.
    const QColor verde(192, 220, 192);
    auto base = [](QWidget* c) { return c->palette().color(QPalette::Base); };
    ctl<QComboBox>(&*config, "ComboMes")->setFocus();
    QTRY_COMPARE(base(ctl<QComboBox>(&*config, "ComboMes")), verde);
    QCOMPARE(ctl<QComboBox>(&*config, "ComboMes")->font(), config->font());  // the font stays
    // This combo never takes the colour, and moving focus to it clears the colour from ComboMes.
    ctl<app::RzComboBox>(&*config, "ComboEmpresaSeqDiario")->setFocus();  // Tag 99: never marked
    QTRY_VERIFY(base(ctl<QComboBox>(&*config, "ComboMes")) != verde);
    QVERIFY(base(ctl<app::RzComboBox>(&*config, "ComboEmpresaSeqDiario")) != verde);
    // Opening the generation child destroys the configuration window, so the colour must also work
    // on the new child's edit.
    ctl<QToolButton>(&*w, "btnGerar")->click();  // the marked window goes away with its controls
    QVERIFY(config.isNull());
    ultimaGeracao->edit->setFocus();
    QTRY_COMPARE(base(ultimaGeracao->edit), verde);
  }

  void destroyingTheWindowDisconnects() {
    auto w = janela();
    w->show();
    // The test opens the connection itself, so the check after reset shows that destroying the
    // window closed it.
    banco->conn.open();
    QVERIFY(banco->conn.connected());
    w.reset();
    QVERIFY(!banco->conn.connected());
  }

  void withoutTheMainDataModuleTheWindowIsNotBuilt() {
    // A window built with empty modules throws platform::Error instead of being built.
    QVERIFY_THROWS_EXCEPTION(platform::Error, TFrmPrincipalRA2018(app::ModulosDasJanelas{}));
  }
};

// Builds the QApplication and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
