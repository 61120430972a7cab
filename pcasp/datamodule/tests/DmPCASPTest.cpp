// The chart data module against embedded accounting and reference databases
// built from the project's schemas, with the messages recorded.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/Fixtures.h"
#include "pcasp/datamodule/ChartDataModule.h"
#include "platform/ui/BoxNotices.h"
#include "platform/ui/Messages.h"

// Lets gtest print QString values in failure messages as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using pcasp::TdmPCASP;
using platform::db::Connection;
using platform::db::Dataset;
using platform::ui::MessageRecorder;
using platform::ui::MsgIcon;

const QString CR = QStringLiteral("\r");

// An engine with the revenue structure and rule states a test sets.
class MotorTeste : public pcasp::IPCASP {
 public:
  // The defaults give revenue and expense state SP, 8 levels and the new nature, so the revenue
  // key is 8 characters unless a case changes them.
  QString UFReceita = QStringLiteral("SP");
  QString UFDespesa = QStringLiteral("SP");
  int Niveis = 8;
  bool NovaNatureza = true;

  // Only the four members above reach the module; every other answer here is empty, null or false.
  std::shared_ptr<pcasp::IPCASPDespesaResult> GetDespesa(const QString&) override { return nullptr; }
  std::shared_ptr<pcasp::IPCASPReceitaResult> GetReceita(const QString&) override { return nullptr; }
  bool UtilizaPCASP() override { return true; }
  bool UtilizaPCASPEstadual() override { return false; }
  bool GetUtilizaPlanoPadrao() override { return false; }
  QString GetUFReceita() override { return UFReceita; }
  QString GetUFDespesa() override { return UFDespesa; }
  QString GetUFPlano() override { return UFDespesa; }
  bool UtilizaNovaNaturezaReceita() override { return NovaNatureza; }
  int GetNiveisReceita() override { return Niveis; }
  QString GetMascaraReceita() override { return {}; }
  int GetTamanhoSubdesdobro(const QString&) override { return 0; }
  QString GetContaParEvento(const QString&) override { return {}; }
  std::optional<QVariant> GetContaCorrente(int, const QString&) override { return std::nullopt; }
  std::optional<QVariant> GetInfoMSC(int, const QString&) override { return std::nullopt; }
  std::optional<QVariant> GetArquivoAuxiliar(const QString&) override { return std::nullopt; }
  QString GetFiltroRecursoLivre(const QString&) override { return {}; }
  bool CatecExisteNacional(const QString&, bool) override { return false; }
  QString GetFiltroCatecNacional(const QString&) override { return {}; }
  QString GetFiltroEnsinoSaude(const QString&, std::uint8_t, pcasp::ICheckList*) override { return {}; }
  QString GetFiltroEnsinoSaudeDetalhado(const QString&, const QString&, std::uint8_t, pcasp::ICheckList*) override {
    return {};
  }
  bool ExisteMovimento(std::uint8_t, const QString&) override { return false; }
  bool PreencheComplementoFonte(pcasp::IValueCombo*, const QString&) override { return false; }
  std::shared_ptr<const pcasp::DataPacket> GetTabelaCatecNacional() override { return nullptr; }
  bool EhMaterialConsumo(const QString&) override { return false; }
};

// Both databases of one client, the main data module's connections and
// datasets over them, and the chart data module.
class DmPCASPTest : public ::testing::Test {
 protected:
  // Each test gets fresh databases in a temporary directory. The client starts as SP, 2020, using
  // the chart, with HABIL_FONRO N, so the parameter branch of Usa_Fonro answers false until a case
  // sets it.
  void SetUp() override {
    const QString velq = dir.filePath(QStringLiteral("VELQ2020.FDB"));
    fixtures::createAccountingDatabase(velq);
    Conexao.params().database = velq;
    platform::db::applyCredentials(Conexao.params());
    referencia = dir.filePath(QStringLiteral("TCE_PCASP.FDB"));
    fixtures::createReferenceDatabase(referencia);
    ConexaoPCASP.params().database = referencia;
    platform::db::applyCredentials(ConexaoPCASP.params());
    // Both client datasets read the same CADCLI row, since the module reads it through qrCliente
    // in some checks and cdscliente in Usa_Fonro.
    qrCliente.setCommandText(QStringLiteral("SELECT * FROM CADCLI"));
    cdscliente.setCommandText(QStringLiteral("select * from CADCLI"));
    Cliente(QStringLiteral("SP"), QStringLiteral("2020"), QStringLiteral("S"));
    Conexao.execute(QStringLiteral("INSERT INTO CONFIG_VELQ (MODULO, PARAMETRO, VALOR) VALUES ('CONTAS', "
                                   "'HABIL_FONRO', 'N')"));
  }
  // Destroys the module, which closes its two datasets, while the connections it used still exist.
  void TearDown() override { dm.reset(); }

  // The one client row.
  void Cliente(const QString& est, const QString& mexer, const QString& pcasp, const QString& nivel = QString()) {
    // Both client datasets are closed so the module, which opens them only when closed, reads the
    // new row.
    qrCliente.close();
    cdscliente.close();
    Conexao.execute(QStringLiteral("DELETE FROM CADCLI"));
    // A null level is stored as NULL rather than as an empty text.
    Conexao.execute(QStringLiteral("INSERT INTO CADCLI (EST, MEXER, PCASP, TCEMT_NIVELDETALHA) VALUES (?, ?, ?, ?)"),
                    {est, mexer, pcasp, nivel.isNull() ? platform::db::null() : platform::db::Value(nivel)});
  }
  void Referencia(const QString& sql, const std::vector<platform::db::Value>& params = {}) {
    ConexaoPCASP.execute(sql, params);
    // Closed after each write so every test starts with the reference connection down and can
    // check that the module leaves it down.
    ConexaoPCASP.close();
  }

  TdmPCASP& Modulo() {
    // Built once per test on first use, so acronyms and engine must be set before the first call;
    // a test that needs other ones resets dm.
    if (!dm) {
      pcasp::RecursosDmPCASP r;
      r.Conexao = &Conexao;
      r.ConexaoPCASP = &ConexaoPCASP;
      r.qrCliente = &qrCliente;
      r.cdscliente = &cdscliente;
      r.cdsAUX = &cdsAUX;
      r.cdsPCASP = &cdsPCASP;
      // Reads VALOR of the (module, parameter) row on the accounting connection, trimmed, at every
      // call, so later parameter updates are seen.
      r.RETORNA_PARAMETRO = [this](const QString& m, const QString& p) {
        Dataset ds(Conexao);
        ds.setCommandText(QStringLiteral("SELECT VALOR FROM CONFIG_VELQ WHERE MODULO = ? AND PARAMETRO = ?"));
        ds.setParams({m, p});
        ds.open();
        return ds.fieldByName(QStringLiteral("VALOR")).asString().trimmed();
      };
      // Records every database text and answers true, so the reconcile test can compare the list.
      r.TrataErroBanco = [this](const QString& m) {
        erros << m;
        return true;
      };
      // Messages go to the box notices, which each test's MessageRecorder captures while in scope.
      r.Avisos = &platform::ui::boxNotices();
      r.SiglasSistemaTribunal = siglas;
      dm = std::make_unique<TdmPCASP>(r, motor);
    }
    return *dm;
  }

  QTemporaryDir dir;
  // Path of the reference database, kept so a case that points the connection at a missing file
  // can restore it.
  QString referencia;
  Connection Conexao;
  Connection ConexaoPCASP;
  Dataset qrCliente{Conexao};
  Dataset cdscliente{Conexao};
  Dataset cdsAUX{Conexao};
  Dataset cdsPCASP{ConexaoPCASP};
  std::shared_ptr<MotorTeste> motor = std::make_shared<MotorTeste>();
  QStringList erros;
  std::unique_ptr<TdmPCASP> dm;
  QHash<QString, QString> siglas;  // the court systems' acronyms the module is given
};

TEST_F(DmPCASPTest, CreationHoldsTheEngineAndTheDatasets) {
  TdmPCASP& m = Modulo();
  EXPECT_EQ(m.PCASP_OBJ, motor);
  EXPECT_FALSE(m.CdsValidaCatec.active());
  Conexao.execute(QStringLiteral("INSERT INTO TABCATEC (CATEC, NOME, VALIDO, EXCLUIDO) VALUES "
                                 "('3.3.90.30.00', 'A', 'S', NULL)"));
  Conexao.execute(QStringLiteral("INSERT INTO TABCATEC (CATEC, NOME, VALIDO, EXCLUIDO) VALUES "
                                 "('3.3.90.30.99', 'B', 'S', 'S')"));
  m.CdsValidaCatec.open();
  // The row with EXCLUIDO 'S' is filtered out, leaving the one valid nature.
  EXPECT_EQ(m.CdsValidaCatec.recordCount(), 1);
  m.CDSCONPLA_TCE.open();
  // Finding this column confirms that the query reads every column of the table.
  EXPECT_NE(m.CDSCONPLA_TCE.findField(QStringLiteral("IDENTIFICADOR_SUP_FINAN")), nullptr);
  dm.reset();
  // Empty resources fail the resource check with platform::Error before anything is built.
  EXPECT_THROW(TdmPCASP(pcasp::RecursosDmPCASP{}, motor), platform::Error);
}

TEST_F(DmPCASPTest, ClientTestsAndCourtSystem) {
  // Inserted before the first Modulo call, since the module copies the hash when built; MT has no
  // entry and so stores an empty acronym.
  siglas.insert(QStringLiteral("RS"), QStringLiteral("SIGLA-RS"));
  siglas.insert(QStringLiteral("PR"), QStringLiteral("SIGLA-PR"));
  struct Caso {
    const char* est;
    const char* mexer;
    const char* pcasp;
    bool usa, pr, rs, mt;
    const char* sistema;
  };
  // Traces: rs is upper-cased and matches RS. PR with 2012 reaches the state test, while PR with
  // 2011 stops at the year check, and lowercase s is no chart use. MT matches without an acronym.
  const Caso casos[] = {
      {"rs", "2020", "S", true, false, true, false, "SIGLA-RS"},
      {"PR", "2012", "N", false, true, false, false, "SIGLA-PR"},
      {"PR", "2011", "s", false, false, false, false, ""},
      {"MT", "2020", "S", true, false, false, true, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.est);
    Cliente(QString::fromLatin1(c.est), QString::fromLatin1(c.mexer), QString::fromLatin1(c.pcasp));
    TdmPCASP& m = Modulo();
    // Cleared per case so only this case's match decides the value; TO, AL and RO answer false and
    // never overwrite it.
    m.SistemaTribunal.clear();
    EXPECT_EQ(m.ClienteUsaPCASP(), c.usa);
    EXPECT_EQ(m.EhEstadoPR(), c.pr);
    EXPECT_EQ(m.EhEstadoRS(), c.rs);
    EXPECT_EQ(m.EhEstadoMT(), c.mt);
    EXPECT_FALSE(m.EhEstadoTO() || m.EhEstadoAL() || m.EhEstadoRO());
    EXPECT_EQ(m.SistemaTribunal, QString::fromLatin1(c.sistema));
  }
}

TEST_F(DmPCASPTest, UsaFonro) {
  struct Caso {
    const char* est;
    const char* mexer;
    const char* pcasp;
    const char* habil;
    bool esperado;
  };
  // MT qualifies by the year text 2013, by the chart flag, or else by HABIL_FONRO; RO and RS
  // always qualify. Lowercase rs fails because that comparison is not upper-cased, and SP depends
  // on the parameter alone.
  const Caso casos[] = {
      {"MT", "2013", "N", "N", true},  {"MT", "2014", "S", "N", true},  {"MT", "2014", "N", "N", false},
      {"MT", "2014", "N", "S", true},  {"RO", "2020", "N", "N", true},  {"RS", "2020", "N", "N", true},
      {"rs", "2020", "N", "N", false}, {"SP", "2020", "S", "S", true},  {"SP", "2020", "S", "N", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.est) + " " + c.mexer + " " + c.pcasp + " " + c.habil);
    Cliente(QString::fromLatin1(c.est), QString::fromLatin1(c.mexer), QString::fromLatin1(c.pcasp));
    // Set after Cliente; the parameter reader queries at each call, so the module built once sees
    // each case's value.
    Conexao.execute(QStringLiteral("UPDATE CONFIG_VELQ SET VALOR = ? WHERE PARAMETRO = 'HABIL_FONRO'"),
                    {QString::fromLatin1(c.habil)});
    EXPECT_EQ(Modulo().Usa_Fonro(), c.esperado);
  }
}

TEST_F(DmPCASPTest, AtivaNivelDetalha) {
  // Budget lines: 10 has a zero allocation with OR, 11 zero with SU, 12 0.50 with SU, and 13 is
  // all NULL.
  Conexao.execute(QStringLiteral("INSERT INTO DESDIS (FICHA, DOTAC, CREDITO) VALUES (10, 0, 'OR')"));
  Conexao.execute(QStringLiteral("INSERT INTO DESDIS (FICHA, DOTAC, CREDITO) VALUES (11, 0, 'SU')"));
  Conexao.execute(QStringLiteral("INSERT INTO DESDIS (FICHA, DOTAC, CREDITO) VALUES (12, 0.50, 'SU')"));
  Conexao.execute(QStringLiteral("INSERT INTO DESDIS (FICHA, DOTAC, CREDITO) VALUES (13, NULL, NULL)"));
  struct Caso {
    const char* est;
    const char* nivel;
    const char* ficha;
    bool esperado;
  };
  const Caso casos[] = {
      {"MT", "M", "10", true},  {"MT", "M", "11", false}, {"MT", "M", "12", true}, {"MT", "M", "13", false},
      {"MT", "M", "99", false}, {"MT", "M", "010", true}, {"MT", "N", "10", false}, {"SP", "M", "10", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.est) + " " + c.nivel + " " + c.ficha);
    Cliente(QString::fromLatin1(c.est), QStringLiteral("2020"), QStringLiteral("S"), QString::fromLatin1(c.nivel));
    EXPECT_EQ(Modulo().AtivaNivelDetalha(QString::fromLatin1(c.ficha)), c.esperado);
    // Fecha closes the work dataset on every path, the early returns included.
    EXPECT_FALSE(cdsAUX.active());
  }
}

TEST_F(DmPCASPTest, TabdefOkChecksTheScriptAndTheReferenceVersion) {
  const QString avisoScript = QStringLiteral(
      "Para utilizar essa versão do contas será necessário ATUALIZAR O TABDEF no mínimo para o script 13153 !\r"
      "O script atual do seu banco de dados é 13152.\rO módulo será finalizado.");
  // One script below the minimum 13153.
  Conexao.execute(QStringLiteral("INSERT INTO VERSAO (NROSCRIPT) VALUES (13152)"));
  {
    MessageRecorder rec;
    // Without MSG the check fails silently; with it, exactly one warning is shown.
    EXPECT_FALSE(Modulo().TABDEF_OK_PCASP(false));
    EXPECT_EQ(rec.count(), 0);
    EXPECT_FALSE(Modulo().TABDEF_OK_PCASP(true));
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().text, avisoScript);
    EXPECT_EQ(rec.last().icon, MsgIcon::Warning);
    EXPECT_EQ(rec.last().caption, QStringLiteral("Aviso"));
    EXPECT_FALSE(cdsAUX.active());
  }
  Conexao.execute(QStringLiteral("UPDATE VERSAO SET NROSCRIPT = 13153"));
  Referencia(QStringLiteral("INSERT INTO VERSAO (NROVERSAO) VALUES (2061)"));
  {
    // A client without the chart: the reference database is not read.
    Cliente(QStringLiteral("SP"), QStringLiteral("2020"), QStringLiteral("N"));
    // A missing reference file would fail if opened, so a true answer with no message shows the
    // reference check is skipped.
    ConexaoPCASP.params().database = dir.filePath(QStringLiteral("missing.fdb"));
    MessageRecorder rec;
    EXPECT_TRUE(Modulo().TABDEF_OK_PCASP(true));
    EXPECT_EQ(rec.count(), 0);
    ConexaoPCASP.params().database = referencia;
  }
  Cliente(QStringLiteral("SP"), QStringLiteral("2020"), QStringLiteral("S"));
  {
    MessageRecorder rec;
    // Version 2061 under the minimum 2062 fails; the warning quotes both numbers, and the
    // connection is closed afterwards.
    EXPECT_FALSE(Modulo().TABDEF_OK_PCASP(false));
    EXPECT_EQ(rec.count(), 0);
    EXPECT_FALSE(Modulo().TABDEF_OK_PCASP(true));
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().text,
              QStringLiteral("Para utilizar essa versão do contas! É necessário ATUALIZAR O \"Diário / Razão PCASP - "
                             "Eventos Contábeis\" no mínimo para a Versão 8.21.0.2062 !\rA versão atual é "
                             "8.21.0.2061.\rO módulo será finalizado!"));
    EXPECT_EQ(rec.last().icon, MsgIcon::Warning);
    EXPECT_FALSE(ConexaoPCASP.connected());
    EXPECT_FALSE(cdsPCASP.active());
  }
  Referencia(QStringLiteral("UPDATE VERSAO SET NROVERSAO = 2062"));
  {
    MessageRecorder rec;
    // At the minimum the check passes with no message.
    EXPECT_TRUE(Modulo().TABDEF_OK_PCASP(true));
    EXPECT_EQ(rec.count(), 0);
    EXPECT_FALSE(ConexaoPCASP.connected());
  }
  {
    // An unreachable reference database: the information, whatever MSG says.
    ConexaoPCASP.params().database = dir.filePath(QStringLiteral("missing.fdb"));
    MessageRecorder rec;
    // The open failure answers false with the Information message even though MSG is false.
    EXPECT_FALSE(Modulo().TABDEF_OK_PCASP(false));
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().text,
              QStringLiteral("Para utilizar essa versão do contas! É necessário ATUALIZAR O \"Diário / Razão PCASP - "
                             "Eventos Contábeis\" no mínimo para a Versão 8.21.0. 2062 !\rO módulo será finalizado!"));
    EXPECT_EQ(rec.last().icon, MsgIcon::Information);
    EXPECT_EQ(rec.last().caption, QStringLiteral("Informação"));
    EXPECT_FALSE(ConexaoPCASP.connected());
  }
  // A failure of the schema-script query propagates.
  Conexao.execute(QStringLiteral("DROP TABLE VERSAO"));
  // With VERSAO dropped, the script query fails outside the try and raises.
  EXPECT_THROW(Modulo().TABDEF_OK_PCASP(true), platform::Error);
}

TEST_F(DmPCASPTest, RetornaFiltroRevenue) {
  // The SP 2020 rule for 11125001 has a variation filter, a blank competence filter and a
  // competence account.
  Referencia(QStringLiteral("INSERT INTO TABRECEITA (CODRE, UF, ANO, FILTRO_VARIACAO, FILTRO_COMPETEN, CONTA_VARIACAO, "
                            "CONTA_COMPETEN) VALUES ('11125001', 'SP', '2020', '/*CONTA*/ = ''1''', '', '', '4.1.1')"));
  // The PB rule is keyed by 10 characters, with a NULL filter and an account containing an
  // apostrophe.
  Referencia(QStringLiteral("INSERT INTO TABRECEITA (CODRE, UF, ANO, FILTRO_VARIACAO, CONTA_VARIACAO) "
                            "VALUES ('1112500100', 'PB', '2020', NULL, '4.1''2')"));
  // The same code for 2019 is never returned, since the client year is 2020.
  Referencia(QStringLiteral("INSERT INTO TABRECEITA (CODRE, UF, ANO, FILTRO_VARIACAO) "
                            "VALUES ('11125001', 'SP', '2019', 'ano errado')"));
  // Stored rules of tabs and line breaks only are blank, as spaces are: the
  // account's test is handed out instead, or nothing.
  Referencia(QStringLiteral("INSERT INTO TABRECEITA (CODRE, UF, ANO, FILTRO_VARIACAO, CONTA_VARIACAO, FILTRO_COMPETEN, "
                            "CONTA_COMPETEN) VALUES ('11125002', 'SP', '2020', ASCII_CHAR(9) || ASCII_CHAR(13) || "
                            "ASCII_CHAR(10), '4.2', ' ' || ASCII_CHAR(9), ASCII_CHAR(13) || ASCII_CHAR(10))"));
  struct Caso {
    const char* ufReceita;
    int niveis;
    bool nova;
    const char* tpfiltro;
    const char* codigo;
    const char* esperado;
  };
  // Traces: 8 levels cut the code to 11125001, and 9 levels cut it to 1112500100, which exists
  // only for PB. The old structure at 8 levels also gives 10 characters. A blank code or tpfiltro
  // X answers empty, and a code with quotes is a bound value that matches nothing.
  const Caso casos[] = {
      {"SP", 8, true, "V", "1.1.1.2.50.0.1.0.0", "/*CONTA*/ = '1'"},
      {"SP", 8, true, "C", "1.1.1.2.50.0.1", "/*CONTA*/ LIKE '4.1.1' "},
      {"SP", 8, true, "X", "1.1.1.2.50.0.1", ""},
      {"SP", 9, true, "V", "1.1.1.2.50.0.1.0.0", ""},                             // key of 10
      {"PB", 9, true, "V", "1.1.1.2.50.0.1.0.0", "/*CONTA*/ LIKE '4.1''2' "},    // apostrophe doubled
      {"PB", 8, false, "V", "1.1.1.2.50.0.1.0.0", "/*CONTA*/ LIKE '4.1''2' "},   // old structure: 10
      {"SP", 8, true, "V", "   ", ""},
      {"SP", 8, true, "V", "1' or '1'='1", ""},
      {"SP", 8, true, "V", "1.1.1.2.50.0.2", "/*CONTA*/ LIKE '4.2' "},           // blank rule: the account
      {"SP", 8, true, "C", "1.1.1.2.50.0.2", ""},                                // blank rule and account
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.ufReceita) + " " + std::to_string(c.niveis) + " " + c.tpfiltro + " " + c.codigo);
    motor->UFReceita = QString::fromLatin1(c.ufReceita);
    motor->Niveis = c.niveis;
    motor->NovaNatureza = c.nova;
    MessageRecorder rec;
    EXPECT_EQ(Modulo().RETORNA_FILTRO_PCASP(QStringLiteral("R"), QString::fromLatin1(c.tpfiltro),
                                            QString::fromLatin1(c.codigo)),
              QString::fromLatin1(c.esperado));
    // A found rule and an empty answer alike show no message; the connection and dataset are
    // closed after each call.
    EXPECT_EQ(rec.count(), 0);
    EXPECT_FALSE(ConexaoPCASP.connected());
    EXPECT_FALSE(cdsPCASP.active());
  }
}

TEST_F(DmPCASPTest, RetornaFiltroExpense) {
  // The SP row is keyed by 8 characters plus 00; the RS row by the whole 12-character code.
  Referencia(QStringLiteral("INSERT INTO TABCATEC (CATEC, UF, ANO, EMPENHO_DEBITO, EMPENHO_CREDITO, CONTA_VARIACAO, "
                            "CONTA_COMPETEN) VALUES ('3390300000', 'SP', '2020', 'deb', 'cred', 'var', 'comp')"));
  Referencia(QStringLiteral("INSERT INTO TABCATEC (CATEC, UF, ANO, EMPENHO_DEBITO) "
                            "VALUES ('339030160001', 'RS', '2020', 'deb RS')"));
  struct Caso {
    const char* est;
    const char* tpfiltro;
    const char* codigo;
    const char* esperado;
  };
  // Traces: SP cuts 3.3.90.30.00.0001 to 3390300000, while RS keeps 339030160001. 3.3.90.30.00
  // under RS has no RS row, and XX or an empty code answers empty.
  const Caso casos[] = {
      {"SP", "ED", "3.3.90.30.00.0001", "deb"}, {"SP", "EC", "3.3.90.30.00", "cred"},
      {"SP", "DD", "3.3.90.30.00", "var"},      {"SP", "CD", "3.3.90.30.00", "comp"},
      {"SP", "XX", "3.3.90.30.00", ""},         {"RS", "ED", "3.3.90.30.16.0001", "deb RS"},
      {"RS", "ED", "3.3.90.30.00", ""},         {"SP", "ED", "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.est) + " " + c.tpfiltro + " " + c.codigo);
    // The client state decides the key form and the engine's expense state selects the row; both
    // follow the case.
    Cliente(QString::fromLatin1(c.est), QStringLiteral("2020"), QStringLiteral("S"));
    motor->UFDespesa = QString::fromLatin1(c.est);
    MessageRecorder rec;
    EXPECT_EQ(Modulo().RETORNA_FILTRO_PCASP(QStringLiteral("D"), QString::fromLatin1(c.tpfiltro),
                                            QString::fromLatin1(c.codigo)),
              QString::fromLatin1(c.esperado));
    EXPECT_EQ(rec.count(), 0);
  }
  MessageRecorder rec;
  // A type other than R or D reads nothing and answers empty without a message.
  EXPECT_EQ(Modulo().RETORNA_FILTRO_PCASP(QStringLiteral("Z"), QStringLiteral("ED"), QStringLiteral("3.3")), QString());
  EXPECT_EQ(rec.count(), 0);
}

TEST_F(DmPCASPTest, RetornaFiltroFailures) {
  {
    // The reference database cannot be reached: the module's message.
    ConexaoPCASP.params().database = dir.filePath(QStringLiteral("missing.fdb"));
    MessageRecorder rec;
    // The open inside the try fails, so the answer is empty and the module's message is shown.
    EXPECT_EQ(Modulo().RETORNA_FILTRO_PCASP(QStringLiteral("R"), QStringLiteral("V"), QStringLiteral("1.1")),
              QString());
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().text, QStringLiteral("Não foi possível retornar o filtro do PCASP."));
    EXPECT_EQ(rec.last().icon, MsgIcon::Information);
    ConexaoPCASP.params().database = referencia;
  }
  {
    // No engine: a clear error before any query, the connection left closed.
    dm.reset();
    motor.reset();
    ConexaoPCASP.open();
    MessageRecorder rec;
    EXPECT_THROW(Modulo().RETORNA_FILTRO_PCASP(QStringLiteral("R"), QStringLiteral("V"), QStringLiteral("1.1")),
                 pcasp::MotorPCASPAusente);
    EXPECT_EQ(rec.count(), 0);
    EXPECT_FALSE(ConexaoPCASP.connected());
  }
}

TEST_F(DmPCASPTest, ReconcileErrorsGoToTheDatabaseMessageHandler) {
  using T = TdmPCASP::TipoAtualizacao;
  using A = TdmPCASP::AcaoReconcile;
  TdmPCASP& m = Modulo();
  // Starts from Abortar to show that the handler overwrites the action.
  A acao = A::Abortar;
  m.CdsValidaCatecReconcileError(m.CdsValidaCatec, QStringLiteral("violation of FK_X"), T::Exclusao, acao);
  EXPECT_EQ(acao, A::Cancelar);
  m.CDSCONPLA_TCEReconcileError(m.CDSCONPLA_TCE, QStringLiteral("PK_Y"), T::Insercao, acao);
  EXPECT_EQ(acao, A::Corrigir);
  // Reset so Corrigir here comes from this call, not the previous one.
  acao = A::Abortar;
  m.CDSCONPLA_TCEReconcileError(m.CDSCONPLA_TCE, QStringLiteral("other"), T::Modificacao, acao);
  EXPECT_EQ(acao, A::Corrigir);
  // Every text reaches the handler, in call order.
  EXPECT_EQ(erros, (QStringList{QStringLiteral("violation of FK_X"), QStringLiteral("PK_Y"), QStringLiteral("other")}));
}

}  // namespace
