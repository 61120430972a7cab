// Posting sections 33 to 42 of the posting file: payment and liquidation of
// commitments carried over from earlier years (events 83 to 88), annulment of
// appropriations (89), transfer of obligations to the long term (91),
// deduction of realised revenue (117) and of the initial revenue forecast
// (148), receipt of judicial deposits (182).
#include "xmlgen/AccountTests.h"
#include "xmlgen/sections/SectionKit.h"

namespace xmlgen {

namespace {

using C = Column;

using namespace kit;

// Row rules of the sections on commitments carried over: kind 4 and kind 7
// both written with the 30-character layout 7, the entry type as selected.
PostingSection carriedOver(int number, const char* caption) {
  return section(number, caption, ThirdColumn::TipoLanc, ContentRule::ByTipo1235_47AsLayout7,
                 TipoContaRule::UnlessZero, TipoLancRule::FromColumn);
}

// Sections 33 and 34: payment of commitments carried over, processed ('S')
// or not processed ('N') by the allocation's RPROC flag. `expenseTest` is the
// ORDINARIO account test of the kind-7 pair.
PostingSection payment(int number, const char* caption, const char* rproc, const char* expenseTest) {
  PostingSection s = carriedOver(number, caption);
  const QStringList commitment = {joins::DespesE, joins::DesdisDViaE, joins::DesforF};
  const QStringList paid = {"coalesce(d.EXTRA, 'N') = 'S'",
                            QStringLiteral("coalesce(d.RPROC, 'N') = '%1'").arg(QLatin1String(rproc)),
                            "d.BALCO like '3211%'",
                            "upper(a.DISCRI) like 'PAG%'",
                            "upper(a.DISCRI) not like '%DESCONTO%'"};
  const QStringList reversed = paid + QStringList{kAnula};
  addTwins(s.branches, {.tipo = "1",
                        .filled = groups::Credor,
                        .joins = commitment,
                        .ie = kIe1,
                        .test = "(a.BALCO like '21%' and a.DEBIT > 0.00)",
                        .ordinario = paid,
                        .estorno = reversed});
  addTwins(s.branches, {.tipo = "5",
                        .filled = groups::Mov,
                        .joins = QStringList{joins::DesconCt} + commitment,
                        .ie = kIe1,
                        .test = "(a.BALCO like '11111%' and a.CREDI > 0.00)",
                        .ordinario = paid,
                        .estorno = reversed,
                        .overrides = {{C::MOV_CONTA_TIPO, "ct.CLASSPI"}}});
  addTwins(s.branches, {.tipo = "7",
                        .filled = groups::Despesa,
                        .joins = commitment,
                        .ie = kIe1,
                        .test = QString::fromUtf8(expenseTest),
                        .ordinario = QStringList{"a.PKEMP is not null"} + paid,
                        .estorno = QStringList{"a.PKEMP is not null"} + reversed});
  addTwins(s.branches, {.tipo = "6",
                        .filled = groups::Destinacao,
                        .joins = commitment,
                        .ie = kIe2,
                        .test = "((a.BALCO like '8211301%' and a.DEBIT > 0.00) or (a.BALCO like '82114%' and a.CREDI > 0.00))",
                        .ordinario = paid,
                        .estorno = reversed});
  return s;
}

// Sections 35 to 37: liquidation of commitments carried over and not
// processed. `account` is the kind-0 account prefix; `expenseTest` and
// `sourceTest` are the ORDINARIO account tests of the kind-7 and kind-6 pairs;
// `liquidated` the conditions every branch adds after its account test.
PostingSection liquidation(int number, const char* caption, const char* account, const char* expenseTest,
                           const char* sourceTest, const QStringList& liquidated) {
  PostingSection s = carriedOver(number, caption);
  const QStringList commitment = {joins::DespesE, joins::DesdisDViaE, joins::DesforF};
  const QStringList reversed = liquidated + QStringList{kAnula};
  addTwins(s.branches, {.tipo = "0",
                        .joins = commitment,
                        .ie = kIe1,
                        .test = QStringLiteral("(a.BALCO like '%1%' and a.DEBIT > 0.00)").arg(QLatin1String(account)),
                        .ordinario = liquidated,
                        .estorno = reversed});
  addTwins(s.branches, {.tipo = "1",
                        .filled = groups::Credor,
                        .joins = commitment,
                        .ie = kIe1,
                        .test = "(a.BALCO like '21%' and a.CREDI > 0.00)",
                        .ordinario = liquidated,
                        .estorno = reversed});
  addTwins(s.branches, {.tipo = "7",
                        .filled = groups::Despesa,
                        .joins = commitment,
                        .ie = kIe1,
                        .test = QString::fromUtf8(expenseTest),
                        .ordinario = liquidated,
                        .estorno = reversed});
  addTwins(s.branches, {.tipo = "6",
                        .filled = groups::Destinacao,
                        .joins = commitment,
                        .ie = kIe2,
                        .test = QString::fromUtf8(sourceTest),
                        .ordinario = liquidated,
                        .estorno = reversed});
  return s;
}

// The liquidation tests of sections 35 and 37 leave out event 184 on the
// '6311' and '82112' side only.
constexpr const char* kLiquidationExpense =
    "((a.BALCO like '6311%' and a.DEBIT > 0.00 AND a.EVTCE NOT IN ('184')) or (a.BALCO like '6313%' and a.CREDI > 0.00))";
constexpr const char* kLiquidationSource =
    "((a.BALCO like '82112%' and a.DEBIT > 0.00 AND a.EVTCE NOT IN ('184'))   or (a.BALCO like '8211301%' and a.CREDI > 0.00))";

QStringList notProcessed(const char* commitmentAccount) {
  return {QStringLiteral("e.BALCO_DEBITO like '%1'").arg(QLatin1String(commitmentAccount)),
          "a.PKEMP is not null",
          "coalesce(d.EXTRA, 'N') = 'S'",
          "coalesce(d.RPROC, 'N') = 'N'",
          "d.BALCO like '3211%'"};
}

// Rows of the 42-column sections written with layouts 1 to 6 by TIPO and the
// fixed entry type ORDINARIO.
PostingSection plain(int number, const char* caption, ContentRule content, TipoContaRule tipoConta) {
  return section(number, caption, ThirdColumn::None, content, tipoConta, TipoLancRule::AlwaysOrdinario);
}

}  // namespace

std::vector<PostingSection> sections33to42() {
  std::vector<PostingSection> v;

  v.push_back(payment(33, "83-PAGAMENTO DE RESTOS A PAGAR PROCESSADOS", "S",
                      accounts::kEvento83));
  v.push_back(payment(34, "85-PAGAMENTO DE RESTOS A PAGAR NÃO PROCESSADOS", "N",
                      accounts::kEvento85));

  v.push_back(liquidation(35, "86-LIQUIDAÇÃO DE RESTOS A PAGAR NÃO PROCESSADOS", "3", kLiquidationExpense,
                          kLiquidationSource, notProcessed("3%")));
  // Fixed-asset acquisitions: recognised by the court event alone.
  v.push_back(liquidation(
      36, "87-LIQUIDAÇÃO DE RESTOS A PAGAR NÃO PROCESSADOS DE AQUISIÇÃO DE IMOBILIZADO", "123",
      accounts::kEvento86,
      "((a.BALCO like '82112%' and a.DEBIT > 0.00)   or (a.BALCO like '8211301%' and a.CREDI > 0.00))",
      {"a.EVTCE = '87'"}));
  {
    PostingSection s = liquidation(
        37, "88-LIQUIDAÇÃO DE RESTOS A PAGAR NÃO PROCESSADOS DE AQUISIÇÃO DE BENS DE ESTOQUE", "115",
        kLiquidationExpense, kLiquidationSource, notProcessed("115%"));
    // The kind-0 reversal leaves out the stock requisitions' source event.
    s.branches[1].conditions.insert(s.branches[1].conditions.size() - 1, "a.EVENTO NOT IN ('3.R.020.1')");
    v.push_back(std::move(s));
  }

  {
    // Annulment of appropriations: lines without a court event code.
    PostingSection s = plain(38, "89-ANULAÇÃO DE DOTAÇÃO ORÇAMENTÁRIA", ContentRule::ByTipo1to6,
                             TipoContaRule::UnlessZero);
    s.branches = {
        {.tipo = "3",
         .filled = groups::Dotac,
         .joins = {joins::DesdisD},
         .conditions = kIe1 + QStringList{accounts::kEvento89,
                                          "a.PKEMP is null", "(a.EVTCE IS NULL or a.EVTCE = '')"}},
        {.tipo = "6",
         .filled = groups::Destinacao,
         .joins = {joins::DesforD},
         .conditions = kIe2 + QStringList{"((a.BALCO like '5221399%' and a.DEBIT > 0.00)   or (a.BALCO like '5221309%' and a.CREDI > 0.00))",
                                          "(a.EVTCE IS NULL or a.EVTCE = '')"}},
    };
    v.push_back(std::move(s));
  }

  {
    // Every line of the entry is a creditor posting; the rows keep the
    // database's order.
    PostingSection s = plain(39, "91-TRANSFERÊNCIA DE OBRIGAÇÕES DO CURTO PARA LONGO PRAZO", ContentRule::ByTipo1to6,
                             TipoContaRule::UnlessZero);
    s.ordered = false;
    s.branches = {{.tipo = "1",
                   .filled = groups::Credor,
                   .joins = {joins::DesforF},
                   .conditions = kIe1 + QStringList{"a.EVENTO = '3.R.077'", "a.EVTCE = '91'"}}};
    v.push_back(std::move(s));
  }

  {
    // Deduction of realised revenue: source event 15.R.001 with 9510 in the
    // history; a reversal's history begins with ANULAÇÃO.
    PostingSection s;
    s.number = 40;
    s.caption = QString::fromUtf8("117-DEDUÇÃO DA RECEITA REALIZADA");
    s.third = ThirdColumn::TipoLanc;
    s.content = ContentRule::ByTipo1to6Revenue8;
    s.tipoConta = TipoContaRule::UnlessZero;
    s.tipoLanc = TipoLancRule::FromColumn;
    s.commonConditions = {"upper(a.DISCRI) like '%9510%'"};
    const QString event = "a.EVENTO = '15.R.001'";
    const QStringList ordinario = {event, QString::fromUtf8("upper(a.DISCRI) not like 'ANULAÇÃO%'")};
    const QStringList estorno = {event, QString::fromUtf8("upper(a.DISCRI) like 'ANULAÇÃO%'")};
    addTwins(s.branches, {.tipo = "0",
                          .joins = {joins::RecdisB},
                          .ie = kIe1,
                          .test = "(a.BALCO like '4%' and a.DEBIT > 0.00)",
                          .ordinario = ordinario,
                          .estorno = {event}});
    addTwins(s.branches, {.tipo = "5",
                          .filled = groups::Mov,
                          .joins = {joins::DesconD},
                          .ie = kIe1,
                          .test = "(a.BALCO like '11111%' and a.CREDI > 0.00)",
                          .ordinario = ordinario,
                          .estorno = estorno});
    // The deduction's revenue code is the line's own, cut to 8 digits.
    addTwins(s.branches, {.tipo = "2",
                          .filled = groups::Receita,
                          .joins = {joins::RecdisB, joins::RecdisR, joins::RectabRt},
                          .ie = kIe1,
                          .test = "((a.BALCO like '6213%' and a.DEBIT > 0.00) or (a.BALCO like '6211%' and a.CREDI > 0.00))",
                          .ordinario = ordinario,
                          .estorno = estorno,
                          .overrides = {{C::RECEITA_COD, "SUBSTRING(REPLACE(a.CODRE, '.', '') FROM 1 FOR 8)"}}});
    addTwins(s.branches, {.tipo = "6",
                          .filled = groups::Destinacao,
                          .joins = {joins::RecdisB, joins::DesforD},
                          .ie = kIe2,
                          .test = "((a.BALCO like '82111%' and a.DEBIT > 0.00) or (a.BALCO like '7211%' and a.CREDI > 0.00))",
                          .ordinario = ordinario,
                          .estorno = estorno});
    v.push_back(std::move(s));
  }

  {
    // Deduction of the initial forecast: the opening lines (IE 2) on its
    // accounts, whatever the event.
    PostingSection s = plain(41, "148-DEDUÇÃO DA PREVISÃO INICIAL DA RECEITA", ContentRule::Layout2, TipoContaRule::Always);
    s.branches = {{.tipo = "2",
                   .filled = groups::Receita,
                   .joins = {joins::RecdisB, joins::RecdisR, joins::RectabRt},
                   .conditions = {"a.IE = 2",
                                  accounts::kEvento148}}};
    v.push_back(std::move(s));
  }

  {
    PostingSection s = plain(42, "182-RECEBIMENTO DE DEPÓSITOS JUDICIAIS", ContentRule::ByTipo1235_47AsLayout7,
                             TipoContaRule::UnlessZero);
    s.commonConditions = {"a.EVENTO = '3.R.060'"};
    s.branches = {
        {.tipo = "1",
         .filled = groups::Credor,
         .joins = {joins::DesforF},
         .conditions = kIe1 + QStringList{"(a.BALCO like '2188103%' and a.CREDI > 0.00)"}},
        {.tipo = "5",
         .filled = groups::Mov,
         .joins = {joins::DesconD},
         .conditions = kIe1 + QStringList{"(a.BALCO like '11111%' and a.DEBIT > 0.00)"}},
        {.tipo = "6",
         .filled = groups::Destinacao,
         .conditions = kIe2 + QStringList{"((a.BALCO like '7211%' and a.DEBIT > 0.00)   or (a.BALCO like '8211303%' and a.CREDI > 0.00))"}},
    };
    v.push_back(std::move(s));
  }

  return v;
}

}  // namespace xmlgen
