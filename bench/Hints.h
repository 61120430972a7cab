#pragma once
// The values the synthetic rows carry where no query condition decides them.
// The shapes of the journal lines come from the generation's own queries;
// this table only says what a plausible row holds otherwise, and how a value
// a condition asks for is completed (an account prefix filled to a whole
// account code, a history test completed to a history text). Extend it when
// a new condition needs a value that the default or the filler does not give.
#include <QString>
#include <vector>

namespace bench {

struct ColumnHint {
  const char* table;
  const char* column;
  // Default value, or nullptr for NULL. "%n" is replaced by the row's number
  // (line, entry or reference row), so that rows differ where it does not
  // matter to the queries.
  const char* value;
  // Value used when a condition needs the column set and names no value
  // ("is not null", "<> 'X'"); nullptr: the default, or a generic value.
  const char* filler = nullptr;
  // A prefix that a condition asks for is filled with zeros to this width
  // (the nine-digit account codes); 0: taken as it is.
  int padTo = 0;
  // Free text: a value built from what the conditions ask for is followed by
  // the default text, as a history would read.
  bool prose = false;
};

const std::vector<ColumnHint>& columnHints();
// nullptr when the table has no hint for the column.
const ColumnHint* hintFor(const QString& table, const QString& column);

// The hint's text for a row number.
QString expandHint(const char* text, qint64 number);

}  // namespace bench
