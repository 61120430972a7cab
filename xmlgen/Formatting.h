#pragma once
// The field formats of the output files, on the shared utility routines.
#include <QDate>
#include <QString>

#include "platform/text/Decimal.h"

namespace xmlgen::fmt {

// "DD/MM/YYYY"; a null date is day zero of the date-time scale (30/12/1899).
QString date(const QDate& d);
// The value cleaned for a numeric field (dots, blanks and accents out, upper
// case), left-filled with zeros to n; never cut.
QString numericField(const QString& value, int n);
// Fixed-width pieces of the detail-account content.
QString number(const QString& value, int n);                  // cleaned, zero-filled left, cut to n
QString numberRight(const QString& value, int n, int from);   // cleaned to `from`, cut/zero-filled right to n
QString textLeft(const QString& value, int n);                // cut to n, blank-filled left
QString textRight(const QString& value, int n);               // cut to n, blank-filled right
// Exact amount with two decimals and a point, "-" for negatives.
QString money(const platform::text::Decimal& value);

}  // namespace xmlgen::fmt
