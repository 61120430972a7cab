/*
 * Holds a fixed list of column hints, each naming a table and a column with texts that may carry a
 * "%n" placeholder, and finds one by table and column. columnHints builds the list once on its
 * first call; hintFor indexes that list by "TABLE.COLUMN" on its own first call and returns
 * pointers into it. expandHint turns a hint's text into a value by putting a number in place of
 * each "%n".
 */
#include "bench/Hints.h"

#include <QHash>

namespace bench {

// Built once, on the first call, and never changed after that; the pointers hintFor hands out stay
// valid because the vector is neither resized nor replaced while the program runs.
const std::vector<ColumnHint>& columnHints() {
  // clang-format off
  static const std::vector<ColumnHint> hints = {
      // Journal lines. Entry number, date, entity and entry key are set per
      // entry; the amounts per line (a positive side keeps its sign).
      {"CONDIA_TCE", "BALCO", "799990000", nullptr, 9},
      {"CONDIA_TCE", "DEBIT", "1.00"},
      {"CONDIA_TCE", "CREDI", "0.00"},
      {"CONDIA_TCE", "IE", "3"},
      {"CONDIA_TCE", "EVENTO", "9.R.%n", "9.R.999"},
      {"CONDIA_TCE", "EVTCE", nullptr, "900"},
      {"CONDIA_TCE", "DISCRI", "HISTÓRICO DO LANÇAMENTO %n", nullptr, 0, true},
      {"CONDIA_TCE", "HISTOTCE", "HISTÓRICO %n", nullptr, 0, true},
      {"CONDIA_TCE", "GRUPO", "21"},
      {"CONDIA_TCE", "CODLO", "010203"},
      {"CONDIA_TCE", "NDOC", "%n", "1"},
      {"CONDIA_TCE", "ANO_DOC", "2024"},
      {"CONDIA_TCE", "CDFUNCAO", "04"},
      {"CONDIA_TCE", "CDSUBFUNCAO", "122"},
      {"CONDIA_TCE", "CDPROGRAMA", "0002"},
      {"CONDIA_TCE", "CDPROJATIV", "2001"},
      {"CONDIA_TCE", "CDCATEC", "3.3.90.30.16"},
      {"CONDIA_TCE", "VINGRUPO", "100"},
      {"CONDIA_TCE", "VINCODIGO", "0110"},
      {"CONDIA_TCE", "CONTA_XML", "%n"},
      {"CONDIA_TCE", "DVCONTA_XML", "7"},
      {"CONDIA_TCE", "BANCO", "001"},
      {"CONDIA_TCE", "AGENCIA", "3456"},
      {"CONDIA_TCE", "CODRE", nullptr, "1112500100", 10},
      {"CONDIA_TCE", "NUMLIQ", nullptr, "1"},
      {"CONDIA_TCE", "ORDPGSEQ", nullptr, "1"},
      // Chart of accounts.
      {"CONPLA_TCE", "TITCO", "CONTA SINTÉTICA %n"},
      {"CONPLA_TCE", "D_C", "D"},
      {"CONPLA_TCE", "TIPO", "A"},
      {"CONPLA_TCE", "IDENTIFICADOR_SUP_FINAN", "F"},
      // Expense: allocations, commitments, liquidations, suppliers.
      {"DESDIS", "EMPRESA", "1"},
      {"DESDIS", "EXTRA", "N"},
      {"DESDIS", "RPROC", "N"},
      {"DESDIS", "BALCO", "339030000", nullptr, 9},
      {"DESDIS", "DOTAC", "100000.00"},
      {"DESDIS", "CREDITO", "OR"},
      {"DESPES", "DATAE", "2024-01-15"},
      {"DESPES", "NEMPG", "%n"},
      {"DESPES", "REFORCO", "N"},
      {"DESPES", "TPEM", "OR"},
      {"DESPES", "BALCO_DEBITO", "331110100", nullptr, 9},
      {"DESPES", "PRODU", "AQUISIÇÃO DE MATERIAL DE CONSUMO, EMPENHO %n", nullptr, 0, true},
      {"VIEWLIQ", "PRODU", "LIQUIDAÇÃO DA NOTA FISCAL %n", nullptr, 0, true},
      {"DESFOR", "NOME", "FORNECEDOR %n LTDA"},
      {"DESFOR", "QUIRAN_NUMERO", "112223330001%n"},
      {"DESFOR", "CODTIP", "01"},
      // Bank accounts.
      {"DESCON", "EMPRESA", "1"},
      {"DESCON", "BANCO", "001"},
      {"DESCON", "AGENCIA", "3456"},
      {"DESCON", "CLASSPI", "1"},
      // Revenue.
      {"RECDIS", "EMPRESA", "1"},
      {"RECDIS", "CONTR_VARIACAO", "V"},
      {"RECDIS", "EXTRA", "N"},
      {"RECTAB", "CODRENUMERO", "11125001%n"},
      {"RECTAB", "CODRE_ORIGEM", "1.1.1.2.50.0.1.%n"},
      {"RECTAB", "NOMRE", "RECEITA %n"},
      {"RECTAB", "VALIDO", "S"},
      {"RECEIT", "HISTO", "ARRECADAÇÃO DO DIA, GUIA %n", nullptr, 0, true},
  };
  // clang-format on
  return hints;
}

const ColumnHint* hintFor(const QString& table, const QString& column) {
  // The index is built on the first lookup and keys each hint by table and column joined with a
  // dot, so "DESDIS" and "BALCO" become "DESDIS.BALCO". The lookup is case-sensitive, so names
  // must match the list's case. If two entries had the same key, the later insert would replace
  // the earlier one.
  static const QHash<QString, const ColumnHint*> index = [] {
    QHash<QString, const ColumnHint*> h;
    for (const auto& hint : columnHints())
      h.insert(QLatin1String(hint.table) + QLatin1Char('.') + QLatin1String(hint.column), &hint);
    return h;
  }();
  // A pair with no hint yields nullptr, so callers must check it before using it.
  return index.value(table + QLatin1Char('.') + column, nullptr);
}

// Every "%n" is replaced, so "FORNECEDOR %n LTDA" with 12 gives "FORNECEDOR 12 LTDA". A text
// without "%n" comes back unchanged. The text is read as UTF-8, which keeps the accented captions
// intact.
QString expandHint(const char* text, qint64 number) {
  QString s = QString::fromUtf8(text);
  s.replace(QStringLiteral("%n"), QString::number(number));
  return s;
}

}  // namespace bench
