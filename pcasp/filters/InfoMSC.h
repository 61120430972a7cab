#pragma once
// The MSC information fragments: for one information type, the select-list
// columns ("S"), the joins they need ("L") and the group-by columns ("G")
// that a query over the journal lines (alias A, the chart row X and, for
// type 8, the chart row B) splices in.
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace pcasp {

// The fragment of `Tipo` and `Parte` for the fiscal year `Exercicio` (eras
// "2018", "2019" and any other year, compared as text). `Estado` is the
// client's state (FEstado), `UFReceita` the state whose revenue rules apply
// (F_UF_RECEITA); `NiveisReceita` answers the revenue-code levels and is
// called only for the join of type 6 (it may raise, e.g. for a year that is
// not a number). std::nullopt when nothing is assigned: a part other than
// "S", "L" and "G", a type outside the era's range, or the type-6 join of a
// level count without one.
std::optional<QVariant> GetInfoMSC(const QString& Estado, const QString& UFReceita, const QString& Exercicio,
                                   int Tipo, const QString& Parte, const std::function<int()>& NiveisReceita);

}  // namespace pcasp
