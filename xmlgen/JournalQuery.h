#pragma once
// The two queries of the journal-entry file over the month's journal lines:
// one select per accounting event and entry type, joined by "union" and
// ordered by entry number and event code. In December the second query also
// takes the year's closing entries. Month and entity filter are bound.
#include "xmlgen/EntityFilter.h"
#include "xmlgen/PostingQuery.h"

namespace xmlgen {

// First query: the budget, revenue, expense and opening events.
BoundQuery buildJournalQueryA(int month, const EntityFilter& filter);
// Second query: the later events, and in December (month 12) the closing union.
BoundQuery buildJournalQueryB(int month, const EntityFilter& filter);

// Number of selects of each query (without the closing union).
int journalBranchCountA();
int journalBranchCountB();

}  // namespace xmlgen
