// Every fragment the filters hand out, for every state and era, placed in a
// small host query and run against an empty accounting database built from
// the project's schema: a fragment that does not parse, or names a column or
// table the schema lacks, fails here.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/Fixtures.h"
#include "pcasp/filters/FiltrosPCASP.h"
#include "pcasp/filters/InfoMSC.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace {

const char* const kEstados[] = {"RA", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// The carried-over commitments: no table of the accounting database holds
// them, so the host query builds a row with the columns the predicates read.
const char* const kRestos =
    "(SELECT CAST(NULL AS VARCHAR(20)) AS CFPRO_ANT, CAST(NULL AS VARCHAR(2)) AS TIPO_VELQ, "
    "CAST(NULL AS VARCHAR(20)) AS FONTE_STN, CAST(NULL AS VARCHAR(2)) AS TIPO_MSC, CAST(NULL AS INTEGER) AS FONRO, "
    "CAST(NULL AS VARCHAR(3)) AS VINGRUPO, CAST(NULL AS VARCHAR(4)) AS VINCODIGO FROM RDB$DATABASE)";

class FiltrosNoBanco : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    const QString file = dir_->filePath(QStringLiteral("VELQ2020.FDB"));
    fixtures::createAccountingDatabase(file);
    conn_ = new platform::db::Connection;
    conn_->params().database = file;
    platform::db::applyCredentials(conn_->params());
    conn_->open();
  }
  static void TearDownTestSuite() {
    delete conn_;
    delete dir_;
  }

  // Runs `sql`; a failure names the case and the database's message.
  static void Executa(const QString& caso, const QString& sql) {
    platform::db::Dataset ds(*conn_);
    ds.setCommandText(sql);
    try {
      ds.open();
      ds.close();
    } catch (const platform::Error& e) {
      ADD_FAILURE() << caso.toStdString() << "\n" << e.message().toStdString() << "\n" << sql.toStdString();
    }
  }

  static void Predicado(const QString& caso, const QString& predicado) {
    if (predicado.isEmpty()) return;
    Executa(caso, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE A CROSS JOIN ") + QLatin1String(kRestos) +
                      QStringLiteral(" R WHERE ") + predicado);
  }

  // The suite's shared database, set up once for all its tests (test-suite wide).
  static QTemporaryDir* dir_;
  static platform::db::Connection* conn_;
};

QTemporaryDir* FiltrosNoBanco::dir_ = nullptr;
platform::db::Connection* FiltrosNoBanco::conn_ = nullptr;

TEST_F(FiltrosNoBanco, ResourceAndSpendingPredicatesRunForEveryStateAndYear) {
  int predicados = 0;
  for (const char* e : kEstados) {
    const QString uf = QString::fromLatin1(e);
    const QString rl = pcasp::GetFiltroRecursoLivre(uf, QStringLiteral("A"));
    Predicado(uf + QStringLiteral(" free resources"), rl);
    predicados += !rl.isEmpty();
    for (const QString& ano : {QStringLiteral("2019"), QStringLiteral("2020")}) {
      const QString base = uf + QLatin1Char(' ') + ano;
      for (int item = 0; item <= 7; ++item) {
        const QString p = pcasp::GetFiltroEnsinoSaude(uf, ano, QStringLiteral("A"), std::uint8_t(item), nullptr);
        EXPECT_FALSE(p.isEmpty()) << base.toStdString() << " item " << item;
        Predicado(base + QStringLiteral(" spending item ") + QString::number(item), p);
        ++predicados;
      }
      for (int item = 0; item <= 13; ++item)
        for (const QString& restos : {QStringLiteral("R"), QString()}) {
          const QString p = pcasp::GetFiltroEnsinoSaudeDetalhado(uf, ano, QStringLiteral("A"), restos,
                                                                 std::uint8_t(item), nullptr);
          EXPECT_FALSE(p.isEmpty()) << base.toStdString() << " detailed item " << item;
          Predicado(base + QStringLiteral(" detailed item %1 carried-over alias '%2'").arg(item).arg(restos), p);
          ++predicados;
        }
    }
  }
  // Only the carried-over alias: item 10 outside RS and every own-table
  // test are left out, the rest parse with the carried-over table alone.
  Predicado(QStringLiteral("RS detailed item 10, carried-over only"),
            pcasp::GetFiltroEnsinoSaudeDetalhado(QStringLiteral("RS"), QStringLiteral("2020"), QString(),
                                                 QStringLiteral("R"), 10, nullptr));
  EXPECT_GT(predicados, 1500);
}

// An alias the check lets through is one Firebird takes: up to its longest
// name, the fragment runs over a table aliased so; longer, the check refuses it.
TEST_F(FiltrosNoBanco, EveryAliasTheCheckPassesRunsInTheHostQuery) {
  for (int n : {1, 30, 31, 32, 63}) {
    const QString alias(n, QLatin1Char('a'));
    QString predicado;
    try {
      predicado = pcasp::GetFiltroRecursoLivre(QStringLiteral("RS"), alias);
    } catch (const pcasp::AliasInvalido&) {
      EXPECT_GT(n, 31);
      continue;
    }
    EXPECT_LE(n, 31);
    Executa(QStringLiteral("alias of %1 characters").arg(n),
            QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE ") + alias + QStringLiteral(" WHERE ") + predicado);
  }
}

TEST_F(FiltrosNoBanco, MscFragmentsRunTogetherForEveryTypeEraAndRevenueStructure) {
  int consultas = 0;
  for (const QString& ano : {QStringLiteral("2017"), QStringLiteral("2018"), QStringLiteral("2019"),
                             QStringLiteral("2020"), QStringLiteral("2024")})
    for (const char* e : kEstados) {
      const QString uf = QString::fromLatin1(e);
      for (int tipo = 1; tipo <= 9; ++tipo)
        for (int niveis : {8, 9, 10, 11}) {
          if (tipo != 6 && niveis != 8) continue;  // only the type-6 join reads the structure
          auto fragmento = [&](const char* parte) {
            return pcasp::GetInfoMSC(uf, uf, ano, tipo, QString::fromLatin1(parte), [niveis] { return niveis; });
          };
          const auto s = fragmento("S"), l = fragmento("L"), g = fragmento("G");
          if (ano == QLatin1String("2018") && tipo == 9) {
            EXPECT_FALSE(s || l || g);
            continue;
          }
          ASSERT_TRUE(s && l && g) << ano.toStdString() << " " << e << " type " << tipo;
          Executa(QStringLiteral("%1 %2 type %3 levels %4").arg(ano, uf).arg(tipo).arg(niveis),
                  QStringLiteral("SELECT A.UG, ") + s->toString() +
                      QStringLiteral(" SUM(A.DEBIT) FROM CONDIA_TCE A "
                                     "LEFT JOIN CONPLA_TCE X ON X.BALCO = A.BALCO "
                                     "LEFT JOIN CONPLA_TCE B ON B.BALCO = A.BALCOC ") +
                      l->toString() + QStringLiteral(" GROUP BY A.UG") + g->toString());
          ++consultas;
        }
    }
  EXPECT_GT(consultas, 1000);
}

}  // namespace
