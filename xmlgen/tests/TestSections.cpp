/*
 * Builds seven posting sections as plain values for the generator's tests, one function each, and
 * testSections returns them in a fixed order numbered 1, 3, 9, 12, 20, 61 and 64. Each function
 * fills a PostingSection with its number, caption and rules, then adds PostingBranch values with a
 * tipo, the groups it fills, joins, SQL conditions and column overrides. Two sections build their
 * branches from a table of kinds, pairing each ordinary branch with a reversal copy. Each call
 * builds fresh values, so callers may change what they get.
 */
#include "TestSections.h"

namespace xmlgen::testing {

namespace {

// A single branch of tipo 2 fills the receipt group; its IE test and its account test are kept as
// two separate strings in one condition list.
PostingSection forecast() {
  PostingSection s;
  s.number = 1;
  s.caption = QStringLiteral("1-PREVISÃO INICIAL DA RECEITA");
  s.third = ThirdColumn::None;
  s.content = ContentRule::Layout2;
  s.tipoConta = TipoContaRule::Always;
  s.tipoLanc = TipoLancRule::AlwaysOrdinario;
  PostingBranch b;
  b.tipo = QStringLiteral("2");
  b.filled = groups::Receita;
  b.joins = {joins::RecdisB, joins::RecdisR, joins::RectabRt};
  b.conditions = {QStringLiteral("a.IE = 2"),
                  QStringLiteral("((a.BALCO like '6211%' and a.CREDI > 0.00) or (a.BALCO like '5211%' and a.DEBIT > 0.00))")};
  s.branches = {b};
  return s;
}

PostingSection commitment() {
  PostingSection s;
  s.number = 3;
  s.caption = QStringLiteral("4-EMPENHAMENTO DA DESPESA ORÇAMENTÁRIA");
  s.content = ContentRule::ByTipo1to6;
  s.tipoConta = TipoContaRule::UnlessZero;
  s.tipoLanc = TipoLancRule::FromColumn;
  s.commonJoins = {joins::DesdisD};
  // These conditions are set on the section, not on a branch, so they are written once while each
  // branch adds only its own IE and account tests.
  s.commonConditions = {QStringLiteral("a.IE < 30"), QStringLiteral("a.EVTCE = '4'")};
  const QString anula = QStringLiteral("upper(a.DISCRI) like '%ANULA%'");
  // One row per branch kind; ie and test are kept apart so the reversal can rebuild its condition
  // list around the same IE test.
  struct Kind {
    const char* tipo;
    unsigned filled;
    QStringList joins;
    const char* ie;
    const char* test;
  };
  const Kind kinds[] = {
      {"3", groups::Dotac, {}, "a.IE > 1", "(a.BALCO like '62211%' and a.DEBIT > 0.00)"},
      {"4", groups::Despesa, {joins::DespesE, joins::DesforF}, "a.IE > 1", "(a.BALCO like '6221301%' and a.CREDI > 0.00)"},
      {"6", groups::Credor | groups::Destinacao, {joins::DespesE, joins::DesforF}, "a.IE > 2",
       "((a.BALCO like '82111%' and a.DEBIT > 0.00) or (a.BALCO like '82112%' and a.CREDI > 0.00))"},
  };
  // Each kind yields two branches pushed ordinary first, then reversal, so the section ends with
  // six: 3, 3 reversal, 4, 4 reversal, 6, 6 reversal.
  for (const auto& k : kinds) {
    PostingBranch o;
    o.tipo = QLatin1String(k.tipo);
    o.filled = k.filled;
    o.joins = k.joins;
    o.conditions = {QLatin1String(k.ie), QLatin1String(k.test)};
    // The reversal starts as a copy, so it keeps the ordinary branch's tipo, filled groups and
    // joins and differs only in tipoLanc and conditions.
    PostingBranch e = o;
    e.tipoLanc = TipoLanc::Estorno;
    // The account test goes through swapSides, and the anula text test is added as a third
    // condition that the ordinary branch does not have.
    e.conditions = {QLatin1String(k.ie), swapSides(QLatin1String(k.test)), anula};
    s.branches.push_back(o);
    s.branches.push_back(e);
  }
  return s;
}

PostingSection appropriation() {
  PostingSection s;
  s.number = 9;
  s.caption = QStringLiteral(
      "18-APROPRIAÇÃO DAS VARIAÇÕES PATRIMONIAIS DIMINUTIVAS, NO LONGO PRAZO, CURTO DA EXECUÇÃO ORÇAMENTÁRIA");
  s.content = ContentRule::Layout1ForTipo1;
  s.tipoConta = TipoContaRule::UnlessZero;
  s.tipoLanc = TipoLancRule::FromColumn;
  s.commonConditions = {QStringLiteral("a.IE > 1"), QStringLiteral("a.IE < 30"),
                        QStringLiteral("(a.EVENTO = '4.R.12' OR a.EVTCE = '18')")};
  // The tipo 0 branch sets no filled groups and no joins; only the tipo 1 branch fills the
  // creditor group and adds the DesforF join.
  PostingBranch b1;
  b1.tipo = QStringLiteral("0");
  b1.conditions = {QStringLiteral("(a.BALCO like '3%' and a.DEBIT > 0.00)")};
  PostingBranch b2;
  b2.tipo = QStringLiteral("1");
  b2.filled = groups::Credor;
  b2.joins = {joins::DesforF};
  b2.conditions = {QStringLiteral("(a.BALCO like '21%' and a.CREDI > 0.00)")};
  s.branches = {b1, b2};
  return s;
}

PostingSection depreciation() {
  PostingSection s;
  s.number = 12;
  s.caption = QStringLiteral("23-DEPRECIAÇÃO ACUMULADA DE BENS MÓVEIS");
  s.third = ThirdColumn::None;
  s.content = ContentRule::Empty;
  s.tipoConta = TipoContaRule::Never;
  s.tipoLanc = TipoLancRule::AlwaysOrdinario;
  PostingBranch b;
  b.tipo = QStringLiteral("0");
  // ISF is overridden by the SQL literal 'P', so every row of this branch carries that value
  // instead of the column's usual expression.
  b.overrides = {{Column::ISF, QStringLiteral("'P'")}};
  b.conditions = {QStringLiteral("a.IE > 1"), QStringLiteral("a.IE < 30"), QStringLiteral("(a.EVENTO = '3.R.093')")};
  b.grouped = true;
  s.branches = {b};
  return s;
}

PostingSection transferReceived() {
  PostingSection s;
  s.number = 20;
  s.caption = QStringLiteral("58-TRANSFERÊNCIAS FINANCEIRAS RECEBIDAS");
  s.content = ContentRule::ByTipo1to6;
  s.tipoConta = TipoContaRule::UnlessZero;
  s.tipoLanc = TipoLancRule::FromColumn;
  s.commonConditions = {QStringLiteral("a.IE < 30"), QStringLiteral("a.EVENTO = '3.R.0561'")};
  struct Kind {
    const char* tipo;
    unsigned filled;
    QStringList joins;
    const char* ie;
    const char* test;
  };
  const Kind kinds[] = {
      {"0", groups::None, {}, "a.IE > 1", "(a.BALCO like '451%' and a.CREDI > 0.00)"},
      {"5", groups::Mov, {joins::DesconD}, "a.IE > 1", "(a.BALCO like '11111%' and a.DEBIT > 0.00)"},
      {"6", groups::Destinacao, {}, "a.IE > 2",
       "((a.BALCO like '7211%' and a.DEBIT > 0.00) or (a.BALCO like '82111%' and a.CREDI > 0.00))"},
  };
  // Same pairing as the commitment, again six branches; here the reversals get no text test, only
  // the IE test and the swapSides account test.
  for (const auto& k : kinds) {
    PostingBranch o;
    o.tipo = QLatin1String(k.tipo);
    o.filled = k.filled;
    o.joins = k.joins;
    o.conditions = {QLatin1String(k.ie), QLatin1String(k.test)};
    PostingBranch e = o;
    e.tipoLanc = TipoLanc::Estorno;
    e.conditions = {QLatin1String(k.ie), swapSides(QLatin1String(k.test))};
    s.branches.push_back(o);
    s.branches.push_back(e);
  }
  return s;
}

PostingSection payablesReclassification() {
  PostingSection s;
  s.number = 61;
  s.caption = QStringLiteral("443-RECLASSIFICAÇÃO DA INSCRIÇÃO DE RESTOS A PAGAR");
  s.third = ThirdColumn::None;
  s.content = ContentRule::Layout7;
  s.tipoConta = TipoContaRule::Always;
  s.tipoLanc = TipoLancRule::AlwaysOrdinario;
  PostingBranch b;
  b.tipo = QStringLiteral("7");
  b.filled = groups::Despesa;
  // Override values are SQL expressions put in place of the columns: year and number come from the
  // document fields, the application code takes two characters from position 2 of VINCODIGO (a
  // value 'A12B' gives '12'), and three columns are forced to null.
  b.overrides = {{Column::DESPESA_EMP_ANO, QStringLiteral("a.ANO_DOC")},
                 {Column::DESPESA_EMP_NRO, QStringLiteral("a.NDOC")},
                 {Column::DESPESA_CODAPLICACAO, QStringLiteral("substring(a.VINCODIGO from 2 for 2)")},
                 {Column::DESPESA_EMP_TIPO, QStringLiteral("null")},
                 {Column::DESPESA_FORNEC_DOCUMENTO, QStringLiteral("null")},
                 {Column::DESPESA_FORNEC_TIPO, QStringLiteral("null")}};
  b.conditions = {QStringLiteral("a.IE = 2"),
                  QStringLiteral("((a.BALCO like '53%' and a.CREDI > 0.00) or (a.BALCO like '53%' and a.DEBIT > 0.00))"),
                  QStringLiteral("a.EVENTO = '4.R.40'")};
  s.branches = {b};
  return s;
}

PostingSection closing() {
  PostingSection s;
  s.number = 64;
  s.caption = QStringLiteral("ENCERRAMENTO");
  s.third = ThirdColumn::Evento;
  s.content = ContentRule::ByTipo1to7;
  s.tipoConta = TipoContaRule::UnlessZero;
  s.tipoLanc = TipoLancRule::AlwaysOrdinario;
  s.decemberOnly = true;
  // The closing is the only section here that sets decemberOnly and the December month test.
  s.month = MonthTest::December;
  PostingBranch b;
  b.tipo = QStringLiteral("0");
  // Every group is filled, and each guard ties one group to a condition on c.ESPECIFIC; the
  // Despesa guard accepts two ESPECIFIC values.
  b.filled = groups::All;
  b.guards = {{groups::Credor, QStringLiteral("c.ESPECIFIC = '(01) Credor'")},
              {groups::Receita, QStringLiteral("c.ESPECIFIC = '(02) Receita Orçamentária'")},
              {groups::Dotac, QStringLiteral("c.ESPECIFIC = '(03) Dotação'")},
              {groups::Despesa,
               QStringLiteral("(c.ESPECIFIC = '(04) Despesa Orçamentária' or c.ESPECIFIC = '(07) Restos a Pagar')")},
              {groups::Mov, QStringLiteral("c.ESPECIFIC = '(05) Movimentação Financeira'")},
              {groups::Destinacao, QStringLiteral("c.ESPECIFIC = '(06) Fonte de Destinação de Recurso'")}};
  // TIPO takes the third character of ESPECIFIC, so '(01) Credor' gives '1' and a null or empty
  // ESPECIFIC gives '0'; VALOR is the absolute value of the summed CREDI minus DEBIT, so a sum of
  // -150.00 gives 150.00.
  b.overrides = {
      {Column::TIPO, QStringLiteral("case when c.ESPECIFIC is not null and c.ESPECIFIC <> '' "
                                    "then substring(c.ESPECIFIC from 3 for 1) else '0' end")},
      {Column::RECEITA_COD,
       QStringLiteral("COALESCE(SUBSTRING(REPLACE(rt.CODRE_ORIGEM, '.', '') FROM 1 FOR 10), a.CODRE||'00')")},
      {Column::MOV_CONTA_TIPO, QStringLiteral("de.CLASSPI")},
      {Column::VALOR, QStringLiteral("case when sum(a.CREDI - a.DEBIT) < 0.00 then sum(a.CREDI - a.DEBIT)*(-1) "
                                     "else sum(a.CREDI - a.DEBIT) end")}};
  // Beside the shared RecdisR, RectabRt and DesforF joins, the branch writes its own left joins as
  // literal text, including the DESCON join that supplies de.CLASSPI.
  b.joins = {QStringLiteral("left join RECDIS b on b.FICHA = a.FICHA_REC"), joins::RecdisR, joins::RectabRt,
             QStringLiteral("left join DESDIS d on d.FICHA = a.FICHA_DES"),
             QStringLiteral("left join DESPES E on E.PKEMP = a.PKEMP"), joins::DesforF,
             QStringLiteral("left join DESCON de on de.CONTA = a.CONTA")};
  // Rows need a non-empty EVTCE and either an IE of 30 or more or IE 13 with EVTCE '393'; EVTCE
  // '301' is left out.
  b.conditions = {QStringLiteral("((a.EVTCE is not null) and (a.EVTCE <> ''))"),
                  QStringLiteral("((a.IE >= 30) or ((a.IE = 13) and (a.EVTCE = '393')))"),
                  QStringLiteral("a.EVTCE <> '301'")};
  b.grouped = true;
  s.branches = {b};
  return s;
}

}  // namespace

// Callers see the sections in this order, which follows the rising section numbers.
std::vector<PostingSection> testSections() {
  return {forecast(), commitment(), appropriation(), depreciation(), transferReceived(), payablesReclassification(),
          closing()};
}

}  // namespace xmlgen::testing
