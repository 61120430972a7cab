// Posting sections 54 to 64 of the posting file: balance transfers (events
// 302, 303), commitment after a long-term liability (319), involuntary losses
// (348), reclassifications (369, 443, 455), the bank transfer exclusive to the
// health programme (400), earlier years' debts (436), revaluation (459), and
// in December the year's closing postings ("ENCERRAMENTO").
#include "xmlgen/AccountTests.h"
#include "xmlgen/sections/SectionKit.h"

namespace xmlgen {

namespace {

using C = Column;

using namespace kit;

// An ORDINARIO branch and its ESTORNO twin told apart by the history.
void addTwins(std::vector<PostingBranch>& branches, const QString& tipo, unsigned filled, const QStringList& joins,
              const QStringList& ie, const QString& test) {
  kit::addTwins(branches, {.tipo = tipo,
                           .filled = filled,
                           .joins = joins,
                           .ie = ie,
                           .test = test,
                           .ordinario = {kNotAnula},
                           .estorno = {kAnula}});
}

// The 42-column sections with the fixed entry type ORDINARIO.
PostingSection section(int number, const char* caption, ContentRule content, TipoContaRule tipoConta) {
  return kit::section(number, caption, ThirdColumn::None, content, tipoConta, TipoLancRule::AlwaysOrdinario);
}

// Sections 61 and 62: reclassification of commitments carried over, named by
// the line's own document number and year.
PostingSection reclassification(int number, const char* caption, const char* test) {
  PostingSection s = section(number, caption, ContentRule::Layout7, TipoContaRule::Always);
  s.branches = {{.tipo = "7",
                 .filled = groups::Despesa,
                 .conditions = {"a.IE = 2", QString::fromUtf8(test), "a.EVENTO = '4.R.40'"},
                 .overrides = {{C::DESPESA_EMP_ANO, "a.ANO_DOC"},
                               {C::DESPESA_EMP_NRO, "a.NDOC"},
                               {C::DESPESA_EMP_TIPO, "null"},
                               {C::DESPESA_FORNEC_DOCUMENTO, "null"},
                               {C::DESPESA_FORNEC_TIPO, "null"},
                               {C::DESPESA_CODAPLICACAO, "substring(a.VINCODIGO from 2 for 2)"}}}};
  return s;
}

// The year's closing postings: one grouped select over December's closing
// lines (IE 30 and above, or IE 13 with event 393), the detail-account kind
// taken from the account's ESPECIFIC, each column group filled only for
// accounts of its kind.
PostingSection closing() {
  PostingSection s;
  s.number = 64;
  s.caption = QStringLiteral("ENCERRAMENTO");
  s.third = ThirdColumn::Evento;
  s.content = ContentRule::ByTipo1to7;
  s.tipoConta = TipoContaRule::UnlessZero;
  s.tipoLanc = TipoLancRule::AlwaysOrdinario;
  s.decemberOnly = true;
  s.month = MonthTest::December;
  // Credit less debit per group, as an absolute value; a side that is null
  // counts as zero, so a line with one side null still adds its other side.
  const QString net = "sum(coalesce(a.CREDI, 0.00) - coalesce(a.DEBIT, 0.00))";
  // TIPO is the third character of the account's ESPECIFIC ("(01) Credor"
  // gives 1), '0' for an account without one.
  PostingBranch b{
      .filled = groups::All,
      .joins = {"left join RECDIS b on b.FICHA = a.FICHA_REC", joins::RecdisR, joins::RectabRt,
                "left join DESDIS d on d.FICHA = a.FICHA_DES", "left join DESPES E on E.PKEMP = a.PKEMP",
                joins::DesforF, "left join DESCON de on de.CONTA = a.CONTA"},
      .conditions = {"((a.EVTCE is not null) and (a.EVTCE <> ''))",
                     "((a.IE >= 30) or ((a.IE = 13) and (a.EVTCE = '393')))", "a.EVTCE <> '301'"},
      .overrides = {{C::TIPO,
                     "case when c.ESPECIFIC is not null and c.ESPECIFIC <> '' then substring(c.ESPECIFIC from 3 for 1) "
                     "else '0' end"},
                    {C::RECEITA_COD,
                     "COALESCE(SUBSTRING(REPLACE(rt.CODRE_ORIGEM, '.', '') FROM 1 FOR 10), a.CODRE||'00')"},
                    {C::MOV_CONTA_TIPO, "de.CLASSPI"},
                    {C::VALOR, QStringLiteral("case when %1 < 0.00 then %1*(-1) else %1 end").arg(net)}},
      .guards = {{groups::Credor, "c.ESPECIFIC = '(01) Credor'"},
                 {groups::Receita, QString::fromUtf8("c.ESPECIFIC = '(02) Receita Orçamentária'")},
                 {groups::Dotac, QString::fromUtf8("c.ESPECIFIC = '(03) Dotação'")},
                 {groups::Despesa,
                  QString::fromUtf8("(c.ESPECIFIC = '(04) Despesa Orçamentária' or c.ESPECIFIC = '(07) Restos a Pagar')")},
                 {groups::Mov, QString::fromUtf8("c.ESPECIFIC = '(05) Movimentação Financeira'")},
                 {groups::Destinacao, QString::fromUtf8("c.ESPECIFIC = '(06) Fonte de Destinação de Recurso'")}},
      .grouped = true};
  s.branches = {b};
  return s;
}

}  // namespace

std::vector<PostingSection> sections54to64() {
  std::vector<PostingSection> v;

  {
    // Every line of the month with the event key, whatever its account, side
    // or IE.
    PostingSection s = section(
        54, "302-TRANSFERÊNCIA DE SALDO ENTRE CONTAS DO PASSIVO CIRCULANTE SEM INDICADOR DE SUPERÁVIT FINANCEIRO",
        ContentRule::Layout1ForTipo1, TipoContaRule::UnlessZero);
    s.branches = {{.tipo = "1", .filled = groups::Credor, .joins = {joins::DesforF}, .conditions = {"a.EVTCE = '302'"}}};
    v.push_back(std::move(s));
  }

  {
    // Fixed-asset transfers, summed per account and side; the keys 3.R.0801
    // and AjPatrimon are matched whole.
    PostingSection s =
        section(55, "303-TRANSFERÊNCIA DE SALDO ENTRE CONTAS DO IMOBILIZADO", ContentRule::Empty, TipoContaRule::Never);
    s.branches = {{.tipo = "0",
                   .conditions = kIe1 + QStringList{"(a.EVENTO like '5.R.006%' OR a.EVENTO like '3.R.0801' OR "
                                                    "(a.EVENTO like 'AjPatrimon' and a.DISCRI = 'Transf. Ajuste de Bens'))"},
                   .overrides = {{C::ISF, "'P'"}},
                   .grouped = true}};
    v.push_back(std::move(s));
  }

  {
    PostingSection s = section(
        56,
        "319-EMPENHAMENTO DA DESPESA APÓS O RECONHECIMENTO DA OBRIGAÇÃO NO PASSIVO NÃO CIRCULANTE COM TRANSFÊNCIA PARA O CIRCULANTE",
        ContentRule::ByTipo1to6, TipoContaRule::UnlessZero);
    s.third = ThirdColumn::TipoLanc;
    s.tipoLanc = TipoLancRule::FromColumn;
    s.commonConditions = {"a.EVTCE = '319'"};
    const QStringList commitment = {joins::DesdisD, joins::DespesE, joins::DesforF};
    addTwins(s.branches, "3", groups::Dotac, {joins::DesdisD}, kIe1, "(a.BALCO like '62211%' and a.DEBIT > 0.00)");
    addTwins(s.branches, "1", groups::Credor, commitment, kIe1,
             "((a.BALCO like '21%' and a.CREDI > 0.00) OR (a.BALCO like '22%' and a.DEBIT > 0.00))");
    addTwins(s.branches, "4", groups::Despesa, commitment, kIe1,
             "((a.BALCO like '6221301%' and a.CREDI > 0.00) OR (a.BALCO like '6221301%' and a.DEBIT > 0.00) OR "
             "(a.BALCO like '6221302%' and a.CREDI > 0.00))");
    // The source rows also carry the creditor; they are written with layout 6.
    addTwins(s.branches, "6", groups::Credor | groups::Destinacao, commitment, kIe2,
             "((a.BALCO like '82111%' and a.DEBIT > 0.00) or (a.BALCO like '82112%' and a.CREDI > 0.00))");
    v.push_back(std::move(s));
  }

  {
    PostingSection s = section(57, "348-PERDAS INVOLUNTÁRIAS COM IMOBILIZADO", ContentRule::Empty, TipoContaRule::Never);
    s.branches = {{.tipo = "0",
                   .filled = groups::Destinacao,
                   .conditions = {"a.EVENTO = '3.R.079.4'"},
                   .grouped = true}};
    v.push_back(std::move(s));
  }

  {
    // One row per entry and source account for the debits, one for the credits.
    PostingSection s = section(58, "369-RECLASSIFICAÇÃO DE DISPONIBILIDADE POR DESTINAÇÃO DE RECURSOS",
                               ContentRule::Layout6, TipoContaRule::Always);
    s.commonConditions = {"a.EVTCE = '369'"};
    s.branches = {
        {.tipo = "6",
         .filled = groups::Destinacao,
         .conditions = {"a.IE = 2", "(a.BALCO like '8211%' and a.DEBIT > 0.00)"},
         .overrides = {{C::VALOR, "sum(a.DEBIT)"}},
         .grouped = true},
        {.tipo = "6",
         .filled = groups::Destinacao,
         .conditions = {"a.IE = 2", "(a.BALCO like '8211%' and a.CREDI > 0.00)"},
         .overrides = {{C::VALOR, "sum(a.CREDI)"}},
         .grouped = true},
    };
    v.push_back(std::move(s));
  }

  {
    // Bank-account lines of either side; the rows keep the database's order.
    PostingSection s = section(59, "400-TRANSFERÊNCIA ENTRE CONTAS BANCÁRIAS - EXCLUSIVO PRÓ SAÚDE", ContentRule::Layout5,
                               TipoContaRule::Always);
    s.ordered = false;
    s.branches = {{.tipo = "5",
                   .filled = groups::Mov,
                   .joins = {joins::DesconD},
                   .conditions = kIe1 + QStringList{"a.BALCO like '1111%'",
                                                    "((a.EVENTO = '3.R.058') or (a.EVENTO = '3.R.040B') or "
                                                    "(a.EVENTO = '3.R.052B') or (a.EVENTO = '3.R.055B'))"}}};
    v.push_back(std::move(s));
  }

  {
    PostingSection s = section(60, "436-RECONHECIMENTO DE DÍVIDAS DE EXERCÍCIOS ANTERIORES REGISTRADAS NO LOGO PRAZO",
                               ContentRule::Layout1ForTipo1, TipoContaRule::UnlessZero);
    s.branches = {
        {.tipo = "0",
         .conditions = kIe1 + QStringList{"(a.BALCO like '2371103%' and a.DEBIT > 0.00)",
                                          "((a.EVENTO = '3.R.075' and a.GRUPO = '21') or (a.EVTCE = '436'))"},
         .overrides = {{C::ISF, "'P'"}},
         .grouped = true},
        {.tipo = "1",
         .filled = groups::Credor,
         .joins = {joins::DesforF},
         .conditions = kIe1 + QStringList{"(a.BALCO like '22%' and a.CREDI > 0.00)",
                                          "((a.EVENTO = '3.R.075' and a.GRUPO = '22') or (a.EVTCE = '436'))"}},
    };
    v.push_back(std::move(s));
  }

  v.push_back(reclassification(61, "443-RECLASSIFICAÇÃO DA INSCRIÇÃO DE RESTOS A PAGAR",
                               accounts::kEvento443));
  v.push_back(reclassification(62, "455-RECLASSIFICAÇÃO DE EXECUÇÃO DE RESTOS A PAGAR",
                               accounts::kEvento455));

  {
    // Revaluation of movable goods, summed per account and side.
    PostingSection s = section(63, "459-REAVALIAÇÃO DE BENS MÓVEIS", ContentRule::Empty, TipoContaRule::Never);
    s.branches = {{.tipo = "0",
                   .conditions = kIe1 + QStringList{"a.EVENTO = 'AjPatrimon'",
                                                    "((a.BALCO like '4611101%' and a.CREDI > 0.00) or (a.BALCO like '1231%' and a.DEBIT > 0.00))",
                                                    "a.DISCRI <> 'Transf. Ajuste de Bens'"},
                   .overrides = {{C::ISF, "'P'"}},
                   .grouped = true}};
    v.push_back(std::move(s));
  }

  v.push_back(closing());
  return v;
}

}  // namespace xmlgen
