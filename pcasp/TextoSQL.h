#pragma once
// Small text steps the chart engine and its data module share when they put
// codes into SQL.
#include <QString>

#include "platform/db/Value.h"

namespace pcasp {

// A code without its dots ("3.3.90.30" -> "339030").
inline QString SemPontos(QString codigo) { return codigo.remove(QLatin1Char('.')); }

// A value pasted between apostrophes into a returned SQL fragment: its own
// apostrophes doubled.
inline QString Literal(QString valor) { return valor.replace(QLatin1Char('\''), QStringLiteral("''")); }

// The reference rule of one revenue nature (tabreceita) and of one spending
// category (TABCATEC), by code, state and year, all three bound as texts of
// any length: the one place the engine and the data module read them from.
inline QString SqlRegraReceita() {
  using platform::db::kBoundText;
  return QStringLiteral("select * from tabreceita where codre = ") + kBoundText + QStringLiteral(" and uf = ") +
         kBoundText + QStringLiteral(" and ano = ") + kBoundText + QStringLiteral(" ");
}
inline QString SqlRegraDespesa() {
  using platform::db::kBoundText;
  return QStringLiteral("select * from TABCATEC where CATEC = ") + kBoundText + QStringLiteral(" and uf = ") +
         kBoundText + QStringLiteral(" and ano = ") + kBoundText + QStringLiteral(" ");
}

}  // namespace pcasp
