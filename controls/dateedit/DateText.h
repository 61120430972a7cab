#pragma once
// The date texts of the data-aware date edit: its mask and display format,
// and the completion and checking of what the user typed (day, month, year
// separated by the date separator; missing parts completed from today).
#include <QChar>
#include <QDate>
#include <QString>
#include <functional>

namespace controls::dateedit {

struct DateRules {
  QChar separator = QLatin1Char('/');  // the fixed date separator of the module
  bool century = true;                 // four-digit years (else two)
  int overCentury = 0;                 // two-digit-year pivot, 0..99; 0: none
};

// Today as the date edit sees it (tests may replace it).
std::function<QDate()>& todayFunction();
QDate today();

// The edit mask: day, month and year digits with the separators kept in the
// text and `baseChar` shown for a blank.
QString BuildEditMask(const DateRules& r, QChar baseChar);
// The display format: "dd/MM/yyyy" (or "dd/MM/yy" without Century).
QString DateFormatText(const DateRules& r);
// `value` in `format`; no date gives "00/00/0000" (or "00/00/00").
QString DateToEditText(const QString& format, const QDate& value, const DateRules& r);

// The text with every character removed that is neither a digit nor the
// separator.
QString DigitsOnly(const QString& text, QChar separator);
// The n-th part (from 1) of `s` between separators.
QString DatePart(const QString& s, int n, QChar separator);
// What the user typed as a full "dd/mm/yyyy" text: short day and month take
// leading zeros, a missing year is "0000", a short year takes its leading
// digits from today's year (a century earlier when above the pivot).
QString CompleteDate(const QString& text, const DateRules& r);
// Day, month and year of a completed text (0 for a part without digits).
void SplitDate(const QString& text, int& year, int& month, int& day);
bool IsLeapYear(int year);
int DaysOfMonth(int month, int year);
// A completed text naming a calendar date (year 0 is not one).
bool IsValidDate(const QString& text);
// No digit 1..9 at all: "00/00/0000" and the empty text are blank.
bool IsBlankDate(const QString& text);
// The date of a completed text; no date when blank or not valid.
QDate TextToDate(const QString& text);
// A completed text made a date from today: year 0, month 0 and day 0 take
// today's, a month above 12 is 12, a day past the month's end its last day.
QString FillDefaults(const QString& text, const DateRules& r);
// The same completion as a date.
QDate FillDefaultsDate(const QString& text);

}  // namespace controls::dateedit
