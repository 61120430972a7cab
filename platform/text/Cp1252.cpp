/*
 * Converts between Windows-1252 bytes and QString: bytes below 0x80 and from 0xA0 up keep their
 * value as the code point, and 0x80..0x9F go through kHigh. encodeOne is the reverse lookup that
 * toCp1252 and fitsCp1252 share, answering -1 for a character the encoding cannot hold.
 */
#include "platform/text/Cp1252.h"

#include <array>

namespace platform::text {
namespace {

// 0x80..0x9F; 0 marks an undefined byte.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int encodeOne(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kHigh[size_t(i)] == c && c != 0) return 0x80 + i;
  return -1;
}

}  // namespace

QString fromCp1252(std::string_view bytes) {
  QString out;
  // Each byte gives exactly one character, so the result is sized once and filled by index.
  out.resize(qsizetype(bytes.size()));
  QChar* d = out.data();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char16_t c = b;
    if (b >= 0x80 && b < 0xA0) {
      c = kHigh[b - 0x80];
      if (c == 0) c = 0xFFFD;
    }
    d[i] = QChar(c);
  }
  return out;
}

QByteArray toCp1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    // A surrogate pair becomes one '?'; a lone surrogate reaches encodeOne, gets -1, and also
    // becomes '?'.
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out.append('?');
      ++i;
      continue;
    }
    const int b = encodeOne(ch.unicode());
    out.append(b < 0 ? '?' : char(b));
  }
  return out;
}

bool fitsCp1252(const QString& text) {
  for (QChar ch : text)
    if (encodeOne(ch.unicode()) < 0) return false;
  return true;
}

}  // namespace platform::text
