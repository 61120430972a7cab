// The restyled look: colours at known pixels of each control kind in its
// states, the Tag rule, palette changes, menu item sizes and the fallback to
// the base look when painting fails.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "controls/style/Restyler.h"
#include "controls/style/Gdi.h"
#include "controls/style/Palette.h"
#include "platform/testing/Waits.h"

using platform::testing::waitForWindowActive;

using controls::style::TEvXPStyle;

namespace {

// Expected border colours and white, compared against literal values. init() resets the palette
// before each function, so a ChangeColor made by one function cannot change what another one sees.
const QColor kEditBorder(117, 157, 195);
const QColor kBtnBorder(0, 60, 116);
const QColor kWhite(255, 255, 255);

// Formats only red, green and blue as "(r, g, b)", so alpha never takes part in a comparison and a
// failing QCOMPARE prints two readable triples instead of two QColor objects.
QString rgb(const QColor& c) { return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// Compares a pixel with an expected colour, naming the place on failure.
#define QCOMPARE_PX(img, x, y, expected) QCOMPARE(rgb((img).pixelColor((x), (y))), rgb(expected))

// Allows up to 2 per channel. It is used where a gradient's last row may round differently, as in
// the menu bar items.
bool near(const QColor& a, const QColor& b) {
  return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

// Exact match over every pixel. On an RGB32 image pixel() is opaque, so it equals c.rgb() for an
// opaque colour. An empty image answers false. Exact matching relies on text drawn without
// anti-aliasing, otherwise caption colours would be blended away.
bool hasColor(const QImage& img, const QColor& c) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == c.rgb()) return true;
  return false;
}

// grab() renders the widget through the installed style. The RGB32 conversion makes every pixel
// opaque, so pixelColor and hasColor compare like with like.
QImage shot(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A test window whose font draws exact pixels (no anti-aliasing).
std::unique_ptr<QWidget> window() {
  // The returned pointer owns the window. Every control created with it as parent is deleted when
  // the function ends, so no window outlives its function.
  auto w = std::make_unique<QWidget>();
  // A fixed pixel size with anti-aliasing off keeps caption pixels in their exact colours, which
  // the hasColor checks for caption colours need.
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(11);
  f.setStyleStrategy(QFont::NoAntialias);
  w->setFont(f);
  // Large enough for every child placed below, down to y 222 for the second edit and 220 for the
  // single-tab widget.
  w->resize(400, 300);
  return w;
}

// Sets WA_UnderMouse directly, so the control paints its under-the-mouse state without moving the
// real cursor. Passing false clears it again.
void hover(QWidget* w, bool on = true) { w->setAttribute(Qt::WA_UnderMouse, on); }

}  // namespace

// Every function shares the one application style created in initTestCase. init() brings its
// palette, skip tag and activity back to known values before each function.
class StyleTest : public QObject {
  Q_OBJECT

  TEvXPStyle* style = nullptr;

 private slots:
  void initTestCase() {
    style = TEvXPStyle::Create();
    QVERIFY(style);
    // A second Create hands back the same object instead of installing another style.
    QCOMPARE(TEvXPStyle::Create(), style);  // one for the whole application
    QCOMPARE(TEvXPStyle::instance(), style);
  }

  // Runs before every function. changeColorTakesExactKeysOnly,
  // taggedControlAndItsSubtreeKeepTheBaseLook and windowsCreatedLaterAndInactiveStyle change these
  // three settings, and the later functions expect the defaults back.
  void init() {
    controls::style::resetPalette();
    style->setSkipTag(99);
    style->setActive(true);
  }

  // --- Edits, lists, grids --------------------------------------------------------

  void editShowsOnePixelBorderAndOwnColourRing() {
    auto w = window();
    auto* ed = new QLineEdit(w.get());
    ed->setGeometry(10, 10, 120, 22);
    auto* bare = new QLineEdit(w.get());
    bare->setFrame(false);
    bare->setGeometry(10, 40, 120, 22);
    w->show();
    // The edit is 120 by 22, so its edges are column 0, row 0, column 119 and row 21. Column 1
    // inside the border shows the edit's own Base colour, which means the border is exactly one
    // pixel wide.
    QImage img = shot(ed);
    QCOMPARE_PX(img, 0, 11, kEditBorder);
    QCOMPARE_PX(img, 60, 0, kEditBorder);
    QCOMPARE_PX(img, 119, 11, kEditBorder);
    QCOMPARE_PX(img, 60, 21, kEditBorder);
    QCOMPARE_PX(img, 1, 11, ed->palette().color(QPalette::Base));
    // An edit without a border is not touched.
    img = shot(bare);
    QVERIFY(img.pixelColor(0, 11) != kEditBorder);
  }

  void listsTreesAndMemosShareTheEditBorder() {
    auto w = window();
    auto* tree = new QTreeWidget(w.get());
    tree->setColumnCount(2);
    tree->setHeaderLabels({QStringLiteral("Arquivo"), QStringLiteral("Linhas")});
    tree->setGeometry(0, 0, 200, 120);
    auto* table = new QTableView(w.get());
    table->setGeometry(0, 130, 200, 120);
    w->show();
    QImage img = shot(tree);
    // Row 119 is the last row of the 120-high tree. The same colour as the edit's border shows
    // that lists share it.
    QCOMPARE_PX(img, 0, 60, kEditBorder);
    QCOMPARE_PX(img, 100, 119, kEditBorder);
    // The ring beside the column header takes the header's face.
    QCOMPARE_PX(img, 1, 5, QColor(231, 229, 217));
    QCOMPARE_PX(img, 5, 1, QColor(231, 229, 217));
    img = shot(table);
    QCOMPARE_PX(img, 0, 60, kEditBorder);
  }

  // --- Push buttons -----------------------------------------------------------------

  void pushButtonStates_data() {
    // QColor() in a row means "don't check", so normal and pressed buttons skip the bottom-ring
    // check. Only the pressed row has a non-white face at y 5.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("row1");     // (30, 1): the ring's outer top, or the face
    QTest::addColumn<QColor>("rowLast");  // (30, h - 2): the ring's outer bottom, or the face
    QTest::addColumn<QColor>("row5");     // (30, 5): face above the gradient band
    QTest::newRow("normal") << "normal" << kWhite << QColor() << kWhite;
    QTest::newRow("hot") << "hot" << QColor(254, 221, 149) << QColor(229, 151, 0) << kWhite;
    QTest::newRow("focused") << "focused" << QColor(188, 212, 246) << QColor(105, 130, 238) << kWhite;
    QTest::newRow("pressed") << "pressed" << QColor(205, 204, 223) << QColor() << QColor(205, 204, 223);
  }
  void pushButtonStates() {
    QFETCH(QString, state);
    QFETCH(QColor, row1);
    QFETCH(QColor, rowLast);
    QFETCH(QColor, row5);
    auto w = window();
    auto* b = new QPushButton(QStringLiteral("Gerar"), w.get());
    b->setGeometry(10, 10, 80, 24);
    auto* other = new QLineEdit(w.get());
    other->setGeometry(10, 50, 80, 22);
    w->show();
    w->activateWindow();
    // Focus states only show in an active window, so the function waits for activation before
    // moving focus.
    QVERIFY(waitForWindowActive(w.get()));
    // Focus starts on the edit, so only the "focused" row gives the button focus.
    other->setFocus();
    if (state == "hot") hover(b);
    if (state == "focused") b->setFocus();
    if (state == "pressed") b->setDown(true);
    // Delivers the focus and state changes before the button is grabbed.
    QApplication::processEvents();
    const QImage img = shot(b);
    // The outer border at the top edge and the left edge keeps its colour in every state.
    QCOMPARE_PX(img, 30, 0, kBtnBorder);
    QCOMPARE_PX(img, 0, 12, kBtnBorder);
    QCOMPARE_PX(img, 30, 1, row1);
    QCOMPARE_PX(img, 30, 5, row5);
    // For a 24-high button, h - 2 is 22.
    if (rowLast.isValid()) QCOMPARE_PX(img, 30, 22, rowLast);
    // Hot: the gradient starts at half height, otherwise at a quarter.
    if (state == "hot") QCOMPARE_PX(img, 4, 10, kWhite);
    if (state == "normal") QCOMPARE_PX(img, 4, 10, QColor(234, 234, 234));
  }

  void defaultButtonShowsFocusRingUnlessAnotherButtonHasFocus() {
    auto w = window();
    auto* def = new QPushButton(QStringLiteral("Ok"), w.get());
    def->setDefault(true);
    def->setGeometry(10, 10, 80, 24);
    auto* other = new QPushButton(QStringLiteral("Voltar"), w.get());
    other->setGeometry(100, 10, 80, 24);
    auto* ed = new QLineEdit(w.get());
    ed->setGeometry(10, 50, 80, 22);
    w->show();
    w->activateWindow();
    QVERIFY(waitForWindowActive(w.get()));
    ed->setFocus();
    // With focus on an edit, the default button shows the same ring colour that a focused button
    // shows in pushButtonStates.
    QCOMPARE_PX(shot(def), 30, 1, QColor(188, 212, 246));
    other->setFocus();
    // Once another button holds focus, the default button loses that ring and row 1 falls back to
    // the white face.
    QCOMPARE_PX(shot(def), 30, 1, kWhite);
  }

  void disabledButtonCaptionIsGray() {
    auto w = window();
    auto* b = new QPushButton(QStringLiteral("Gerar Arquivos"), w.get());
    b->setGeometry(10, 10, 120, 24);
    b->setEnabled(false);
    w->show();
    // The gray caption is found by exact colour, which works only because the window's font draws
    // without anti-aliasing.
    QVERIFY(hasColor(shot(b), QColor(161, 161, 146)));
  }

  // --- Speed buttons ----------------------------------------------------------------

  void flatSpeedButtonShowsFaceOnlyUnderTheMouse() {
    auto w = window();
    auto* b = new QToolButton(w.get());
    b->setText(QStringLiteral("..."));
    b->setAutoRaise(true);
    b->setGeometry(10, 10, 40, 24);
    auto* solid = new QToolButton(w.get());
    solid->setText(QStringLiteral("..."));
    solid->setGeometry(60, 10, 40, 24);
    auto* down = new QToolButton(w.get());
    down->setText(QStringLiteral("..."));
    down->setAutoRaise(true);
    down->setCheckable(true);
    down->setChecked(true);
    down->setGeometry(110, 10, 40, 24);
    w->show();
    // A flat button at rest paints nothing of its own, so its top edge and face show the parent
    // window's colour.
    const QColor parent = w->palette().color(QPalette::Window);
    QImage img = shot(b);
    QCOMPARE_PX(img, 20, 0, parent);
    QCOMPARE_PX(img, 20, 5, parent);
    hover(b);
    img = shot(b);
    QCOMPARE_PX(img, 20, 0, kBtnBorder);
    QCOMPARE_PX(img, 20, 1, kWhite);                  // bevel ring
    QCOMPARE_PX(img, 20, 22, QColor(228, 225, 214));  // bevel ring, bottom
    QCOMPARE_PX(img, 4, 5, QColor(244, 244, 238));    // light face
    // A button that is not auto-raised shows its border and light face even without the mouse.
    img = shot(solid);
    QCOMPARE_PX(img, 20, 0, kBtnBorder);
    QCOMPARE_PX(img, 4, 5, QColor(244, 244, 238));
    // A checked flat button uses a grey outline and a darker face instead of the dark border.
    img = shot(down);
    QCOMPARE_PX(img, 20, 0, QColor(161, 161, 146));  // outline of a flat button that is down
    QCOMPARE_PX(img, 4, 5, QColor(227, 227, 219));
  }

  void toolBarButtonUnderTheMouse() {
    auto w = window();
    auto* bar = new QToolBar(w.get());
    QAction* a = bar->addAction(QStringLiteral("Imprimir"));
    bar->setGeometry(0, 0, 200, 30);
    w->show();
    // A toolbar shows each action through a QToolButton, which is flat and so stays invisible
    // until the mouse is over it.
    auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a));
    QVERIFY(b);
    const QColor back = bar->palette().color(QPalette::Window);
    QCOMPARE_PX(shot(b), b->width() / 2, 0, back);
    hover(b);
    const QImage img = shot(b);
    QCOMPARE_PX(img, b->width() / 2, 0, kBtnBorder);
    QCOMPARE_PX(img, b->width() / 2, 1, kWhite);  // the bevel ring of a flat button under the mouse
  }

  // --- Check boxes and radio buttons -----------------------------------------------------

  void checkBoxStates_data() {
    // The "outline", "ring" and "inner" columns are checked at the points worked out from top in
    // checkBoxStates.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("outline");
    QTest::addColumn<QColor>("ring");   // (1, top + 6)
    QTest::addColumn<QColor>("inner");  // (3, top + 3)
    QTest::newRow("normal") << "normal" << QColor(28, 81, 128) << QColor(226, 223, 214) << QColor(244, 244, 238);
    QTest::newRow("hot") << "hot" << QColor(28, 81, 128) << QColor(254, 221, 149) << QColor(244, 244, 238);
    QTest::newRow("pressed") << "pressed" << QColor(28, 81, 128) << QColor(227, 227, 219) << QColor(227, 227, 219);
    QTest::newRow("disabled") << "disabled" << QColor(172, 168, 153) << kWhite << kWhite;
    QTest::newRow("checked") << "checked" << QColor(28, 81, 128) << QColor(226, 223, 214) << QColor(244, 244, 238);
    QTest::newRow("grayed") << "grayed" << QColor(28, 81, 128) << QColor(226, 223, 214) << QColor(115, 193, 114);
  }
  void checkBoxStates() {
    QFETCH(QString, state);
    QFETCH(QColor, outline);
    QFETCH(QColor, ring);
    QFETCH(QColor, inner);
    auto w = window();
    auto* c = new QCheckBox(QStringLiteral("Não Exportar Fornecedor"), w.get());
    c->setGeometry(10, 10, 200, 21);
    w->show();
    if (state == "hot") hover(c);
    if (state == "pressed") c->setDown(true);
    if (state == "disabled") c->setEnabled(false);
    if (state == "checked") c->setChecked(true);
    if (state == "grayed") {
      c->setTristate(true);
      c->setCheckState(Qt::PartiallyChecked);
    }
    const QImage img = shot(c);
    // The indicator is 13 pixels (see indicatorSizes) centred in the 21-high box and moved up by
    // one: (21 - 13) / 2 - 1 = 3. The outline is then at (0, 9) and (6, 3), the ring at (1, 9) and
    // the inner face at (3, 6).
    const int top = (21 - 13) / 2 - 1;
    QCOMPARE_PX(img, 0, top + 6, outline);
    QCOMPARE_PX(img, 6, top, outline);
    QCOMPARE_PX(img, 1, top + 6, ring);
    QCOMPARE_PX(img, 3, top + 3, inner);
    // For the checked state the check mark's green appears at (3, 8).
    if (state == "checked") QCOMPARE_PX(img, 3, top + 5, QColor(33, 161, 33));
    // For the partly checked state, green fills the inner area, shown at (3, 6) and (9, 12).
    if (state == "grayed") QCOMPARE_PX(img, 9, top + 9, QColor(115, 193, 114));
  }

  void radioButtonUsesTheStrip() {
    auto w = window();
    auto* r = new QRadioButton(QStringLiteral("Entidade"), w.get());
    r->setGeometry(10, 10, 120, 20);
    w->show();
    // The radio indicator is 14 pixels in a 20-high box, so top = (20 - 14) / 2 = 3.
    const int top = (20 - 14) / 2;
    const QColor own = r->palette().color(QPalette::Window);
    QImage img = shot(r);
    QCOMPARE_PX(img, 0, top + 6, QColor(28, 81, 128));
    QCOMPARE_PX(img, 13, top + 13, own);  // outside the circle: the control's colour
    // A smoothing pixel: half the control's colour, half (33, 84, 129).
    QCOMPARE_PX(img, 4, top, QColor(own.red() + 50 * (33 - own.red()) / 100, own.green() + 50 * (84 - own.green()) / 100,
                                     own.blue() + 50 * (129 - own.blue()) / 100));
    r->setChecked(true);
    img = shot(r);
    // The centre of the 14-pixel circle holds the green dot once checked.
    QCOMPARE_PX(img, 6, top + 6, QColor(86, 196, 86));
    hover(r);
    img = shot(r);
    // Under the mouse, the ring near the top of the circle turns orange.
    QCOMPARE_PX(img, 6, top + 1, QColor(248, 179, 48));
  }

  // --- Group boxes ---------------------------------------------------------------------

  void groupBoxHasRoundedFrameAndTitleColour() {
    auto w = window();
    auto* g = new QGroupBox(QStringLiteral("Entidade"), w.get());
    g->setGeometry(10, 10, 150, 60);
    auto* own = new QGroupBox(QStringLiteral("Grupo"), w.get());
    QFont f = w->font();
    f.setBold(true);
    own->setFont(f);
    own->setGeometry(10, 80, 150, 60);
    w->show();
    QImage img = shot(g);
    // The frame colour shows on the left side at (1, 40) and at row 58 near the bottom of the
    // 60-high box.
    QCOMPARE_PX(img, 1, 40, QColor(172, 168, 153));
    QCOMPARE_PX(img, 75, 58, QColor(172, 168, 153));
    // The title colour is present somewhere in the box. The bold-font box below must lack it.
    QVERIFY(hasColor(img, QColor(40, 77, 166)));
    // A group box with a font of its own keeps its font's colour.
    QVERIFY(!hasColor(shot(own), QColor(40, 77, 166)));
    // Disabled, the caption keeps its colour.
    g->setEnabled(false);
    QVERIFY(hasColor(shot(g), QColor(40, 77, 166)));
    // setColor without a colour group sets all groups, so the disabled caption also uses the red
    // WindowText.
    QPalette red = own->palette();
    red.setColor(QPalette::WindowText, QColor(200, 0, 0));
    own->setPalette(red);
    own->setEnabled(false);
    QVERIFY(hasColor(shot(own), QColor(200, 0, 0)));
  }

  // --- Combo boxes and spin buttons -----------------------------------------------------

  void comboBoxArrowButtonStates_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("face");
    QTest::addColumn<QColor>("outline");
    // The normal and hot rows share an outline and differ only in the face colour. The disabled
    // row changes both.
    QTest::newRow("normal") << "normal" << QColor(193, 211, 251) << QColor(165, 185, 231);
    QTest::newRow("hot") << "hot" << QColor(210, 234, 254) << QColor(165, 185, 231);
    QTest::newRow("disabled") << "disabled" << QColor(237, 237, 230) << QColor(229, 229, 219);
  }
  void comboBoxArrowButtonStates() {
    QFETCH(QString, state);
    QFETCH(QColor, face);
    QFETCH(QColor, outline);
    auto w = window();
    auto* c = new QComboBox(w.get());
    c->addItems({QStringLiteral("01 - Janeiro"), QStringLiteral("02 - Fevereiro")});
    c->setGeometry(10, 10, 120, 22);
    w->show();
    // Hovering anywhere over the combo box lights the button, because it is a drop-down list.
    if (state == "hot") hover(c);  // a drop-down list lights its button anywhere over it
    if (state == "disabled") c->setEnabled(false);
    const QImage img = shot(c);
    QCOMPARE_PX(img, 0, 11, kEditBorder);
    QCOMPARE_PX(img, 60, 0, kEditBorder);
    // The button: (120 - 2 - 17, 2) .. (118, 20).
    QCOMPARE_PX(img, 101, 11, outline);
    QCOMPARE_PX(img, 105, 6, face);
    // The arrow's colour is the palette entry clArrow (see changeColorTakesExactKeysOnly).
    // Disabled, it turns grey.
    QCOMPARE_PX(img, 107, 10, state == "disabled" ? QColor(201, 201, 194) : QColor(77, 100, 133));
  }

  void comboBoxPressedWhilePainted() {
    auto w = window();
    auto* c = new QComboBox(w.get());
    c->resize(120, 22);
    // Pressing a real combo box opens its popup, so the pressed state is painted directly from a
    // hand-built option with State_Sunken.
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.rect = QRect(0, 0, 120, 22);
    opt.state |= QStyle::State_Sunken;
    QImage img(120, 22, QImage::Format_RGB32);
    // The image is filled white first, because the style paints only the parts it draws.
    img.fill(Qt::white);
    QPainter p(&img);
    style->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, c);
    p.end();
    QCOMPARE_PX(img, 105, 6, QColor(147, 172, 242));
    QCOMPARE_PX(img, 101, 11, QColor(133, 146, 217));
  }

  void spinButtonsLightOnlyTheHalfUnderTheMouse() {
    auto w = window();
    auto* s = new QSpinBox(w.get());
    s->resize(80, 24);
    // The option is built by hand so that the mouse is over the control while only the up half is
    // marked active.
    QStyleOptionSpinBox opt;
    opt.initFrom(s);
    opt.rect = QRect(0, 0, 80, 24);
    opt.frame = true;
    opt.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    opt.subControls = QStyle::SC_All;
    opt.state |= QStyle::State_MouseOver;
    opt.activeSubControls = QStyle::SC_SpinBoxUp;
    QImage img(80, 24, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    style->drawComplexControl(QStyle::CC_SpinBox, &opt, &p, s);
    p.end();
    const QRect up = style->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, s);
    const QRect down = style->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxDown, s);
    // The two halves adjoin with no gap and no overlap.
    QCOMPARE(up.bottom() + 1, down.top());
    // The up half shows the same hot face as a hot combo button.
    QCOMPARE_PX(img, up.left() + 4, up.top() + 3, QColor(210, 234, 254));
    // The down half shows the same normal face as a combo button at rest.
    QCOMPARE_PX(img, down.left() + 4, down.bottom() - 3, QColor(193, 211, 251));
    QCOMPARE_PX(img, 0, 12, kEditBorder);
  }

  // --- Tabs, status bars, progress bars -----------------------------------------------------

  void pageControlTabsAndPageArea() {
    auto w = window();
    auto* tabs = new QTabWidget(w.get());
    tabs->addTab(new QWidget, QStringLiteral("Gerador"));
    tabs->addTab(new QWidget, QStringLiteral("Erros"));
    tabs->setGeometry(10, 10, 300, 200);
    w->show();
    QApplication::processEvents();
    const QImage img = shot(tabs);
    QTabBar* bar = tabs->tabBar();
    // tabRect is in the bar's coordinates. Translating by the bar's position puts it in the tab
    // widget's, which is what shot(tabs) holds.
    const QRect active = bar->tabRect(0).translated(bar->pos());
    const QRect other = bar->tabRect(1).translated(bar->pos());
    // The active tab: the orange bar along its top; its outline shows at the
    // tab strip's left edge.
    QCOMPARE_PX(img, active.left() + 8, active.top(), QColor(229, 151, 0));
    QCOMPARE_PX(img, active.left(), active.top() + 8, QColor(145, 167, 180));
    QCOMPARE_PX(img, active.left() + 8, active.top() + 1, QColor(249, 183, 59));
    QCOMPARE_PX(img, active.left() + 8, active.top() + 2, QColor(253, 216, 137));
    // Another tab: outline, the tab ring, the light face.
    QCOMPARE_PX(img, other.left() + 8, other.top(), QColor(145, 167, 180));
    QCOMPARE_PX(img, other.left() + 8, other.top() + 1, kWhite);
    QCOMPARE_PX(img, other.left() + 3, other.top() + 8, QColor(244, 244, 238));
    // The page area.
    QCOMPARE_PX(img, 0, 150, QColor(145, 155, 156));
    QCOMPARE_PX(img, 150, 150, QColor(248, 247, 246));
    // A tab under the mouse shows the bar too.
    QStyleOptionTab opt;
    opt.initFrom(bar);
    opt.rect = bar->tabRect(1);
    opt.shape = QTabBar::RoundedNorth;
    opt.state |= QStyle::State_MouseOver;
    QImage hot(bar->size(), QImage::Format_RGB32);
    hot.fill(Qt::white);
    QPainter p(&hot);
    style->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, bar);
    p.end();
    QCOMPARE_PX(hot, opt.rect.left() + 8, opt.rect.top() + 1, QColor(249, 183, 59));

    // A single tab, the active one: its outline shows at both ends of the strip.
    auto* one = new QTabWidget(w.get());
    one->addTab(new QWidget, QStringLiteral("Gerador"));
    one->setGeometry(10, 220, 300, 60);
    one->show();
    QApplication::processEvents();
    const QImage single = shot(one);
    const QRect only = one->tabBar()->geometry();
    QCOMPARE_PX(single, only.left(), only.top() + 8, QColor(145, 167, 180));
    QCOMPARE_PX(single, only.right(), only.top() + 8, QColor(145, 167, 180));
  }

  void statusBarShadingSeparatorsAndGrip() {
    QWidget top;
    top.resize(400, 100);
    auto* bar = new QStatusBar(&top);
    bar->setGeometry(0, 70, 400, 24);
    // Three panels, the first at least 108 wide, place the separator after it far enough from the
    // bar's left edge.
    for (int i = 0; i < 3; ++i) bar->addWidget(new QLabel(QStringLiteral("x"), bar), 0);
    bar->findChildren<QLabel*>()[0]->setMinimumWidth(108);
    top.show();
    QApplication::processEvents();
    const QImage img = shot(bar);
    const QColor c0 = bar->palette().color(QPalette::Window);
    // Moves colour a p percent toward c0, the bar's Window colour, truncating like the style does.
    // For example, border red 149 with c0 red 240 at 38 gives 149 + 38 * 91 / 100 = 149 + 34 =
    // 183.
    auto blend = [&](const QColor& a, int p) {
      return QColor(a.red() + p * (c0.red() - a.red()) / 100, a.green() + p * (c0.green() - a.green()) / 100,
                    a.blue() + p * (c0.blue() - a.blue()) / 100);
    };
    const QColor border(149, 147, 133);
    // The top shading runs border, 38% and 76% down rows 0 to 2.
    QCOMPARE_PX(img, 200, 0, border);
    QCOMPARE_PX(img, 200, 1, blend(border, 38));
    QCOMPARE_PX(img, 200, 2, blend(border, 76));
    // At the bottom the 38% and 76% lines sit at rows 23 and 22. The border line itself would be
    // row 24, outside the 24-high bar.
    QCOMPARE_PX(img, 200, 23, blend(border, 38));  // the outermost line falls below the bar
    QCOMPARE_PX(img, 200, 22, blend(border, 76));
    // A separator after the first panel.
    const QLabel* first = bar->findChildren<QLabel*>()[0];
    // The separator sits two pixels right of the first label: a half-blended line, then a white
    // one beside it.
    const int x = first->geometry().right() + 2;
    QCOMPARE_PX(img, x, 10, blend(border, 50));
    QCOMPARE_PX(img, x + 1, 10, kWhite);
  }

  void sizeGripDotsOnResizableWindows() {
    QWidget top;
    top.resize(300, 100);
    auto* bar = new QStatusBar(&top);
    bar->setGeometry(0, 70, 300, 24);
    bar->setSizeGripEnabled(true);
    top.show();
    QApplication::processEvents();
    auto* grip = bar->findChild<QSizeGrip*>();
    // The grip has to exist and be visible before its dots can be checked.
    QVERIFY(grip && grip->isVisible());
    const QImage img = shot(grip);
    const int W = grip->width(), H = grip->height();
    const QColor c0 = grip->palette().color(QPalette::Window);
    // The dots' shade is the border (149, 147, 133) blended halfway toward the grip's Window
    // colour, with truncating integer steps.
    const QColor c(149 + 50 * (c0.red() - 149) / 100, 147 + 50 * (c0.green() - 147) / 100,
                   133 + 50 * (c0.blue() - 133) / 100);
    // Six dots spaced 4 pixels apart form a triangle in the bottom-right corner: three in the
    // bottom row, two above them, one at the top. Each dot has a white pixel below-right of d and
    // the shade above-left of it.
    for (const QPoint& d : {QPoint(W - 3, H - 3), QPoint(W - 7, H - 3), QPoint(W - 11, H - 3), QPoint(W - 3, H - 7),
                            QPoint(W - 7, H - 7), QPoint(W - 3, H - 11)}) {
      QCOMPARE_PX(img, d.x() + 1, d.y() + 1, kWhite);
      QCOMPARE_PX(img, d.x() - 1, d.y() - 1, c);
    }
  }

  void progressBarFrameAndBar() {
    auto w = window();
    auto* pb = new QProgressBar(w.get());
    pb->setRange(0, 100);
    pb->setValue(50);
    pb->setTextVisible(false);
    pb->setGeometry(10, 10, 200, 20);
    w->show();
    const QImage img = shot(pb);
    // Row 0 is the dark frame and row 1 the ring inside it.
    QCOMPARE_PX(img, 100, 0, QColor(104, 104, 104));
    QCOMPARE_PX(img, 100, 1, QColor(226, 223, 214));
    // At value 50 of 100 the green bar covers about the first half of the 200 columns, so column 4
    // is green while column 180 stays white.
    QCOMPARE_PX(img, 4, 10, QColor(22, 171, 11));
    QCOMPARE_PX(img, 180, 10, kWhite);
  }

  // --- Headers ------------------------------------------------------------------------------

  void gridTitlesMarkTheCurrentColumnAndRow() {
    auto w = window();
    auto* grid = new QTableView(w.get());
    auto* model = new QStandardItemModel(3, 2, grid);
    model->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome")});
    grid->setModel(model);
    grid->setGeometry(0, 0, 300, 150);
    w->show();
    // Row 1, column 1 becomes current, which marks header section 1 and vertical section 1.
    grid->setCurrentIndex(model->index(1, 1));
    QApplication::processEvents();
    QHeaderView* h = grid->horizontalHeader();
    const QImage img = shot(h);
    const int hh = h->height();
    // The checks sit 10 pixels into each section, away from its separator lines.
    const int x0 = h->sectionViewportPosition(0) + 10, x1 = h->sectionViewportPosition(1) + 10;
    // Bottom lines: towards the border colour, or the selected colour for the
    // current column.
    QCOMPARE_PX(img, x0, hh - 3, QColor(214, 212, 201));
    QCOMPARE_PX(img, x1, hh - 1, QColor(230, 152, 3));
    // The section's last column is its separator line.
    QCOMPARE_PX(img, h->sectionViewportPosition(1) + h->sectionSize(1) - 1, 5, QColor(179, 177, 167));
    // Whole-row selection marks no column.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With whole-row selection, column 1's bottom line no longer uses the selected colour.
    QCOMPARE_PX(shot(h), x1, hh - 1, QColor(180, 178, 168));
    // A sorted column: the sort arrow in its title.
    QVERIFY(!hasColor(shot(h), QColor(100, 161, 201)));
    h->setSortIndicatorShown(true);
    h->setSortIndicator(0, Qt::AscendingOrder);
    const QImage sorted = shot(h);
    // The check is cropped to section 0, so the arrow has to be in the sorted column's title.
    QVERIFY(hasColor(sorted.copy(h->sectionViewportPosition(0), 0, h->sectionSize(0), hh), QColor(100, 161, 201)));
    // The indicator column: the chevron on the current row.
    QHeaderView* v = grid->verticalHeader();
    const QImage vi = shot(v);
    // The chevron uses the same colour as the combo arrow and appears only in the current row's
    // section.
    QVERIFY(hasColor(vi.copy(0, v->sectionViewportPosition(1), v->width(), v->sectionSize(1)), QColor(77, 100, 133)));
    QVERIFY(!hasColor(vi.copy(0, v->sectionViewportPosition(0), v->width(), v->sectionSize(0)), QColor(77, 100, 133)));
  }

  // --- Menus --------------------------------------------------------------------------------

  void menuItemsAreWiderAndTaller() {
    auto w = window();
    auto* restyled = new QMenu(w.get());
    auto* plain = new QMenu(w.get());
    // Same as init's value, so the Tag on the plain menu makes it keep the base look and serve as
    // the reference.
    controls::style::TEvXPStyle::instance()->setSkipTag(99);
    plain->setProperty("Tag", 99);
    for (QMenu* m : {restyled, plain}) {
      m->addAction(QStringLiteral("Gerar TXT"));
      m->addSeparator();
      m->addAction(QStringLiteral("Sair"), QKeySequence(QStringLiteral("Ctrl+Q")));
    }
    const QList<QAction*> a = restyled->actions(), b = plain->actions();
    for (int i = 0; i < a.size(); ++i) {
      // Every item, the separator included, is exactly 5 pixels taller than in the base look.
      QCOMPARE(restyled->actionGeometry(a[i]).height(), plain->actionGeometry(b[i]).height() + 5);
    }
    QStyleOptionMenuItem opt;
    opt.initFrom(restyled);
    opt.text = QStringLiteral("Gerar TXT");
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    const QSize base = style->baseStyle()->sizeFromContents(QStyle::CT_MenuItem, &opt, QSize(60, 16), restyled);
    // The restyled menu item is 74 pixels wider and 5 pixels taller than what the base style
    // answers for the same option.
    QCOMPARE(style->sizeFromContents(QStyle::CT_MenuItem, &opt, QSize(60, 16), restyled), base + QSize(74, 5));
    // Menu-bar items keep their size.
    auto* bar = new QMenuBar(w.get());
    QCOMPARE(style->sizeFromContents(QStyle::CT_MenuBarItem, &opt, QSize(60, 16), bar),
             style->baseStyle()->sizeFromContents(QStyle::CT_MenuBarItem, &opt, QSize(60, 16), bar));
  }

  void menuItemPainting_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("expected");
    // The item types are stored as int, because each row carries the type through a QTest column.
    const int normal = QStyleOptionMenuItem::Normal, sep = QStyleOptionMenuItem::Separator;
    QTest::newRow("text area white") << normal << false << false << QPoint(190, 12) << kWhite;
    QTest::newRow("selected frame") << normal << true << false << QPoint(100, 0) << QColor(0, 0, 128);
    QTest::newRow("selected fill") << normal << true << false << QPoint(190, 12) << QColor(255, 238, 194);
    QTest::newRow("checked box") << normal << false << true << QPoint(5, 5) << QColor(255, 192, 111);
    QTest::newRow("checked box selected") << normal << true << true << QPoint(5, 5) << QColor(254, 128, 62);
    QTest::newRow("checked box outline") << normal << false << true << QPoint(3, 12) << QColor(0, 0, 128);
    QTest::newRow("separator line") << sep << false << false << QPoint(100, 12) << QColor(106, 140, 203);
    // Column 29 is still white, so the separator line begins further right.
    QTest::newRow("separator starts 6 right") << sep << false << false << QPoint(29, 12) << kWhite;
  }
  void menuItemPainting() {
    QFETCH(int, type);
    QFETCH(bool, selected);
    QFETCH(bool, checked);
    QFETCH(QPoint, at);
    QFETCH(QColor, expected);
    QMenu menu;
    QStyleOptionMenuItem opt;
    opt.initFrom(&menu);
    opt.rect = QRect(0, 0, 200, 24);
    opt.menuItemType = QStyleOptionMenuItem::MenuItemType(type);
    opt.text = type == QStyleOptionMenuItem::Separator ? QString() : QStringLiteral("Gerar");
    opt.checkType = checked ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
    opt.checked = checked;
    if (selected) opt.state |= QStyle::State_Selected;
    QImage img(200, 24, QImage::Format_RGB32);
    // The image is filled black, so any pixel the style leaves unpainted fails the white and
    // colour checks.
    img.fill(Qt::black);
    QPainter p(&img);
    style->drawControl(QStyle::CE_MenuItem, &opt, &p, &menu);
    p.end();
    QCOMPARE_PX(img, at.x(), at.y(), expected);
    // The image column fades from white to (135, 173, 228) at its right edge.
    if (!selected && !checked && type == QStyleOptionMenuItem::Normal) {
      // The gradient ends are checked with a tolerance of 4 per channel instead of exactly.
      auto within4 = [](const QColor& c, int r, int g, int b) {
        return qAbs(c.red() - r) <= 4 && qAbs(c.green() - g) <= 4 && qAbs(c.blue() - b) <= 4;
      };
      // Left edge of the image column: white.
      QVERIFY(within4(img.pixelColor(0, 12), 255, 255, 255));
      // Column 23, the right edge of the image column: the blue end colour.
      QVERIFY(within4(img.pixelColor(23, 12), 135, 173, 228));
    }
  }

  void disabledMenuImageTurnsGrey() {
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(200, 0, 0));
    QMenu menu;
    QStyleOptionMenuItem opt;
    opt.initFrom(&menu);
    opt.rect = QRect(0, 0, 200, 24);
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    opt.text = QStringLiteral("Imprimir");
    opt.icon = QIcon(QPixmap::fromImage(red));
    opt.state &= ~QStyle::State_Enabled;
    QImage img(200, 24, QImage::Format_RGB32);
    QPainter p(&img);
    style->drawControl(QStyle::CE_MenuItem, &opt, &p, &menu);
    p.end();
    // For the red (200, 0, 0) image the expected grey is the channel mean 200 / 3 = 66 (integer)
    // plus 20, so 86 on every channel.
    QCOMPARE_PX(img, 12, 12, QColor(86, 86, 86));  // 200 / 3 + 20
  }

  void menuBarItems_data() {
    // The state is stored as int in the data and turned back into a QStyle::State in menuBarItems.
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("bottom");  // the gradient's last row
    QTest::newRow("hot-lit") << int(QStyle::State_Selected) << QColor(255, 212, 151);
    QTest::newRow("open") << int(QStyle::State_Selected | QStyle::State_Sunken) << QColor(135, 173, 228);
    QTest::newRow("rest") << 0 << kWhite;
  }
  void menuBarItems() {
    QFETCH(int, state);
    QFETCH(QColor, bottom);
    QMenuBar bar;
    QStyleOptionMenuItem opt;
    opt.initFrom(&bar);
    opt.rect = QRect(0, 0, 60, 20);
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    opt.text = QStringLiteral("Arquivo");
    opt.state |= QStyle::State(state);
    QImage img(60, 20, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    style->drawControl(QStyle::CE_MenuBarItem, &opt, &p, &bar);
    p.end();
    // QVERIFY2 prints the actual colour, because near() alone only reports false.
    QVERIFY2(near(img.pixelColor(58, 18), bottom), qPrintable(rgb(img.pixelColor(58, 18))));
    // Any lit or open item gets a navy frame on its top row; at rest the row stays white.
    QCOMPARE_PX(img, 30, 0, state ? QColor(0, 0, 128) : kWhite);
  }

  void menuBarRestTurnsWhite() {
    auto w = window();
    auto* bar = new QMenuBar(w.get());
    bar->addMenu(QStringLiteral("Arquivo"));
    bar->setGeometry(0, 0, 300, 24);
    w->show();
    const QImage img = shot(bar);
    // Column 290 lies past the only menu, so it shows the bar's own background, not an item.
    QCOMPARE_PX(img, 290, 10, kWhite);
  }

  // --- The Tag rule, the palette, activity -----------------------------------------------------

  void taggedControlAndItsSubtreeKeepTheBaseLook() {
    auto w = window();
    auto* bar = new QFrame(w.get());
    // The Tag on the frame also covers the edit inside it, which has no Tag of its own.
    bar->setProperty("Tag", 99);
    bar->setGeometry(0, 0, 200, 100);
    auto* inner = new QLineEdit(bar);
    inner->setGeometry(10, 10, 120, 22);
    auto* button = new QPushButton(QStringLiteral("Sair"), w.get());
    button->setProperty("Tag", 99);
    button->setGeometry(10, 150, 80, 24);
    auto* plain = new QLineEdit(w.get());
    // A Tag of 0 differs from the skip tag 99, so this edit is restyled.
    plain->setProperty("Tag", 0);
    plain->setGeometry(10, 200, 120, 22);
    w->show();
    QVERIFY(!style->restyles(inner));
    QVERIFY(shot(inner).pixelColor(0, 11) != kEditBorder);
    QVERIFY(shot(button).pixelColor(30, 0) != kBtnBorder);
    QCOMPARE_PX(shot(plain), 0, 11, kEditBorder);
    // SkipTag 0: nothing is skipped, also not controls tagged 0.
    style->setSkipTag(0);
    QCOMPARE_PX(shot(inner), 0, 11, kEditBorder);
    QCOMPARE_PX(shot(button), 30, 0, kBtnBorder);
    QCOMPARE_PX(shot(plain), 0, 11, kEditBorder);
  }

  void changeColorTakesExactKeysOnly() {
    auto w = window();
    auto* c = new QComboBox(w.get());
    c->addItem(QStringLiteral("01 - Janeiro"));
    c->setGeometry(10, 10, 120, 22);
    w->show();
    // The names are case-sensitive: "clarrow" matches no entry, so the arrow keeps (77, 100, 133).
    style->ChangeColor(QStringLiteral("clarrow"), QColor(255, 0, 0));
    QCOMPARE_PX(shot(c), 107, 10, QColor(77, 100, 133));
    style->ChangeColor(QStringLiteral("clArrow"), QColor(255, 0, 0));
    QCOMPARE_PX(shot(c), 107, 10, QColor(255, 0, 0));
    style->ChangeColor(QStringLiteral("clEditBorder"), QColor(0, 0, 255));
    QCOMPARE_PX(shot(c), 0, 11, QColor(0, 0, 255));
    // The palette has 30 named entries. init() resets them for the functions that follow.
    QCOMPARE(controls::style::paletteKeys().size(), 30);
  }

  void windowsCreatedLaterAndInactiveStyle() {
    auto later = window();
    auto* ed = new QLineEdit(later.get());
    ed->setGeometry(10, 10, 120, 22);
    later->show();
    QCOMPARE_PX(shot(ed), 0, 11, kEditBorder);
    // Inactive: windows created from now on keep the base look, the
    // restyled ones stay restyled.
    style->setActive(false);
    auto after = window();
    auto* ed2 = new QLineEdit(after.get());
    ed2->setGeometry(10, 10, 120, 22);
    after->show();
    QVERIFY(shot(ed2).pixelColor(0, 11) != kEditBorder);
    QCOMPARE_PX(shot(ed), 0, 11, kEditBorder);
    style->setActive(true);
    // Turning the style back on restyles ed2 without polishing it again.
    QCOMPARE_PX(shot(ed2), 0, 11, kEditBorder);
  }

  // Whatever polish sets on a widget, unpolish takes back; what the program
  // set itself stays (on kinds the base style leaves alone).
  void unpolishTakesBackWhatPolishSet_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("hoverBefore");
    // Every kind without a preset hover attribute.
    for (const char* k : {"tabbar", "header", "menubar", "button", "combo", "label"})
      QTest::newRow(k) << QString::fromLatin1(k) << false;
    // Kinds where the program set WA_Hover itself beforehand. That setting must survive unpolish.
    for (const char* k : {"tabbar", "header", "menubar", "label"})
      QTest::newRow(qPrintable(QStringLiteral("%1, asked by the program").arg(QLatin1String(k))))
          << QString::fromLatin1(k) << true;
  }
  void unpolishTakesBackWhatPolishSet() {
    QFETCH(QString, kind);
    QFETCH(bool, hoverBefore);
    std::unique_ptr<QWidget> w;
    // Each widget is created without a parent, so only the local style below polishes it.
    if (kind == QLatin1String("tabbar")) w = std::make_unique<QTabBar>();
    else if (kind == QLatin1String("header")) w = std::make_unique<QHeaderView>(Qt::Horizontal);
    else if (kind == QLatin1String("menubar")) w = std::make_unique<QMenuBar>();
    else if (kind == QLatin1String("button")) w = std::make_unique<QPushButton>();
    else if (kind == QLatin1String("combo")) w = std::make_unique<QComboBox>();
    else w = std::make_unique<QLabel>();
    w->setAttribute(Qt::WA_Hover, hoverBefore);
    // A separate style object that is not installed. polish and unpolish are called on it
    // directly.
    TEvXPStyle own;
    own.polish(w.get());
    // The kinds with parts that light up under the mouse hear of its moves.
    QCOMPARE(w->testAttribute(Qt::WA_Hover), kind != QLatin1String("label") || hoverBefore);
    own.unpolish(w.get());
    // After unpolish the attribute is back to its value before polish, whoever set it.
    QCOMPARE(w->testAttribute(Qt::WA_Hover), hoverBefore);
  }

  // A window created while the style is inactive keeps the base look; once
  // the style is taken off it, the mark goes with it.
  void unpolishTakesBackTheBaseLookMark() {
    TEvXPStyle own;
    own.setActive(false);
    QWidget win;
    // Polishing while inactive marks the window as keeping the base look.
    own.polish(&win);
    QVERIFY(!own.restyles(&win));
    own.unpolish(&win);
    // After unpolish the window answers restyled although this style is still inactive, so
    // restyles does not read the activity flag itself.
    QVERIFY(own.restyles(&win));
  }

  void aFailingPaintFallsBackToTheBaseLook() {
    int base = 0;
    // A std::runtime_error thrown by the restyled painting runs the fallback exactly once and
    // answers false.
    QVERIFY(!controls::style::paintOrFallBack([] { throw std::runtime_error("no device"); }, [&] { ++base; }));
    QCOMPARE(base, 1);
    // When nothing is thrown the fallback does not run, and the answer is true.
    QVERIFY(controls::style::paintOrFallBack([] {}, [&] { ++base; }));
    QCOMPARE(base, 1);
    // Nothing leaves the fallback either.
    QVERIFY(!controls::style::paintOrFallBack([] { throw 1; }, [] { throw 2; }));
  }

  // Rectangles exclude their right and bottom edges, lines their end point.
  void drawingHelperEdges() {
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      controls::style::Gdi g(p);
      g.setPen(Qt::black);
      g.setBrush(Qt::red);
      // The rectangle is given as left, top, right, bottom with the right and bottom edges
      // excluded. The pen outlines it and the brush fills the inside at (3, 3), while (6, 3) and
      // (3, 5) stay white.
      g.rectangle({2, 2, 6, 5});  // columns 2..5, rows 2..4
      // The end point is excluded, so (3, 8) is black and (4, 8) stays white.
      g.line(0, 8, 4, 8);         // columns 0..3
      // frame3D draws the top and left lines in blue and the bottom and right lines in green. The
      // corners at (9, 0) and (7, 2) go green, and the inside at (8, 1) stays white.
      g.frame3D({7, 0, 10, 3}, Qt::blue, Qt::green);
    }
    QCOMPARE_PX(img, 2, 2, QColor(Qt::black));
    QCOMPARE_PX(img, 5, 4, QColor(Qt::black));
    QCOMPARE_PX(img, 3, 3, QColor(Qt::red));
    QCOMPARE_PX(img, 6, 3, kWhite);
    QCOMPARE_PX(img, 3, 5, kWhite);
    QCOMPARE_PX(img, 3, 8, QColor(Qt::black));
    QCOMPARE_PX(img, 4, 8, kWhite);
    QCOMPARE_PX(img, 7, 0, QColor(Qt::blue));   // top-left lines
    QCOMPARE_PX(img, 9, 0, QColor(Qt::green));  // the bottom-right colour wins at the shared corners
    QCOMPARE_PX(img, 7, 2, QColor(Qt::green));
    QCOMPARE_PX(img, 8, 1, kWhite);
  }

  void indicatorSizes() {
    QCheckBox c;
    QRadioButton r;
    // The 13-pixel check box and 14-pixel radio indicators underlie the top offsets computed in
    // checkBoxStates and radioButtonUsesTheStrip.
    QCOMPARE(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &c), 13);
    QCOMPARE(style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &c), 13);
    QCOMPARE(style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &r), 14);
    QCOMPARE(style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, &r), 14);
  }
};

// QTEST_MAIN creates the QApplication before the test object, which Create needs in order to
// install the application style.
QTEST_MAIN(StyleTest)
#include "StyleTest.moc"
