#pragma once
// TEvXPStyle: the application-wide style that gives every window a flat,
// light look without any change to the windows themselves. It paints the
// standard controls (edits, buttons, check boxes, radio buttons, tool
// buttons, spin buttons, group boxes, lists, trees, grids and their headers,
// tab widgets, combo boxes, status bars, progress bars) and the menus over
// Qt's base style, with the restyling palette (Palette.h).
//
// A control whose Tag equals SkipTag (when SkipTag is not 0) keeps the base
// look, and so does everything inside it. A control's Tag is the integer
// dynamic property "Tag" (controlTag below; the windows set it with
// app::setTag).
//
// A failure while painting a control falls back to the base look for that
// control; nothing raised while painting leaves the style. Failures in the
// controls' own event handlers are not the style's business: they keep
// reaching the application's exception handler.
//
// Qt paints each control whole in one pass through its style, so a control's
// own painting and the restyled one never alternate: there are no areas to
// keep from the control's painting and no paint counter for progress bars
// (a control's Tag is never touched). The third-party pack's own buttons and
// progress bars (app::RzBitBtn, app::PartsBar) draw themselves and keep their
// look, as the pack's controls do.
#include <QProxyStyle>
#include <functional>

namespace controls::style {

// The Tag of a control: its dynamic property "Tag", 0 when it has none.
int controlTag(const QObject* control);

// Runs `restyled`; when it raises anything, runs `baseLook` instead (the
// control is then painted in the base look). Answers whether the restyled
// painting went through.
bool paintOrFallBack(const std::function<void()>& restyled, const std::function<void()>& baseLook);

class TEvXPStyle : public QProxyStyle {
  Q_OBJECT
 public:
  // Over Qt's default style (or `base`, which the style then owns).
  explicit TEvXPStyle(QStyle* base = nullptr);
  ~TEvXPStyle() override;

  // The program's restyler: installs one TEvXPStyle as the application's
  // style (or answers the one already installed). Every window, existing or
  // created later, is painted by it. `owner` only documents where the
  // component sits; the style lives as long as the application.
  static TEvXPStyle* Create(QObject* owner = nullptr);
  // The installed restyler, or null.
  static TEvXPStyle* instance();

  bool Active() const { return active_; }
  // False: windows created from now on keep the base look; the windows
  // already restyled stay so. True again: every window is restyled.
  void setActive(bool active);
  int SkipTag() const { return skipTag_; }
  void setSkipTag(int tag) { skipTag_ = tag; }

  // Changes the palette entry named exactly `id` (case-sensitive); other
  // names are ignored. The colour shows at each control's next paint.
  void ChangeColor(const QString& id, const QColor& color);

  // Whether `w` is painted in the restyled look (not skipped by its Tag or
  // an ancestor's, nor in a window created while the style was inactive).
  bool restyles(const QWidget* w) const;

  // polish and unpolish come in pairs: what polish sets on a widget,
  // unpolish takes back.
  void polish(QWidget* w) override;
  void unpolish(QWidget* w) override;
  void polish(QPalette& p) override;
  void polish(QApplication* a) override { QProxyStyle::polish(a); }
  void unpolish(QApplication* a) override { QProxyStyle::unpolish(a); }
  int pixelMetric(PixelMetric m, const QStyleOption* opt = nullptr, const QWidget* w = nullptr) const override;
  QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                         const QWidget* w = nullptr) const override;
  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                       const QWidget* w = nullptr) const override;
  void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                     const QWidget* w = nullptr) const override;
  void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w = nullptr) const override;
  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                          const QWidget* w = nullptr) const override;

 private:
  bool active_ = true;
  int skipTag_ = 0;
};

}  // namespace controls::style
