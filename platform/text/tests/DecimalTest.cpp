/*
 * Checks the fixed-point Decimal type, which is a 64-bit count of units with a scale of decimal
 * places. The tests cover rescaling, fixed-width text, parsing, comparison, addition and negation.
 * The cases pin rounding half away from zero, and the edges of the 64-bit range, where each
 * operation either gives the exact value or throws platform::ConversionError with the value quoted
 * in its message. Each table is walked in a loop, so a failing row prints its own inputs.
 */
#include "platform/text/Decimal.h"
#include "platform/Errors.h"
#include "platform/testing/PrintQString.h"

#include <gtest/gtest.h>

using platform::text::Decimal;

// Each row gives units and scale in, then the target scale and the expected units. For example,
// 12345 at scale 3 is 12.345; at scale 2 that is 1234.5 hundredths, which rounds away from zero to
// 1235, and -12345 goes to -1235.
TEST(Decimal, RescaleRoundsHalfAwayFromZero) {
  struct Case { std::int64_t units; int scale; int to; std::int64_t expect; };
  // A larger target scale multiplies by a power of ten, so 7 at scale 0 becomes 7000 at scale 3,
  // and an equal scale leaves the units untouched.
  const Case cases[] = {
      {12345, 3, 2, 1235},    {12344, 3, 2, 1234},  {-12345, 3, 2, -1235}, {-12344, 3, 2, -1234},
      {5, 1, 0, 1},           {-5, 1, 0, -1},       {4, 1, 0, 0},          {-4, 1, 0, 0},
      {149, 2, 0, 1},         {150, 2, 0, 2},       {-150, 2, 0, -2},      {7, 0, 3, 7000},
      {-7, 2, 4, -700},       {12345, 3, 3, 12345},
  };
  for (const Case& c : cases) {
    const Decimal d = Decimal(c.units, c.scale).rescaled(c.to);
    // The streamed text names the failing row as units, e-scale and target.
    EXPECT_EQ(d.units(), c.expect) << c.units << "e-" << c.scale << " -> " << c.to;
    EXPECT_EQ(d.scale(), c.to);
  }
}

// toFixed rounds to the asked decimals and then lays out sign, digits and separator. -4 at scale 3
// is -0.004, which rounds to zero and prints "0,00" with no minus. INT64_MIN must print all its
// digits even though its magnitude does not fit in a positive int64.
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
  // The separator is an argument, so the same value prints here with a point.
  EXPECT_EQ(Decimal(-123450, 2).toFixed(2, QLatin1Char('.')), QStringLiteral("-1234.50"));
}

TEST(Decimal, ParseAndCompare) {
  // parse accepts a comma or a point as the separator and keeps the number of decimals written as
  // the scale.
  EXPECT_EQ(Decimal::parse(QStringLiteral("-123,45")), Decimal(-12345, 2));
  EXPECT_EQ(Decimal::parse(QStringLiteral(" 10.5 ")), Decimal(105, 1));
  // Equality compares values, not representations: 105 at scale 1 and 1050 at scale 2 are both
  // 10.5.
  EXPECT_EQ(Decimal::parse(QStringLiteral("10,50")), Decimal(105, 1));  // equal value, other scale
  // Each rejected text yields an empty optional rather than an exception: empty, a lone sign, two
  // separators, a letter, an inner blank and a lone separator.
  for (const char* bad : {"", "-", "1,2,3", "1a", "1 000", ","})
    EXPECT_FALSE(Decimal::parse(QString::fromLatin1(bad)).has_value()) << bad;
  // compare returns negative, zero or positive, and -1 lies below 0.05.
  EXPECT_LT(Decimal(-1, 0).compare(Decimal(5, 2)), 0);
  // A sum takes the larger scale: 10.5 plus -0.25 is 10.25, held as 1025 at scale 2.
  EXPECT_EQ(Decimal(105, 1) + Decimal(-25, 2), Decimal(1025, 2));
}

// NUMERIC(18,x) holds 64 bits of units: every step at and next to that limit
// is exact or raises a conversion failure that shows the value.
TEST(Decimal, LimitsOfSixtyFourBitsOfUnits) {
  constexpr std::int64_t kMax = INT64_MAX, kMin = INT64_MIN;
  // Comparing across scales never overflows (the sanitizer's case first).
  struct Cmp { Decimal a, b; int expect; };
  // Each row crosses scales where bringing one side to the other's scale would not fit in 64 bits.
  // For example, 9e17 at scale 2 times 100 is 9e19, past INT64_MAX of about 9.22e18, yet compare
  // must still answer.
  const Cmp cmps[] = {
      {Decimal(900000000000000000, 2), Decimal(1, 4), 1},
      {Decimal(1, 4), Decimal(900000000000000000, 2), -1},
      {Decimal(-900000000000000000, 2), Decimal(1, 4), -1},
      {Decimal(kMax, 2), Decimal(kMax, 4), 1},
      {Decimal(kMin, 2), Decimal(kMin, 4), -1},
      {Decimal(kMin, 0), Decimal(kMax, 18), -1},
      {Decimal(kMax, 0), Decimal(kMin, 18), 1},
      {Decimal(92233720368547758, 2), Decimal(9223372036854775800, 4), 0},
      {Decimal(92233720368547758, 2), Decimal(9223372036854775801, 4), -1},
      {Decimal(-92233720368547758, 2), Decimal(-9223372036854775800, 4), 0},
      {Decimal(0, 0), Decimal(0, 18), 0},
      {Decimal(kMax, 0), Decimal(kMax, 0), 0},
  };
  // A failing row prints both values as text with a point separator.
  for (const Cmp& c : cmps)
    EXPECT_EQ(c.a.compare(c.b), c.expect) << c.a.toText(QLatin1Char('.')).toStdString() << " vs "
                                          << c.b.toText(QLatin1Char('.')).toStdString();

  // Rescaling: the last value that fits, and the next one.
  struct Resc { Decimal d; int to; std::optional<std::int64_t> expect; const char* shown; };
  // Each row gives the value, the target scale, and either the expected units or the quoted text
  // the error must contain. 92233720368547758 at scale 2 times 100 is 9223372036854775800, just
  // under INT64_MAX 9223372036854775807, while ...759 times 100 passes it.
  const Resc rescs[] = {
      {Decimal(92233720368547758, 2), 4, 9223372036854775800, nullptr},
      {Decimal(92233720368547759, 2), 4, std::nullopt, "'922337203685477.59'"},
      {Decimal(-92233720368547758, 2), 4, -9223372036854775800, nullptr},
      {Decimal(-92233720368547759, 2), 4, std::nullopt, "'-922337203685477.59'"},
      {Decimal(922337203685477580, 0), 1, 9223372036854775800, nullptr},
      {Decimal(922337203685477581, 0), 1, std::nullopt, "'922337203685477581'"},
      {Decimal(1, 0), 18, 1000000000000000000, nullptr},
      {Decimal(10, 0), 18, std::nullopt, "'10'"},
      {Decimal(kMax, 18), 0, 9, nullptr},
      {Decimal(kMin, 18), 0, -9, nullptr},
      {Decimal(kMax, 18), -1, 1, nullptr},        // 9.22 in tens: one ten
      {Decimal(kMax, 0), 40, std::nullopt, "'9223372036854775807'"},
      {Decimal(kMax, 40), 0, 0, nullptr},         // far below one unit
  };
  for (const Resc& r : rescs) {
    // Every failure inside this loop body carries the row's units.
    SCOPED_TRACE(r.d.units());
    if (r.expect) {
      EXPECT_EQ(r.d.rescaled(r.to).units(), *r.expect);
    } else {
      // Rows without an expected value must throw; reaching the ADD_FAILURE line means the rescale
      // returned a value.
      try {
        r.d.rescaled(r.to);
        ADD_FAILURE() << "no failure";
      } catch (const platform::ConversionError& e) {
        // The message must contain the value in single quotes, written with a point separator.
        EXPECT_TRUE(e.message().contains(QString::fromLatin1(r.shown))) << e.message().toStdString();
      }
    }
  }

  // Sums and negation.
  EXPECT_EQ(Decimal(kMax - 1, 2) + Decimal(1, 2), Decimal(kMax, 2));
  // kMin+1 plus -1 lands exactly on INT64_MIN, so the bound itself is reachable.
  EXPECT_EQ(Decimal(kMin + 1, 2) + Decimal(-1, 2), Decimal(kMin, 2));
  // The opposite extremes add to -1 unit, because INT64_MIN is one further from zero than
  // INT64_MAX.
  EXPECT_EQ(Decimal(kMax, 2) + Decimal(kMin, 2), Decimal(-1, 2));
  EXPECT_THROW(Decimal(kMax, 2) + Decimal(1, 2), platform::ConversionError);
  EXPECT_THROW(Decimal(kMin, 2) + Decimal(-1, 2), platform::ConversionError);
  // Adding at scale 4 needs INT64_MAX times 100, which does not fit, so the sum throws instead of
  // dropping places.
  EXPECT_THROW(Decimal(kMax, 2) + Decimal(1, 4), platform::ConversionError);  // no room for the 4th place
  // Here it is the scale-2 side that is scaled up: -9e17 times 100 is -9e19, below INT64_MIN.
  EXPECT_THROW(Decimal(1, 4) + Decimal(-900000000000000000, 2), platform::ConversionError);
  EXPECT_EQ(-Decimal(kMax, 2), Decimal(-kMax, 2));
  // INT64_MIN has no 64-bit negation, so this throws, while INT64_MAX on the line above negates
  // exactly.
  EXPECT_THROW(-Decimal(kMin, 2), platform::ConversionError);

  // Texts with more decimals than the value holds need no larger integer.
  EXPECT_EQ(Decimal(kMax, 2).toFixed(4, QLatin1Char(',')), QStringLiteral("92233720368547758,0700"));
  // Extra decimals are zeros written after the value's own digits: ...758,08 becomes
  // ...758,080000.
  EXPECT_EQ(Decimal(kMin, 2).toFixed(6, QLatin1Char(',')), QStringLiteral("-92233720368547758,080000"));
  EXPECT_EQ(Decimal(kMin, 0).toFixed(2, QLatin1Char(',')), QStringLiteral("-9223372036854775808,00"));

  // Parsing reaches the exact limits and refuses one unit more.
  struct Parse { const char* text; std::optional<Decimal> expect; };
  // Each text either parses to exactly the given units and scale or is refused.
  // 92233720368547758.07 is INT64_MAX hundredths, and .08 is one unit past it.
  const Parse parses[] = {
      {"92233720368547758.07", Decimal(kMax, 2)},
      {"92233720368547758.08", std::nullopt},
      {"-92233720368547758,08", Decimal(kMin, 2)},
      {"-92233720368547758,09", std::nullopt},
      {"9223372036854775807", Decimal(kMax, 0)},
      {"99999999999999999999", std::nullopt},
      {"0.000000000000000001", Decimal(1, 18)},
  };
  for (const Parse& p : parses) {
    const auto d = Decimal::parse(QString::fromLatin1(p.text));
    // ASSERT ends the test before an empty optional could be dereferenced below.
    ASSERT_EQ(d.has_value(), p.expect.has_value()) << p.text;
    if (d) {
      // Units and scale are checked separately because == compares values and would accept another
      // scale.
      EXPECT_EQ(d->units(), p.expect->units()) << p.text;
      EXPECT_EQ(d->scale(), p.expect->scale()) << p.text;
    }
  }
}
