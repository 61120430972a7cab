/*
 * Checks GetContaCorrente state by state against hand-written expectations, then against a stored
 * listing of the whole answer space. Each Caso names a chart state, a year text, a type number, a
 * part and the expected outcome. confere calls the engine with the MG funding-source expression
 * and checks both the kind of answer and its value. cc gives a bare answer so that two calls can
 * be compared to each other, for reuse across types, years and states. The last tests check that
 * no two table rows answer the same arguments, and compare ListagemContaCorrente line by line with
 * the reviewed file.
 */
#include "pcasp/colsets/ContaCorrente.h"

#include <gtest/gtest.h>

#include <QFile>
#include <variant>

#include "pcasp/colsets/tools/Listagem.h"
#include "platform/Errors.h"

// Gives googletest a readable form of QString and QStringList values, so failure messages show the
// texts and key lists being compared.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }

using namespace pcasp::colsets;

namespace {

// The funding-source expression the engine holds for MG clients.
const QString kFonteMG = QStringLiteral(
    "SUBSTRING(LPAD(nullif(CONDIA_TCE.foncodigo, ''), 2, '0') from 2 for 1) || "
    "SUBSTRING(LPAD(nullif(CONDIA_TCE.vingrupo, ''), 3, '0') from 2 for 2)");
// The financial-surplus indicator expression, spelled as the answers spell it; expected texts are
// built from it so a change to it shows up in every affected case.
const QString kIndicador = QStringLiteral("COALESCE(CONDIA_TCE.ISF, CONPLA_TCE.IDENTIFICADOR_SUP_FINAN)");

// Nada means no answer is expected (std::nullopt) and Erro means platform::ConversionError is
// expected; an empty QString is a real answer, distinct from Nada.
struct Nada {};
struct Erro {};
using Esperado = std::variant<Nada, Erro, QStringList, QString>;

// C strings, so a case table stays compact; they become QString at the call to GetContaCorrente.
struct Caso {
  const char* uf;
  const char* ano;
  int tipo;
  const char* parte;
  Esperado esperado;
};

// Label for SCOPED_TRACE, for example: RO 'ano' tipo 6 parte 'A'.
std::string descreve(const Caso& c) {
  return std::string(c.uf) + " '" + c.ano + "' tipo " + std::to_string(c.tipo) + " parte '" + c.parte + "'";
}

// An Erro case only checks the throw and returns, since there is no result to inspect. Otherwise
// the answer kind is asserted before its value, so a text where keys were expected fails as a type
// mismatch and does not compare a converted value.
void confere(const Caso& c) {
  SCOPED_TRACE(descreve(c));
  if (std::holds_alternative<Erro>(c.esperado)) {
    EXPECT_THROW(GetContaCorrente(c.uf, c.ano, kFonteMG, c.tipo, c.parte), platform::ConversionError);
    return;
  }
  const auto r = GetContaCorrente(c.uf, c.ano, kFonteMG, c.tipo, c.parte);
  if (std::holds_alternative<Nada>(c.esperado)) {
    EXPECT_FALSE(r.has_value());
  } else if (const auto* chaves = std::get_if<QStringList>(&c.esperado)) {
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->typeId(), QMetaType::QStringList);
    EXPECT_EQ(r->toStringList(), *chaves);
  } else {
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->typeId(), QMetaType::QString);
    EXPECT_EQ(r->toString(), std::get<QString>(c.esperado));
  }
}

// Comparing two optionals compares presence first, then the QVariant values, so EXPECT_EQ between
// two cc calls also holds when both answer nothing.
std::optional<QVariant> cc(const char* uf, const char* ano, int tipo, const char* parte) {
  return GetContaCorrente(uf, ano, kFonteMG, tipo, parte);
}

}  // namespace

// Types include 0, negatives and the int extremes, so the default set must answer whatever the
// type number is. Parts are compared exactly: "TCES" and lower-case "a" get no answer.
TEST(ContaCorrente, DefaultSetForEveryStateWithoutATableAndEveryType) {
  const QString s = QStringLiteral(
      "CONDIA_TCE.UG,CONDIA_TCE.BALCO, COALESCE(CONDIA_TCE.ISF, CONPLA_TCE.IDENTIFICADOR_SUP_FINAN) AS ISF ");
  const QString g = QStringLiteral(
      "CONDIA_TCE.UG||CONDIA_TCE.BALCO||COALESCE(CONDIA_TCE.ISF, CONPLA_TCE.IDENTIFICADOR_SUP_FINAN)");
  const QStringList chaves = {"UG", "BALCO", "ISF"};
  // The state codes are compared exactly: lower-case codes of states with a
  // table of their own get the default set too.
  for (const char* uf : {"AL", "TO", "MA", "", "rr", "sp", "Sp"}) {
    for (int tipo : {0, 1, 37, 999, -5, INT_MIN, INT_MAX}) {
      confere({uf, "2019", tipo, "A", chaves});
      confere({uf, "2019", tipo, "S", s});
      confere({uf, "2019", tipo, "G", g});
      confere({uf, "2019", tipo, "TCES", Nada{}});
      confere({uf, "2019", tipo, "a", Nada{}});
    }
    // The default set never reads the year.
    confere({uf, "ano", 3, "G", g});
  }
}

// SP has its own table, so it must not fall back to the default set: type 0 answers "S" but not
// "G", and types 37 and -1 answer nothing.
TEST(ContaCorrente, TheDefaultChartStateSPHasItsOwnTableNotTheDefaultSet) {
  confere({"SP", "2019", 0, "S",
           QStringLiteral("CONDIA_TCE.UG, CONDIA_TCE.BALCO, %1 AS ISF").arg(kIndicador)});
  confere({"SP", "2019", 0, "G", Nada{}});
  confere({"SP", "2019", 37, "A", Nada{}});
  confere({"SP", "2019", -1, "A", Nada{}});
}

// Type 0 answers "S" and "G" with an empty text, which is a present answer and differs from Nada.
// Parts are matched exactly: lower case, the empty part and "TCES" answer nothing.
TEST(ContaCorrente, EdgeCasesOfTheProgramsOwnStateRA) {
  const Caso casos[] = {
      {"RA", "2019", 0, "A", QStringList{"UG", "BALCO"}},
      {"RA", "2019", 0, "S", QString("")},
      {"RA", "2019", 0, "G", QString("")},
      {"RA", "2019", 10, "A", Nada{}},
      {"RA", "2019", -1, "S", Nada{}},
      {"RA", "2019", 1, "a", Nada{}},
      {"RA", "2019", 1, "s", Nada{}},
      {"RA", "2019", 1, "", Nada{}},
      {"RA", "2019", 1, "TCES", Nada{}},
      {"RA", "2019", 1, "S", QString("CONDIA_TCE.UG,CONDIA_TCE.BALCO,CONDIA_TCE.FORN_TIPO, CONDIA_TCE.FORN_IDENT")},
      {"RA", "2019", 1, "G", QString("CONDIA_TCE.UG,CONDIA_TCE.BALCO,CONDIA_TCE.FORN_TIPO, CONDIA_TCE.FORN_IDENT")},
      {"RA", "2019", 6, "S",
       QString("CONDIA_TCE.UG,CONDIA_TCE.BALCO,CONDIA_TCE.FONGRUPO, CONDIA_TCE.VINGRUPO, CONDIA_TCE.VINCODIGO ")},
      // No year test: a year that is not a number answers normally.
      {"RA", "ano", 2, "A", QStringList{"UG", "BALCO", "CODRE"}},
  };
  // Run every case above through confere.
  for (const Caso& c : casos) confere(c);
  // Types 4 and 7, and types 8 and 9, must give identical answers for every part.
  for (const char* parte : {"A", "S", "G"}) {
    EXPECT_EQ(cc("RA", "2019", 4, parte), cc("RA", "2019", 7, parte)) << parte;
    EXPECT_EQ(cc("RA", "2019", 8, parte), cc("RA", "2019", 9, parte)) << parte;
  }
  // Trailing blanks are part of the stored texts and are checked one way or the other, so trimming
  // a text changes an answer.
  EXPECT_TRUE(cc("RA", "2019", 3, "S")->toString().endsWith(' '));
  EXPECT_FALSE(cc("RA", "2019", 8, "S")->toString().endsWith(' '));
}

// AM types 6 and 33 select or group a column from outside CONDIA_TCE. In the select text it keeps
// its "AS" name; in the group text it is written bare.
TEST(ContaCorrente, AMSelectsFewerColumnsThanItsKeysAndGroupsByTheSameItems) {
  const Caso casos[] = {
      {"AM", "2019", 0, "G", Nada{}},
      {"AM", "2019", 1, "A", QStringList{"UG", "CODLO", "FONCODIGO"}},
      {"AM", "2019", 2, "A", QStringList{"FONCODIGO", "BANCO", "AGENCIA", "CONTA"}},
      {"AM", "2019", 34, "A", Nada{}},
      {"AM", "2019", 6, "S",
       QString("CONDIA_TCE.UG, CONDIA_TCE.FORN_IDENT, CONDIA_TCE.FORN_TIPO, DESFOR.NOME AS DESFOR_NOME, "
               "CONDIA_TCE.CODIF")},
      {"AM", "2019", 6, "G",
       QString("CONDIA_TCE.UG, CONDIA_TCE.FORN_IDENT, CONDIA_TCE.FORN_TIPO, DESFOR.NOME, CONDIA_TCE.CODIF")},
      {"AM", "ano", 33, "G", QString("CONDIA_TCE.UG, CONDIA_TCE.CDPROGRAMA, CONDIA_TCE.CDPROJATIV, CONDIA_TCE.CDACAO")},
  };
  for (const Caso& c : casos) confere(c);
  // The select text of AM type 19 starts with a blank, and that blank is checked.
  EXPECT_TRUE(cc("AM", "2019", 19, "S")->toString().startsWith(" CONDIA_TCE.UG, CONDIA_TCE.FONCODIGO"));
}

// A "TCES" text is the select items plus the funding-source expression named " AS FONTERECURSO "
// with a trailing blank. "TCEG" has the same items without the name. Type 5, and type 0 for "G"
// and "TCES", answer nothing.
TEST(ContaCorrente, MGCourtVariantsPasteTheFundingSourceExpression) {
  const Caso casos[] = {
      {"MG", "2019", 5, "A", Nada{}},
      {"MG", "2019", 5, "TCES", Nada{}},
      {"MG", "2019", 0, "G", Nada{}},
      {"MG", "2019", 0, "TCES", Nada{}},
      {"MG", "2019", 12, "TCES",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.CODRE, ") + kFonteMG + " AS FONTERECURSO "},
      {"MG", "2019", 12, "TCEG", QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.CODRE, ") + kFonteMG},
      {"MG", "2019", 11, "TCEG",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.CDCATEC, TABUNIDADE.CODTCE, CONDIA_TCE.CDFUNCAO, "
               "CONDIA_TCE.CDSUBFUNCAO, CONDIA_TCE.CDPROGRAMA, CONDIA_TCE.CDPROJATIV, CONDIA_TCE.CDACAO, ") +
           kFonteMG},
      {"MG", "2019", 27, "TCEG",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.CODLO, ") + kFonteMG + ", " + kIndicador},
      {"MG", "2019", 16, "TCEG", QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, ") + kIndicador + ", " + kFonteMG},
  };
  // Run every case above through confere.
  for (const Caso& c : casos) confere(c);
  // Sets without funding-source columns answer the plain texts.
  for (int tipo : {13, 15, 19, 22, 23, 24, 25, 26}) {
    EXPECT_EQ(cc("MG", "2019", tipo, "TCES"), cc("MG", "2019", tipo, "S")) << tipo;
    EXPECT_EQ(cc("MG", "2019", tipo, "TCEG"), cc("MG", "2019", tipo, "G")) << tipo;
  }
  // The expression is pasted as it is, whatever it holds.
  EXPECT_EQ(GetContaCorrente("MG", "2019", " a.b || {FONTE} ", 18, "TCEG")->toString(),
            QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO,  a.b || {FONTE} "));
}

// The year picks RO's table before the type is looked up. 'ano' therefore raises even for type 99
// and for the unknown part "x". Types move between eras: keys of type 3 in 2016 reappear as type 6
// in 2017, and type 6 is absent in 2016.
TEST(ContaCorrente, ROChoosesItsTableByTheYearBeforeTheType) {
  const Caso casos[] = {
      {"RO", "2016", 6, "A", Nada{}},
      {"RO", "2017", 6, "A", QStringList{"UG", "BALCO", "FORN_TIPO", "FORN_IDENT", "ISF"}},
      {"RO", "2016", 3, "A", QStringList{"UG", "BALCO", "FORN_TIPO", "FORN_IDENT", "ISF"}},
      {"RO", "2017", 5, "A", Nada{}},
      {"RO", "2017", 1, "G", Nada{}},
      {"RO", "ano", 6, "A", Erro{}},
      {"RO", "ano", 99, "A", Erro{}},
      {"RO", "ano", 0, "x", Erro{}},
      {"RO", "2016", 1, "S",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.FONGRUPO, COALESCE(CONDIA_TCE.FONCODIGO,'00')AS "
               "FONCODIGO, COALESCE(CONDIA_TCE.FONRO,0)AS FONRO, CONDIA_TCE.VINGRUPO, CONDIA_TCE.VINCODIGO, ") +
           kIndicador + " AS ISF"},
  };
  // Run every case above through confere.
  for (const Caso& c : casos) confere(c);
  // In 2017, types 0 and 1 share a select text; type 13 in 2017 has the keys of type 1 in 2016.
  EXPECT_EQ(cc("RO", "2017", 0, "S"), cc("RO", "2017", 1, "S"));
  EXPECT_EQ(cc("RO", "2017", 13, "A"), cc("RO", "2016", 1, "A"));
}

// The PA keys are pinned exactly, including two empty names, though the select text of type 7
// holds only three columns. Type 0 reads no year, so 'ano' still answers.
TEST(ContaCorrente, PAKeepsItsOddKeys) {
  confere({"PA", "2019", 16, "A", Nada{}});
  confere({"PA", "2019", 7, "A", QStringList{"UG", "BALCO", "FORN_TIPO", "FORN_IDENT", "", ""}});
  confere({"PA", "2019", 7, "S", QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.FORN_IDENT")});
  confere({"PA", "2019", 1, "G", Nada{}});
  confere({"PA", "ano", 0, "A", QStringList{"UG", "BALCO", "EVTCE", "HISTOTCE"}});
  // The select text of type 4 contains this composed column; only this substring is checked.
  EXPECT_TRUE(cc("PA", "2019", 4, "S")->toString().contains(
      "CONDIA_TCE.CDCATEC||'.'||COALESCE(CONDIA_TCE.SUBDESDOBRO, '00') AS CDCATEC"));
}

// PB reads the year only for the group text of types 4 to 6. With 'ano', "A" and "S" of type 4
// still answer and "G" raises, while "TCES" answers nothing without raising, since PB has no such
// part.
TEST(ContaCorrente, PBGroupsByOneExpressionThatChangesIn2017) {
  const Caso casos[] = {
      {"PB", "2019", 0, "G", QString("'Sem conta corrente'")},
      {"PB", "2016", 4, "G", QString("REPLACE(CONDIA_TCE.CODRE,'.','') ")},
      {"PB", "2016", 5, "G",
       QString("RIGHT('0000000000000'||CONDIA_TCE.CONTA,13)||COALESCE(CONDIA_TCE.ISF, "
               "CONPLA_TCE.IDENTIFICADOR_SUP_FINAN) ")},
      {"PB", "2019", 4, "S",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.CODRE, VINCODIGO.VINCODIGO_TCE")},
      // The year is read only for the group text of types 4 to 6.
      {"PB", "ano", 4, "A", QStringList{"UG", "BALCO", "CODRE", "VINCODIGO_TCE"}},
      {"PB", "ano", 4, "S", QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.CODRE, VINCODIGO.VINCODIGO_TCE")},
      {"PB", "ano", 4, "G", Erro{}},
      {"PB", "ano", 4, "TCES", Nada{}},
      {"PB", "ano", 3, "G", QString("COALESCE(VINCODIGO.VINCODIGO_TCE, '00')")},
      {"PB", "2019", 11, "A", Nada{}},
  };
  // Run every case above through confere.
  for (const Caso& c : casos) confere(c);
  // The 2017 era is checked only by the start and end of the group texts of types 5 and 4.
  EXPECT_TRUE(cc("PB", "2017", 5, "G")->toString().startsWith("DESCON.BANCO||"));
  EXPECT_TRUE(cc("PB", "2017", 4, "G")->toString().endsWith("VINCODIGO.VINCODIGO_TCE || VINCODIGO.VINCODIGO_TCE"));
}

// PI changes eras between 2015 and 2016; type 11 gains NUMLIQ. Types 11, 15 and 16 convert the
// year before the part is looked up, so even "TCES" raises for 'ano'. Type 12 reads no year.
TEST(ContaCorrente, PIErasAndGroupTexts) {
  const Caso casos[] = {
      {"PI", "2019", 0, "G", Nada{}},
      {"PI", "2019", 22, "A", Nada{}},
      {"PI", "2015", 11, "S",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.CODLO, CONDIA_TCE.UO, CONDIA_TCE.DATA_XML, "
               "CONDIA_TCE.NDOC")},
      {"PI", "2016", 11, "S",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.CODLO, CONDIA_TCE.UO, CONDIA_TCE.DATA_XML, "
               "CONDIA_TCE.NDOC, CONDIA_TCE.NUMLIQ")},
      {"PI", "2019", 1, "G",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.FONRO, CAST(COALESCE(CONDIA_TCE.FONGRUPO,0) AS INTEGER), ") +
           kIndicador + ", CONDIA_TCE.IE"},
      // Types 11, 15 and 16 read the year before the part.
      {"PI", "ano", 11, "TCES", Erro{}},
      {"PI", "ano", 16, "A", Erro{}},
      {"PI", "ano", 12, "A", QStringList{"UG",       "BALCO",     "CODLO",   "UO",        "NDOC",       "ANO_DOC",
                                         "ORDPGSEQ", "FONRO",     "FONGRUPO", "VINGRUPO", "VINCODIGO",  "DATA_XML",
                                         "BANCO",    "AGENCIA",   "DVAGENCIA", "CONTA_XML", "DVCONTA_XML",
                                         "CONTA_TIPO", "FORN_IDENT", "NUMLIQ", "CONTA"}},
  };
  // Run every case above through confere.
  for (const Caso& c : casos) confere(c);
  // Type 16 grows from 14 to 19 keys at the 2016 boundary.
  EXPECT_EQ(cc("PI", "2015", 16, "A")->toStringList().size(), 14);
  EXPECT_EQ(cc("PI", "2016", 16, "A")->toStringList().size(), 19);
  EXPECT_TRUE(cc("PI", "2019", 2, "G")->toString().contains(
      "CASE   WHEN SUBSTRING(CONDIA_TCE.BALCO FROM 1 FOR 9) = '111110100' THEN '0'   ELSE CONDIA_TCE.CONTA_TIPO "
      "END, "));
  // The private table of PI answers the same.
  EXPECT_EQ(GetContaCorrentePI("2016", 11, "S"), cc("PI", "2016", 11, "S"));
}

// PE group texts switch at different years per type: type 3 between 2014, 2016 and 2018, and type
// 7 between 2014 and 2015. The year is read only once a row answering the part is found: with
// 'ano', "G" of type 2 raises but "TCEG" answers nothing.
TEST(ContaCorrente, PEGroupTextsByYear) {
  const Caso casos[] = {
      {"PE", "2014", 3, "G", QString("REPLACE((RIGHT(CONDIA_TCE.CODRE||'000',11)|| VINCODIGO.VINCODIGO_TCE), '.', '')")},
      {"PE", "2016", 3, "G",
       QString("REPLACE((RIGHT(CONDIA_TCE.CODRE||'000',11)||(CONDIA_TCE.VINGRUPO||CONDIA_TCE.VINCODIGO)), '.', '')")},
      {"PE", "2018", 3, "G",
       QString("REPLACE((RIGHT(substring(CONDIA_TCE.CODRE from 1 for 8)||'000',11)||(CONDIA_TCE.VINGRUPO||"
               "CONDIA_TCE.VINCODIGO)), '.', '')")},
      {"PE", "2014", 7, "G", QString("VINCODIGO.VINCODIGO_TCE ")},
      {"PE", "2015", 7, "G", QString("(CONDIA_TCE.VINGRUPO||CONDIA_TCE.VINCODIGO) ")},
      {"PE", "ano", 1, "G",
       QString("CASE   WHEN coalesce(CONDIA_TCE.ISF, CONPLA_TCE.IDENTIFICADOR_SUP_FINAN) = 'F' THEN '1'   WHEN "
               "coalesce(CONDIA_TCE.ISF, CONPLA_TCE.IDENTIFICADOR_SUP_FINAN) = 'P' THEN '2' ELSE '99' END")},
      {"PE", "ano", 2, "A", QStringList{"UG", "BALCO", "CDFUNCAO", "CDSUBFUNCAO", "CDCATEC", "VINGRUPO", "VINCODIGO"}},
      {"PE", "ano", 2, "G", Erro{}},
      {"PE", "ano", 2, "TCEG", Nada{}},
      {"PE", "2019", 8, "A", Nada{}},
  };
  // Run every case above through confere.
  for (const Caso& c : casos) confere(c);
  EXPECT_TRUE(cc("PE", "2019", 0, "G")->toString().endsWith("END  AS ISF "));
  // The PE table answers nothing while the chart state is not "PE", even for arguments it would
  // answer as PE.
  EXPECT_FALSE(GetContaCorrentePE("PI", "2019", 0, "A").has_value());
  EXPECT_EQ(GetContaCorrentePE("PE", "2016", 3, "G"), cc("PE", "2016", 3, "G"));
}

// MT compares the year as text: only "2015" exactly picks the 2015 rows. "2015 " and 'ano' fall to
// the other era and raise nothing. Type 28 exists in every year except 2015.
TEST(ContaCorrente, MTComparesTheYearAsText) {
  const Caso casos[] = {
      {"MT", "2015", 28, "A", Nada{}},
      {"MT", "2014", 28, "A", QStringList{"UG", "BALCO", "CODDIVIDA_FUNDADA", "PROCESSO"}},
      {"MT", "2016", 28, "A", QStringList{"UG", "BALCO", "CODDIVIDA_FUNDADA", "PROCESSO"}},
      // A year text with a trailing blank, or no number at all, is another year.
      {"MT", "2015 ", 28, "A", QStringList{"UG", "BALCO", "CODDIVIDA_FUNDADA", "PROCESSO"}},
      {"MT", "ano", 28, "A", QStringList{"UG", "BALCO", "CODDIVIDA_FUNDADA", "PROCESSO"}},
      {"MT", "2015", 3, "S", QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.FORN_IDENT")},
      {"MT", "2016", 3, "S",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.FORN_TIPO, CONDIA_TCE.FORN_IDENT")},
      {"MT", "2016", 3, "G", Nada{}},
      {"MT", "2016", 6, "S",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.FONINDUSO, CONDIA_TCE.FONGRUPO, CONDIA_TCE.FONCODIGO, "
               "CONDIA_TCE.FONRO, ORGAORECEBEDOR, ORGAOCONCESSOR, CONDIA_TCE.FORN_TIPO, CONDIA_TCE.FORN_IDENT")},
  };
  // Run every case above through confere.
  for (const Caso& c : casos) confere(c);
  // These type numbers answer nothing in 2016; they stay checked so that any gap in the type range
  // is deliberate.
  for (int tipo : {35, 36, 38, 39, 45, 46, 51, 52, 53, 54, 62}) confere({"MT", "2016", tipo, "A", Nada{}});
  EXPECT_TRUE(cc("MT", "2016", 24, "S")->toString().contains("COALESCE(CONDIA_TCE.SUBDESDOBRO, '00'), "));
  // In 2015, MT type 10 reuses the keys that type 7 has in 2016.
  EXPECT_EQ(GetContaCorrenteMT("2015", 10, "A"), cc("MT", "2016", 7, "A"));
}

// RR reads the year only after a row answering the part is found: with 'ano', "TCES" gives no
// answer while "A" raises. Type 2 has no year test at all. The keys of types 10 and 13 are pinned
// exactly as the table holds them.
TEST(ContaCorrente, RRReadsTheYearOnlyOnceThePartIsFound) {
  const Caso casos[] = {
      {"RR", "2019", 0, "G", Nada{}},
      {"RR", "2018", 1, "A", QStringList{"UG", "BALCO", "FONGRUPO", "ISF"}},
      {"RR", "2019", 1, "A", QStringList{"UG", "BALCO", "FONINDUSO", "FONGRUPO", "FONRO", "ISF"}},
      {"RR", "ano", 1, "TCES", Nada{}},
      {"RR", "ano", 1, "A", Erro{}},
      {"RR", "ano", 2, "A",
       QStringList{"UG", "BALCO", "BANCO", "AGENCIA", "DVAGENCIA", "CONTA_XML", "DVCONTA_XML", "CONTA_TIPO", "ISF"}},
      {"RR", "2019", 13, "A",
       QStringList{"UG", "BALCO", "CODLO", "UO", "DTREF", "ANO_DOC", "NDOC", "CONDIA_TCE.NDOC_TIPO"}},
      {"RR", "2019", 10, "A", QStringList{"UG", "BALCO", "CODLO", "UO", "DATA_XML", "ANO_DOC", "NDOC", "ANO_DOC"}},
      {"RR", "2018", 1, "S",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CAST(COALESCE(NULLIF(FONGRUPO.FONGRUPOTCE, ''), "
               "NULLIF(FONGRUPO.FONGRUPO, ''), 0) AS INTEGER) AS FONGRUPO, ") +
           kIndicador + " AS ISF"},
      {"RR", "2018", 1, "G",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CAST(COALESCE(NULLIF(FONGRUPO.FONGRUPOTCE, ''), "
               "NULLIF(FONGRUPO.FONGRUPO, ''), 0) AS INTEGER), ") +
           kIndicador},
      {"RR", "2019", 22, "A", Nada{}},
  };
  // Run every case above through confere.
  for (const Caso& c : casos) confere(c);
  // The select text of type 13 ends with this column.
  EXPECT_TRUE(cc("RR", "2019", 13, "S")->toString().endsWith("CONDIA_TCE.NDOC_TIPO"));
}

// For SP types 2, 8, 9, 27 and 30, the era is picked before the part, so 'ano' raises even for
// part "x". Type 3 reads no year, and type 2 has no group text.
TEST(ContaCorrente, SPErasPickedBeforeThePart) {
  const Caso casos[] = {
      {"SP", "2019", 37, "A", Nada{}},
      {"SP", "2019", 30, "S",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.ORGAORECEBEDOR")},
      {"SP", "2020", 30, "S",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.ORGAORECEBEDOR, CONDIA_TCE.BALCOC, "
               "CONDIA_TCE.NATCONTRAPARTIDA, CONDIA_TCE.DATA_XML")},
      {"SP", "2020", 30, "A", QStringList{"UG", "BALCO", "ORGAORECEBEDOR", "BALCOC", "DATA_XML"}},
      // The year of types 2, 8, 9, 27 and 30 is read before the part.
      {"SP", "ano", 2, "G", Erro{}},
      {"SP", "ano", 30, "x", Erro{}},
      {"SP", "ano", 3, "A", QStringList{"UG", "BALCO", "FORN_TIPO", "FORN_IDENT"}},
      {"SP", "2019", 2, "G", Nada{}},
  };
  // Run every case above through confere.
  for (const Caso& c : casos) confere(c);
  // Era boundaries are checked by their effect: type 2 changes between 2017 and 2018, type 8
  // between 2013 and 2014, and types 9, 27 and 30 between 2019 and 2020.
  EXPECT_EQ(cc("SP", "2017", 2, "A")->toStringList().size(), 7);
  EXPECT_EQ(cc("SP", "2018", 2, "A")->toStringList().size(), 10);
  EXPECT_NE(cc("SP", "2013", 8, "A"), cc("SP", "2014", 8, "A"));
  EXPECT_NE(cc("SP", "2019", 9, "A"), cc("SP", "2020", 9, "A"));
  EXPECT_NE(cc("SP", "2019", 27, "S"), cc("SP", "2020", 27, "S"));
  const QStringList nove = cc("SP", "2020", 9, "A")->toStringList();
  EXPECT_EQ(nove.mid(nove.size() - 4), (QStringList{"CONVENIO_TIPO", "CONTRATO_TIPO", "FORN_TIPO", "FORN_IDENT"}));
}

// BA answers type 99 from its own row and reuses SP rows for other types. The eras change at 2016,
// and the year is converted before the type, so 'ano' raises even for type 50. Type 26 and, in
// 2015, type 9 answer nothing.
TEST(ContaCorrente, BAReusesSPSets) {
  const Caso casos[] = {
      {"BA", "2015", 26, "A", Nada{}},
      {"BA", "2015", 9, "A", Nada{}},
      {"BA", "2015", 99, "A", QStringList{"UG", "BALCO", "FICHA_DES"}},
      {"BA", "2015", 99, "S", QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.FICHA_DES")},
      {"BA", "2016", 0, "A", Nada{}},
      {"BA", "2016", 12, "A", Nada{}},
      {"BA", "2016", 9, "S", QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.FONGRUPO, CONDIA_TCE.ISF")},
      {"BA", "2016", 9, "A", QStringList{"UG", "BALCO", "FONGRUPO", "ISF"}},
      {"BA", "2016", 1, "G", Nada{}},
      {"BA", "ano", 99, "A", Erro{}},
      {"BA", "ano", 50, "A", Erro{}},
  };
  // Run every case above through confere.
  for (const Caso& c : casos) confere(c);
  for (const char* parte : {"A", "S"}) {
    // Reuse may map a BA type to a different SP type, for example BA type 18 in 2016 answers as SP
    // type 5 in 2016.
    EXPECT_EQ(cc("BA", "2015", 22, parte), cc("SP", "2015", 22, parte)) << parte;
    EXPECT_EQ(cc("BA", "2013", 8, parte), cc("SP", "2013", 8, parte)) << parte;
    EXPECT_EQ(cc("BA", "2014", 8, parte), cc("SP", "2014", 8, parte)) << parte;
    EXPECT_EQ(cc("BA", "2016", 1, parte), cc("SP", "2016", 0, parte)) << parte;
    EXPECT_EQ(cc("BA", "2016", 18, parte), cc("SP", "2016", 5, parte)) << parte;
    EXPECT_EQ(cc("BA", "2016", 7, parte), cc("SP", "2016", 3, parte)) << parte;
    EXPECT_EQ(cc("BA", "2016", 8, parte), cc("SP", "2016", 28, parte)) << parte;
    // Type 99 answers the same in 2021 as in 2015.
    EXPECT_EQ(cc("BA", "2021", 99, parte), cc("BA", "2015", 99, parte)) << parte;
    // Type 2 keeps SP's set of the years up to 2017, also in later years.
    EXPECT_EQ(cc("BA", "2020", 2, parte), cc("SP", "2017", 2, parte)) << parte;
    // The pinned year must make BA type 2 differ from SP's own answer in the same later year.
    EXPECT_NE(cc("BA", "2020", 2, parte), cc("SP", "2020", 2, parte)) << parte;
  }
}

// PR answers "G" only for types 0 and 3, and its type 0 reads no year.
TEST(ContaCorrente, PRGroupsTypes0And3Only) {
  const Caso casos[] = {
      {"PR", "2019", 1, "A", Nada{}},
      {"PR", "2019", 2, "G", Nada{}},
      {"PR", "ano", 0, "G",
       QString("CONDIA_TCE.UG, CONDIA_TCE.BALCO, CONDIA_TCE.VINGRUPO, CONDIA_TCE.VINCODIGO, ") + kIndicador},
      {"PR", "ano", 0, "A", QStringList{"UG", "BALCO", "ISF"}},
      {"PR", "2019", 15, "A", QStringList{"UG", "BALCO", "CODLO", "UO", "UE", "DATA_XML", "ANO_DOC", "NDOC"}},
  };
  for (const Caso& c : casos) confere(c);
}

// The row-overlap check must find nothing, and the states with a table are pinned in the order
// they are compared.
TEST(ContaCorrente, EveryStateTypePartAndYearIsAnsweredByOneRowAtMost) {
  EXPECT_EQ(LinhasSobrepostas(), QStringList{});
  EXPECT_EQ(EstadosComTabela(),
            (QStringList{"AM", "MG", "RO", "MT", "PA", "PB", "RA", "PI", "PE", "RR", "SP", "BA", "PR"}));
}

// The whole answer space against the reviewed listing. After a deliberate
// change, rewrite the listing with the tool and review the difference:
//   build/pcasp/colsets/lista_conta_corrente pcasp/colsets/tests/data/conta_corrente.txt
TEST(ContaCorrente, AnswerSpaceMatchesTheReviewedListing) {
  // COLSETS_TEST_DATA is a build-time directory macro; the listing text is compared as UTF-8.
  QFile f(QStringLiteral(COLSETS_TEST_DATA "/conta_corrente.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing listing " << f.fileName().toStdString();
  const QStringList esperado = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  // Both texts end with a newline, so splitting leaves an empty last element on each side and the
  // sizes still match.
  const QStringList atual = ListagemContaCorrente().split(QLatin1Char('\n'));
  // ASSERT stops at the first differing line and reports its 1-based number; a differing length is
  // caught only after all common lines agree.
  for (qsizetype i = 0; i < std::min(esperado.size(), atual.size()); ++i)
    ASSERT_EQ(atual[i], esperado[i]) << "first difference at line " << (i + 1);
  EXPECT_EQ(atual.size(), esperado.size());
}
