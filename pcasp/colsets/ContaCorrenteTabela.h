#pragma once
// The one table behind GetContaCorrente: one row per state, era and group of
// type numbers, with the parts it answers. The routine in ContaCorrente.cpp
// reads it; everything a state does differently is a column of a row.
//
// How a row answers:
// - uf: the chart state, compared exactly; "*" is the default set, taken
//   when no row names the chart state.
// - tipos: the type numbers the row answers (qualquerTipo: every number).
// - era: the fiscal years the row holds for. A numeric era compares the year
//   converted to a whole number; a text era compares the year text itself.
// - momento: when the year is converted, which decides where a year that is
//   not a number raises: before the type is looked up (the state's era picks
//   the table), before the part is looked up, or only once a row answering
//   the part has been found. Rows of one state, type and part share it.
// - chaves: the keys (part "A"); absent in rows that hold only a later group
//   text.
// - s, g, tces, tceg: the texts of parts "S", "G", "TCES" and "TCEG".
// - reuso: the row answers as another state's (or its own) row for another
//   type number and, where given, a fixed year.
//
// Texts are held in one of these forms:
// - literal: used exactly as written;
// - modelo: used as written, with "{FONTE}" replaced by the funding-source
//   expression;
// - itens: select items. A bare column name stands for "CONDIA_TCE." and the
//   name; "ISF" for the financial-surplus indicator; "@FONTE" for the
//   funding-source expression; "=NAME" for the bare name NAME without a table
//   name; anything else is written out. In "S" and "TCES" the items keep
//   their "AS" names, in "G" and "TCEG" they are written without them. Items
//   are joined with ", ".
// - pelaRegra: the items are the keys;
// - como(col): the items of another column, in this column's form (a group
//   text "as S");
// - igual(col): exactly the text of another column.
#include <QString>
#include <QStringList>
#include <climits>
#include <optional>
#include <vector>

namespace pcasp::colsets {

enum class Coluna { S, G, TCES, TCEG };

struct Texto {
  enum class Forma { Nenhum, Literal, Modelo, Itens, PelaRegra, Como, Igual };
  Forma forma = Forma::Nenhum;
  QString texto;
  QStringList itens;
  Coluna ref = Coluna::S;
};

struct Era {
  enum class Teste { Todos, Numero, TextoIgual, TextoDiferente };
  Teste teste = Teste::Todos;
  int de = INT_MIN;
  int ate = INT_MAX;
  QString texto;
};

enum class Momento { Nunca, AntesDoTipo, AntesDaParte, DepoisDaParte };

struct Reuso {
  QString uf;
  std::optional<int> tipo;       // absent: the same type number
  std::optional<QString> ano;    // absent: the same fiscal year
};

struct Linha {
  QString uf;
  std::vector<int> tipos;
  bool qualquerTipo = false;
  Era era;
  Momento momento = Momento::Nunca;
  std::optional<QStringList> chaves;
  Texto s;
  Texto g;
  Texto tces;
  Texto tceg;
  std::optional<Reuso> reuso;
};

const std::vector<Linha>& Tabela();

}  // namespace pcasp::colsets
