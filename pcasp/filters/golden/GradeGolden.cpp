/*
 * Builds the text of each expected filter file by running the filter functions over fixed grids of
 * states, years, aliases and item numbers. Gera picks one of four generators by file name. Each
 * generator writes a heading line naming its columns, then passes every case through Caso, which
 * writes the arguments line and then the bracketed answer, "(unassigned)", or the message of a
 * ConversionError or AliasInvalido. The generators share only the constant state list, so the
 * files can be made in any order. Within a file, the loop nesting fixes the line order, and the
 * tests compare that text exactly.
 */
#include "pcasp/filters/golden/GradeGolden.h"

#include <functional>
#include <algorithm>

#include "pcasp/filters/FiltrosPCASP.h"
#include "pcasp/filters/InfoMSC.h"

namespace pcasp::golden {

namespace {

// The state codes that RecursoLivre runs through, in the order its lines appear; reordering or
// adding a code changes recurso_livre.txt.
const QStringList kEstados{QStringLiteral("RA"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
                           QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
                           QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
                           QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
                           QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
                           QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
                           QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO")};

// One case: its arguments on one line, its answer in brackets on the next
// (blanks at either end stay visible), or the failure it raised.
void Caso(QString& out, const QString& argumentos, const std::function<std::optional<QString>()>& resposta) {
  // The arguments go out before the call, so a call that throws still leaves its arguments line
  // above the failure line.
  out += argumentos + QLatin1Char('\n');
  try {
    const std::optional<QString> r = resposta();
    // An absent answer prints "(unassigned)" while an empty string prints "[]", so the two stay
    // distinct; " x" prints as "[ x]".
    out += r ? QLatin1Char('[') + *r + QStringLiteral("]\n") : QStringLiteral("(unassigned)\n");
  } catch (const platform::ConversionError& e) {
    out += QStringLiteral("ConversionError: ") + e.message() + QLatin1Char('\n');
  } catch (const AliasInvalido& e) {
    out += QStringLiteral("AliasInvalido: ") + e.message() + QLatin1Char('\n');
  }
}

// QSet has no fixed iteration order, so the positions are sorted to keep the text stable: {7, 0}
// gives "0,7", and an empty set gives an empty column.
QString Marcados(const QSet<int>& m) {
  QList<int> l = m.values();
  std::sort(l.begin(), l.end());
  QStringList s;
  for (int i : l) s << QString::number(i);
  return s.join(QLatin1Char(','));
}

QString RecursoLivre() {
  QString out = QStringLiteral("# GetFiltroRecursoLivre: state | alias\n");
  QStringList estados = kEstados;
  // After the real codes come a lower-case code, an unknown code and an empty state, to show how
  // exactly the state is compared.
  estados << QStringLiteral("rs") << QStringLiteral("XX") << QString();
  for (const QString& uf : estados)
    for (const QString& alias : {QStringLiteral("a"), QStringLiteral("CONDIA_TCE"), QString()})
      Caso(out, uf + QStringLiteral(" | ") + alias, [&] { return GetFiltroRecursoLivre(uf, alias); });
  // Refused aliases are tried with RS only, and each of these lines records an AliasInvalido
  // message.
  for (const QString& alias : {QStringLiteral("a.b"), QStringLiteral("a) OR (1=1"), QStringLiteral("1a")})
    Caso(out, QStringLiteral("RS | ") + alias, [&] { return GetFiltroRecursoLivre(QStringLiteral("RS"), alias); });
  return out;
}

QString EnsinoSaude() {
  QString out = QStringLiteral("# GetFiltroEnsinoSaude: state | year | alias | item | ticked\n");
  for (const QString& uf : {QStringLiteral("RS"), QStringLiteral("SP"), QStringLiteral("MG")})
    for (const QString& ano : {QStringLiteral("2019"), QStringLiteral("2020")})
      for (int item = 0; item <= 10; ++item) {
        // The combine and fill items need a list and are run with one further down.
        if (item == kEnsinoSaudeCombina || item == kEnsinoSaudePreenche) continue;
        // The ticked column stays blank because no list is passed.
        Caso(out, QStringLiteral("%1 | %2 | A | %3 |").arg(uf, ano).arg(item),
             [&] { return GetFiltroEnsinoSaude(uf, ano, QStringLiteral("A"), std::uint8_t(item), nullptr); });
      }
  const QString uf = QStringLiteral("MG");
  const QString ano = QStringLiteral("2020");
  for (const QSet<int>& marcados : {QSet<int>{}, QSet<int>{0, 7}, QSet<int>{0, 1, 2, 3, 4, 5, 6, 7}, QSet<int>{5}}) {
    ListaMemoria lista;
    // The list gets the standard captions so that each ticked position names a real item.
    lista.Itens = ItensEnsinoSaude();
    lista.Marcados = marcados;
    Caso(out, QStringLiteral("%1 | %2 | A | 8 | %3").arg(uf, ano, Marcados(marcados)),
         [&] { return GetFiltroEnsinoSaude(uf, ano, QStringLiteral("A"), kEnsinoSaudeCombina, &lista); });
  }
  // Combine without a list records whatever the function answers or raises for a null list.
  Caso(out, QStringLiteral("MG | 2020 | A | 8 | (no list)"),
       [&] { return GetFiltroEnsinoSaude(uf, ano, QStringLiteral("A"), kEnsinoSaudeCombina, nullptr); });
  {
    ListaMemoria lista;
    // The list starts with a stale caption, so the line shows whether fill replaces the captions
    // rather than appending to them.
    lista.Itens = QStringList{QStringLiteral("old")};
    Caso(out, QStringLiteral("MG | 2020 | A | 9 | (fill)"), [&] {
      const QString r = GetFiltroEnsinoSaude(uf, ano, QStringLiteral("A"), kEnsinoSaudePreenche, &lista);
      // Caso then adds the outer brackets, giving "[answer] list [caption / caption]" on one line.
      return std::optional<QString>(r + QStringLiteral("] list [") + lista.Itens.join(QStringLiteral(" / ")));
    });
  }
  // An empty alias, which counts as no alias rather than as an invalid one.
  Caso(out, QStringLiteral("MG | 2020 |  | 0 |"),
       [&] { return GetFiltroEnsinoSaude(uf, ano, QString(), 0, nullptr); });
  // A year that is not a number; the line records a ConversionError only if that item converts the
  // year.
  for (int item : {0, 5, 6})
    Caso(out, QStringLiteral("MG | 20x0 | A | %1 |").arg(item),
         [&] { return GetFiltroEnsinoSaude(uf, QStringLiteral("20x0"), QStringLiteral("A"), std::uint8_t(item), nullptr); });
  // The hyphen makes this alias invalid, so the line records AliasInvalido.
  Caso(out, QStringLiteral("MG | 2020 | A-B | 0 |"),
       [&] { return GetFiltroEnsinoSaude(uf, ano, QStringLiteral("A-B"), 0, nullptr); });
  return out;
}

QString EnsinoSaudeDetalhado() {
  QString out = QStringLiteral("# GetFiltroEnsinoSaudeDetalhado: state | year | alias | carried-over alias | item | ticked\n");
  // Both aliases, only the own table's, only the carried-over one, and neither.
  const QList<QPair<QString, QString>> aliases{{QStringLiteral("A"), QStringLiteral("R")},
                                               {QStringLiteral("A"), QString()},
                                               {QString(), QStringLiteral("R")},
                                               {QString(), QString()}};
  for (const QString& ano : {QStringLiteral("2019"), QStringLiteral("2020")})
    for (int item = 0; item <= 16; ++item) {
      // As in EnsinoSaude, the list items are run separately below.
      if (item == kEnsinoSaudeDetalhadoCombina || item == kEnsinoSaudeDetalhadoPreenche) continue;
      for (const auto& [a, r] : aliases)
        Caso(out, QStringLiteral("MG | %1 | %2 | %3 | %4 |").arg(ano, a, r).arg(item), [&] {
          return GetFiltroEnsinoSaudeDetalhado(QStringLiteral("MG"), ano, a, r, std::uint8_t(item), nullptr);
        });
    }
  // Item 10 again for the two states that have spending items of their own.
  for (const QString& uf : {QStringLiteral("RS"), QStringLiteral("SP")})
    for (const auto& [a, r] : aliases)
      Caso(out, QStringLiteral("%1 | 2020 | %2 | %3 | 10 |").arg(uf, a, r), [&] {
        return GetFiltroEnsinoSaudeDetalhado(uf, QStringLiteral("2020"), a, r, 10, nullptr);
      });
  for (const QSet<int>& marcados : {QSet<int>{}, QSet<int>{0, 10, 13}, QSet<int>{3}}) {
    ListaMemoria lista;
    lista.Itens = ItensEnsinoSaudeDetalhado();
    lista.Marcados = marcados;
    Caso(out, QStringLiteral("RS | 2020 | A | R | 14 | %1").arg(Marcados(marcados)), [&] {
      return GetFiltroEnsinoSaudeDetalhado(QStringLiteral("RS"), QStringLiteral("2020"), QStringLiteral("A"),
                                           QStringLiteral("R"), kEnsinoSaudeDetalhadoCombina, &lista);
    });
  }
  {
    // The fill list starts empty, so the line lists exactly the captions that fill adds.
    ListaMemoria lista;
    Caso(out, QStringLiteral("RS | 2020 | A | R | 15 | (fill)"), [&] {
      const QString r = GetFiltroEnsinoSaudeDetalhado(QStringLiteral("RS"), QStringLiteral("2020"), QStringLiteral("A"),
                                                      QStringLiteral("R"), kEnsinoSaudeDetalhadoPreenche, &lista);
      return std::optional<QString>(r + QStringLiteral("] list [") + lista.Itens.join(QStringLiteral(" / ")));
    });
  }
  // The semicolon makes the carried-over alias invalid.
  Caso(out, QStringLiteral("MG | 2020 | A | R; | 0 |"), [&] {
    return GetFiltroEnsinoSaudeDetalhado(QStringLiteral("MG"), QStringLiteral("2020"), QStringLiteral("A"),
                                         QStringLiteral("R;"), 0, nullptr);
  });
  return out;
}

QString InfoMSC() {
  QString out = QStringLiteral("# GetInfoMSC: year | type | part [| state | revenue state | levels]\n");
  // Turns the optional variant into optional text; an absent value stays absent and prints as
  // "(unassigned)".
  auto resposta = [](const std::optional<QVariant>& v) -> std::optional<QString> {
    if (!v) return std::nullopt;
    return v->toString();
  };
  // The type range and the parts "X" and "s" reach past the handled values, so the file also
  // records what unknown arguments give.
  for (const QString& ano : {QStringLiteral("2017"), QStringLiteral("2018"), QStringLiteral("2019"),
                             QStringLiteral("2020")})
    for (int tipo = -1; tipo <= 10; ++tipo)
      for (const QString& parte : {QStringLiteral("S"), QStringLiteral("L"), QStringLiteral("G"), QStringLiteral("X"),
                                   QStringLiteral("s")}) {
        // Type 6 with part L is the one case that reads the revenue structure, so it gets its own
        // rows with a client state, a revenue state and a level count.
        if (tipo == 6 && parte == QLatin1String("L")) {
          struct Caso6 { QString uf, ufReceita; int niveis; };
          const Caso6 casos[] = {{QStringLiteral("SP"), QStringLiteral("SP"), 7},
                                 {QStringLiteral("SP"), QStringLiteral("SP"), 8},
                                 {QStringLiteral("PB"), QStringLiteral("PB"), 8},
                                 {QStringLiteral("SP"), QStringLiteral("SP"), 9},
                                 {QStringLiteral("PA"), QStringLiteral("PA"), 9},
                                 {QStringLiteral("SP"), QStringLiteral("SP"), 10},
                                 {QStringLiteral("TO"), QStringLiteral("TO"), 11}};
          for (const Caso6& c : casos)
            Caso(out, QStringLiteral("%1 | 6 | L | %2 | %3 | %4").arg(ano, c.uf, c.ufReceita).arg(c.niveis), [&] {
              return resposta(GetInfoMSC(c.uf, c.ufReceita, ano, 6, parte, [&] { return c.niveis; }));
            });
          // This skips the generic row, which would call the throwing reader.
          continue;
        }
        // The reader passed here throws, so a type or part that started reading the revenue
        // structure would show a ConversionError line instead of its answer.
        Caso(out, QStringLiteral("%1 | %2 | %3").arg(ano).arg(tipo).arg(parte), [&] {
          // Only the type-6 join reads the revenue structure.
          return resposta(GetInfoMSC(QStringLiteral("SP"), QStringLiteral("SP"), ano, tipo, parte, []() -> int {
            throw platform::ConversionError(QStringLiteral("revenue structure read"));
          }));
        });
      }
  // A year that is not a number on the type-6 join; the reader throws a conversion message if it
  // is reached.
  Caso(out, QStringLiteral("20x0 | 6 | L | SP | SP | (year not a number)"), [&] {
    return resposta(GetInfoMSC(QStringLiteral("SP"), QStringLiteral("SP"), QStringLiteral("20x0"), 6,
                               QStringLiteral("L"), []() -> int {
                                 throw platform::ConversionError(QStringLiteral("'20x0' is not a valid integer value"));
                               }));
  });
  return out;
}

}  // namespace

// Each name listed here needs its own branch in Gera, or it generates an empty file.
QStringList Arquivos() {
  return {QStringLiteral("recurso_livre.txt"), QStringLiteral("ensino_saude.txt"),
          QStringLiteral("ensino_saude_detalhado.txt"), QStringLiteral("info_msc.txt")};
}

// An unknown name yields a null QString rather than a failure.
QString Gera(const QString& arquivo) {
  if (arquivo == QLatin1String("recurso_livre.txt")) return RecursoLivre();
  if (arquivo == QLatin1String("ensino_saude.txt")) return EnsinoSaude();
  if (arquivo == QLatin1String("ensino_saude_detalhado.txt")) return EnsinoSaudeDetalhado();
  if (arquivo == QLatin1String("info_msc.txt")) return InfoMSC();
  return QString();
}

}  // namespace pcasp::golden
