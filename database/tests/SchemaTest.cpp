// The two schemas: every table and column the module reads, the column
// types its queries depend on, the indexes of the journal lines, and access
// for the shared user.
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>

#include "DemoSupport.h"
#include "platform/Errors.h"

using namespace demo_support;
using platform::db::Connection;

namespace {

// One table and the columns read from it. Both strings go verbatim into a SELECT, so the column
// text must be a valid SQL select list.
struct TableColumns {
  const char* table;
  const char* columns;  // comma-separated
};

// What the module's queries read from the accounting database: the
// start-up, configuration and lookup windows, the generation queries
// (journal and posting files), the chart engine's lookups, information
// fragments and detail-account column sets.
const TableColumns kAccounting[] = {
    {"CADCLI", "EST, MEXER, CLNT1, PCASP, CGC, BLOQBANCO, BLOQNOME, BLOQMSG, TCEMT_NIVELDETALHA"},
    {"VERSAO", "NROSCRIPT"},
    {"CONFIG_VELQ", "MODULO, PARAMETRO, DESCRICAO, VALOR, TIPO, VALORESVALIDOS, DETALHAMENTO"},
    {"LOGO", "LOGO, MOSTRA"},
    {"TABEMPRESA",
     "EMPRESA, NOME, CODQUIRAN, TIPO, CGC, INCORPORADO, TRAVA, TRAVADIARIO, ABERTURA_DIARIO, DATA_EXT, "
     "DATA_INICIO, CONTA_MATRIZ"},
    {"TABEMPGRUPO", "GRUPO, DESCRICAO"},
    {"TABEMPREL", "GRUPO, EMPRESA"},
    {"RESPONSAVEIS",
     "EMPRESA, CODIGO, NOME, CARGO, RG, ORGAO_EXP, CPF, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, MUNICIPIO, "
     "ESTADO, CEP, DDDFONE, FONE, FILIACAO, DATA_INICIO, DATA_FIM, EMAIL, ATIVO, MATRICULA, TIPO_RESP, "
     "TIPO_RELAT, CRC, UF_CRC, PROVIMENTO, DATA_ALTERA, CNPJ_EMPRESA_TERC, RAZAO_EMPRESA_TERC, ESCOLARIDADE, "
     "OAB, UFOAB, RESP_EMP, RESP_LIQ, RESP_PAG, NATO_NOMEACAO, NDOE_NOMEACAO, NATO_EXONERACAO, "
     "NDOE_EXONERACAO, DATA_NOMEACAO, DATA_EXONERACAO"},
    {"CONDIA_TCE",
     // generation and renumbering
     "SEQ_TIRVEL, DATAE, DISCRI, BALCO, DEBIT, CREDI, IE, EVENTO, EVTCE, UG, CODLO, FICHA_REC, FICHA_DES, "
     "PKEMP, NUMLIQ, RECEIT, NDOC, CODRE, ORDPGSEQ, GRUPO, CODIF, CONTA, CONTA_XML, DVCONTA_XML, BANCO, "
     "AGENCIA, ISF, CDFUNCAO, CDSUBFUNCAO, CDPROGRAMA, CDPROJATIV, CDCATEC, VINGRUPO, VINCODIGO, ANO_DOC, "
     "CHAVE, AUTOMA, "
     // information fragments and filters
     "FONTE_STN, COMPFR_STN, CDCATEC_STN, TIPO_MSC, FONRO, FONGRUPO, FONCODIGO, CFPRO, TIPO_VELQ, FUNCAO, "
     "SUBFUNCAO, "
     // detail-account column sets
     "FORN_TIPO, FORN_IDENT, DVAGENCIA, CONTRATO, ANO_CONTRATO, CONTRATO_TIPO, CONTRATO_ADIT, "
     "CONTRATO_ADIT_ANO, NUMCONTRATO, ANO_CONV, NUMCONV, CONVENIO_TIPO, CONVENIO_ADIT, CONVENIO_ADIT_ANO, "
     "CDACAO, SUBDESDOBRO, FONINDUSO, DATA_XML, DTREF, ATO_DATA, UO, UE, TPEM_NDOC, LICIT, NUMLIC, "
     "REGIMEDESPESA, HISTOTCE, NDOC_TIPO, EXERC_COMPET, MES, CONTA_TIPO, TIPO_MOV, GRUPO_DES, GRUPO_PAT, "
     "CHAPA_PAT, DOC_FIN, DOC_FIN_TIPO, OBRA_NUMERO, OBRA_ANO, CODDIVIDA_FUNDADA, PROCESSO, NUMEROATO, "
     "DECRETO, DECRETO_TIPOALT, TIPOATO, ORGAOCONCESSOR, ORGAORECEBEDOR, CODCONTRIBUICAO, AD_PERIODO, "
     "BALCOC, NATCONTRAPARTIDA"},
    {"CONPLA_TCE",
     "BALCO, TITCO, D_C, CREDIT, DEBIT, SALDO, TIPO, GRUPO, ESPECIFIC, FUNCAO, IDENTIFICADOR_SUP_FINAN, "
     "CONTA_MATRIZ"},
    {"DESFOR", "CODIF, QUIRAN_NUMERO, CODTIP, NOME"},
    {"DESPES", "PKEMP, FICHA, DATAE, NEMPG, REFORCO, TPEM, BALCO_DEBITO, PRODU"},
    {"DESDIS", "FICHA, EXTRA, RPROC, BALCO, DOTAC, CREDITO, EMPRESA"},
    {"VIEWLIQ", "PKEMP, NUMSUB, PRODU"},
    {"DESALD", "NLANC, FICHA, DTLAN"},
    {"TABCATEC", "CATEC, NOME, TIPO_CAT, VALIDO, EXCLUIDO, CONTA_MATRIZ"},
    {"TABCATEC_SUB",
     "CATECSUB, VALIDO, IMPORTADO, EMPENHO_DEBITO, EMPENHO_CREDITO, CONTA_VARIACAO, CONTA_COMPETEN"},
    {"TABFUNCAOSUBFUNCAO", "FUNCAO, SUBFUNCAO, CONTA_MATRIZ"},
    {"TABUNIDADE", "CODTCE"},
    {"DF_CONTR", "QUIRAN_NUMERO, CODTIP, NOME"},
    {"DF_CONC", "NOME"},
    {"VINCODIGO", "VINGRUPO, VINCODIGO, FILTROPADRAO, VINCODIGO_TCE"},
    {"FONGRUPO", "FONGRUPO, FONGRUPOTCE"},
    {"RECTAB", "CODRE, CODRE_ORIGEM, CODRENUMERO, VALIDO, CONTA_MATRIZ, NOMRE"},
    {"RECDIS", "FICHA, CODRE, CONTR_VARIACAO, EXTRA, EMPRESA, COD_TCE"},
    {"RECEIT", "NLANC, HISTO"},
    {"RECALP", "NLANC, FICHA, DTLAN"},
    {"RECORC_DEDUCOES", "CODRE, COD_TCE"},
    {"DESCON", "CONTA, CLASSPI, EMPRESA, BANCO, AGENCIA"},
    {"DESCON_DETALHE", "CONTA, CONTAD, BALCO_TCE"},
    {"ORDCAI", "REG, CONTA, CONTAD, DTLAN"},
};

// What the chart engine reads from the reference database.
const TableColumns kReference[] = {
    {"ESTADOS_PCASP", "UF, UTILIZA_RECEITA_PADRAO, UTILIZA_DESPESA_PADRAO, UTILIZA_PLANO_PADRAO, EXERC_INICIAL"},
    {"TABCATEC",
     "CATEC, UF, ANO, EMPENHO_DEBITO, EMPENHO_CREDITO, CONTA_VARIACAO, CONTA_COMPETEN, CATEGORIA, GRUPO, "
     "MODALIDADE, ELEMENTO, DESDOBRO, TIPO, DESCRICAO"},
    {"TABRECEITA", "CODRE, UF, ANO, FILTRO_VARIACAO, FILTRO_COMPETEN, CONTA_VARIACAO, CONTA_COMPETEN"},
    {"GRUPO", "GRUPO, CONTA, D_C, EVENTO, ANO, UF"},
    {"ARQ_AUX", "CODIGO, DADOS, NOMEARQ"},
    {"VERSAO", "NROVERSAO"},
};

// Builds, for example, "SELECT LOGO, MOSTRA FROM LOGO WHERE 1 = 0". The condition returns no rows,
// but the engine must still resolve every name, so a missing table or column makes read throw.
// SCOPED_TRACE tags any failure with the table name, and the statement text is printed with it.
void expectColumnsReadable(Connection& connection, const TableColumns& tc) {
  SCOPED_TRACE(tc.table);
  const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(QLatin1String(tc.columns), QLatin1String(tc.table));
  EXPECT_NO_THROW(read(connection, sql)) << sql.toStdString();
}

using Schema = DemoInstallation;

}  // namespace

// Each list is checked against its own database through the fixture's connections: kAccounting on
// accounting, kReference on reference. EXPECT_NO_THROW doesn't stop the loop, so one run reports
// every missing name.
TEST_F(Schema, EveryTableAndColumnTheModuleReadsExists) {
  for (const TableColumns& tc : kAccounting) expectColumnsReadable(accounting, tc);
  for (const TableColumns& tc : kReference) expectColumnsReadable(reference, tc);
}

TEST_F(Schema, CodesComparedWithLikeAreVarchar) {
  // A CHAR column would be padded and "like '3.R.040'" (no wildcard, as the
  // generation writes some event tests) would find nothing.
  const Rows types = read(accounting, QStringLiteral(
      "SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE "
      "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
      "WHERE rf.RDB$RELATION_NAME = 'CONDIA_TCE' AND rf.RDB$FIELD_NAME IN "
      "('EVENTO', 'EVTCE', 'BALCO', 'NDOC', 'CODRE', 'DISCRI', 'CODLO', 'VINGRUPO', 'VINCODIGO', 'GRUPO') "
      "ORDER BY 1"));
  // All ten names must come back; without this count, a missing column would shrink the loop and
  // pass unnoticed.
  ASSERT_EQ(types.size(), 10u);
  // RDB$FIELD_TYPE 37 is Firebird's code for VARCHAR; a CHAR column would show 14.
  for (const QStringList& row : types) EXPECT_EQ(row[1], QStringLiteral("37")) << row[0].toStdString();

  // Six demo journal lines carry that exact event, and a like without a wildcard matches them only
  // when the stored value is unpadded.
  EXPECT_EQ(scalar(accounting, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE a WHERE a.EVENTO like '3.R.040'")),
            QStringLiteral("6"));
}

TEST_F(Schema, EntityAndMoneyColumnsHaveTheirTypes) {
  // The entity filter compares a.UG with both '5' and 5; TABEMPRESA.EMPRESA
  // is the same integer. Amounts are exact NUMERIC(15,2).
  const Rows types = read(accounting, QStringLiteral(
      "SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, "
      "f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE "
      "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
      "WHERE (rf.RDB$RELATION_NAME = 'CONDIA_TCE' AND rf.RDB$FIELD_NAME IN ('UG', 'DEBIT', 'CREDI')) "
      "OR (rf.RDB$RELATION_NAME = 'TABEMPRESA' AND rf.RDB$FIELD_NAME = 'EMPRESA') ORDER BY 1"));
  // ORDER BY 1 sorts on the joined name, which fixes the row order as CREDI, DEBIT, UG, then
  // TABEMPRESA.EMPRESA.
  ASSERT_EQ(types.size(), 4u);
  // Type 16 is Firebird's 64-bit integer; with precision 15 and scale -2 it is NUMERIC(15,2), so
  // 1234.56 is held exactly as 123456.
  EXPECT_EQ(types[0], (QStringList{"CONDIA_TCE.CREDI", "16", "15", "-2"}));
  EXPECT_EQ(types[1], (QStringList{"CONDIA_TCE.DEBIT", "16", "15", "-2"}));
  // Type 8 is a 32-bit INTEGER; for the two integer columns only the name and type are compared.
  EXPECT_EQ(types[2].mid(0, 2), (QStringList{"CONDIA_TCE.UG", "8"}));
  EXPECT_EQ(types[3].mid(0, 2), (QStringList{"TABEMPRESA.EMPRESA", "8"}));

  // The text '2' and the number 2 must select the same lines, which holds when the engine converts
  // the text to the integer column's type.
  EXPECT_EQ(scalar(accounting, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE a WHERE 1 = 1 AND a.UG = '2' ")),
            scalar(accounting, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE a WHERE 1 = 1 AND (a.UG=2)")));
}

TEST_F(Schema, TextIsStoredInWindows1252) {
  // RDB$CHARACTER_SET_NAME is a fixed-width field, hence the trim.
  EXPECT_EQ(scalar(accounting, QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")).trimmed(),
            QStringLiteral("WIN1252"));
  EXPECT_EQ(scalar(reference, QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")).trimmed(),
            QStringLiteral("WIN1252"));
  // One byte per accented letter, and upper() of a column knows them: the
  // generation tests upper(a.DISCRI) like '%ANULAÇÃO LIQUIDAÇÃO%'.
  EXPECT_EQ(read(accounting, QStringLiteral("SELECT CLNT1, OCTET_LENGTH(CLNT1) FROM CADCLI")).front(),
            (QStringList{QStringLiteral("MUNICÍPIO DE SÃO JOSÉ"), QStringLiteral("21")}));
  // Writes lower-case accented text into the lines keyed '1-LIQ-3'. That text can match the
  // upper-case pattern below only if upper() maps ç and ã to Ç and Ã.
  accounting.execute(QStringLiteral("UPDATE CONDIA_TCE SET DISCRI = ? WHERE CHAVE = '1-LIQ-3'"),
                     {QStringLiteral("estorno: anulação liquidação do empenho")});
  EXPECT_EQ(scalar(accounting, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE a "
                                              "WHERE upper(a.DISCRI) like '%ANULAÇÃO LIQUIDAÇÃO%'")),
            QStringLiteral("6"));
}

TEST_F(Schema, JournalLinesCarryTheIndexesOfTheirFiltersAndJoins) {
  // Takes the first segment (position 0) of every index on CONDIA_TCE, so a column counts only
  // when an index leads with it; DISTINCT drops columns that lead several indexes.
  const QStringList leading = column(accounting, QStringLiteral(
      "SELECT DISTINCT TRIM(s.RDB$FIELD_NAME) FROM RDB$INDICES i "
      "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
      "WHERE i.RDB$RELATION_NAME = 'CONDIA_TCE' AND s.RDB$FIELD_POSITION = 0"));
  // Each name must lead some index; further indexes are allowed.
  for (const char* name : {"DATAE", "UG", "BALCO", "EVENTO", "EVTCE", "SEQ_TIRVEL", "IE", "PKEMP", "FICHA_DES",
                           "FICHA_REC", "RECEIT", "CODIF", "CONTA", "CODRE"})
    EXPECT_TRUE(leading.contains(QLatin1String(name))) << name;

  // "EXTRACT(MONTH FROM a.DATAE) = '05'" cannot use the date index; an
  // expression index on the month serves it.
  EXPECT_EQ(scalar(accounting, QStringLiteral(
                "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'CONDIA_TCE' "
                "AND RDB$EXPRESSION_SOURCE CONTAINING 'EXTRACT(MONTH FROM DATAE)'")),
            QStringLiteral("1"));
}

TEST(SchemaAccess, TheSharedUserReadsADatabaseAnotherUserCreated) {
  // Firebird checks table privileges also in the embedded engine; every
  // connection of the module logs in as the shared user.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("ARQ2024/VELQ2024.FDB"));
  // ISC_USER is set only around creation and loading, so the database and its tables are made
  // under the login CRIADOR.
  qputenv("ISC_USER", "CRIADOR");
  fixtures::createAccountingDatabase(file);
  fixtures::loadDemoData(file);
  qunsetenv("ISC_USER");

  Connection connection;
  connection.params() = paramsFor(file);
  // paramsFor logs in as the shared user, whatever ISC_USER said during creation.
  ASSERT_EQ(connection.params().user, QStringLiteral("KDJPTCB7"));
  EXPECT_EQ(scalar(connection, QStringLiteral("SELECT NROSCRIPT FROM VERSAO")), QStringLiteral("13210"));
  // The update must be allowed and must return its affected row count; two demo lines have
  // SEQ_TIRVEL 14.
  EXPECT_EQ(connection.execute(QStringLiteral("UPDATE CONDIA_TCE SET SEQ_TIRVEL = NULL WHERE SEQ_TIRVEL = ?"),
                               {std::int64_t(14)}),
            2);
  // The table still belongs to CRIADOR, so the shared user's reads and writes come from granted
  // privileges, not from ownership.
  EXPECT_EQ(scalar(connection, QStringLiteral("SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS "
                                              "WHERE RDB$RELATION_NAME = 'CONDIA_TCE'")),
            QStringLiteral("CRIADOR"));
}
