#pragma once
// The system's errors (errno values) as the clerk reads them: a short
// Brazilian Portuguese clause, lower case, to follow a colon in a message,
// then the error's name for support, e.g. "permissão negada (EACCES)".
// The texts come from this module's own table and never from the machine's
// locale, so every desktop shows the same words. An error outside the table
// keeps the system's own (untranslated) text, followed by its name where the
// C library knows one.
//
// stderr diagnostics keep std::strerror: they are read by support, not by
// the clerk.
#include <QString>

namespace platform::text {

// "<reason> (<NAME>)" for the clerk; an error outside the table gives the
// system's text, with " (<NAME>)" when the error has a name.
QString systemErrorText(int error);

// The Portuguese reason alone ("permissão negada"); empty for an error
// outside the table.
QString systemErrorReason(int error);

// The error's symbolic name ("EACCES"); empty when it has none.
QString systemErrorName(int error);

}  // namespace platform::text
