// Posting sections 1 to 10 of the posting file: revenue forecast, commitment,
// requisition from the store, budget fixing, revenue recognition and
// collection, appropriation of expense variations.
#include "xmlgen/AccountTests.h"
#include "xmlgen/sections/SectionKit.h"

namespace xmlgen {

namespace {

using kit::kAnula;
using kit::kIe1;
using kit::reversal;

// Sections 7 and 8 take the same revenue-collection branches; they differ
// in the common conditions and in the kind-0 account prefix.
std::vector<PostingBranch> collectionBranches(const char* kind0AccountTest) {
  // The kind-0 branch fills no column group and needs no join; only its account test comes from
  // the caller.
  const PostingBranch kind0{.tipo = "0", .conditions = {"a.IE > 1", kind0AccountTest}};
  // Joins DesconD to fill the Mov group; the test takes lines of accounts beginning '11111' with a
  // debit above zero.
  const PostingBranch mov{
      .tipo = "5",
      .filled = groups::Mov,
      .joins = {joins::DesconD},
      .conditions = {"a.IE > 1", "(a.BALCO like '11111%' and a.DEBIT > 0.00)"},
  };
  // Two joins supply the Receita group; the test takes either a debit under '6211' or a credit
  // under '6212'.
  const PostingBranch receita{
      .tipo = "2",
      .filled = groups::Receita,
      .joins = {joins::RecdisR, joins::RectabRt},
      .conditions = {"a.IE > 1", "((a.BALCO like '6211%' and a.DEBIT > 0.00) or (a.BALCO like '6212%' and a.CREDI > 0.00))"},
  };
  // Uses "a.IE > 2" where the other branches use "a.IE > 1": with the sections' common "a.IE < 30"
  // this branch and its reversal take IE 3 to 29, the others IE 2 to 29.
  const PostingBranch fonte{
      .tipo = "6",
      .filled = groups::Destinacao,
      .joins = {joins::DesforD},
      .conditions = {"a.IE > 2", "((a.BALCO like '7211%' and a.DEBIT > 0.00) or (a.BALCO like '82111%' and a.CREDI > 0.00))"},
  };
  // Each ordinary branch is followed by its ESTORNO twin carrying the kAnula history test, eight
  // branches in all; a twin is built from the branch's own conditions, so its IE bound comes with
  // it.
  return {kind0, reversal(kind0, kAnula), mov,   reversal(mov, kAnula),
          receita, reversal(receita, kAnula), fonte, reversal(fonte, kAnula)};
}

// Sections 9 and 10: the expense side and the creditor of an appropriation.
std::vector<PostingBranch> appropriationBranches(const char* creditorAccountTest) {
  // Two branches and no reversals: the expense line (tipo "0", a debit under '3') and the creditor
  // (tipo "1", joined through DesforF). Neither carries an IE bound; sections 9 and 10 supply kIe1
  // in their common conditions.
  return {
      PostingBranch{.tipo = "0", .conditions = {"(a.BALCO like '3%' and a.DEBIT > 0.00)"}},
      PostingBranch{
          .tipo = "1",
          .filled = groups::Credor,
          .joins = {joins::DesforF},
          .conditions = {creditorAccountTest},
      },
  };
}

}  // namespace

// Builds sections 1 to 10 in order; a section's number counts its place in this list, while its
// caption begins with a number of its own, so section 3 is captioned "4-...".
std::vector<PostingSection> sections01to10() {
  std::vector<PostingSection> v;

  // One ordinary branch limited to IE equal to 2, with no common conditions or joins; its own
  // three joins fill the Receita group.
  v.push_back({
      .number = 1,
      .caption = "1-PREVISÃO INICIAL DA RECEITA",
      .third = ThirdColumn::None,
      .content = ContentRule::Layout2,
      .tipoConta = TipoContaRule::Always,
      .tipoLanc = TipoLancRule::AlwaysOrdinario,
      .branches = {{
          .tipo = "2",
          .filled = groups::Receita,
          .joins = {joins::RecdisB, joins::RecdisR, joins::RectabRt},
          .conditions = {"a.IE = 2",
                         accounts::kEvento1},
      }},
  });

  // No test on IE.
  v.push_back({
      .number = 2,
      .caption = "2-PREVISÃO ADICIONAL DA RECEITA",
      .third = ThirdColumn::None,
      .content = ContentRule::Layout2,
      .tipoConta = TipoContaRule::Always,
      .tipoLanc = TipoLancRule::AlwaysOrdinario,
      .branches = {{
          .tipo = "2",
          .filled = groups::Receita,
          .joins = {joins::RecdisB, joins::RecdisR, joins::RectabRt},
          .conditions = {accounts::kEvento2,
                         "(a.EVENTO = '10.R.001')"},
      }},
  });

  {
    // With the common "a.IE < 30" this branch takes IE 2 to 29; the budget line must carry a debit
    // under '62211'.
    const PostingBranch dotacao{
        .tipo = "3",
        .filled = groups::Dotac,
        .conditions = {"a.IE > 1", "(a.BALCO like '62211%' and a.DEBIT > 0.00)"},
    };
    // Despesa joins DespesE and DesforF itself; only DesdisD is common to the whole section.
    const PostingBranch despesa{
        .tipo = "4",
        .filled = groups::Despesa,
        .joins = {joins::DespesE, joins::DesforF},
        .conditions = {"a.IE > 1", "(a.BALCO like '6221301%' and a.CREDI > 0.00)"},
    };
    // The creditor columns are selected too; the rows are written with the
    // destination source alone.
    const PostingBranch fonte{
        .tipo = "6",
        .filled = groups::Credor | groups::Destinacao,
        .joins = {joins::DespesE, joins::DesforF},
        .conditions = {"a.IE > 2",
                       "((a.BALCO like '82111%' and a.DEBIT > 0.00) or (a.BALCO like '82112%' and a.CREDI > 0.00))"},
    };
    // Six branches in three ordinary and reversal pairs, each reversal carrying kAnula; the common
    // conditions limit every branch to EVTCE '4' and IE below 30, and each branch adds its own
    // lower bound.
    v.push_back({
        .number = 3,
        .caption = "4-EMPENHAMENTO DA DESPESA ORÇAMENTÁRIA",
        .third = ThirdColumn::TipoLanc,
        .content = ContentRule::ByTipo1to6,
        .tipoConta = TipoContaRule::UnlessZero,
        .tipoLanc = TipoLancRule::FromColumn,
        .commonJoins = {joins::DesdisD},
        .commonConditions = {"a.IE < 30", "a.EVTCE = '4'"},
        .branches = {dotacao, reversal(dotacao, kAnula), despesa, reversal(despesa, kAnula), fonte,
                     reversal(fonte, kAnula)},
    });
  }

  {
    // The reversal is told by its sides alone.
    const PostingBranch consumo{
        .tipo = "0",
        .conditions = {"((a.BALCO like '115%' and a.CREDI > 0.00) or (a.BALCO like '331%' and a.DEBIT > 0.00))"},
    };
    // Two branches only, consumo and its twin with no history test; kIe1 and the two event codes
    // are common to both, so IE runs 2 to 29.
    v.push_back({
        .number = 4,
        .caption = "6-REQUISIÇÃO DE MATERIAL DE CONSUMO AO ALMOXARIFADO",
        .third = ThirdColumn::TipoLanc,
        .content = ContentRule::Empty,
        .tipoConta = TipoContaRule::Never,
        .tipoLanc = TipoLancRule::FromColumn,
        .commonConditions = kIe1 + QStringList{"((a.EVENTO = '3.R.020.1') or (a.EVENTO = '3.R.078'))"},
        .branches = {consumo, reversal(consumo)},
    });
  }

  // Like section 1, a single ordinary branch at IE equal to 2; here DesdisD fills the Dotac group
  // and the content follows Layout3.
  v.push_back({
      .number = 5,
      .caption = "8-FIXAÇÃO DA DESPESA ORÇAMENTÁRIA",
      .third = ThirdColumn::None,
      .content = ContentRule::Layout3,
      .tipoConta = TipoContaRule::Always,
      .tipoLanc = TipoLancRule::AlwaysOrdinario,
      .branches = {{
          .tipo = "3",
          .filled = groups::Dotac,
          .joins = {joins::DesdisD},
          .conditions = {"a.IE = 2",
                         accounts::kEvento8},
      }},
  });

  // With no common conditions, the single branch carries kIe1 itself, followed by its account test
  // and the event test; TipoLanc is always ORDINARIO, so there is no reversal branch.
  v.push_back({
      .number = 6,
      .caption = "14-RECONHECIMENTO DO FATO GERADOR DA RECEITA ANTES DA ARRECADAÇÃO - CRÉDITOS A CURTO PRAZO",
      .third = ThirdColumn::None,
      .content = ContentRule::Empty,
      .tipoConta = TipoContaRule::Never,
      .tipoLanc = TipoLancRule::AlwaysOrdinario,
      .branches = {{
          .tipo = "0",
          .conditions = kIe1 + QStringList{"((a.BALCO like '4%' and a.CREDI > 0.00) or (a.BALCO like '112%' and a.DEBIT > 0.00))",
                         "a.EVENTO = '3.R.063'"},
      }},
  });

  // Collection of revenue recognised beforehand (codes 111 with variation
  // control 'C').
  v.push_back({
      .number = 7,
      .caption = "15-ARRECADAÇÃO DA RECEITA APÓS A OCORRÊNCIA DO FATO GERADOR - CRÉDITOS A CURTO PRAZO",
      .third = ThirdColumn::TipoLanc,
      .content = ContentRule::ByTipo1to6,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::FromColumn,
      .commonJoins = {joins::RecdisB},
      .commonConditions = {"a.IE < 30", "coalesce(substring(a.NDOC from 1 for 3), 'XXX') <> 'REX'",
                           "a.RECEIT is not null", "substring(a.CODRE from 1 for 3) = '111'",
                           "b.CONTR_VARIACAO = 'C'", "upper(a.DISCRI) not like '%9510%'"},
      .branches = collectionBranches("(a.BALCO like '112%' and a.CREDI > 0.00)"),
  });

  // Every other collection: codes other than 111, or 111 with variation
  // control 'V'.
  v.push_back({
      .number = 8,
      .caption = "16-ARRECADAÇÃO DA RECEITA CONCOMITANTE A OCORRÊNCIA DO FATO GERADOR",
      .third = ThirdColumn::TipoLanc,
      .content = ContentRule::ByTipo1to6,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::FromColumn,
      .commonJoins = {joins::RecdisB},
      .commonConditions = {"a.IE < 30", "coalesce(substring(a.NDOC from 1 for 3), 'XXX') <> 'REX'",
                           "a.RECEIT is not null",
                           "(substring(a.CODRE from 1 for 3) <> '111' OR (substring(a.CODRE from 1 for 3) = '111' and "
                           "b.CONTR_VARIACAO = 'V'))",
                           "upper(a.DISCRI) not like '%9510%'"},
      .branches = collectionBranches("(a.BALCO like '4%' and a.CREDI > 0.00)"),
  });

  // Takes EVENTO '4.R.12' or EVTCE '18'; section 10 takes '3.R.098' only where EVTCE is not '18',
  // so a line with event '3.R.098' and EVTCE '18' falls into this section alone.
  v.push_back({
      .number = 9,
      .caption = "18-APROPRIAÇÃO DAS VARIAÇÕES PATRIMONIAIS DIMINUTIVAS, NO LONGO PRAZO, CURTO DA EXECUÇÃO ORÇAMENTÁRIA",
      .third = ThirdColumn::TipoLanc,
      .content = ContentRule::Layout1ForTipo1,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::FromColumn,
      .commonConditions = kIe1 + QStringList{"(a.EVENTO = '4.R.12' OR a.EVTCE = '18')"},
      .branches = appropriationBranches("(a.BALCO like '21%' and a.CREDI > 0.00)"),
  });

  // Same branches as section 9, except that the creditor side must be a credit under '22' instead
  // of '21'.
  v.push_back({
      .number = 10,
      .caption = "19-APROPRIAÇÃO DAS VARIAÇÕES PATRIMONIAIS DIMINUTIVAS, NO LONGO PRAZO, ANTES DA EXECUÇÃO ORÇAMENTÁRIA",
      .third = ThirdColumn::TipoLanc,
      .content = ContentRule::Layout1ForTipo1,
      .tipoConta = TipoContaRule::UnlessZero,
      .tipoLanc = TipoLancRule::FromColumn,
      .commonConditions = kIe1 + QStringList{"(a.EVENTO = '3.R.098' AND a.EVTCE <> '18')"},
      .branches = appropriationBranches("(a.BALCO like '22%' and a.CREDI > 0.00)"),
  });

  // The caller receives the ten sections in ascending number.
  return v;
}

}  // namespace xmlgen
