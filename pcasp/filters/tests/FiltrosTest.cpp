// The filters' rules that the expected files do not make plain: the alias
// check, the list handling and which engine value each answer depends on.
#include <gtest/gtest.h>

#include "pcasp/filters/FiltrosPCASP.h"
#include "pcasp/filters/InfoMSC.h"
#include "pcasp/filters/golden/GradeGolden.h"

// Lets googletest print QString values as quoted text in failure messages instead of as raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using pcasp::AliasInvalido;
using pcasp::golden::ListaMemoria;

TEST(FiltrosAlias, NoAliasOrPlainIdentifierOnly) {
  // Thirty-one characters is the longest alias accepted; the thirty-two-character one below is the
  // first refused.
  const QString maisLongo(31, QLatin1Char('a'));
  for (const QString& bom : {QString(), QStringLiteral(" "), QStringLiteral("   "), QStringLiteral("a"),
                             QStringLiteral("A"), QStringLiteral("CONDIA_TCE"), QStringLiteral("r2"),
                             QStringLiteral("x$y"), maisLongo}) {
    SCOPED_TRACE(bom.toStdString());
    EXPECT_NO_THROW(pcasp::GetFiltroRecursoLivre(QStringLiteral("RS"), bom));
    // The same alias is also checked in the carried-over position, so both alias arguments go
    // through the check.
    EXPECT_NO_THROW(pcasp::GetFiltroEnsinoSaudeDetalhado(QStringLiteral("RS"), QStringLiteral("2020"),
                                                         QStringLiteral("A"), bom, 0, nullptr));
  }
  const QString longo(32, QLatin1Char('a'));
  for (const QString& ruim : {QStringLiteral("a.b"), QStringLiteral("a b"), QStringLiteral("_a"), QStringLiteral("1a"),
                              QStringLiteral("a;--"), QStringLiteral("a) OR (1=1"), QStringLiteral("\"A\""),
                              QStringLiteral("{R}"), QStringLiteral("ação"),
                              // longer than a Firebird 3 name
                              longo, QString(63, QLatin1Char('a')),
                              // the whole text is checked: no final line feed,
                              QStringLiteral("A\n"), QStringLiteral("CONDIA_TCE\n"), QStringLiteral("a\r\n"),
                              // and only spaces make no alias: other control
                              // characters and other spaces are refused
                              QString(QChar(0)), QStringLiteral("\t"), QStringLiteral("\r"), QStringLiteral("\n"),
                              QStringLiteral("\t\n"), QStringLiteral("\x01"), QStringLiteral(" \t "),
                              QStringLiteral("\u00A0"), QStringLiteral(" \u3000 ")}) {
    SCOPED_TRACE(ruim.toStdString());
    EXPECT_THROW(pcasp::GetFiltroRecursoLivre(QStringLiteral("PR"), ruim), AliasInvalido);
    // Item 9 with a null list still raises, because the alias is refused before the item is looked
    // at.
    EXPECT_THROW(pcasp::GetFiltroEnsinoSaude(QStringLiteral("PR"), QStringLiteral("2020"), ruim, 9, nullptr),
                 AliasInvalido);
    EXPECT_THROW(pcasp::GetFiltroEnsinoSaudeDetalhado(QStringLiteral("PR"), QStringLiteral("2020"), QStringLiteral("A"),
                                                      ruim, 0, nullptr),
                 AliasInvalido);
  }
}

// The client's state is compared as held: only "RS" and "SP" themselves
// have spending items of their own, only the states' codes themselves have a
// free-resource predicate; "rs" or " RS " are any other state.
TEST(FiltrosEstado, TheStateIsComparedAsHeld) {
  const QString a = QStringLiteral("a");
  auto item4 = [&](const QString& uf) { return pcasp::GetFiltroEnsinoSaude(uf, QStringLiteral("2020"), a, 4, nullptr); };
  auto item10 = [&](const QString& uf) {
    return pcasp::GetFiltroEnsinoSaudeDetalhado(uf, QStringLiteral("2020"), a, QStringLiteral("r"), 10, nullptr);
  };
  auto livre = [&](const QString& uf) { return pcasp::GetFiltroRecursoLivre(uf, a); };
  const QString outro = QStringLiteral("MG");
  // These inequalities must hold first, or the equalities in the loop below would prove nothing.
  ASSERT_NE(item4(QStringLiteral("RS")), item4(outro));
  ASSERT_NE(item4(QStringLiteral("SP")), item4(outro));
  ASSERT_NE(item10(QStringLiteral("RS")), item10(outro));
  ASSERT_NE(item10(QStringLiteral("SP")), item10(outro));
  for (const QString& uf : {QStringLiteral("rs"), QStringLiteral(" RS"), QStringLiteral("RS "), QStringLiteral("Sp"),
                            QStringLiteral("sp "), QStringLiteral("\tSP")}) {
    SCOPED_TRACE(uf.toStdString());
    EXPECT_EQ(item4(uf), item4(outro));
    EXPECT_EQ(item10(uf), item10(outro));
    // A state code that is not exactly as held gets no free-resource predicate at all.
    EXPECT_EQ(livre(uf), QString());
  }
  EXPECT_FALSE(livre(QStringLiteral("RS")).isEmpty());
  EXPECT_FALSE(livre(QStringLiteral("SP")).isEmpty());
}

TEST(FiltrosLista, FillReplacesTheCaptionsAndCombineWalksTheTickedOnes) {
  ListaMemoria lista;
  lista.Itens = QStringList{QStringLiteral("x"), QStringLiteral("y")};
  lista.Marcados = {1};
  // Fill answers with empty text, replaces the stale captions with the standard ones and clears
  // the ticks, which the next two checks confirm.
  EXPECT_EQ(pcasp::GetFiltroEnsinoSaude(QStringLiteral("SP"), QStringLiteral("2020"), QStringLiteral("a"), 9, &lista),
            QString());
  EXPECT_EQ(lista.Itens, pcasp::ItensEnsinoSaude());
  EXPECT_TRUE(lista.Marcados.isEmpty());

  // Ticked entries without a predicate of their own add nothing.
  lista.Itens << QStringLiteral("extra") << QStringLiteral("more");
  // Positions 8 and 9 are the combine and fill items themselves.
  lista.Marcados = {9, 8};
  EXPECT_EQ(pcasp::GetFiltroEnsinoSaude(QStringLiteral("SP"), QStringLiteral("2020"), QStringLiteral("a"), 8, &lista),
            QString());
  // Only 7 has a predicate here, so combining gives exactly item 7's own text.
  lista.Marcados = {7, 9};
  const QString so7 = pcasp::GetFiltroEnsinoSaude(QStringLiteral("SP"), QStringLiteral("2020"), QStringLiteral("a"), 7,
                                                  nullptr);
  EXPECT_EQ(pcasp::GetFiltroEnsinoSaude(QStringLiteral("SP"), QStringLiteral("2020"), QStringLiteral("a"), 8, &lista),
            so7);

  ListaMemoria detalhada;
  pcasp::GetFiltroEnsinoSaudeDetalhado(QStringLiteral("SP"), QStringLiteral("2020"), QStringLiteral("a"),
                                       QStringLiteral("r"), 15, &detalhada);
  // Detailed fill always writes its full caption list, 14 entries, whatever the list held before.
  ASSERT_EQ(detalhada.Count(), 14);
  EXPECT_EQ(detalhada.Itens.at(12), QStringLiteral("Saúde Vínculado(100%)"));
}

TEST(FiltrosEstado, ItemsFollowTheClientStateAndYear) {
  const QString a = QStringLiteral("a");
  auto item4 = [&](const char* uf) {
    return pcasp::GetFiltroEnsinoSaude(QString::fromLatin1(uf), QStringLiteral("2020"), a, 4, nullptr);
  };
  EXPECT_EQ(item4("RS"), QStringLiteral("((a.FONRO in (3140,3150,3160)))"));
  // SP's item 4 adds its own group test, while other states' item 4 has none, and MG and PR get
  // the same text.
  EXPECT_TRUE(item4("SP").contains(QStringLiteral("(a.VINGRUPO = '312')")));
  EXPECT_FALSE(item4("MG").contains(QStringLiteral("312")));
  EXPECT_EQ(item4("MG"), item4("PR"));

  // The account pattern of item 5 depends on the year: it has a wildcard first digit in 2019 and a
  // fixed 1 in 2020.
  EXPECT_TRUE(pcasp::GetFiltroEnsinoSaude(QStringLiteral("MG"), QStringLiteral("2019"), a, 5, nullptr)
                  .contains(QStringLiteral("'_.211%'")));
  EXPECT_TRUE(pcasp::GetFiltroEnsinoSaude(QStringLiteral("MG"), QStringLiteral("2020"), a, 5, nullptr)
                  .contains(QStringLiteral("'1.211%'")));

  const QString proprio = pcasp::GetFiltroEnsinoSaudeDetalhado(QStringLiteral("MG"), QStringLiteral("2020"), a,
                                                               QString(), 0, nullptr);
  const QString restos = pcasp::GetFiltroEnsinoSaudeDetalhado(QStringLiteral("MG"), QStringLiteral("2020"), QString(),
                                                              QStringLiteral("r"), 0, nullptr);
  const QString ambos = pcasp::GetFiltroEnsinoSaudeDetalhado(QStringLiteral("MG"), QStringLiteral("2020"), a,
                                                             QStringLiteral("r"), 0, nullptr);
  // Each answer is the item text in parentheses; both tables join with OR.
  // The carried-over text also tests the own table's BALCO, bare without
  // the alias.
  EXPECT_TRUE(restos.startsWith(QStringLiteral("(((.BALCO LIKE '3211%')")));
  // The expected combined text is built from the two single-table answers. For example, "(X)" and
  // "(Y(.BALCO...)" join as "(X OR Y(a.BALCO...)", where the bare BALCO takes the own table's
  // alias.
  EXPECT_EQ(ambos, proprio.chopped(1) + QStringLiteral(" OR ") +
                       restos.mid(1).replace(QStringLiteral("(.BALCO"), QStringLiteral("(a.BALCO")));
}

TEST(InfoMSC, OnlyTheRevenueJoinReadsTheRevenueStructure) {
  int leituras = 0;
  // Every call to the reader is counted, so the checks below show exactly when the revenue
  // structure is read.
  auto niveis = [&] { ++leituras; return 10; };
  for (int tipo = 0; tipo <= 9; ++tipo)
    for (const char* parte : {"S", "L", "G"})
      if (!(tipo == 6 && QLatin1String(parte) == QLatin1String("L")))
        pcasp::GetInfoMSC(QStringLiteral("SP"), QStringLiteral("SP"), QStringLiteral("2020"), tipo,
                          QString::fromLatin1(parte), niveis);
  // None of the other type and part pairs touched the reader.
  EXPECT_EQ(leituras, 0);
  const auto l6 = pcasp::GetInfoMSC(QStringLiteral("SP"), QStringLiteral("SP"), QStringLiteral("2020"), 6,
                                    QStringLiteral("L"), niveis);
  EXPECT_EQ(leituras, 1);
  ASSERT_TRUE(l6.has_value());
  // With 10 levels, the join cuts the revenue code to 12 characters and pads it with two zeros.
  EXPECT_TRUE(l6->toString().contains(QStringLiteral("substring(A.CODRE from 1 for 12)||'00'")));

  // PB in the revenue rules picks the deduction table; the client's own PA
  // picks the 9-level variant of the other years.
  auto juncao = [](const char* uf, const char* ufReceita, const char* ano, int n) {
    return pcasp::GetInfoMSC(QString::fromLatin1(uf), QString::fromLatin1(ufReceita), QString::fromLatin1(ano), 6,
                             QStringLiteral("L"), [n] { return n; })
        ->toString();
  };
  // Only the revenue state selects the deduction table; passing PB as the client state does not.
  EXPECT_TRUE(juncao("SP", "PB", "2019", 8).contains(QStringLiteral("RECORC_DEDUCOES")));
  EXPECT_FALSE(juncao("PB", "SP", "2019", 8).contains(QStringLiteral("RECORC_DEDUCOES")));
  // In 2021, a client state of PA changes the nine-level join, while a revenue state of PA does
  // not give the same text.
  EXPECT_NE(juncao("PA", "SP", "2021", 9), juncao("SP", "PA", "2021", 9));
  EXPECT_EQ(juncao("PA", "SP", "2019", 9), juncao("SP", "SP", "2019", 9));
}

}  // namespace
