#pragma once
// Which accounting entities a generation run covers: every entity, one
// entity, or the members of an entity group. Every journal and posting query
// restricts the journal line's entity column (a.UG) by it, with the codes
// bound as parameters.
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/db/Value.h"

namespace platform::db { class Connection; }

namespace xmlgen {

struct EntityFilter {
  enum class Kind {
    All,      // no restriction
    Entity,   // a.UG = ?               (codes: the one entity code, as typed)
    Members,  // a.UG in (?, ?, ...)    (codes: the group's member codes)
    Group,    // a.UG in (select EMPRESA from TABEMPREL where GRUPO = ?)  (codes: the group code)
  };
  Kind kind = Kind::All;
  QStringList codes;

  static EntityFilter all() { return {}; }
  static EntityFilter entity(const QString& code) { return {Kind::Entity, {code}}; }
  static EntityFilter members(const QStringList& memberCodes) { return {Kind::Members, memberCodes}; }
  static EntityFilter group(const QString& groupCode) { return {Kind::Group, {groupCode}}; }

  // The condition to append to a WHERE clause, starting with " and " (empty
  // for All), on the given column; appends its values to params in marker
  // order. A member list without members selects nothing.
  QString sql(const QString& column, std::vector<platform::db::Value>& params) const;

  friend bool operator==(const EntityFilter&, const EntityFilter&) = default;
};

// The member codes of an entity group, in the membership table's order
// (TABEMPREL.EMPRESA where GRUPO = the code, bound), each trimmed. Empty when
// the group has no members.
QStringList groupMembers(platform::db::Connection& connection, const QString& groupCode);

}  // namespace xmlgen
