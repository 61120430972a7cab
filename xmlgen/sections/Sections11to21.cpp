// Posting sections 11 to 21 of the posting file: payment, depreciation,
// interest, payment of court-ordered debts, financial transfers, retained
// discounts, liquidation, and the opening of supplementary credit by
// cancelling allocations.
#include "xmlgen/AccountTests.h"
#include "xmlgen/sections/SectionKit.h"

namespace xmlgen {

namespace {

using kit::kIe1;
using kit::kIe2;
using kit::reversal;

using history::kAnulacaoLiquidacao;
using history::kLiquidacao;


// The VALOR expressions between which summedPair chooses for grouped branches that sum one side of
// an entry.
const char* const kSumDebit = "sum(a.DEBIT)";
const char* const kSumCredit = "sum(a.CREDI)";

// A pair of grouped branches (ordinary, reversal) over one account test; each
// sums the side its own test names: `sum` for the ordinary branch, the other
// side for its reversal.
std::vector<PostingBranch> summedPair(const PostingBranch& ordinary, const char* sum) {
  // The ordinary branch keeps the given conditions and overrides, and then gains the VALOR sum.
  PostingBranch ord = ordinary;
  // Built before the VALOR override is added, so the reversal does not inherit the ordinary sum;
  // it has the sides exchanged and no history test.
  PostingBranch rev = reversal(ordinary);
  ord.overrides.push_back({Column::VALOR, sum});
  // The text is compared, not the pointer: kSumDebit becomes kSumCredit, and any other text,
  // kSumCredit included, becomes kSumDebit. Example: a test on a credit under '2188101' passes
  // kSumCredit, so the ordinary branch sums CREDI and its reversal, whose test names the debit
  // side, sums DEBIT.
  rev.overrides.push_back({Column::VALOR, QLatin1String(sum) == QLatin1String(kSumDebit) ? kSumCredit : kSumDebit});
  // Both branches group their lines, so each VALOR is a sum per group rather than a single line's
  // amount.
  ord.grouped = rev.grouped = true;
  return {ord, rev};
}

// Where DESDIS takes the alias d, the bank account is joined as ct and its
// class read through it.
const ColumnOverride kClassOfCt{Column::MOV_CONTA_TIPO, "ct.CLASSPI"};

// The branches of sections 17, 18 and 19 (liquidation), which differ only in
// the account of the kind-0 line: the one the commitment debits. Ordinary
// lines carry a history beginning "LIQ", reversals one containing "ANULAÇÃO
// LIQUIDAÇÃO".
std::vector<PostingBranch> liquidationBranches(const char* kind0AccountTest) {
  // Four ordinary branches: the kind-0 line, the creditor (a credit under '21'), the expense test
  // accounts::kEvento53 and the source; only the source uses "a.IE > 2".
  const std::vector<PostingBranch> ordinary{
      {.tipo = "0", .conditions = {"a.IE > 1", kind0AccountTest}},
      {.tipo = "1", .filled = groups::Credor, .conditions = {"a.IE > 1", "(a.BALCO like '21%' and a.CREDI > 0.00)"}},
      {.tipo = "4",
       .filled = groups::Despesa,
       .conditions = {"a.IE > 1",
                      accounts::kEvento53}},
      {.tipo = "6",
       .filled = groups::Destinacao,
       .conditions = {"a.IE > 2",
                      "((a.BALCO like '82112%' and a.DEBIT > 0.00)   or (a.BALCO like '82113%' and a.CREDI > 0.00))"}},
  };
  std::vector<PostingBranch> out;
  // The ordinary copy gets kLiquidacao, and the reversal is built from the unchanged branch with
  // kAnulacaoLiquidacao instead, so it never carries the ordinary history test. The result has
  // eight branches: tipo 0 ordinary, tipo 0 reversal, then tipos 1, 4 and 6 in the same way.
  for (const auto& b : ordinary) {
    PostingBranch ord = b;
    ord.conditions << kLiquidacao;
    out.push_back(ord);
    out.push_back(reversal(b, kAnulacaoLiquidacao));
  }
  return out;
}

// The common conditions of the liquidation sections.
QStringList liquidationConditions(const char* debitAccountTest, const char* excludedEvents) {
  // The coalesce lets a line whose EXTRA is null pass as 'N', since a plain comparison with null
  // would leave it out. NUMLIQ and PKEMP must both be present, and the debit test is read from
  // e.BALCO_DEBITO.
  return {"a.IE < 30", "a.NUMLIQ is not null", "a.PKEMP is not null", debitAccountTest,
          "coalesce(d.EXTRA, 'N') = 'N'", excludedEvents};
}

// Sections 15 and 20: a transfer between bodies; the reversal is told by
// its sides alone.
std::vector<PostingBranch> transferBranches(const char* kind0AccountTest, const char* movAccountTest,
                                            const char* sourceAccountTest) {
  // Each of the three branches is followed by its reversal with the sides exchanged and no history
  // test, six branches in all; only the movement branch has a join.
  const PostingBranch kind0{.tipo = "0", .conditions = {"a.IE > 1", kind0AccountTest}};
  const PostingBranch mov{
      .tipo = "5", .filled = groups::Mov, .joins = {joins::DesconD}, .conditions = {"a.IE > 1", movAccountTest}};
  // Uses "a.IE > 2" where the other two use "a.IE > 1"; the sections' common "a.IE < 30" closes
  // both ranges.
  const PostingBranch fonte{.tipo = "6", .filled = groups::Destinacao, .conditions = {"a.IE > 2", sourceAccountTest}};
  return {kind0, reversal(kind0), mov, reversal(mov), fonte, reversal(fonte)};
}

}  // namespace

// Builds sections 11 to 21 in order, each numbered by its place in the list and captioned with a
// number of its own.
std::vector<PostingSection> sections11to21() {
  std::vector<PostingSection> v;

  {
    // Payment: every branch sums the lines of one entry that agree in every
    // other column.
    const PostingBranch credor{
        .tipo = "1",
        .filled = groups::Credor,
        .conditions = {"a.IE > 1", "(a.BALCO like '21%' and a.DEBIT > 0.00)"},
        .grouped = true,
    };
    // Uses DesconCt rather than DesconD because the section's common joins include DesdisD;
    // kClassOfCt then reads the class through ct.
    const PostingBranch mov{
        .tipo = "5",
        .filled = groups::Mov,
        .joins = {joins::DesconCt},
        .conditions = {"a.IE > 1", "(a.BALCO like '11111%' and a.CREDI > 0.00)"},
        .overrides = {kClassOfCt},
        .grouped = true,
    };
    // Besides the expense test, requires PKEMP to be present; grouped like every branch of the
    // section.
    const PostingBranch despesa{
        .tipo = "4",
        .filled = groups::Despesa,
        .conditions = {"a.IE > 1",
                       accounts::kEvento51,
                       "a.PKEMP is not null"},
        .grouped = true,
    };
    // Source lines, a debit under '82113' or a credit under '82114', limited to IE 3 to 29 once
    // the common "a.IE < 30" applies.
    const PostingBranch fonte{
        .tipo = "6",
        .filled = groups::Destinacao,
        .conditions = {"a.IE > 2",
                       "((a.BALCO like '82113%' and a.DEBIT > 0.00) or (a.BALCO like '82114%' and a.CREDI > 0.00))"},
        .grouped = true,
    };
    // The reversals are told by their sides alone.
    v.push_back({
        .number = 11,
        .caption = "22-PAGAMENTO DA DESPESA ORÇAMENTÁRIA",
        .third = ThirdColumn::TipoLanc,
        .content = ContentRule::ByTipo1to6,
        .tipoConta = TipoContaRule::UnlessZero,
        .tipoLanc = TipoLancRule::FromColumn,
        .commonJoins = {joins::DesdisD, joins::DespesE, joins::DesforF},
        .commonConditions = {"a.IE < 30", "coalesce(d.EXTRA, 'N') = 'N'", "a.EVENTO = '3.R.040'", "a.EVTCE = '22'"},
        .branches = {credor, reversal(credor), mov, reversal(mov), despesa, reversal(despesa), fonte, reversal(fonte)},
    });
  }

  // Every line of the event, summed; no account test.
  v.push_back({
      .number = 12,
      .caption = "23-DEPRECIAÇÃO ACUMULADA DE BENS MÓVEIS",
      .third = ThirdColumn::None,
      .content = ContentRule::Empty,
      .tipoConta = TipoContaRule::Never,
      .tipoLanc = TipoLancRule::AlwaysOrdinario,
      .branches = {{
          .tipo = "0",
          .conditions = kIe1 + QStringList{"(a.EVENTO = '3.R.093')"},
          .overrides = {{Column::ISF, "'P'"}},
          .grouped = true,
      }},
  });

  // Only the kind-0 branch is grouped and has ISF fixed to 'P'; the creditor branch is not
  // grouped. TipoLanc is always ORDINARIO, so neither branch has a reversal.
  v.push_back({
      .number = 13,
      .caption = "28-RECONHECIMENTO DE JUROS E ENCARGOS",
      .third = ThirdColumn::None,
      .content = ContentRule::Layout1ForTipo1,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::AlwaysOrdinario,
      .commonConditions = kIe1 + QStringList{"a.EVENTO = '3.R.073'"},
      .branches = {
          {
              .tipo = "0",
              .conditions = {"(a.BALCO like '3424%' and a.DEBIT > 0.00)"},
              .overrides = {{Column::ISF, "'P'"}},
              .grouped = true,
          },
          {
              .tipo = "1",
              .filled = groups::Credor,
              .joins = {joins::DesforF},
              .conditions = {"(a.BALCO like '21142%' and a.CREDI > 0.00)"},
          },
      },
  });

  // Court-ordered debts: ordinary branches only, all summed.
  v.push_back({
      .number = 14,
      .caption = "38-PAGAMENTO DA DESPESA ORÇAMENTÁRIA DE PRECATÓRIOS",
      .third = ThirdColumn::TipoLanc,
      .content = ContentRule::ByTipo1to6,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::FromColumn,
      .commonJoins = {joins::DesdisD, joins::DespesE, joins::DesforF},
      .commonConditions = {"a.IE < 30", "coalesce(d.EXTRA, 'N') = 'N'", "a.EVENTO = '3.R.040'", "a.EVTCE = '38'"},
      .branches = {
          {
              .tipo = "0",
              .conditions = {"a.IE > 1", "(a.BALCO like '1135106%' and a.DEBIT > 0.00)"},
              .grouped = true,
          },
          {
              .tipo = "5",
              .filled = groups::Mov,
              .joins = {joins::DesconCt},
              .conditions = {"a.IE > 1", "(a.BALCO like '11111%' and a.CREDI > 0.00)"},
              .overrides = {kClassOfCt},
              .grouped = true,
          },
          {
              .tipo = "4",
              .filled = groups::Despesa,
              .conditions = {"a.IE > 1",
                             accounts::kEvento51,
                             "a.PKEMP is not null"},
              .grouped = true,
          },
          {
              .tipo = "6",
              .filled = groups::Destinacao,
              .conditions = {"a.IE > 2",
                             "((a.BALCO like '82113%' and a.DEBIT > 0.00) or (a.BALCO like '82114%' and a.CREDI > 0.00))"},
              .grouped = true,
          },
          {
              .tipo = "6",
              .filled = groups::Destinacao,
              .conditions = {"a.IE > 2",
                             "((a.BALCO like '7211%' and a.DEBIT > 0.00) or (a.BALCO like '82113%' and a.CREDI > 0.00))"},
              .grouped = true,
          },
      },
  });

  // Kind 0 is a debit under '351' and the movement a credit under '11111'; section 20 uses the
  // opposite side in each of the three tests.
  v.push_back({
      .number = 15,
      .caption = "42-TRANSFERÊNCIAS FINANCEIRAS CONCEDIDAS",
      .third = ThirdColumn::TipoLanc,
      .content = ContentRule::ByTipo1to6,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::FromColumn,
      .commonConditions = {"a.IE < 30", "a.EVENTO = '3.R.056'"},
      .branches = transferBranches(
          "(a.BALCO like '351%' and a.DEBIT > 0.00)", "(a.BALCO like '11111%' and a.CREDI > 0.00)",
          "((a.BALCO like '7211%' and a.CREDI > 0.00) or (a.BALCO like '82111%' and a.DEBIT > 0.00))"),
  });

  {
    // Discounts retained on payment: each branch sums the side its account
    // test names.
    const PostingBranch credor{.tipo = "1", .filled = groups::Credor};
    // Despesa brings its own DesdisD and DespesE joins; DesforF is the only join common to the
    // section.
    const PostingBranch despesa{.tipo = "4", .filled = groups::Despesa, .joins = {joins::DesdisD, joins::DespesE}};
    // Credor and fonte fill their groups with no joins of their own.
    const PostingBranch fonte{.tipo = "6", .filled = groups::Destinacao};
    // Takes a copy of a template branch and replaces its conditions, keeping its tipo, groups and
    // joins.
    auto withConditions = [](PostingBranch b, QStringList conditions) {
      b.conditions = std::move(conditions);
      return b;
    };
    // Twelve branches: six summedPair results, each an ordinary branch followed by its reversal.
    std::vector<PostingBranch> branches;
    // Each pair's sum names the side of its own test: a debit test passes kSumDebit, a credit test
    // passes kSumCredit.
    for (auto pair : {
             // The first creditor test takes debits under '21' except those under '2188'; the
             // second takes credits under '2188101'. Creditor and source tests use "a.IE > 2",
             // while expense tests use "a.IE > 1".
             summedPair(withConditions(credor, {"a.IE > 2", "((a.BALCO like '21%' AND a.BALCO not like '2188%') and a.DEBIT > 0.00)"}),
                        kSumDebit),
             summedPair(withConditions(credor, {"a.IE > 2", "(a.BALCO like '2188101%' and a.CREDI > 0.00)"}), kSumCredit),
             summedPair(withConditions(despesa, {"a.IE > 1", "(a.BALCO like '6221303%' and a.DEBIT > 0.00)"}), kSumDebit),
             summedPair(withConditions(despesa, {"a.IE > 1", "(a.BALCO like '6221304%' and a.CREDI > 0.00)"}), kSumCredit),
             summedPair(withConditions(fonte, {"a.IE > 2", "(a.BALCO like '8211301%' and a.DEBIT > 0.00)"}), kSumDebit),
             summedPair(withConditions(fonte, {"a.IE > 2", "(a.BALCO like '8211302%' and a.CREDI > 0.00)"}), kSumCredit),
         })
      branches.insert(branches.end(), pair.begin(), pair.end());
    // branches is moved into the section and is not used afterwards.
    v.push_back({
        .number = 16,
        .caption = "51-APROPRIAÇÃO DOS DESCONTOS RETIDOS NO PAGAMENTO DA DESPESA",
        .third = ThirdColumn::TipoLanc,
        .content = ContentRule::ByTipo1to6,
        .tipoConta = TipoContaRule::UnlessZero,
        .tipoLanc = TipoLancRule::FromColumn,
        .commonJoins = {joins::DesforF},
        .commonConditions = {"a.IE < 30", "(a.EVENTO = '3.R.040B')"},
        .branches = std::move(branches),
    });
  }

  // Liquidation, split by the commitment's debit account: expense (3),
  // fixed assets (123), stock (115).
  v.push_back({
      .number = 17,
      .caption = "53-LIQUIDAÇÃO DA DESPESA ORÇAMENTÁRIA",
      .third = ThirdColumn::TipoLanc,
      .content = ContentRule::ByTipo1to6,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::FromColumn,
      .commonJoins = {joins::DesdisD, joins::DespesE, joins::DesforF},
      .commonConditions = liquidationConditions("e.BALCO_DEBITO like '3%'", "a.EVENTO <> '2.R.004'"),
      .branches = liquidationBranches("(a.BALCO like '3%' and a.DEBIT > 0.00)"),
  });

  // Same as section 17, except that the commitment's debit account and the kind-0 debit begin with
  // '123'.
  v.push_back({
      .number = 18,
      .caption = "54-LIQUIDAÇÃO DA DESPESA ORÇAMENTÁRIA E INCORPORAÇÃO DE BENS",
      .third = ThirdColumn::TipoLanc,
      .content = ContentRule::ByTipo1to6,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::FromColumn,
      .commonJoins = {joins::DesdisD, joins::DespesE, joins::DesforF},
      .commonConditions = liquidationConditions("e.BALCO_DEBITO like '123%'", "a.EVENTO <> '2.R.004'"),
      .branches = liquidationBranches("(a.BALCO like '123%' and a.DEBIT > 0.00)"),
  });

  // Lines under '115'; besides '2.R.004' it also excludes event '3.R.020.1', one of the two events
  // that section 4 takes.
  v.push_back({
      .number = 19,
      .caption = "55-LIQUIDAÇÃO DA DESPESA ORÇAMENTÁRIA COM INCORPORAÇÃO DE BENS AO ESTOQUE",
      .third = ThirdColumn::TipoLanc,
      .content = ContentRule::ByTipo1to6,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::FromColumn,
      .commonJoins = {joins::DesdisD, joins::DespesE, joins::DesforF},
      .commonConditions = liquidationConditions("e.BALCO_DEBITO like '115%'", "a.EVENTO NOT IN ('2.R.004', '3.R.020.1')"),
      .branches = liquidationBranches("(a.BALCO like '115%' and a.DEBIT > 0.00)"),
  });

  // Mirrors section 15: kind 0 is a credit under '451', the movement a debit under '11111', and
  // the source test has its debit and credit sides exchanged.
  v.push_back({
      .number = 20,
      .caption = "58-TRANSFERÊNCIAS FINANCEIRAS RECEBIDAS",
      .third = ThirdColumn::TipoLanc,
      .content = ContentRule::ByTipo1to6,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::FromColumn,
      .commonConditions = {"a.IE < 30", "a.EVENTO = '3.R.0561'"},
      .branches = transferBranches(
          "(a.BALCO like '451%' and a.CREDI > 0.00)", "(a.BALCO like '11111%' and a.DEBIT > 0.00)",
          "((a.BALCO like '7211%' and a.DEBIT > 0.00) or (a.BALCO like '82111%' and a.CREDI > 0.00))"),
  });

  // kIe2 is common here, so both branches take IE 3 to 29. The allocation branch also requires
  // PKEMP to be null, and each branch brings its own join. TipoLanc is always ORDINARIO, so there
  // is no reversal.
  v.push_back({
      .number = 21,
      .caption = "64-ABERTURA DE CRÉDITO ADICIONAL SUPLEMENTAR POR ANULAÇÃO DE DOTAÇÃO",
      .third = ThirdColumn::None,
      .content = ContentRule::ByTipo1to6,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::AlwaysOrdinario,
      .commonConditions = kIe2 + QStringList{"a.EVTCE = '64'"},
      .branches = {
          {
              .tipo = "3",
              .filled = groups::Dotac,
              .joins = {joins::DesdisD},
              .conditions = {"((a.BALCO like '5221201%' and a.DEBIT > 0.00) or (a.BALCO like '62211%' and a.CREDI > 0.00))",
                             "a.PKEMP is null"},
          },
          {
              .tipo = "6",
              .filled = groups::Destinacao,
              .joins = {joins::DesforD},
              .conditions = {"((a.BALCO like '5221303%' and a.DEBIT > 0.00) or (a.BALCO like '5221399%' and a.CREDI > 0.00))"},
          },
      },
  });

  // The caller receives sections 11 to 21 in ascending number.
  return v;
}

}  // namespace xmlgen
