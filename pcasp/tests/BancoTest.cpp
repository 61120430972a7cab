// The data access and the engine's lookups on embedded databases built from
// the project's scripts: the reference database with its reference rows and
// an accounting database with a few rows of its own.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/Fixtures.h"
#include "pcasp/TPCASPDataVELQ.h"
#include "pcasp/tests/AcessoFalso.h"
#include "pcasp/ChartEngine.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/text/Cp1252.h"

namespace pcasp {
namespace {

using platform::db::Connection;
using platform::db::Dataset;

// Each test gets a fresh fixture, so SetUp builds both embedded databases anew in its own
// temporary folder: the reference database with its schema and reference rows, and an empty
// accounting database. It only configures the two connections and opens neither.
class BancoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString arqReferencia = dir.filePath(QStringLiteral("TABDEF/TCE_PCASP.FDB"));
    const QString arqContabil = dir.filePath(QStringLiteral("ARQ2024/VELQ2024.FDB"));
    fixtures::createReferenceDatabase(arqReferencia);
    fixtures::loadReferenceData(arqReferencia);
    fixtures::createAccountingDatabase(arqContabil);
    referencia.params().database = arqReferencia;
    // The reference connection reads in WIN1252. The stored-file test below therefore compares the
    // file's bytes with the CP1252 encoding of its text.
    referencia.params().charset = QStringLiteral("WIN1252");
    platform::db::applyCredentials(referencia.params());
    // Counts each connect of the reference connection, so a test can check that every reference
    // query opens it anew.
    referencia.beforeConnect = [this](Connection&) { ++conexoesReferencia; };
    contabil.params().database = arqContabil;
    platform::db::applyCredentials(contabil.params());
  }

  // Replaces the single CADCLI row so the engine sees exactly one client. It deletes first, then
  // binds the state and chart flag as values; the year is always '2024'.
  void Cliente(const QString& estado, const QString& pcasp = QStringLiteral("S")) {
    contabil.execute(QStringLiteral("DELETE FROM CADCLI"));
    contabil.execute(QStringLiteral("INSERT INTO CADCLI (EST, MEXER, CLNT1, PCASP, CGC) VALUES (?, '2024', 'X', ?, '')"),
                     {estado, pcasp});
  }

  // A new data access over the shared reference dataset and accounting connection on every call.
  std::shared_ptr<TPCASPDataVELQ> Acesso() { return std::make_shared<TPCASPDataVELQ>(cdsPCASP, contabil); }

  // The client row is written before the engine is built, since construction reads the client from
  // the accounting database.
  std::shared_ptr<TPCASP> Motor(const QString& estado, const QString& ano = QStringLiteral("2024")) {
    Cliente(estado);
    return std::make_shared<TPCASP>(estado, ano, Acesso());
  }

  QTemporaryDir dir;
  Connection referencia;
  Connection contabil;
  // Declared after `referencia`, so it is constructed after that connection and destroyed before
  // it.
  Dataset cdsPCASP{referencia, QStringLiteral("cdsPCASP")};
  int conexoesReferencia = 0;
};

TEST_F(BancoTest, ReferenceConnectionIsClosedAfterEveryQuery) {
  Cliente(QStringLiteral("SC"));
  TPCASPDataVELQ acesso(cdsPCASP, contabil);

  // One bound value for the single placeholder; the reference rows hold exactly one RS row.
  const auto estados = acesso.ConsultaPCASP(QStringLiteral("select uf from ESTADOS_PCASP where uf = ?"),
                                            {QStringLiteral("RS")});
  ASSERT_EQ(estados->RecordCount(), 1);
  EXPECT_EQ(estados->AsString(0, QStringLiteral("UF")), QStringLiteral("RS"));
  // After a successful query the reference side is fully reset: disconnected, dataset closed, and
  // its bound values cleared.
  EXPECT_FALSE(referencia.connected());
  EXPECT_FALSE(cdsPCASP.active());
  EXPECT_TRUE(cdsPCASP.params().empty());

  // A failing query: the failure propagates and the connection is closed too.
  EXPECT_THROW(acesso.ConsultaPCASP(QStringLiteral("select nada from TABELA_QUE_NAO_EXISTE")),
               platform::db::DriverError);
  EXPECT_FALSE(referencia.connected());
  EXPECT_FALSE(cdsPCASP.active());
  // A placeholder with no value bound fails in the driver, and the connection is still left
  // closed.
  EXPECT_THROW(acesso.ConsultaPCASP(QStringLiteral("select uf from ESTADOS_PCASP where uf = ?")),
               platform::db::DriverError);  // a value missing
  EXPECT_FALSE(referencia.connected());

  acesso.ConsultaPCASP(QStringLiteral("select count(*) from ESTADOS_PCASP"));
  // Four connects: the RS query, the missing table, the missing value and this count. The two
  // failing queries connected too.
  EXPECT_EQ(conexoesReferencia, 4);  // every query connected anew

  // The accounting connection stays connected.
  const auto cliente = acesso.Consulta(QStringLiteral("select est, mexer from cadcli"));
  EXPECT_EQ(cliente->AsString(0, QStringLiteral("EST")), QStringLiteral("SC"));
  // Unlike the reference side, the accounting connection is kept open across queries and after a
  // failure.
  EXPECT_TRUE(contabil.connected());
  EXPECT_THROW(acesso.Consulta(QStringLiteral("select x from nada")), platform::db::DriverError);
  EXPECT_TRUE(contabil.connected());
  EXPECT_FALSE(referencia.connected());
}

// Each state's engine reports the states whose revenue, expense and chart rules it borrows, plus
// the default-chart flag.
TEST_F(BancoTest, ConstructionReadsBothDatabasesAndLeavesTheReferenceClosed) {
  struct Caso {
    const char* estado;
    const char* receita;
    const char* despesa;
    const char* plano;
    bool padrao;
  };
  // The reference rows: SC follows the default set throughout, RS for its
  // chart only, BA for expense only, SP never.
  const Caso casos[] = {{"SC", "SP", "SP", "SP", true},
                        {"RS", "RS", "RS", "SP", true},
                        {"BA", "BA", "SP", "BA", false},
                        {"SP", "SP", "SP", "SP", false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.estado);
    const auto motor = Motor(c.estado);
    EXPECT_EQ(motor->GetUFReceita(), c.receita);
    EXPECT_EQ(motor->GetUFDespesa(), c.despesa);
    EXPECT_EQ(motor->GetUFPlano(), c.plano);
    EXPECT_EQ(motor->GetUtilizaPlanoPadrao(), c.padrao);
    // Neither construction nor UtilizaPCASP leaves the reference connection open.
    EXPECT_FALSE(referencia.connected());
    EXPECT_TRUE(motor->UtilizaPCASP());
    EXPECT_FALSE(referencia.connected());
  }
  // PA starts in 2015; in 2014 the client's own chart flag decides.
  Cliente(QStringLiteral("PA"), QStringLiteral("N"));
  // The same state and year give opposite answers with only the client's flag changed, so the flag
  // alone decides here.
  EXPECT_FALSE(TPCASP(QStringLiteral("PA"), QStringLiteral("2014"), Acesso()).UtilizaPCASP());
  Cliente(QStringLiteral("PA"), QStringLiteral("S"));
  EXPECT_TRUE(TPCASP(QStringLiteral("PA"), QStringLiteral("2014"), Acesso()).UtilizaPCASP());
}

TEST_F(BancoTest, ExpenseAndRevenueRules) {
  contabil.execute(QStringLiteral(
      "INSERT INTO TABCATEC_SUB (CATECSUB, VALIDO, IMPORTADO, EMPENHO_DEBITO, EMPENHO_CREDITO, CONTA_VARIACAO, "
      "CONTA_COMPETEN) VALUES ('3.3.90.30.16.01', 'S', 'N', '/*CONTA*/ = ''1''', '/*CONTA*/ = ''2''', '3.1', '2.1')"));
  // A second sub-element marked imported. RS yields an empty debit account for it at the last RS
  // check.
  contabil.execute(QStringLiteral(
      "INSERT INTO TABCATEC_SUB (CATECSUB, VALIDO, IMPORTADO, CONTA_VARIACAO) VALUES ('3.3.90.30.16.02', 'S', 'S', '9')"));

  const auto sc = Motor(QStringLiteral("SC"));
  // SC follows the default set, so this element answers from the reference rules.
  auto d = sc->GetDespesa(QStringLiteral("3.3.90.39.43"));
  EXPECT_EQ(d->GetContaDebito(), QStringLiteral("3.3.2.3.1.01.00"));
  EXPECT_EQ(d->GetFiltroDebito(), QStringLiteral("BALCO LIKE '62211%'"));
  EXPECT_EQ(d->GetContaCredito(), QStringLiteral("2.1.3.1.1.01.00"));
  EXPECT_EQ(d->GetFiltroCredito(), QStringLiteral("BALCO LIKE '6221301%' OR BALCO LIKE '82112%'"));
  // Codes that are no key answer empty texts, also when longer than the key
  // column or holding an apostrophe.
  for (const char* codigo : {"3.3.90.30.16.01", "3.3.90.30.01.1234567890123456789", "3.3'.90"}) {
    // None of these is a key for SC: the RS-only sub-element, a code longer than the key column,
    // and one with an apostrophe. All four texts come back empty rather than failing.
    d = sc->GetDespesa(QString::fromUtf8(codigo));
    EXPECT_EQ(d->GetContaDebito() + d->GetFiltroDebito() + d->GetContaCredito() + d->GetFiltroCredito(), QString())
        << codigo;
  }
  EXPECT_FALSE(referencia.connected());

  // RS keeps its own sub-elements: valid and not imported.
  const auto rs = Motor(QStringLiteral("RS"));
  d = rs->GetDespesa(QStringLiteral("3.3.90.30.16.01"));
  EXPECT_EQ(d->GetFiltroDebito(), QStringLiteral("BALCO = '1'"));
  EXPECT_EQ(d->GetFiltroCredito(), QStringLiteral("BALCO = '2'"));
  EXPECT_EQ(d->GetContaDebito(), QStringLiteral("3.1"));
  EXPECT_EQ(d->GetContaCredito(), QStringLiteral("2.1"));
  EXPECT_EQ(rs->GetDespesa(QStringLiteral("3.3.90.30.16.02"))->GetContaDebito(), QString());

  // Revenue answers for SC with filter and account on both the V and C sides.
  const auto r = sc->GetReceita(QStringLiteral("1.1.1.2.50.0.1.00.00.00"));
  EXPECT_EQ(r->GetFILTRO_BALCO_PATRIM_V(), QStringLiteral("BALCO LIKE '4112%'"));
  EXPECT_EQ(r->GetFILTRO_BALCO_PATRIM_C(), QStringLiteral("BALCO LIKE '1121%'"));
  EXPECT_EQ(r->GetCONTA_BALCO_PATRIM_V(), QStringLiteral("4.1.1.2.1.01.00"));
  EXPECT_EQ(r->GetCONTA_BALCO_PATRIM_C(), QStringLiteral("1.1.2.1.1.01.00"));
  const auto fpm = sc->GetReceita(QStringLiteral("1.7.1.1.51.1.1"));
  EXPECT_EQ(fpm->GetCONTA_BALCO_PATRIM_V(), QStringLiteral("4.5.2.1.1.01.00"));
  EXPECT_EQ(fpm->GetFILTRO_BALCO_PATRIM_V(), QString());  // NULL reads as empty
  EXPECT_FALSE(referencia.connected());
}

TEST_F(BancoTest, PairedAccountStoredFileAndNationalTable) {
  const auto sc = Motor(QStringLiteral("SC"));
  // The pairing goes one way only: asking with the paired account answers empty. BA has no pairing
  // for the same account.
  EXPECT_EQ(sc->GetContaParEvento(QStringLiteral("237110100")), QStringLiteral("237110300"));
  EXPECT_EQ(sc->GetContaParEvento(QStringLiteral("237120100")), QStringLiteral("237120300"));
  EXPECT_EQ(sc->GetContaParEvento(QStringLiteral("237110300")), QString());
  EXPECT_EQ(Motor(QStringLiteral("BA"))->GetContaParEvento(QStringLiteral("237110100")), QString());

  // The stored file comes back as raw bytes. An unknown name gives no value rather than an empty
  // one.
  const auto arquivo = sc->GetArquivoAuxiliar(QStringLiteral("leiame.txt"));
  ASSERT_TRUE(arquivo);
  EXPECT_EQ(arquivo->toByteArray(),
            platform::text::toCp1252(QStringLiteral("Tabelas de definição do PCASP - dados de demonstração.")));
  EXPECT_EQ(sc->GetArquivoAuxiliar(QStringLiteral("outro.txt")), std::nullopt);

  // The second argument changes the answer for 3.3.90.30.00: absent with true, present with false.
  EXPECT_TRUE(sc->CatecExisteNacional(QStringLiteral("3.3.90.30.16"), true));
  EXPECT_FALSE(sc->CatecExisteNacional(QStringLiteral("3.3.90.30.00"), true));
  EXPECT_TRUE(sc->CatecExisteNacional(QStringLiteral("3.3.90.30.00"), false));
  EXPECT_EQ(sc->GetFiltroCatecNacional(QStringLiteral("3.3.90.30.99")), QStringLiteral(" TABCATEC.CATEC LIKE '339030%' "));
  EXPECT_EQ(sc->GetFiltroCatecNacional(QStringLiteral("7.1")), QStringLiteral(" TABCATEC.CATEC LIKE '99999999%' "));
  EXPECT_EQ(Motor(QStringLiteral("SC"), QStringLiteral("2030"))->GetFiltroCatecNacional(QStringLiteral("3.3")),
            QString());

  // The national table packet: three fields, CATEC first, and the six reference rows.
  const auto tabela = sc->GetTabelaCatecNacional();
  ASSERT_EQ(tabela->FieldCount(), 3);
  EXPECT_EQ(tabela->RecordCount(), 6);
  EXPECT_EQ(tabela->FieldName(0), QStringLiteral("CATEC"));
  EXPECT_FALSE(referencia.connected());
}

TEST_F(BancoTest, Movement) {
  // Companies: 1 open, 2 extinct at the end of 2023, 3 starting on 1 March, 4 with its diary not
  // open. Movements: cash on 1 January and 10 February for company 1; commitments in March
  // (company 1) and April (company 2); a settlement in May; revenue in June under company 2.
  const char* linhas[] = {
      "INSERT INTO TABEMPRESA (EMPRESA, NOME, ABERTURA_DIARIO) VALUES (1, 'Aberta', NULL)",
      "INSERT INTO TABEMPRESA (EMPRESA, NOME, ABERTURA_DIARIO, DATA_EXT) VALUES (2, 'Extinta', 'S', '2023-12-31')",
      "INSERT INTO TABEMPRESA (EMPRESA, NOME, ABERTURA_DIARIO, DATA_INICIO) VALUES (3, 'Futura', 'S', '2024-03-01')",
      "INSERT INTO TABEMPRESA (EMPRESA, NOME, ABERTURA_DIARIO) VALUES (4, 'Fechada', 'N')",
      "INSERT INTO DESCON (CONTA, EMPRESA) VALUES ('10', 1)",
      "INSERT INTO DESCON_DETALHE (CONTA, CONTAD) VALUES ('10', 1)",
      "INSERT INTO ORDCAI (REG, CONTA, CONTAD, DTLAN) VALUES (1, '10', 1, '2024-01-01')",
      "INSERT INTO ORDCAI (REG, CONTA, CONTAD, DTLAN) VALUES (2, '10', 1, '2024-02-10')",
      "INSERT INTO DESDIS (FICHA, EMPRESA, EXTRA) VALUES (1, 1, 'N')",
      "INSERT INTO DESDIS (FICHA, EMPRESA, EXTRA) VALUES (2, 2, 'S')",
      "INSERT INTO DESPES (PKEMP, FICHA, DATAE) VALUES (1, 1, '2024-03-05')",
      "INSERT INTO DESPES (PKEMP, FICHA, DATAE) VALUES (2, 2, '2024-04-05')",
      "INSERT INTO DESALD (NLANC, FICHA, DTLAN) VALUES (1, 1, '2024-05-05')",
      "INSERT INTO RECDIS (FICHA, EMPRESA, EXTRA) VALUES (1, 2, 'N')",
      "INSERT INTO RECALP (NLANC, FICHA, DTLAN) VALUES (1, 1, '2024-06-05')",
  };
  for (const char* sql : linhas) contabil.execute(QString::fromLatin1(sql));
  const auto sc = Motor(QStringLiteral("SC"));
  struct Caso {
    int mes;
    const char* empresa;
    bool existe;
  };
  // The month is the first field and the company the second, with an empty company covering every
  // company. For example, month 3 finds company 1's March commitment, and month 4 finds nothing,
  // since its only row belongs to company 2.
  const Caso casos[] = {
      {0, "1", true},  {0, "2", false}, {0, "3", false}, {0, "4", false}, {0, "", true},
      {1, "1", false},  // the cash movement of 1 January is not counted
      {2, "1", true},  {2, "2", false}, {3, "1", true},  {3, "", true},   {4, "2", false}, {4, "", false},
      {5, "1", true},  {5, "2", false}, {6, "2", true},  {6, "1", false}, {7, "", false}, {13, "1", false},
  };
  // A failing case names its month and company.
  for (const Caso& c : casos)
    EXPECT_EQ(sc->ExisteMovimento(std::uint8_t(c.mes), QString::fromLatin1(c.empresa)), c.existe)
        << c.mes << " '" << c.empresa << "'";
}

TEST_F(BancoTest, PacketValuesKeepTheirTypes) {
  Cliente(QStringLiteral("SC"));
  // An accented name and a leap-day date check that text and dates round-trip through the packet.
  contabil.execute(QStringLiteral("INSERT INTO TABEMPRESA (EMPRESA, NOME, DATA_INICIO) VALUES (7, 'Câmara', '2024-02-29')"));
  TPCASPDataVELQ acesso(cdsPCASP, contabil);
  const auto p = acesso.Consulta(
      QStringLiteral("select empresa, nome, data_inicio, data_ext, cast(12.5 as numeric(9,2)) valor from tabempresa"));
  ASSERT_EQ(p->RecordCount(), 1);
  EXPECT_EQ(p->Value(0, QStringLiteral("EMPRESA")).toLongLong(), 7);
  EXPECT_EQ(p->Value(0, QStringLiteral("nome")).toString(), QStringLiteral("Câmara"));
  EXPECT_EQ(p->Value(0, QStringLiteral("DATA_INICIO")).toDate(), QDate(2024, 2, 29));
  // Dates render as day/month/year, NULL values as empty text, and decimals with a comma (12.5 as
  // 12,5).
  EXPECT_EQ(p->AsString(0, QStringLiteral("DATA_INICIO")), QStringLiteral("29/02/2024"));
  EXPECT_TRUE(p->IsNull(0, p->FieldIndex(QStringLiteral("DATA_EXT"))));
  EXPECT_EQ(p->AsString(0, QStringLiteral("DATA_EXT")), QString());
  EXPECT_EQ(p->AsString(0, QStringLiteral("VALOR")), QStringLiteral("12,5"));
  // Fields can be read by index as well. An integer renders without decimals.
  EXPECT_EQ(p->AsString(0, 0), QStringLiteral("7"));
  // Both an unknown field name and a row past the last one raise DatasetError.
  EXPECT_THROW(p->AsString(0, QStringLiteral("NADA")), platform::db::DatasetError);
  EXPECT_THROW(p->AsString(1, 0), platform::db::DatasetError);
}

}  // namespace
}  // namespace pcasp
