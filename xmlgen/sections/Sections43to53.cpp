// Posting sections 43 to 53 of the posting file: cancellation of commitments
// carried over (event 184), consignments withheld on carried-over payments
// (186, 226), judicial deposits returned (189), payment of consignments (192),
// expenses recognised as liabilities beforehand (231, 232), the liability
// adjustment (254), the year's surplus or deficit transfer (267, 268) and the
// balance transfer between current liabilities (301).
#include "xmlgen/AccountTests.h"
#include "xmlgen/sections/SectionKit.h"

namespace xmlgen {

namespace {

using C = Column;

using namespace kit;

// Sections 44 and 47: consignments withheld when a commitment carried over is
// paid, recognised by the source event; `expenseTest` is the ORDINARIO
// account test of the kind-7 pair. A line on a consignment account (21881)
// meets both the ORDINARIO test ('21' debit or '21881' credit) and the
// reversed one ('21' credit or '21881' debit); its history alone then decides
// between the twins.
PostingSection consignment(int number, const char* caption, const char* event, const char* expenseTest) {
  // Sections 44 and 47 take the entry type from the selected column, so each addTwins pair yields
  // ORDINARIO and ESTORNO rows. The pairs give only an `estorno` list, holding kAnula alone, and
  // no `ordinario` list.
  PostingSection s = section(number, caption, ThirdColumn::TipoLanc, ContentRule::ByTipo1235_47AsLayout7,
                             TipoContaRule::UnlessZero, TipoLancRule::FromColumn);
  // The event key goes in as Latin-1 text. For example, "3.R.055B" gives "a.EVENTO = '3.R.055B'",
  // which every branch of the section shares.
  s.commonConditions = {QStringLiteral("a.EVENTO = '%1'").arg(QLatin1String(event))};
  // Every '21881' line also starts with '21', so both halves of this test can match the same
  // account. Only the debit or credit side separates them.
  addTwins(s.branches, {.tipo = "1",
                        .filled = groups::Credor,
                        .joins = {joins::DesforF},
                        .ie = kIe1,
                        .test = "((a.BALCO like '21%' and a.DEBIT > 0.00)   or (a.BALCO like '21881%' and a.CREDI > 0.00))",
                        .estorno = {kAnula},
                        .exclusive = true});
  // The kind-7 pair joins the commitment chain in the same order as the other commitment branches:
  // DespesE, then DesdisDViaE, then DesforF.
  addTwins(s.branches, {.tipo = "7",
                        .filled = groups::Despesa,
                        .joins = {joins::DespesE, joins::DesdisDViaE, joins::DesforF},
                        .ie = kIe1,
                        .test = QString::fromUtf8(expenseTest),
                        .estorno = {kAnula},
                        .exclusive = true});
  // Source lines are read under kIe2, while the creditor and expense pairs use kIe1.
  addTwins(s.branches, {.tipo = "6",
                        .filled = groups::Destinacao,
                        .joins = {joins::DesforF},
                        .ie = kIe2,
                        .test = "((a.BALCO like '8211301%' and a.DEBIT > 0.00)   or (a.BALCO like '8211302%' and a.CREDI > 0.00))",
                        .estorno = {kAnula},
                        .exclusive = true});
  return s;
}

// Section 51 and 52: the year's result moved to the accumulated result, with
// no detail account.
PostingSection resultTransfer(int number, const char* caption, const char* test) {
  // The rows carry no content and never an account type. TipoLancRule::AlwaysOrdinario gives every
  // row the ORDINARIO entry type.
  PostingSection s = section(number, caption, ThirdColumn::None, ContentRule::Empty, TipoContaRule::Never,
                             TipoLancRule::AlwaysOrdinario);
  // Sections 51 and 52 share the event key '8.13-25' and this single kind-0 branch. Only the
  // account test differs between them: kEvento267 for the surplus, kEvento268 for the deficit.
  s.branches = {{.tipo = "0", .conditions = kIe1 + QStringList{QString::fromUtf8(test), "a.EVENTO = '8.13-25'"}}};
  return s;
}

}  // namespace

// Builds the sections in number order, 43 to 53, each exactly once, so callers receive them in
// that order.
std::vector<PostingSection> sections43to53() {
  std::vector<PostingSection> v;

  {
    // Cancellation of commitments carried over: the commitment is named by the
    // line's own document number and year.
    PostingSection s = section(43, "184-CANCELAMENTO DE RESTOS A PAGAR NÃO PROCESSADOS A LIQUIDAR", ThirdColumn::TipoLanc,
                               ContentRule::ByTipo1235_47AsLayout7, TipoContaRule::UnlessZero, TipoLancRule::FromColumn);
    // This is the event that the liquidation tests of sections 35 and 37 leave out on their '6311'
    // and '82112' side.
    s.commonConditions = {"a.EVTCE = '184'"};
    // The branches are set directly, with no addTwins pairs. Each branch is written once, and its
    // entry type is read from the column.
    s.branches = {
        {.tipo = "7",
         .filled = groups::Despesa,
         .joins = {joins::DespesE, joins::DesdisDViaE, joins::DesforF},
         .conditions = kIe1 + QStringList{"((a.BALCO like '6311%' and a.DEBIT > 0.00)   or (a.BALCO like '6319%' and a.CREDI > 0.00))"},
         .overrides = {{C::DESPESA_EMP_ANO, "a.ANO_DOC"},
                       {C::DESPESA_EMP_NRO, "a.NDOC"},
                       {C::DESPESA_EMP_TIPO, "null"},
                       {C::DESPESA_FORNEC_DOCUMENTO, "null"},
                       {C::DESPESA_FORNEC_TIPO, "null"},
                       {C::DESPESA_CODAPLICACAO, "substring(a.VINCODIGO from 2 for 2)"}}},
        {.tipo = "6",
         .filled = groups::Destinacao,
         .joins = {joins::DesforF},
         .conditions = kIe2 + QStringList{"((a.BALCO like '82112%' and a.DEBIT > 0.00)   or (a.BALCO like '82111%' and a.CREDI > 0.00))"}},
    };
    // Moving is enough because `s` is not used after this push.
    v.push_back(std::move(s));
  }

  // Withholdings on payments of unprocessed carry-overs: source event 3.R.055B, with expense test
  // '6313' debit or '6314' credit.
  v.push_back(consignment(
      44, "186-INSCRIÇÃO DE CONSIGNAÇÃO - APROPRIAÇÃO DOS DESCONTOS RETIDOS NO MOMENTO DO PAGAMENTO DE RP NÃO PROCESSADOS",
      "3.R.055B", "((a.BALCO like '6313%' and a.DEBIT > 0.00)   or (a.BALCO like '6314%' and a.CREDI > 0.00))"));

  {
    // This is the return of the deposits that section 42 receives, with the sides reversed:
    // '2188103' debit instead of credit, cash credit instead of debit. The cash prefix here is
    // '1111', not the '11111' that section 42 uses.
    PostingSection s = section(45, "189-DEVOLUÇÃO DE DEPÓSITOS JUDICIAIS", ThirdColumn::TipoLanc, ContentRule::ByTipo1to6,
                               TipoContaRule::UnlessZero, TipoLancRule::FromColumn);
    // Section 46 rules this event out, so a deposit return appears only here.
    s.commonConditions = {"a.EVTCE = '189'"};
    s.branches = {
        {.tipo = "1",
         .filled = groups::Credor,
         .joins = {joins::DesforF},
         .conditions = kIe1 + QStringList{"(a.BALCO like '2188103%' and a.DEBIT > 0.00)"}},
        {.tipo = "5",
         .filled = groups::Mov,
         .joins = {joins::DesconN, joins::DesforF},
         .conditions = kIe1 + QStringList{"(a.BALCO like '1111%' and a.CREDI > 0.00)"},
         .overrides = {{C::MOV_CONTA_TIPO, "n.CLASSPI"}}},
        {.tipo = "6",
         .filled = groups::Destinacao,
         .joins = {joins::DesforF},
         .conditions = kIe2 + QStringList{"((a.BALCO like '8211303%' and a.DEBIT > 0.00)   or (a.BALCO like '82114%' and a.CREDI > 0.00))"}},
    };
    v.push_back(std::move(s));
  }

  {
    // Payment of consignments: documents REX/DEX, not a judicial deposit's
    // return, not the withholding events themselves.
    PostingSection s = section(46, "192-PAGAMENTOS DE CONSIGNAÇÕES/RETENÇÕES", ThirdColumn::TipoLanc,
                               ContentRule::ByTipo1to6, TipoContaRule::UnlessZero, TipoLancRule::FromColumn);
    // The document type is the first three characters of NDOC. For example, 'REX0012' gives 'REX'
    // and qualifies, while a null NDOC becomes 'XXX' and fails both tests. EVTCE null is kept
    // explicitly because `<> '189'` alone would drop those lines.
    s.commonConditions = {
        "((coalesce(substring(a.NDOC from 1 for 3), 'XXX') = 'REX') or (coalesce(substring(a.NDOC from 1 for 3), 'XXX') = 'DEX'))",
        "(a.EVTCE is null or a.EVTCE <> '189')"};
    // Leaves out the judicial-deposit event 3.R.060 and the other listed source events, so their
    // lines are not counted again as consignment payments.
    const QStringList ordinario = {"a.EVENTO NOT IN ('3.R.056','3.R.0561','3.R.060','3.R.040B')"};
    // Reversals also leave out 3.R.040 and must meet kAnula.
    const QStringList estorno = {"a.EVENTO NOT IN ('3.R.040','3.R.040B','3.R.056','3.R.0561','3.R.060','3.R.040B')", kAnula};
    // A debit on '2188101' settles the consignment liability.
    addTwins(s.branches, {.tipo = "1",
                          .filled = groups::Credor,
                          .joins = {joins::DesforF},
                          .ie = kIe1,
                          .test = "(a.BALCO like '2188101%' and a.DEBIT > 0.00)",
                          .ordinario = ordinario,
                          .estorno = estorno});
    // The cash side is a credit on '1111'. The account type column is overridden with n.CLASSPI,
    // and DesconN is listed among this branch's joins.
    addTwins(s.branches, {.tipo = "5",
                          .filled = groups::Mov,
                          .joins = {joins::DesconN, joins::DesforF},
                          .ie = kIe1,
                          .test = "(a.BALCO like '1111%' and a.CREDI > 0.00)",
                          .ordinario = ordinario,
                          .estorno = estorno,
                          .overrides = {{C::MOV_CONTA_TIPO, "n.CLASSPI"}}});
    // The source moves from '8211302' (debit) to '82114' (credit).
    addTwins(s.branches, {.tipo = "6",
                          .filled = groups::Destinacao,
                          .joins = {joins::DesforF},
                          .ie = kIe2,
                          .test = "((a.BALCO like '8211302%' and a.DEBIT > 0.00)   or (a.BALCO like '82114%' and a.CREDI > 0.00))",
                          .ordinario = ordinario,
                          .estorno = estorno});
    v.push_back(std::move(s));
  }

  // Withholdings on payments of processed carry-overs: event 3.R.052B, with expense test '6321'
  // debit or '6322' credit.
  v.push_back(consignment(
      47, "226-INSCRIÇÃO DE CONSIGNAÇÃO - APROPRIAÇÃO DOS DESCONTOS RETIDOS NO MOMENTO DO PAGAMENTO DE RP PROCESSADOS",
      "3.R.052B", "((a.BALCO like '6321%' and a.DEBIT > 0.00)   or (a.BALCO like '6322%' and a.CREDI > 0.00))"));

  {
    // Liquidation of an expense whose obligation is already a liability
    // (commitment debit account of class 2).
    PostingSection s = section(48, "231-LIQUIDAÇÃO DA DESPESA APÓS O RECONHECIMENTO DA OBRIGAÇÃO NO PASSIVO",
                               ThirdColumn::TipoLanc, ContentRule::ByTipo1to6, TipoContaRule::UnlessZero,
                               TipoLancRule::FromColumn);
    // The common conditions read d and e columns, so these joins go to every branch, and the two
    // branches list no joins of their own.
    s.commonJoins = {joins::DesdisD, joins::DespesE, joins::DesforF};
    // A line qualifies only if it has a liquidation number and a commitment, its commitment debit
    // account starts with '2', its history starts with 'LIQ' and its event is not 2.R.004. EXTRA
    // must be 'N', the opposite of the 'S' that sections 33 to 37 require.
    s.commonConditions = {"a.NUMLIQ is not null",      "a.PKEMP is not null",
                          "e.BALCO_DEBITO like '2%'",  "coalesce(d.EXTRA, 'N') = 'N'",
                          "upper(a.DISCRI) like 'LIQ%'", "a.EVENTO <> '2.R.004'"};
    // The kind-4 account test is accounts::kEvento231. The reversal twin adds only kAnula.
    addTwins(s.branches, {.tipo = "4",
                          .filled = groups::Despesa,
                          .ie = kIe1,
                          .test = accounts::kEvento231,
                          .estorno = {kAnula}});
    // Source lines move from '82112' (debit) to '82113' (credit) under kIe2.
    addTwins(s.branches, {.tipo = "6",
                          .filled = groups::Destinacao,
                          .ie = kIe2,
                          .test = "((a.BALCO like '82112%' and a.DEBIT > 0.00)   or (a.BALCO like '82113%' and a.CREDI > 0.00))",
                          .estorno = {kAnula}});
    v.push_back(std::move(s));
  }

  {
    // Commitment of an expense whose obligation is already a liability; the
    // history alone tells the reversal.
    PostingSection s = section(49, "232-EMPENHAMENTO DA DESPESA APÓS O RECONHECIMENTO DA OBRIGAÇÃO NO PASSIVO",
                               ThirdColumn::TipoLanc, ContentRule::ByTipo1to6, TipoContaRule::UnlessZero,
                               TipoLancRule::FromColumn);
    // This section is selected by the court event code alone, with no source event key.
    s.commonConditions = {"a.EVTCE = '232'"};
    // This join list starts with DesdisD, unlike the DespesE-first chain of sections 43, 44 and
    // 47.
    const QStringList commitment = {joins::DesdisD, joins::DespesE, joins::DesforF};
    // The appropriation side needs only DesdisD: a debit on '62211'.
    addTwins(s.branches, {.tipo = "3",
                          .filled = groups::Dotac,
                          .joins = {joins::DesdisD},
                          .ie = kIe1,
                          .test = "(a.BALCO like '62211%' and a.DEBIT > 0.00)",
                          .ordinario = {kNotAnula},
                          .estorno = {kAnula}});
    // '21' is accepted on either side, so the side never separates the twins. Only kNotAnula and
    // kAnula do.
    addTwins(s.branches, {.tipo = "1",
                          .filled = groups::Credor,
                          .joins = commitment,
                          .ie = kIe1,
                          .test = "((a.BALCO like '21%' and a.CREDI > 0.00) OR (a.BALCO like '21%' and a.DEBIT > 0.00))",
                          .ordinario = {kNotAnula},
                          .estorno = {kAnula}});
    // The test accepts '6221301' on either side, and '6221302' only on the credit side.
    addTwins(s.branches, {.tipo = "4",
                          .filled = groups::Despesa,
                          .joins = commitment,
                          .ie = kIe1,
                          .test = "((a.BALCO like '6221301%' and a.CREDI > 0.00) OR (a.BALCO like '6221301%' and a.DEBIT > 0.00) OR (a.BALCO like '6221302%' and a.CREDI > 0.00))",
                          .ordinario = {kNotAnula},
                          .estorno = {kAnula}});
    // The source rows also carry the creditor; they are written with layout 6.
    addTwins(s.branches, {.tipo = "6",
                          .filled = groups::Credor | groups::Destinacao,
                          .joins = commitment,
                          .ie = kIe2,
                          .test = "((a.BALCO like '82111%' and a.DEBIT > 0.00) or (a.BALCO like '82112%' and a.CREDI > 0.00))",
                          .ordinario = {kNotAnula},
                          .estorno = {kAnula}});
    v.push_back(std::move(s));
  }

  {
    // Liability adjustment: the query keeps the entry type column, the rows
    // are written as ORDINARIO.
    PostingSection s = section(50, "254-AJUSTE AUMENTATIVO NO PASSIVO", ThirdColumn::TipoLanc,
                               ContentRule::Layout1ForTipo1, TipoContaRule::UnlessZero, TipoLancRule::AlwaysOrdinario);
    // Selects lines by court event code 254 alone.
    s.commonConditions = {"a.EVTCE = '254'"};
    // The kind-0 row has no joins and no filled group. The kind-1 row takes a credit on any
    // account starting with '2'.
    s.branches = {
        {.tipo = "0", .conditions = kIe1 + QStringList{"(a.BALCO like '23711%' and a.DEBIT > 0.00)"}},
        {.tipo = "1",
         .filled = groups::Credor,
         .joins = {joins::DesforF},
         .conditions = kIe1 + QStringList{"(a.BALCO like '2%' and a.CREDI > 0.00)"}},
    };
    v.push_back(std::move(s));
  }

  // Surplus transfer: uses the shared event key with the kEvento267 account test.
  v.push_back(resultTransfer(
      51, "267-TRANSFERÊNCIA DO SUPERÁVIT DO EXERCÍCIO PARA A CONTA SUPERÁVIT OU DÉFICITS DE EXERCÍCIOS ANTERIORES",
      accounts::kEvento267));
  // Deficit transfer: the same branch as section 51, with the kEvento268 account test.
  v.push_back(resultTransfer(
      52, "268-TRANSFERÊNCIA DO DÉFICIT DO EXERCÍCIO PARA A CONTA SUPERÁVIT OU DÉFICITS DE EXERCÍCIOS ANTERIORES",
      accounts::kEvento268));

  {
    // Every line of the month with the event key, whatever its account, side
    // or IE.
    PostingSection s = section(
        53, "301-TRANSFERÊNCIA DE SALDO ENTRE CONTAS DO PASSIVO CIRCULANTE COM INDICADOR DE SUPERÁVIT FINANCEIRO",
        ThirdColumn::None, ContentRule::Layout1ForTipo1, TipoContaRule::UnlessZero, TipoLancRule::AlwaysOrdinario);
    s.branches = {{.tipo = "1", .filled = groups::Credor, .joins = {joins::DesforF}, .conditions = {"a.EVTCE = '301'"}}};
    v.push_back(std::move(s));
  }

  // Returns the 11 sections 43 to 53.
  return v;
}

}  // namespace xmlgen
