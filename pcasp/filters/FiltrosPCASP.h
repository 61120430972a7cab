#pragma once
// The resource and spending filters of the chart engine: SQL predicates over
// a table alias chosen by the caller, for the free (unbound) resources of the
// client's state and for the education, health and Fundeb spending items.
// The engine answers its operations with these functions, passing its own
// state code (FEstado) and fiscal year (FExercicio).
#include <QString>
#include <QStringList>
#include <cstdint>

#include "pcasp/IPCASP.h"
#include "platform/Errors.h"

namespace pcasp {

// An alias argument that is neither blank nor a plain SQL identifier.
class AliasInvalido : public platform::Error {
  using Error::Error;
};

// Accepts no alias (the empty text or spaces only) or a plain SQL identifier
// (a letter, then letters, digits, "_" or "$", at most 31 characters, as
// Firebird 3 takes); raises AliasInvalido otherwise, for an alias of tabs,
// line breaks or other control characters too.
void ValidaAlias(const QString& Alias);

// The captions of the spending items, in item order.
const QStringList& ItensEnsinoSaude();            // the eight items
const QStringList& ItensEnsinoSaudeDetalhado();   // the fourteen items

// Items of GetFiltroEnsinoSaude beyond the spending items.
inline constexpr std::uint8_t kEnsinoSaudeCombina = 8;
inline constexpr std::uint8_t kEnsinoSaudePreenche = 9;
// Items of GetFiltroEnsinoSaudeDetalhado beyond the spending items.
inline constexpr std::uint8_t kEnsinoSaudeDetalhadoCombina = 14;
inline constexpr std::uint8_t kEnsinoSaudeDetalhadoPreenche = 15;

// The free-resource predicate of the client's state over `Alias`; empty for
// the states without one.
QString GetFiltroRecursoLivre(const QString& Estado, const QString& Alias);

// The predicate of one of the eight spending items, in parentheses, or empty.
// Item 8 combines the items ticked in `Lista` with OR; item 9 fills `Lista`
// with the captions and answers empty. A null list combines nothing and is
// not filled. The items with year variants raise platform::ConversionError
// when `Exercicio` is not a whole number.
QString GetFiltroEnsinoSaude(const QString& Estado, const QString& Exercicio, const QString& Alias,
                             std::uint8_t Item, ICheckList* Lista);

// The same for the fourteen items over the own table (`Alias`) and the
// carried-over commitments (`AliasRestos`); item 14 combines, item 15 fills.
QString GetFiltroEnsinoSaudeDetalhado(const QString& Estado, const QString& Exercicio, const QString& Alias,
                                      const QString& AliasRestos, std::uint8_t Item, ICheckList* Lista);

}  // namespace pcasp
