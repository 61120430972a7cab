#include "xmlgen/Formatting.h"

#include "platform/text/Cp1252.h"

namespace xmlgen::fmt {

// Local versions of the shared utility routines, until the shared ones are in.
namespace {

QString retiraAcentos(const QString& text) {
  static const QString search = QString::fromUtf8(
      "*?!@\u2021&âêîôûãõáéíóúàèìòùçÀÂÊÔÛÃÕÁÉÍÓÚÀÈÌÒÙÇÜº°ªäëïöüÄËÏÖÜ#´`¨^~\"><§¢¬£³²¹'\f,");
  static const QString repl = QStringLiteral("    cEaeiouaoaeiouaeioucAAEOUAOAEIOUAEIOUCUooaaeiouAEIOU") +
                              QString(20, QLatin1Char(' '));
  QString t = platform::text::fromCp1252(platform::text::toCp1252(text));
  for (QChar& c : t) {
    const qsizetype i = search.indexOf(c);
    if (i >= 0) c = repl.at(i);
  }
  return t;
}

QString trimControls(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s.at(b).unicode() <= 0x20) ++b;
  while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
  return s.mid(b, e - b);
}

QString limpaTexto(QString t) {
  for (QChar& c : t)
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('/') ||
        c == QChar(0x0D))
      c = QLatin1Char(' ');
  t.remove(QLatin1Char('-'));
  t.remove(QChar(0x60));
  t.remove(QChar(0xB4));
  t = retiraAcentos(t);
  for (QChar& c : t)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = c.toUpper();
  return trimControls(t);
}

QString formataCampoNumerico(QString t, int n) {
  t.remove(QLatin1Char('.'));
  t = trimControls(limpaTexto(t));
  t.remove(QLatin1Char(' '));
  if (t.size() < n) t.prepend(QString(n - t.size(), QLatin1Char('0')));
  return t;
}

QString fill(const QString& t, int n, QChar c, bool left) {
  if (n <= 0) return {};
  QString s = t.left(n);
  const QString pad(n - s.size(), c);
  return left ? pad + s : s + pad;
}

}  // namespace

QString date(const QDate& d) {
  const QDate x = d.isValid() ? d : QDate(1899, 12, 30);
  return QStringLiteral("%1/%2/%3")
      .arg(x.day(), 2, 10, QLatin1Char('0'))
      .arg(x.month(), 2, 10, QLatin1Char('0'))
      .arg(x.year(), 4, 10, QLatin1Char('0'));
}

QString numericField(const QString& value, int n) { return formataCampoNumerico(value, n); }

QString number(const QString& value, int n) {
  return fill(formataCampoNumerico(value, n), n, QLatin1Char('0'), true);
}

QString numberRight(const QString& value, int n, int from) {
  return fill(formataCampoNumerico(value, from), n, QLatin1Char('0'), false);
}

QString textLeft(const QString& value, int n) { return fill(value, n, QLatin1Char(' '), true); }
QString textRight(const QString& value, int n) { return fill(value, n, QLatin1Char(' '), false); }

QString money(const platform::text::Decimal& value) { return value.toFixed(2, QLatin1Char('.')); }

}  // namespace xmlgen::fmt
