#include "xmlgen/Formatting.h"

#include "app/Funcoes.h"

namespace xmlgen::fmt {

QString date(const QDate& d) { return Funcoes::FormataData(d); }

namespace {

bool plainDigits(const QString& value) {
  for (const QChar c : value)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// The numeric-field cleaning, which leaves plain digits as they are: most
// values are plain digits (entry numbers, codes of the detail accounts), and
// they go straight to the zero filling.
QString cleaned(const QString& value, int n) {
  return plainDigits(value) ? Funcoes::PreencheZerosEsquerda(value, n) : Funcoes::FormataCampoNumerico(value, n);
}

}  // namespace

QString numericField(const QString& value, int n) { return cleaned(value, n); }

QString number(const QString& value, int n) { return Funcoes::ZerosEsquerda(cleaned(value, n), n); }

QString numberRight(const QString& value, int n, int from) {
  return Funcoes::ZerosDireita(cleaned(value, from), n);
}

QString textLeft(const QString& value, int n) { return Funcoes::EspacosEsquerda(n, value); }
QString textRight(const QString& value, int n) { return Funcoes::EspacosDireita(n, value); }

// The shared decimal routine writes the Brazilian comma; the file wants a point.
QString money(const platform::text::Decimal& value) {
  return Funcoes::FormataDecimal(2, value).replace(QLatin1Char(','), QLatin1Char('.'));
}

}  // namespace xmlgen::fmt
