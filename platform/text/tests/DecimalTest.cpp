#include "platform/text/Decimal.h"
#include "platform/testing/PrintQString.h"

#include <gtest/gtest.h>

using platform::text::Decimal;

TEST(Decimal, RescaleRoundsHalfAwayFromZero) {
  struct Case { std::int64_t units; int scale; int to; std::int64_t expect; };
  const Case cases[] = {
      {12345, 3, 2, 1235},    {12344, 3, 2, 1234},  {-12345, 3, 2, -1235}, {-12344, 3, 2, -1234},
      {5, 1, 0, 1},           {-5, 1, 0, -1},       {4, 1, 0, 0},          {-4, 1, 0, 0},
      {149, 2, 0, 1},         {150, 2, 0, 2},       {-150, 2, 0, -2},      {7, 0, 3, 7000},
      {-7, 2, 4, -700},       {12345, 3, 3, 12345},
  };
  for (const Case& c : cases) {
    const Decimal d = Decimal(c.units, c.scale).rescaled(c.to);
    EXPECT_EQ(d.units(), c.expect) << c.units << "e-" << c.scale << " -> " << c.to;
    EXPECT_EQ(d.scale(), c.to);
  }
}

TEST(Decimal, ToFixedLaysOutSignSeparatorAndLeadingZero) {
  struct Case { std::int64_t units; int scale; int decimals; const char* expect; };
  const Case cases[] = {
      {123450, 2, 2, "1234,50"}, {5, 2, 2, "0,05"},     {-5, 2, 2, "-0,05"},   {-123456, 3, 2, "-123,46"},
      {-4, 3, 2, "0,00"},        {1235, 1, 0, "124"},   {-1235, 1, 0, "-124"}, {0, 0, 2, "0,00"},
      {12, 0, 3, "12,000"},      {INT64_MIN, 0, 0, "-9223372036854775808"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decimal(c.units, c.scale).toFixed(c.decimals, QLatin1Char(',')), QString::fromLatin1(c.expect))
        << c.units << "e-" << c.scale;
  EXPECT_EQ(Decimal(-123450, 2).toFixed(2, QLatin1Char('.')), QStringLiteral("-1234.50"));
}

TEST(Decimal, ParseAndCompare) {
  EXPECT_EQ(Decimal::parse(QStringLiteral("-123,45")), Decimal(-12345, 2));
  EXPECT_EQ(Decimal::parse(QStringLiteral(" 10.5 ")), Decimal(105, 1));
  EXPECT_EQ(Decimal::parse(QStringLiteral("10,50")), Decimal(105, 1));  // equal value, other scale
  for (const char* bad : {"", "-", "1,2,3", "1a", "1 000", ","})
    EXPECT_FALSE(Decimal::parse(QString::fromLatin1(bad)).has_value()) << bad;
  EXPECT_LT(Decimal(-1, 0).compare(Decimal(5, 2)), 0);
  EXPECT_EQ(Decimal(105, 1) + Decimal(-25, 2), Decimal(1025, 2));
}
