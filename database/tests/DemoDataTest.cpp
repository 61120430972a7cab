// The demo rows: the client and its entities, consistent journal entries
// numbered as the renumbering numbers them, and journal lines that the
// generation's queries take.
#include <QMap>
#include <QSet>

#include "DemoSupport.h"

using namespace demo_support;
using platform::db::Connection;

namespace {

using DemoData = DemoInstallation;

const QStringList kStates = {"RA", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                             "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// --- The posting query template, as the generation builds it --------------

struct Column {
  const char* name;
  const char* group;  // the column group that fills it; "" for the fixed columns
  const char* expression;
};

const Column kPostingColumns[] = {
    {"ISF", "", "coalesce(a.ISF, c.IDENTIFICADOR_SUP_FINAN)"},
    {"BALCO", "",
     "substring(a.BALCO from 1 for 1)||'.'||substring(a.BALCO from 2 for 1)||'.'||substring(a.BALCO from 3 for 1)"
     "||'.'||substring(a.BALCO from 4 for 1)||'.'||substring(a.BALCO from 5 for 1)||'.'||"
     "substring(a.BALCO from 6 for 2)||'.'||substring(a.BALCO from 8 for 2)"},
    {"NATUREZA", "", "case when a.DEBIT <> 0.00 then 'D' else 'C' end"},
    {"CREDOR_DOCUMENTO", "CREDOR", "f.QUIRAN_NUMERO"},
    {"CREDOR_TIPO", "CREDOR", "case when f.CODTIP = '02' then '1' else '2' end"},
    {"RECEITA_COD", "RECEITA", "SUBSTRING(REPLACE(rt.CODRE_ORIGEM, '.', '') FROM 1 FOR 10)"},
    {"RECEITA_FONTE", "RECEITA", "'1'||substring(a.VINGRUPO from 2 for 2)"},
    {"DOTAC_FUNCAO", "DOTAC", "a.CDFUNCAO"},
    {"DOTAC_SUBFUNCAO", "DOTAC", "a.CDSUBFUNCAO"},
    {"DOTAC_PROGRAMA", "DOTAC", "a.CDPROGRAMA"},
    {"DOTAC_ACAO", "DOTAC", "a.CDPROJATIV"},
    {"DOTAC_CATEC", "DOTAC", "SUBSTRING(REPLACE(a.CDCATEC, '.', '') FROM 1 FOR 6)"},
    {"DOTAC_FONTE", "DOTAC", "'1'||substring(a.VINGRUPO from 2 for 2)"},
    {"DOTAC_ORGAO", "DOTAC", "'0000'||coalesce(substring(a.CODLO from 3 for 2), '00')"},
    {"DOTAC_UNIDADE", "DOTAC", "'0000'||coalesce(substring(a.CODLO from 5 for 2), '00')"},
    {"DOTAC_CODAPLICACAO", "DOTAC", "substring(a.VINCODIGO from 2 for 2)"},
    {"DESPESA_FUNCAO", "DESPESA", "a.CDFUNCAO"},
    {"DESPESA_SUBFUNCAO", "DESPESA", "a.CDSUBFUNCAO"},
    {"DESPESA_PROGRAMA", "DESPESA", "a.CDPROGRAMA"},
    {"DESPESA_ACAO", "DESPESA", "a.CDPROJATIV"},
    {"DESPESA_CATEGORIA", "DESPESA", "SUBSTRING(REPLACE(a.CDCATEC, '.', '') FROM 1 FOR 6)"},
    {"DESPESA_FONTE", "DESPESA", "'1'||substring(a.VINGRUPO from 2 for 2)"},
    {"DESPESA_ORGAO", "DESPESA", "'0000'||coalesce(substring(a.CODLO from 3 for 2), '00')"},
    {"DESPESA_UNIDADE", "DESPESA", "'0000'||coalesce(substring(a.CODLO from 5 for 2), '00')"},
    {"DESPESA_EMP_ANO", "DESPESA", "EXTRACT(YEAR FROM e.DATAE)"},
    {"DESPESA_EMP_NRO", "DESPESA", "e.NEMPG"},
    {"DESPESA_EMP_TIPO", "DESPESA",
     "case when coalesce(e.REFORCO, 'N') = 'S' then '5' when e.TPEM = 'OR' then '1' when e.TPEM = 'ES' then '2' "
     "when e.TPEM = 'GL' then '3' when e.TPEM = 'AN' then '4' end"},
    {"DESPESA_FORNEC_DOCUMENTO", "DESPESA", "f.QUIRAN_NUMERO"},
    {"DESPESA_FORNEC_TIPO", "DESPESA", "case when f.CODTIP = '02' then '1' else '2' end"},
    {"DESPESA_EMP_NRO_REFERENCIA", "DESPESA", "'000000000000'"},
    {"DESPESA_CODAPLICACAO", "DESPESA", "coalesce(substring(a.VINCODIGO from 2 for 2), '00')"},
    {"MOV_BANCO", "MOV", "a.BANCO"},
    {"MOV_AGENCIA", "MOV", "a.AGENCIA"},
    {"MOV_CONTA", "MOV", "a.CONTA_XML || '-' || a.DVCONTA_XML"},
    {"MOV_CONTA_TIPO", "MOV", "@.CLASSPI"},
    {"MOV_DOCUMENTO", "MOV", "a.NDOC"},
    {"MOV_DOCUMENTO_TIPO", "MOV", "'3'"},
    {"MOV_CONTA_FONTE", "MOV", "'1'||substring(a.VINGRUPO from 2 for 2)"},
    {"DESTINACAO_FONTE", "DESTINACAO", "'1'||substring(a.VINGRUPO from 2 for 2)"},
};

struct Branch {
  QString tipo;
  QString tipoLanc;
  QStringList filled;
  QString joins;
  QStringList conditions;
};

// One branch of a 43-column posting query: TIPO, NUMERO, TIPO_LANC, the
// standard columns (null where the branch does not fill their group), VALOR.
QString postingBranch(const Branch& b, const QString& month, const QString& entityFilter) {
  QStringList select = {QStringLiteral("'%1' as TIPO").arg(b.tipo), QStringLiteral("a.SEQ_TIRVEL as NUMERO"),
                        QStringLiteral("'%1' as TIPO_LANC").arg(b.tipoLanc)};
  for (const Column& c : kPostingColumns) {
    const QString group = QLatin1String(c.group);
    QString expression = QLatin1String(c.expression);
    expression.replace(QStringLiteral("@."), QStringLiteral("d."));
    if (!group.isEmpty() && !b.filled.contains(group)) expression = QStringLiteral("null");
    select << expression + QStringLiteral(" as ") + QLatin1String(c.name);
  }
  select << QStringLiteral("case when a.DEBIT <> 0.00 then a.DEBIT else a.CREDI end as VALOR");
  QString sql = QStringLiteral("select ") + select.join(QStringLiteral(", ")) +
                QStringLiteral(" from CONDIA_TCE a inner join CONPLA_TCE c on c.BALCO = a.BALCO ") + b.joins +
                QStringLiteral(" where a.SEQ_TIRVEL is not null and EXTRACT(MONTH FROM a.DATAE) = '") + month +
                QStringLiteral("' ") + entityFilter + QStringLiteral(" ");
  for (const QString& condition : b.conditions) sql += QStringLiteral("and ") + condition + QStringLiteral(" ");
  return sql;
}

QString postingQuery(const std::vector<Branch>& branches, const QString& month, const QString& entityFilter) {
  QStringList parts;
  for (const Branch& b : branches) parts << postingBranch(b, month, entityFilter);
  return parts.join(QStringLiteral("union ")) + QStringLiteral("order by 2,1");
}

// The section of event 4 (commitments): allocation, expense and
// destination-source postings, with their reversals.
std::vector<Branch> commitmentSection() {
  const QString allocation = QStringLiteral("inner join DESDIS d on d.FICHA = a.FICHA_DES ");
  const QString commitment =
      allocation + QStringLiteral("inner join DESPES E on E.PKEMP = a.PKEMP left join DESFOR f on f.CODIF = a.CODIF ");
  const QStringList common = {QStringLiteral("a.IE < 30"), QStringLiteral("a.EVTCE = '4'")};
  const QString anula = QStringLiteral("upper(a.DISCRI) like '%ANULA%'");
  return {
      {"3", "ORDINARIO", {"DOTAC"}, allocation,
       common + QStringList{"a.IE > 1", "(a.BALCO like '62211%' and a.DEBIT > 0.00)"}},
      {"3", "ESTORNO", {"DOTAC"}, allocation,
       common + QStringList{"a.IE > 1", "(a.BALCO like '62211%' and a.CREDI > 0.00)", anula}},
      {"4", "ORDINARIO", {"DESPESA"}, commitment,
       common + QStringList{"a.IE > 1", "(a.BALCO like '6221301%' and a.CREDI > 0.00)"}},
      {"4", "ESTORNO", {"DESPESA"}, commitment,
       common + QStringList{"a.IE > 1", "(a.BALCO like '6221301%' and a.DEBIT > 0.00)", anula}},
      {"6", "ORDINARIO", {"CREDOR", "DESTINACAO"}, commitment,
       common + QStringList{"a.IE > 2",
                            "((a.BALCO like '82111%' and a.DEBIT > 0.00) or (a.BALCO like '82112%' and a.CREDI > 0.00))"}},
      {"6", "ESTORNO", {"CREDOR", "DESTINACAO"}, commitment,
       common + QStringList{"a.IE > 2",
                            "((a.BALCO like '82111%' and a.CREDI > 0.00) or (a.BALCO like '82112%' and a.DEBIT > 0.00))",
                            anula}},
  };
}

// The closing section: one grouped select whose TIPO is the detail-account
// kind of the account.
QString closingSection(const QString& entityFilter) {
  const QMap<QString, QString> kinds = {
      {"CREDOR", "c.ESPECIFIC = '(01) Credor'"},
      {"RECEITA", "c.ESPECIFIC = '(02) Receita Orçamentária'"},
      {"DOTAC", "c.ESPECIFIC = '(03) Dotação'"},
      {"DESPESA", "c.ESPECIFIC = '(04) Despesa Orçamentária' or c.ESPECIFIC = '(07) Restos a Pagar'"},
      {"MOV", "c.ESPECIFIC = '(05) Movimentação Financeira'"},
      {"DESTINACAO", "c.ESPECIFIC = '(06) Fonte de Destinação de Recurso'"}};
  QStringList select = {
      QStringLiteral("case when c.ESPECIFIC is not null and c.ESPECIFIC <> '' then substring(c.ESPECIFIC from 3 for 1) "
                     "else '0' end as TIPO"),
      QStringLiteral("a.SEQ_TIRVEL as NUMERO"), QStringLiteral("a.EVTCE as EVENTO")};
  for (const Column& c : kPostingColumns) {
    const QString group = QLatin1String(c.group);
    QString expression = QLatin1String(c.expression);
    expression.replace(QStringLiteral("@."), QStringLiteral("de."));
    if (QLatin1String(c.name) == QLatin1String("RECEITA_COD"))
      expression = QStringLiteral("COALESCE(SUBSTRING(REPLACE(rt.CODRE_ORIGEM, '.', '') FROM 1 FOR 10), a.CODRE||'00')");
    if (!group.isEmpty())
      expression = QStringLiteral("case when %1 then %2 else null end").arg(kinds.value(group), expression);
    select << expression + QStringLiteral(" as ") + QLatin1String(c.name);
  }
  select << QStringLiteral("case when sum(a.CREDI - a.DEBIT) < 0.00 then sum(a.CREDI - a.DEBIT)*(-1) "
                           "else sum(a.CREDI - a.DEBIT) end as VALOR");
  QStringList positions;
  for (int i = 1; i <= 42; ++i) positions << QString::number(i);
  return QStringLiteral("select ") + select.join(QStringLiteral(", ")) +
         QStringLiteral(" from CONDIA_TCE a inner join CONPLA_TCE c on c.BALCO = a.BALCO "
                        "left join RECDIS b on b.FICHA = a.FICHA_REC left join RECDIS r on r.FICHA = a.FICHA_REC "
                        "left join RECTAB rt on rt.CODRE = r.CODRE left join DESDIS d on d.FICHA = a.FICHA_DES "
                        "left join DESPES E on E.PKEMP = a.PKEMP left join DESFOR f on f.CODIF = a.CODIF "
                        "left join DESCON de on de.CONTA = a.CONTA "
                        "where a.SEQ_TIRVEL is not null and ((a.EVTCE is not null) and (a.EVTCE <> '')) "
                        "and ((a.IE >= 30) or ((a.IE = 13) and (a.EVTCE = '393'))) and a.EVTCE <> '301' "
                        "and EXTRACT(MONTH FROM a.DATAE) = '12' ") +
         entityFilter + QStringLiteral(" group by ") + positions.join(QLatin1Char(',')) + QStringLiteral(" order by 2,1");
}

int indexOf(const char* name) {
  int i = 3;  // TIPO, NUMERO, TIPO_LANC / EVENTO
  for (const Column& c : kPostingColumns) {
    if (QLatin1String(c.name) == QLatin1String(name)) return i;
    ++i;
  }
  return -1;
}

}  // namespace

TEST_F(DemoData, ClientVersionAndSettingsAreThoseTheStartUpReads) {
  const Rows client = read(accounting, QStringLiteral("SELECT EST, MEXER, CLNT1, PCASP FROM CADCLI"));
  ASSERT_EQ(client.size(), 1u);
  EXPECT_TRUE(kStates.contains(client[0][0])) << client[0][0].toStdString();
  EXPECT_NE(client[0][0], QStringLiteral("RA"));  // a real state
  EXPECT_EQ(client[0][1], QString::number(fixtures::kDemoYear));
  EXPECT_EQ(client[0][2], QStringLiteral("MUNICÍPIO DE SÃO JOSÉ"));
  EXPECT_EQ(client[0][3], QStringLiteral("S"));

  EXPECT_GE(scalar(accounting, QStringLiteral("SELECT NROSCRIPT FROM VERSAO")).toInt(), 13153);
  EXPECT_EQ(scalar(accounting, QStringLiteral("SELECT A.VALOR FROM CONFIG_VELQ A WHERE A.modulo = 'CONTAS' "
                                              "AND A.parametro = 'HABIL_FONRO' ")),
            QStringLiteral("N"));

  // The client's state and the default rule set are in the reference data.
  EXPECT_EQ(column(reference, QStringLiteral("SELECT UF FROM ESTADOS_PCASP ORDER BY UF")).size(), 27u);
  EXPECT_EQ(scalar(reference, QStringLiteral("SELECT UTILIZA_PLANO_PADRAO FROM ESTADOS_PCASP WHERE UF = '%1'")
                                  .arg(client[0][0])),
            QStringLiteral("S"));
  EXPECT_GE(scalar(reference, QStringLiteral("SELECT NROVERSAO FROM VERSAO")).toInt(), 2062);
  EXPECT_EQ(scalar(reference, QStringLiteral("SELECT COUNT(*) FROM TABCATEC WHERE UF = 'ZZ' AND ANO = '%1'")
                                  .arg(fixtures::kDemoYear)),
            QStringLiteral("6"));
  EXPECT_EQ(scalar(reference, QStringLiteral("select EMPENHO_DEBITO from TABCATEC where CATEC = '3390301600' "
                                             "and uf = 'SP' and ano = '%1' ").arg(fixtures::kDemoYear)),
            QStringLiteral("/*CONTA*/ LIKE '62211%'"));
  EXPECT_EQ(column(reference, QStringLiteral("select CONTA from GRUPO where EVENTO='8.13-22' AND CONTA LIKE '2%' "
                                             "AND ANO='%1' AND UF = 'SP' ORDER BY GRUPO").arg(fixtures::kDemoYear - 1))
                .size(),
            4u);
}

TEST_F(DemoData, EntitiesAndGroupsCoverTheLookupCases) {
  EXPECT_EQ(column(accounting, QStringLiteral("SELECT EMPRESA, NOME FROM TABEMPRESA WHERE COALESCE(INCORPORADO, 'N') "
                                              "<> 'S' ORDER BY NOME ")).size(),
            4u);
  EXPECT_EQ(scalar(accounting, QStringLiteral("select count(*) from TABEMPRESA where TIPO is null")), QStringLiteral("1"));
  EXPECT_EQ(column(accounting, QStringLiteral("select EMPRESA from TABEMPREL WHERE GRUPO = 1 order by 1")),
            (QStringList{"1", "2", "3"}));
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
  for (const char* sql : orphans) EXPECT_EQ(scalar(accounting, QLatin1String(sql)), QStringLiteral("0")) << sql;
}

TEST_F(DemoData, EveryEntryBalancesAndItsLinesAgree) {
  EXPECT_TRUE(column(accounting, QStringLiteral("select CHAVE from CONDIA_TCE group by CHAVE "
                                                "having sum(DEBIT) <> sum(CREDI)")).isEmpty());
  EXPECT_EQ(scalar(accounting, QStringLiteral("select count(*) from CONDIA_TCE where (DEBIT > 0) = (CREDI > 0)")),
            QStringLiteral("0"));
  // The lines of one entry share what the renumbering groups them by.
  EXPECT_TRUE(column(accounting, QStringLiteral(
                  "select CHAVE from CONDIA_TCE group by CHAVE having count(distinct UG) > 1 or count(distinct DATAE) > 1 "
                  "or count(distinct IE) > 1 or count(distinct EVENTO) > 1 or count(distinct EVTCE) > 1 "
                  "or count(distinct coalesce(SEQ_TIRVEL, -1)) > 1 or count(*) < 2")).isEmpty());
}

TEST_F(DemoData, SequenceIsWhatTheJournalRenumberingGives) {
  const Rows months = read(accounting, QStringLiteral(
      "select distinct UG, extract(month from DATAE) from CONDIA_TCE where SEQ_TIRVEL is not null order by 1, 2"));
  ASSERT_EQ(months.size(), 5u);  // entity 1: January, May, December; entity 2: January, May
  for (const QStringList& m : months) {
    const QString entity = m[0];
    const QString month = m[1].rightJustified(2, QLatin1Char('0'));
    SCOPED_TRACE((entity + QLatin1Char('/') + month).toStdString());
    const QString previous = QString::number(month.toInt() - 1).rightJustified(2, QLatin1Char('0'));
    int n = month == QLatin1String("01")
                ? 0
                : scalar(accounting, QStringLiteral("select max(coalesce(seq_tirvel,0)) as Cod from Condia_tce where ug in (%1) "
                                                    "and extract(month from datae) = '%2' ").arg(entity, previous)).toInt();
    const Rows groups = read(accounting, QStringLiteral(
        "select B.TIPO AS TipoUnidade, case when a.ie = 0  then 1 else a.ie end as ie, a.datae, coalesce(a.evento,'NC') Evento, "
        "coalesce(a.chave,a.automa,'NC') Chave from condia_tce a inner join tabempresa b on b.empresa = a.ug "
        "where a.ug in (%1) and extract(month from a.datae) = '%2' group by B.TIPO, a.datae, "
        "case when a.ie = 0  then 1 else a.ie end, coalesce(a.evento,'NC'), coalesce(a.chave,a.automa,'NC') "
        "order by 1,2,3,4,5").arg(entity, month));
    ASSERT_FALSE(groups.empty());
    for (const QStringList& group : groups) {
      ++n;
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
  EXPECT_EQ(scalar(accounting, QStringLiteral("select count(*) from CONDIA_TCE where extract(month from DATAE) = 6")),
            QStringLiteral("2"));
}

TEST_F(DemoData, JournalEntryQueriesTakeCommitmentsAndTheirReversal) {
  const QString select = QStringLiteral(
      "select distinct '4' as TIPO, a.SEQ_TIRVEL as NUMERO, '%1' as TIPO_LANC, a.DATAE as DATA, "
      "COALESCE(CAST(SUBSTRING(E.PRODU FROM 1 FOR 1024) AS VARCHAR(1024)), A.DISCRI) as HISTORICO, "
      "coalesce(substring(a.CODLO from 3 for 2), '12') as ORGAO, coalesce(substring(a.CODLO from 5 for 2), '10') as UNIDADE "
      "from CONDIA_TCE a inner join CONPLA_TCE c on c.BALCO = a.BALCO inner join DESDIS d on d.FICHA = a.FICHA_DES "
      "inner join DESPES E on E.PKEMP = a.PKEMP where a.SEQ_TIRVEL is not null and a.IE > 1 and a.IE < 30 "
      "and EXTRACT(MONTH FROM a.DATAE) = '05'  AND a.UG = '1'  and %2 and a.EVTCE = '4' ");
  const QString sql =
      select.arg(QStringLiteral("ORDINARIO"),
                 QStringLiteral("((a.BALCO like '6221301%' and a.CREDI > 0.00) or (a.BALCO like '62211%' and a.DEBIT > 0.00))")) +
      QStringLiteral(" union ") +
      select.arg(QStringLiteral("ESTORNO"),
                 QStringLiteral("((a.BALCO like '6221301%' and a.DEBIT > 0.00) or (a.BALCO like '62211%' and a.CREDI > 0.00)) "
                                "and upper(a.DISCRI) like '%ANULA%'")) +
      QStringLiteral(" order by 2,1");
  const Rows rows = read(accounting, sql);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (QStringList{"4", "2", "ORDINARIO", "06/05/2024",
                                  "AQUISIÇÃO DE MATERIAL DE EXPEDIENTE PARA A SECRETARIA DE ADMINISTRAÇÃO", "02", "01"}));
  EXPECT_EQ(rows[1].mid(1, 3), (QStringList{"3", "ORDINARIO", "06/05/2024"}));
  // The union pads the shorter literal: the file writes TIPO_LANC trimmed.
  EXPECT_EQ(rows[2].mid(1, 3), (QStringList{"7", "ESTORNO  ", "16/05/2024"}));
}

TEST_F(DemoData, DecemberClosingEntriesCarryTheirOwnEventCodes) {
  const Rows rows = read(accounting, QStringLiteral(
      "select distinct a.EVTCE as TIPO, a.SEQ_TIRVEL as NUMERO, 'ENCERRAMENTO' as TIPO_LANC, a.DATAE as DATA, "
      "case when (a.evtce = '168') or (a.evtce = '173') then substring(replace(a.DISCRI, 'DESCONTO', '') FROM 1 FOR 25) "
      "else replace(a.DISCRI, 'DESCONTO', '') end as HISTORICO, "
      "coalesce(substring(a.CODLO from 3 for 2), '12') as ORGAO, coalesce(substring(a.CODLO from 5 for 2), '10') as UNIDADE "
      "from CONDIA_TCE a where a.SEQ_TIRVEL is not null and ((a.EVTCE is not null) and (a.EVTCE <> '')) "
      "and ((a.IE >= 30) or ((a.IE = 13) and (a.EVTCE = '393'))) AND a.UG = '1'  order by 2,1"));
  QStringList events;
  for (const QStringList& row : rows) events << row[0] + QLatin1Char('/') + row[1];
  EXPECT_EQ(events, (QStringList{"393/2", "168/3", "173/4", "180/5", "301/6"}));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1][4], QStringLiteral("ENCERRAMENTO DAS VARIAÇÕE"));
  EXPECT_EQ(rows[1][3], QStringLiteral("31/12/2024"));
}

TEST_F(DemoData, CommitmentPostingsFillTheirLayouts) {
  const Rows rows = read(accounting, postingQuery(commitmentSection(), QStringLiteral("05"), QStringLiteral(" AND a.UG = '1' ")));
  QMap<QString, int> perKind;
  for (const QStringList& row : rows) ++perKind[row[0] + QLatin1Char(' ') + row[2].trimmed()];
  EXPECT_EQ(perKind, (QMap<QString, int>{{"3 ORDINARIO", 2}, {"3 ESTORNO", 1}, {"4 ORDINARIO", 2},
                                         {"4 ESTORNO", 1}, {"6 ORDINARIO", 4}, {"6 ESTORNO", 2}}));
  ASSERT_EQ(rows.size(), 12u);

  // The expense posting of commitment 123 (entry 2): account, nature and
  // the pieces of the 84-character layout.
  const QStringList& expense = *std::find_if(rows.begin(), rows.end(), [](const QStringList& r) {
    return r[0] == QLatin1String("4") && r[1] == QLatin1String("2");
  });
  EXPECT_EQ(expense[indexOf("BALCO")], QStringLiteral("6.2.2.1.3.01.00"));
  EXPECT_EQ(expense[indexOf("NATUREZA")], QStringLiteral("C"));
  EXPECT_EQ(expense[indexOf("DESPESA_CATEGORIA")], QStringLiteral("339030"));
  EXPECT_EQ(expense[indexOf("DESPESA_ORGAO")], QStringLiteral("000002"));
  EXPECT_EQ(expense[indexOf("DESPESA_EMP_ANO")], QStringLiteral("2024"));
  EXPECT_EQ(expense[indexOf("DESPESA_EMP_NRO")], QStringLiteral("123"));
  EXPECT_EQ(expense[indexOf("DESPESA_EMP_TIPO")], QStringLiteral("1"));
  EXPECT_EQ(expense[indexOf("DESPESA_FORNEC_DOCUMENTO")], QStringLiteral("11222333000181"));
  EXPECT_EQ(expense[indexOf("DESPESA_FONTE")], QStringLiteral("100"));
  EXPECT_EQ(expense.last(), QStringLiteral("1500"));

  // A group filter takes the council's estimate commitment as well.
  const Rows group = read(accounting, postingQuery(commitmentSection(), QStringLiteral("05"),
                                                   QStringLiteral(" AND (a.UG=1 OR a.UG=2 OR a.UG=3)")));
  EXPECT_EQ(group.size(), 16u);
}

TEST_F(DemoData, ClosingPostingsTakeTheKindFromTheAccount) {
  const Rows rows = read(accounting, closingSection(QStringLiteral(" AND a.UG = '1' ")));
  ASSERT_EQ(rows.size(), 10u);
  QMap<QString, QString> kindOfAccount;
  for (const QStringList& row : rows) {
    kindOfAccount.insert(row[indexOf("BALCO")], row[0]);
    EXPECT_NE(row[2], QStringLiteral("301"));
    EXPECT_FALSE(row.last().startsWith(QLatin1Char('-')));
  }
  EXPECT_EQ(kindOfAccount.value("6.3.2.1.0.00.00"), QStringLiteral("7"));
  EXPECT_EQ(kindOfAccount.value("6.2.2.1.3.03.00"), QStringLiteral("4"));
  EXPECT_EQ(kindOfAccount.value("8.2.1.1.4.00.00"), QStringLiteral("6"));
  EXPECT_EQ(kindOfAccount.value("2.3.7.1.1.01.00"), QStringLiteral("0"));

  const QStringList& payables = *std::find_if(rows.begin(), rows.end(), [](const QStringList& r) {
    return r[indexOf("BALCO")] == QLatin1String("6.3.2.1.0.00.00");
  });
  EXPECT_EQ(payables[indexOf("DESPESA_EMP_NRO")], QStringLiteral("124"));
  EXPECT_EQ(payables.last(), QStringLiteral("4000"));
  // The superavit account receives two closing entries: one group each.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const QStringList& r) { return r[indexOf("BALCO")] == QLatin1String("2.3.7.1.1.01.00"); }),
            2);
}
