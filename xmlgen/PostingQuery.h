#pragma once
// Turns a posting section (PostingSections.h) into its query: one select per
// branch, all with the same result columns, joined by "union", ordered by
// entry number and TIPO unless the section says otherwise. The month and the
// entity filter are bound parameters.
#include <QString>
#include <vector>

#include "platform/db/Value.h"
#include "xmlgen/EntityFilter.h"
#include "xmlgen/PostingSections.h"

namespace xmlgen {

struct BoundQuery {
  QString sql;
  std::vector<platform::db::Value> params;
};

// Name of the unwritten last column that carries the journal line's identity.
inline constexpr const char* kLineIdColumn = "ID_LINHA";

// Result-column name of a column as the template selects it.
QString columnName(Column column);

// month: 1..12 (ignored by sections whose month test is December).
BoundQuery buildPostingQuery(const PostingSection& section, int month, const EntityFilter& filter);

}  // namespace xmlgen
