#pragma once
// The progress bar of the windows' runs, counted in parts: a total of parts
// and the parts complete; it shows the whole percent done (a bar of no parts
// shows empty). Its percent text is drawn in the bar's text colour over the
// empty part and in its highlighted-text colour over the fill, so that each
// part of a glyph stands out from what lies under it. While the total is
// not known yet it shows that the work goes on (Qt's busy bar, a range of
// 0 .. 0): a block of the bar's own fill runs along it, under a text of its
// own, centred (dark over the bar, light over the block). It is the
// third-party pack's bar: it draws itself and the restyler leaves it alone.
// Each window gives it its own look.
#include <QElapsedTimer>
#include <QProgressBar>
#include <QRect>
#include <QString>
#include <QTimer>

class QStyleOptionProgressBar;

namespace app {

class PartsBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit PartsBar(QWidget* parent = nullptr);
  int totalParts() const { return totalParts_; }
  int partsComplete() const { return partsComplete_; }
  // A negative total counts as none; the parts complete stay within it.
  // Ends the busy state.
  void setTotalParts(int total);
  // Limited to 0 .. totalParts(). Ends the busy state.
  void setPartsComplete(int complete);
  void incPartsByOne() { setPartsComplete(partsComplete_ + 1); }
  // The busy state: no parts, and `text` shown in the bar (whether or not
  // the bar shows its percent otherwise). The next part count ends it.
  void setBusy(const QString& text);
  bool busy() const { return busy_; }
  // The busy text while busy; otherwise the percent, as any bar's.
  QString text() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void endBusy();
  // The percent: the bar as the style draws it, the text in two colours.
  void paintPercent(QPaintEvent* event);
  // The part of the bar's contents the fill covers (empty when none).
  QRect filledRect(const QStyleOptionProgressBar& opt) const;
  int totalParts_ = 0;
  int partsComplete_ = 0;
  bool busy_ = false;
  QString busyText_;
  bool textVisibleBefore_ = true;  // the bar's text setting the busy state replaced
  QTimer passo_;           // while busy: the block's next step
  QElapsedTimer ocupada_;  // since the busy state began
};

}  // namespace app
