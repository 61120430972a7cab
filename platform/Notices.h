#pragma once
// How a module that loads no widget library reports to the user: through a
// notice sink its owner hands it. The program's windows show the notices as
// message boxes (platform/ui/BoxNotices.h); a test may record them.
#include <QString>

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };

class Notices {
 public:
  virtual ~Notices() = default;
  // A message with one OK button: `caption` (empty: the application's
  // title), `text` (carriage returns as line breaks) and `icon`.
  virtual void notice(const QString& caption, const QString& text, MsgIcon icon) = 0;
};

// The caption the utility routines' message takes for each icon: Warning
// "Aviso", Error "Erro", Information "Informação", Question "Confirmação";
// None (a plain message) an empty caption, the application's title.
inline QString captionFor(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Warning: return QStringLiteral("Aviso");
    case MsgIcon::Error: return QStringLiteral("Erro");
    case MsgIcon::Information: return QStringLiteral("Informação");
    case MsgIcon::Question: return QStringLiteral("Confirmação");
    case MsgIcon::None: break;
  }
  return QString();
}

}  // namespace platform
