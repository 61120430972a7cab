/*
 * Restyles the application's widgets through a proxy style. For each primitive, control and
 * complex control it asks whether the widget is restyled, picks a painting for the element and
 * runs it inside paintOrFallBack, so that a painting that throws gives way to the base look. The
 * painting helpers draw through the Gdi helper and the Painter primitives and read the shared
 * palette at each paint. Polish marks windows created while the style is inactive and adds hover
 * tracking to kinds that light up, and unpolish takes back what polish added. Metrics and
 * sub-control rectangles change only for restyled widgets, so layout and painting agree on button
 * and edit-field areas.
 */
#include "controls/style/Restyler.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <vector>

#include "controls/SystemColors.h"
#include "controls/style/Gdi.h"
#include "controls/style/Painter.h"
#include "controls/style/Palette.h"

namespace controls::style {

namespace {

// Marks a window created while the style was inactive: it keeps the base look.
const char* const kBaseLook = "tceraBaseLook";
// Marks a widget whose mouse moves the style asked for (WA_Hover).
const char* const kHoverAdded = "tceraHoverAdded";

using namespace controls::syscolor;

// The system width of a scroll-bar thumb: the width of combo-box and spin
// buttons.
constexpr int kThumbWidth = 17;

// Runs the restyled painting; when it fails, the base look for that control.
template <typename Ours, typename Base>
void guarded(Ours&& ours, Base&& base) {
  // Both callables bind to std::function parameters. The answer, whether the restyled painting
  // finished, is dropped here.
  paintOrFallBack(ours, base);
}

// Controls of the third-party pack that draw themselves: they keep their look.
bool drawsItself(const QWidget* w) { return w && (w->inherits("app::RzBitBtn") || w->inherits("app::PartsBar")); }

// Edits, lists, trees and grids: the kinds whose sunken border is replaced.
bool isEditKind(const QWidget* w) {
  // A QAbstractItemView covers lists, trees and grids. Every kind accepted here is a
  // QAbstractScrollArea, which the cast in controlPainting's CE_ShapedFrame case relies on.
  return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QTextEdit*>(w);
}

// The colour a brush shows: a gradient counts as the mean of its stops.
QColor brushColor(const QBrush& b) {
  // Each channel is an integer mean: black and white stops give (127, 127, 127). Alpha is not
  // averaged, so the result is opaque.
  if (const QGradient* g = b.gradient(); g && !g->stops().isEmpty()) {
    int r = 0, gr = 0, bl = 0;
    for (const QGradientStop& s : g->stops()) {
      r += s.second.red();
      gr += s.second.green();
      bl += s.second.blue();
    }
    const int n = int(g->stops().size());
    return QColor(r / n, gr / n, bl / n);
  }
  return b.color();
}

QColor parentColor(const QWidget* w, const QStyleOption* opt) {
  // The parent's window brush comes first, then the option's window brush, and with neither a
  // fixed light grey.
  if (w && w->parentWidget()) return brushColor(w->parentWidget()->palette().brush(QPalette::Window));
  return opt ? brushColor(opt->palette.brush(QPalette::Window)) : QColor(240, 240, 240);
}

// Fills with the control's own colour; over a gradient the control shows its
// parent's painting instead.
void fillOwn(Gdi& g, const Box& b, const QPalette& palette) {
  const QBrush own = palette.brush(QPalette::Window);
  // Only a solid brush is filled. A gradient or texture brush leaves the area as the parent
  // painted it.
  if (own.style() == Qt::SolidPattern) g.fill(b, own.color());
}

QPixmap iconPixmap(const QIcon& icon, const QSize& size, bool enabled, const QWidget* w) {
  if (icon.isNull()) return QPixmap();
  // The pixmap is taken at the widget's device pixel ratio so that icons stay sharp, and a
  // disabled control gets the icon's disabled mode.
  const qreal dpr = w ? w->devicePixelRatio() : qApp->devicePixelRatio();
  return icon.pixmap(size, dpr, enabled ? QIcon::Normal : QIcon::Disabled);
}

// The edit border: a one-pixel line in "clEditBorder" and, inside it, a ring
// of the control's own colour.
void paintEditBorder(Gdi& g, const Box& r, const QColor& own) {
  // Both rectangles are outlines only: the clear brush leaves the interior as the caller painted
  // it. The inner ring in the control's colour covers whatever the base look drew one pixel inside
  // the border.
  g.setClearBrush();
  g.setPen(pal(Pal::EditBorder));
  g.rectangle(r);
  g.setPen(own);
  g.rectangle(r.shrunk(1));
}

Box comboButton(const QRect& rect) {
  // The button is the last kThumbWidth pixels of the rect inset by 2 on each side: with an inset
  // right edge of 98 it spans 81 to 98. subControlRect and the painters both use this, so hit
  // testing and painting agree.
  const Box r = Box::of(rect).shrunk(2);
  return Box{r.right - kThumbWidth, r.top, r.right, r.bottom};
}

// Spin buttons: the button column, the outline inside it, then two halves.
void spinButtons(const QRect& rect, Box& up, Box& down) {
  // For a column 16 high, half is 8: up runs from top to bottom - 8 and down from top + 8 to
  // bottom.
  const Box col = comboButton(rect).shrunk(1);
  const int half = col.height() / 2;
  up = Box{col.left, col.top, col.right, col.bottom - half};
  down = Box{col.left, col.top + half, col.right, col.bottom};
}

}  // namespace

bool paintOrFallBack(const std::function<void()>& restyled, const std::function<void()>& baseLook) {
  // An exception from the restyled painting is swallowed, and the base look is then drawn on the
  // same painter over whatever had been drawn before the throw. Exceptions from the base look are
  // swallowed too. The answer is true only when the restyled painting finished.
  try {
    restyled();
    return true;
  } catch (...) {
  }
  try {
    baseLook();
  } catch (...) {
  }
  return false;
}

int controlTag(const QObject* control) {
  // A null control, or one without a "Tag" property, counts as tag 0, which restyles() never
  // treats as a skip tag.
  if (!control) return 0;
  const QVariant v = control->property("Tag");
  return v.isValid() ? v.toInt() : 0;
}

TEvXPStyle::TEvXPStyle(QStyle* base) : QProxyStyle(base) {}

TEvXPStyle::~TEvXPStyle() = default;

// Null when the application's style is some other style, so callers must check the result.
TEvXPStyle* TEvXPStyle::instance() { return qobject_cast<TEvXPStyle*>(QApplication::style()); }

TEvXPStyle* TEvXPStyle::Create(QObject* /*owner*/) {
  // A second call returns the style already installed instead of stacking another proxy.
  if (TEvXPStyle* s = instance()) return s;
  // Over the style the application had (its own copy: the proxy owns its base).
  QStyle* current = QApplication::style();
  auto* s = new TEvXPStyle(current ? QStyleFactory::create(current->name()) : nullptr);
  QApplication::setStyle(s);  // the application owns it from here on
  return s;
}

void TEvXPStyle::setActive(bool active) {
  // Setting the same state again does nothing. Turning the style off affects only windows created
  // afterwards, because polish marks them. Turning it on clears those marks and repaints each
  // marked window and all its descendants.
  if (active == active_) return;
  active_ = active;
  if (!active_) return;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property(kBaseLook).toBool()) {
      w->setProperty(kBaseLook, QVariant());
      w->update();
      for (QWidget* c : w->findChildren<QWidget*>()) c->update();
    }
}

// The answer of changePaletteColor is dropped, so an unknown key or an invalid colour is ignored
// silently. Nothing is repainted here.
void TEvXPStyle::ChangeColor(const QString& id, const QColor& color) { changePaletteColor(id, color); }

bool TEvXPStyle::restyles(const QWidget* w) const {
  // Walks from the widget through every ancestor. A skip tag, or a marked window, anywhere up the
  // chain keeps the base look for the whole subtree. A null widget counts as restyled.
  for (const QWidget* x = w; x; x = x->parentWidget()) {
    if (skipTag_ != 0 && controlTag(x) == skipTag_) return false;
    if (x->isWindow() && x->property(kBaseLook).toBool()) return false;
  }
  return true;
}

void TEvXPStyle::polish(QPalette& p) {
  QProxyStyle::polish(p);
  // Disabled captions and values in the system's grey text colour, as on
  // the system the look comes from; the restyled painters that name a
  // colour of their own ("clBtnGrayText") use that one.
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, clGrayText);
}

void TEvXPStyle::polish(QWidget* w) {
  QProxyStyle::polish(w);
  if (!w) return;
  // The test is isValid, not toBool: a window that already carries the property, whatever its
  // value, is not marked again.
  if (!active_ && w->isWindow() && !w->property(kBaseLook).isValid()) w->setProperty(kBaseLook, true);
  // The kinds with parts that light up under the mouse hear of its moves.
  // Where the base style or the program already asked for them, nothing is
  // added (and nothing is taken back later).
  const bool lightsUp = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                        qobject_cast<QTabBar*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                        qobject_cast<QHeaderView*>(w) || qobject_cast<QMenuBar*>(w);
  // kHoverAdded records that this style set WA_Hover, so that unpolish clears only what polish
  // added.
  if (lightsUp && !w->testAttribute(Qt::WA_Hover)) {
    w->setAttribute(Qt::WA_Hover, true);
    w->setProperty(kHoverAdded, true);
  }
}

void TEvXPStyle::unpolish(QWidget* w) {
  if (w) {
    // What polish set on the widget goes: the mouse moves it asked for and
    // the mark of a window created while the style was inactive. (The
    // disabled text colours of polish(QPalette&) live in the application's
    // palette, which the next style builds anew.)
    if (w->property(kHoverAdded).toBool()) {
      w->setAttribute(Qt::WA_Hover, false);
      w->setProperty(kHoverAdded, QVariant());
    }
    if (w->property(kBaseLook).isValid()) w->setProperty(kBaseLook, QVariant());
  }
  // The base style's unpolish runs after these marks are removed, the reverse of the order in
  // polish.
  QProxyStyle::unpolish(w);
}

int TEvXPStyle::pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const {
  switch (m) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
      // Check boxes are 13 pixels square and radio buttons 14, the sizes paintCheckBox and
      // paintRadioButton draw. Unrestyled widgets get the base metric.
      if (restyles(w)) return 13;
      break;
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      if (restyles(w)) return 14;
      break;
    case PM_MenuPanelWidth:
      // A one-pixel panel, matching the single frame line of paintMenuFrame.
      if (qobject_cast<const QMenu*>(w) && restyles(w)) return 1;
      break;
    case PM_DefaultFrameWidth:
      // Two pixels: the edit border line plus the inner ring that paintEditBorder draws.
      if ((qobject_cast<const QLineEdit*>(w) || isEditKind(w)) && restyles(w)) return 2;
      break;
    default:
      break;
  }
  return QProxyStyle::pixelMetric(m, opt, w);
}

QSize TEvXPStyle::sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                                   const QWidget* w) const {
  QSize s = QProxyStyle::sizeFromContents(ct, opt, size, w);
  // Menu items: the 24-pixel image column and 50 more across, 5 more down;
  // menu-bar items keep their size.
  if (ct == CT_MenuItem && qobject_cast<const QMenu*>(w) && restyles(w)) s += QSize(74, 5);
  return s;
}

QRect TEvXPStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                                 const QWidget* w) const {
  // Self-drawing and unrestyled controls keep the base geometry, so every rectangle returned here
  // matches what paintComboBox and paintSpinBox draw.
  if ((cc == CC_ComboBox || cc == CC_SpinBox) && restyles(w) && !drawsItself(w)) {
    if (cc == CC_ComboBox) {
      const Box b = comboButton(opt->rect);
      switch (sc) {
        case SC_ComboBoxFrame:
          return opt->rect;
        case SC_ComboBoxArrow:
          return b.rect();
        case SC_ComboBoxEditField:
          // The edit field lies 3 pixels inside the frame at the left, top and bottom and ends one
          // pixel before the button: for a rect at x 0 and a button at 81, its width is 81 - 1 - 3
          // = 77.
          return QRect(opt->rect.left() + 3, opt->rect.top() + 3, b.left - 1 - (opt->rect.left() + 3),
                       opt->rect.height() - 6);
        default:
          break;
      }
    } else if (cc == CC_SpinBox) {
      const auto* sb = qstyleoption_cast<const QStyleOptionSpinBox*>(opt);
      // A spin box without buttons falls through to the base geometry, matching complexPainting,
      // which also leaves it to the base look.
      if (sb && sb->buttonSymbols != QAbstractSpinBox::NoButtons) {
        Box up, down;
        spinButtons(opt->rect, up, down);
        switch (sc) {
          case SC_SpinBoxFrame:
            return opt->rect;
          case SC_SpinBoxUp:
            return up.rect();
          case SC_SpinBoxDown:
            return down.rect();
          case SC_SpinBoxEditField:
            // The up button starts one pixel inside the button column, so up.left - 2 ends the
            // field at the same x as the combo box's field.
            return QRect(opt->rect.left() + 3, opt->rect.top() + 3, up.left - 2 - (opt->rect.left() + 3),
                         opt->rect.height() - 6);
          default:
            break;
        }
      }
    }
  }
  return QProxyStyle::subControlRect(cc, opt, sc, w);
}

// --- Primitives ---------------------------------------------------------------

namespace {

// A restyled painting of one element; empty: the element keeps the base look.
using Painting = std::function<void(QPainter&)>;

// Wraps a painter that works on the drawing helper.
template <typename F>
Painting onGdi(F&& paint) {
  // A fresh Gdi wraps the painter on each call, so Gdi state never carries over from one painting
  // to the next.
  return [paint = std::forward<F>(paint)](QPainter& p) {
    Gdi g(p);
    paint(g);
  };
}

// Only a line edit with a border of its own; a frameless one is not touched.
void paintLineEdit(QPainter& p, const QStyleOption& opt, bool panel) {
  Gdi g(p);
  const QColor own = opt.palette.color(QPalette::Base);
  // The panel element fills the face before drawing the border. The frame element draws the border
  // alone.
  if (panel) g.fill(Box::of(opt.rect), own);
  paintEditBorder(g, Box::of(opt.rect), own);
}

void paintPageFrame(QPainter& p, const QStyleOption& opt) {
  Gdi g(p);
  // Filled with the page face and outlined in the border colour by one rectangle call.
  g.setBrush(pal(Pal::PageControlFace));
  g.setPen(pal(Pal::PageControlBorder));
  g.rectangle(Box::of(opt.rect));
}

// The bar's shaded top edge and the raised separators between its items.
void paintStatusBar(QPainter& p, const QStyleOption& opt, const QStatusBar& bar) {
  Gdi g(p);
  const QColor c0 = opt.palette.color(QPalette::Window);
  const int W = opt.rect.width(), H = opt.rect.height();
  g.fill(Box::of(opt.rect), c0);
  g.setClearBrush();
  // Three nested rectangles, each one pixel further in, take blends of the border and bar colours
  // at 0, 38 and 76 percent. They reach past the left, right and bottom edges, so the shading
  // shows mainly along the top.
  const int shades[3] = {0, 38, 76};
  for (int i = 0; i < 3; ++i) {
    g.setPen(XPBlend(pal(Pal::StatusBarBorder), c0, shades[i]));
    g.rectangle(Box{-3 + i, i, W + 3 - i, H + 1 - i});
  }
  g.fill(Box{0, 3, 1, H - 2}, c0);
  std::vector<QRect> items;
  // Only visible direct children count, and the size grip is left out. They are sorted by x so
  // that separators fall between neighbours whatever the child order.
  for (QWidget* c : bar.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (c->isVisible() && !qobject_cast<QSizeGrip*>(c)) items.push_back(c->geometry());
  std::sort(items.begin(), items.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
  const QColor c = XPBlend(pal(Pal::StatusBarBorder), c0, 50);
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    // A separator sits one pixel right of an item's right edge: an item at x 0 and 100 wide gives
    // x = 101, a cleared strip from 100 to 104 and a raised line from 101 to 103.
    const int x = items[i].x() + items[i].width() + 1;
    g.fill(Box{x - 1, 3, x + 3, H - 2}, c0);
    g.frame3D(Box{x, 4, x + 2, H - 3}, c, clWindow);
  }
}

// A pop-up menu: the window colour inside a one-pixel frame in the system's
// flat-menu frame colour.
void paintMenuFrame(QPainter& p, const QStyleOption& opt, bool panel) {
  Gdi g(p);
  // Only the panel element fills. The frame element draws the outline alone.
  if (panel) g.fill(Box::of(opt.rect), clWindow);
  g.setClearBrush();
  g.setPen(clBtnShadow);
  g.rectangle(Box::of(opt.rect));
}

void paintNothing(QPainter&) {}

// An empty Painting means the base look. The returned lambdas capture the option and widget
// pointers, so they must run within the same draw call, as drawPrimitive does.
Painting primitivePainting(QStyle::PrimitiveElement pe, const QStyleOption* opt, const QWidget* w) {
  switch (pe) {
    case QStyle::PE_PanelLineEdit:
    case QStyle::PE_FrameLineEdit: {
      const auto* f = qstyleoption_cast<const QStyleOptionFrame*>(opt);
      // Frameless line edits (lineWidth 0) and line-edit frames of other widgets keep the base
      // look.
      if (!f || f->lineWidth <= 0 || !qobject_cast<const QLineEdit*>(w)) return {};
      return [=](QPainter& p) { paintLineEdit(p, *opt, pe == QStyle::PE_PanelLineEdit); };
    }
    case QStyle::PE_FrameTabWidget:
      return [=](QPainter& p) { paintPageFrame(p, *opt); };
    case QStyle::PE_FrameTabBarBase:
      return paintNothing;  // the tab strip shows the parent's colour
    case QStyle::PE_PanelStatusBar: {
      const auto* bar = qobject_cast<const QStatusBar*>(w);
      if (!bar) return {};
      return [=](QPainter& p) { paintStatusBar(p, *opt, *bar); };
    }
    case QStyle::PE_FrameStatusBarItem:
      return paintNothing;  // the separators are part of the bar's own painting
    case QStyle::PE_PanelMenu:
    case QStyle::PE_FrameMenu:
      if (!qobject_cast<const QMenu*>(w)) return {};
      return [=](QPainter& p) { paintMenuFrame(p, *opt, pe == QStyle::PE_PanelMenu); };
    case QStyle::PE_FrameFocusRect:
      // A tab's focus rectangle is part of the tab's own painting.
      if (qobject_cast<const QTabBar*>(w)) return paintNothing;
      return {};
    case QStyle::PE_PanelScrollAreaCorner:
      // A grid with both scroll bars: the corner takes the title face.
      if (!qobject_cast<const QTableView*>(w)) return {};
      return [=](QPainter& p) { p.fillRect(opt->rect, pal(Pal::GridHeaderFace)); };
    default:
      return {};  // item cells and the rest: straight to the base look
  }
}

}  // namespace

void TEvXPStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const {
  auto base = [&] { QProxyStyle::drawPrimitive(pe, opt, p, w); };
  // restyles() is checked before the element switch, so an unrestyled widget never reaches the
  // painters.
  const Painting paint = restyles(w) ? primitivePainting(pe, opt, w) : Painting();
  // An empty painting goes straight to the base look, outside the guard.
  if (!paint) return base();
  guarded([&] { paint(*p); }, base);
}

// --- Controls -------------------------------------------------------------------

namespace {

// Whether the focused control is of the painted default button's kind, which
// then shows no focus ring: any push button for a plain one, a button with a
// picture for a button with a picture.
bool sameKind(const QWidget* focused, const QStyleOptionButton& opt) {
  // A default button with an icon loses its ring only when the focused widget is a push button
  // that also has an icon. A plain default button loses it whenever any push button has focus.
  const auto* b = qobject_cast<const QPushButton*>(focused);
  return b && (opt.icon.isNull() || !b->icon().isNull());
}

void paintPushButton(Gdi& g, const QStyleOptionButton& opt, const QWidget* w) {
  const Box R = Box::of(opt.rect);
  const bool hot = opt.state & QStyle::State_MouseOver;
  const bool sunken = opt.state & QStyle::State_Sunken;
  const bool focused = opt.state & QStyle::State_HasFocus;
  const bool enabled = opt.state & QStyle::State_Enabled;
  // The gradient band starts half-way down while hot and not pressed, and a quarter down
  // otherwise: on a 24-pixel button, 12 or 6 pixels below the top. The part above it keeps the
  // plain fill.
  const Box G{R.left, R.top + (hot && !sunken ? R.height() / 2 : R.height() / 4), R.right, R.bottom};
  if (sunken) {
    g.fill(R, pal(Pal::BtnFaceSilver));
    XPGradient(g, G, GradientStyle::Vertical, pal(Pal::BtnFaceSilver), clWindow);
  } else {
    g.fill(R, clWindow);
    XPGradient(g, G, GradientStyle::Vertical, pal(Pal::BtnFaceLight), pal(Pal::BtnFaceSilver));
  }
  g.setClearBrush();
  g.setPen(pal(Pal::BtnBorder));
  g.roundRect(R, 4);
  const Box R1 = R.shrunk(1);
  if (!sunken) {
    const QWidget* active = QApplication::focusWidget();
    // Rings are drawn only when the button is not pressed, in this order of precedence: hot,
    // focused, then default button. The default ring stays when the focused widget is of another
    // kind.
    if (hot)
      XPFrame4(g, R1, rings::hot);
    else if (focused)
      XPFrame4(g, R1, rings::focus);
    else if ((opt.features & QStyleOptionButton::DefaultButton) && !sameKind(active, opt))
      XPFrame4(g, R1, rings::focus);
  }
  // The corners are smoothed against the parent's colour, so the pixels outside the rounded
  // outline match what surrounds the button.
  XPCorners(g, R, pal(Pal::BtnBorder), parentColor(w, &opt));
  if (focused) g.focusRect(R1.shrunk(1));
  QPainter& p = g.painter();
  if (w) p.setFont(w->font());
  p.setPen(enabled ? opt.palette.color(QPalette::ButtonText) : pal(Pal::BtnGrayText));
  const QPixmap glyph = iconPixmap(opt.icon, opt.iconSize, enabled, w);
  if (glyph.isNull()) {
    const Box t{R.left + 3, R.top, R.right - 3, R.bottom};
    const QFontMetrics fm = p.fontMetrics();
    const int flags = Qt::TextSingleLine | Qt::TextShowMnemonic;
    // Text is elided at the right only when it is wider than the area 3 pixels in from each side.
    // Mnemonics are honoured both when measuring and when drawing.
    const QString shown = fm.size(flags, opt.text).width() > t.width()
                              ? fm.elidedText(opt.text, Qt::ElideRight, t.width(), flags)
                              : opt.text;
    p.drawText(t.rect(), Qt::AlignCenter | flags, shown);
  } else {
    // The sunken state is passed as XPGlyphText's offset flag.
    XPGlyphText(g, R, glyph, opt.text, 4, GlyphLayout::Left, sunken, true);
  }
}

void paintCheckBox(Gdi& g, const QStyleOptionButton& opt) {
  const Box R = Box::of(opt.rect);
  const bool hot = opt.state & QStyle::State_MouseOver;
  const bool sunken = opt.state & QStyle::State_Sunken;
  const bool enabled = opt.state & QStyle::State_Enabled;
  // In a right-to-left layout the 13-pixel box column sits at the right of the option rect.
  const int colLeft = opt.direction == Qt::RightToLeft ? R.right - 13 : R.left;
  fillOwn(g, Box{colLeft, R.top, colLeft + 13, R.bottom}, opt.palette);
  // The box is centred vertically, then moved one pixel up: a 17-pixel rect gives top = R.top + 2
  // - 1.
  const int top = R.top + (R.height() - 13) / 2 - 1;
  const Box box{colLeft, top, colLeft + 13, top + 13};
  g.setBrush(!enabled ? clWindow : sunken ? pal(Pal::BtnFaceShadow) : pal(Pal::BtnFaceLight));
  g.setPen(!enabled ? clBtnShadow : pal(Pal::CheckBorder));
  g.rectangle(box);
  const Box in = box.shrunk(1);
  // A disabled box gets no ring. An enabled one gets the hot ring when hot, the light ring when
  // neither hot nor pressed, and no ring while pressed.
  if (enabled) {
    if (hot)
      XPFrame4(g, in, rings::hot);
    else if (!sunken)
      XPFrame4(g, in, rings::light);
  }
  // The partial state is tested before State_On, so a partially checked box never shows the check
  // mark.
  if (opt.state & QStyle::State_NoChange) {
    g.fill(in.shrunk(2), hot ? pal(Pal::CheckMark) : pal(Pal::CheckMarkGrayed));
  } else if (opt.state & QStyle::State_On) {
    g.setPen(enabled ? fixed::checkMark : clBtnShadow);
    XPCheckMark(g, in);
  }
}

void paintRadioButton(Gdi& g, const QStyleOptionButton& opt) {
  const Box R = Box::of(opt.rect);
  const bool hot = opt.state & QStyle::State_MouseOver;
  const bool checked = opt.state & QStyle::State_On;
  const QColor own = brushColor(opt.palette.brush(QPalette::Window));
  const int colLeft = opt.direction == Qt::RightToLeft ? R.right - 14 : R.left;
  fillOwn(g, Box{colLeft, R.top, colLeft + 14, R.bottom}, opt.palette);
  const int top = R.top + (R.height() - 14) / 2;
  // QImage is implicitly shared: setPixelColor below detaches this copy, so the strip radioStrip()
  // returns stays untouched.
  QImage strip = radioStrip();
  // The frame origin follows the state: 1 plain, 16 checked, 31 hot, 46 hot and checked.
  const int x = (hot ? 31 : 1) + (checked ? 15 : 0);
  const QColor smooth = XPBlend(own, fixed::radioSmoothing, 50);
  // Sixteen pixels, four offsets mirrored into the four quadrants around the frame's centre (x +
  // 6, 7), take a 50 percent blend of the control's colour and the smoothing colour, so that the
  // circle's edge suits the background behind it.
  for (const QPoint d : {QPoint(2, 6), QPoint(4, 5), QPoint(5, 4), QPoint(6, 2)})
    for (const QPoint s : {QPoint(-1, -1), QPoint(1, -1), QPoint(-1, 1), QPoint(1, 1)})
      strip.setPixelColor(x + 6 + s.x() * d.x(), 7 + s.y() * d.y(), smooth);
  // Pixels equal to the strip's top-left colour are skipped, so the control's own background shows
  // outside the circle.
  const QRgb transparent = strip.pixel(0, 0);
  for (int yy = 0; yy < 14; ++yy)
    for (int xx = 0; xx < 14; ++xx) {
      const QRgb c = strip.pixel(x + xx, 1 + yy);
      if (c != transparent) g.pixel(colLeft + xx, top + yy, QColor(c));
    }
}

// The busy bars (a range of 0 .. 0) painted lately: each is painted anew
// every kBusyStepMs while it stays busy, so that its blocks move.
constexpr int kBusyStepMs = 80;
// A single instance, owned by the application, is shared by every busy bar. QPointer entries
// become null when a bar is destroyed, so the tick can drop them.
class BusyBars : public QObject {
 public:
  static BusyBars& instance() {
    static auto* bars = new BusyBars(qApp);
    return *bars;
  }
  void painted(const QWidget* w) {
    // Widgets that are not progress bars are ignored. The cast drops const because update() is not
    // a const member.
    auto* bar = const_cast<QProgressBar*>(qobject_cast<const QProgressBar*>(w));
    if (!bar) return;
    // Each bar is listed at most once. Any paint of a busy bar restarts a stopped timer.
    if (std::find(bars_.begin(), bars_.end(), bar) == bars_.end()) bars_.emplace_back(bar);
    if (!timer_.isActive()) timer_.start();
  }

 private:
  explicit BusyBars(QObject* owner) : QObject(owner) {
    timer_.setInterval(kBusyStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
      // On each tick, bars that are destroyed or no longer busy (any range other than 0 .. 0) are
      // dropped and the rest repainted. An empty list stops the timer until a busy bar paints
      // again.
      std::erase_if(bars_, [](const QPointer<QProgressBar>& b) { return !b || b->minimum() != 0 || b->maximum() != 0; });
      for (const QPointer<QProgressBar>& b : bars_) b->update();
      if (bars_.empty()) timer_.stop();
    });
  }
  QTimer timer_;
  std::vector<QPointer<QProgressBar>> bars_;
};

// Busy: three blocks that run along the bar, from its start to its end and
// again, a block's width and gap further every kBusyStepMs.
void paintBusyBlocks(Gdi& g, const Box& in, bool vertical, int block) {
  const int length = vertical ? in.height() : in.width();
  const int step = block + 2;
  const int run = 3 * step;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  // The position comes from the steady clock, so every busy bar moves in step and any repaint
  // shows the current frame. With block 6, step is 8 and run 24; for a length of 100 the cycle is
  // 124, so at runs from -24 to 99, and at tick 3 at = 0, giving blocks at 0..6, 8..14 and 16..22.
  const int at = int((ms / kBusyStepMs) * step % (length + run)) - run;
  for (int i = 0; i < 3; ++i) {
    // Each block is clipped to 0 .. length and skipped when wholly outside, so blocks enter and
    // leave the bar a part at a time.
    const int a = std::max(0, at + i * step), b = std::min(length, at + i * step + block);
    if (b <= a) continue;
    const Box piece =
        vertical ? Box{in.left, in.bottom - b, in.right, in.bottom - a} : Box{in.left + a, in.top, in.left + b, in.bottom};
    g.fill(piece, pal(Pal::ProgressBar));
  }
}

void paintProgressContents(Gdi& g, const QStyleOptionProgressBar& opt, const QRect& full, const QWidget* w) {
  // The inside, 3 pixels in from the widget's full rect, is cleared to the background first, so a
  // falling value leaves no old blocks.
  const Box in = Box::of(full).shrunk(3);
  g.fill(in, pal(Pal::ProgressBackground));
  const qint64 span = qint64(opt.maximum) - opt.minimum;
  if (in.isEmpty()) return;
  // A range of 0 .. 0 means busy. The bar is registered so that the timer keeps repainting it.
  if (opt.minimum == 0 && opt.maximum == 0) {
    const bool vertical = !(opt.state & QStyle::State_Horizontal);
    paintBusyBlocks(g, in, vertical, std::max(2, (vertical ? in.width() : in.height()) * 2 / 3));
    BusyBars::instance().painted(w);
    return;
  }
  if (span <= 0) return;
  // Progress is clamped into the range. 64-bit arithmetic keeps maximum - minimum and length *
  // done from overflowing for extreme int ranges.
  const qint64 done = std::clamp<qint64>(qint64(opt.progress) - opt.minimum, 0, span);
  const bool vertical = !(opt.state & QStyle::State_Horizontal);
  const int length = vertical ? in.height() : in.width();
  // With a length of 100, a range of 0 .. 200 and progress 50, filled is 25. An inside 12 pixels
  // high gives 8-pixel blocks with 2-pixel gaps: 0..8, 10..18 and 20..25.
  const int filled = int(length * done / span);
  const int block = std::max(2, (vertical ? in.width() : in.height()) * 2 / 3);
  // The bar is drawn backwards when exactly one of inverted and vertical holds: a vertical bar
  // from the bottom unless inverted, a horizontal one from the right only when inverted.
  const bool backwards = opt.invertedAppearance != vertical;  // vertical bars grow upwards
  for (int at = 0; at < filled; at += block + 2) {
    const int a = at, b = std::min(filled, at + block);
    Box piece = vertical ? Box{in.left, in.top + a, in.right, in.top + b} : Box{in.left + a, in.top, in.left + b, in.bottom};
    if (backwards)
      piece = vertical ? Box{in.left, in.bottom - b, in.right, in.bottom - a}
                       : Box{in.right - b, in.top, in.right - a, in.bottom};
    g.fill(piece, pal(Pal::ProgressBar));
  }
}

void paintTabShape(Gdi& g, const QStyleOptionTab& opt, const QWidget* w) {
  const bool active = opt.state & QStyle::State_Selected;
  const bool hot = opt.state & QStyle::State_MouseOver;
  // The colour behind the tab comes from the tab widget around the bar when there is one,
  // otherwise from the bar's own parent.
  const QWidget* pageControl = w && qobject_cast<const QTabWidget*>(w->parentWidget()) ? w->parentWidget() : w;
  const QColor parent = parentColor(pageControl, &opt);
  const QColor face = pal(Pal::PageControlFace);
  Box T = Box::of(opt.rect);
  T.right -= 1;
  if (active) {
    T.left -= 2;
    T.right += 2;
    // At the ends of the tab strip the widened tab stays inside it, so that
    // its outline shows.
    if (w) {
      // The selected tab grows 2 pixels on each side, then is clamped to 0 .. the bar's width.
      T.left = std::max(T.left, 0);
      T.right = std::min(T.right, w->width());
    }
  }
  // The work image is one pixel wider and four taller than the tab, but only T.width by T.height
  // is copied. The rounded bottom of the shape therefore lies outside the copy, so the tab is open
  // at the bottom. The selected tab copies one row more.
  const int W = T.width() + 1, H = T.height() + 4;
  QImage work(W, H, QImage::Format_ARGB32_Premultiplied);
  // The image starts in the parent colour, so the pixels outside the rounded outline show the
  // parent.
  work.fill(parent);
  {
    QPainter wp(&work);
    Gdi b(wp);
    const Box B{0, 0, W - 1, H - 1};
    b.setBrush(active ? face : pal(Pal::BtnFaceLight));
    b.setPen(pal(Pal::PageControlTabBorder));
    b.roundRect(B, 4);
    if (!active) XPFrame4(b, Box{B.left + 1, B.top + 1, B.right - 1, B.bottom - 2}, rings::tab);
    if (hot || active) {
      // Hot and selected tabs get a highlight strip three rows high along the top, with corners
      // smoothed against the page face.
      const Box bar{B.left + 1, B.top, B.right - 1, B.top + 3};
      b.fill(bar, fixed::tabBar);
      b.frame3D(bar, fixed::tabBarTopLeft, fixed::tabBarBottomRight);
      XPCorners(b, B, fixed::tabBarTopLeft, face);
    } else {
      XPCorners(b, B, pal(Pal::PageControlTabBorder), parent);
    }
    // The focus rectangle is drawn here, on the selected tab only, which is why PE_FrameFocusRect
    // does nothing for tab bars.
    if (active && (opt.state & QStyle::State_HasFocus)) b.focusRect(B.shrunk(3));
  }
  if (active) T.bottom += 1;
  g.painter().drawImage(T.rect(), work, QRect(0, 0, T.width(), T.height()));
}

// Header sections of lists, trees and grids; the vertical header of a grid
// is its indicator column.
void paintHeader(Gdi& g, const QStyleOptionHeader& opt, const QHeaderView* header) {
  const Box R = Box::of(opt.rect);
  const QColor face = pal(Pal::GridHeaderFace);
  const auto* grid = header ? qobject_cast<const QTableView*>(header->parentWidget()) : nullptr;
  // In a grid's vertical header the current row's cell gets the lighter diagonal gradient and a
  // right-pointing chevron moved one pixel left.
  if (grid && header->orientation() == Qt::Vertical) {
    const bool current = grid->currentIndex().isValid() && grid->currentIndex().row() == opt.section;
    const QColor mid = XPBlend(face, clWindow, 50);
    if (current)
      XPGradient(g, R, GradientStyle::Diagonal, clWindow, mid);
    else
      XPGradient(g, R, GradientStyle::Diagonal, mid, face);
    g.frame3D(R, face, pal(Pal::GridHeaderBorder));
    if (current) {
      g.setPen(pal(Pal::Arrow));
      XPChevron(g, R.moved(-1, 0), Direction::Right, 1);
    }
    return;
  }
  HeaderSection s;
  s.face = face;
  s.pressed = opt.state & QStyle::State_Sunken;
  // A column is highlighted only when the grid's current cell is in it and the grid does not
  // select whole rows.
  s.selected = grid && grid->selectionBehavior() != QAbstractItemView::SelectRows &&
               grid->currentIndex().isValid() && grid->currentIndex().column() == opt.section;
  s.rightSeparator = true;
  // With a header widget, every section except the one shown first gets a left separator. Without
  // one, the option's position decides.
  s.leftSeparator = header ? header->visualIndex(opt.section) > 0
                           : !(opt.position == QStyleOptionHeader::Beginning ||
                               opt.position == QStyleOptionHeader::OnlyOneSection);
  s.alignment = opt.textAlignment;
  s.text = opt.text;
  s.textColor = opt.palette.color(QPalette::ButtonText);
  if (opt.sortIndicator != QStyleOptionHeader::None) {
    // Ascending (Qt's SortDown) points down, descending up.
    s.glyph = XPSortGlyph(R.height(), opt.sortIndicator == QStyleOptionHeader::SortDown ? Direction::Down : Direction::Up);
    // The sort glyph goes on the side away from the text: at the left for right-aligned captions,
    // otherwise at the right.
    s.glyphMode = (opt.textAlignment & Qt::AlignRight) ? GlyphMode::AtLeft : GlyphMode::AtRight;
  } else if (!opt.icon.isNull()) {
    // A section icon is shown only without a sort indicator, which takes precedence, and at 16 by
    // 16 at the left.
    s.glyph = opt.icon.pixmap(16, 16);
    s.glyphMode = GlyphMode::AtLeft;
  }
  XPHeaderSection(g, R, s);
}

// A menu item's face: the window colour, the image column's gradient and,
// for the selected item, its frame and fill.
void paintMenuItemFace(Gdi& g, const QStyleOptionMenuItem& opt, bool barItem, const Box& R, const Box& image) {
  g.fill(R, clWindow);
  // The image column gradient is drawn only in pop-up menus.
  if (!barItem) XPGradient(g, image, GradientStyle::Horizontal, clWindow, QColor(135, 173, 228));
  // Unselected items and separators stop after the background.
  if (!(opt.state & QStyle::State_Selected) || opt.menuItemType == QStyleOptionMenuItem::Separator) return;
  g.setClearBrush();
  g.setPen(QColor(0, 0, 128));
  g.rectangle(R);
  if (barItem) {
    // On a bar item the target colour depends on whether it is sunken. The gradient starts from a
    // 25 percent blend of the window colour with that target.
    const QColor to = (opt.state & QStyle::State_Sunken) ? QColor(135, 173, 228) : QColor(255, 212, 151);
    XPGradient(g, R.shrunk(1), GradientStyle::Vertical, XPBlend(clWindow, to, 25), to);
  } else {
    g.fill(R.shrunk(1), QColor(255, 238, 194));
  }
}

// The check mark of a checked item, in a box in the image column.
void paintMenuItemCheck(Gdi& g, bool selected, const Box& image) {
  const Box box = image.shrunk(3);
  g.setPen(QColor(0, 0, 128));
  g.setBrush(selected ? QColor(254, 128, 62) : QColor(255, 192, 111));
  g.rectangle(box);
  g.setPen(Qt::black);
  // The mark is centred by shrinking the box by half of what exceeds 9 across and 10 down: an 18
  // by 16 box shrinks by 4 and 3.
  XPCheckMark(g, box.shrunk((box.width() - 9) / 2, (box.height() - 10) / 2));
}

// The item's image centred in the image column, grey when disabled.
void paintMenuItemImage(QPainter& p, const QStyleOptionMenuItem& opt, const Box& image, const QWidget* w) {
  QImage img = opt.icon.pixmap(QSize(16, 16), w ? w->devicePixelRatio() : 1.0).toImage();
  if (!(opt.state & QStyle::State_Enabled)) img = XPGrayImage(img, 20);
  // Centring uses the device-independent size, so an image at a high pixel ratio is placed by its
  // logical size.
  const QSize s = img.deviceIndependentSize().toSize();
  p.drawImage(QPoint(image.left + (image.width() - s.width()) / 2, image.top + (image.height() - s.height()) / 2), img);
}

// The caption at the left and, in a pop-up menu, the shortcut at the right
// and the sub-menu's chevron.
void paintMenuItemText(Gdi& g, const QStyleOptionMenuItem& opt, bool barItem, const Box& R, const Box& textArea) {
  QPainter& p = g.painter();
  const bool enabled = opt.state & QStyle::State_Enabled;
  QFont f = opt.font;
  f.setBold(opt.menuItemType == QStyleOptionMenuItem::DefaultItem);
  p.setFont(f);
  p.setPen(enabled ? clMenuText : clGrayText);
  const Box t = textArea.shrunk(6, 0);
  // Text after the first tab is the shortcut, drawn right-aligned in the same area. Menu-bar items
  // show only the caption.
  const int tab = opt.text.indexOf(QLatin1Char('\t'));
  const QString caption = tab < 0 ? opt.text : opt.text.left(tab);
  const int flags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::AlignVCenter;
  p.drawText(t.rect(), flags | Qt::AlignLeft, caption);
  if (barItem) return;
  if (tab >= 0) p.drawText(t.rect(), flags | Qt::AlignRight, opt.text.mid(tab + 1));
  if (opt.menuItemType == QStyleOptionMenuItem::SubMenu) {
    g.setPen(enabled ? clMenuText : clGrayText);
    // The sub-menu chevron sits between 14 and 4 pixels from the item's right edge.
    XPChevron(g, Box{R.right - 14, R.top, R.right - 4, R.bottom}, Direction::Right, 0);
  }
}

void paintMenuItem(Gdi& g, const QStyleOptionMenuItem& opt, bool barItem, const QWidget* w) {
  const Box R = Box::of(opt.rect);
  // Bar items without an icon have no image column. Every pop-up item keeps the 24-pixel column
  // that sizeFromContents allows for.
  const int imageWidth = barItem && opt.icon.isNull() ? 0 : 24;
  const Box image{R.left, R.top, R.left + imageWidth, R.bottom};
  const Box textArea{R.left + imageWidth, R.top, R.right, R.bottom};
  paintMenuItemFace(g, opt, barItem, R, image);
  // The check box is drawn before the icon, so an item with both shows the icon over the box.
  if (!barItem && opt.checkType != QStyleOptionMenuItem::NotCheckable && opt.checked)
    paintMenuItemCheck(g, opt.state & QStyle::State_Selected, image);
  if (!opt.icon.isNull()) paintMenuItemImage(g.painter(), opt, image, w);
  // A separator is a single line at mid height, from 6 pixels into the text area to the right
  // edge, with no text.
  if (opt.menuItemType == QStyleOptionMenuItem::Separator) {
    g.setPen(QColor(106, 140, 203));
    const int y = R.top + R.height() / 2;
    g.line(textArea.left + 6, y, textArea.right, y);
    return;
  }
  paintMenuItemText(g, opt, barItem, R, textArea);
}

void paintSizeGrip(Gdi& g, const QStyleOption& opt) {
  // W and H are the grip's right and bottom edges in the painter's coordinates.
  const int W = opt.rect.left() + opt.rect.width(), H = opt.rect.top() + opt.rect.height();
  const QColor c = XPBlend(pal(Pal::StatusBarBorder), opt.palette.color(QPalette::Window), 50);
  // Six dots form a triangle toward the corner: three at y = H - 3, two at H - 7 and one at H -
  // 11, 4 pixels apart from x = W - 3. Each dot is a 2 by 2 square in the window colour with a
  // shaded 2 by 2 square one pixel up and left over it.
  for (int r = 3; r >= 1; --r)
    for (int k = 1; k <= r; ++k) {
      const int x = W - 3 - (k - 1) * 4, y = H - 3 - (3 - r) * 4;
      g.fill(Box{x, y, x + 2, y + 2}, clWindow);
      g.fill(Box{x - 1, y - 1, x + 1, y + 1}, c);
    }
}

// A check box or radio button: its box or circle, then the base look's label
// and focus rectangle beside it.
void paintCheckOrRadio(QPainter& p, const QStyleOptionButton& b, bool check, const QWidget* w, const QStyle& style) {
  {
    // The Gdi lives only in this block, so it is destroyed before the label and the focus
    // rectangle are drawn on the same painter.
    Gdi g(p);
    if (check)
      paintCheckBox(g, b);
    else
      paintRadioButton(g, b);
  }
  QStyleOptionButton label = b;
  // The label goes through proxy(), so it passes through this style's drawControl again.
  // CE_CheckBoxLabel and CE_RadioButtonLabel have no restyled painting, so the base look draws
  // them.
  label.rect = style.subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &b, w);
  style.proxy()->drawControl(check ? QStyle::CE_CheckBoxLabel : QStyle::CE_RadioButtonLabel, &label, &p, w);
  if (b.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect fr;
    // Copies the QStyleOption part of the button option (state, palette, direction) into the
    // focus-rectangle option.
    fr.QStyleOption::operator=(b);
    fr.rect = style.subElementRect(check ? QStyle::SE_CheckBoxFocusRect : QStyle::SE_RadioButtonFocusRect, &b, w);
    style.proxy()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, w);
  }
}

// The sunken border of a list, tree, grid or text area; a list in columns
// has its header's outline join the border.
void paintEditFrame(QPainter& p, const QStyleOption& opt, const QAbstractScrollArea& area) {
  Gdi g(p);
  // The inner ring takes the viewport's background colour, since that colour is what shows inside
  // the frame.
  const QColor own = area.viewport() ? area.viewport()->palette().color(area.viewport()->backgroundRole())
                                     : opt.palette.color(QPalette::Base);
  paintEditBorder(g, Box::of(opt.rect), own);
  const auto* tree = qobject_cast<const QTreeView*>(&area);
  if (tree && tree->header() && !tree->header()->isHidden()) {
    const int hw = tree->header()->width(), hh = tree->header()->height();
    g.setPen(pal(Pal::GridHeaderFace));
    // The header face covers the header's left, top and right outline, one pixel in from the
    // border line, so that the header joins the border.
    g.polyline({QPoint(1, hh + 1), QPoint(1, 1), QPoint(hw + 2, 1), QPoint(hw + 2, hh + 2)});
  }
}

// The rounded frame of a progress bar.
void paintProgressGroove(QPainter& p, const QStyleOption& opt, const QWidget& bar) {
  Gdi g(p);
  const Box R = Box::of(bar.rect());
  const QColor parent = parentColor(&bar, &opt);
  g.setClearBrush();
  // A square outline in the parent colour is drawn first, so the rounded border over it leaves the
  // parent's colour in the corners outside the curve.
  g.setPen(parent);
  g.rectangle(R);
  g.setPen(pal(Pal::ProgressBorder));
  g.roundRect(R, 4);
  XPFrame4(g, R.shrunk(1), rings::light);
  XPCorners(g, R, pal(Pal::ProgressBorder), parent);
}

// The header's part beyond its last section: a section without text, or,
// for a grid's indicator column, the grid's own colour.
void paintHeaderEmptyArea(QPainter& p, const QStyleOption& opt, const QWidget* w) {
  const auto* header = qobject_cast<const QHeaderView*>(w);
  if (header && header->orientation() == Qt::Vertical) {
    // The empty part of a grid's indicator column takes the grid's base colour, so it blends with
    // the cells.
    p.fillRect(opt.rect, header->parentWidget() ? header->parentWidget()->palette().color(QPalette::Base)
                                                : opt.palette.color(QPalette::Base));
    return;
  }
  // Areas 2 pixels wide or less are not drawn.
  if (opt.rect.width() <= 2) return;
  Gdi g(p);
  HeaderSection s;
  s.face = pal(Pal::GridHeaderFace);
  s.rightSeparator = false;
  // There is a left separator whenever sections lie to its left, or when there is no header widget
  // to ask.
  s.leftSeparator = !header || header->count() > 0;
  s.alignment = Qt::AlignHCenter;
  XPHeaderSection(g, Box::of(opt.rect), s);
}

// Same contract as primitivePainting: an empty Painting means the base look, and the captured
// pointers are valid only during the draw call.
Painting controlPainting(QStyle::ControlElement ce, const QStyleOption* opt, const QWidget* w, const QStyle& style) {
  switch (ce) {
    case QStyle::CE_PushButton: {
      const auto* b = qstyleoption_cast<const QStyleOptionButton*>(opt);
      // Flat buttons, and buttons that are not QPushButtons, keep the base look.
      if (!b || (b->features & QStyleOptionButton::Flat) || !qobject_cast<const QPushButton*>(w)) return {};
      return onGdi([=](Gdi& g) { paintPushButton(g, *b, w); });
    }
    case QStyle::CE_CheckBox:
    case QStyle::CE_RadioButton: {
      const auto* b = qstyleoption_cast<const QStyleOptionButton*>(opt);
      if (!b) return {};
      const bool check = ce == QStyle::CE_CheckBox;
      // The style is captured by reference, since the label and focus rectangle are drawn through
      // it.
      return [=, &style](QPainter& p) { paintCheckOrRadio(p, *b, check, w, style); };
    }
    case QStyle::CE_ShapedFrame: {
      const auto* f = qstyleoption_cast<const QStyleOptionFrame*>(opt);
      if (!f || !isEditKind(w) || f->frameShape == QFrame::NoFrame) return {};
      return [=](QPainter& p) { paintEditFrame(p, *opt, *static_cast<const QAbstractScrollArea*>(w)); };
    }
    case QStyle::CE_ProgressBarGroove:
      if (!qobject_cast<const QProgressBar*>(w)) return {};
      // The groove and the contents both use the widget's full rect rather than the option's, so
      // the blocks line up inside the rounded frame.
      return [=](QPainter& p) { paintProgressGroove(p, *opt, *w); };
    case QStyle::CE_ProgressBarContents: {
      const auto* pb = qstyleoption_cast<const QStyleOptionProgressBar*>(opt);
      if (!pb || !qobject_cast<const QProgressBar*>(w)) return {};
      return onGdi([=](Gdi& g) { paintProgressContents(g, *pb, w->rect(), w); });
    }
    case QStyle::CE_TabBarTabShape: {
      const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(opt);
      // Only tabs on top are restyled. Every other tab shape keeps the base look.
      if (!tab || (tab->shape != QTabBar::RoundedNorth && tab->shape != QTabBar::TriangularNorth)) return {};
      return onGdi([=](Gdi& g) { paintTabShape(g, *tab, w); });
    }
    case QStyle::CE_Header: {
      const auto* h = qstyleoption_cast<const QStyleOptionHeader*>(opt);
      if (!h) return {};
      return onGdi([=](Gdi& g) {
        if (w) g.painter().setFont(w->font());
        paintHeader(g, *h, qobject_cast<const QHeaderView*>(w));
      });
    }
    case QStyle::CE_HeaderEmptyArea:
      return [=](QPainter& p) { paintHeaderEmptyArea(p, *opt, w); };
    case QStyle::CE_MenuItem:
    case QStyle::CE_MenuBarItem: {
      const auto* m = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
      // Menu items are restyled only in a QMenu. Menu-bar items are restyled in any widget.
      if (!m || (ce == QStyle::CE_MenuItem && !qobject_cast<const QMenu*>(w))) return {};
      return onGdi([=](Gdi& g) { paintMenuItem(g, *m, ce == QStyle::CE_MenuBarItem, w); });
    }
    case QStyle::CE_MenuBarEmptyArea:
      return [=](QPainter& p) { p.fillRect(opt->rect, clWindow); };
    case QStyle::CE_SizeGrip: {
      const auto* sg = qstyleoption_cast<const QStyleOptionSizeGrip*>(opt);
      // Grips in the other corners keep the base look.
      if (!sg || sg->corner != Qt::BottomRightCorner) return {};
      return onGdi([=](Gdi& g) { paintSizeGrip(g, *opt); });
    }
    default:
      return {};  // item cells and the rest: straight to the base look
  }
}

}  // namespace

void TEvXPStyle::drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const {
  auto base = [&] { QProxyStyle::drawControl(ce, opt, p, w); };
  // Self-drawing controls are excluded before the element switch.
  const Painting paint = restyles(w) && !drawsItself(w) ? controlPainting(ce, opt, w, *this) : Painting();
  if (!paint) return base();
  guarded([&] { paint(*p); }, base);
}

// --- Complex controls -------------------------------------------------------------

namespace {

void paintComboBox(Gdi& g, const QStyleOptionComboBox& cb) {
  const bool enabled = cb.state & QStyle::State_Enabled;
  const Box R = Box::of(cb.rect);
  const QColor own = cb.palette.color(QPalette::Base);
  g.fill(R.shrunk(2), own);
  paintEditBorder(g, R, own);
  const Box button = comboButton(cb.rect);
  // On an editable combo box the button lights only while the mouse is over the arrow. On a
  // non-editable one it lights anywhere over the control.
  const bool hot = (cb.state & QStyle::State_MouseOver) && ((cb.activeSubControls & QStyle::SC_ComboBoxArrow) || !cb.editable);
  XPArrowButton(g, button, enabled, hot, cb.state & QStyle::State_Sunken, Direction::Down, 1);
}

// A spin box: its edit border and the two arrow buttons, each lit or
// pressed on its own.
void paintSpinBox(Gdi& g, const QStyleOptionSpinBox& sb) {
  const bool enabled = sb.state & QStyle::State_Enabled;
  const Box R = Box::of(sb.rect);
  const QColor own = sb.palette.color(QPalette::Base);
  g.fill(R, own);
  // A frameless spin box is filled but gets no edit border.
  if (sb.frame) paintEditBorder(g, R, own);
  const Box col = comboButton(sb.rect);
  g.setClearBrush();
  g.setPen(clWindow);
  // A window-colour outline around the button column separates the buttons from the edit field.
  g.rectangle(col);
  Box up, down;
  spinButtons(sb.rect, up, down);
  const bool hot = sb.state & QStyle::State_MouseOver;
  const bool pressed = sb.state & QStyle::State_Sunken;
  // A button is drawn disabled when the box is disabled or its step is not allowed.
  const bool upOn = enabled && (sb.stepEnabled & QAbstractSpinBox::StepUpEnabled);
  const bool downOn = enabled && (sb.stepEnabled & QAbstractSpinBox::StepDownEnabled);
  // Equality, not a bit test: a button lights or sinks only when it is the one active sub-control.
  const bool overUp = sb.activeSubControls == QStyle::SC_SpinBoxUp;
  const bool overDown = sb.activeSubControls == QStyle::SC_SpinBoxDown;
  XPArrowButton(g, up, upOn, hot && overUp, pressed && overUp, Direction::Up, 0);
  XPArrowButton(g, down, downOn, hot && overDown, pressed && overDown, Direction::Down, 0);
}

// A step button (an up-down's half): an arrow button with its chevron.
void paintStepButton(Gdi& g, const QStyleOptionToolButton& tb) {
  Direction d = Direction::Down;
  switch (tb.arrowType) {
    case Qt::UpArrow: d = Direction::Up; break;
    case Qt::LeftArrow: d = Direction::Left; break;
    case Qt::RightArrow: d = Direction::Right; break;
    default: break;
  }
  g.setClearBrush();
  g.setPen(clWindow);
  // A window-colour outline with the arrow button drawn one pixel inside it.
  g.rectangle(Box::of(tb.rect));
  XPArrowButton(g, Box::of(tb.rect).shrunk(1), tb.state & QStyle::State_Enabled, tb.state & QStyle::State_MouseOver,
                tb.state & QStyle::State_Sunken, d, 0);
}

// A speed button, or a button of a tool bar (the tool bar's colour and
// caption layout).
void paintToolButton(Gdi& g, const QStyleOptionToolButton& tb, const QWidget* w) {
  const bool enabled = tb.state & QStyle::State_Enabled;
  const auto* bar = qobject_cast<const QToolBar*>(w->parentWidget());
  const Box R = Box::of(tb.rect);
  ButtonFace f;
  f.over = tb.state & QStyle::State_MouseOver;
  f.pressed = tb.state & QStyle::State_Sunken;  // held down by the mouse over it, or by the space bar
  f.down = tb.state & QStyle::State_On;
  f.enabled = enabled;
  f.flat = tb.state & QStyle::State_AutoRaise;
  // The parent's colour by default. A tool bar overrides it with its own window colour below.
  f.back = parentColor(w, &tb);
  f.textColor = tb.palette.color(QPalette::ButtonText);
  if (w) g.painter().setFont(w->font());
  const bool withText = tb.toolButtonStyle != Qt::ToolButtonIconOnly;
  const bool withGlyph = tb.toolButtonStyle != Qt::ToolButtonTextOnly;
  if (withText) f.text = tb.text;
  if (withGlyph) f.glyph = iconPixmap(tb.icon, tb.iconSize, enabled, w);
  // On a tool bar the button is flat and shows a drop-down part for a menu pop-up. Text beside the
  // icon puts the glyph at the left, uncentred; other styles put it on top, centred.
  if (bar) {
    f.back = bar->palette().color(QPalette::Window);
    f.flat = true;
    f.dropDown = tb.features & QStyleOptionToolButton::MenuButtonPopup;
    const bool list = tb.toolButtonStyle == Qt::ToolButtonTextBesideIcon;
    f.layout = list ? GlyphLayout::Left : GlyphLayout::Top;
    f.spacing = list ? 2 : 1;
    f.centred = !list;
    if (f.over || f.down) {
      g.setClearBrush();
      // Over hot or down tool-bar buttons, an outline in the bar colour is drawn before the face.
      g.setPen(f.back);
      g.rectangle(R);
    }
  } else {
    f.layout = tb.toolButtonStyle == Qt::ToolButtonTextUnderIcon ? GlyphLayout::Top : GlyphLayout::Left;
    f.spacing = 4;
  }
  XPButtonFace(g, R, f);
}

// A group box: the rounded frame, cut by the caption.
void paintGroupBox(Gdi& g, const QStyleOptionGroupBox& gb, const QWidget* w) {
  QPainter& p = g.painter();
  if (w) p.setFont(w->font());
  const QFontMetrics fm = p.fontMetrics();
  const QBrush own = gb.palette.brush(QPalette::Window);
  const bool solid = own.style() == Qt::SolidPattern;
  const int flags = Qt::TextSingleLine | Qt::TextShowMnemonic;
  // An empty caption measures as an empty size, so the clip cuts nothing from the frame.
  const QSize ts = gb.text.isEmpty() ? QSize() : fm.size(flags, gb.text);
  const QRect t(gb.rect.left() + 8, gb.rect.top(), ts.width(), ts.height());
  Box R = Box::of(gb.rect);
  // The frame's top is lowered by half the font height less one, so the line runs through the
  // caption's middle: a 13-pixel font lowers it by 5.
  R.top += fm.height() / 2 - 1;
  {
    // The caption cuts the frame.
    p.save();
    p.setClipRegion(QRegion(gb.rect).subtracted(QRegion(t)));
    g.setClearBrush();
    // With a solid background, two rings in the group box's own colour cover what the base look
    // drew under the rounded frame.
    if (solid) {
      g.setPen(own.color());
      g.rectangle(R);
      g.rectangle(R.shrunk(1));
    }
    g.setPen(pal(Pal::GroupBoxBorder));
    g.roundRect(R.shrunk(1), 6);
    p.restore();
  }
  if (!gb.text.isEmpty()) {
    const bool parentFont = !w || !w->testAttribute(Qt::WA_SetFont);
    // With a solid background, the caption's rectangle is filled in the group box's own colour
    // before the text is drawn.
    if (solid) p.fillRect(t, own.color());
    // The caption keeps its colour when the group box is disabled.
    p.setPen(parentFont ? pal(Pal::GroupBoxTitle) : gb.palette.color(QPalette::Active, QPalette::WindowText));
    p.drawText(t, flags | Qt::AlignLeft | Qt::AlignTop, gb.text);
  }
}

Painting complexPainting(QStyle::ComplexControl cc, const QStyleOptionComplex* opt, const QWidget* w) {
  switch (cc) {
    case QStyle::CC_ComboBox: {
      const auto* cb = qstyleoption_cast<const QStyleOptionComboBox*>(opt);
      // Combo boxes without a frame keep the base look.
      if (!cb || !cb->frame) return {};
      return onGdi([=](Gdi& g) { paintComboBox(g, *cb); });
    }
    case QStyle::CC_SpinBox: {
      const auto* sb = qstyleoption_cast<const QStyleOptionSpinBox*>(opt);
      if (!sb || sb->buttonSymbols == QAbstractSpinBox::NoButtons) return {};
      return onGdi([=](Gdi& g) { paintSpinBox(g, *sb); });
    }
    case QStyle::CC_ToolButton: {
      const auto* tb = qstyleoption_cast<const QStyleOptionToolButton*>(opt);
      if (!tb || !qobject_cast<const QToolButton*>(w)) return {};
      // A tool button with an arrow is drawn as a step button. Every other tool button gets the
      // button face.
      if (tb->features & QStyleOptionToolButton::Arrow) return onGdi([=](Gdi& g) { paintStepButton(g, *tb); });
      return onGdi([=](Gdi& g) { paintToolButton(g, *tb, w); });
    }
    case QStyle::CC_GroupBox: {
      const auto* gb = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
      // Group boxes with a check box keep the base look.
      if (!gb || (gb->subControls & QStyle::SC_GroupBoxCheckBox)) return {};
      return onGdi([=](Gdi& g) { paintGroupBox(g, *gb, w); });
    }
    default:
      return {};
  }
}

}  // namespace

void TEvXPStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                                    const QWidget* w) const {
  auto base = [&] { QProxyStyle::drawComplexControl(cc, opt, p, w); };
  // Self-drawing and unrestyled controls go straight to the base look.
  const Painting paint = restyles(w) && !drawsItself(w) ? complexPainting(cc, opt, w) : Painting();
  if (!paint) return base();
  guarded([&] { paint(*p); }, base);
}

}  // namespace controls::style
