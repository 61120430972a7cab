#pragma once
// The posting file's event sections, described as data.
//
// Every section of Partida.xml is one query over the month's journal lines
// (CONDIA_TCE a) whose rows become `partida` elements. The query is a UNION of
// branches, all selecting the same result columns (see Column) with the
// standard expressions of PostingQuery.cpp; a branch only says what differs:
// its TIPO and TIPO_LANC literals, which column groups carry values (the rest
// select null), its joins beyond "inner join CONPLA_TCE c on c.BALCO = a.BALCO",
// its conditions, the expressions that replace a standard one, and whether it
// is grouped (every column but VALOR, by position). The section says how its
// rows are written (content / tipoDeContaCorrente / tipoDeLancamento rules),
// whether the query is ordered by "order by 2,1", and whether it runs only in
// December.
//
// Every query carries, in each branch, "a.SEQ_TIRVEL is not null", the month
// test and the entity filter; both are bound parameters, never text. Conditions
// and joins below are fixed SQL text written by us, never outside values.
//
// The tables live in sections/SectionsNNtoMM.cpp, one function per file, and
// postingSections() joins them in run order.
#include <QString>
#include <QStringList>
#include <vector>

namespace xmlgen {

// Result columns of a posting query, in select order. TIPO_LANC is the third
// column only in sections with ThirdColumn::TipoLanc; with ThirdColumn::Evento
// that place holds EVENTO ("a.EVTCE"); with ThirdColumn::None it is absent.
enum class Column {
  TIPO, NUMERO, TIPO_LANC, ISF, BALCO, NATUREZA,
  CREDOR_DOCUMENTO, CREDOR_TIPO,
  RECEITA_COD, RECEITA_FONTE,
  DOTAC_FUNCAO, DOTAC_SUBFUNCAO, DOTAC_PROGRAMA, DOTAC_ACAO, DOTAC_CATEC, DOTAC_FONTE,
  DOTAC_ORGAO, DOTAC_UNIDADE, DOTAC_CODAPLICACAO,
  DESPESA_FUNCAO, DESPESA_SUBFUNCAO, DESPESA_PROGRAMA, DESPESA_ACAO, DESPESA_CATEGORIA,
  DESPESA_FONTE, DESPESA_ORGAO, DESPESA_UNIDADE, DESPESA_EMP_ANO, DESPESA_EMP_NRO,
  DESPESA_EMP_TIPO, DESPESA_FORNEC_DOCUMENTO, DESPESA_FORNEC_TIPO,
  DESPESA_EMP_NRO_REFERENCIA, DESPESA_CODAPLICACAO,
  MOV_BANCO, MOV_AGENCIA, MOV_CONTA, MOV_CONTA_TIPO, MOV_DOCUMENTO, MOV_DOCUMENTO_TIPO,
  MOV_CONTA_FONTE,
  DESTINACAO_FONTE,
  VALOR,
};

// Column groups a branch fills (bit set). A column of a group that is not
// filled selects null. TIPO, NUMERO, TIPO_LANC, ISF, BALCO, NATUREZA and VALOR
// are always selected.
namespace groups {
enum : unsigned {
  None = 0,
  Credor = 1u << 0,      // CREDOR_DOCUMENTO, CREDOR_TIPO (join DESFOR f)
  Receita = 1u << 1,     // RECEITA_COD, RECEITA_FONTE (joins RECDIS r, RECTAB rt)
  Dotac = 1u << 2,       // the nine DOTAC_ columns
  Despesa = 1u << 3,     // the fifteen DESPESA_ columns (joins DESPES E, DESFOR f)
  Mov = 1u << 4,         // the seven MOV_ columns (join DESCON d, or override MOV_CONTA_TIPO)
  Destinacao = 1u << 5,  // DESTINACAO_FONTE
  All = 0x3F,
};
}  // namespace groups

// An expression that replaces a column's standard one in a branch, e.g.
// {Column::ISF, "'P'"}, {Column::VALOR, "sum(a.DEBIT)"},
// {Column::MOV_CONTA_TIPO, "ct.CLASSPI"}, {Column::DESPESA_EMP_TIPO, "null"}.
// An override applies whether or not the column's group is filled.
struct ColumnOverride {
  Column column;
  QString expression;
};

// Wraps every column of a group in "case when <condition> then <expr> else null
// end" (the closing section picks the group by the account's ESPECIFIC).
struct GroupGuard {
  unsigned group;     // one groups:: bit
  QString condition;  // e.g. "c.ESPECIFIC = '(01) Credor'"
};

enum class TipoLanc { Ordinario, Estorno };

// Every member has a default, so tables may name only what differs
// (designated initializers).
struct PostingBranch {
  QString tipo{};                          // layout literal "0".."7" (selected quoted)
  TipoLanc tipoLanc = TipoLanc::Ordinario; // ignored without a TIPO_LANC column
  unsigned filled = groups::None;          // groups:: bits
  QStringList joins{};                     // whole clauses, after the CONPLA_TCE join
  QStringList conditions{};                // whole conditions, joined by "and"
  std::vector<ColumnOverride> overrides{};
  std::vector<GroupGuard> guards{};
  // Group by every column but VALOR. Without a VALOR override a grouped
  // branch sums "case when sum(a.DEBIT) <> 0.00 then sum(a.DEBIT) else
  // sum(a.CREDI) end".
  bool grouped = false;
};
// Every ungrouped branch also selects the journal line's identity (its
// database key) as a last column that is never written: two identical lines
// of one entry stay two postings, while the copies of one line that a join
// produces still merge in the union. Grouped branches select null there.

// conteudoContaCorrente: which detail-account layout a row gets.
enum class ContentRule {
  Layout2, Layout3, Layout5, Layout6, Layout7,  // always that layout
  Empty,                                       // always empty
  ByTipo1to6,                                  // layouts 1..6 by TIPO, else empty
  ByTipo1to6Revenue8,                          // as ByTipo1to6, layout 2 with an 8-digit revenue code
  ByTipo1to7,                                  // layouts 1..7 by TIPO, else empty
  ByTipo1235_47AsLayout7,                      // 1,2,3,5,6 by TIPO; 4 or 7 -> layout 7; else empty
  Layout1ForTipo1,                             // layout 1 for TIPO 1, else empty
  ByTipo3and6,                                 // layouts 3 and 6 by TIPO, else empty
};

// tipoDeContaCorrente: always, unless TIPO (trimmed) is "0", or never.
enum class TipoContaRule { Always, UnlessZero, Never };

// tipoDeLancamento: TIPO_LANC trimmed, or always "ORDINARIO".
enum class TipoLancRule { FromColumn, AlwaysOrdinario };

enum class ThirdColumn { None, TipoLanc, Evento };

// Month test of every branch: the chosen month (bound), or December (the
// closing section, whatever month was chosen).
enum class MonthTest { Chosen, December };

struct PostingSection {
  int number = 0;                 // run order, 1..64
  QString caption{};              // progress caption, exactly as shown
  ThirdColumn third = ThirdColumn::TipoLanc;
  ContentRule content = ContentRule::Empty;
  TipoContaRule tipoConta = TipoContaRule::Never;
  TipoLancRule tipoLanc = TipoLancRule::AlwaysOrdinario;
  bool ordered = true;            // false: no "order by 2,1"
  bool decemberOnly = false;      // runs only when the chosen month is 12
  MonthTest month = MonthTest::Chosen;
  QStringList commonJoins{};      // every branch: these joins first, then its own
  QStringList commonConditions{}; // every branch: its own conditions, then these
  std::vector<PostingBranch> branches{};
};

// Exchanges "a.DEBIT > 0.00" and "a.CREDI > 0.00" in one pass (the reversal
// twin of an account-and-side test).
QString swapSides(const QString& condition);

// Join clauses used by the section tables.
namespace joins {
inline constexpr const char* RecdisB = "inner join RECDIS b on b.FICHA = a.FICHA_REC";
inline constexpr const char* RecdisR = "left join RECDIS r on r.FICHA = a.FICHA_REC";
inline constexpr const char* RectabRt = "left join RECTAB rt on rt.CODRE = r.CODRE";
inline constexpr const char* DesdisD = "inner join DESDIS d on d.FICHA = a.FICHA_DES";
inline constexpr const char* DesdisDViaE = "inner join DESDIS d on d.FICHA = e.FICHA";
inline constexpr const char* DespesE = "inner join DESPES E on E.PKEMP = a.PKEMP";
inline constexpr const char* DesforF = "left join DESFOR f on f.CODIF = a.CODIF";
inline constexpr const char* DesforD = "left join DESFOR d on d.CODIF = a.CODIF";
inline constexpr const char* DesconD = "inner join DESCON d on d.CONTA = a.CONTA";
inline constexpr const char* DesconCt = "inner join DESCON ct on ct.CONTA = a.CONTA";
inline constexpr const char* DesconN = "inner join DESCON n on n.CONTA = a.CONTA";
}  // namespace joins

// Section tables, each in its own source file under sections/.
std::vector<PostingSection> sections01to10();
std::vector<PostingSection> sections11to21();
std::vector<PostingSection> sections22to32();
std::vector<PostingSection> sections33to42();
std::vector<PostingSection> sections43to53();
std::vector<PostingSection> sections54to64();

// All sections in run order (built once).
const std::vector<PostingSection>& postingSections();

}  // namespace xmlgen
