#pragma once
// The utility routines' message box (the text routines beside it live in
// platform/text/Funcoes.h, without widgets).
#include <QString>

#include "platform/ui/Messages.h"

namespace Funcoes {

// A modal message with one OK button. `Tipo` picks icon and caption:
// Warning "Aviso", Error "Erro", Information "Informação", Question
// "Confirmação"; None (a plain message) carries the application's title.
void MostraMensagem(const QString& Texto, platform::ui::MsgIcon Tipo);

}  // namespace Funcoes
