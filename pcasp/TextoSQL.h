#pragma once
// Small text steps the chart engine and its data module share when they put
// codes into SQL.
#include <QString>

namespace pcasp {

// A code without its dots ("3.3.90.30" -> "339030").
inline QString SemPontos(QString codigo) { return codigo.remove(QLatin1Char('.')); }

// A value pasted between apostrophes into a returned SQL fragment: its own
// apostrophes doubled.
inline QString Literal(QString valor) { return valor.replace(QLatin1Char('\''), QStringLiteral("''")); }

}  // namespace pcasp
