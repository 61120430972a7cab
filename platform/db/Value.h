#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <variant>

#include "platform/text/Decimal.h"

namespace platform::db {

// A bound parameter value. Text is sent as Windows-1252 bytes.
using Value = std::variant<std::monostate, QString, std::int64_t, platform::text::Decimal, QDate, QDateTime, double>;

inline Value null() { return std::monostate{}; }

// A bound text compared as plain text, as a literal in the SQL text would
// be: a value longer than its column, or with an apostrophe, matches nothing
// instead of failing. That holds up to 8,191 bytes (the text's Windows-1252
// form): a longer text raises DriverError before it is sent. Compared with an
// indexed column, Firebird refuses a text whose index key would pass its
// limit, a quarter of the page (with 8 KB pages about 2,000 bytes for a
// one-column index, less for a part of a compound key): DriverError
// "Implementation limit exceeded" / "key size exceeds implementation
// restriction for index".
inline const QString kBoundText = QStringLiteral("CAST(? AS VARCHAR(8191))");

}  // namespace platform::db
