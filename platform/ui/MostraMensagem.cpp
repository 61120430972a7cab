/*
 * Shows a one-button message captioned by its icon type, or by the application's title when that
 * caption is empty.
 */
#include "platform/ui/MostraMensagem.h"

namespace Funcoes {

using platform::ui::MsgIcon;

void MostraMensagem(const QString& Texto, MsgIcon Tipo) {
  const QString caption = platform::captionFor(Tipo);
  platform::ui::showMessage(caption.isEmpty() ? platform::ui::applicationTitle() : caption, Texto, Tipo);
}

}  // namespace Funcoes
