// The configuration-file locator (per-user copy on terminal servers), the
// environment reader and the connection test against real databases.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/tests/TestInstallation.h"
#include "app/startup/ExceptionHandler.h"
#include "app/startup/PathResolver.h"
#include "app/startup/ConfigLocator.h"
#include "platform/Errors.h"

namespace {

using app::LocalizaArquivoIni;
using app::TestaConexaoBanco;
using testsupport::Instalacao;

// Sets (or, with nullptr, removes) an environment variable for one test.
class Ambiente {
 public:
  Ambiente(const char* nome, const char* valor) : nome_(nome) {
    if (const char* antes = getenv(nome)) antes_ = antes, havia_ = true;
    if (valor) setenv(nome, valor, 1);
    else unsetenv(nome);
  }
  ~Ambiente() {
    if (havia_) setenv(nome_, antes_.c_str(), 1);
    else unsetenv(nome_);
  }

 private:
  const char* nome_;
  std::string antes_;
  bool havia_ = false;
};

QByteArray Conteudo(const QString& arquivo) {
  QFile f(arquivo);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

TEST(LeVariavelAmbiente, ReadsTheValueOrEmpty) {
  Ambiente a("TCERA_TESTE_VAR", "valor com espaço");
  Ambiente b("TCERA_TESTE_VAZIA", nullptr);
  EXPECT_EQ(app::LeVariavelAmbiente(QStringLiteral("TCERA_TESTE_VAR")), QStringLiteral("valor com espaço"));
  EXPECT_EQ(app::LeVariavelAmbiente(QStringLiteral("TCERA_TESTE_VAZIA")), QString());
}

TEST(LocalizaArquivoIni, ExecutableFolderAndHandlerInstalled) {
  Ambiente appdata("APPDATA", nullptr);
  Instalacao inst;
  inst.iniLocal();
  EXPECT_EQ(LocalizaArquivoIni(QStringLiteral("VELQ.INI"), false), inst.exe);
  ASSERT_NE(app::frmAppException(), nullptr);
  EXPECT_EQ(app::frmAppException()->objectName(), QStringLiteral("frmAppException"));
  // Installing again keeps the one handler.
  app::TfrmAppException* primeiro = app::frmAppException();
  app::InstalaTratamentoExcecao();
  EXPECT_EQ(app::frmAppException(), primeiro);
}

TEST(LocalizaArquivoIni, PerUserCopyOnTerminalServers) {
  Instalacao inst;
  const QString appdata = inst.raiz + QStringLiteral("perfil");
  Ambiente a("APPDATA", appdata.toLocal8Bit().constData());
  Ambiente d("USERDOMAIN", nullptr);
  inst.escreveIni({"Ano=2020", "TERMINAL_SERVICES= S "});
  const QString pessoal = appdata + QStringLiteral("/Brovanti/VELQ_8/");

  EXPECT_EQ(LocalizaArquivoIni(QStringLiteral("VELQ.INI"), false), pessoal);
  EXPECT_EQ(Conteudo(pessoal + QStringLiteral("VELQ.INI")), Conteudo(inst.exe + QStringLiteral("VELQ.INI")));

  // The copy, once made, is the user's: it is never refreshed ...
  QFile f(pessoal + QStringLiteral("VELQ.INI"));
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write("[VELQ]\r\nAno=2019\r\nTERMINAL_SERVICES=S\r\n");
  f.close();
  EXPECT_EQ(LocalizaArquivoIni(QStringLiteral("VELQ.INI"), false), pessoal);
  EXPECT_TRUE(Conteudo(pessoal + QStringLiteral("VELQ.INI")).contains("Ano=2019"));
  // ... unless a copy is forced.
  EXPECT_EQ(LocalizaArquivoIni(QStringLiteral("VELQ.INI"), true), pessoal);
  EXPECT_TRUE(Conteudo(pessoal + QStringLiteral("VELQ.INI")).contains("Ano=2020"));
}

TEST(LocalizaArquivoIni, WhenTheExecutableFolderServes) {
  Instalacao inst;
  const QString appdata = inst.raiz + QStringLiteral("perfil");
  {
    // Only an exact upper-case "S" switches the copy on.
    Ambiente a("APPDATA", appdata.toLocal8Bit().constData());
    inst.escreveIni({"TERMINAL_SERVICES=s"});
    EXPECT_EQ(LocalizaArquivoIni(QStringLiteral("VELQ.INI"), false), inst.exe);
    EXPECT_FALSE(QFileInfo::exists(appdata));
  }
  inst.escreveIni({"TERMINAL_SERVICES=S"});
  for (const char* valor : {static_cast<const char*>(nullptr), "", "   "}) {
    // No per-user folder without APPDATA: the executable's file, no failure.
    SCOPED_TRACE(valor ? valor : "unset");
    Ambiente a("APPDATA", valor);
    EXPECT_EQ(LocalizaArquivoIni(QStringLiteral("VELQ.INI"), false), inst.exe);
  }
  {
    // The per-user folder cannot be made (a file stands in its way).
    QFile bloqueio(inst.raiz + QStringLiteral("arquivo"));
    bloqueio.open(QIODevice::WriteOnly);
    bloqueio.close();
    Ambiente a("APPDATA", (inst.raiz + QStringLiteral("arquivo")).toLocal8Bit().constData());
    EXPECT_EQ(LocalizaArquivoIni(QStringLiteral("VELQ.INI"), false), inst.exe);
  }
}

TEST(LocalizaArquivoIni, DomainFolderNamesTheInstallation) {
  Instalacao inst;
  // An executable in ".../Cliente A/TCE/".
  const QString exe = inst.raiz + QStringLiteral("Sistemas/Cliente A/TCE/");
  QDir().mkpath(exe);
  app::DefinePastaExecutavel(exe);
  inst.escreveIni({"TERMINAL_SERVICES=S"}, exe);
  const QString appdata = inst.raiz + QStringLiteral("perfil");
  Ambiente a("APPDATA", appdata.toLocal8Bit().constData());
  {
    Ambiente d("USERDOMAIN", " dcBrovanti ");
    EXPECT_EQ(LocalizaArquivoIni(QStringLiteral("VELQ.INI"), false),
              appdata + QStringLiteral("/Brovanti/Cliente_A/VELQ_8/"));
  }
  {
    Ambiente d("USERDOMAIN", "OUTRO");
    EXPECT_EQ(LocalizaArquivoIni(QStringLiteral("VELQ.INI"), false), appdata + QStringLiteral("/Brovanti/VELQ_8/"));
  }
}

TEST(TestaConexaoBanco, OpensTheDatabaseOfTheCodeWord) {
  Instalacao inst;
  inst.iniLocal();
  inst.criaBancoAno();
  inst.criaBancoReferencia();
  EXPECT_TRUE(TestaConexaoBanco(QStringLiteral("VELQ2020.FDB"), QStringLiteral("D")));
  EXPECT_TRUE(TestaConexaoBanco(QStringLiteral("VELQ2020.FDB"), QStringLiteral("B")));
  EXPECT_FALSE(TestaConexaoBanco(QStringLiteral("VELQ2019.FDB"), QStringLiteral("D")));
  // "TD" tests the reference folder of "TB".
  EXPECT_TRUE(TestaConexaoBanco(QStringLiteral("TCE_PCASP.FDB"), QStringLiteral("TD")));
  EXPECT_FALSE(TestaConexaoBanco(QStringLiteral("TCE_PCASP.FDB"), QStringLiteral("D")));
  // A client library that does not load answers False.
  inst.iniLocal(QStringLiteral("2020"), {QStringLiteral("DLL=libtcera_nao_existe.so.9")});
  EXPECT_FALSE(TestaConexaoBanco(QStringLiteral("VELQ2020.FDB"), QStringLiteral("D")));
}

TEST(TestaConexaoBanco, OnlyAnUpperCaseDIsReadAsB) {
  Instalacao inst;
  // With a server, "D" is this machine's folder and "B" the server's; the
  // server here is a closed port, so only the local path opens.
  inst.escreveIni({QStringLiteral("Ano=2020"), QStringLiteral("Servidor=127.0.0.1/1"),
                   QStringLiteral("Caminho_Base_Dados=") + inst.dados, QStringLiteral("SO_Servidor=LINUX"),
                   QStringLiteral("Diretorio_Servidor=") + inst.dados});
  inst.criaBancoAno();
  EXPECT_FALSE(TestaConexaoBanco(QStringLiteral("VELQ2020.FDB"), QStringLiteral("D")));
  EXPECT_TRUE(TestaConexaoBanco(QStringLiteral("VELQ2020.FDB"), QStringLiteral("d")));
}

TEST(TestaConexaoBanco, PathFailuresPropagate) {
  Instalacao inst;
  inst.escreveIni({"Ano=20X0", "Caminho_Base_Dados=/x/", "SO_Servidor=LINUX"});
  EXPECT_THROW(TestaConexaoBanco(QStringLiteral("VELQ.FDB"), QStringLiteral("DA")), platform::ConversionError);
}

}  // namespace
