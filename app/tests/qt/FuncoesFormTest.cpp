// Browse and edit state of a form: each kind of control as the state
// switching sets it, and the main window's commands while a child edits.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/DbControls.h"
#include "app/ui/FormState.h"
#include "controls/dateedit/DateEdit.h"

using Funcoes::DesabilitaCampos;
using Funcoes::HabilitaCampos;

namespace {

// Builds a QString from a UTF-8 literal; every object name and text in these tests goes through
// it.
QString u(const char* s) { return QString::fromUtf8(s); }

// The Base role is the background the state switching repaints: browse state sets grey (232, 232,
// 232), and edit state sets back the application palette's Base for that widget.
QColor base(const QWidget* w) { return w->palette().color(QPalette::Base); }

// A form with one control of each kind, some inside a group box.
struct Formulario {
  // Parent of every control, directly or through the group box, so the raw pointers below live
  // exactly as long as the Formulario.
  QWidget form;
  app::DbEdit* dbEdit;
  app::DbComboBox* dbCombo;
  controls::dateedit::TEvDBDateEdit* data;
  // Gets tag 99 in the constructor, which exempts it from both switches; the test compares it with
  // its own earlier state instead of fixed values.
  controls::dateedit::TEvDBDateEdit* data99;
  // Disabled by the test before switching, to show that neither switch enables it.
  app::RzComboBox* rzCombo;
  QLineEdit* edit;
  QPlainTextEdit* memo;
  QComboBox* combo;
  // Editable, so it carries an inner line edit; the test checks that this inner edit's text
  // survives browse state although plain line edits are cleared.
  QComboBox* comboEditavel;
  QSpinBox* spin;
  QCheckBox* check;
  QToolButton* speed;
  // Goes the opposite way to the other controls: enabled in browse state and disabled in edit
  // state.
  QTableView* grid;

  Formulario() {
    auto* v = new QVBoxLayout(&form);
    auto* grupo = new QGroupBox(&form);
    auto* g = new QVBoxLayout(grupo);
    v->addWidget(grupo);
    dbEdit = new app::DbEdit(u("NOME"), grupo);
    dbEdit->setText(u("valor"));
    dbCombo = new app::DbComboBox(u("ESTADO"), grupo);
    dbCombo->addItems({u("RA"), u("SP")});
    data = new controls::dateedit::TEvDBDateEdit(grupo);
    data->setObjectName(u("DATA"));
    data->setText(u("01/02/2024"));
    data99 = new controls::dateedit::TEvDBDateEdit(grupo);
    data99->setObjectName(u("DATA2"));
    app::setTag(data99, 99);
    rzCombo = new app::RzComboBox(&form);
    edit = new QLineEdit(u("texto"), grupo);
    memo = new QPlainTextEdit(u("memo"), &form);
    combo = new QComboBox(&form);
    comboEditavel = new QComboBox(&form);
    comboEditavel->setEditable(true);
    comboEditavel->setEditText(u("digitado"));
    spin = new QSpinBox(&form);
    spin->setValue(5);
    check = new QCheckBox(&form);
    speed = new QToolButton(&form);
    grid = new QTableView(&form);
    // Only these five go into the group's layout; the other controls are direct children of form
    // with no layout, yet the switches still reach them.
    for (QWidget* w : {static_cast<QWidget*>(dbEdit), static_cast<QWidget*>(dbCombo), static_cast<QWidget*>(data),
                       static_cast<QWidget*>(data99), static_cast<QWidget*>(edit)})
      g->addWidget(w);
  }
};

}  // namespace

class FuncoesFormTest : public QObject {
  Q_OBJECT

 private slots:
  void browseStateGreysAndLocksTheDataControls() {
    Formulario f;
    // Taken before any switching, as the colour edit state must restore on line edits and combo
    // boxes.
    const QColor janela = QApplication::palette(f.edit).color(QPalette::Base);
    const bool data99Habilitado = f.data99->isEnabled();
    const QColor data99Cor = base(f.data99);
    f.rzCombo->setEnabled(false);

    DesabilitaCampos(&f.form);
    QVERIFY(!f.dbEdit->isEnabled());
    QCOMPARE(base(f.dbEdit), QColor(232, 232, 232));
    QCOMPARE(f.dbEdit->text(), u("valor"));  // data-aware edits keep their text
    QVERIFY(f.dbCombo->isEnabled());
    QVERIFY(f.dbCombo->isReadOnly());
    QCOMPARE(base(f.dbCombo), QColor(232, 232, 232));
    QVERIFY(!f.data->isEnabled());
    QCOMPARE(f.data->text(), u("01/02/2024"));
    QCOMPARE(f.data99->isEnabled(), data99Habilitado);  // Tag 99 keeps its state
    QCOMPARE(base(f.data99), data99Cor);
    QVERIFY(!f.rzCombo->isEnabled());  // left as it was
    QVERIFY(!f.edit->isEnabled());
    // A plain QLineEdit loses its text in browse state, unlike the data-aware DbEdit above.
    QCOMPARE(f.edit->text(), QString());
    QCOMPARE(base(f.edit), QColor(232, 232, 232));
    QVERIFY(!f.memo->isEnabled());
    QCOMPARE(f.memo->toPlainText(), QString());
    QVERIFY(!f.combo->isEnabled());
    QCOMPARE(base(f.combo), QColor(232, 232, 232));
    QVERIFY(!f.check->isEnabled());
    QVERIFY(!f.speed->isEnabled());
    QVERIFY(f.grid->isEnabled());
    // Inner parts of compound controls are not controls of the form.
    QCOMPARE(f.comboEditavel->currentText(), u("digitado"));
    QCOMPARE(f.spin->value(), 5);

    // Changed between the switches to show that edit state neither clears nor restores the
    // data-aware text.
    f.dbEdit->setText(u("outro"));
    HabilitaCampos(&f.form);
    QVERIFY(f.dbEdit->isEnabled());
    QCOMPARE(base(f.dbEdit), janela);
    QCOMPARE(f.dbEdit->text(), u("outro"));
    QVERIFY(f.dbCombo->isEnabled());
    QVERIFY(!f.dbCombo->isReadOnly());
    QVERIFY(f.data->isEnabled());
    QVERIFY(f.edit->isEnabled());
    QVERIFY(f.memo->isEnabled());
    QVERIFY(f.combo->isEnabled());
    QCOMPARE(base(f.combo), janela);
    QVERIFY(f.check->isEnabled());
    QVERIFY(f.speed->isEnabled());
    QVERIFY(!f.grid->isEnabled());
    QVERIFY(!f.rzCombo->isEnabled());
  }

  // While read-only, the Down key leaves the index at 0 ("RA"); after read-only is cleared, the
  // same key moves it to 1 ("SP").
  void readOnlyDataListRefusesAnotherChoice() {
    app::DbComboBox c(u("ESTADO"));
    c.addItems({u("RA"), u("SP"), u("MG")});
    c.setCurrentIndex(0);
    c.setReadOnly(true);
    QTest::keyClick(&c, Qt::Key_Down);
    QCOMPARE(c.currentIndex(), 0);
    c.setReadOnly(false);
    QTest::keyClick(&c, Qt::Key_Down);
    QCOMPARE(c.currentIndex(), 1);
  }

  void buttonsByNameAndTag_data() {
    QTest::addColumn<bool>("raize");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("navegacao");  // enabled in browse state
    QTest::addColumn<bool>("edicao");     // enabled in edit state
    // Standard buttons: exact names, letter case counts.
    QTest::newRow("btnOK") << false << u("btnOK") << 0 << false << true;
    QTest::newRow("btncancel") << false << u("btncancel") << 0 << false << true;
    // A name that misses by case alone is handled like any other button: on while browsing, off
    // while editing.
    QTest::newRow("BtnOk (other case)") << false << u("BtnOk") << 0 << true << false;
    QTest::newRow("btnSalvar") << false << u("btnSalvar") << 0 << true << false;
    // Third-party buttons: names in any case, then the tags.
    QTest::newRow("Rz BtnOk") << true << u("BtnOk") << 0 << false << true;
    QTest::newRow("Rz btaux") << true << u("btaux") << 0 << false << true;
    QTest::newRow("Rz BTNCANCEL") << true << u("BTNCANCEL") << 0 << false << true;
    // On a third-party button, tag 2 reverses the name rule (BtnOk turns on in browse and off in
    // edit), while tags 3 and 66 leave it as the name gives.
    QTest::newRow("Rz BtnOk tag 2") << true << u("BtnOk") << 2 << true << false;
    QTest::newRow("Rz BtnOk tag 3") << true << u("BtnOk") << 3 << false << true;
    QTest::newRow("Rz BtnOk tag 66") << true << u("BtnOk") << 66 << false << true;
    // An unlisted name on a third-party button follows the general button rule until a tag changes
    // it: tag 2 or 66 gives off/on, and tag 3 keeps it on in both states.
    QTest::newRow("Rz BtnIncluir") << true << u("BtnIncluir") << 0 << true << false;
    QTest::newRow("Rz BtnIncluir tag 2") << true << u("BtnIncluir") << 2 << false << true;
    QTest::newRow("Rz BtnIncluir tag 3") << true << u("BtnIncluir") << 3 << true << true;
    QTest::newRow("Rz BtnIncluir tag 66") << true << u("BtnIncluir") << 66 << false << true;
  }

  void buttonsByNameAndTag() {
    QFETCH(bool, raize);
    QFETCH(QString, nome);
    QFETCH(int, tag);
    QFETCH(bool, navegacao);
    QFETCH(bool, edicao);
    QWidget form;
    // RzBitBtn is held through a QPushButton pointer, so one path serves both kinds of button.
    QPushButton* b = raize ? new app::RzBitBtn(&form) : new QPushButton(&form);
    b->setObjectName(nome);
    app::setTag(b, tag);
    // Browse state runs first, then edit state, and each expectation is checked right after its
    // own switch.
    DesabilitaCampos(&form);
    QCOMPARE(b->isEnabled(), navegacao);
    HabilitaCampos(&form);
    QCOMPARE(b->isEnabled(), edicao);
  }

  // Edit state on a child inside the main window's MDI area turns off the main window's tool
  // buttons, and browse state turns them back on.
  void childWindowEditingSwitchesTheMainWindowCommands() {
    QMainWindow principal;
    auto* central = new QWidget(&principal);
    auto* v = new QVBoxLayout(central);
    auto* sair = new QToolButton(central);
    auto* gerar = new QToolButton(central);
    auto* area = new QMdiArea(central);
    v->addWidget(sair);
    v->addWidget(gerar);
    v->addWidget(area);
    principal.setCentralWidget(central);
    auto* filha = new QWidget;
    auto* propria = new QToolButton(filha);
    // The child is wrapped in a QMdiSubWindow under the area, which is how the switches get from
    // it to the main window.
    area->addSubWindow(filha);

    HabilitaCampos(filha);
    QVERIFY(!sair->isEnabled());
    QVERIFY(!gerar->isEnabled());
    QVERIFY(propria->isEnabled());  // the child's own speed button is on while editing
    DesabilitaCampos(filha);
    QVERIFY(sair->isEnabled());
    QVERIFY(gerar->isEnabled());
    QVERIFY(!propria->isEnabled());

    // A window of its own (not a child) leaves the main window alone.
    QWidget solta;
    HabilitaCampos(&solta);
    QVERIFY(sair->isEnabled());
  }
};

// Creates the QApplication that the widgets and QApplication::palette need before any test runs.
QTEST_MAIN(FuncoesFormTest)
#include "FuncoesFormTest.moc"
