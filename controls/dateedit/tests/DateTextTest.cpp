// Completion and checking of typed dates.
#include <gtest/gtest.h>

#include "controls/dateedit/DateText.h"

using namespace controls::dateedit;

namespace {

// Swaps the shared today function for one returning d while the object lives, and puts the
// previous function back on destruction. Completion and filling then work from a fixed day.
struct Today {
  explicit Today(QDate d) : saved(todayFunction()) { todayFunction() = [d] { return d; }; }
  ~Today() { todayFunction() = saved; }
  std::function<QDate()> saved;
};

QString s(const char* t) { return QString::fromUtf8(t); }

}  // namespace

// Turning century off gives two-digit years in both the mask and the text. An invalid QDate gives
// all zeros, not an empty string.
TEST(DateText, MaskAndFormats) {
  DateRules r;
  EXPECT_EQ(BuildEditMask(r, QLatin1Char('_')), s("00/00/0000;_"));
  EXPECT_EQ(DateFormatText(r), s("dd/MM/yyyy"));
  EXPECT_EQ(DateToEditText(DateFormatText(r), QDate(2015, 2, 1), r), s("01/02/2015"));
  EXPECT_EQ(DateToEditText(DateFormatText(r), QDate(7, 12, 31), r), s("31/12/0007"));
  EXPECT_EQ(DateToEditText(DateFormatText(r), QDate(), r), s("00/00/0000"));
  r.century = false;
  EXPECT_EQ(BuildEditMask(r, QLatin1Char('*')), s("00/00/00;*"));
  EXPECT_EQ(DateToEditText(DateFormatText(r), QDate(2015, 2, 1), r), s("01/02/15"));
  EXPECT_EQ(DateToEditText(DateFormatText(r), QDate(), r), s("00/00/00"));
}

TEST(DateText, CompleteDate) {
  const Today hoje(QDate(2020, 7, 15));
  struct Caso {
    const char* typed;
    int overCentury;
    const char* completed;
  } casos[] = {
      {"5/3/20", 0, "05/03/2020"},     {"5/3/", 0, "05/03/0000"},      {"05/03/", 0, "05/03/0000"},
      {"12/03/45", 30, "12/03/1945"},  {"12/03/25", 30, "12/03/2025"}, {"1/1/31", 30, "01/01/1931"},
      {"1/1/30", 30, "01/01/2030"},    {"1/1/5", 30, "01/01/2025"},    {"1/1/5", 0, "01/01/2025"},
      {"1/1/999", 0, "01/01/2999"},    {"31/12/1999", 30, "31/12/1999"}, {"", 0, "00/00/0000"},
      {"ab/1x/2", 0, "00/01/2022"},    {"123/4567/1", 0, "23/67/2021"},
  };
  // With pivot 30, a two-digit year above the pivot goes to the 1900s (31 becomes 1931), and one
  // up to the pivot goes to the 2000s (30 becomes 2030). Shorter years, and all years under pivot
  // 0, take the leading digits of today's year 2020: 5 becomes 2025 and 999 becomes 2999.
  // Non-digits are dropped, longer parts keep their last two digits (123 becomes 23), and a
  // missing year stays 0000.
  for (const Caso& c : casos) {
    DateRules r;
    r.overCentury = c.overCentury;
    EXPECT_EQ(CompleteDate(s(c.typed), r), s(c.completed)) << c.typed << " pivot " << c.overCentury;
  }
}

TEST(DateText, Checking) {
  EXPECT_TRUE(IsValidDate(s("29/02/2000")));
  EXPECT_FALSE(IsValidDate(s("29/02/1900")));  // not a leap year
  EXPECT_TRUE(IsValidDate(s("29/02/2024")));
  EXPECT_FALSE(IsValidDate(s("31/04/2024")));
  EXPECT_FALSE(IsValidDate(s("00/05/2020")));
  EXPECT_FALSE(IsValidDate(s("12/13/2020")));
  // Year 0000 fails the check, even though zeros make a blank date.
  EXPECT_FALSE(IsValidDate(s("01/01/0000")));
  EXPECT_TRUE(IsValidDate(s("31/12/9999")));
  EXPECT_TRUE(IsBlankDate(s("00/00/0000")));
  EXPECT_TRUE(IsBlankDate(s("")));
  EXPECT_FALSE(IsBlankDate(s("00/00/0001")));
  EXPECT_EQ(TextToDate(s("29/02/1900")), QDate());
  EXPECT_EQ(TextToDate(s("00/00/0000")), QDate());
  EXPECT_EQ(TextToDate(s("05/03/2020")), QDate(2020, 3, 5));
  EXPECT_EQ(DaysOfMonth(2, 2100), 28);
  EXPECT_EQ(DaysOfMonth(2, 2400), 29);
  EXPECT_EQ(DaysOfMonth(12, 2021), 31);
  // Parts are counted from 1, so part 2 of 12/3/2020 is the month.
  EXPECT_EQ(DatePart(s("12/3/2020"), 2, QLatin1Char('/')), s("3"));
  // Only digits and the given separator are kept; here '-' and the space are dropped.
  EXPECT_EQ(DigitsOnly(s("1a/ 2-3"), QLatin1Char('/')), s("1/23"));
}

TEST(DateText, FillDefaultsFromToday) {
  struct Caso {
    QDate today;
    const char* completed;
    const char* filled;
  } casos[] = {
      {QDate(2020, 7, 15), "02/05/0000", "02/05/2020"},  // year left blank
      {QDate(2020, 7, 15), "31/02/2020", "29/02/2020"},  // past the month's end
      {QDate(2021, 7, 15), "31/02/2021", "28/02/2021"},
      {QDate(2020, 7, 15), "12/13/2020", "12/12/2020"},  // month above 12
      {QDate(2020, 1, 31), "00/05/2020", "31/05/2020"},  // today's day
      {QDate(2020, 1, 31), "00/06/2020", "30/06/2020"},  // today's day, cut to the month
      {QDate(2020, 7, 15), "00/00/0000", "15/07/2020"},
      {QDate(2020, 7, 15), "10/00/2019", "10/07/2019"},
  };
  // Zero parts take today's values and are then cut to the month, so with today 31 January, day 0
  // of June becomes 30. A day past the month's end becomes its last day, and a month above 12
  // becomes 12.
  for (const Caso& c : casos) {
    const Today hoje(c.today);
    EXPECT_EQ(FillDefaults(s(c.completed), DateRules{}), s(c.filled)) << c.completed;
  }
}
