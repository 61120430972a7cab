#pragma once
// Readable QString values in GoogleTest failure messages (one definition for
// every test program that includes it).
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
