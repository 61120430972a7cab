#pragma once
// Tests on a journal line's history text (a.DISCRI) that the journal-entry
// queries and the posting sections share: one text each, in one place.
#include <QString>

namespace xmlgen::history {

// A reversal ("ANULA..." anywhere in the history) and its opposite.
inline const QString kAnula = QStringLiteral("upper(a.DISCRI) like '%ANULA%'");
inline const QString kNotAnula = QStringLiteral("upper(a.DISCRI) not like '%ANULA%'");
// A liquidation ("LIQ..." at the start) and the reversal of one.
inline const QString kLiquidacao = QStringLiteral("upper(a.DISCRI) like 'LIQ%'");
inline const QString kAnulacaoLiquidacao = QStringLiteral("upper(a.DISCRI) like '%ANULAÇÃO LIQUIDAÇÃO%'");

}  // namespace xmlgen::history
