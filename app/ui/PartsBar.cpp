#include "app/ui/PartsBar.h"

#include <algorithm>

namespace app {

PartsBar::PartsBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, 100);
  setValue(0);
}

void PartsBar::setTotalParts(int total) {
  totalParts_ = std::max(total, 0);
  partsComplete_ = std::min(partsComplete_, totalParts_);
  refresh();
}

void PartsBar::setPartsComplete(int complete) {
  partsComplete_ = std::clamp(complete, 0, totalParts_);
  refresh();
}

void PartsBar::refresh() {
  setValue(totalParts_ == 0 ? 0 : int(qint64(partsComplete_) * 100 / totalParts_));
}

}  // namespace app
