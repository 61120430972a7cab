#include "platform/ui/BoxNotices.h"

#include "platform/ui/Messages.h"

namespace platform::ui {

void BoxNotices::notice(const QString& caption, const QString& text, MsgIcon icon) {
  showMessage(caption.isEmpty() ? applicationTitle() : caption, text, icon, nullptr);
}

Notices& boxNotices() {
  // Holds no state: every notice goes to the application's message boxes.
  static BoxNotices caixas;
  return caixas;
}

}  // namespace platform::ui
