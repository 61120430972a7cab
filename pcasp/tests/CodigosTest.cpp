// The state order, the per-state tables and the two code values.
#include <gtest/gtest.h>

#include "pcasp/Codigos.h"
#include "pcasp/colsets/ContaCorrente.h"
#include "pcasp/filters/FiltrosPCASP.h"
#include "pcasp/tests/AcessoFalso.h"
#include "platform/Errors.h"

namespace pcasp {
namespace {

// Checks the fixed order of the state codes and their lookups, the per-state suffix and
// revenue-code lengths for each era, how TCatec splits an expense code and writes it dotted or as
// a state key, and how TCodre cuts a revenue code to the length the state and year allow. The last
// test pins the one rule every reader uses to turn the fiscal year text into a number. Each case
// table runs under SCOPED_TRACE, so a failure names its input.
TEST(EstadosTest, FixedOrderWithRAFirst) {
  const QStringList ordem = {"RA", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                             "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
  // Asserting the size first keeps the loop from indexing past the list if kQuantidadeUF changes.
  ASSERT_EQ(ordem.size(), kQuantidadeUF);
  for (int i = 0; i < kQuantidadeUF; ++i) {
    // Round trip both ways: index to code, and code in upper or lower case back to the same index.
    EXPECT_EQ(SiglaUF(TPCASPUF(i)), ordem[i]);
    EXPECT_EQ(IndiceUF(ordem[i]), TPCASPUF(i));
    EXPECT_EQ(IndiceUF(ordem[i].toLower()), TPCASPUF(i));
  }
  EXPECT_EQ(IndiceUF("RA"), TPCASPUF::UfRA);
  // IndiceUF returns an optional. Dereferencing it gives the enum, whose value is the position in
  // the list above: RS is 22, SP 25, TO 26. Mixed case such as "To" is accepted too.
  EXPECT_EQ(int(*IndiceUF("rs")), 22);
  EXPECT_EQ(int(*IndiceUF("SP")), 25);
  EXPECT_EQ(int(*IndiceUF("To")), 26);
  // Only exact two-letter codes match. Empty text, unknown codes, one or three letters and a
  // leading blank all give an empty optional.
  for (const char* fora : {"", "ZZ", "BR", "R", "RSX", " RS"}) EXPECT_FALSE(IndiceUF(fora)) << fora;
}

TEST(EstadosTest, PerStateTables) {
  struct Caso {
    const char* uf;
    const char* sufixo;
    int ate2017, em2018, desde2019;
  };
  // Every state whose entries differ from the common "00", 8, 8, 8, and two
  // that don't.
  const Caso casos[] = {
      {"RA", "00", 8, 10, 10},       {"AL", "00000000", 16, 14, 14}, {"BA", "00", 8, 12, 12},
      {"CE", "00", 8, 10, 10},       {"MT", "0000", 10, 14, 14},     {"PA", "0000", 10, 10, 10},
      {"PR", "0000", 12, 14, 14},    {"RN", "00", 8, 10, 10},        {"RO", "000000", 14, 14, 14},
      {"RS", "000000", 14, 14, 14},  {"SP", "00", 8, 8, 10},         {"TO", "00000000", 16, 16, 16},
      {"GO", "00", 8, 8, 8},         {"SC", "00", 8, 8, 8},
  };
  // A state's suffix and its three era lengths change independently. SP keeps 8 through 2018 and
  // reaches 10 only from 2019, while AL drops from 16 to 14.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.uf);
    const auto uf = IndiceUF(c.uf);
    EXPECT_EQ(SufixoSubdesdobro(uf), c.sufixo);
    EXPECT_EQ(TamanhoCodre(EraReceita::Ate2017, uf), c.ate2017);
    EXPECT_EQ(TamanhoCodre(EraReceita::Em2018, uf), c.em2018);
    EXPECT_EQ(TamanhoCodre(EraReceita::Desde2019, uf), c.desde2019);
  }
  // With no state there is neither a suffix nor a revenue length; no default is substituted.
  EXPECT_EQ(SufixoSubdesdobro(std::nullopt), QString());
  EXPECT_EQ(TamanhoCodre(EraReceita::Desde2019, std::nullopt), std::nullopt);
  EXPECT_EQ(EraDoAno(2017), EraReceita::Ate2017);
  EXPECT_EQ(EraDoAno(2018), EraReceita::Em2018);
  EXPECT_EQ(EraDoAno(2019), EraReceita::Desde2019);
}

TEST(TCatecTest, SplitsAndWritesBothForms) {
  struct Caso {
    QString codigo;
    QStringList partes;  // Categoria .. Subdesdobro
    QString pontuado;
    QString chaveSP, chaveRS;
  };
  // The key form runs the six parts together and then adds the state's SufixoSubdesdobro, but only
  // when Subdesdobro is empty. So 3.3.90.30.01 gives 33903001 plus 00 for SP, or plus 000000 for
  // RS. Parts past the sixth are appended to Subdesdobro, so 3.3.90.30.01.02.03 carries 0203 and
  // gets no suffix.
  const Caso casos[] = {
      {"3.3.90.30.01", {"3", "3", "90", "30", "01", ""}, "3.3.90.30.01", "3390300100", "33903001000000"},
      {"3.3.90.30", {"3", "3", "90", "30", "", ""}, "3.3.90.30", "33903000", "339030000000"},
      {"3.3.90.30.01.02.03", {"3", "3", "90", "30", "01", "0203"}, "3.3.90.30.01.0203", "3390300102" "03",
       "3390300102" "03"},
      {"3.3.90.30.01.1.2", {"3", "3", "90", "30", "01", "12"}, "3.3.90.30.01.12", "339030011" "2", "339030011" "2"},
      {"3.3.90.30.01.05", {"3", "3", "90", "30", "01", "05"}, "3.3.90.30.01.05", "3390300105", "3390300105"},
      // An empty fifth part: the dotted form skips it.
      {"3.3.90.30..04", {"3", "3", "90", "30", "", "04"}, "3.3.90.30.04", "33903004", "33903004"},
      // Blanks separate parts too and are dropped around them.
      {"  3.3 .90. 30.01  ", {"3", "3", "90", "30", "01", ""}, "3.3.90.30.01", "3390300100", "33903001000000"},
      {"3 3 90 30 01", {"3", "3", "90", "30", "01", ""}, "3.3.90.30.01", "3390300100", "33903001000000"},
      // A quoted part keeps its dots; a trailing dot adds an empty part.
      {"\"3.3\".90", {"3.3", "90", "", "", "", ""}, "3.3.90..", "3.39000", "3.390000000"},
      {"3.3.", {"3", "3", "", "", "", ""}, "3.3..", "3300", "33000000"},
      {"", {"", "", "", "", "", ""}, "...", "00", "000000"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo.toStdString());
    const TCatec t(c.codigo);
    EXPECT_EQ(QStringList({t.Categoria, t.Grupo, t.Modalidade, t.Elemento, t.Desdobro, t.Subdesdobro}), c.partes);
    // The dotted form always joins the first four parts with dots, even empty ones, which is why
    // the empty code gives three dots. Desdobro and Subdesdobro are each added only when
    // non-empty.
    EXPECT_EQ(t.ToString(), c.pontuado);
    EXPECT_EQ(t.ToString(TPCASPUF::UfSP, "2024"), c.chaveSP);
    EXPECT_EQ(t.ToString(TPCASPUF::UfRS, "2024"), c.chaveRS);
  }
  const TCatec t("3.3.90.30.01");
  EXPECT_EQ(t.ToString(TPCASPUF::UfAL, "x"), "3390300100000000");  // the year is not used
  EXPECT_EQ(t.ToString(std::nullopt, "2024"), "33903001");        // no state: no suffix
}

// Text made only of blanks throws ConversionError at construction, while the empty string above
// yields six empty parts.
TEST(TCatecTest, BlankCodeIsAClearError) {
  EXPECT_THROW(TCatec("   "), platform::ConversionError);
  EXPECT_THROW(TCatec("\t"), platform::ConversionError);
}

// TCodre drops the dots and keeps at most TamanhoCodre digits for the state and the era of the
// year. For example, 1.1.1.2.50.0.1.00.00.00 is 14 digits: SP 2018 (Em2018, length 8) keeps
// 11125001, and SP 2019 (Desde2019, length 10) keeps 1112500100.
TEST(TCodreTest, CutsToTheStateLengthOfTheEra) {
  struct Caso {
    const char* uf;
    const char* ano;
    const char* codigo;
    const char* chave;
  };
  const Caso casos[] = {
      {"SP", "2018", "1.1.1.2.50.0.1.00.00.00", "11125001"},
      {"SP", "2019", "1.1.1.2.50.0.1.00.00.00", "1112500100"},
      {"SP", "2017", "1.1.1.2.50.0.1.00.00.00", "11125001"},
      {"RS", "2024", "1.1.1.2.50.0.1.00.00.00.00", "11125001000000"},
      {"AL", "2017", "1.1.1.2.50.0.1.00.00.00.00.00", "1112500100000000"},
      {"AL", "2018", "1.1.1.2.50.0.1.00.00.00.00.00", "11125001000000"},
      {"TO", "2030", "1.1.1.2", "1112"},  // shorter: whole, never filled up
      {"rs", "2024", "1.1.1.2.50.0.1.00.00.00.00", "11125001000000"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.uf) + " " + c.ano);
    EXPECT_EQ(TCodre(c.codigo).ToString(IndiceUF(c.uf), c.ano), c.chave);
  }
  // With no state the digits are not cut at all.
  EXPECT_EQ(TCodre("1.1.1.2.50.0.1.00.00.00").ToString(std::nullopt, "2024"), "11125001000000");
  // The year is converted even when the code is shorter than any length, so a bad or empty year
  // still throws.
  EXPECT_THROW(TCodre("1.1").ToString(TPCASPUF::UfSP, "20x9"), platform::ConversionError);
  EXPECT_THROW(TCodre("1.1").ToString(TPCASPUF::UfSP, ""), platform::ConversionError);
}

}  // namespace
}  // namespace pcasp

// One rule for the fiscal year wherever the engine reads it as a number:
// digits, blanks at either end ignored; a sign or anything else fails.
TEST(AnoExercicio, OneRuleForTheYearAsANumber) {
  struct Caso {
    const char* ano;
    std::optional<int> numero;
  };
  // Accepted years are ASCII digits with surrounding whitespace, and leading zeros are allowed.
  // Rejected are a sign, an inner blank, trailing letters, empty or blank text, a leading no-break
  // space, non-ASCII digits, and a value beyond the int range.
  const Caso casos[] = {
      {"2020", 2020}, {"2020 ", 2020}, {" 2020", 2020}, {"\t2020\r\n", 2020}, {"02020", 2020}, {"2015 ", 2015},
      {"+2020", std::nullopt}, {"-2020", std::nullopt}, {"20 20", std::nullopt}, {"2020a", std::nullopt},
      {"", std::nullopt}, {"   ", std::nullopt}, {"\u00A02020", std::nullopt}, {"\u0662\u0660\u0662\u0660", std::nullopt},
      {"9999999999", std::nullopt},
  };
  for (const Caso& c : casos) {
    const QString ano = QString::fromUtf8(c.ano);
    SCOPED_TRACE(c.ano);
    // The engine's conversion, the detail-account column sets and the
    // spending filters read it alike.
    const auto colunas = [&] { return pcasp::colsets::GetContaCorrente(QStringLiteral("RO"), ano, QString(), 6, QStringLiteral("A")); };
    const auto filtro = [&] {
      return pcasp::GetFiltroEnsinoSaude(QStringLiteral("MG"), ano, QStringLiteral("a"), 5, nullptr);
    };
    if (c.numero) {
      EXPECT_EQ(pcasp::AnoComoNumero(ano), *c.numero);
      EXPECT_EQ(colunas().has_value(), *c.numero >= 2017);
      // A valid year, however it is written, must give the same filter as its plain number text.
      EXPECT_EQ(filtro(), pcasp::GetFiltroEnsinoSaude(QStringLiteral("MG"), QString::number(*c.numero),
                                                      QStringLiteral("a"), 5, nullptr));
    } else {
      // All three readers throw ConversionError; none falls back to a default year.
      EXPECT_THROW(pcasp::AnoComoNumero(ano), platform::ConversionError);
      EXPECT_THROW(colunas(), platform::ConversionError);
      EXPECT_THROW(filtro(), platform::ConversionError);
    }
  }
}
