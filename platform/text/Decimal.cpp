#include "platform/text/Decimal.h"

#include <algorithm>
#include <limits>

#include "platform/Errors.h"

namespace platform::text {
namespace {

using Wide = __int128;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// 10^n for 0 <= n <= 38 (the largest power a 128-bit integer holds).
Wide pow10(int n) {
  Wide p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// The digits of a 128-bit value with its sign, for messages and texts.
QString digitsOf(Wide v) {
  const bool neg = v < 0;
  unsigned __int128 mag = neg ? (unsigned __int128)0 - (unsigned __int128)v : (unsigned __int128)v;
  QString out;
  do {
    out.prepend(QLatin1Char(char('0' + int(mag % 10))));
    mag /= 10;
  } while (mag != 0);
  return neg ? QLatin1Char('-') + out : out;
}

// Units at `scale` written as a decimal with a '.' (the value a message shows).
QString valueText(Wide units, int scale) {
  QString digits = digitsOf(units);
  const bool neg = digits.startsWith(QLatin1Char('-'));
  if (neg) digits.remove(0, 1);
  if (scale > 0) {
    if (digits.size() <= scale) digits = QString(scale - digits.size() + 1, QLatin1Char('0')) + digits;
    digits.insert(digits.size() - scale, QLatin1Char('.'));
  } else if (scale < 0) {
    digits += QString(-scale, QLatin1Char('0'));
  }
  return neg ? QLatin1Char('-') + digits : digits;
}

[[noreturn]] void overflow(const QString& value, int scale) {
  throw platform::ConversionError(
      QStringLiteral("'%1' does not fit in an exact decimal with %2 decimal places").arg(value).arg(scale));
}

// units * 10^up, exactly; false when it does not fit in 128 bits.
bool scaleUp(std::int64_t units, int up, Wide& out) {
  out = units;
  for (int i = 0; i < up; ++i) {
    if (out == 0) return true;
    if (__builtin_mul_overflow(out, Wide(10), &out)) return false;
  }
  return true;
}

// The value at `scale` as 128-bit units; the caller checks the range.
Wide unitsAt(std::int64_t units, int from, int scale, bool& fits) {
  fits = true;
  if (scale >= from) {
    Wide w = 0;
    fits = scaleUp(units, scale - from, w);
    return w;
  }
  const int down = from - scale;
  // |units| < 10^19: from 20 places down every value rounds to zero.
  if (down > 19) return 0;
  const Wide div = pow10(down);
  Wide q = Wide(units) / div;
  const Wide r = Wide(units) % div;
  if (2 * (r < 0 ? -r : r) >= div) q += (units < 0 ? -1 : 1);
  return q;
}

}  // namespace

Decimal Decimal::rescaled(int scale) const {
  if (scale == scale_) return *this;
  bool fits = false;
  const Wide w = unitsAt(units_, scale_, scale, fits);
  if (!fits || w > kMax || w < kMin) overflow(valueText(units_, scale_), scale);
  return Decimal(std::int64_t(w), scale);
}

QString Decimal::toFixed(int decimals, QChar separator) const {
  decimals = std::max(decimals, 0);
  // More decimals than the value holds are zeros written after its digits,
  // so the text never needs a larger integer than the value itself.
  const Decimal d = rescaled(std::min(decimals, std::max(scale_, 0)));
  QString digits = digitsOf(d.units_);
  const bool neg = digits.startsWith(QLatin1Char('-'));
  if (neg) digits.remove(0, 1);
  if (d.scale_ < 0) digits += QString(-d.scale_, QLatin1Char('0'));
  const int own = std::max(d.scale_, 0);
  if (decimals > 0) {
    if (digits.size() <= own) digits = QString(own - digits.size() + 1, QLatin1Char('0')) + digits;
    digits.insert(digits.size() - own, separator);
    digits += QString(decimals - own, QLatin1Char('0'));
  }
  return neg && d.units_ != 0 ? QLatin1Char('-') + digits : digits;
}

QString Decimal::toText(QChar separator) const {
  QString s = toFixed(scale_, separator);
  if (scale_ > 0) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(separator)) s.chop(1);
  }
  return s;
}

std::optional<Decimal> Decimal::parse(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  qsizetype i = 0;
  bool neg = false;
  if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
    neg = t[0] == QLatin1Char('-');
    ++i;
  }
  // The magnitude may reach 2^63 for a negative value.
  const Wide limit = neg ? -Wide(kMin) : Wide(kMax);
  Wide units = 0;
  int scale = 0;
  bool seenSep = false, seenDigit = false;
  for (; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
      if (seenSep) return std::nullopt;
      seenSep = true;
    } else if (c.isDigit() && c.unicode() < 128) {
      units = units * 10 + (c.unicode() - '0');
      if (units > limit) return std::nullopt;
      seenDigit = true;
      if (seenSep) ++scale;
    } else {
      return std::nullopt;
    }
  }
  if (!seenDigit) return std::nullopt;
  return Decimal(std::int64_t(neg ? -units : units), scale);
}

bool operator==(const Decimal& a, const Decimal& b) { return a.compare(b) == 0; }

int Decimal::compare(const Decimal& other) const {
  // Only the side with fewer decimals is scaled up; when that leaves 128
  // bits it is larger in magnitude than any 64-bit count of units.
  const int s = std::max(scale_, other.scale_);
  bool fitsA = false, fitsB = false;
  const Wide a = unitsAt(units_, scale_, s, fitsA);
  const Wide b = unitsAt(other.units_, other.scale_, s, fitsB);
  if (!fitsA) return units_ < 0 ? -1 : 1;
  if (!fitsB) return other.units_ < 0 ? 1 : -1;
  return a < b ? -1 : (a > b ? 1 : 0);
}

Decimal Decimal::operator+(const Decimal& other) const {
  const int s = std::max(scale_, other.scale_);
  bool fitsA = false, fitsB = false;
  const Wide a = unitsAt(units_, scale_, s, fitsA);
  const Wide b = unitsAt(other.units_, other.scale_, s, fitsB);
  if (!fitsA) overflow(valueText(units_, scale_), s);
  if (!fitsB) overflow(valueText(other.units_, other.scale_), s);
  Wide sum = 0;
  if (__builtin_add_overflow(a, b, &sum) || sum > kMax || sum < kMin)
    overflow(valueText(a, s) + QStringLiteral(" + ") + valueText(b, s), s);
  return Decimal(std::int64_t(sum), s);
}

Decimal Decimal::operator-() const {
  if (units_ == kMin) overflow(QLatin1Char('-') + valueText(units_, scale_), scale_);
  return Decimal(-units_, scale_);
}

}  // namespace platform::text
