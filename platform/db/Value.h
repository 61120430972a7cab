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

// A bound text compared as plain text of any length, as a literal in the SQL
// text would be: a value longer than its column, or with an apostrophe,
// matches nothing instead of failing.
inline const QString kBoundText = QStringLiteral("CAST(? AS VARCHAR(8191))");

}  // namespace platform::db
