/*
 * Builds the output fields on the shared Funcoes routines; number and numberRight first clean the
 * value and then fill or cut it to its width.
 */
#include "xmlgen/Formatting.h"

#include "platform/text/Funcoes.h"

namespace xmlgen::fmt {

QString date(const QDate& d) { return Funcoes::FormataData(d); }

QString numericField(const QString& value, int n) { return Funcoes::FormataCampoNumerico(value, n); }

QString number(const QString& value, int n) { return Funcoes::ZerosEsquerda(Funcoes::FormataCampoNumerico(value, n), n); }

QString numberRight(const QString& value, int n, int from) {
  // Cleaned and zero-filled on the left to `from`, then filled or cut on the right to n: "1234"
  // with from 8 and n 10 becomes "00001234", then "0000123400".
  return Funcoes::ZerosDireita(Funcoes::FormataCampoNumerico(value, from), n);
}

QString textLeft(const QString& value, int n) { return Funcoes::EspacosEsquerda(n, value); }
QString textRight(const QString& value, int n) { return Funcoes::EspacosDireita(n, value); }

// The shared decimal routine writes the Brazilian comma; the file wants a point.
QString money(const platform::text::Decimal& value) {
  return Funcoes::FormataDecimal(2, value).replace(QLatin1Char(','), QLatin1Char('.'));
}

}  // namespace xmlgen::fmt
