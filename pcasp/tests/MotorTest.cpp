// The engine over a data access that records every query: construction and
// rule states per state and year, the chart use, the revenue-code structure
// and each lookup.
#include <gtest/gtest.h>

#include "pcasp/colsets/ContaCorrente.h"
#include "pcasp/filters/FiltrosPCASP.h"
#include "pcasp/filters/InfoMSC.h"
#include "pcasp/tests/AcessoFalso.h"
#include "pcasp/ChartEngine.h"

namespace pcasp {
namespace {

using testing::AcessoFalso;
using testing::Linhas;
using testing::Pacote;

// Drives TPCASP against AcessoFalso, a fake data access that logs each query in chamadas: its SQL,
// whether it went to the reference source, and its bound texts. Cria seeds the client and the
// ESTADOS_PCASP row, builds the engine, and then clears the log, so each test sees only its own
// queries. The tests pin the rule states chosen at construction, which lookups read once, read
// every time or never read, the key bound to each query, and that filters and column sets defer to
// the free functions. kSubstring is the funding-source expression MG gets when the registry-number
// match does not apply.
const QString kSubstring = QStringLiteral(
    "SUBSTRING(LPAD(nullif(CONDIA_TCE.foncodigo, ''), 2, '0') from 2 for 1) || "
    "SUBSTRING(LPAD(nullif(CONDIA_TCE.vingrupo, ''), 3, '0') from 2 for 2)");

// Keeps the fake access alive beside the engine so a test can inspect its log; operator-> lets
// m->X() reach the engine directly.
struct Motor {
  std::shared_ptr<AcessoFalso> acesso;
  std::shared_ptr<TPCASP> motor;
  TPCASP* operator->() const { return motor.get(); }
};

// An engine for a client of `estado` and `ano`, with the ESTADOS_PCASP row
// (revenue, expense, chart columns) and whatever `prepara` adds; the
// construction's queries are forgotten.
Motor Cria(const QString& estado, const QString& ano, const QString& colunas = QStringLiteral("NNN"),
           const std::function<void(AcessoFalso&)>& prepara = {}) {
  auto acesso = std::make_shared<AcessoFalso>();
  acesso->Cliente(QStringLiteral("S"));
  // A three-letter colunas gives one S/N flag per ESTADOS_PCASP column. Any other length makes the
  // fake return no row for that query.
  if (colunas.size() == 3)
    acesso->Estado(colunas.mid(0, 1), colunas.mid(1, 1), colunas.mid(2, 1));
  else
    acesso->Estado({}, {}, {}, false);
  // prepara runs before construction so that rows it seeds are visible to the constructor's reads.
  if (prepara) prepara(*acesso);
  auto motor = std::make_shared<TPCASP>(estado, ano, acesso);
  // Without this, assertions on chamadas indexes would first hit the constructor's two reads.
  acesso->Limpa();
  return {acesso, motor};
}

TEST(TPCASPTest, RuleStatesPerStateAndYear) {
  struct Caso {
    const char* estado;
    const char* ano;
    const char* colunas;  // ESTADOS_PCASP: revenue, expense, chart ("" no row)
    const char* receita;
    const char* despesa;
    const char* plano;
    bool padrao;
  };
  // An S flag moves that side to SP (SC, BA, RS). MA in 2020 stays MA even with SSS. MA before
  // 2020, and RR, PI and PB in 2013, go to SP on every side. PE in 2013 moves only the chart side.
  // With no row, every side keeps the client's state. In these cases padrao is true exactly where
  // the chart side was moved to SP; SP's own engine reports false.
  const Caso casos[] = {
      {"MA", "2020", "NNN", "MA", "MA", "MA", false},
      {"MA", "2020", "SSS", "MA", "MA", "MA", false},
      {"MA", "2019", "NNN", "SP", "SP", "SP", true},
      {"PE", "2013", "NSN", "PE", "SP", "SP", true},
      {"PE", "2014", "NSN", "PE", "SP", "PE", false},
      {"RR", "2013", "NNN", "SP", "SP", "SP", true},
      {"PI", "2013", "NNN", "SP", "SP", "SP", true},
      {"PB", "2013", "NNN", "SP", "SP", "SP", true},
      {"RR", "2014", "NNN", "RR", "RR", "RR", false},
      {"RS", "2013", "NNS", "RS", "RS", "SP", true},
      {"SC", "2024", "SSS", "SP", "SP", "SP", true},
      {"BA", "2024", "NSN", "BA", "SP", "BA", false},
      {"SP", "2024", "NNN", "SP", "SP", "SP", false},
      {"AC", "2024", "", "AC", "AC", "AC", false},
      {"RS", "2024", "", "RS", "RS", "RS", false},
      {"rs", "2024", "SSS", "SP", "SP", "SP", true},
      // A state whose rules need no year gets an engine whatever the year.
      {"RS", "ano", "NNS", "RS", "RS", "SP", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.estado) + " " + c.ano + " " + c.colunas);
    auto acesso = std::make_shared<AcessoFalso>();
    acesso->Cliente(QStringLiteral("S"));
    const QString col = QString::fromLatin1(c.colunas);
    acesso->Estado(col.mid(0, 1), col.mid(1, 1), col.mid(2, 1), !col.isEmpty());
    TPCASP motor(c.estado, c.ano, acesso);
    EXPECT_EQ(motor.GetUFReceita(), c.receita);
    EXPECT_EQ(motor.GetUFDespesa(), c.despesa);
    EXPECT_EQ(motor.GetUFPlano(), c.plano);
    EXPECT_EQ(motor.GetUtilizaPlanoPadrao(), c.padrao);
    // Construction: the chart flag, then the state's row (always read).
    ASSERT_EQ(acesso->chamadas.size(), 2u);
    EXPECT_FALSE(acesso->chamadas[0].referencia);
    EXPECT_EQ(acesso->chamadas[0].sql, "select pcasp from cadcli");
    EXPECT_TRUE(acesso->chamadas[1].referencia);
    EXPECT_TRUE(acesso->chamadas[1].sql.startsWith(
        "select UTILIZA_RECEITA_PADRAO,UTILIZA_DESPESA_PADRAO,UTILIZA_PLANO_PADRAO from ESTADOS_PCASP where uf = "));
    // The state is bound exactly as given, so lower-case rs goes to the query lower-case.
    EXPECT_EQ(acesso->chamadas[1].textos(), QStringList{c.estado});
    // None of these cases is MG, so no funding-source expression is built.
    EXPECT_EQ(motor.FiltroFonte(), QString());
  }
}

TEST(TPCASPTest, YearThatIsNotANumberFailsWhereTheRulesNeedIt) {
  // These are the states whose construction rules depend on the year, as the cases above show, so
  // a non-numeric year throws during construction.
  for (const char* estado : {"MA", "PE", "RR", "PI", "PB"}) {
    SCOPED_TRACE(estado);
    auto acesso = std::make_shared<AcessoFalso>();
    acesso->Cliente("S").Estado("N", "N", "N");
    EXPECT_THROW(TPCASP(estado, "20x0", acesso), platform::ConversionError);
  }
}

TEST(TPCASPTest, QueryFailureInTheConstructionPropagates) {
  auto acesso = std::make_shared<AcessoFalso>();
  // A null packet for the ESTADOS_PCASP query makes the fake fail it, and the error leaves the
  // constructor. A null access also throws platform::Error.
  acesso->Cliente("S").Referencia("ESTADOS_PCASP", nullptr);
  EXPECT_THROW(TPCASP("RS", "2024", acesso), platform::Error);
  EXPECT_THROW(TPCASP("RS", "2024", nullptr), platform::Error);
}

TEST(TPCASPTest, FundingSourceExpressionOfMG) {
  const QString concatenada = QStringLiteral(" CONDIA_TCE.fongrupo || CONDIA_TCE.foncodigo ");
  const QString unico = QStringLiteral("18.000.000/0001-00");
  struct Caso {
    const char* estado;
    const char* ano;
    QString cgc;
    QString definido;  // the registry-number setting
    QString filtro;
  };
  // The concatenated expression is used only for MG, only when the client's registry number equals
  // the setting, and only for years up to 2017. Otherwise MG gets kSubstring and other states get
  // nothing. An empty setting never matches, not even an empty registry number.
  const Caso casos[] = {
      {"MG", "2017", unico, unico, concatenada},
      {"MG", "2010", unico, unico, concatenada},
      {"MG", "2018", unico, unico, kSubstring},
      {"MG", "2017", "11.111.111/0001-11", unico, kSubstring},
      {"MG", "xx", "11.111.111/0001-11", unico, kSubstring},  // the year is converted only on a match
      {"MG", "2017", "", "", kSubstring},                      // no setting: never matches
      {"MG", "2017", unico, "", kSubstring},
      {"SP", "2017", unico, unico, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.estado) + " " + c.ano + " " + c.cgc.toStdString());
    auto acesso = std::make_shared<AcessoFalso>();
    acesso->Cliente("N", c.cgc).Estado("N", "N", "N");
    TPCASP motor(c.estado, c.ano, acesso, c.definido);
    EXPECT_EQ(motor.FiltroFonte(), c.filtro);
    // MG's check costs one more non-reference read than the chart-flag read every state does.
    EXPECT_EQ(acesso->Quantas(false), QLatin1String(c.estado) == QLatin1String("MG") ? 2 : 1);
  }
  auto acesso = std::make_shared<AcessoFalso>();
  acesso->Cliente("N", unico).Estado("N", "N", "N");
  // With a matching registry number the year must be converted, so xx throws here, though it did
  // not when the numbers differed.
  EXPECT_THROW(TPCASP("MG", "xx", acesso, unico), platform::ConversionError);
}

TEST(TPCASPTest, ChartUseIsReadOnce) {
  struct Caso {
    const char* estado;
    const char* ano;
    const char* pcasp;
    std::optional<QString> inicial;  // exerc_inicial (no value: no row)
    bool usa;
    int leituras;
  };
  // PA in 2014 with S answers true without reading, but with N it reads once and answers false.
  // Elsewhere the exerc_inicial row is read once, and the answer is true from that starting year
  // on: RS with a 2015 start is false in 2014 and true from 2015. A missing row counts as in use.
  const Caso casos[] = {
      {"PA", "2014", "S", QStringLiteral("2015"), true, 0},
      {"PA", "2014", "N", QStringLiteral("2015"), false, 1},
      {"PA", "2015", "S", QStringLiteral("2015"), true, 1},
      {"RS", "2014", "S", QStringLiteral("2015"), false, 1},
      {"RS", "2015", "S", QStringLiteral("2015"), true, 1},
      {"RS", "2016", "S", QStringLiteral("2015"), true, 1},
      {"RS", "2016", "S", std::nullopt, true, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.estado) + " " + c.ano + " " + c.pcasp);
    Motor m = Cria(c.estado, c.ano, "NNN", [&](AcessoFalso& a) {
      a.Cliente(c.pcasp);
      a.Referencia("exerc_inicial", c.inicial ? Pacote({"EXERC_INICIAL"}, {{*c.inicial}}) : Pacote({"EXERC_INICIAL"}));
    });
    EXPECT_EQ(m->UtilizaPCASP(), c.usa);
    // Asked twice, so the read count proves the answer is cached.
    EXPECT_EQ(m->UtilizaPCASP(), c.usa);
    EXPECT_EQ(m.acesso->Quantas(true), c.leituras);
    // No non-reference read is needed here, because the client's pcasp flag was already read at
    // construction.
    EXPECT_EQ(m.acesso->Quantas(false), 0);
    if (c.leituras) {
      // The reference read binds the client's state.
      EXPECT_EQ(m.acesso->chamadas[0].textos(), QStringList{c.estado});
    }
  }
}

TEST(TPCASPTest, FailedChartUseReadIsRetried) {
  Motor m = Cria("RS", "2016", "NNN", [](AcessoFalso& a) { a.Referencia("exerc_inicial", nullptr); });
  EXPECT_THROW(m->UtilizaPCASP(), platform::Error);
  // A failed read is not cached as an answer, so the next call reads again. With a 2017 start and
  // year 2016, that call answers false, and the answer is then kept.
  m.acesso->Referencia("exerc_inicial", Pacote({"EXERC_INICIAL"}, {{QStringLiteral("2017")}}));
  EXPECT_FALSE(m->UtilizaPCASP());
  EXPECT_FALSE(m->UtilizaPCASP());
  // Two reads in total: the failed one and the successful one.
  EXPECT_EQ(m.acesso->Quantas(true), 2);
}

TEST(TPCASPTest, StateChartUse) {
  // These seven states use the state chart in 2024; SP, SC, MG and lower-case rs do not. RS in
  // 2014 with a 2015 start, where UtilizaPCASP is false, is false here as well.
  for (const char* estado : {"PR", "TO", "RO", "MT", "AL", "RS", "PA"}) {
    EXPECT_TRUE(Cria(estado, "2024")->UtilizaPCASPEstadual()) << estado;
  }
  for (const char* estado : {"SP", "SC", "MG", "rs"}) {
    EXPECT_FALSE(Cria(estado, "2024")->UtilizaPCASPEstadual()) << estado;
  }
  Motor tarde = Cria("RS", "2014", "NNN", [](AcessoFalso& a) {
    a.Referencia("exerc_inicial", Pacote({"EXERC_INICIAL"}, {{QStringLiteral("2015")}}));
  });
  EXPECT_FALSE(tarde->UtilizaPCASPEstadual());
}

TEST(TPCASPTest, RevenueCodeStructure) {
  const QString m7 = QStringLiteral("0000\\.00\\.00\\.00;1;_");
  const QString m8n = QStringLiteral("0000\\.00\\.0\\.0\\.00;1;_");
  const QString e = QStringLiteral("\\.00");
  struct Caso {
    const char* estado;
    const char* ano;
    const char* colunas;
    bool nova;
    int niveis;
    QString mascara;
  };
  // Each mask starts from the 7-level old base or the 8-level new base, cuts its 4-character
  // ";1;_" tail, adds one \\.00 per extra level and puts the tail back. RS 2018 has 11 levels, so
  // m8n gains three. TO keeps the old structure in 2018, while the other cases switch at 2018.
  const Caso casos[] = {
      {"SP", "2018", "NNN", true, 8, m8n},
      {"SP", "2019", "NNN", true, 9, m8n.left(m8n.size() - 4) + e + ";1;_"},
      {"SC", "2019", "SSS", true, 9, m8n.left(m8n.size() - 4) + e + ";1;_"},
      {"MG", "2019", "NNN", true, 8, m8n},
      {"MA", "2020", "NNN", true, 9, m8n.left(m8n.size() - 4) + e + ";1;_"},
      {"RS", "2018", "NNN", true, 11, m8n.left(m8n.size() - 4) + e + e + e + ";1;_"},
      {"AL", "2024", "NNN", true, 11, m8n.left(m8n.size() - 4) + e + e + e + ";1;_"},
      {"BA", "2019", "NNN", true, 10, m8n.left(m8n.size() - 4) + e + e + ";1;_"},
      {"CE", "2018", "NNN", true, 9, m8n.left(m8n.size() - 4) + e + ";1;_"},
      {"TO", "2018", "NNN", false, 11, m7.left(m7.size() - 4) + e + e + e + e + ";1;_"},
      {"TO", "2019", "NNN", true, 11, m8n.left(m8n.size() - 4) + e + e + e + ";1;_"},
      {"RS", "2017", "NNN", false, 10, m7.left(m7.size() - 4) + e + e + e + ";1;_"},
      {"PR", "2017", "NNN", false, 9, m7.left(m7.size() - 4) + e + e + ";1;_"},
      {"MT", "2017", "NNN", false, 8, m7.left(m7.size() - 4) + e + ";1;_"},
      {"SP", "2017", "NNN", false, 7, m7},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.estado) + " " + c.ano);
    Motor m = Cria(c.estado, c.ano, c.colunas);
    EXPECT_EQ(m->UtilizaNovaNaturezaReceita(), c.nova);
    EXPECT_EQ(m->GetNiveisReceita(), c.niveis);
    EXPECT_EQ(m->GetMascaraReceita(), c.mascara);
    // These answers come from the state and year alone, with no query.
    EXPECT_TRUE(m.acesso->chamadas.empty());
  }
  // Spelled out literally so the mask-building arithmetic above is checked against fixed text.
  EXPECT_EQ(Cria("SP", "2019")->GetMascaraReceita(), "0000\\.00\\.0\\.0\\.00\\.00;1;_");
  EXPECT_EQ(Cria("AL", "2017")->GetMascaraReceita(), "0000\\.00\\.00\\.00\\.00\\.00\\.00\\.00;1;_");
  Motor ruim = Cria("RS", "dois mil");
  // Construction with a non-numeric year succeeded for RS; the year is only converted here, so
  // these calls throw.
  EXPECT_THROW(ruim->UtilizaNovaNaturezaReceita(), platform::ConversionError);
  EXPECT_THROW(ruim->GetNiveisReceita(), platform::ConversionError);
}

TEST(TPCASPTest, SubElementSuffixLengthOfTheGivenState) {
  Motor m = Cria("SC", "2024");
  const std::pair<const char*, int> casos[] = {{"RS", 6}, {"rs", 6}, {"RO", 6}, {"AL", 8}, {"TO", 8}, {"MT", 4},
                                               {"PA", 4}, {"PR", 4}, {"SP", 2}, {"RA", 2}, {"XX", 0}, {"", 0}};
  // The length is that of SufixoSubdesdobro for the state passed in, not for the client's SC. An
  // unknown or empty code gives 0.
  for (const auto& [uf, tamanho] : casos) EXPECT_EQ(m->GetTamanhoSubdesdobro(uf), tamanho) << uf;
}

TEST(TPCASPTest, ExpenseRules) {
  const QStringList campos = {"CATEC", "EMPENHO_DEBITO", "EMPENHO_CREDITO", "CONTA_VARIACAO", "CONTA_COMPETEN"};
  // In the results below, a null column reads as an empty string. CONTA_COMPETEN null gives an
  // empty credit account.
  const auto regra = Pacote(campos, {{QStringLiteral("3390300100"), QStringLiteral("/*CONTA*/ LIKE '6%' OR /*CONTA*/ = '1'"),
                                      QStringLiteral("/*conta*/ LIKE '7%'"), QStringLiteral("1.1.5"), QVariant()}});
  const auto sub = Pacote(campos, {{QStringLiteral("3.3.90.30.01"), QStringLiteral("/*CONTA*/ = 'S'"), QVariant(),
                                    QStringLiteral("9.9"), QStringLiteral("8.8")}});
  struct Caso {
    const char* estado;
    const char* colunas;
    bool naReferencia;
    bool naSub;
    QStringList chave;       // bound values of the reference query
    bool leSub;              // the accounting table is read
    QStringList resultado;   // debit account, debit filter, credit account, credit filter
  };
  const QStringList vazio = {"", "", "", ""};
  // The key is the code written with the client's own state suffix, for example AL's eight zeros
  // even though its expense side is SP. The bound state is the expense state, and the year is the
  // client's. tabcatec_sub is read only when the reference row is missing and the expense side is
  // the client's state (RS here). For SC and AL, whose expense side is SP, a missing row simply
  // gives empty results.
  const Caso casos[] = {
      {"SC", "SSS", true, false, {"3390300100", "SP", "2024"}, false,
       {"1.1.5", "BALCO LIKE '6%' OR BALCO = '1'", "", "/*conta*/ LIKE '7%'"}},
      {"SC", "SSS", false, true, {"3390300100", "SP", "2024"}, false, vazio},
      {"RS", "NNN", true, true, {"33903001000000", "RS", "2024"}, false,
       {"1.1.5", "BALCO LIKE '6%' OR BALCO = '1'", "", "/*conta*/ LIKE '7%'"}},
      {"RS", "NNN", false, true, {"33903001000000", "RS", "2024"}, true, {"9.9", "BALCO = 'S'", "8.8", ""}},
      {"RS", "NNN", false, false, {"33903001000000", "RS", "2024"}, true, vazio},
      {"AL", "NSN", false, false, {"3390300100000000", "SP", "2024"}, false, vazio},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.estado) + (c.naReferencia ? " ref" : "") + (c.naSub ? " sub" : ""));
    Motor m = Cria(c.estado, "2024", c.colunas, [&](AcessoFalso& a) {
      a.Referencia("from TABCATEC", c.naReferencia ? regra : Pacote(campos));
      a.Contabil("tabcatec_sub", c.naSub ? sub : Pacote(campos));
    });
    const auto r = m->GetDespesa("3.3.90.30.01");
    // A result object comes back even when no rule matched; its fields are then empty.
    ASSERT_TRUE(r);
    EXPECT_EQ(QStringList({r->GetContaDebito(), r->GetFiltroDebito(), r->GetContaCredito(), r->GetFiltroCredito()}),
              c.resultado);
    ASSERT_GE(m.acesso->chamadas.size(), 1u);
    EXPECT_TRUE(m.acesso->chamadas[0].referencia);
    EXPECT_TRUE(m.acesso->chamadas[0].sql.startsWith("select * from TABCATEC where CATEC = "));
    EXPECT_EQ(m.acesso->chamadas[0].textos(), c.chave);
    ASSERT_EQ(m.acesso->chamadas.size(), c.leSub ? 2u : 1u);
    if (c.leSub) {
      EXPECT_FALSE(m.acesso->chamadas[1].referencia);
      EXPECT_TRUE(m.acesso->chamadas[1].sql.contains("and valido = 'S' and importado = 'N' "));
      // The sub-table query binds the code as typed, dotted, not its key form.
      EXPECT_EQ(m.acesso->chamadas[1].textos(), QStringList{"3.3.90.30.01"});
    }
  }
  Motor m = Cria("SC", "2024");
  // A blank code fails inside TCatec before any query is made.
  EXPECT_THROW(m->GetDespesa("   "), platform::ConversionError);
  EXPECT_TRUE(m.acesso->chamadas.empty());
  // A row without a column the lookup reads is a missing-field error.
  Motor falta = Cria("SC", "2024", "SSS", [](AcessoFalso& a) {
    a.Referencia("from TABCATEC", Pacote({"CATEC"}, {{QStringLiteral("3390300100")}}));
  });
  EXPECT_THROW(falta->GetDespesa("3.3.90.30.01"), platform::db::DatasetError);
}

TEST(TPCASPTest, RevenueRules) {
  const QStringList campos = {"FILTRO_VARIACAO", "FILTRO_COMPETEN", "CONTA_VARIACAO", "CONTA_COMPETEN"};
  struct Caso {
    const char* estado;
    const char* ano;
    const char* colunas;
    QString codigo;
    QStringList chave;
  };
  // The code is cut by the client's own state and the year's era, so SC keeps 8 digits even though
  // its revenue side is SP, whose length from 2019 is 10. The bound state is the revenue state. XX
  // with no row binds itself, and its short code is kept whole.
  const Caso casos[] = {
      {"SP", "2018", "NNN", "1.1.1.2.50.0.1.00.00.00", {"11125001", "SP", "2018"}},
      {"SP", "2019", "NNN", "1.1.1.2.50.0.1.00.00.00", {"1112500100", "SP", "2019"}},
      {"SC", "2024", "SSS", "1.1.1.2.50.0.1.00.00.00", {"11125001", "SP", "2024"}},
      {"RS", "2024", "NNN", "1.1.1.2.50.0.1.00.00.00.00", {"11125001000000", "RS", "2024"}},
      {"XX", "2024", "", "1.1.1.2.50.0.1", {"11125001", "XX", "2024"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.estado) + " " + c.ano);
    Motor m = Cria(c.estado, c.ano, c.colunas, [&](AcessoFalso& a) {
      a.Referencia("from tabreceita", Pacote(campos, {{QStringLiteral("/*CONTA*/ LIKE '4%' AND /*CONTA*/ <> ''"),
                                                       QStringLiteral("/*CONTA*/ LIKE '1%'"), QStringLiteral("4.1"),
                                                       QVariant()}}));
    });
    const auto r = m->GetReceita(c.codigo);
    EXPECT_EQ(r->GetFILTRO_BALCO_PATRIM_V(), "BALCO LIKE '4%' AND BALCO <> ''");
    EXPECT_EQ(r->GetFILTRO_BALCO_PATRIM_C(), "BALCO LIKE '1%'");
    EXPECT_EQ(r->GetCONTA_BALCO_PATRIM_V(), "4.1");
    EXPECT_EQ(r->GetCONTA_BALCO_PATRIM_C(), "");
    ASSERT_EQ(m.acesso->chamadas.size(), 1u);
    EXPECT_TRUE(m.acesso->chamadas[0].sql.startsWith("select * from tabreceita where codre = "));
    EXPECT_EQ(m.acesso->chamadas[0].textos(), c.chave);
  }
  Motor sem = Cria("SP", "2024", "NNN", [&](AcessoFalso& a) { a.Referencia("from tabreceita", Pacote(campos)); });
  // An empty packet gives a result with four empty fields, not a null.
  const auto r = sem->GetReceita("1.1");
  EXPECT_EQ(QStringList({r->GetFILTRO_BALCO_PATRIM_V(), r->GetFILTRO_BALCO_PATRIM_C(), r->GetCONTA_BALCO_PATRIM_V(),
                         r->GetCONTA_BALCO_PATRIM_C()}),
            QStringList({"", "", "", ""}));
  // The year is converted to build the key, so a non-numeric year throws.
  EXPECT_THROW(Cria("SP", "x")->GetReceita("1.1"), platform::ConversionError);
}

TEST(TPCASPTest, PairedAccountOfTheOpeningEvent) {
  const auto pares = Pacote({"GRUPO", "CONTA", "D_C"}, {{1, QStringLiteral("2371"), QStringLiteral("D")},
                                                         {2, QStringLiteral("2372"), QStringLiteral("C")},
                                                         {3, QStringLiteral("2373"), QStringLiteral("D")},
                                                         {4, QStringLiteral("2371"), QStringLiteral("C")},
                                                         {5, QStringLiteral("2375"), QStringLiteral("D")}});
  Motor m = Cria("RS", "2024", "NNS", [&](AcessoFalso& a) { a.Referencia("from GRUPO", pares); });
  // The first row holding the account decides. A D row pairs with the next row's account (2371
  // gives 2372, 2373 gives 2371), a C row pairs with nothing, and a D row with no row after it
  // pairs with itself (2375). An absent account or a mere prefix gives empty.
  const std::pair<const char*, const char*> casos[] = {
      {"2371", "2372"}, {"2372", ""}, {"2373", "2371"}, {"2375", "2375"}, {"9999", ""}, {"237", ""}, {"", ""}};
  for (const auto& [conta, par] : casos) EXPECT_EQ(m->GetContaParEvento(conta), par) << conta;
  // Nothing is cached: every call queries again.
  ASSERT_EQ(m.acesso->chamadas.size(), std::size(casos));
  EXPECT_TRUE(m.acesso->chamadas[0].sql.startsWith(
      "select GRUPO,CONTA,D_C from GRUPO where EVENTO='8.13-22' AND CONTA LIKE '2%' AND ANO="));
  EXPECT_TRUE(m.acesso->chamadas[0].sql.endsWith(" ORDER BY GRUPO"));
  // The query binds the year before the client's (2024 gives 2023) and the chart state, which is
  // SP for RS with an NNS row.
  EXPECT_EQ(m.acesso->chamadas[0].textos(), QStringList({"2023", "SP"}));
  // An empty year fails when the previous year is computed.
  EXPECT_THROW(Cria("RS", "")->GetContaParEvento("2371"), platform::ConversionError);
}

TEST(TPCASPTest, StoredFile) {
  Motor m = Cria("SC", "2024", "SSS", [](AcessoFalso& a) {
    a.Referencia("from arq_aux", Pacote({"CODIGO", "DADOS"}, {{1, QByteArray("\x00\x81" "conteudo", 10)}}));
  });
  const auto dados = m->GetArquivoAuxiliar("leiame.txt");
  ASSERT_TRUE(dados);
  // The bytes come back unchanged, including a NUL and a high byte.
  EXPECT_EQ(dados->toByteArray(), QByteArray("\x00\x81" "conteudo", 10));
  m->GetArquivoAuxiliar("ação-x.txt");
  // The name is bound upper-cased; as expected here, only the ASCII letters are raised and the
  // accented ones stay as they are.
  EXPECT_EQ(m.acesso->chamadas[0].textos(), QStringList{"LEIAME.TXT"});
  EXPECT_EQ(m.acesso->chamadas[1].textos(), QStringList{"AçãO-X.TXT"});

  Motor sem = Cria("SC", "2024", "SSS", [](AcessoFalso& a) { a.Referencia("from arq_aux", Pacote({"CODIGO", "DADOS"})); });
  EXPECT_EQ(sem->GetArquivoAuxiliar("NADA"), std::nullopt);
  Motor nulo = Cria("SC", "2024", "SSS", [](AcessoFalso& a) {
    a.Referencia("from arq_aux", Pacote({"CODIGO", "DADOS"}, {{1, QVariant()}}));
  });
  // Both no row and a null DADOS give nullopt.
  EXPECT_EQ(nulo->GetArquivoAuxiliar("X"), std::nullopt);
}

// The national table of the tests: (C, G, M, E, D, TIPO).
std::shared_ptr<const DataPacket> Nacional(bool comReserva = true) {
  Linhas linhas = {{"3", "3", "90", "30", "00", "S"}, {"3", "3", "90", "30", "16", "A"},
                   {"3", "1", "90", "94", "00", "A"}, {"4", "4", "90", "52", "00", "A"}};
  // The 9.9.99.99.99 row is added only when comReserva holds; the filter test toggles it.
  if (comReserva) linhas.push_back({"9", "9", "99", "99", "99", "A"});
  for (auto& l : linhas)
    for (auto& v : l) v = v.toString();
  return Pacote({"C", "G", "M", "E", "D", "TIPO"}, linhas);
}

TEST(TPCASPTest, NationalExistence) {
  Motor m = Cria("SC", "2024", "SSS", [](AcessoFalso& a) { a.Referencia("uf = 'ZZ'", Nacional()); });
  struct Caso {
    const char* codigo;
    bool analitico;
    bool existe;
  };
  const Caso casos[] = {
      {"3.3.90.30.16", true, true},  {"3.3.90.30.16", false, true},  // only analytic
      {"3.3.90.30.00", true, false}, {"3.3.90.30.00", false, true},  // only synthetic
      {"3.3.90.30", false, false},   {"3.3.90.39.00", false, false}, {"33903016", true, true},
  };
  for (const Caso& c : casos) EXPECT_EQ(m->CatecExisteNacional(c.codigo, c.analitico), c.existe) << c.codigo;
  // Loaded once, for the client's year.
  ASSERT_EQ(m.acesso->chamadas.size(), 1u);
  EXPECT_TRUE(m.acesso->chamadas[0].sql.startsWith(
      "select categoria c, grupo g, modalidade m, elemento e, desdobro d, tipo from tabcatec where uf = 'ZZ' and ano = "));
  // The bound year is the client's.
  EXPECT_EQ(m.acesso->chamadas[0].textos(), QStringList{"2024"});
}

TEST(TPCASPTest, NationalFilter) {
  struct Caso {
    const char* estado;
    const char* codigo;
    bool reserva;
    const char* filtro;
  };
  // The filter uses the longest part of the code present in the table: C.G.M.E (6 digits), then
  // C.G.M (4), C.G (2), C (1). An absent category gives -1, except that 7.1.11 gives 99999999 when
  // the reserve row exists.
  const Caso casos[] = {
      {"SC", "3.3.90.30.99", true, " TABCATEC.CATEC LIKE '339030%' "},
      {"SC", "3.3.90.39", true, " TABCATEC.CATEC LIKE '3390%' "},
      {"SC", "3.3.50.01", true, " TABCATEC.CATEC LIKE '33%' "},
      {"SC", "3.1.00", true, " TABCATEC.CATEC LIKE '31%' "},
      {"SC", "3.2", true, " TABCATEC.CATEC LIKE '3%' "},
      {"SC", "7.1.11", true, " TABCATEC.CATEC LIKE '99999999%' "},
      {"SC", "7.1.11", false, " TABCATEC.CATEC LIKE '-1%' "},
      {"SC", "5.1", true, " TABCATEC.CATEC LIKE '-1%' "},
      {"SC", "3.3.90.94", true, " TABCATEC.CATEC LIKE '3390%' "},
      // GO files these elements under another group.
      {"GO", "3.3.90.94", true, " TABCATEC.CATEC LIKE '319094%' "},
      {"GO", "3.3.90.01", true, " TABCATEC.CATEC LIKE '3190%' "},
      {"GO", "3.1.90.34", true, " TABCATEC.CATEC LIKE '3390%' "},
      {"GO", "3.3.90.30", true, " TABCATEC.CATEC LIKE '339030%' "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.estado) + " " + c.codigo);
    Motor m = Cria(c.estado, "2024", "SSS", [&](AcessoFalso& a) { a.Referencia("uf = 'ZZ'", Nacional(c.reserva)); });
    EXPECT_EQ(m->GetFiltroCatecNacional(c.codigo), c.filtro);
    EXPECT_EQ(m->GetFiltroCatecNacional(c.codigo), c.filtro);
    // Two calls and one read: the table is cached per engine.
    EXPECT_EQ(m.acesso->chamadas.size(), 1u);
  }
}

TEST(TPCASPTest, EmptyNationalTableIsReadOnce) {
  Motor m = Cria("SC", "2031", "SSS", [](AcessoFalso& a) { a.Referencia("uf = 'ZZ'", Pacote({"C", "G", "M", "E", "D", "TIPO"})); });
  // An empty table is cached too, so three lookups make one query, and every filter is an empty
  // string rather than -1.
  EXPECT_FALSE(m->CatecExisteNacional("3.3.90.30.16", true));
  EXPECT_EQ(m->GetFiltroCatecNacional("3.3.90.30.16"), QString());
  EXPECT_EQ(m->GetFiltroCatecNacional("7"), QString());
  EXPECT_EQ(m.acesso->chamadas.size(), 1u);
}

TEST(TPCASPTest, NationalTableAsAPacket) {
  const auto tabela = Pacote({"CATEC", "DESCRICAO", "TIPO"}, {{QStringLiteral("3390300000"), QStringLiteral("X"), QStringLiteral("S")}});
  Motor m = Cria("SC", "2024", "SSS", [&](AcessoFalso& a) { a.Referencia("select CATEC,DESCRICAO,TIPO", tabela); });
  EXPECT_EQ(m->GetTabelaCatecNacional(), tabela);
  EXPECT_EQ(m->GetTabelaCatecNacional(), tabela);
  ASSERT_EQ(m.acesso->chamadas.size(), 2u);  // not cached
  EXPECT_TRUE(m.acesso->chamadas[0].sql.startsWith("select CATEC,DESCRICAO,TIPO FROM TABCATEC WHERE UF = 'ZZ' AND ANO = "));
  // The bound year is the client's.
  EXPECT_EQ(m.acesso->chamadas[0].textos(), QStringList{"2024"});
}

TEST(TPCASPTest, MovementQueriesInOrder) {
  const QStringList tabelas = {"from ordcai", "from despes", "from desald", "from recalp"};
  struct Caso {
    int mes;
    const char* empresa;
    int comLinha;  // the query (0..3) that finds a row; -1 none
    bool existe;
    int consultas;
  };
  // The queries run in the order ordcai, despes, desald, recalp and stop at the first one that
  // finds a row. So consultas is comLinha + 1, or 4 when none finds a row. Months 13 to 15 answer
  // false without any query.
  const Caso casos[] = {
      {3, "7", -1, false, 4}, {3, "7", 0, true, 1}, {12, "7", 1, true, 2}, {1, "", 2, true, 3},
      {1, "  ", 3, true, 4},  {13, "7", 0, false, 0}, {14, "", 0, false, 0}, {15, "7", 0, false, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.mes) + " '" + c.empresa + "' " + std::to_string(c.comLinha));
    Motor m = Cria("SC", "2024", "SSS", [&](AcessoFalso& a) {
      if (c.comLinha >= 0) a.Contabil(tabelas[c.comLinha], Pacote({"X"}, {{1}}));
    });
    EXPECT_EQ(m->ExisteMovimento(std::uint8_t(c.mes), c.empresa), c.existe);
    ASSERT_EQ(int(m.acesso->chamadas.size()), c.consultas);
    // A blank entity drops the empresa condition and its bound value.
    const bool porEmpresa = !QString(c.empresa).trimmed().isEmpty();
    // The month is bound as two digits; 3 becomes 03.
    const QString mes = QStringLiteral("%1").arg(c.mes, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < c.consultas; ++i) {
      const auto& q = m.acesso->chamadas[std::size_t(i)];
      EXPECT_FALSE(q.referencia);
      EXPECT_TRUE(q.sql.contains(tabelas[i])) << q.sql.toStdString();
      EXPECT_EQ(q.sql.contains("empresa  = "), porEmpresa);
      // Only the first query binds the year, followed by the entity and then the month. The others
      // bind the month and then the entity.
      if (i == 0)
        EXPECT_EQ(q.textos(), porEmpresa ? QStringList({"2024", "7", mes}) : QStringList({"2024", mes}));
      else
        EXPECT_EQ(q.textos(), porEmpresa ? QStringList({mes, "7"}) : QStringList({mes}));
    }
  }
  // Month 0: the entity is open in the year.
  for (const char* empresa : {"7", ""}) {
    // Month 0 asks instead whether the entity is open in the year. It makes one tabempresa query
    // that binds the year twice and then the entity, if the entity is not blank.
    Motor m = Cria("SC", "2024", "SSS", [](AcessoFalso& a) { a.Contabil("from tabempresa", Pacote({"EMPRESA"}, {{7}})); });
    EXPECT_TRUE(m->ExisteMovimento(0, empresa));
    ASSERT_EQ(m.acesso->chamadas.size(), 1u);
    EXPECT_TRUE(m.acesso->chamadas[0].sql.startsWith(
        "select first 1 a.empresa from tabempresa a where coalesce(a.abertura_diario, 'S') = 'S'  and "));
    EXPECT_EQ(m.acesso->chamadas[0].textos(),
              *empresa ? QStringList({"2024", "2024", "7"}) : QStringList({"2024", "2024"}));
  }
  // With no tabempresa row, month 0 answers false.
  EXPECT_FALSE(Cria("SC", "2024")->ExisteMovimento(0, "7"));
}

// The entity is left out when it is blank: nothing but characters up to
// U+0020 (control characters included; a no-break space is not blank).
TEST(TPCASPTest, ABlankEntityIsOnlyCharactersUpToASpace) {
  struct Caso {
    QString empresa;
    bool porEmpresa;
  };
  const Caso casos[] = {
      {QString(), false},
      {QStringLiteral(" \t\r\n"), false},
      {QStringLiteral("\x01\x1f"), false},
      {QStringLiteral("\u00A0"), true},
      {QStringLiteral(" \u3000 "), true},
      {QStringLiteral(" 7 "), true},
  };
  // A U+3000 inside blanks still counts as non-blank, and the entity is bound as given,
  // surrounding blanks included.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.empresa.toStdString());
    Motor m = Cria("SC", "2024", "SSS", [](AcessoFalso& a) { a.Contabil("from tabempresa", Pacote({"EMPRESA"}, {{7}})); });
    EXPECT_TRUE(m->ExisteMovimento(0, c.empresa));
    ASSERT_EQ(m.acesso->chamadas.size(), 1u);
    EXPECT_EQ(m.acesso->chamadas[0].sql.contains("empresa  = "), c.porEmpresa);
    EXPECT_EQ(m.acesso->chamadas[0].textos(), c.porEmpresa ? QStringList({"2024", "2024", c.empresa})
                                                           : QStringList({"2024", "2024"}));
  }
}

// Records what SetItems receives. It starts with one stale item so that an untouched combo is
// visible, and falha makes it throw.
class ComboFalso : public IValueCombo {
 public:
  void SetItems(const std::vector<QString>& Items, const std::vector<QString>& Values) override {
    if (falha) throw platform::Error("combo");
    itens = Items;
    valores = Values;
  }
  std::vector<QString> itens{"antigo"}, valores{"9"};
  bool falha = false;
};

TEST(TPCASPTest, FundingSourceComplement) {
  using V = std::vector<QString>;
  const V nenhum = {"antigo"};
  const V opcoes940 = {"0000", "3110", "3120"};
  struct Caso {
    QString fonte;
    bool resposta;
    V valores;
  };
  // The second dotted part picks the options: 410 and 420 get four, 550 gets one, and 1.970 and
  // 1.97 answer false. Other groups, a bare 1 included, get the three 940 options. Blank or
  // dot-only sources answer false and leave the combo untouched.
  const Caso casos[] = {
      {"1.410.0000", true, {"1111", "1121", "1123", "0000"}},
      {"1.420", true, {"2111", "2121", "2123", "0000"}},
      {"1.550.01", true, {"3110"}},
      {"1.940.0000", true, opcoes940},
      {"1.970.0000", false, {"9"}},
      {"1.97", false, {"9"}},
      {"1.123", true, opcoes940},
      {"1", true, opcoes940},
      {"...", false, {"9"}},
      {"", false, {"9"}},
      {"  ", false, {"9"}},
  };
  Motor m = Cria("SC", "2024");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fonte.toStdString());
    ComboFalso combo;
    EXPECT_EQ(m->PreencheComplementoFonte(&combo, c.fonte), c.resposta);
    EXPECT_EQ(combo.valores, c.valores);
    EXPECT_EQ(combo.itens.size(), c.valores.size());
    // A null combo is accepted and gives the same answer.
    EXPECT_EQ(m->PreencheComplementoFonte(nullptr, c.fonte), c.resposta);
  }
  ComboFalso combo;
  m->PreencheComplementoFonte(&combo, "1.410");
  EXPECT_EQ(combo.itens.front(), "Plano Previdênciario - Poder Executivo");
  EXPECT_EQ(combo.itens[2], "Plano Previdênciario - Tribunal de Contas dos Municípios");
  m->PreencheComplementoFonte(&combo, "1.940");
  EXPECT_EQ(combo.itens, V({"Não se Aplica", "Transf.União Emenda Parlam. individual",
                            "Transf.União Emenda Parlam. bancada"}));
  combo.falha = true;
  // When SetItems throws, the call answers false instead of passing the error on.
  EXPECT_FALSE(m->PreencheComplementoFonte(&combo, "1.410"));
  // Nothing in this test reads data.
  EXPECT_TRUE(m.acesso->chamadas.empty());
}

TEST(TPCASPTest, ConsumptionMaterial) {
  struct Caso {
    const char* estado;
    const char* ano;
    const char* codigo;
    bool consumo;
  };
  // Element 30 under modality 90 counts as consumption material in any year. Element 32 counts
  // only for MT from 2020, and modality 71 never counts.
  const Caso casos[] = {
      {"SC", "2024", "3.3.90.30.01", true},  {"SC", "2024", "3.3.71.30.01", false},
      {"SC", "2024", "3.3.90.32.01", false}, {"MT", "2020", "3.3.90.32.01", true},
      {"MT", "2019", "3.3.90.32.01", false}, {"MT", "2024", "3.3.71.32.01", false},
      {"SC", "2024", "3.3.90.39.01", false}, {"SC", "2024", "33903001", true},
      {"MT", "ano", "3.3.90.30.01", true},  // the year is read for element 32 only
      {"SC", "2024", "", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.estado) + " " + c.ano + " " + c.codigo);
    Motor m = Cria(c.estado, c.ano);
    EXPECT_EQ(m->EhMaterialConsumo(c.codigo), c.consumo);
    EXPECT_TRUE(m.acesso->chamadas.empty());
  }
  // Element 32 for MT needs the year, so the bad year throws only there.
  EXPECT_THROW(Cria("MT", "ano")->EhMaterialConsumo("3.3.90.32.01"), platform::ConversionError);
}

TEST(TPCASPTest, FiltersAndFragmentsAnswerForTheClientsStateAndYearWithoutReading) {
  // The engine passes its own state and year to the free functions; GetInfoMSC also gets the
  // revenue state and a callback for the revenue levels.
  for (const char* estado : {"BA", "GO", "PA", "PB", "RS", "SC"}) {
    SCOPED_TRACE(estado);
    Motor m = Cria(estado, "2020");
    m.acesso->chamadas.clear();
    EXPECT_EQ(m->GetFiltroRecursoLivre("a"), pcasp::GetFiltroRecursoLivre(estado, "a"));
    EXPECT_EQ(m->GetFiltroEnsinoSaude("a", 1, nullptr), pcasp::GetFiltroEnsinoSaude(estado, "2020", "a", 1, nullptr));
    EXPECT_EQ(m->GetFiltroEnsinoSaudeDetalhado("a", "r", 3, nullptr),
              pcasp::GetFiltroEnsinoSaudeDetalhado(estado, "2020", "a", "r", 3, nullptr));
    for (int tipo = 1; tipo <= 9; ++tipo)
      EXPECT_EQ(m->GetInfoMSC(tipo, "S"),
                pcasp::GetInfoMSC(estado, m->GetUFReceita(), "2020", tipo, "S", [&] { return m->GetNiveisReceita(); }));
    // None of these answers reads data.
    EXPECT_TRUE(m.acesso->chamadas.empty());
  }
}

TEST(TPCASPTest, ColumnSetsAnswerForTheChartStateYearAndFundingSource) {
  // MA before 2020 follows the default chart; MG carries its funding-source
  // expression into the court variants.
  for (const auto& [estado, ano] : std::vector<std::pair<const char*, const char*>>{
           {"MA", "2019"}, {"MA", "2020"}, {"MG", "2019"}, {"RA", "2024"}, {"SC", "2024"}}) {
    SCOPED_TRACE(std::string(estado) + " " + ano);
    Motor m = Cria(estado, ano);
    m.acesso->chamadas.clear();
    // The free function gets the chart state, the year and the engine's funding-source expression.
    for (int tipo = 0; tipo <= 12; ++tipo)
      for (const char* parte : {"A", "S", "G", "TCES", "TCEG"})
        EXPECT_EQ(m->GetContaCorrente(tipo, parte),
                  colsets::GetContaCorrente(m->GetUFPlano(), ano, m->FiltroFonte(), tipo, parte));
    EXPECT_TRUE(m.acesso->chamadas.empty());
  }
  // The chart state used above for MA before 2020 is SP.
  EXPECT_EQ(Cria("MA", "2019")->GetUFPlano(), "SP");
}

}  // namespace
}  // namespace pcasp
