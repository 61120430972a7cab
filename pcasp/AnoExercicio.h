#pragma once
// The fiscal year as a number, one rule for the whole chart engine: the text
// is decimal digits, with blanks (platform/text/Branco.h) at either end
// ignored; a sign, a blank inside, or anything else is the platform's
// conversion failure. Where a rule compares the year as text it compares the
// text as held.
#include <QString>

#include "platform/Errors.h"
#include "platform/text/Branco.h"

namespace pcasp {

inline int AnoDoTexto(const QString& Ano) {
  qsizetype b = 0, e = Ano.size();
  while (b < e && platform::text::EhBranco(Ano[b])) ++b;
  while (e > b && platform::text::EhBranco(Ano[e - 1])) --e;
  bool digitos = e > b && e - b <= 9;
  int valor = 0;
  for (qsizetype i = b; digitos && i < e; ++i) {
    const char16_t c = Ano[i].unicode();
    if (c < u'0' || c > u'9') digitos = false;
    else valor = valor * 10 + int(c - u'0');
  }
  if (!digitos) throw platform::ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(Ano));
  return valor;
}

}  // namespace pcasp
