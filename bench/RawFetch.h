#pragma once
// The floor of the measurement: the generation's queries run and fetched by
// a plain client written straight on the Firebird client library's OO API,
// none of the database layer. One attachment, one read-only snapshot
// transaction for every query (as a run has), each query prepared, its
// parameters bound in their own types (whole number, date, Windows-1252
// text), its cursor opened and every row fetched (blob values read whole);
// nothing is kept.
#include <QString>

#include "bench/Measure.h"

namespace bench {

// Writes `pages` as the page cache size into the database's header (what
// "gfix -buffers" does); the file must not be open elsewhere.
void setCachePages(const QString& database, int pages);

PhaseResult runRawFetch(const QString& database, int month, const xmlgen::EntityFilter& filter, bool detail);

}  // namespace bench
