// The main data module against real embedded databases: its creation, the
// two connection events, the schema check and RETORNA_PARAMETRO; the
// secondary and image data modules; the web-module stubs.
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <unistd.h>

#include "app/data/MainDataModule.h"
#include "app/data/SecondaryDataModule.h"
#include "platform/text/Funcoes.h"
#include "app/web/MainModule.h"
#include "app/web/ServerModule.h"
#include "app/ui/ImageLists.h"
#include "app/tests/TestInstallation.h"
#include "app/startup/DatabaseMessages.h"
#include "app/startup/ExceptionHandler.h"
#include "pcasp/TPCASPDataVELQ.h"
#include "pcasp/datamodule/ChartDataModule.h"
#include "pcasp/ChartEngine.h"
#include "platform/Errors.h"
#include "platform/config/IniFile.h"
#include "platform/db/Dataset.h"
#include "platform/testing/PrintQString.h"
#include "platform/ui/Messages.h"

namespace {

using app::CR;
using app::Tdm;
using platform::ui::MessageRecorder;
using platform::ui::MsgIcon;
using testsupport::Instalacao;

// The box's first line when the accounting database cannot be attached. Tests match it as a prefix
// because the driver's reason that follows it varies.
const QString NaoEncontrada = QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado.");

class TdmTest : public ::testing::Test {
 protected:
  // The termination mark is process-wide, so it is cleared on both sides of each test; otherwise a
  // start-up that ends the program would leave AplicacaoTerminada true for the next test.
  void SetUp() override { app::LimpaTerminoAplicacao(); }
  void TearDown() override {
    app::LimpaTerminoAplicacao();
  }
  // A fresh installation per test; tests that need one per case build their own Instalacao inside
  // the loop instead.
  Instalacao inst;
};

TEST_F(TdmTest, CreationConnectsReadsTheClientAndBuildsTheEngine) {
  inst.completa();
  QString estado, exercicio;
  // Wraps the real factory: it records the state and year the module hands over and checks the
  // data access type. It then builds the genuine engine, so the rest of the start-up runs as
  // usual.
  const pcasp::EngineFactory fabrica = [&](const QString& e, const QString& x, std::shared_ptr<pcasp::IPCASPDataAccess> a) {
    estado = e;
    exercicio = x;
    EXPECT_TRUE(std::dynamic_pointer_cast<pcasp::TPCASPDataVELQ>(a));
    return pcasp::TPCASP::Fabrica()(e, x, a);
  };
  // Created before the module so every box shown during construction is counted; zero means the
  // start-up went through silently.
  MessageRecorder rec;
  // The third argument replaces the engine factory.
  Tdm dm(testsupport::caixas(), nullptr, fabrica);
  EXPECT_EQ(rec.count(), 0);
  EXPECT_EQ(dm.objectName(), QStringLiteral("dm"));
  EXPECT_TRUE(dm.Conexao.connected());
  // The engine read the reference database and left it disconnected.
  EXPECT_FALSE(dm.ConexaoPCASP.connected());
  EXPECT_FALSE(dm.cdsPCASP.active());
  EXPECT_TRUE(dm.qrCliente.active());
  EXPECT_EQ(estado, QStringLiteral("RS"));
  EXPECT_EQ(exercicio, QStringLiteral("2020"));
  ASSERT_NE(dm.PCASP_OBJ, nullptr);
  EXPECT_EQ(dm.AnoExercicio, QStringLiteral("2020"));
  EXPECT_EQ(dm.ExercicioCliente, QStringLiteral("2020"));
  // The state's ESTADOS_PCASP row puts RS on the default chart.
  EXPECT_EQ(dm.UFPlanoPCASP, QStringLiteral("SP"));
  EXPECT_EQ(dm.Conexao.params().database, inst.bancoAno());
  // No "DLL" key: the accounting connection's default client.
  EXPECT_EQ(dm.Conexao.params().clientLibrary, QStringLiteral("gds32.DLL"));
  EXPECT_EQ(dm.Conexao.params().user, QStringLiteral("KDJPTCB7"));
  EXPECT_EQ(dm.Conexao.params().role, QStringLiteral("RoleName"));
  EXPECT_EQ(dm.Conexao.params().dialect, 3);
  // The utility routine asks this module's engine.
  EXPECT_TRUE(dm.UsaNovaNaturezaReceita());
  // A start-up that succeeds leaves no termination request.
  EXPECT_FALSE(app::AplicacaoTerminada());
}

TEST_F(TdmTest, StartUpBuildsTheChartEngineFromBothDatabases) {
  inst.iniLocal();
  inst.criaBancoAno();
  inst.criaBancoReferencia();
  {
    // A separate connection edits the reference data before the module starts; leaving the block
    // destroys it and closes it.
    platform::db::Connection c;
    c.params().database = inst.bancoReferencia();
    platform::db::applyCredentials(c.params());
    // With the default plan off and the default revenue on, the chart UF stays RS and only revenue
    // moves to SP, as the expectations below check.
    c.execute(QStringLiteral("UPDATE ESTADOS_PCASP SET UTILIZA_PLANO_PADRAO = 'N', UTILIZA_RECEITA_PADRAO = 'S'"));
  }
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  EXPECT_EQ(rec.count(), 0);
  auto* motor = dynamic_cast<pcasp::TPCASP*>(dm.PCASP_OBJ.get());
  ASSERT_NE(motor, nullptr);
  EXPECT_EQ(dm.UFPlanoPCASP, QStringLiteral("RS"));
  EXPECT_EQ(motor->GetUFReceita(), QStringLiteral("SP"));
  EXPECT_EQ(motor->GetUFDespesa(), QStringLiteral("RS"));
  // Later reference queries go through the module's reference connection
  // and leave it disconnected too.
  EXPECT_TRUE(motor->UtilizaPCASP());  // EXERC_INICIAL 2015, year 2020
  // The engine's query attached the reference connection and released it again.
  EXPECT_FALSE(dm.ConexaoPCASP.connected());
  EXPECT_TRUE(motor->UtilizaPCASPEstadual());
  EXPECT_TRUE(dm.UsaNovaNaturezaReceita());
  EXPECT_EQ(rec.count(), 0);
}

TEST_F(TdmTest, ChartSettingsComeFromTheConfigurationFile) {
  // Three chart keys are written into the local configuration; the module reads them at
  // construction.
  inst.iniLocal(QStringLiteral("2020"), {QStringLiteral("CNPJ_Fonte_Concatenada=12.345.678/0001-90"),
                                         QStringLiteral("Sistema_Tribunal_RS=SIAPC"),
                                         QStringLiteral("Sistema_Tribunal_PR=SIM-AM")});
  inst.criaBancoAno();
  inst.criaBancoReferencia();
  {
    MessageRecorder rec;
    Tdm dm(testsupport::caixas());
    EXPECT_EQ(rec.count(), 0);
    EXPECT_EQ(dm.CnpjFonteConcatenada, QStringLiteral("12.345.678/0001-90"));
    EXPECT_EQ(dm.SiglasSistemaTribunal,
              (QHash<QString, QString>{{QStringLiteral("RS"), QStringLiteral("SIAPC")},
                                       {QStringLiteral("PR"), QStringLiteral("SIM-AM")}}));
  }
  // Without the keys both are empty: no client matches, no acronym is known.
  inst.iniLocal();
  // The first module was destroyed at the end of its block; this one is built over the rewritten
  // file of the same installation.
  Tdm dm(testsupport::caixas());
  EXPECT_EQ(dm.CnpjFonteConcatenada, QString());
  EXPECT_TRUE(dm.SiglasSistemaTribunal.isEmpty());
}

// The registry number the configuration file names reaches the engine the
// module builds: that MG client keeps the old funding-source expression up
// to 2017; without the key it gets the newer one.
TEST_F(TdmTest, TheEngineTakesTheConfiguredRegistryNumber) {
  const QString cnpj = QStringLiteral("18.000.000/0001-00");
  const QString ano = QStringLiteral("2017");
  // A 2017 accounting database at script 10974 for an MG client; its CGC is then set to the CNPJ
  // that the first case configures.
  inst.criaBancoAno(ano, 10974, QStringLiteral("MG"));
  inst.criaBancoReferencia();
  {
    platform::db::Connection c;
    inst.conecta(c, ano);
    c.execute(QStringLiteral("UPDATE CADCLI SET CGC = ?"), {cnpj});
  }
  struct Caso {
    QStringList ini;
    QString filtro;
  };
  // With the key matching the client's CNPJ, the engine uses the concatenated group and code;
  // without it, the substring expression. Both are compared as exact text, spaces included.
  const Caso casos[] = {
      {{QStringLiteral("CNPJ_Fonte_Concatenada=") + cnpj}, QStringLiteral(" CONDIA_TCE.fongrupo || CONDIA_TCE.foncodigo ")},
      {{}, QStringLiteral("SUBSTRING(LPAD(nullif(CONDIA_TCE.foncodigo, ''), 2, '0') from 2 for 1) || "
                          "SUBSTRING(LPAD(nullif(CONDIA_TCE.vingrupo, ''), 3, '0') from 2 for 2)")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ini.join(QLatin1Char(' ')).toStdString());
    // Each case rewrites the file and builds a new module, so the engine is built from that case's
    // keys alone.
    inst.iniLocal(ano, c.ini);
    MessageRecorder rec;
    Tdm dm(testsupport::caixas());
    EXPECT_EQ(rec.count(), 0);
    auto* motor = dynamic_cast<pcasp::TPCASP*>(dm.PCASP_OBJ.get());
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->FiltroFonte(), c.filtro);
  }
}

// TO and AL share one court system: one key gives both; the two keys of
// their own are read when it is not there.
TEST(SiglasSistemaTribunal, TocantinsAndAlagoasShareOneAcronym) {
  struct Caso {
    QStringList linhas;
    QHash<QString, QString> siglas;
  };
  // Builds an expected map from pairs of C strings.
  const auto h = [](std::initializer_list<std::pair<const char*, const char*>> l) {
    QHash<QString, QString> r;
    for (const auto& [uf, sigla] : l) r.insert(QLatin1String(uf), QLatin1String(sigla));
    return r;
  };
  // TO_AL wins over both states' own keys. Without it, TO's own key wins over AL's (UM, not
  // OUTRO). An empty TO_AL counts as absent, so AL's OUTRO serves both. One key alone is copied to
  // the other state.
  const std::vector<Caso> casos = {
      {{}, {}},
      {{"Sistema_Tribunal_TO_AL=SICAP"}, h({{"TO", "SICAP"}, {"AL", "SICAP"}})},
      {{"Sistema_Tribunal_TO=SICAP"}, h({{"TO", "SICAP"}, {"AL", "SICAP"}})},
      {{"Sistema_Tribunal_AL=SICAP"}, h({{"TO", "SICAP"}, {"AL", "SICAP"}})},
      {{"Sistema_Tribunal_TO=UM", "Sistema_Tribunal_AL=OUTRO"}, h({{"TO", "UM"}, {"AL", "UM"}})},
      {{"Sistema_Tribunal_AL=OUTRO", "Sistema_Tribunal_TO_AL=SICAP", "Sistema_Tribunal_TO=UM"},
       h({{"TO", "SICAP"}, {"AL", "SICAP"}})},
      {{"Sistema_Tribunal_TO_AL=", "Sistema_Tribunal_AL=OUTRO"}, h({{"TO", "OUTRO"}, {"AL", "OUTRO"}})},
      {{"Sistema_Tribunal_PR=SIM-AM", "Sistema_Tribunal_MT=APLIC", "Sistema_Tribunal_RS=SIAPC",
        "Sistema_Tribunal_RO=SIGAP", "Sistema_Tribunal_TO_AL=SICAP"},
       h({{"PR", "SIM-AM"}, {"MT", "APLIC"}, {"RS", "SIAPC"}, {"RO", "SIGAP"}, {"TO", "SICAP"}, {"AL", "SICAP"}})},
  };
  QTemporaryDir dir;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linhas.join(QLatin1Char(' ')).toStdString());
    QFile f(dir.filePath(QStringLiteral("VELQ.INI")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncating on every case keeps earlier lines out; the file is written in Latin-1 with CRLF
    // line ends.
    f.write((QStringLiteral("[VELQ]\r\n") + c.linhas.join(QStringLiteral("\r\n"))).toLatin1());
    f.close();
    // Read straight from an IniFile, with no module or database involved.
    EXPECT_EQ(app::SiglasSistemaTribunalDoArquivo(platform::config::IniFile(f.fileName())), c.siglas);
  }
}

TEST_F(TdmTest, DllSettingOfBothConnections) {
  inst.completa();
  struct Caso {
    QStringList extra;
    QString contabil, referencia;
  };
  // No key and an empty key both give each connection its own default, and the two defaults
  // differ; any value given is used by both connections.
  const std::vector<Caso> casos = {
      {{}, "gds32.DLL", "FBCLIENT.DLL"},
      {{"DLL="}, "gds32.DLL", "FBCLIENT.DLL"},
      {{"DLL=fbclient.dll"}, "fbclient.dll", "fbclient.dll"},
      {{"DLL=libfbclient.so.2"}, "libfbclient.so.2", "libfbclient.so.2"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.extra.join(" ").toStdString());
    inst.iniLocal(QStringLiteral("2020"), c.extra);
    MessageRecorder rec;
    Tdm dm(testsupport::caixas());
    // The reference connection is left closed after start-up and prepared at each connect, so it
    // is opened before its parameters are checked.
    dm.ConexaoPCASP.open();
    EXPECT_EQ(rec.count(), 0);
    EXPECT_EQ(dm.Conexao.params().clientLibrary, c.contabil);
    EXPECT_EQ(dm.ConexaoPCASP.params().clientLibrary, c.referencia);
    EXPECT_EQ(dm.ConexaoPCASP.params().database, inst.bancoReferencia());
    EXPECT_EQ(dm.ConexaoPCASP.params().charset, QStringLiteral("WIN1252"));
  }
}

TEST_F(TdmTest, MissingAccountingDatabaseShowsOneMessageAndEnds) {
  inst.iniLocal();  // no database files
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  // Exactly one box is shown, and the termination request is set below.
  ASSERT_EQ(rec.count(), 1);
  EXPECT_EQ(rec.last().caption, QStringLiteral("Erro na Base de Dados"));
  // The reason on a line of its own.
  EXPECT_TRUE(rec.last().text.startsWith(NaoEncontrada + CR + QStringLiteral("I/O error during \"open\" operation")))
      << rec.last().text.toStdString();
  // The configuration file was fine: it is not named.
  EXPECT_FALSE(rec.last().text.contains(QStringLiteral("Arquivo de configuração")));
  EXPECT_EQ(rec.last().icon, MsgIcon::Error);
  EXPECT_TRUE(app::AplicacaoTerminada());
  // TerminaAplicacao turns a status of 0 into 1, so any request reads non-zero.
  EXPECT_NE(app::StatusTermino(), 0);
  EXPECT_FALSE(dm.Conexao.connected());
  // No engine is built after the failed connect.
  EXPECT_EQ(dm.PCASP_OBJ, nullptr);
}

// A "DLL" setting that gives no usable client library: the box's reason is
// the module's own Portuguese sentence; the system's words for why the file
// did not load follow as they come.
TEST_F(TdmTest, AnUnusableClientLibraryIsExplainedInPortuguese) {
  struct Caso {
    const char* dll;
    QString motivo;      // the reason line starts so
    const char* doSistema;  // the system's words in it, or null
  };
  // A file that does not load gives the load sentence followed by the system's words. A library
  // that loads but is no Firebird client gets its own sentence, and the text after it is not
  // checked.
  const Caso casos[] = {
      {"libtcera_nao_existe.so.9",
       QStringLiteral("Não foi possível carregar a biblioteca cliente do Firebird \"libtcera_nao_existe.so.9\": "),
       "cannot open shared object file"},
      {"libm.so.6", QStringLiteral("\"libm.so.6\" não é uma biblioteca cliente do Firebird"), nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dll);
    // Cleared for each case, because the first case sets the mark and the fixture clears it only
    // around the whole test.
    app::LimpaTerminoAplicacao();
    // Each case gets its own installation, so the DLL one case writes never reaches the next.
    Instalacao i;
    i.completa();
    i.iniLocal(QStringLiteral("2020"), {QStringLiteral("DLL=") + QLatin1String(c.dll)});
    MessageRecorder rec;
    Tdm dm(testsupport::caixas());
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().caption, QStringLiteral("Erro na Base de Dados"));
    const QStringList linhas = rec.last().text.split(CR);
    // Exactly two lines are expected: the fixed first line and the reason.
    ASSERT_EQ(linhas.size(), 2) << rec.last().text.toStdString();
    EXPECT_EQ(linhas[0], NaoEncontrada);
    EXPECT_TRUE(linhas[1].startsWith(c.motivo)) << linhas[1].toStdString();
    if (c.doSistema) {
      EXPECT_TRUE(linhas[1].contains(QLatin1String(c.doSistema))) << linhas[1].toStdString();
    }
    EXPECT_TRUE(app::AplicacaoTerminada());
    EXPECT_FALSE(dm.Conexao.connected());
  }
}

// A configuration file that gives no section [VELQ] says nothing of where the
// database is: every path would be made of defaults alone, "ARQ\VELQ.FDB" in
// the working folder. The start-up names the file and why it cannot be used,
// in the first line of its one box, and tries no database, not even a real
// one lying at that made-up path.
TEST_F(TdmTest, AConfigurationFileThatCannotBeUsedEndsTheStartUpBeforeAnyDatabase) {
  struct Caso {
    const char* caso;
    std::function<void(const Instalacao&)> prepara;
    const char* nome;  // the file the line names, in the executable's folder
    QString motivo;
  };
  // Writes the bytes as given over VELQ.INI in the executable's folder. A failed ASSERT inside it
  // returns only from this lambda.
  const auto escreve = [](const Instalacao& i, const QByteArray& bytes) {
    QFile f(i.exe + QStringLiteral("VELQ.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  // Each case makes the file unusable in a different way. In the "binary" case, zero bytes precede
  // an otherwise valid [VELQ] section. The expected line names the file in its on-disk letter
  // case, as in "velq.ini" and "Velq.ini".
  std::vector<Caso> casos = {
      {"missing", [](const Instalacao&) {}, "VELQ.INI", QStringLiteral("não existe.")},
      {"empty", [&](const Instalacao& i) { escreve(i, QByteArray()); }, "VELQ.INI", QStringLiteral("está vazio.")},
      {"without the section",
       [&](const Instalacao& i) { escreve(i, "[OUTRA]\r\nAno=2020\r\n"); }, "VELQ.INI",
       QStringLiteral("não tem a seção [VELQ].")},
      {"binary",
       [&](const Instalacao& i) { escreve(i, QByteArray("\x7F" "ELF") + QByteArray(8, '\0') + "[VELQ]\r\nAno=2020"); },
       "VELQ.INI", QStringLiteral("não é um arquivo de texto.")},
      {"a folder", [](const Instalacao& i) { QDir(i.exe).mkdir(QStringLiteral("velq.ini")); }, "velq.ini",
       QStringLiteral("é uma pasta, não um arquivo.")},
      {"unreadable", [](const Instalacao& i) { QFile::link(QStringLiteral("/proc/self/mem"), i.exe + QStringLiteral("Velq.ini")); },
       "Velq.ini", QStringLiteral("não pôde ser lido: erro de entrada/saída (EIO).")},
  };
  if (geteuid() != 0)  // the superuser reads a file of mode 000
    casos.push_back({"mode 000",
                     [](const Instalacao& i) {
                       i.iniLocal();
                       // An empty permission set is mode 000: the file exists but cannot be opened
                       // for reading.
                       QFile::setPermissions(i.exe + QStringLiteral("VELQ.INI"), QFileDevice::Permissions());
                     },
                     "VELQ.INI", QStringLiteral("não pôde ser lido: permissão negada (EACCES).")});
  // A usable database where the defaults would look for one.
  QTemporaryDir trabalho;
  // The working folder becomes a temporary one, where the default path would point.
  ASSERT_TRUE(trabalho.isValid());
  const QString antes = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(trabalho.path()));
  // Restores the previous working folder when the test leaves, including on an ASSERT failure.
  struct Volta {
    QString pasta;
    ~Volta() { QDir::setCurrent(pasta); }
  } volta{antes};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    app::LimpaTerminoAplicacao();
    Instalacao i;
    i.criaBancoAno();
    i.criaBancoReferencia();
    // A real database placed where the defaults point; had the start-up tried it, it would have
    // connected, so the single box and the closed connections below show it was never tried. On a
    // system whose separator is "/", the backslash is part of the file name.
    const QString inventado = trabalho.filePath(QStringLiteral("ARQ\\VELQ.FDB"));
    // QFile::copy does not overwrite, so the previous case's copy is removed first.
    QFile::remove(inventado);
    ASSERT_TRUE(QFile::copy(i.bancoAno(), inventado));
    // The file is spoiled last, after the installation's databases exist.
    c.prepara(i);
    MessageRecorder rec;
    Tdm dm(testsupport::caixas());
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().caption, QStringLiteral("Erro no Arquivo de Configuração"));
    EXPECT_EQ(rec.last().icon, MsgIcon::Error);
    const QStringList linhas = rec.last().text.split(CR);
    ASSERT_EQ(linhas.size(), 2) << rec.last().text.toStdString();
    // First line: the file's full path, then the reason; the second line is the same for every
    // case.
    EXPECT_EQ(linhas[0], QStringLiteral("Arquivo de configuração ") + i.exe + QLatin1String(c.nome) +
                             QStringLiteral(": ") + c.motivo);
    EXPECT_EQ(linhas[1], QStringLiteral("Sem a seção [VELQ] desse arquivo o sistema não sabe qual Base de Dados "
                                        "abrir. O Sistema será finalizado."));
    EXPECT_TRUE(app::AplicacaoTerminada());
    // Neither connection is open and no engine exists.
    EXPECT_FALSE(dm.Conexao.connected());
    EXPECT_FALSE(dm.ConexaoPCASP.connected());
    EXPECT_EQ(dm.PCASP_OBJ, nullptr);
  }
}

// The reference database's connection reads the configuration file anew at
// every connect. A file gone while the engine is built ends the start-up
// with the file's box; gone later, it refuses that connect with the file's
// line, and the session goes on.
TEST_F(TdmTest, AConfigurationFileLostAfterTheFirstConnectIsSaidByTheReferenceConnect) {
  inst.completa();
  {
    // Removes the file while the engine is being built, after the accounting connection has
    // attached, so only the reference connect finds it gone.
    const pcasp::EngineFactory fabrica = [&](const QString& e, const QString& x,
                                             std::shared_ptr<pcasp::IPCASPDataAccess> a) {
      QFile::remove(inst.exe + QStringLiteral("VELQ.INI"));
      return pcasp::TPCASP::Fabrica()(e, x, a);
    };
    MessageRecorder rec;
    Tdm dm(testsupport::caixas(), nullptr, fabrica);
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().caption, QStringLiteral("Erro no Arquivo de Configuração"));
    EXPECT_EQ(rec.last().text, QStringLiteral("Arquivo de configuração ") + inst.exe +
                                   QStringLiteral("VELQ.INI: não existe.") + CR +
                                   QStringLiteral("Sem a seção [VELQ] desse arquivo o sistema não sabe qual Base de "
                                                  "Dados abrir. O Sistema será finalizado."));
    EXPECT_TRUE(app::AplicacaoTerminada());
    EXPECT_EQ(dm.PCASP_OBJ, nullptr);
    EXPECT_FALSE(dm.ConexaoPCASP.connected());
  }
  // Second phase: the mark is cleared and the file restored for a clean start-up.
  app::LimpaTerminoAplicacao();
  inst.iniLocal();
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  ASSERT_EQ(rec.count(), 0);
  ASSERT_TRUE(dm.Conexao.connected());
  // Closed first, so the next open is a fresh connect that reads the file again.
  dm.ConexaoPCASP.close();
  ASSERT_TRUE(QFile::remove(inst.exe + QStringLiteral("VELQ.INI")));
  try {
    dm.ConexaoPCASP.open();
    ADD_FAILURE() << "the reference connect went on without a configuration file";
  } catch (const pcasp::ReferenceUnavailable& e) {
    // The same two lines as the box, but without the closing sentence saying the program will end.
    EXPECT_EQ(e.message(), QStringLiteral("Arquivo de configuração ") + inst.exe +
                               QStringLiteral("VELQ.INI: não existe.") + CR +
                               QStringLiteral("Sem a seção [VELQ] desse arquivo o sistema não sabe qual Base de Dados abrir."));
  }
  // At this later point the failure is only an exception: no box and no termination.
  EXPECT_EQ(rec.count(), 0);
  EXPECT_FALSE(app::AplicacaoTerminada());
  EXPECT_FALSE(dm.ConexaoPCASP.connected());
}

TEST_F(TdmTest, FailureInsideTheCreationGoesToTheHandler) {
  inst.iniLocal();
  inst.criaBancoAno();
  {
    platform::db::Connection c;
    inst.conecta(c);
    // Without CADCLI, the start-up fails before the engine factory runs.
    c.executeScript(QStringLiteral("DROP TABLE CADCLI;"));
  }
  bool construido = false;
  const pcasp::EngineFactory fabrica = [&](const QString& e, const QString& x, std::shared_ptr<pcasp::IPCASPDataAccess> a) {
    construido = true;
    return pcasp::TPCASP::Fabrica()(e, x, a);
  };
  MessageRecorder rec;
  Tdm dm(testsupport::caixas(), nullptr, fabrica);
  ASSERT_EQ(rec.count(), 1);
  // The failure reaches the exception handler, whose box names the missing table; this error does
  // not request termination.
  EXPECT_EQ(rec.last().caption, QStringLiteral("ERRO DE ESTRUTURA"));
  EXPECT_TRUE(rec.last().text.startsWith(QStringLiteral("A Tabela \"CADCLI\" não foi encontrada")));
  EXPECT_FALSE(construido);
  EXPECT_EQ(dm.PCASP_OBJ, nullptr);
  // Without its engine the module cannot say which revenue nature applies.
  EXPECT_THROW(dm.UsaNovaNaturezaReceita(), platform::Error);
  EXPECT_FALSE(app::AplicacaoTerminada());
  // The module stays usable.
  EXPECT_TRUE(dm.VersaoBancoOK(false));
}

TEST_F(TdmTest, VersaoBancoOK) {
  struct Caso {
    int script;  // -1: no row
    bool ok;
    QString atual;
  };
  // 10974 and 10975 pass; 10973 fails and is named in the message; a database with no row fails
  // with an empty script number.
  for (const Caso& c : {Caso{10974, true, ""}, Caso{10975, true, ""}, Caso{10973, false, "10973"},
                        Caso{-1, false, ""}}) {
    SCOPED_TRACE(c.script);
    Instalacao local;
    local.iniLocal();
    local.criaBancoAno(QStringLiteral("2020"), c.script);
    local.criaBancoReferencia();
    MessageRecorder rec;
    Tdm dm(testsupport::caixas());
    ASSERT_EQ(rec.count(), 0);
    // With false, the check answers silently; only the call with true shows a box, once.
    EXPECT_EQ(dm.VersaoBancoOK(false), c.ok);
    EXPECT_EQ(rec.count(), 0);
    EXPECT_EQ(dm.VersaoBancoOK(true), c.ok);
    // The auxiliary dataset is closed again after every check.
    EXPECT_FALSE(dm.cdsAUX.active());
    if (c.ok) {
      EXPECT_EQ(rec.count(), 0);
      continue;
    }
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().caption, QStringLiteral("Atenção"));
    EXPECT_EQ(rec.last().icon, MsgIcon::Information);
    EXPECT_EQ(rec.last().text,
              QStringLiteral("Para utilizar essa versão do Gerador TCE! É necessário ATUALIZAR O TABDEF no mínimo "
                             "para o script 10974 !") +
                  CR + QStringLiteral("O script atual do seu banco de dados é ") + c.atual + QStringLiteral(".") + CR +
                  QStringLiteral("O módulo será finalizado!"));
  }
}

TEST_F(TdmTest, VersaoBancoOKQueryFailurePropagatesAndClosesTheDataset) {
  inst.completa();
  {
    platform::db::Connection c;
    inst.conecta(c);
    // Dropping VERSAO makes the check's query fail; the driver error propagates without a box, and
    // the dataset still ends closed.
    c.executeScript(QStringLiteral("DROP TABLE VERSAO;"));
  }
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  EXPECT_THROW(dm.VersaoBancoOK(true), platform::db::DriverError);
  EXPECT_FALSE(dm.cdsAUX.active());
  EXPECT_EQ(rec.count(), 0);
}

TEST_F(TdmTest, RetornaParametro) {
  inst.completa();
  {
    platform::db::Connection c;
    inst.conecta(c);
    // Rows are written through parameters: one with a padded value, one with a quote and an accent
    // in its keys.
    c.execute(QStringLiteral("INSERT INTO CONFIG_VELQ (MODULO, PARAMETRO, VALOR) VALUES (?, ?, ?)"),
              {QStringLiteral("CONTAS"), QStringLiteral("RECEITA_DETALHE"), QStringLiteral("  S  ")});
    c.execute(QStringLiteral("INSERT INTO CONFIG_VELQ (MODULO, PARAMETRO, VALOR) VALUES (?, ?, ?)"),
              {QStringLiteral("D'AGUA"), QStringLiteral("Ç"), QStringLiteral("sim")});
  }
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  // The stored "  S  " comes back trimmed.
  EXPECT_EQ(dm.RETORNA_PARAMETRO(QStringLiteral("CONTAS"), QStringLiteral("RECEITA_DETALHE")), QStringLiteral("S"));
  EXPECT_EQ(dm.RETORNA_PARAMETRO(QStringLiteral("CONTAS"), QStringLiteral("NADA")), QString());
  // Values with quotes or accents are values, never SQL.
  EXPECT_EQ(dm.RETORNA_PARAMETRO(QStringLiteral("D'AGUA"), QStringLiteral("Ç")), QStringLiteral("sim"));
  // Keys full of quotes match no row and raise nothing; a module name longer than its column also
  // answers empty instead of failing.
  EXPECT_EQ(dm.RETORNA_PARAMETRO(QStringLiteral("X' OR '1'='1"), QStringLiteral("Y' OR '1'='1")), QString());
  EXPECT_EQ(dm.RETORNA_PARAMETRO(QStringLiteral("UM TEXTO MAIS LONGO QUE A COLUNA"), QStringLiteral("X")), QString());
  // The lookup's dataset is closed after each call.
  EXPECT_FALSE(dm.CdsConfig_VELQ.active());
  EXPECT_EQ(rec.count(), 0);
}

// A value's blanks at either end go by the chart engine's rule: every
// character up to U+0020, control characters too; a no-break space is a
// character of the value ("S" and a no-break space is not "S").
TEST_F(TdmTest, RetornaParametroTrimsBlanksByTheEnginesRule) {
  struct Caso {
    const char* parametro;
    QString gravado;
    QString lido;
  };
  // "\x1F\t S\r\n\x0B" loses every character up to U+0020 at both ends and reads "S". A trailing
  // U+00A0 is above that bound and stays. An inner tab is kept, and a value of blanks alone reads
  // empty.
  const Caso casos[] = {
      {"ESPACOS", QStringLiteral("  S  "), QStringLiteral("S")},
      {"CONTROLE", QStringLiteral("S") + QChar(0x01), QStringLiteral("S")},
      {"CONTROLES", QString(QChar(0x1F)) + QStringLiteral("\t S\r\n") + QChar(0x0B), QStringLiteral("S")},
      {"NBSP_FIM", QStringLiteral("S") + QChar(0xA0), QStringLiteral("S") + QChar(0xA0)},
      {"NBSP_INICIO", QChar(0xA0) + QStringLiteral("S "), QChar(0xA0) + QStringLiteral("S")},
      {"MEIO", QStringLiteral(" A\tB "), QStringLiteral("A\tB")},
      {"SO_BRANCOS", QStringLiteral("\t") + QChar(0x01) + QStringLiteral(" "), QString()},
  };
  inst.completa();
  {
    platform::db::Connection c;
    inst.conecta(c);
    for (const Caso& k : casos)
      c.execute(QStringLiteral("INSERT INTO CONFIG_VELQ (MODULO, PARAMETRO, VALOR) VALUES (?, ?, ?)"),
                {QStringLiteral("CONTAS"), QString::fromLatin1(k.parametro), k.gravado});
  }
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  for (const Caso& k : casos)
    EXPECT_EQ(dm.RETORNA_PARAMETRO(QStringLiteral("CONTAS"), QString::fromLatin1(k.parametro)), k.lido) << k.parametro;
  EXPECT_EQ(rec.count(), 0);
}

// The expected text is fixed: it does not include the library the setting names.
const QString MensagemDll =
    QStringLiteral("Um arquivo DLL necessário para o correto funcionamento do sistema não foi encontrado "
                   "(dbxfb.dlll) !!! ") +
    CR + CR + QStringLiteral("SOLUÇÃO:") + CR +
    QStringLiteral("Faça atualização do sistema utilizando o atualizador automático e marque a opção "
                   "\"Biblioteca para Conexão Nova\" .") +
    CR + CR + QStringLiteral("O Sistema será finalizado.");

TEST_F(TdmTest, ReferenceClientLibraryMissingAtStartUpEndsTheProgram) {
  inst.completa();
  // The accounting connection has connected with a loadable client; the
  // setting then names one that cannot load when the engine reads the
  // reference database.
  const pcasp::EngineFactory fabrica = [&](const QString& e, const QString& x, std::shared_ptr<pcasp::IPCASPDataAccess> a) {
    // Rewritten when the factory runs, after the accounting connection has attached and before the
    // engine's first reference query.
    inst.iniLocal(QStringLiteral("2020"), {QStringLiteral("DLL=libtcera_nao_existe.so.9")});
    return pcasp::TPCASP::Fabrica()(e, x, a);
  };
  MessageRecorder rec;
  Tdm dm(testsupport::caixas(), nullptr, fabrica);
  ASSERT_EQ(rec.count(), 1);
  EXPECT_EQ(rec.last().caption, QStringLiteral("Erro na Base de Dados"));
  EXPECT_EQ(rec.last().icon, MsgIcon::Error);
  // The whole box text is compared, not a prefix.
  EXPECT_EQ(rec.last().text, MensagemDll);
  EXPECT_TRUE(app::AplicacaoTerminada());
  EXPECT_EQ(dm.PCASP_OBJ, nullptr);
  EXPECT_FALSE(dm.ConexaoPCASP.connected());
}

TEST_F(TdmTest, ReferenceClientLibraryMissingLaterIsAnErrorForTheCaller) {
  inst.completa();
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  ASSERT_EQ(rec.count(), 0);
  ASSERT_NE(dm.PCASP_OBJ, nullptr);
  // The setting changes while the program runs; the reference connection's
  // event reads it anew.
  inst.iniLocal(QStringLiteral("2020"), {QStringLiteral("DLL=libtcera_nao_existe.so.9")});
  // A dataset open and an engine query both connect the reference database, and both raise
  // ReferenceUnavailable to the caller.
  dm.cdsPCASP.setCommandText(QStringLiteral("SELECT * FROM ESTADOS_PCASP"));
  EXPECT_THROW(dm.cdsPCASP.open(), pcasp::ReferenceUnavailable);
  EXPECT_THROW(dm.PCASP_OBJ->GetContaParEvento(QStringLiteral("2371")), pcasp::ReferenceUnavailable);
  EXPECT_EQ(rec.count(), 0);
  // No box and no termination once the start-up is over.
  EXPECT_FALSE(app::AplicacaoTerminada());
  EXPECT_FALSE(dm.ConexaoPCASP.connected());
}

TEST_F(TdmTest, MissingReferenceDatabase) {
  inst.iniLocal();
  inst.criaBancoAno();
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  // At start-up: the engine's first reference query ends the program.
  ASSERT_EQ(rec.count(), 1);
  EXPECT_EQ(rec.last().caption, QStringLiteral("Erro na Base de Dados"));
  EXPECT_EQ(rec.last().icon, MsgIcon::Error);
  // The start-up line names the reference file and puts the driver's reason on its own line.
  EXPECT_TRUE(rec.last().text.startsWith(
      QStringLiteral("Base de Dados do sistema não encontrada TCE_PCASP.FDB!!! O Sistema será finalizado.") + CR +
      QStringLiteral("I/O error during \"open\" operation")))
      << rec.last().text.toStdString();
  EXPECT_TRUE(app::AplicacaoTerminada());
  EXPECT_EQ(dm.PCASP_OBJ, nullptr);
  EXPECT_FALSE(dm.ConexaoPCASP.connected());
  // Later: an error for the caller, without a message.
  app::LimpaTerminoAplicacao();
  try {
    dm.ConexaoPCASP.open();
    ADD_FAILURE() << "no error";
  } catch (const pcasp::ReferenceUnavailable& e) {
    // The caller gets the first sentence alone, without the reason and the closing sentence.
    EXPECT_EQ(e.message(), QStringLiteral("Base de Dados do sistema não encontrada TCE_PCASP.FDB!!!"));
  }
  EXPECT_EQ(rec.count(), 1);
  EXPECT_FALSE(app::AplicacaoTerminada());
  EXPECT_FALSE(dm.ConexaoPCASP.connected());
}

TEST_F(TdmTest, ReferenceConnectionIsPreparedOnEveryConnect) {
  inst.completa();
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  dm.cdsPCASP.setCommandText(QStringLiteral("SELECT UF FROM ESTADOS_PCASP"));
  // Runs twice, closing both the dataset and the connection each time, so the second pass shows
  // the connection is prepared again on reconnect.
  for (int i = 0; i < 2; ++i) {
    dm.cdsPCASP.open();
    EXPECT_EQ(dm.cdsPCASP.fieldByName(QStringLiteral("UF")).asString(), QStringLiteral("RS"));
    dm.cdsPCASP.close();
    dm.ConexaoPCASP.close();
  }
  EXPECT_EQ(rec.count(), 0);
}

// Holds a database open (so that the engine starts no attachments of its
// own meanwhile) and tells the number it gives the next attachment (a
// database numbers its attachments upwards).
struct Sonda {
  platform::db::Connection c;
  std::int64_t proxima = 0;
  explicit Sonda(const QString& banco) {
    c.params().database = banco;
    platform::db::applyCredentials(c.params());
    platform::db::Dataset d(c);
    d.setCommandText(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    d.open();
    // If the probe's own attachment is 41, the next attachment to that database is expected to be
    // 42.
    proxima = d.field(0).asInteger() + 1;
  }
};

TEST_F(TdmTest, EachDatabaseIsAttachedOnceForItsTestAndItsWork) {
  inst.completa();
  // Both probes exist before the module, so every attachment the module makes comes after theirs.
  Sonda ano(inst.bancoAno()), referencia(inst.bancoReferencia());
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  ASSERT_EQ(rec.count(), 0);
  // The connection test's attachment is the working one.
  dm.cdsAUX.setCommandText(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
  dm.cdsAUX.open();
  // The module's working attachment is the very next one, so the connection test made no separate
  // attachment.
  EXPECT_EQ(dm.cdsAUX.field(0).asInteger(), ano.proxima);
  dm.cdsAUX.close();
  // The start-up's reference query attached once; the next one, again once,
  // in the connection's character set (WIN1252), and is released after it.
  EXPECT_FALSE(dm.ConexaoPCASP.connected());
  dm.cdsPCASP.setCommandText(QStringLiteral(
      "SELECT a.MON$ATTACHMENT_ID, c.RDB$CHARACTER_SET_NAME FROM MON$ATTACHMENTS a JOIN RDB$CHARACTER_SETS c "
      "ON c.RDB$CHARACTER_SET_ID = a.MON$CHARACTER_SET_ID WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
  dm.cdsPCASP.open();
  // The start-up's reference query took proxima, and this connect is the one right after it.
  EXPECT_EQ(dm.cdsPCASP.field(0).asInteger(), referencia.proxima + 1);
  EXPECT_EQ(dm.cdsPCASP.field(1).asString().trimmed(), QStringLiteral("WIN1252"));
  dm.cdsPCASP.close();
  dm.ConexaoPCASP.close();
}

TEST(TDmFD, TakesTheAccountingDatabaseWhenItConnects) {
  Instalacao inst;
  inst.completa();
  MessageRecorder rec;
  Tdm dm(testsupport::caixas());
  // Takes the module at construction; its connection stays closed, already set to WIN1252, until a
  // query opens it.
  app::TDmFD fd(&dm);
  EXPECT_FALSE(fd.FDCnx.connected());
  EXPECT_EQ(fd.FDCnx.params().charset, QStringLiteral("WIN1252"));
  fd.QRATUALIZA.setCommandText(QStringLiteral("SELECT CLNT1 FROM CADCLI"));
  // Opening the query connects FDCnx to the module's accounting database.
  fd.QRATUALIZA.open();
  EXPECT_EQ(fd.FDCnx.params().database, inst.bancoAno());
  EXPECT_EQ(fd.QRATUALIZA.fieldByName(QStringLiteral("CLNT1")).asString(),
            QStringLiteral("Prefeitura Municipal de Teste"));
  EXPECT_EQ(rec.count(), 0);
}

TEST(TDMImg, ListsAsTheWindowsUseThem) {
  app::TDMImg img;
  struct Lista {
    const app::TImageList* lista;
    int tamanho;
    int altura;
    int quantas;
  };
  const std::vector<Lista> esperadas = {
      {&img.Img16x16, 16, 16, 76},         {&img.ImgImpressao, 24, 24, 6},   {&img.ImgCadastro32x32, 32, 32, 39},
      {&img.Img24x24, 24, 24, 18},         {&img.ImgCadastro26x26, 24, 24, 20}, {&img.ImgGeral32x32, 32, 32, 102},
      {&img.ImgGeral26x26, 24, 24, 142},   {&img.ImgGeral48x48, 48, 48, 2},  {&img.imgTCE, 32, 32, 3},
      {&img.ImgPopMenu, 16, 16, 2},        {&img.ImgBan16, 16, 16, 27},      {&img.ImgPneu26x26, 26, 26, 6},
      {&img.IMG, 16, 16, 0},
  };
  // Thirteen lists in all, matching the rows of the table above one for one.
  ASSERT_EQ(img.lists().size(), qsizetype(esperadas.size()));
  for (const Lista& l : esperadas) {
    SCOPED_TRACE(l.lista->name().toStdString());
    EXPECT_EQ(l.lista->count(), l.quantas);
    EXPECT_EQ(l.lista->size(), QSize(l.tamanho, l.altura));
    // Each picture has its list's size and at least one pixel that is not fully transparent.
    for (int i = 0; i < l.lista->count(); ++i) {
      const QImage im = l.lista->image(i);
      ASSERT_EQ(im.size(), l.lista->size()) << i;
      // Every picture draws something.
      bool pintada = false;
      for (int y = 0; y < im.height() && !pintada; ++y)
        for (int x = 0; x < im.width() && !pintada; ++x) pintada = qAlpha(im.pixel(x, y)) > 0;
      EXPECT_TRUE(pintada) << i;
    }
    // The index one past the last yields a null image.
    EXPECT_TRUE(l.lista->image(l.lista->count()).isNull());
  }
  // The pictures the windows name are distinct from one another, and the
  // greyed ones differ from their originals.
  const QList<QImage> usadas = {img.ImgCadastro32x32.image(0), img.ImgCadastro32x32.image(2),
                                img.ImgCadastro32x32.image(4), img.ImgCadastro26x26.image(0),
                                img.ImgCadastro26x26.image(2), img.imgTCE.image(0),
                                img.imgTCE.image(1)};
  for (int i = 0; i < usadas.size(); ++i)
    for (int j = i + 1; j < usadas.size(); ++j)
      if (usadas[i].size() == usadas[j].size()) {
        EXPECT_NE(usadas[i], usadas[j]) << i << " " << j;
      }
  EXPECT_NE(img.ImgCadastro26x26.image(0), img.ImgCadastro26x26.image(1));
  EXPECT_NE(img.ImgCadastro26x26.image(2), img.ImgCadastro26x26.image(3));
}

TEST(ModulosWeb, RegisteredAndNeverBuilt) {
  // Registering a module twice lists it once, in the order of first registration, and registration
  // builds no instance.
  app::web::RegistraServerModule();
  app::web::RegistraMainModule();
  app::web::RegistraServerModule();
  EXPECT_EQ(app::web::ClassesRegistradas(),
            QStringList({QStringLiteral("TUniServerModule"), QStringLiteral("TUniMainModule")}));
  EXPECT_EQ(app::web::TUniServerModule::instancias(), 0);
  EXPECT_EQ(app::web::TUniMainModule::instancias(), 0);
}

}  // namespace
