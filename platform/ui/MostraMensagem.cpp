#include "platform/ui/MostraMensagem.h"

namespace Funcoes {

using platform::ui::MsgIcon;

void MostraMensagem(const QString& Texto, MsgIcon Tipo) {
  QString caption;
  switch (Tipo) {
    case MsgIcon::Warning: caption = QStringLiteral("Aviso"); break;
    case MsgIcon::Error: caption = QStringLiteral("Erro"); break;
    case MsgIcon::Information: caption = QStringLiteral("Informação"); break;
    case MsgIcon::Question: caption = QStringLiteral("Confirmação"); break;
    case MsgIcon::None: caption = platform::ui::applicationTitle(); break;
  }
  platform::ui::showMessage(caption, Texto, Tipo);
}

}  // namespace Funcoes
