/*
 * Builds the two union queries of the journal-entry file from tables of JournalEvent records.
 * build walks a table in order, and appendEvent turns each event into its ORDINARIO select and,
 * when it has one, its ESTORNO twin. selectSql assembles each select from histExpr, localExpr,
 * joinText and ieText, then adds the month, the entity filter and the event's conditions. Each
 * select appends its own month and filter parameters to the shared params vector at the moment its
 * placeholders are written, so the placeholders and their values stay in the same order. Query B
 * also gets the closing select when the month is 12.
 */
#include "xmlgen/JournalQuery.h"

#include "xmlgen/AccountTests.h"
#include "xmlgen/HistoryTests.h"

#include <QStringList>
#include <vector>

namespace xmlgen {

namespace {

// Source of the entry's history text.
enum class Hist { Line, ProductE, ProductD, Receipt, Fixed, Deduction };
// Source of the entry's body (ORGAO) and budget unit (UNIDADE).
enum class Local { Fixed, Location };
// Joins after "from CONDIA_TCE a".
enum class Join { None, C, CDE, CED, CV, CD, R, RC };
// Test on the line's classification IE.
enum class Ie { None, Above1, Above2, Eq2, Eq17 };

// One accounting event of the journal file: its ORDINARIO select and, when
// `estorno` is set, the ESTORNO twin right after it. The twin has the
// ORDINARIO conditions with the debit and credit tests exchanged, less
// `without`, plus `with` at the end.
struct JournalEvent {
  // Event code, written as the literal TIPO column of every select of the event; several events
  // may share one code, and each opening code yields two entries.
  const char* code;
  Hist hist;
  Local local;
  Join join;
  Ie ie;
  // Each entry is joined with " and " after the IE, month and entity tests, in list order; none
  // carries a placeholder, so they add no parameters.
  QStringList conditions;
  bool estorno = false;
  // Matched against conditions by exact text through QStringList::contains, so only a condition
  // written identically, such as the shared kLiq string, is left out of the twin.
  QStringList without = {};
  // Appended to the twin after the swapped conditions, without being passed through swapSides
  // themselves.
  QStringList with = {};
};

using history::kAnula;
using history::kNotAnula;
// References to the shared history tests; kLiq serves both as a condition and in `without`, so for
// events 53 to 55 the twin drops the 'LIQ%' test and adds kAnulaLiq instead.
const QString& kAnulaLiq = history::kAnulacaoLiquidacao;
const QString& kLiq = history::kLiquidacao;

// Budget, revenue and expense events before the credit openings.
std::vector<JournalEvent> eventsABeforeOpening() {
  // Events 22 and 38 share every condition except the EVTCE test, so the two selects differ only
  // in the TIPO literal and in the twin that 22 alone has.
  return {
      {"1", Hist::Line, Local::Fixed, Join::R, Ie::Eq2,
       {accounts::kEvento1}},
      {"2", Hist::Line, Local::Fixed, Join::R, Ie::None,
       {accounts::kEvento2,
        "(a.EVENTO = '10.R.001')"}},
      {"4", Hist::ProductE, Local::Location, Join::CDE, Ie::Above1,
       {"((a.BALCO like '6221301%' and a.CREDI > 0.00) or (a.BALCO like '62211%' and a.DEBIT > 0.00))",
        "a.EVTCE = '4'"},
       true, {}, {kAnula}},
      {"6", Hist::ProductD, Local::Location, Join::CV, Ie::Above1,
       {"a.BALCO like '115%'", "a.CREDI > 0.00", "((a.EVENTO = '3.R.020.1') or (a.EVENTO = '3.R.078'))"},
       true},
      {"8", Hist::Line, Local::Location, Join::None, Ie::Eq2,
       {accounts::kEvento8}},
      {"14", Hist::Line, Local::Location, Join::None, Ie::Above1,
       {"(a.BALCO like '112%' and a.DEBIT > 0.00)", "a.EVENTO = '3.R.063'"}},
      {"15", Hist::Line, Local::Fixed, Join::R, Ie::Above1,
       {"((a.BALCO like '6211%' and a.DEBIT > 0.00) or (a.BALCO like '6212%' and a.CREDI > 0.00) or "
        "(a.BALCO like '11111%' and a.DEBIT > 0.00))",
        "a.RECEIT is not null", "coalesce(substring(a.NDOC from 1 for 3), 'XXX') <> 'REX'",
        "substring(a.CODRE from 1 for 3) = '111'", "b.CONTR_VARIACAO = 'C'",
        "upper(a.DISCRI) not like '%9510%'"},
       true, {}, {kAnula}},
      {"16", Hist::Receipt, Local::Fixed, Join::RC, Ie::Above1,
       {"((a.BALCO like '6211%' and a.DEBIT > 0.00) or (a.BALCO like '6212%' and a.CREDI > 0.00) or "
        "(a.BALCO like '11111%' and a.DEBIT > 0.00))",
        "a.RECEIT is not null", "coalesce(substring(a.NDOC from 1 for 3), 'XXX') <> 'REX'",
        "(substring(a.CODRE from 1 for 3) <> '111' OR (substring(a.CODRE from 1 for 3) = '111' and "
        "b.CONTR_VARIACAO = 'V'))",
        "upper(a.DISCRI) not like '%9510%'"},
       true, {}, {kAnula}},
      {"18", Hist::Line, Local::Location, Join::None, Ie::Above1,
       {"(a.BALCO like '21%' and a.CREDI > 0.00)", "(a.EVENTO = '4.R.12' OR a.EVTCE = '18')"}},
      {"19", Hist::Line, Local::Location, Join::None, Ie::Above1,
       {"(a.BALCO like '22%' and a.CREDI > 0.00)", "(a.EVENTO = '3.R.098' AND a.EVTCE <> '18')"}},
      {"22", Hist::ProductE, Local::Location, Join::CDE, Ie::Above1,
       {"(a.BALCO like '11111%' and a.CREDI > 0.00)", "a.PKEMP is not null", "coalesce(d.EXTRA, 'N') = 'N'",
        "upper(a.DISCRI) like 'PAG%'", "upper(a.DISCRI) not like '%DESCONTO%'", "a.EVENTO = '3.R.040'",
        "a.EVTCE = '22'"},
       true},
      {"23", Hist::Line, Local::Location, Join::None, Ie::Above1,
       {"a.EVENTO = '3.R.093'", "(a.BALCO like '1238101%' and a.CREDI > 0.00)"}},
      {"28", Hist::Line, Local::Location, Join::None, Ie::Above1,
       {"a.EVENTO like '3.R.073%'", "(a.BALCO like '3424%' and a.DEBIT > 0.00)"}},
      {"38", Hist::ProductE, Local::Location, Join::CDE, Ie::Above1,
       {"(a.BALCO like '11111%' and a.CREDI > 0.00)", "a.PKEMP is not null", "coalesce(d.EXTRA, 'N') = 'N'",
        "upper(a.DISCRI) like 'PAG%'", "upper(a.DISCRI) not like '%DESCONTO%'", "a.EVENTO = '3.R.040'",
        "a.EVTCE = '38'"}},
      {"42", Hist::Line, Local::Location, Join::None, Ie::Above1,
       {"(a.BALCO like '11111%' and a.CREDI > 0.00)", "a.EVENTO = '3.R.056'"},
       true},
      {"51", Hist::Fixed, Local::Location, Join::C, Ie::Above1,
       {accounts::kEvento51,
        "a.ORDPGSEQ is not null", "a.PKEMP is not null", "(a.EVENTO = '3.R.040B')"},
       true},
      {"53", Hist::ProductE, Local::Location, Join::CDE, Ie::Above1,
       {accounts::kEvento53,
        "a.NUMLIQ is not null", "a.PKEMP is not null", "e.BALCO_DEBITO like '3%'",
        "coalesce(d.EXTRA, 'N') = 'N'", kLiq, "a.EVENTO <> '2.R.004'"},
       true, {kLiq}, {kAnulaLiq}},
      {"54", Hist::ProductE, Local::Location, Join::CDE, Ie::Above1,
       {accounts::kEvento53,
        "a.NUMLIQ is not null", "a.PKEMP is not null", "e.BALCO_DEBITO like '123%'",
        "coalesce(d.EXTRA, 'N') = 'N'", kLiq, "a.EVENTO <> '2.R.004'"},
       true, {kLiq}, {kAnulaLiq}},
      {"55", Hist::ProductE, Local::Location, Join::CDE, Ie::Above1,
       {accounts::kEvento53,
        "a.NUMLIQ is not null", "a.PKEMP is not null", "e.BALCO_DEBITO like '115%'",
        "coalesce(d.EXTRA, 'N') = 'N'", kLiq, "a.EVENTO NOT IN ('2.R.004', '3.R.020.1')"},
       true, {kLiq}, {kAnulaLiq}},
      {"58", Hist::Line, Local::Location, Join::None, Ie::Above1,
       {"(a.BALCO like '11111%' and a.DEBIT > 0.00)", "a.EVENTO = '3.R.0561'"},
       true},
  };
}

// The additional-credit openings: two ORDINARIO selects per event, on the
// appropriation account pair and on the source account pair.
std::vector<JournalEvent> openingEvents() {
  // `first` and `second` are account prefixes; each one is placed before a '%' in a like test.
  struct Opening {
    const char* code;
    const char* first;
    const char* second;
  };
  // Twelve rows. Each yields two ORDINARIO selects, so the openings add 24 selects to query A and
  // no ESTORNO twin.
  static const Opening table[] = {
      {"64", "5221201", "5221303"}, {"65", "5221201", "5221304"}, {"66", "5221201", "5221302"},
      {"67", "5221201", "5221304"}, {"69", "5221202", "5221303"}, {"70", "5221202", "5221301"},
      {"71", "5221202", "5221302"}, {"72", "5221202", "5221304"}, {"74", "5221203", "5221303"},
      {"75", "5221203", "5221301"}, {"76", "5221203", "5221302"}, {"77", "5221203", "5221304"},
  };
  std::vector<JournalEvent> out;
  for (const auto& o : table) {
    const QString code = QLatin1String(o.code);
    // Only event 69 gets the extra EVENTO test. It writes the alias as "A.", which names the same
    // table as "a." because SQL folds unquoted identifiers.
    const bool special = code == QLatin1String("69");
    QStringList tail{QStringLiteral("a.PKEMP is null")};
    if (special) tail << QStringLiteral("A.EVENTO = '10.R.008'");
    // For row "64" this gives "a.EVTCE = '64'", the last condition of both of its selects.
    tail << (special ? QStringLiteral("A.EVTCE = '") : QStringLiteral("a.EVTCE = '")) + code + QLatin1Char('\'');
    // For row "64", pair1 is "((a.BALCO like '5221201%' and a.DEBIT > 0.00) or (a.BALCO like
    // '62211%' and a.CREDI > 0.00))", and pair2 tests '5221303%' on the debit side against
    // '5221399%' on the credit side.
    const QString pair1 = QStringLiteral("((a.BALCO like '%1%' and a.DEBIT > 0.00) or (a.BALCO like '62211%' and a.CREDI > 0.00))")
                              .arg(QLatin1String(o.first));
    const QString pair2 = QStringLiteral("((a.BALCO like '%1%' and a.DEBIT > 0.00) or (a.BALCO like '5221399%' and a.CREDI > 0.00))")
                              .arg(QLatin1String(o.second));
    // The account test comes first and the shared tail follows; estorno keeps its default of
    // false.
    out.push_back({o.code, Hist::Line, Local::Location, Join::None, Ie::Above2, QStringList{pair1} + tail});
    out.push_back({o.code, Hist::Line, Local::Location, Join::None, Ie::Above2, QStringList{pair2} + tail});
  }
  return out;
}

// Payments and liquidations of carried-over commitments and the later events of
// the first query.
std::vector<JournalEvent> eventsAAfterOpening() {
  // Keeps events 83 and 85 off the lines that events 186 and 226 select by EVENTO, and off
  // '3.R.040B'.
  const QString notSpecialEvents = QStringLiteral(
      "((a.EVENTO <> '3.R.040B') and (a.EVENTO <> '3.R.052B') and (a.EVENTO <> '3.R.055B'))");
  return {
      {"83", Hist::ProductE, Local::Location, Join::CED, Ie::Above1,
       {accounts::kEvento83,
        "a.PKEMP is not null", "coalesce(d.EXTRA, 'N') = 'S'", "coalesce(d.RPROC, 'N') = 'S'",
        "d.BALCO like '3211%'", notSpecialEvents, "upper(a.DISCRI) like 'PAG%'",
        "upper(a.DISCRI) not like '%DESCONTO%'"},
       true, {}, {kAnula}},
      {"85", Hist::ProductE, Local::Location, Join::CED, Ie::Above1,
       {accounts::kEvento85,
        "a.PKEMP is not null", "coalesce(d.EXTRA, 'N') = 'S'", "coalesce(d.RPROC, 'N') = 'N'",
        "d.BALCO like '3211%'", notSpecialEvents, "upper(a.DISCRI) like 'PAG%'",
        "upper(a.DISCRI) not like '%DESCONTO%'"},
       true, {}, {kAnula}},
      {"86", Hist::ProductE, Local::Location, Join::CED, Ie::Above1,
       {accounts::kEvento86,
        "e.BALCO_DEBITO like '3%'", "a.PKEMP is not null", "coalesce(d.EXTRA, 'N') = 'S'",
        "coalesce(d.RPROC, 'N') = 'N'", "d.BALCO like '3211%'", kLiq},
       true, {}, {kAnula}},
      {"87", Hist::ProductE, Local::Location, Join::CED, Ie::Above1,
       {accounts::kEvento86,
        "a.EVTCE = '87'"},
       true, {}, {kAnula}},
      {"88", Hist::ProductE, Local::Location, Join::CED, Ie::Above1,
       {accounts::kEvento86,
        "e.BALCO_DEBITO like '115%'", "a.PKEMP is not null", "coalesce(d.EXTRA, 'N') = 'S'",
        "coalesce(d.RPROC, 'N') = 'N'", "d.BALCO like '3211%'", kLiq},
       true, {}, {"a.EVENTO NOT IN ('3.R.020.1')", kAnula}},
      {"89", Hist::Line, Local::Location, Join::None, Ie::Above1,
       {accounts::kEvento89,
        "a.PKEMP is null", "(a.EVTCE IS NULL or a.EVTCE = '')"}},
      {"91", Hist::Line, Local::Location, Join::None, Ie::Above1,
       {"a.EVENTO = '3.R.077'", "a.EVTCE = '91'"}},
      {"117", Hist::Deduction, Local::Location, Join::None, Ie::Above1,
       {"a.EVENTO = '15.R.001'", "upper(a.DISCRI) like '%9510%'", "a.BALCO like '1111%'", kNotAnula},
       true, {kNotAnula}, {kAnula}},
      {"148", Hist::Line, Local::Fixed, Join::R, Ie::Eq2,
       {accounts::kEvento148}},
      {"184", Hist::Line, Local::Location, Join::C, Ie::Above1, {"a.EVTCE = '184'"}},
      {"182", Hist::Line, Local::Location, Join::C, Ie::Above1, {"a.EVENTO = '3.R.060'"}},
      {"186", Hist::Line, Local::Location, Join::C, Ie::Above1,
       {accounts::kEvento85,
        "a.EVENTO = '3.R.055B'"},
       true, {}, {kAnula}},
      {"189", Hist::Line, Local::Location, Join::C, Ie::Above1, {"a.EVTCE = '189'"}},
      {"192", Hist::ProductD, Local::Location, Join::CD, Ie::Above1,
       {"((a.BALCO like '2188101%' and a.DEBIT > 0.00)   or (a.BALCO like '1111%' and a.CREDI > 0.00)   or "
        "(a.BALCO like '8211302%' and a.DEBIT > 0.00)   or (a.BALCO like '82114%' and a.CREDI > 0.00))",
        "((coalesce(substring(a.NDOC from 1 for 3), 'XXX') = 'REX') or (coalesce(substring(a.NDOC from 1 for 3), "
        "'XXX') = 'DEX'))",
        "a.EVENTO NOT IN ('3.R.056','3.R.0561','3.R.060','3.R.040B')", "(a.EVTCE is null or a.EVTCE <> '189')"},
       true, {"a.EVENTO NOT IN ('3.R.056','3.R.0561','3.R.060','3.R.040B')"},
       {"a.EVENTO NOT IN ('3.R.040','3.R.040B','3.R.056','3.R.0561','3.R.060','3.R.040B')", kAnula}},
      {"226", Hist::Line, Local::Location, Join::C, Ie::Above1,
       {accounts::kEvento83,
        "a.EVENTO = '3.R.052B'"},
       true, {}, {kAnula}},
  };
}

// Events of the second query; in December build adds the closing select after the last of them.
std::vector<JournalEvent> eventsB() {
  return {
      {"231", Hist::ProductE, Local::Location, Join::CDE, Ie::Above1,
       {accounts::kEvento231,
        "a.NUMLIQ is not null", "a.PKEMP is not null", "e.BALCO_DEBITO like '2%'",
        "coalesce(d.EXTRA, 'N') = 'N'", kLiq, "a.EVENTO <> '2.R.004'"},
       true, {}, {kAnula}},
      {"232", Hist::ProductE, Local::Location, Join::CDE, Ie::Above1,
       {"((a.BALCO like '6221301%' and a.CREDI > 0.00) or (a.BALCO like '62211%' and a.DEBIT > 0.00))",
        "a.EVTCE = '232'", kNotAnula},
       true, {kNotAnula}, {kAnula}},
      {"254", Hist::Line, Local::Location, Join::C, Ie::Above1,
       {"(a.BALCO like '23711%' and a.DEBIT > 0.00)", "a.EVTCE = '254'"}},
      {"267", Hist::Line, Local::Location, Join::C, Ie::Above1,
       {"a.EVENTO = '8.13-25'",
        accounts::kEvento267}},
      {"268", Hist::Line, Local::Location, Join::C, Ie::Above1,
       {accounts::kEvento268,
        "a.EVENTO = '8.13-25'", "a.EVTCE <> '254'"}},
      {"301", Hist::Line, Local::Location, Join::None, Ie::Above1, {"a.EVTCE = '301'"}},
      {"302", Hist::Line, Local::Location, Join::None, Ie::Above1, {"a.EVTCE = '302'"}},
      {"303", Hist::Line, Local::Location, Join::None, Ie::Above1,
       {"(a.EVENTO like '5.R.006%' OR a.EVENTO like '3.R.0801' OR (a.EVENTO like 'AjPatrimon' and a.DISCRI = "
        "'Transf. Ajuste de Bens'))"}},
      {"319", Hist::ProductE, Local::Location, Join::CDE, Ie::Above1,
       {"((a.BALCO like '6221301%' and a.CREDI > 0.00) or (a.BALCO like '62211%' and a.DEBIT > 0.00))",
        "a.EVTCE = '319'", kNotAnula},
       true, {kNotAnula}, {kAnula}},
      {"348", Hist::Line, Local::Location, Join::None, Ie::None, {"a.EVENTO = '3.R.079.4'"}},
      {"369", Hist::Line, Local::Location, Join::None, Ie::Eq2, {"a.EVTCE = '369'"}},
      {"400", Hist::Line, Local::Location, Join::None, Ie::Above1,
       {"(a.BALCO like '1111%' and a.DEBIT > 0.00)",
        "((a.EVENTO = '3.R.058') or (a.EVENTO = '3.R.040B') or (a.EVENTO = '3.R.052B') or (a.EVENTO = "
        "'3.R.055B'))"}},
      {"436", Hist::Line, Local::Location, Join::None, Ie::None,
       {"(a.BALCO like '2371103%' and a.DEBIT > 0.00)",
        "((a.EVENTO = '3.R.075' and a.GRUPO = '21') or (a.EVTCE = '436'))"}},
      {"443", Hist::Line, Local::Location, Join::None, Ie::Eq2,
       {accounts::kEvento443,
        "a.EVENTO = '4.R.40'"}},
      {"455", Hist::Line, Local::Location, Join::None, Ie::Eq2,
       {accounts::kEvento455,
        "a.EVENTO = '4.R.40'"}},
      {"459", Hist::Line, Local::Location, Join::None, Ie::Eq17,
       {"(a.BALCO like '4611101%' and a.CREDI > 0.00)", "a.EVENTO = 'AjPatrimon'"}},
  };
}

// Each source other than Line, Fixed and Deduction names an alias that only some joins supply. E
// is supplied by CDE and CED, D by CV and CD, and C by RC. Every table entry pairs its Hist with
// one of these joins. The product text is cut to 1024 characters and cast, with the line's own
// history used when it is null.
QString histExpr(Hist h) {
  switch (h) {
    case Hist::Line:
      return QStringLiteral("a.DISCRI");
    case Hist::ProductE:
      return QStringLiteral("COALESCE(CAST(SUBSTRING(E.PRODU FROM 1 FOR 1024) AS VARCHAR(1024)), A.DISCRI)");
    case Hist::ProductD:
      return QStringLiteral("COALESCE(CAST(SUBSTRING(D.PRODU FROM 1 FOR 1024) AS VARCHAR(1024)), A.DISCRI)");
    case Hist::Receipt:
      return QStringLiteral("COALESCE(C.HISTO, A.DISCRI)");
    case Hist::Fixed:
      return QStringLiteral("'APROPRIACAOO DOS DESCONTOS RETIDOS NO PAGAMENTO DA DESPESA'");
    case Hist::Deduction:
      // Drops a leading word and the separator after it. 'ARRECADAÇÃO' is 11 characters, so the
      // text is kept from position 13. 'DEDUÇÃO ARRECADAÇÃO' is 19, so it is kept from position
      // 21. 'LANÇAMENTO DEDUÇÃO' is 18, so it is kept from position 20.
      return QStringLiteral(
          "case when upper(substring(a.DISCRI from 1 for 11)) = 'ARRECADAÇÃO' "
          "then substring(a.DISCRI from 13 for CHAR_LENGTH(a.DISCRI)) "
          "when upper(substring(a.DISCRI from 1 for 19)) = 'DEDUÇÃO ARRECADAÇÃO' "
          "then substring(a.DISCRI from 21 for CHAR_LENGTH(a.DISCRI)) "
          "when upper(substring(a.DISCRI from 1 for 18)) = 'LANÇAMENTO DEDUÇÃO' "
          "then substring(a.DISCRI from 20 for CHAR_LENGTH(a.DISCRI)) "
          "else a.DISCRI end");
  }
  // Reached only by a value outside the enumerators, which leaves the HISTORICO column without an
  // expression.
  return {};
}

// ORGAO is taken from characters 3 to 4 of CODLO and UNIDADE from characters 5 to 6. When CODLO is
// null, they fall back to the same '12' and '10' that Local::Fixed writes.
const QString kLocationOrgaoUnidade = QStringLiteral(
    "coalesce(substring(a.CODLO from 3 for 2), '12') as ORGAO, "
    "coalesce(substring(a.CODLO from 5 for 2), '10') as UNIDADE");

QString localExpr(Local l) {
  return l == Local::Fixed ? QStringLiteral("'12' as ORGAO, '10' as UNIDADE") : kLocationOrgaoUnidade;
}

// Every join but CV is inner, so a line without a matching row drops out of that select. CDE
// reaches DESDIS through the line's FICHA_DES, CED through the commitment's FICHA, and CV keeps
// lines with no matching liquidation, leaving D's columns null.
QString joinText(Join j) {
  const QString c = QStringLiteral(" inner join CONPLA_TCE c on c.BALCO = a.BALCO");
  const QString r = QStringLiteral(" inner join RECDIS b on b.FICHA = a.FICHA_REC");
  switch (j) {
    case Join::None:
      return {};
    case Join::C:
      return c;
    case Join::CDE:
      return c + QStringLiteral(" inner join DESDIS d on d.FICHA = a.FICHA_DES inner join DESPES E on E.PKEMP = a.PKEMP");
    case Join::CED:
      return c + QStringLiteral(" inner join DESPES E on E.PKEMP = a.PKEMP inner join DESDIS d on d.FICHA = e.FICHA");
    case Join::CV:
      return c + QStringLiteral(" left join VIEWLIQ D ON D.PKEMP = A.PKEMP and d.numsub = a.numliq");
    case Join::CD:
      return c + QStringLiteral(" inner join DESPES D on D.PKEMP = A.PKEMP");
    case Join::R:
      return r;
    case Join::RC:
      return r + QStringLiteral(" inner join RECEIT C on C.NLANC = A.RECEIT");
  }
  return {};
}

// Above1 and Above2 stop below 30, so they never take the lines with IE of 30 or more that
// closingSql selects.
QString ieText(Ie ie) {
  switch (ie) {
    case Ie::None:
      return {};
    case Ie::Above1:
      return QStringLiteral("a.IE > 1 and a.IE < 30");
    case Ie::Above2:
      return QStringLiteral("a.IE > 2 and a.IE < 30");
    case Ie::Eq2:
      return QStringLiteral("a.IE = 2");
    case Ie::Eq17:
      return QStringLiteral("a.IE = 17");
  }
  return {};
}

// Column 1 is TIPO and column 2 is NUMERO, the keys of the final "order by 2,1"; every select, the
// closing one included, keeps that column order so the union lines up. Placeholders come in a
// fixed order: first the month, then whatever filter.sql adds, and params grows in that same
// order.
QString selectSql(const JournalEvent& ev, bool estorno, const QStringList& conditions, int month,
                  const EntityFilter& filter, std::vector<platform::db::Value>& params) {
  QString sql = QStringLiteral("select '") + QLatin1String(ev.code) + QStringLiteral("' as TIPO, ") +
                QStringLiteral("a.SEQ_TIRVEL as NUMERO, ") +
                (estorno ? QStringLiteral("'ESTORNO' as TIPO_LANC, ") : QStringLiteral("'ORDINARIO' as TIPO_LANC, ")) +
                QStringLiteral("a.DATAE as DATA, ") + histExpr(ev.hist) + QStringLiteral(" as HISTORICO, ") +
                localExpr(ev.local) + QStringLiteral(" from CONDIA_TCE a") + joinText(ev.join) +
                QStringLiteral(" where a.SEQ_TIRVEL is not null");
  const QString ie = ieText(ev.ie);
  if (!ie.isEmpty()) sql += QStringLiteral(" and ") + ie;
  sql += QStringLiteral(" and EXTRACT(MONTH FROM a.DATAE) = ?");
  // The month is bound as a parameter, never pasted into the text; an estorno event therefore
  // binds it twice, once per select.
  params.emplace_back(std::int64_t(month));
  sql += filter.sql(QStringLiteral("a.UG"), params);
  for (const auto& c : conditions) sql += QStringLiteral(" and ") + c;
  return sql;
}

// The ORDINARIO select is appended first and the twin right after it. For event 4, the twin is
// swapSides of the BALCO pair, then swapSides of "a.EVTCE = '4'", then kAnula.
void appendEvent(QStringList& selects, const JournalEvent& ev, int month, const EntityFilter& filter,
                 std::vector<platform::db::Value>& params) {
  selects << selectSql(ev, false, ev.conditions, month, filter, params);
  if (!ev.estorno) return;
  QStringList twin;
  for (const auto& c : ev.conditions)
    if (!ev.without.contains(c)) twin << swapSides(c);
  twin << ev.with;
  selects << selectSql(ev, true, twin, month, filter, params);
}

// Events before the openings come first, then the openings, then the later events. This order sets
// the order of the selects in the query text and of their parameters.
std::vector<JournalEvent> eventsA() {
  auto v = eventsABeforeOpening();
  for (auto& e : openingEvents()) v.push_back(std::move(e));
  for (auto& e : eventsAAfterOpening()) v.push_back(std::move(e));
  return v;
}

// Counts two selects for each estorno event and one otherwise, matching appendEvent. The closing
// select is not counted.
int countSelects(const std::vector<JournalEvent>& events) {
  int n = 0;
  for (const auto& e : events) n += e.estorno ? 2 : 1;
  return n;
}

// The year's closing entries: every line of a closing event, whatever its
// month, with its own event code.
QString closingSql(const EntityFilter& filter, std::vector<platform::db::Value>& params) {
  // Takes no month test and binds only the filter's parameters. A line qualifies when it has a
  // non-empty EVTCE and either has an IE of 30 or more or has IE 13 with EVTCE '393'. The word
  // 'DESCONTO' is removed from the history, which is also cut to 25 characters for events 168 and
  // 173.
  return QStringLiteral(
             "select a.EVTCE as TIPO, a.SEQ_TIRVEL as NUMERO, 'ENCERRAMENTO' as TIPO_LANC, "
             "a.DATAE as DATA, case when (a.evtce = '168') or (a.evtce = '173') "
             "then substring(replace(a.DISCRI, 'DESCONTO', '') FROM 1 FOR 25) "
             "else replace(a.DISCRI, 'DESCONTO', '') end as HISTORICO, ") +
         kLocationOrgaoUnidade +
         QStringLiteral(
             " from CONDIA_TCE a where a.SEQ_TIRVEL is not null and ((a.EVTCE is not null) and (a.EVTCE <> '')) "
             "and ((a.IE >= 30) or ((a.IE = 13) and (a.EVTCE = '393')))") +
         filter.sql(QStringLiteral("a.UG"), params);
}

// Every select writes its placeholders and pushes its values into q.params in the same pass, so
// the bound values follow the order of the joined text.
BoundQuery build(const std::vector<JournalEvent>& events, int month, const EntityFilter& filter, bool closing) {
  BoundQuery q;
  QStringList selects;
  for (const auto& ev : events) appendEvent(selects, ev, month, filter, q.params);
  if (closing) selects << closingSql(filter, q.params);
  // One "union" over every select: it takes out the repeated rows of the
  // whole result, those of a single select included, so no select sorts
  // its own rows for that (a "union all" anywhere would end that).
  q.sql = selects.join(QStringLiteral(" union ")) + QStringLiteral(" order by 2,1");
  return q;
}

}  // namespace

// Query A never takes the closing select, whatever the month.
BoundQuery buildJournalQueryA(int month, const EntityFilter& filter) {
  return build(eventsA(), month, filter, false);
}

// The closing select is added only when the month is 12, in the same union and therefore under the
// same ordering.
BoundQuery buildJournalQueryB(int month, const EntityFilter& filter) {
  return build(eventsB(), month, filter, month == 12);
}

// Builds the event list again just to count it; the result matches the selects of the built query,
// not counting the closing one.
int journalBranchCountA() { return countSelects(eventsA()); }
int journalBranchCountB() { return countSelects(eventsB()); }

}  // namespace xmlgen
