#include "xmlgen/EntityFilter.h"

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace xmlgen {

namespace {
// Firebird 3 takes at most 1500 values in one IN list; a member list is
// written as IN lists of at most 1000 values each, joined by "or".
constexpr int kInListMax = 1000;

// The members of one group: the one place that reads the membership table.
const QString kGroupMembersSql = QStringLiteral("select EMPRESA from TABEMPREL where GRUPO = ?");
}  // namespace

QString EntityFilter::sql(const QString& column, std::vector<platform::db::Value>& params) const {
  switch (kind) {
    case Kind::All:
      return {};
    case Kind::Entity:
      params.emplace_back(codes.value(0));
      return QStringLiteral(" and ") + column + QStringLiteral(" = ?");
    case Kind::Group:
      params.emplace_back(codes.value(0));
      return QStringLiteral(" and ") + column + QStringLiteral(" in (") + kGroupMembersSql + QLatin1Char(')');
    case Kind::Members: {
      if (codes.isEmpty()) return QStringLiteral(" and 1 = 0");
      QStringList lists;
      for (qsizetype start = 0; start < codes.size(); start += kInListMax) {
        const qsizetype n = std::min<qsizetype>(kInListMax, codes.size() - start);
        QStringList marks;
        for (qsizetype i = 0; i < n; ++i) {
          marks << QStringLiteral("?");
          params.emplace_back(codes.at(start + i));
        }
        lists << column + QStringLiteral(" in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
      }
      if (lists.size() == 1) return QStringLiteral(" and ") + lists.front();
      return QStringLiteral(" and (") + lists.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
  }
  return {};
}

QStringList groupMembers(platform::db::Connection& connection, const QString& groupCode) {
  platform::db::Dataset ds(connection);
  ds.setCommandText(kGroupMembersSql);
  ds.setParams({groupCode});
  ds.open();
  QStringList out;
  for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldByName(QStringLiteral("EMPRESA")).asString().trimmed();
  ds.close();
  return out;
}

}  // namespace xmlgen
