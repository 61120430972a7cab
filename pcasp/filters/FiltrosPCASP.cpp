/*
 * Builds SQL WHERE predicates for free resources and for the education and health spending items.
 * Each one picks a named template from the filtros table and puts the caller's table aliases into
 * it. Each public entry point first checks its aliases with ValidaAlias. The free-resource filter
 * then looks up one state-keyed template; the two spending filters hand their item number to
 * FiltroLista. FiltroLista fills a check list, ORs the ticked items, or builds a single item. It
 * calls back into FiltroItemEnsinoSaude or FiltroItemEnsinoSaudeDetalhado, which turn one item
 * number into a template key made of the item, the state and the fiscal-year era.
 */
#include "pcasp/filters/FiltrosPCASP.h"

#include <QRegularExpression>

#include "pcasp/AnoExercicio.h"
#include "pcasp/filters/ModelosSQL.h"
#include "platform/text/Branco.h"

namespace pcasp {

using filtros::Aplica;
using filtros::Modelo;
using platform::text::EmBranco;

namespace {

// The client's state is compared as held, as everywhere in the engine: the
// spending items and the free-resource table alike.
const QString& UF(const QString& Estado) { return Estado; }

int Ano(const QString& Exercicio) { return AnoDoTexto(Exercicio); }

// Splits years at 2020: "2020" and "2021" give "2020+", "2019" gives "2020-". Only the items with
// year variants call it, so only for those items is the year text ever parsed.
QString Era(const QString& Exercicio) {
  return Ano(Exercicio) >= 2020 ? QStringLiteral("2020+") : QStringLiteral("2020-");
}

// The common frame of both spending filters: fill, combine or one item.
template <class Predicado>
QString FiltroLista(std::uint8_t Item, std::uint8_t Combina, std::uint8_t Preenche, const QStringList& Itens,
                    ICheckList* Lista, Predicado predicado) {
  // Filling is checked first. The list is reset and given every caption in order, so row i of the
  // list always names item i. No predicate is built and the result is empty.
  if (Item == Preenche) {
    if (Lista) {
      Lista->Clear();
      for (const QString& item : Itens) Lista->Add(item);
    }
    return QString();
  }
  QString combinacao;
  // Combining walks every row the list reports, not just the caption count. A ticked row whose
  // number has no template yields blank text and is skipped. Example: rows 0 and 2 ticked give
  // "(P0 OR P2)", where P0 and P2 are the single-item predicates.
  if (Item == Combina) {
    if (Lista) {
      const int n = Lista->Count();
      for (int i = 0; i < n; ++i) {
        if (!Lista->Checked(i)) continue;
        // The guard keeps a row index above 255 from being truncated into a small uint8 that would
        // name a real item. Such rows get blank text and are skipped.
        const QString texto = i <= 0xFF ? predicado(static_cast<std::uint8_t>(i)) : QString();
        if (EmBranco(texto)) continue;
        if (combinacao.isEmpty()) combinacao = texto;
        else combinacao += QStringLiteral(" OR ") + texto;
      }
    }
  } else {
    // Any other number is built directly. Numbers with no template come back empty, and the blank
    // check below turns that into an empty result.
    combinacao = predicado(Item);
  }
  // With nothing selected the result is empty rather than "()". This includes a null Lista and a
  // list with no ticked rows that have templates.
  if (EmBranco(combinacao)) return QString();
  return QStringLiteral("(") + combinacao + QStringLiteral(")");
}

QString FiltroItemEnsinoSaude(const QString& Estado, const QString& Exercicio, const QString& Alias,
                              std::uint8_t Item) {
  QString chave = QStringLiteral("ES/") + QString::number(Item);
  switch (Item) {
    // These items have one template for every state and year.
    case 0: case 1: case 2: case 3: case 7:
      break;
    case 4: {
      const QString uf = UF(Estado);
      chave += (uf == QLatin1String("RS") || uf == QLatin1String("SP")) ? QStringLiteral("/") + uf
                                                                          : QStringLiteral("/*");
      break;
    }
    case 5: case 6:
      chave += QStringLiteral("/") + Era(Exercicio);
      break;
    // Numbers outside 0 to 7 have no template. Returning empty lets FiltroLista skip them when
    // combining.
    default:
      return QString();
  }
  // Modelo raises if the assembled key is missing, but every key this switch can build is present
  // in the table.
  return Aplica(Modelo(chave), Alias);
}

QString FiltroItemEnsinoSaudeDetalhado(const QString& Estado, const QString& Exercicio, const QString& Alias,
                                       const QString& AliasRestos, std::uint8_t Item) {
  // An alias counts as present only when it is not blank. Which aliases are present decides which
  // templates are used below.
  const bool comA = !EmBranco(Alias);
  const bool comR = !EmBranco(AliasRestos);
  // Item 10 is keyed by state, not by year. For RS the template follows the present aliases.
  // Example: both present gives "ESD/10/RS/AR", which tests the carried-over column and falls back
  // to the own one. With neither present the result is empty.
  if (Item == 10) {
    const QString uf = UF(Estado);
    if (uf == QLatin1String("RS")) {
      if (comA && comR) return Aplica(Modelo(u"ESD/10/RS/AR"), Alias, AliasRestos);
      if (comR) return Aplica(Modelo(u"ESD/10/RS/R"), Alias, AliasRestos);
      if (comA) return Aplica(Modelo(u"ESD/10/RS/A"), Alias, AliasRestos);
      return QString();
    }
    // Other states use a template with the single placeholder {T}. It is filled with AliasRestos
    // when that is present, otherwise with Alias.
    const QString& modelo = Modelo(uf == QLatin1String("SP") ? u"ESD/10/SP" : u"ESD/10/*");
    return Aplica(modelo, Alias, AliasRestos, comR ? AliasRestos : Alias);
  }
  // Numbers above 13, including the combine and fill numbers if they reach here, have no template.
  if (Item > 13) return QString();
  // Items 0 to 3, 11 and 12 have one template per era; the others have one for all years. Example:
  // item 2, table "A", year "2019" gives "ESD/2/A/2020-", while item 5 gives "ESD/5/A".
  const bool porAno = Item <= 3 || Item == 11 || Item == 12;
  auto chave = [&](const char* tabela) {
    QString k = QStringLiteral("ESD/") + QString::number(Item) + QLatin1Char('/') + QLatin1String(tabela);
    if (porAno) k += QStringLiteral("/") + Era(Exercicio);
    return k;
  };
  QString texto;
  // Aplica gets both aliases for either template, because the carried-over templates read {A} as
  // well as {R}.
  if (comA) texto = Aplica(Modelo(chave("A")), Alias, AliasRestos);
  if (comR) {
    const QString restos = Aplica(Modelo(chave("R")), Alias, AliasRestos);
    // When both aliases are present, the own-table and carried-over predicates are joined with OR.
    // With neither present the result stays empty.
    texto = texto.isEmpty() ? restos : texto + QStringLiteral(" OR ") + restos;
  }
  // No parentheses are added here; FiltroLista wraps the whole combination.
  return texto;
}

}  // namespace

void ValidaAlias(const QString& Alias) {
  // No alias at all: empty or spaces only. Any other character up to U+0020
  // (NUL, tab, line breaks) would be pasted into the fragment as it is.
  if (Alias.count(QLatin1Char(' ')) == Alias.size()) return;
  // The whole text ("$" alone would let a final line feed through), and no
  // longer than a Firebird 3 name: 31 characters.
  static const QRegularExpression identificador(QStringLiteral("\\A[A-Za-z][A-Za-z0-9_$]{0,30}\\z"));
  if (identificador.match(Alias).hasMatch()) return;
  throw AliasInvalido(QStringLiteral("Apelido de tabela inválido para o filtro do PCASP: \"%1\"").arg(Alias));
}

// Caption i names item i of FiltroItemEnsinoSaude. The list is built once, on the first call, and
// shared after that.
const QStringList& ItensEnsinoSaude() {
  static const QStringList itens{
      QStringLiteral("Ensino R.Próprios (25%)"), QStringLiteral("Ensino Vinculado (100%)"),
      QStringLiteral("Fundeb Magistério"),       QStringLiteral("Fundeb Outros"),
      QStringLiteral("Saúde COVID-19"),          QStringLiteral("Saúde R.Próprios (15%)"),
      QStringLiteral("Saúde Vínculado (100%)"),  QStringLiteral("Recurso não Vinculado")};
  return itens;
}

// Caption i names item i of FiltroItemEnsinoSaudeDetalhado, so "Saúde COVID-19" sits at index 10.
const QStringList& ItensEnsinoSaudeDetalhado() {
  static const QStringList itens{QStringLiteral("Ensino Infantil - Creche (R.Próprios-25%)"),
                                 QStringLiteral("Ensino Infantil - Pré-Escola (R.Próprios-25%)"),
                                 QStringLiteral("Ensino Fundamental (R.Próprios-25%)"),
                                 QStringLiteral("Ensino Vinculado (100%)"),
                                 QStringLiteral("Fundeb Magistério - Infantil - Creche"),
                                 QStringLiteral("Fundeb Magistério - Infantil - Pré-Escola"),
                                 QStringLiteral("Fundeb Magistério - Fundamental"),
                                 QStringLiteral("Fundeb Outros - Infantil - Creche"),
                                 QStringLiteral("Fundeb Outros - Infantil - Pré-Escola"),
                                 QStringLiteral("Fundeb Outros - Fundamental"),
                                 QStringLiteral("Saúde COVID-19"),
                                 QStringLiteral("Saúde (R.Próprios-15%)"),
                                 QStringLiteral("Saúde Vínculado(100%)"),
                                 QStringLiteral("Recurso não Vinculado")};
  return itens;
}

QString GetFiltroRecursoLivre(const QString& Estado, const QString& Alias) {
  ValidaAlias(Alias);
  // The states without a template of their own have no such filter.
  const QString* modelo = filtros::ProcuraModelo(QString(QStringLiteral("RL/") + UF(Estado)));
  return modelo ? Aplica(*modelo, Alias) : QString();
}

QString GetFiltroEnsinoSaude(const QString& Estado, const QString& Exercicio, const QString& Alias,
                             std::uint8_t Item, ICheckList* Lista) {
  // Validation runs before the item is looked at, so a bad alias raises even for the fill item.
  ValidaAlias(Alias);
  return FiltroLista(Item, kEnsinoSaudeCombina, kEnsinoSaudePreenche, ItensEnsinoSaude(), Lista,
                     [&](std::uint8_t i) { return FiltroItemEnsinoSaude(Estado, Exercicio, Alias, i); });
}

QString GetFiltroEnsinoSaudeDetalhado(const QString& Estado, const QString& Exercicio, const QString& Alias,
                                      const QString& AliasRestos, std::uint8_t Item, ICheckList* Lista) {
  // Both aliases are checked. Either may be blank, which only leaves its template unused.
  ValidaAlias(Alias);
  ValidaAlias(AliasRestos);
  return FiltroLista(Item, kEnsinoSaudeDetalhadoCombina, kEnsinoSaudeDetalhadoPreenche, ItensEnsinoSaudeDetalhado(),
                     Lista, [&](std::uint8_t i) {
                       return FiltroItemEnsinoSaudeDetalhado(Estado, Exercicio, Alias, AliasRestos, i);
                     });
}

}  // namespace pcasp
