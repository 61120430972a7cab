#include "platform/text/Decimal.h"

#include <algorithm>

namespace platform::text {
namespace {
std::int64_t pow10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}
}  // namespace

Decimal Decimal::rescaled(int scale) const {
  if (scale == scale_) return *this;
  if (scale > scale_) return Decimal(units_ * pow10(scale - scale_), scale);
  const std::int64_t div = pow10(scale_ - scale);
  std::int64_t q = units_ / div;
  const std::int64_t r = units_ % div;
  if (2 * (r < 0 ? -r : r) >= div) q += (units_ < 0 ? -1 : 1);
  return Decimal(q, scale);
}

QString Decimal::toFixed(int decimals, QChar separator) const {
  const Decimal d = rescaled(std::max(decimals, 0));
  const bool neg = d.units_ < 0;
  // Magnitude as unsigned to survive INT64_MIN.
  std::uint64_t mag = neg ? std::uint64_t(0) - std::uint64_t(d.units_) : std::uint64_t(d.units_);
  QString digits = QString::number(mag);
  if (d.scale_ > 0) {
    if (digits.size() <= d.scale_) digits = QString(d.scale_ - digits.size() + 1, QLatin1Char('0')) + digits;
    digits.insert(digits.size() - d.scale_, separator);
  }
  return neg && mag != 0 ? QLatin1Char('-') + digits : digits;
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
  std::int64_t units = 0;
  int scale = 0;
  bool seenSep = false, seenDigit = false;
  for (; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
      if (seenSep) return std::nullopt;
      seenSep = true;
    } else if (c.isDigit() && c.unicode() < 128) {
      if (units > (INT64_MAX - 9) / 10) return std::nullopt;
      units = units * 10 + (c.unicode() - '0');
      seenDigit = true;
      if (seenSep) ++scale;
    } else {
      return std::nullopt;
    }
  }
  if (!seenDigit) return std::nullopt;
  return Decimal(neg ? -units : units, scale);
}

bool operator==(const Decimal& a, const Decimal& b) { return a.compare(b) == 0; }

int Decimal::compare(const Decimal& other) const {
  const int s = std::max(scale_, other.scale_);
  const std::int64_t a = rescaled(s).units_, b = other.rescaled(s).units_;
  return a < b ? -1 : (a > b ? 1 : 0);
}

Decimal Decimal::operator+(const Decimal& other) const {
  const int s = std::max(scale_, other.scale_);
  return Decimal(rescaled(s).units_ + other.rescaled(s).units_, s);
}

}  // namespace platform::text
