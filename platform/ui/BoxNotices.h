#pragma once
// Notices shown as modal message boxes over the active window (recorded
// instead while a MessageRecorder is alive).
#include "platform/Notices.h"

namespace platform::ui {

class BoxNotices final : public Notices {
 public:
  void notice(const QString& caption, const QString& text, MsgIcon icon) override;
};

// One stateless instance for whoever needs a sink that shows boxes.
Notices& boxNotices();

}  // namespace platform::ui
