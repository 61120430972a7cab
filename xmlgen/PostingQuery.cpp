/*
 * Builds the SQL text and bound parameters for a posting section. Each branch of the section
 * becomes one select over CONDIA_TCE joined to CONPLA_TCE, with its columns taken in a fixed order
 * from one table, and the branches are joined by union. A branch picks each column's expression
 * from its overrides first, then from the column's group being filled, and otherwise selects null;
 * it may also wrap a group's columns in a guard. Every branch appends to one shared parameter list
 * as it adds its text, so the list follows the joined query.
 */
#include "xmlgen/PostingQuery.h"

#include <QStringList>
#include <array>

namespace xmlgen {

namespace {

// One result column: its alias, the group whose bit in a branch's filled mask turns it on, and the
// expression used when no override applies.
struct ColumnDef {
  Column column;
  const char* name;
  unsigned group;        // groups:: bit, or None for the always-selected columns
  const char* standard;  // standard expression
};

// The template's result columns in select order with their standard
// expressions. TIPO, TIPO_LANC and VALOR are built per branch.
constexpr const char* kFonte = "'1'||substring(a.VINGRUPO from 2 for 2)";
// Example: a CODLO of 'XY0304' gives '0000'||'03', so '000003'; a null or short CODLO falls back
// to '00'. kFonte has no coalesce, so a null VINGRUPO makes it null.
constexpr const char* kOrgao = "'0000'||coalesce(substring(a.CODLO from 3 for 2), '00')";
constexpr const char* kUnidade = "'0000'||coalesce(substring(a.CODLO from 5 for 2), '00')";
constexpr const char* kCatec = "SUBSTRING(REPLACE(a.CDCATEC, '.', '') FROM 1 FOR 6)";
constexpr const char* kFornecTipo = "case when f.CODTIP = '02' then '1' else '2' end";

// The order is relied on elsewhere: VALOR must stay last for the positional group by, and NUMERO
// and TIPO must stay second and first for "order by 2,1".
const std::array<ColumnDef, 43> kColumns = {{
    {Column::TIPO, "TIPO", groups::None, nullptr},
    {Column::NUMERO, "NUMERO", groups::None, "a.SEQ_TIRVEL"},
    {Column::TIPO_LANC, "TIPO_LANC", groups::None, nullptr},
    {Column::ISF, "ISF", groups::None, "coalesce(a.ISF, c.IDENTIFICADOR_SUP_FINAN)"},
    {Column::BALCO, "BALCO", groups::None,
     "substring(a.BALCO from 1 for 1)||'.'||substring(a.BALCO from 2 for 1)||'.'||"
     "substring(a.BALCO from 3 for 1)||'.'||substring(a.BALCO from 4 for 1)||'.'||"
     "substring(a.BALCO from 5 for 1)||'.'||substring(a.BALCO from 6 for 2)||'.'||"
     "substring(a.BALCO from 8 for 2)"},
    {Column::NATUREZA, "NATUREZA", groups::None, "case when a.DEBIT <> 0.00 then 'D' else 'C' end"},
    {Column::CREDOR_DOCUMENTO, "CREDOR_DOCUMENTO", groups::Credor, "f.QUIRAN_NUMERO"},
    {Column::CREDOR_TIPO, "CREDOR_TIPO", groups::Credor, kFornecTipo},
    {Column::RECEITA_COD, "RECEITA_COD", groups::Receita, "SUBSTRING(REPLACE(rt.CODRE_ORIGEM, '.', '') FROM 1 FOR 10)"},
    {Column::RECEITA_FONTE, "RECEITA_FONTE", groups::Receita, kFonte},
    {Column::DOTAC_FUNCAO, "DOTAC_FUNCAO", groups::Dotac, "a.CDFUNCAO"},
    {Column::DOTAC_SUBFUNCAO, "DOTAC_SUBFUNCAO", groups::Dotac, "a.CDSUBFUNCAO"},
    {Column::DOTAC_PROGRAMA, "DOTAC_PROGRAMA", groups::Dotac, "a.CDPROGRAMA"},
    {Column::DOTAC_ACAO, "DOTAC_ACAO", groups::Dotac, "a.CDPROJATIV"},
    {Column::DOTAC_CATEC, "DOTAC_CATEC", groups::Dotac, kCatec},
    {Column::DOTAC_FONTE, "DOTAC_FONTE", groups::Dotac, kFonte},
    {Column::DOTAC_ORGAO, "DOTAC_ORGAO", groups::Dotac, kOrgao},
    {Column::DOTAC_UNIDADE, "DOTAC_UNIDADE", groups::Dotac, kUnidade},
    {Column::DOTAC_CODAPLICACAO, "DOTAC_CODAPLICACAO", groups::Dotac, "substring(a.VINCODIGO from 2 for 2)"},
    {Column::DESPESA_FUNCAO, "DESPESA_FUNCAO", groups::Despesa, "a.CDFUNCAO"},
    {Column::DESPESA_SUBFUNCAO, "DESPESA_SUBFUNCAO", groups::Despesa, "a.CDSUBFUNCAO"},
    {Column::DESPESA_PROGRAMA, "DESPESA_PROGRAMA", groups::Despesa, "a.CDPROGRAMA"},
    {Column::DESPESA_ACAO, "DESPESA_ACAO", groups::Despesa, "a.CDPROJATIV"},
    {Column::DESPESA_CATEGORIA, "DESPESA_CATEGORIA", groups::Despesa, kCatec},
    {Column::DESPESA_FONTE, "DESPESA_FONTE", groups::Despesa, kFonte},
    {Column::DESPESA_ORGAO, "DESPESA_ORGAO", groups::Despesa, kOrgao},
    {Column::DESPESA_UNIDADE, "DESPESA_UNIDADE", groups::Despesa, kUnidade},
    {Column::DESPESA_EMP_ANO, "DESPESA_EMP_ANO", groups::Despesa, "EXTRACT(YEAR FROM e.DATAE)"},
    {Column::DESPESA_EMP_NRO, "DESPESA_EMP_NRO", groups::Despesa, "e.NEMPG"},
    {Column::DESPESA_EMP_TIPO, "DESPESA_EMP_TIPO", groups::Despesa,
     "case when coalesce(e.REFORCO, 'N') = 'S' then '5'"
     " when coalesce(e.REFORCO, 'N') = 'N' and e.TPEM = 'OR' then '1'"
     " when coalesce(e.REFORCO, 'N') = 'N' and e.TPEM = 'ES' then '2'"
     " when coalesce(e.REFORCO, 'N') = 'N' and e.TPEM = 'GL' then '3'"
     " when coalesce(e.REFORCO, 'N') = 'N' and e.TPEM = 'AN' then '4' end"},
    {Column::DESPESA_FORNEC_DOCUMENTO, "DESPESA_FORNEC_DOCUMENTO", groups::Despesa, "f.QUIRAN_NUMERO"},
    {Column::DESPESA_FORNEC_TIPO, "DESPESA_FORNEC_TIPO", groups::Despesa, kFornecTipo},
    {Column::DESPESA_EMP_NRO_REFERENCIA, "DESPESA_EMP_NRO_REFERENCIA", groups::Despesa, "'000000000000'"},
    {Column::DESPESA_CODAPLICACAO, "DESPESA_CODAPLICACAO", groups::Despesa, "coalesce(substring(a.VINCODIGO from 2 for 2), '00')"},
    {Column::MOV_BANCO, "MOV_BANCO", groups::Mov, "a.BANCO"},
    {Column::MOV_AGENCIA, "MOV_AGENCIA", groups::Mov, "a.AGENCIA"},
    {Column::MOV_CONTA, "MOV_CONTA", groups::Mov, "a.CONTA_XML || '-' || a.DVCONTA_XML"},
    {Column::MOV_CONTA_TIPO, "MOV_CONTA_TIPO", groups::Mov, "d.CLASSPI"},
    {Column::MOV_DOCUMENTO, "MOV_DOCUMENTO", groups::Mov, "a.NDOC"},
    {Column::MOV_DOCUMENTO_TIPO, "MOV_DOCUMENTO_TIPO", groups::Mov, "'3'"},
    {Column::MOV_CONTA_FONTE, "MOV_CONTA_FONTE", groups::Mov, kFonte},
    {Column::DESTINACAO_FONTE, "DESTINACAO_FONTE", groups::Destinacao, kFonte},
    {Column::VALOR, "VALOR", groups::None, "case when a.DEBIT <> 0.00 then a.DEBIT else a.CREDI end"},
}};

// Used for grouped branches: it takes the group's debit sum unless that sum is zero, and then the
// credit sum.
constexpr const char* kGroupedValor =
    "case when sum(a.DEBIT) <> 0.00 then sum(a.DEBIT) else sum(a.CREDI) end";

// Returns the first override for the column, so a duplicate later in the list has no effect;
// returns null when there is none.
const ColumnOverride* findOverride(const PostingBranch& b, Column c) {
  for (const auto& o : b.overrides)
    if (o.column == c) return &o;
  return nullptr;
}

// Looked up only for columns that have a group; the first guard with that bit wins.
const GroupGuard* findGuard(const PostingBranch& b, unsigned group) {
  for (const auto& g : b.guards)
    if (g.group == group) return &g;
  return nullptr;
}

// Appends to `params` in the same order as the placeholders it writes, so several branches can
// share one list.
QString branchSql(const PostingSection& s, const PostingBranch& b, int month, const EntityFilter& filter,
                  std::vector<platform::db::Value>& params) {
  QStringList cols;
  // Counts the columns before the identity column; it sets the range of the group by.
  int written = 0;  // columns before the identity column
  for (const auto& def : kColumns) {
    const QString name = QLatin1String(def.name);
    QString expr;
    if (def.column == Column::TIPO_LANC) {
      // With no third column, TIPO_LANC is left out entirely, so every later position moves down
      // by one. Under Evento it is aliased EVENTO and is never guarded.
      if (s.third == ThirdColumn::None) continue;
      if (s.third == ThirdColumn::Evento) {
        const auto* o = findOverride(b, Column::TIPO_LANC);
        cols << (o ? o->expression : QStringLiteral("a.EVTCE")) + QStringLiteral(" as EVENTO");
        ++written;
        continue;
      }
    }
    // Order of precedence: an override, then the branch's own TIPO, TIPO_LANC or VALOR, then the
    // standard expression if the group is filled, and otherwise null.
    if (const auto* o = findOverride(b, def.column)) {
      expr = o->expression;
    } else if (def.column == Column::TIPO) {
      expr = QLatin1Char('\'') + b.tipo + QLatin1Char('\'');
    } else if (def.column == Column::TIPO_LANC) {
      expr = b.tipoLanc == TipoLanc::Estorno ? QStringLiteral("'ESTORNO'") : QStringLiteral("'ORDINARIO'");
    } else if (def.column == Column::VALOR) {
      expr = QLatin1String(b.grouped ? kGroupedValor : def.standard);
    } else if (def.group == groups::None || (b.filled & def.group)) {
      expr = QLatin1String(def.standard);
    } else {
      expr = QStringLiteral("null");
    }
    // Only grouped, non-null expressions are wrapped. An override whose text is exactly "null" is
    // not wrapped either.
    if (def.group != groups::None && expr != QLatin1String("null")) {
      if (const auto* g = findGuard(b, def.group))
        expr = QStringLiteral("case when ") + g->condition + QStringLiteral(" then ") + expr +
               QStringLiteral(" else null end");
    }
    cols << expr + QStringLiteral(" as ") + name;
    ++written;
  }
  // Typed as raw bytes in every branch: a union of a bare null with the key
  // would take the database's character set for the column and fail on key
  // bytes that are not valid text in it.
  cols << QStringLiteral("cast(") + (b.grouped ? QStringLiteral("null") : QStringLiteral("a.RDB$DB_KEY")) +
              QStringLiteral(" as char(8) character set octets) as ") + QLatin1String(kLineIdColumn);

  QString sql = QStringLiteral("select ") + cols.join(QStringLiteral(", ")) +
                QStringLiteral(" from CONDIA_TCE a inner join CONPLA_TCE c on c.BALCO = a.BALCO");
  for (const auto& j : s.commonJoins) sql += QLatin1Char(' ') + j;
  for (const auto& j : b.joins) sql += QLatin1Char(' ') + j;
  sql += QStringLiteral(" where a.SEQ_TIRVEL is not null");
  // December sections compare against a literal 12, so they add no parameter and ignore `month`.
  if (s.month == MonthTest::December) {
    sql += QStringLiteral(" and EXTRACT(MONTH FROM a.DATAE) = 12");
  } else {
    sql += QStringLiteral(" and EXTRACT(MONTH FROM a.DATAE) = ?");
    params.emplace_back(std::int64_t(month));
  }
  // The filter adds its own clause and parameters after the month's, which keeps the list in text
  // order.
  sql += filter.sql(QStringLiteral("a.UG"), params);
  for (const auto& c : b.conditions) sql += QStringLiteral(" and ") + c;
  for (const auto& c : s.commonConditions) sql += QStringLiteral(" and ") + c;
  if (b.grouped) {
    QStringList pos;
    // Positions 1 to written-1 leave out only the last counted column, VALOR, which is aggregated.
    // With 43 columns this groups by 1 to 42. The identity column lies past `written` and is null
    // in grouped branches.
    for (int i = 1; i < written; ++i) pos << QString::number(i);
    sql += QStringLiteral(" group by ") + pos.join(QLatin1Char(','));
  }
  return sql;
}

}  // namespace

// Returns the table's alias even for TIPO_LANC when it is selected as EVENTO, and an empty string
// for a column not in the table.
QString columnName(Column column) {
  for (const auto& def : kColumns)
    if (def.column == column) return QLatin1String(def.name);
  return {};
}

BoundQuery buildPostingQuery(const PostingSection& section, int month, const EntityFilter& filter) {
  BoundQuery q;
  QStringList parts;
  for (const auto& b : section.branches) parts << branchSql(section, b, month, filter, q.params);
  // A plain union drops identical rows across all branches. In ungrouped branches the key column
  // keeps rows of different records apart.
  q.sql = parts.join(QStringLiteral(" union "));
  // Sorts by NUMERO and then by TIPO. A section with no branches yields empty SQL and no order
  // clause.
  if (section.ordered && !parts.isEmpty()) q.sql += QStringLiteral(" order by 2,1");
  return q;
}

}  // namespace xmlgen
