#pragma once
// Fixed Brazilian format settings. Dates and amounts always use these, never
// the machine's locale, so the output files read the same on every desktop.
#include <QChar>
#include <QDate>
#include <QString>
#include <optional>

namespace platform::text {

struct FormatSettings {
  QChar decimalSeparator = QLatin1Char(',');
  QChar thousandSeparator = QLatin1Char('.');
  QChar dateSeparator = QLatin1Char('/');
};

// The settings of a Brazilian desktop: "DD/MM/YYYY", decimal ",", thousands ".".
const FormatSettings& brazilian();

// "DD/MM/YYYY": day and month with two digits, the year with four. An invalid
// date gives an empty text.
QString formatDate(const QDate& date);

// Reads "D/M/YYYY" or "DD/MM/YYYY" (blanks around the text are ignored);
// nullopt when the text is not a valid calendar date in that form.
std::optional<QDate> parseDate(const QString& text);

// Upper-cases the letters a to z only; every other character keeps its case.
QString upperAscii(const QString& text);

}  // namespace platform::text
