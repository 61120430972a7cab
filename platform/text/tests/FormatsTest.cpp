/*
 * Checks the fixed Brazilian text settings and the date and case helpers. Dates print as
 * zero-padded day/month/year and parse only in that order and only when the date exists.
 * Upper-casing changes only a to z.
 */
#include "platform/text/Formats.h"
#include "platform/testing/PrintQString.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Formats, BrazilianSettingsAreFixed) {
  EXPECT_EQ(brazilian().decimalSeparator, QLatin1Char(','));
  EXPECT_EQ(brazilian().thousandSeparator, QLatin1Char('.'));
  EXPECT_EQ(brazilian().dateSeparator, QLatin1Char('/'));
}

TEST(Formats, FormatDatePadsDayMonthAndYear) {
  EXPECT_EQ(formatDate(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
  EXPECT_EQ(formatDate(QDate(2023, 12, 31)), QStringLiteral("31/12/2023"));
  EXPECT_EQ(formatDate(QDate(999, 1, 1)), QStringLiteral("01/01/0999"));
  // An invalid date prints as an empty string.
  EXPECT_EQ(formatDate(QDate()), QString());
}

TEST(Formats, ParseDateAcceptsOnlyRealDatesInDayMonthYearOrder) {
  EXPECT_EQ(parseDate(QStringLiteral("05/03/2024")), QDate(2024, 3, 5));
  // Blanks around the text and single-digit day and month are accepted.
  EXPECT_EQ(parseDate(QStringLiteral(" 5/3/2024 ")), QDate(2024, 3, 5));
  EXPECT_EQ(parseDate(QStringLiteral("29/02/2024")), QDate(2024, 2, 29));
  // Refused texts: a non-leap 29 February, 31 April, other orders and separators, a two-digit
  // year, a three-digit day, trailing text, a zero day and letters.
  for (const char* bad : {"", "29/02/2023", "31/04/2024", "2024-03-05", "05/03/24", "05/13/2024",
                          "005/03/2024", "05/03/2024x", "05.03.2024", "00/01/2024", "aa/bb/cccc"})
    EXPECT_FALSE(parseDate(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Formats, UpperAsciiChangesOnlyAtoZ) {
  // Accented letters and ß keep their case; only the ASCII letters change.
  EXPECT_EQ(upperAscii(QString::fromUtf8("abc xyz-ção ñ ß 1")), QString::fromUtf8("ABC XYZ-çãO ñ ß 1"));
  EXPECT_EQ(upperAscii(QString()), QString());
}
