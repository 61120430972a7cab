#pragma once
// Exact Windows-1252 <-> Unicode conversion. The accounting databases keep
// their text in Windows-1252; everything inside the program is QString.
#include <QByteArray>
#include <QString>
#include <string_view>

namespace platform::text {

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined in Windows-1252 and
// decode to U+FFFD; every other byte decodes to exactly one character.
QString fromCp1252(std::string_view bytes);
inline QString fromCp1252(const QByteArray& bytes) { return fromCp1252(std::string_view(bytes.constData(), size_t(bytes.size()))); }

// Characters Windows-1252 cannot hold become '?' (one byte per UTF-16 unit
// of a BMP character, one '?' for a surrogate pair), so lengths never shift.
QByteArray toCp1252(const QString& text);

// True when every character of text survives the trip through Windows-1252.
bool fitsCp1252(const QString& text);

}  // namespace platform::text
