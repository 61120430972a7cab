// Focus moving across a window: the focused control takes the highlight and
// the one left gets its own look back.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "controls/focus/FocusHighlighter.h"
#include "platform/testing/Waits.h"

using platform::testing::waitForWindowActive;

using controls::focus::TEvFocusColor;
using controls::focus::TEvFocusControl;

class MeuPainel : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
};

namespace {

const QColor kVerde(192, 220, 192);
const QColor kCinza(232, 232, 232);

QColor base(const QWidget* w) { return w->palette().color(QPalette::Base); }

struct Janela {
  QWidget w;
  QLineEdit* e1;
  QLineEdit* e2;  // has a colour of its own
  QLineEdit* e99;
  QCheckBox* check;
  QComboBox* combo;
  QSpinBox* spin;
  QPlainTextEdit* memo;
  MeuPainel* painel;
  TEvFocusColor* foco;

  Janela() {
    auto* l = new QVBoxLayout(&w);
    e1 = new QLineEdit(&w);
    e2 = new QLineEdit(&w);
    QPalette p = e2->palette();
    p.setColor(QPalette::Base, kCinza);
    e2->setPalette(p);
    e99 = new QLineEdit(&w);
    e99->setProperty("Tag", 99);
    check = new QCheckBox(QStringLiteral("x"), &w);
    combo = new QComboBox(&w);
    combo->setEditable(true);
    spin = new QSpinBox(&w);
    memo = new QPlainTextEdit(&w);
    painel = new MeuPainel(&w);
    painel->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* c : std::initializer_list<QWidget*>{e1, e2, e99, check, combo, spin, memo, painel}) l->addWidget(c);
    foco = new TEvFocusColor(&w);
    foco->setColor(kVerde);
    foco->setChangeFont(false);
    foco->setSkipTag(99);
    w.show();
    w.activateWindow();
    if (!waitForWindowActive(&w)) qFatal("window not active");
  }

  void foca(QWidget* c) {
    c->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
  }
};

}  // namespace

class FocusColorTest : public QObject {
  Q_OBJECT

 private slots:
  void movingRecoloursAndRestoresTheInheritedLook() {
    Janela j;
    const QColor natural = base(&j.w);
    const QFont fonte = j.e1->font();
    j.foca(j.e1);
    QCOMPARE(base(j.e1), kVerde);
    QCOMPARE(j.e1->font(), fonte);  // ChangeFont off: the font stays
    QCOMPARE(TEvFocusColor::LastControl(), j.e1);

    j.foca(j.e2);
    QCOMPARE(base(j.e1), natural);
    QVERIFY(!j.e1->testAttribute(Qt::WA_SetPalette));
    QCOMPARE(base(j.e2), kVerde);

    // The edit left inherits again: a later change of its window shows on it.
    QPalette p = j.w.palette();
    p.setColor(QPalette::Base, Qt::yellow);
    j.w.setPalette(p);
    QCOMPARE(base(j.e1), QColor(Qt::yellow));

    // A control with a colour of its own gets that colour back.
    j.foca(j.check);
    QCOMPARE(base(j.e2), kCinza);
    QVERIFY(j.e2->testAttribute(Qt::WA_SetPalette));
    QCOMPARE(TEvFocusColor::LastControl(), nullptr);  // a check box is not marked
  }

  void dropDownListsAndDeactivationKeepTheMark() {
    Janela j;
    j.combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    j.foca(j.combo);
    j.combo->showPopup();
    QCoreApplication::processEvents();
    QVERIFY(QApplication::focusWidget() != j.combo);
    QCOMPARE(TEvFocusColor::LastControl(), j.combo);
    QCOMPARE(base(j.combo), kVerde);
    j.combo->hidePopup();
    QCoreApplication::processEvents();
    QCOMPARE(base(j.combo), kVerde);
    j.combo->clearFocus();  // no control has the focus
    QCOMPARE(TEvFocusColor::LastControl(), j.combo);
  }

  void kindsOfControl() {
    Janela j;
    j.foca(j.memo);
    QCOMPARE(base(j.memo), kVerde);
    // The edit inside an editable combo box or a spin box stands for its owner.
    j.foca(j.combo);
    QCOMPARE(TEvFocusColor::LastControl(), j.combo);
    QCOMPARE(base(j.combo), kVerde);
    QVERIFY(base(j.memo) != kVerde);
    j.foca(j.spin);
    QCOMPARE(TEvFocusColor::LastControl(), j.spin);
    // Kinds left out of Controls are not marked.
    j.foco->setControls(TEvFocusControl::fcMemo);
    j.foca(j.e1);
    QCOMPARE(TEvFocusColor::LastControl(), nullptr);
    QVERIFY(base(j.spin) != kVerde);
    // A further class named in SpecialControls, in any letter case.
    j.foca(j.painel);
    QCOMPARE(TEvFocusColor::LastControl(), nullptr);
    j.foco->setSpecialControls({QStringLiteral("meupainel")});
    j.foca(j.e1);
    j.foca(j.painel);
    QCOMPARE(TEvFocusColor::LastControl(), j.painel);
  }

  void controlsThatAreNotMarked() {
    Janela j;
    j.foca(j.e1);
    j.foca(j.e99);  // Tag 99: the previous one is restored, nothing marked
    QVERIFY(base(j.e1) != kVerde);
    QVERIFY(base(j.e99) != kVerde);
    QCOMPARE(TEvFocusColor::LastControl(), nullptr);

    // The handler refuses: nothing marked, the previous one already restored.
    QWidget* perguntado = nullptr;
    j.foco->setOnChangeControl([&](QObject* sender, QWidget* novo, bool& change) {
      QCOMPARE(sender, j.foco);
      perguntado = novo;
      change = novo != j.e2;
    });
    j.foca(j.e1);
    QCOMPARE(base(j.e1), kVerde);
    j.foca(j.e2);
    QCOMPARE(perguntado, j.e2);
    QVERIFY(base(j.e1) != kVerde);
    QCOMPARE(base(j.e2), kCinza);

    // Neither colour nor font changes: a focus change only restores.
    j.foco->setOnChangeControl({});
    j.foca(j.e1);
    QCOMPARE(base(j.e1), kVerde);
    j.foco->setChangeColor(false);  // re-runs at once: the focused edit is restored
    QVERIFY(base(j.e1) != kVerde);
    j.foca(j.e2);
    QCOMPARE(TEvFocusColor::LastControl(), nullptr);
    QCOMPARE(base(j.e2), kCinza);
  }

  void fontAndColourSettingsShowAtOnce() {
    Janela j;
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(19);
    j.foco->setFont(tahoma);
    j.foco->setChangeFont(true);
    j.foca(j.e1);
    QCOMPARE(j.e1->font().pixelSize(), 19);
    j.foco->setColor(Qt::red);
    QCOMPARE(base(j.e1), QColor(Qt::red));
    j.foca(j.check);
    QVERIFY(j.e1->font().pixelSize() != 19);
    QVERIFY(!j.e1->testAttribute(Qt::WA_SetFont));
  }

  void destroyedControlIsNeverRestored() {
    Janela j;
    j.foca(j.e1);
    QCOMPARE(TEvFocusColor::LastControl(), j.e1);
    delete j.e1;  // marked and focused
    QCoreApplication::processEvents();
    QCOMPARE(TEvFocusColor::LastControl(), nullptr);
    j.foca(j.e2);
    QCOMPARE(base(j.e2), kVerde);
    delete j.e2;  // marked, with the focus elsewhere afterwards
    j.foca(j.memo);
    QCOMPARE(TEvFocusColor::LastControl(), j.memo);

    // The component going away leaves the focus handling alone.
    delete j.foco;
    j.foca(j.combo);
    QVERIFY(base(j.combo) != kVerde);
  }
};

QTEST_MAIN(FocusColorTest)
#include "FocusColorTest.moc"
