// Posting sections 22 to 32 of the posting file: the opening of additional
// credit (supplementary, special, extraordinary), each by the source of its
// funds. Every section has the same two branches: the appropriation of the
// credit on the budget allocation (kind 3, lines without a commitment) and
// its funding source (kind 6); they differ in the event code and in the two
// account prefixes.
#include "xmlgen/sections/SectionKit.h"

namespace xmlgen {

namespace {

using kit::kIe2;
using kit::section;

struct CreditOpening {
  int number;
  const char* caption;
  ContentRule content;
  QStringList eventTests;
  const char* appropriationTest;  // debit on the credit type's account, or credit on 62211
  const char* sourceTest;         // debit on the source's account, or credit on 5221399
};

PostingSection creditOpening(const CreditOpening& c) {
  PostingBranch dotacao{
      .tipo = "3",
      .filled = groups::Dotac,
      .joins = {joins::DesdisD},
      .conditions = kIe2 + QStringList{c.appropriationTest, "a.PKEMP is null"},
  };
  dotacao.conditions << c.eventTests;
  // The supplier join contributes nothing and admits every line.
  PostingBranch fonte{
      .tipo = "6",
      .filled = groups::Destinacao,
      .joins = {joins::DesforD},
      .conditions = kIe2 + QStringList{c.sourceTest},
  };
  fonte.conditions << c.eventTests;
  PostingSection s =
      section(c.number, c.caption, ThirdColumn::None, c.content, TipoContaRule::UnlessZero, TipoLancRule::AlwaysOrdinario);
  s.branches = {dotacao, fonte};
  return s;
}

// Appropriation: '52212' + credit type ('01' supplementary, '02' special,
// '03' extraordinary). Source: '52213' + source ('01' financial surplus, '02'
// excess collection, '03' cancelled allocation, '04' credit operations).
constexpr const char* kSuplementar =
    "((a.BALCO like '5221201%' and a.DEBIT > 0.00) or (a.BALCO like '62211%' and a.CREDI > 0.00))";
constexpr const char* kEspecial =
    "((a.BALCO like '5221202%' and a.DEBIT > 0.00) or (a.BALCO like '62211%' and a.CREDI > 0.00))";
constexpr const char* kExtraordinario =
    "((a.BALCO like '5221203%' and a.DEBIT > 0.00) or (a.BALCO like '62211%' and a.CREDI > 0.00))";
constexpr const char* kSuperavit =
    "((a.BALCO like '5221301%' and a.DEBIT > 0.00)   or (a.BALCO like '5221399%' and a.CREDI > 0.00))";
constexpr const char* kExcesso =
    "((a.BALCO like '5221302%' and a.DEBIT > 0.00)   or (a.BALCO like '5221399%' and a.CREDI > 0.00))";
constexpr const char* kAnulacao =
    "((a.BALCO like '5221303%' and a.DEBIT > 0.00)   or (a.BALCO like '5221399%' and a.CREDI > 0.00))";
constexpr const char* kOperacoes =
    "((a.BALCO like '5221304%' and a.DEBIT > 0.00)   or (a.BALCO like '5221399%' and a.CREDI > 0.00))";

}  // namespace

std::vector<PostingSection> sections22to32() {
  constexpr auto tipo3and6 = ContentRule::ByTipo3and6;
  const CreditOpening table[] = {
      {22, "65-ABERTURA DE CRÉDITO ADICIONAL SUPLEMENTAR POR SUPERÁVIT FINANCEIRO", tipo3and6, {"a.EVTCE = '65'"},
       kSuplementar, kSuperavit},
      // Its only neighbour with the wider content rule; kinds 3 and 6 give the
      // same elements under both.
      {23, "66-ABERTURA DE CRÉDITO ADICIONAL SUPLEMENTAR POR EXCESSO DE ARRECADAÇÃO", ContentRule::ByTipo1to6,
       {"a.EVTCE = '66'"}, kSuplementar, kExcesso},
      {24, "67-ABERTURA DE CRÉDITO ADICIONAL SUPLEMENTAR POR OPERAÇÕES DE CRÉDITO", tipo3and6, {"a.EVTCE = '67'"},
       kSuplementar, kOperacoes},
      // Only the lines of event key 10.R.008, as the journal file takes them.
      {25, "69-ABERTURA DE CRÉDITO ADICIONAL ESPECIAL POR ANULAÇÃO DE DOTAÇÃO", tipo3and6,
       {"A.EVENTO = '10.R.008'", "a.EVTCE = '69'"}, kEspecial, kAnulacao},
      {26, "70-ABERTURA DE CRÉDITO ADICIONAL ESPECIAL POR SUPERÁVIT FINANCEIRO", tipo3and6, {"a.EVTCE = '70'"},
       kEspecial, kSuperavit},
      {27, "71 - ABERTURA DE CRÉDITO ADICIONAL ESPECIAL POR EXCESSO DE ARRECADAÇÃO", tipo3and6, {"a.EVTCE = '71'"},
       kEspecial, kExcesso},
      {28, "72-ABERTURA DE CRÉDITO ADICIONAL ESPECIAL POR OPERAÇÕES DE CRÉDITO", tipo3and6, {"a.EVTCE = '72'"},
       kEspecial, kOperacoes},
      {29, "74-ABERTURA DE CRÉDITO ADICIONAL EXTRAORDINÁRIO POR ANULAÇÃO DE DOTAÇÃO", tipo3and6, {"a.EVTCE = '74'"},
       kExtraordinario, kAnulacao},
      {30, "75-ABERTURA DE CRÉDITO ADICIONAL EXTRAORDINÁRIO POR SUPERÁVIT FINANCEIRO", tipo3and6, {"a.EVTCE = '75'"},
       kExtraordinario, kSuperavit},
      {31, "76-ABERTURA DE CRÉDITO ADICIONAL EXTRAORDINÁRIO POR EXCESSO DE ARRECADAÇÃO", tipo3and6, {"a.EVTCE = '76'"},
       kExtraordinario, kExcesso},
      {32, "77-ABERTURA DE CRÉDITO ADICIONAL EXTRAORDINÁRIO POR OPERAÇÕES DE CRÉDITO", tipo3and6, {"a.EVTCE = '77'"},
       kExtraordinario, kOperacoes},
  };
  std::vector<PostingSection> v;
  for (const auto& c : table) v.push_back(creditOpening(c));
  return v;
}

}  // namespace xmlgen
