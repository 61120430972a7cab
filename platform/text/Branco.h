#pragma once
// The module's blank rule: a blank character is any character up to U+0020
// (space, tab, line feed, carriage return, NUL and the other control
// characters), as the system trims; a blank text has nothing else. A no-break
// space is no blank. The chart engine, its rule tables and its data module,
// the program's parameter values (CONFIG_VELQ, RETORNA_PARAMETRO), the
// cleaning of texts for the output files and the output folder typed in the
// generation window all go by it.
#include <QChar>
#include <QString>

namespace platform::text {

inline bool EhBranco(QChar c) { return c.unicode() <= 0x20; }

inline bool EmBranco(const QString& texto) {
  for (QChar c : texto)
    if (!EhBranco(c)) return false;
  return true;
}

// The text without the blanks at either end.
inline QString SemBrancosNasPontas(const QString& texto) {
  qsizetype b = 0, e = texto.size();
  while (b < e && EhBranco(texto[b])) ++b;
  while (e > b && EhBranco(texto[e - 1])) --e;
  return texto.mid(b, e - b);
}

}  // namespace platform::text
