// The demo rows: the client and its entities, consistent journal entries
// numbered as the renumbering numbers them. (What the generation's queries
// take from them is tested with the generator: xmlgen/tests/DemoQueriesTest.)
#include <QMap>
#include <QSet>

#include "DemoSupport.h"

using namespace demo_support;
using platform::db::Connection;

namespace {

using DemoData = DemoInstallation;

// The 27 codes match the count the test expects from ESTADOS_PCASP. contains() accepts the first
// entry, "RA", too, so the test also rejects it on its own.
const QStringList kStates = {"RA", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                             "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

}  // namespace

// gtest builds a new fixture object for each TEST_F, so every test reads its own installation.
TEST_F(DemoData, ClientVersionAndSettingsAreThoseTheStartUpReads) {
  const Rows client = read(accounting, QStringLiteral("SELECT EST, MEXER, CLNT1, PCASP FROM CADCLI"));
  // The indexing below needs exactly one client row; ASSERT stops the test before client[0] is
  // read.
  ASSERT_EQ(client.size(), 1u);
  EXPECT_TRUE(kStates.contains(client[0][0])) << client[0][0].toStdString();
  EXPECT_NE(client[0][0], QStringLiteral("RA"));  // a real state
  // The year column is compared as decimal text with kDemoYear.
  EXPECT_EQ(client[0][1], QString::number(fixtures::kDemoYear));
  EXPECT_EQ(client[0][2], QStringLiteral("MUNICÍPIO DE SÃO JOSÉ"));
  EXPECT_EQ(client[0][3], QStringLiteral("S"));

  // Lower bounds let scripts with later version numbers still pass.
  EXPECT_GE(scalar(accounting, QStringLiteral("SELECT NROSCRIPT FROM VERSAO")).toInt(), 13153);
  EXPECT_EQ(scalar(accounting, QStringLiteral("SELECT A.VALOR FROM CONFIG_VELQ A WHERE A.modulo = 'CONTAS' "
                                              "AND A.parametro = 'HABIL_FONRO' ")),
            QStringLiteral("N"));

  // The client's state and the default rule set are in the reference data.
  EXPECT_EQ(column(reference, QStringLiteral("SELECT UF FROM ESTADOS_PCASP ORDER BY UF")).size(), 27u);
  // The client's state from the accounting database is placed in the reference query, which ties
  // the two databases together.
  EXPECT_EQ(scalar(reference, QStringLiteral("SELECT UTILIZA_PLANO_PADRAO FROM ESTADOS_PCASP WHERE UF = '%1'")
                                  .arg(client[0][0])),
            QStringLiteral("S"));
  EXPECT_GE(scalar(reference, QStringLiteral("SELECT NROVERSAO FROM VERSAO")).toInt(), 2062);
  EXPECT_EQ(scalar(reference, QStringLiteral("SELECT COUNT(*) FROM TABCATEC WHERE UF = 'ZZ' AND ANO = '%1'")
                                  .arg(fixtures::kDemoYear)),
            QStringLiteral("6"));
  // The column holds a condition as text, so it is compared character for character.
  EXPECT_EQ(scalar(reference, QStringLiteral("select EMPENHO_DEBITO from TABCATEC where CATEC = '3390301600' "
                                             "and uf = 'SP' and ano = '%1' ").arg(fixtures::kDemoYear)),
            QStringLiteral("/*CONTA*/ LIKE '62211%'"));
  // The rows are looked up for the year before kDemoYear, not the demo year itself.
  EXPECT_EQ(column(reference, QStringLiteral("select CONTA from GRUPO where EVENTO='8.13-22' AND CONTA LIKE '2%' "
                                             "AND ANO='%1' AND UF = 'SP' ORDER BY GRUPO").arg(fixtures::kDemoYear - 1))
                .size(),
            4u);
}

TEST_F(DemoData, EntitiesAndGroupsCoverTheLookupCases) {
  // COALESCE makes a NULL INCORPORADO count as not incorporated; only the number of rows is
  // checked.
  EXPECT_EQ(column(accounting, QStringLiteral("SELECT EMPRESA, NOME FROM TABEMPRESA WHERE COALESCE(INCORPORADO, 'N') "
                                              "<> 'S' ORDER BY NOME ")).size(),
            4u);
  EXPECT_EQ(scalar(accounting, QStringLiteral("select count(*) from TABEMPRESA where TIPO is null")), QStringLiteral("1"));
  EXPECT_EQ(column(accounting, QStringLiteral("select EMPRESA from TABEMPREL WHERE GRUPO = 1 order by 1")),
            (QStringList{"1", "2", "3"}));
  // Group 3 has a description but no member rows, which makes it the empty-group case.
  EXPECT_TRUE(column(accounting, QStringLiteral("select EMPRESA from TABEMPREL WHERE GRUPO = 3")).isEmpty());
  EXPECT_EQ(scalar(accounting, QStringLiteral("select DESCRICAO from TABEMPGRUPO where GRUPO = '3' ")),
            QStringLiteral("GRUPO SEM ENTIDADES"));
}

TEST_F(DemoData, EveryJournalLineRefersToRowsThatExist) {
  const char* orphans[] = {
      "select count(*) from CONDIA_TCE a where not exists (select 1 from CONPLA_TCE c where c.BALCO = a.BALCO)",
      "select count(*) from CONDIA_TCE a where not exists (select 1 from TABEMPRESA t where t.EMPRESA = a.UG)",
      "select count(*) from CONDIA_TCE a where a.PKEMP is not null and not exists (select 1 from DESPES e where e.PKEMP = a.PKEMP)",
      "select count(*) from CONDIA_TCE a where a.FICHA_DES is not null and not exists (select 1 from DESDIS d where d.FICHA = a.FICHA_DES)",
      "select count(*) from CONDIA_TCE a where a.FICHA_REC is not null and not exists (select 1 from RECDIS r where r.FICHA = a.FICHA_REC)",
      "select count(*) from CONDIA_TCE a where a.RECEIT is not null and not exists (select 1 from RECEIT r where r.NLANC = a.RECEIT)",
      "select count(*) from CONDIA_TCE a where a.CODIF is not null and not exists (select 1 from DESFOR f where f.CODIF = a.CODIF)",
      "select count(*) from CONDIA_TCE a where a.CONTA is not null and not exists (select 1 from DESCON d where d.CONTA = a.CONTA)",
      "select count(*) from CONDIA_TCE a where a.CODRE is not null and not exists (select 1 from RECTAB t where t.CODRENUMERO = a.CODRE)",
      "select count(*) from CONDIA_TCE a where a.NUMLIQ is not null and not exists (select 1 from VIEWLIQ v where v.PKEMP = a.PKEMP and v.NUMSUB = a.NUMLIQ)",
      "select count(*) from DESPES e where not exists (select 1 from DESDIS d where d.FICHA = e.FICHA)",
      "select count(*) from RECDIS r where not exists (select 1 from RECTAB t where t.CODRE = r.CODRE)",
      "select count(*) from TABEMPREL m where not exists (select 1 from TABEMPRESA t where t.EMPRESA = m.EMPRESA)",
      // a bank line without its bank account would drop out of the movement postings
      "select count(*) from CONDIA_TCE a where a.BALCO like '11111%' and a.CONTA is null",
  };
  // Each query counts the lines whose referenced row is missing. Nullable references are checked
  // only when set, and streaming sql names the query that failed.
  for (const char* sql : orphans) EXPECT_EQ(scalar(accounting, QLatin1String(sql)), QStringLiteral("0")) << sql;
}

TEST_F(DemoData, EveryEntryBalancesAndItsLinesAgree) {
  // Each CHAVE is one entry; an empty result means the debits and credits of every entry are
  // equal.
  EXPECT_TRUE(column(accounting, QStringLiteral("select CHAVE from CONDIA_TCE group by CHAVE "
                                                "having sum(DEBIT) <> sum(CREDI)")).isEmpty());
  // The comparison is true when both sides or neither side is positive, so a count of 0 means
  // every line is either a debit or a credit.
  EXPECT_EQ(scalar(accounting, QStringLiteral("select count(*) from CONDIA_TCE where (DEBIT > 0) = (CREDI > 0)")),
            QStringLiteral("0"));
  // The lines of one entry share what the renumbering groups them by.
  EXPECT_TRUE(column(accounting, QStringLiteral(
                  "select CHAVE from CONDIA_TCE group by CHAVE having count(distinct UG) > 1 or count(distinct DATAE) > 1 "
                  "or count(distinct IE) > 1 or count(distinct EVENTO) > 1 or count(distinct EVTCE) > 1 "
                  "or count(distinct coalesce(SEQ_TIRVEL, -1)) > 1 or count(*) < 2")).isEmpty());
}

TEST_F(DemoData, SequenceIsWhatTheJournalRenumberingGives) {
  // Repeats the renumbering for each entity and month: it starts from the previous month's highest
  // SEQ_TIRVEL (0 for January) and gives each group, in sort order, the next number.
  const Rows months = read(accounting, QStringLiteral(
      "select distinct UG, extract(month from DATAE) from CONDIA_TCE where SEQ_TIRVEL is not null order by 1, 2"));
  ASSERT_EQ(months.size(), 5u);  // entity 1: January, May, December; entity 2: January, May
  for (const QStringList& m : months) {
    const QString entity = m[0];
    // extract returns "5" for May; padding it to "05" makes the comparison with "01" and the
    // previous month "04" work.
    const QString month = m[1].rightJustified(2, QLatin1Char('0'));
    SCOPED_TRACE((entity + QLatin1Char('/') + month).toStdString());
    const QString previous = QString::number(month.toInt() - 1).rightJustified(2, QLatin1Char('0'));
    // When the previous month has no lines, max gives NULL, which asString shows as ""; toInt
    // turns that into 0, so numbering starts again at 1.
    int n = month == QLatin1String("01")
                ? 0
                : scalar(accounting, QStringLiteral("select max(coalesce(seq_tirvel,0)) as Cod from Condia_tce where ug in (%1) "
                                                    "and extract(month from datae) = '%2' ").arg(entity, previous)).toInt();
    // Groups are keyed by the entity's type, ie (0 counts as 1), date, event and key (with 'NC'
    // for nulls). The ORDER BY over these five columns sets the numbering order, and group[4] is
    // the key.
    const Rows groups = read(accounting, QStringLiteral(
        "select B.TIPO AS TipoUnidade, case when a.ie = 0  then 1 else a.ie end as ie, a.datae, coalesce(a.evento,'NC') Evento, "
        "coalesce(a.chave,a.automa,'NC') Chave from condia_tce a inner join tabempresa b on b.empresa = a.ug "
        "where a.ug in (%1) and extract(month from a.datae) = '%2' group by B.TIPO, a.datae, "
        "case when a.ie = 0  then 1 else a.ie end, coalesce(a.evento,'NC'), coalesce(a.chave,a.automa,'NC') "
        "order by 1,2,3,4,5").arg(entity, month));
    // An empty month would let the loop pass without checking anything.
    ASSERT_FALSE(groups.empty());
    for (const QStringList& group : groups) {
      ++n;
      // Every line of the group's key must carry the one number n, and no other.
      EXPECT_EQ(column(accounting, QStringLiteral("select distinct SEQ_TIRVEL from CONDIA_TCE where CHAVE = '%1'")
                                       .arg(group[4])),
                QStringList{QString::number(n)})
          << group[4].toStdString();
    }
  }
  // June is not renumbered yet.
  EXPECT_EQ(scalar(accounting, QStringLiteral("select count(*) from CONDIA_TCE where SEQ_TIRVEL is null "
                                              "and extract(month from DATAE) <> 6")),
            QStringLiteral("0"));
  // Together with the count just above, this shows that June's two lines are the only lines
  // without a number.
  EXPECT_EQ(scalar(accounting, QStringLiteral("select count(*) from CONDIA_TCE where extract(month from DATAE) = 6")),
            QStringLiteral("2"));
}
