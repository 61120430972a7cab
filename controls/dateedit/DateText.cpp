/*
 * Turns what the user types into a date and back. CompleteDate pads a typed text to day, month and
 * four-digit year, taking missing year digits from today(). SplitDate then reads that completed
 * text at fixed positions, and IsBlankDate, IsValidDate, TextToDate and FillDefaults all work on
 * it. todayFunction holds one clock for the whole process, so replacing it changes every
 * completion.
 */
#include "controls/dateedit/DateText.h"

namespace controls::dateedit {

std::function<QDate()>& todayFunction() {
  // Process-wide: the machine's clock (tests stand a fixed day in).
  static std::function<QDate()> f = [] { return QDate::currentDate(); };
  return f;
}

QDate today() { return todayFunction()(); }

// With separator '/', century on and base character '_', this gives "00/00/0000;_".
QString BuildEditMask(const DateRules& r, QChar baseChar) {
  const QString ds(r.separator);
  return QStringLiteral("00") + ds + QStringLiteral("00") + ds + QStringLiteral("00") +
         (r.century ? QStringLiteral("00") : QString()) + QLatin1Char(';') + baseChar;
}

QString DateFormatText(const DateRules& r) {
  const QString ds(r.separator);
  return QStringLiteral("dd") + ds + QStringLiteral("MM") + ds + (r.century ? QStringLiteral("yyyy") : QStringLiteral("yy"));
}

QString DateToEditText(const QString& format, const QDate& value, const DateRules& r) {
  if (!value.isValid()) {
    const QString ds(r.separator);
    return QStringLiteral("00") + ds + QStringLiteral("00") + ds + QStringLiteral("00") +
           (r.century ? QStringLiteral("00") : QString());
  }
  // Written digit by digit: the format names only day, month and year.
  QString out;
  for (int i = 0; i < format.size();) {
    // Counts how many times c repeats from position i, so "dd" and "d" choose padded or plain
    // output.
    auto run = [&](QChar c) {
      int n = 0;
      while (i + n < format.size() && format[i + n] == c) ++n;
      return n;
    };
    const QChar c = format[i];
    if (c == QLatin1Char('d')) {
      const int n = run(c);
      out += n >= 2 ? QStringLiteral("%1").arg(value.day(), 2, 10, QLatin1Char('0')) : QString::number(value.day());
      i += n;
    } else if (c == QLatin1Char('M')) {
      const int n = run(c);
      out += n >= 2 ? QStringLiteral("%1").arg(value.month(), 2, 10, QLatin1Char('0')) : QString::number(value.month());
      i += n;
    } else if (c == QLatin1Char('y')) {
      const int n = run(c);
      // Four or more 'y' write the full year, fewer write its last two digits: 2024 gives "2024"
      // or "24".
      out += n >= 4 ? QStringLiteral("%1").arg(value.year(), 4, 10, QLatin1Char('0'))
                    : QStringLiteral("%1").arg(value.year() % 100, 2, 10, QLatin1Char('0'));
      i += n;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

QString DigitsOnly(const QString& text, QChar separator) {
  QString out;
  for (QChar c : text)
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == separator) out += c;
  return out;
}

QString DatePart(const QString& s, int n, QChar separator) {
  int start = 0;
  for (int k = 1; k < n; ++k) {
    const int next = s.indexOf(separator, start);
    if (next < 0) return QString();
    start = next + 1;
  }
  const int end = s.indexOf(separator, start);
  // A negative end means there is no further separator, and mid with -1 takes the rest: part 2 of
  // "5/3//" is "3".
  return s.mid(start, end < 0 ? -1 : end - start);
}

QString CompleteDate(const QString& text, const DateRules& r) {
  const QChar ds = r.separator;
  const QString s = DigitsOnly(text, ds) + ds + ds;
  const QString day = (QStringLiteral("00") + DatePart(s, 1, ds)).right(2);
  const QString month = (QStringLiteral("00") + DatePart(s, 2, ds)).right(2);
  QString year = DatePart(s, 3, ds);
  if (year.isEmpty()) year = QStringLiteral("0000");
  int y = today().year();
  // With a pivot of 50 in 2024, a typed "75" takes the previous century and becomes 1975, while
  // "30" becomes 2030. A four-digit year is never moved.
  if (r.overCentury > 0 && year.size() < 3 && year.toInt() > r.overCentury) y -= 100;
  // Takes as many leading digits of the chosen year as are missing: in 2024 a typed "5" becomes
  // "2025".
  if (year.size() < 4) year = QString::number(y).left(4 - year.size()) + year;
  return day + ds + month + ds + year;
}

namespace {
int number(const QString& s) {
  QString digits;
  for (QChar c : s)
    if (c != QLatin1Char(' ')) digits += c;
  bool ok = false;
  const int n = digits.toInt(&ok);
  return ok ? n : 0;
}
}  // namespace

void SplitDate(const QString& text, int& year, int& month, int& day) {
  // Assumes the "dd/mm/yyyy" layout that CompleteDate produces; a part with no digits gives 0.
  day = number(text.mid(0, 2));
  month = number(text.mid(3, 2));
  year = number(text.mid(6, 4));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysOfMonth(int month, int year) {
  static const char* const kDays = "312831303130313130313031";
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  // Reads two characters per month from the table; February's leap-year length is handled above.
  return QString::fromLatin1(kDays + 2 * (month - 1), 2).toInt();
}

bool IsValidDate(const QString& text) {
  int y, m, d;
  SplitDate(text, y, m, d);
  // Year 0 is refused, so the "0000" that CompleteDate writes for a missing year never counts as
  // valid.
  return d != 0 && m >= 1 && m <= 12 && d <= DaysOfMonth(m, y) && y != 0;
}

bool IsBlankDate(const QString& text) {
  for (QChar c : text)
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) return false;
  return true;
}

QDate TextToDate(const QString& text) {
  if (IsBlankDate(text) || !IsValidDate(text)) return QDate();
  int y, m, d;
  SplitDate(text, y, m, d);
  return QDate(y, m, d);
}

QDate FillDefaultsDate(const QString& text) {
  int y, m, d;
  SplitDate(text, y, m, d);
  const QDate t = today();
  if (y == 0) y = t.year();
  if (m == 0) m = t.month();
  // Month 0 has already taken today's month, so DaysOfMonth below always gets 1..12: "31/13/2023"
  // becomes 31/12/2023, and "31/02/2023" becomes 28/02/2023.
  if (m > 12) m = 12;
  if (d == 0) d = t.day();
  if (d > DaysOfMonth(m, y)) d = DaysOfMonth(m, y);
  return QDate(y, m, d);
}

QString FillDefaults(const QString& text, const DateRules& r) {
  return DateToEditText(DateFormatText(r), FillDefaultsDate(text), r);
}

}  // namespace controls::dateedit
