#pragma once
// The journal renumbering of one entity and month, without windows: the
// configuration window's data module runs it, and the benchmark times it.
#include <QtGlobal>
#include <functional>

namespace platform::db { class Connection; }

namespace journal {

struct RenumberingProgress {
  std::function<void(int entries)> start;  // once the entries are known
  std::function<void()> advance;           // after each numbered entry
};

// Numbers the journal entries (`CONDIA_TCE.SEQ_TIRVEL`) of `entity` in month
// `month` (1..12) consecutively, continuing from the highest number of the
// previous month (from 1 in January). One entry is the lines sharing entity
// type, kind (0 counted as 1), date, event (`NC` when missing) and key
// (`chave`, else `automa`, else `NC`), in that order; a missing type or kind
// is a value of its own, ordered first. Every line of an entry gets the same
// number.
//
// The month's lines are read once, each with its entry's place in that order
// as the database ranks it, and each line is then updated by its key, so the
// time grows with the month's lines. Runs in one transaction on
// `connection`: every line of the month is numbered, or, on any failure,
// nothing changes and the failure is raised. Answers the entries numbered.
int renumberMonth(platform::db::Connection& connection, qint64 entity, int month,
                  const RenumberingProgress& progress = {});

}  // namespace journal
