// Whether a clerk can read what the windows show: for every window of the
// program and every kind of control in each state (normal, under the mouse,
// pressed, focused, disabled), a picture of the control is taken with its
// caption or value and once more without it; the pixels that differ are the
// caption's, and the contrast (relative luminance ratio) between the
// strongest of them and what lies behind it must be at least 3:1. Where the
// look itself fixes colours below that, the place is listed in `kFixedLow`
// and its ratio only reported. The pictures of each window in each state are
// written to pictures/contrast/ of the build folder for a person to look at.
//
// Besides, one check per fault mended: the side bar's flat buttons keep
// their background under the mouse, disabled values are drawn in grey text
// on the control's own colour, the generation window's bars are teal, the
// edit menu has a frame, the group lookup's title fits, the progress caption
// ends in an ellipsis, the calendar's step buttons show their arrows, and the
// configuration window's renumbering bar keeps its percent readable (4.5:1)
// over both ends of its fill, and its busy text over the bar and its block.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <memory>

#include "app/data/ConfigDataModule.h"
#include "app/lookups/EntityLookup.h"
#include "app/lookups/GroupLookup.h"
#include "app/ui/FormState.h"
#include "app/ui/PartsBar.h"
#include "app/windows/ConfigWindow.h"
#include "app/windows/MainWindow.h"
#include "app/tests/qt/DemoWindowModules.h"
#include "controls/dateedit/DateEditCalendar.h"
#include "controls/dateedit/DateEdit.h"
#include "controls/style/Restyler.h"
#include "database/Fixtures.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/testing/Waits.h"
#include "app/data/GenerationDataModule.h"
#include "app/windows/GenerationWindow.h"
#include "app/tests/qt/WindowControls.h"
#include "platform/testing/Waits.h"

using platform::testing::waitForWindowActive;
using platform::testing::waitForWindowExposed;
using platform::testing::waitUntil;

#ifndef PICTURE_DIR
#define PICTURE_DIR "pictures"
#endif

using xmlgen::testing::ctl;

namespace {

// --- Contrast -------------------------------------------------------------------

double channel(int v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c) { return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c)); }

double ratio(QRgb a, QRgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Reading {
  double ratio = 1.0;  // 1: the caption cannot be seen at all
  QRgb text = 0, back = 0;
  int pixels = 0;      // how many pixels the caption changed
};

// The caption's pixels: where `with` and `without` differ; its contrast is
// that of the pixel that stands out most from what is behind it.
Reading compare(const QImage& with, const QImage& without) {
  Reading r;
  if (with.isNull() && without.isNull()) {
    r.ratio = -1;  // nothing of the control can be seen
    return r;
  }
  if (with.size() != without.size()) return r;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x) {
      const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
      const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
      if (d < 24) continue;
      ++r.pixels;
      const double q = ratio(a, b);
      if (q > r.ratio) {
        r.ratio = q;
        r.text = a;
        r.back = b;
      }
    }
  return r;
}

QString rgb(QRgb c) { return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

// The control as it shows inside its window (the window's painting behind
// it), brought into view first when it lies in a scrolled area; only the
// part of it that can be seen.
QImage shot(QWidget* w) {
  for (QWidget* a = w->parentWidget(); a; a = a->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(a)) area->ensureWidgetVisible(w, 0, 0);
  QApplication::processEvents();
  QWidget* top = w->window();
  const QRect seen = w->visibleRegion().boundingRect();
  if (seen.isEmpty()) return QImage();
  const QRect r(w->mapTo(top, seen.topLeft()), seen.size());
  return top->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
}

// Takes the caption or value off a control for one picture and puts it back;
// the control keeps its size meanwhile. Null when the control shows no text.
using Blank = std::function<void(bool off)>;

Blank blankFor(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (b->text().isEmpty()) return {};
    if (auto* t = qobject_cast<QToolButton*>(w); t && t->arrowType() != Qt::NoArrow) return {};
    const QString text = b->text();
    return [b, text](bool off) { b->setText(off ? QString() : text); };
  }
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // An empty masked edit (a date edit without a date) holds only the mask's
    // separators and shows nothing.
    static const QRegularExpression anyValue(QStringLiteral("[\\p{L}\\p{N}]"));
    if (!e->text().contains(anyValue)) return {};
    const QLineEdit::EchoMode mode = e->echoMode();
    return [e, mode](bool off) { e->setEchoMode(off ? QLineEdit::NoEcho : mode); };
  }
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    if (c->isEditable() || c->currentIndex() < 0 || c->currentText().isEmpty()) return {};
    const int i = c->currentIndex();
    const QString text = c->itemText(i);
    return [c, i, text](bool off) {
      const QSignalBlocker b1(c), b2(c->model());
      c->setItemText(i, off ? QString() : text);
      c->update();
    };
  }
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->text().trimmed().isEmpty()) return {};
    const QString text = l->text();
    return [l, text](bool off) { l->setText(off ? QString() : text); };
  }
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    if (g->title().isEmpty()) return {};
    const QString text = g->title();
    return [g, text](bool off) { g->setTitle(off ? QString() : text); };
  }
  return {};
}

// The captions of a control, each with its own way off: one for most
// controls; every tab of a tab bar; every title and cell of a list in
// columns (drawn for a moment in a transparent colour, so that nothing moves).
QList<std::pair<QString, Blank>> captionsOf(QWidget* w) {
  QList<std::pair<QString, Blank>> out;
  if (auto* bar = qobject_cast<QTabBar*>(w)) {
    for (int i = 0; i < bar->count(); ++i) {
      if (!bar->isTabVisible(i) || bar->tabText(i).isEmpty()) continue;
      const QColor own = bar->tabTextColor(i);
      out.push_back({QStringLiteral("tab ") + bar->tabText(i), [bar, i, own](bool off) {
                       bar->setTabTextColor(i, off ? QColor(Qt::transparent) : own);
                     }});
    }
    return out;
  }
  if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    QTreeWidgetItem* head = tree->headerItem();
    for (int c = 0; c < tree->columnCount(); ++c) {
      if (head->text(c).isEmpty() || tree->isColumnHidden(c)) continue;
      const QBrush own = head->foreground(c);
      out.push_back({QStringLiteral("title ") + head->text(c), [head, c, own](bool off) {
                       head->setForeground(c, off ? QBrush(Qt::transparent) : own);
                     }});
    }
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
      for (int c = 0; c < tree->columnCount(); ++c) {
        QTreeWidgetItem* item = tree->topLevelItem(r);
        if (item->text(c).isEmpty()) continue;
        const QBrush own = item->foreground(c);
        out.push_back({QStringLiteral("cell %1,%2").arg(r).arg(c), [item, c, own](bool off) {
                         item->setForeground(c, off ? QBrush(Qt::transparent) : own);
                       }});
      }
    return out;
  }
  if (Blank b = blankFor(w)) out.push_back({QString(), b});
  return out;
}

Reading measure(QWidget* w, const Blank& blank) {
  const QSize min = w->minimumSize(), max = w->maximumSize();
  w->setFixedSize(w->size());
  // A button's picture is taken off for both pictures: only the caption differs.
  auto* b = qobject_cast<QAbstractButton*>(w);
  const QIcon icon = b ? b->icon() : QIcon();
  if (b) b->setIcon(QIcon());
  const QImage with = shot(w);
  blank(true);
  const QImage without = shot(w);
  blank(false);
  if (b) b->setIcon(icon);
  w->setMinimumSize(min);
  w->setMaximumSize(max);
  return compare(with, without);
}

// Places where the look's own colours give less than 3:1, by control kind
// and state: a disabled button's caption in "clBtnGrayText" on the button's
// face, and the calendar's caption bar while another window is active.
bool fixedLow(QWidget* w, const QString& state) {
  if (w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("PanMonth")) return true;
  if (state == QLatin1String("disabled") && (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w))) {
    auto* style = controls::style::TEvXPStyle::instance();
    return style && style->restyles(w) && !w->inherits("app::RzBitBtn");
  }
  return false;
}

}  // namespace

class ContrastTest : public QObject, private xmlgen::testing::DemoWindowModules {
  Q_OBJECT

  std::unique_ptr<app::TFrmPrincipalRA2018> principal;
  QString pasta;
  QStringList falhas, abaixoFixo;
  int medidas = 0;

  void saveWindow(QWidget* w, const QString& name) {
    QApplication::processEvents();
    QVERIFY2(w->window()->grab().save(pasta + name + QStringLiteral(".png")), qPrintable(name));
  }

  // Every control of `root` with a caption or value, in every state.
  void checkControls(QWidget* root, const QString& window) {
    QApplication::processEvents();
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
      if (!w->isVisible() || w->width() < 4 || w->height() < 4) continue;
      const QList<std::pair<QString, Blank>> captions = captionsOf(w);
      if (captions.isEmpty()) continue;
      const bool wasEnabled = w->isEnabled();
      const QString name = window + QLatin1Char('/') +
                           (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
      for (const QString& state : {QStringLiteral("normal"), QStringLiteral("hot"), QStringLiteral("pressed"),
                                   QStringLiteral("focused"), QStringLiteral("disabled")}) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (state == QLatin1String("pressed") && !button) continue;
        if (state == QLatin1String("focused") && w->focusPolicy() == Qt::NoFocus) continue;
        if (state == QLatin1String("disabled") && !wasEnabled) continue;
        if (state != QLatin1String("disabled") && !wasEnabled && state != QLatin1String("normal")) continue;
        if (state == QLatin1String("hot")) w->setAttribute(Qt::WA_UnderMouse, true);
        if (state == QLatin1String("pressed")) button->setDown(true);
        if (state == QLatin1String("focused")) {
          w->setFocus(Qt::OtherFocusReason);
          QApplication::processEvents();
        }
        if (state == QLatin1String("disabled")) w->setEnabled(false);
        w->update();
        QList<std::pair<QString, Reading>> readings;
        for (const auto& [part, blank] : captions) readings.push_back({part, measure(w, blank)});
        medidas += int(readings.size());
        if (state == QLatin1String("hot")) w->setAttribute(Qt::WA_UnderMouse, false);
        if (state == QLatin1String("pressed")) button->setDown(false);
        if (state == QLatin1String("disabled")) w->setEnabled(true);
        if (state == QLatin1String("focused")) w->window()->setFocus(Qt::OtherFocusReason);
        w->update();
        for (const auto& [part, r] : readings) {
          const QString line = QStringLiteral("%1%2 [%3]: %4 %5 on %6")
                                   .arg(name, part.isEmpty() ? QString() : QLatin1Char(' ') + part, state)
                                   .arg(r.ratio, 0, 'f', 2)
                                   .arg(rgb(r.text), rgb(r.back));
          if (r.ratio >= 3.0 || r.ratio < 0) continue;
          (fixedLow(w, state) ? abaixoFixo : falhas) << line;
        }
      }
    }
  }

  // The configuration window shown on its renumbering page, and the bar the
  // renumbering runs; null when the window or the bar does not show.
  app::PartsBar* renumberingBar(app::TFrmConfig& w) {
    w.resize(1000, 650);
    w.show();
    if (!waitForWindowExposed(&w)) return nullptr;
    ctl<QTabWidget>(&w, "RzPageControl1")->setCurrentWidget(ctl<QWidget>(&w, "TabSheet1"));
    auto* bar = ctl<app::PartsBar>(&w, "ProgTotal");
    return waitUntil([bar] { return bar->isVisible(); }) ? bar : nullptr;
  }

 private slots:
  void initTestCase() {
    // Captions drawn without smoothing: every pixel of a caption is then in
    // the caption's own colour, however thin its strokes.
    QFont plain = QApplication::font();
    plain.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(plain);
    pasta = QStringLiteral(PICTURE_DIR "/contrast/");
    QVERIFY(QDir().mkpath(pasta));
    criaModulos();
    principal = std::make_unique<app::TFrmPrincipalRA2018>(
        conexao, *qrCliente, ambiente());
    principal->setWindowState(Qt::WindowNoState);
    principal->resize(1044, 721);
    principal->show();
    principal->activateWindow();
    QVERIFY(waitForWindowActive(principal.get()));
  }

  void cleanupTestCase() {
    principal.reset();
  }

  // 1: a flat speed button of the side bar keeps the bar's colour under the
  // mouse and when pressed, and its white caption stays readable; disabled,
  // it looks disabled.
  void sideBarButtons() {
    for (QToolButton* b : {ctl<QToolButton>(&*principal, "btnGerar"), ctl<QToolButton>(&*principal, "btnConfig"), ctl<QToolButton>(&*principal, "spSair")}) {
      const Blank blank = blankFor(b);
      const Reading normal = measure(b, blank);
      b->setAttribute(Qt::WA_UnderMouse, true);
      const Reading hot = measure(b, blank);
      b->setDown(true);
      const Reading pressed = measure(b, blank);
      b->setDown(false);
      b->setAttribute(Qt::WA_UnderMouse, false);
      b->setEnabled(false);
      const Reading off = measure(b, blank);
      b->setEnabled(true);
      const QString n = b->objectName();
      QVERIFY2(normal.ratio >= 3.0, qPrintable(n));
      QVERIFY2(hot.ratio >= 3.0, qPrintable(n + QStringLiteral(" under the mouse: ") + QString::number(hot.ratio)));
      QVERIFY2(pressed.ratio >= 3.0, qPrintable(n + QStringLiteral(" pressed: ") + QString::number(pressed.ratio)));
      QVERIFY2(off.ratio >= 3.0, qPrintable(n + QStringLiteral(" disabled: ") + QString::number(off.ratio)));
      // The face behind the caption stays the bar's colour (dark), never white.
      QVERIFY2(luminance(hot.back) < 0.3 && luminance(pressed.back) < 0.3,
               qPrintable(n + QStringLiteral(" face ") + rgb(hot.back) + QLatin1Char(' ') + rgb(pressed.back)));
      // Disabled, the caption is visibly not the enabled white.
      QVERIFY2(luminance(off.text) < luminance(normal.text) - 0.2,
               qPrintable(n + QStringLiteral(" disabled caption ") + rgb(off.text) + QStringLiteral(" vs ") +
                          rgb(normal.text)));
    }
    // For a person: the side bar with its buttons off, and under the mouse.
    for (QToolButton* b : {ctl<QToolButton>(&*principal, "btnGerar"), ctl<QToolButton>(&*principal, "btnConfig"), ctl<QToolButton>(&*principal, "spSair")}) b->setEnabled(false);
    saveWindow(principal.get(), QStringLiteral("principal-comandos-desligados"));
    for (QToolButton* b : {ctl<QToolButton>(&*principal, "btnGerar"), ctl<QToolButton>(&*principal, "btnConfig"), ctl<QToolButton>(&*principal, "spSair")}) b->setEnabled(true);
    ctl<QToolButton>(&*principal, "btnGerar")->setAttribute(Qt::WA_UnderMouse, true);
    ctl<QToolButton>(&*principal, "btnGerar")->update();
    saveWindow(principal.get(), QStringLiteral("principal-sob-mouse"));
    ctl<QToolButton>(&*principal, "btnGerar")->setAttribute(Qt::WA_UnderMouse, false);
  }

  // 2: disabled edits, combos and date edits show their values in the
  // system's grey text on their own colour.
  void disabledValues() {
    QWidget form;
    auto* lay = new QVBoxLayout(&form);
    auto* edit = new QLineEdit(QStringLiteral("JOÃO DA SILVA"), &form);
    auto* combo = new QComboBox(&form);
    combo->addItem(QStringLiteral("ORDENADOR DE DESPESA"));
    auto* date = new controls::dateedit::TEvDBDateEdit(&form);
    date->setText(QStringLiteral("01/02/2024"));
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo), static_cast<QWidget*>(date)}) {
      lay->addWidget(w);
      QPalette p = w->palette();
      p.setColor(QPalette::Base, Funcoes::kCorNavegacao);
      w->setPalette(p);
      w->setEnabled(false);
    }
    form.show();
    QVERIFY(waitForWindowExposed(&form));
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo), static_cast<QWidget*>(date)}) {
      const Reading r = measure(w, blankFor(w));
      const QString n = QString::fromLatin1(w->metaObject()->className());
      QVERIFY2(r.ratio >= 3.0, qPrintable(n + QLatin1Char(' ') + QString::number(r.ratio)));
      QCOMPARE(QColor(r.back), Funcoes::kCorNavegacao);
      QCOMPARE(QColor(r.text), QColor(128, 128, 128));
    }
  }

  // 3: the generation window's bars are filled with the teal gradient, both
  // of them outside the restyling.
  void generationBars() {
    app::TfrmGeraArquivoXML w(modulos());
    w.resize(1000, 650);
    w.show();
    QVERIFY(waitForWindowExposed(&w));
    auto* style = controls::style::TEvXPStyle::instance();
    for (auto* bar : {w.findChild<app::PartsBar*>(QStringLiteral("GParte")), w.findChild<app::PartsBar*>(QStringLiteral("GTodos"))}) {
      QVERIFY(bar);
      bar->setTotalParts(2);
      bar->setPartsComplete(1);
      const QImage img = shot(bar);
      const QRgb c = img.pixel(img.width() / 4, img.height() / 2);
      // Teal: no red to speak of, green and blue alike.
      QVERIFY2(qRed(c) < 90 && std::abs(qGreen(c) - qBlue(c)) < 12 && qGreen(c) > 60,
               qPrintable(bar->objectName() + QLatin1Char(' ') + rgb(c)));
      const QRgb empty = img.pixel(img.width() * 3 / 4, img.height() / 2);
      QCOMPARE(QColor(empty), QColor(255, 255, 255));
      QVERIFY(style);
      bar->setTotalParts(0);
    }
  }

  // 4: the edit's context menu sits in a one-pixel frame.
  void contextMenuFrame() {
    QLineEdit ed(QStringLiteral("texto"));
    std::unique_ptr<QMenu> menu(ed.createStandardContextMenu());
    menu->adjustSize();
    const QImage img = menu->grab().toImage();
    const QRgb corner = img.pixel(0, img.height() / 2), top = img.pixel(img.width() / 2, 0);
    QVERIFY2(luminance(corner) < 0.6 && luminance(top) < 0.6, qPrintable(rgb(corner) + rgb(top)));
    QVERIFY(img.pixel(img.width() - 1, img.height() / 2) == corner);
    QVERIFY(img.pixel(img.width() / 2, img.height() - 1) == corner);
  }

  // 5: the group lookup's whole title shows; the generation window has no
  // stray "..." label and cuts a long progress caption with an ellipsis.
  void captionsFit() {
    app::TFLocalizaEmpGrupo grupos(nullptr, conexao);
    grupos.show();
    QVERIFY(waitForWindowExposed(&grupos));
    // The white title ends before the right edge of the window: none of its
    // pixels in the last columns.
    {
      const QImage img = grupos.grab().toImage();
      const QRect t = xmlgen::testing::ctl<QLabel>(&grupos, "PnTitulo")->geometry();
      int cut = 0;
      for (int y = t.top(); y <= t.bottom(); ++y)
        for (int x = img.width() - 3; x < img.width(); ++x)
          if (luminance(img.pixel(x, y)) > 0.8) ++cut;
      QVERIFY2(cut == 0, qPrintable(QString::number(cut)));
    }

    app::TfrmGeraArquivoXML w(modulos());
    w.resize(600, 500);
    w.show();
    QVERIFY(waitForWindowExposed(&w));
    for (QLabel* l : w.findChildren<QLabel*>())
      QVERIFY2(!l->isVisible() || l->text().trimmed() != QLatin1String("..."), qPrintable(l->objectName()));
    const QString longo = QStringLiteral("ATENÇÃO: OCORREU ERRO AO GERAR O ARQUIVO: ") + QString(80, QLatin1Char('X'));
    const int largura = w.width();
    w.setCaption(longo);
    QApplication::processEvents();
    QCOMPARE(w.caption(), longo);  // the text stays whole
    QCOMPARE(w.width(), largura);  // and does not widen the window
    QLabel* lblArq = w.findChild<QLabel*>(QStringLiteral("lblArq"));
    QVERIFY(lblArq);
    // The right end of the caption shows the ellipsis's dots: pixels of the
    // caption's colour in its last few columns, none cut in half at the edge.
    const QImage img = shot(lblArq);
    const QString shown = lblArq->fontMetrics().elidedText(longo, Qt::ElideRight, lblArq->contentsRect().width());
    QVERIFY(shown.endsWith(QChar(0x2026)));
    const int end = lblArq->contentsRect().left() + lblArq->fontMetrics().horizontalAdvance(shown);
    bool inkNearEnd = false, inkAtEdge = false;
    for (int y = 0; y < img.height(); ++y) {
      for (int x = std::max(0, end - 12); x < std::min(img.width(), end); ++x)
        if (luminance(img.pixel(x, y)) < 0.3) inkNearEnd = true;
      for (int x = end + 2; x < img.width(); ++x)
        if (luminance(img.pixel(x, y)) < 0.3) inkAtEdge = true;
    }
    QVERIFY(inkNearEnd);
    QVERIFY(!inkAtEdge);
  }

  // 9: the calendar's two step buttons show their arrows, at rest and under
  // the mouse.
  void calendarArrows() {
    auto* cal = controls::dateedit::TFrmDBDateEdCal::Instance();
    cal->setActiveDate(QDate(2024, 3, 15));
    cal->FillMonth();
    cal->show();
    QVERIFY(waitForWindowExposed(cal));
    for (const char* name : {"UpDownMonthPrev", "UpDownMonthNext"}) {
      auto* b = cal->findChild<QToolButton*>(QString::fromLatin1(name));
      QVERIFY(b);
      for (bool hot : {false, true}) {
        b->setAttribute(Qt::WA_UnderMouse, hot);
        b->update();
        const QImage img = shot(b);
        // The chevron: pixels in the arrow colour ("clArrow") in the middle.
        int arrow = 0;
        for (int y = 2; y < img.height() - 2; ++y)
          for (int x = 2; x < img.width() - 2; ++x)
            if (ratio(img.pixel(x, y), qRgb(77, 100, 133)) < 1.2) ++arrow;
        QVERIFY2(arrow >= 5, qPrintable(QString::fromLatin1(name) + (hot ? " hot " : " ") + QString::number(arrow)));
      }
      b->setAttribute(Qt::WA_UnderMouse, false);
    }
    saveWindow(cal, QStringLiteral("calendario"));
    cal->close();
  }

  // 10: the configuration window's renumbering bar (teal text, a
  // teal-to-black fill) at every percent: each pixel of its percent text
  // stands out at least 4.5:1 from the bar under it, over the fill's teal
  // start and its black end alike, and over the empty part the text keeps
  // the bar's teal. Where the glyphs lie is read from the same text drawn on
  // the empty bar, so that a glyph drawn in the very colour under it counts
  // as unreadable rather than as absent. Pictures at 25, 50 and 90%.
  void renumberingBarText() {
    app::TFrmConfig w(nullptr, dmConfig.get());
    auto* bar = renumberingBar(w);
    QVERIFY(bar);
    const QString formato = bar->format();
    bar->setTotalParts(100);
    struct Pior {
      double ratio = 99;
      QRgb text = 0, back = 0;
      int pct = -1;
    } vazia, cheia;
    QStringList erros;
    for (int pct = 0; pct <= 100; ++pct) {
      bar->setPartsComplete(pct);
      const QString texto = bar->text();
      const QImage with = shot(bar);
      bar->setTextVisible(false);
      const QImage without = shot(bar);
      bar->setPartsComplete(0);
      bar->setFormat(texto);
      const QImage empty = shot(bar);
      bar->setTextVisible(true);
      const QImage glyphs = shot(bar);
      bar->setFormat(formato);
      QVERIFY(with.size() == without.size() && with.size() == empty.size() && with.size() == glyphs.size());
      if (pct == 25 || pct == 50 || pct == 90)
        QVERIFY(with.save(pasta + QStringLiteral("numeracao-%1.png").arg(pct)));
      bool anyGlyph = false;
      for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
          if (glyphs.pixel(x, y) == empty.pixel(x, y)) continue;
          anyGlyph = true;
          const bool overFill = without.pixel(x, y) != empty.pixel(x, y);
          const double q = ratio(with.pixel(x, y), without.pixel(x, y));
          Pior& pior = overFill ? cheia : vazia;
          if (q < pior.ratio) pior = {q, with.pixel(x, y), without.pixel(x, y), pct};
          const QString onde = QStringLiteral("%1% at (%2,%3): %4 on %5")
                                   .arg(pct).arg(x).arg(y).arg(rgb(with.pixel(x, y)), rgb(without.pixel(x, y)));
          if (q < 4.5) erros << onde + QStringLiteral(" %1:1").arg(q, 0, 'f', 2);
          if (!overFill && with.pixel(x, y) != glyphs.pixel(x, y))
            erros << onde + QStringLiteral(", not the text's colour over the empty bar ") + rgb(glyphs.pixel(x, y));
        }
      QVERIFY2(anyGlyph, qPrintable(texto));
    }
    bar->setTotalParts(0);
    qInfo("renumbering bar, lowest contrast over the empty part: %.2f:1, %s on %s at %d%%", vazia.ratio,
          qPrintable(rgb(vazia.text)), qPrintable(rgb(vazia.back)), vazia.pct);
    qInfo("renumbering bar, lowest contrast over the fill: %.2f:1, %s on %s at %d%%", cheia.ratio,
          qPrintable(rgb(cheia.text)), qPrintable(rgb(cheia.back)), cheia.pct);
    // Both parts of the bar were under the text at some percent.
    QVERIFY(vazia.pct >= 0 && cheia.pct >= 0);
    // The first pixels wrong say enough.
    QVERIFY2(erros.isEmpty(), qPrintable(QStringLiteral("%1 pixels, among them:\n").arg(erros.size()) +
                                         erros.mid(0, 20).join(QLatin1Char('\n'))));
  }

  // 11: the same bar while the month's lines are read, before the entries
  // are counted: a busy bar whose block (the bar's teal-to-black fill seen
  // through it) runs under its text. Every pixel of the text stands out at
  // least 4.5:1 from what lies under it, the empty bar or the block, at every
  // place the block takes under the text. Each picture is paired with one
  // taken at once without the text; a pair whose block moved between the
  // two is taken again. A picture with the block under the text.
  void renumberingBarBusyText() {
    app::TFrmConfig w(nullptr, dmConfig.get());
    auto* bar = renumberingBar(w);
    QVERIFY(bar);
    const QString texto = QStringLiteral("Lendo os lançamentos do mês…");
    const QRect zona = QFontMetrics(bar->font()).boundingRect(bar->rect(), Qt::AlignCenter, texto).adjusted(-2, -2, 2, 2);
    double piorVazia = 99, piorBloco = 99;
    int comBloco = 0, semBloco = 0;
    bool salva = false;
    QStringList erros;
    QElapsedTimer relogio;
    relogio.start();
    // The block crosses the whole bar in a few seconds.
    while (relogio.elapsed() < 8000) {
      bar->setBusy(texto);
      const QImage with = shot(bar);
      bar->setBusy(QString());
      const QImage without = shot(bar);
      QVERIFY(with.size() == without.size());
      bool moveu = false;
      for (int y = 0; y < with.height() && !moveu; ++y)
        for (int x = 0; x < with.width() && !moveu; ++x)
          if (!zona.contains(x, y) && with.pixel(x, y) != without.pixel(x, y)) moveu = true;
      if (moveu) continue;
      bool sobreBloco = false, sobreVazia = false;
      for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
          if (with.pixel(x, y) == without.pixel(x, y)) continue;
          // Under the block the bar is teal to black; the empty bar is light.
          const bool bloco = luminance(without.pixel(x, y)) < 0.3;
          const double q = ratio(with.pixel(x, y), without.pixel(x, y));
          (bloco ? sobreBloco : sobreVazia) = true;
          double& pior = bloco ? piorBloco : piorVazia;
          pior = std::min(pior, q);
          if (q < 4.5)
            erros << QStringLiteral("(%1,%2): %3 on %4 %5:1")
                         .arg(x).arg(y).arg(rgb(with.pixel(x, y)), rgb(without.pixel(x, y)))
                         .arg(q, 0, 'f', 2);
        }
      if (sobreBloco) ++comBloco;
      if (sobreVazia) ++semBloco;
      if (sobreBloco && sobreVazia && !salva) salva = with.save(pasta + QStringLiteral("numeracao-ocupada.png"));
      QTest::qWait(60);
    }
    bar->setTotalParts(0);
    QVERIFY(!bar->busy());
    qInfo("renumbering busy bar, lowest contrast over the empty part: %.2f:1, over the block: %.2f:1 (%d and %d pictures)",
          piorVazia, piorBloco, semBloco, comBloco);
    QVERIFY(comBloco > 0 && semBloco > 0);
    QVERIFY(salva);
    QVERIFY2(erros.isEmpty(), qPrintable(QStringLiteral("%1 pixels, among them:\n").arg(erros.size()) +
                                         erros.mid(0, 20).join(QLatin1Char('\n'))));
  }

  // Every window, every control with a caption or value, every state.
  void everyWindow() {
    saveWindow(principal.get(), QStringLiteral("principal"));
    checkControls(principal.get(), QStringLiteral("principal"));

    principal->btnGerarClick();
    const QMdiSubWindow* sub = principal->filhaAtiva();
    QVERIFY(sub);
    if (auto* gerar = qobject_cast<app::TfrmGeraArquivoXML*>(sub->widget())) {
      // A row of the status list, as a run leaves it.
      const int row = gerar->addStatusRow(QStringLiteral("Lancamento"));
      gerar->setStatusColumns(row, {QStringLiteral("120"), QStringLiteral("01/03/2024"), QStringLiteral("14 KB"),
                                    QStringLiteral("/root/XML/Lancamento.xml")});
      gerar->setStatusImage(row, app::TfrmGeraArquivoXML::ImgSucesso);
    }
    saveWindow(principal.get(), QStringLiteral("gerar"));
    checkControls(sub->widget(), QStringLiteral("gerar"));

    principal->btnConfigClick();
    sub = principal->filhaAtiva();
    QVERIFY(sub);
    auto* config = qobject_cast<app::TFrmConfig*>(sub->widget());
    QVERIFY(config);
    // The responsible persons' page as well, a record shown for viewing.
    ctl<QTabWidget>(&*config, "RzPageControl1")->setTabVisible(ctl<QTabWidget>(&*config, "RzPageControl1")->indexOf(ctl<QWidget>(&*config, "tsResponsavel")), true);
    for (int i = 0; i < ctl<QTabWidget>(&*config, "RzPageControl1")->count(); ++i) {
      if (!ctl<QTabWidget>(&*config, "RzPageControl1")->isTabVisible(i)) continue;
      ctl<QTabWidget>(&*config, "RzPageControl1")->setCurrentIndex(i);
      if (ctl<QTabWidget>(&*config, "RzPageControl1")->widget(i) == ctl<QWidget>(&*config, "tsResponsavel")) {
        if (ctl<app::RzComboBox>(&*config, "ComboEmpresaResp")->count() > 0) ctl<app::RzComboBox>(&*config, "ComboEmpresaResp")->setCurrentIndex(0);
        Funcoes::DesabilitaCampos(config);
        for (int j = 0; j < ctl<QTabWidget>(&*config, "RzPageControl2")->count(); ++j) {
          ctl<QTabWidget>(&*config, "RzPageControl2")->setCurrentIndex(j);
          saveWindow(principal.get(), QStringLiteral("config-%1-%2").arg(i).arg(j));
          checkControls(ctl<QTabWidget>(&*config, "RzPageControl2")->widget(j), QStringLiteral("config-%1-%2").arg(i).arg(j));
        }
        checkControls(ctl<QTabWidget>(&*config, "RzPageControl1")->widget(i), QStringLiteral("config-%1").arg(i));
      } else {
        saveWindow(principal.get(), QStringLiteral("config-%1").arg(i));
        checkControls(ctl<QTabWidget>(&*config, "RzPageControl1")->widget(i), QStringLiteral("config-%1").arg(i));
      }
    }
    principal->spSairClick();  // closes the child only
    QVERIFY(!principal->filhaAtiva());

    app::TFrmPesquisaEmpresa empresas(nullptr, conexao);
    empresas.show();
    QVERIFY(waitForWindowExposed(&empresas));
    saveWindow(&empresas, QStringLiteral("pesquisa-empresa"));
    checkControls(&empresas, QStringLiteral("pesquisa-empresa"));
    app::TFLocalizaEmpGrupo grupos(nullptr, conexao);
    grupos.show();
    QVERIFY(waitForWindowExposed(&grupos));
    saveWindow(&grupos, QStringLiteral("pesquisa-grupo"));
    checkControls(&grupos, QStringLiteral("pesquisa-grupo"));

    auto* cal = controls::dateedit::TFrmDBDateEdCal::Instance();
    cal->setActiveDate(QDate(2024, 3, 15));
    cal->FillMonth();
    cal->show();
    QVERIFY(waitForWindowExposed(cal));
    checkControls(cal, QStringLiteral("calendario"));
    cal->close();
  }

  // Every kind of control the windows use, side by side, in every state.
  void everyKind() {
    QWidget sheet;
    auto* grid = new QGridLayout(&sheet);
    int r = 0;
    auto add = [&](QWidget* w) { grid->addWidget(w, r / 4, r % 4), ++r; };
    add(new QLineEdit(QStringLiteral("texto")));
    add(new QPushButton(QStringLiteral("Gerar")));
    auto* speed = new QToolButton;
    speed->setText(QStringLiteral("Localizar"));
    speed->setAutoRaise(true);
    add(speed);
    add(new QCheckBox(QStringLiteral("Validar")));
    add(new QRadioButton(QStringLiteral("Grupo")));
    auto* combo = new QComboBox;
    combo->addItem(QStringLiteral("01 - Janeiro"));
    add(combo);
    auto* spin = new QSpinBox;
    spin->setValue(12);
    add(spin);
    auto* group = new QGroupBox(QStringLiteral("Entidade"));
    group->setMinimumHeight(40);
    add(group);
    add(new QLabel(QStringLiteral("Mês de Referência")));
    sheet.show();
    sheet.activateWindow();
    QVERIFY(waitForWindowActive(&sheet));
    saveWindow(&sheet, QStringLiteral("controles"));
    checkControls(&sheet, QStringLiteral("controles"));

    // Menu items: at rest, under the mouse, disabled.
    QLineEdit ed(QStringLiteral("texto"));
    std::unique_ptr<QMenu> menu(ed.createStandardContextMenu());
    menu->adjustSize();
    menu->show();
    QVERIFY(waitForWindowExposed(menu.get()));
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->isEnabled()) item = a;
    QVERIFY(item);
    for (const QString& state : {QStringLiteral("normal"), QStringLiteral("hot"), QStringLiteral("disabled")}) {
      menu->setActiveAction(state == QLatin1String("hot") ? item : nullptr);
      item->setEnabled(state != QLatin1String("disabled"));
      const QRect g = menu->actionGeometry(item);
      const QString text = item->text();
      QApplication::processEvents();
      const QImage with = menu->grab(g).toImage().convertToFormat(QImage::Format_RGB32);
      item->setText(QString());
      QApplication::processEvents();
      const QImage without = menu->grab(g).toImage().convertToFormat(QImage::Format_RGB32);
      item->setText(text);
      const Reading rd = compare(with, without);
      ++medidas;
      if (rd.ratio < 3.0) falhas << QStringLiteral("menu/%1 [%2]: %3").arg(text, state).arg(rd.ratio, 0, 'f', 2);
      if (state == QLatin1String("hot")) saveWindow(menu.get(), QStringLiteral("menu"));
    }
    item->setEnabled(true);
  }

  void report() {
    qInfo("%d readings; below 3:1 where the look fixes the colours:", medidas);
    for (const QString& l : abaixoFixo) qInfo("  %s", qPrintable(l));
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QLatin1Char('\n'))));
  }
};

QTEST_MAIN(ContrastTest)
#include "ContrastTest.moc"
