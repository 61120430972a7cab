#pragma once
// The progress bar of the windows' runs, counted in parts: a total of parts
// and the parts complete; it shows the whole percent done (a bar of no parts
// shows empty). It is the third-party pack's bar: it draws itself and the
// restyler leaves it alone. Each window gives it its own look.
#include <QProgressBar>

namespace app {

class PartsBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit PartsBar(QWidget* parent = nullptr);
  int totalParts() const { return totalParts_; }
  int partsComplete() const { return partsComplete_; }
  // A negative total counts as none; the parts complete stay within it.
  void setTotalParts(int total);
  // Limited to 0 .. totalParts().
  void setPartsComplete(int complete);
  void incPartsByOne() { setPartsComplete(partsComplete_ + 1); }

 private:
  void refresh();
  int totalParts_ = 0;
  int partsComplete_ = 0;
};

}  // namespace app
