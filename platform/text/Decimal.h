#pragma once
// Exact fixed-point decimal for money and NUMERIC columns: an integer count of
// 10^-scale units. Money never passes through binary floating point.
#include <QString>
#include <cstdint>
#include <optional>

namespace platform::text {

class Decimal {
 public:
  constexpr Decimal() = default;
  constexpr Decimal(std::int64_t units, int scale) : units_(units), scale_(scale) {}

  constexpr std::int64_t units() const { return units_; }
  constexpr int scale() const { return scale_; }

  // The same value at another scale; a smaller scale rounds half away from
  // zero. A value that does not fit 64 bits of units at the new scale raises
  // platform::ConversionError with the value in its text.
  Decimal rescaled(int scale) const;

  // Plain text with exactly `decimals` digits after `separator` (no thousands
  // separator, leading '-' for negatives, at least one digit before it).
  QString toFixed(int decimals, QChar separator) const;
  // Plain text with the value's own scale, trailing zeros dropped (as a
  // dataset field shows a numeric value).
  QString toText(QChar separator) const;

  // Parses "-123,45" / "123.45" (either separator); nullopt when not a number
  // or when its units do not fit 64 bits.
  static std::optional<Decimal> parse(const QString& text);

  friend bool operator==(const Decimal& a, const Decimal& b);
  // At the larger of both scales; a sum that does not fit raises
  // platform::ConversionError (so does negating the smallest value).
  Decimal operator+(const Decimal& other) const;
  Decimal operator-() const;
  // Exact for every pair of values, whatever their scales.
  int compare(const Decimal& other) const;

 private:
  std::int64_t units_ = 0;
  int scale_ = 0;
};

}  // namespace platform::text
