/*
 * Writes and reads day/month/year dates using the separator from one shared settings object, and
 * upper-cases ASCII letters. brazilian() returns a static FormatSettings built once from its
 * defaults, so formatDate and parseDate always agree on the separator. parseDate moves one cursor
 * through readNumber three times, requiring the separator after the day and the month and nothing
 * after the year.
 */
#include "platform/text/Formats.h"

namespace platform::text {

const FormatSettings& brazilian() {
  static const FormatSettings settings;
  return settings;
}

QString formatDate(const QDate& date) {
  if (!date.isValid()) return QString();
  const QChar sep = brazilian().dateSeparator;
  return QStringLiteral("%1%2%3%4%5")
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(sep)
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(sep)
      .arg(date.year(), 4, 10, QLatin1Char('0'));
}

namespace {
// Reads 1..maxDigits ASCII digits at pos; -1 when there are none or too many.
int readNumber(const QString& t, qsizetype& pos, int minDigits, int maxDigits) {
  int value = 0, n = 0;
  while (pos < t.size() && t[pos] >= QLatin1Char('0') && t[pos] <= QLatin1Char('9')) {
    // A run longer than maxDigits fails at once, so "123/1/2000" is rejected at the day.
    if (++n > maxDigits) return -1;
    value = value * 10 + (t[pos].unicode() - '0');
    ++pos;
  }
  return n < minDigits ? -1 : value;
}
}  // namespace

std::optional<QDate> parseDate(const QString& text) {
  const QString t = text.trimmed();
  const QChar sep = brazilian().dateSeparator;
  qsizetype pos = 0;
  const int day = readNumber(t, pos, 1, 2);
  if (day < 0 || pos >= t.size() || t[pos++] != sep) return std::nullopt;
  const int month = readNumber(t, pos, 1, 2);
  if (month < 0 || pos >= t.size() || t[pos++] != sep) return std::nullopt;
  const int year = readNumber(t, pos, 4, 4);
  if (year < 0 || pos != t.size()) return std::nullopt;
  const QDate date(year, month, day);
  // QDate rejects days a month lacks, such as day 31 of month 4.
  if (!date.isValid()) return std::nullopt;
  return date;
}

QString upperAscii(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - ('a' - 'A'));
  return out;
}

}  // namespace platform::text
