// The path resolver: every code word of both tables, the fallbacks between
// keys, year arithmetic and folder creation.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/tests/TestInstallation.h"
#include "app/startup/ExceptionHandler.h"
#include "app/startup/PathResolver.h"
#include "platform/Errors.h"

namespace {

using app::RetornaCaminhoSistema;
using testsupport::Instalacao;

// One expectation for Confere: the code word, the exact string RetornaCaminhoSistema must return
// for it, and, when criaPasta is set, a folder that must exist afterwards; an empty pasta means
// that folder is esperado itself.
struct Caso {
  Caso(const char* c, QString e, bool cria = false, QString p = QString())
      : codigo(c), esperado(std::move(e)), criaPasta(cria), pasta(std::move(p)) {}
  const char* codigo;
  QString esperado;
  bool criaPasta;  // the folder named `esperado` (or `pasta`) exists afterwards
  QString pasta;
};

// Runs the cases in order against whatever configuration was written last, so a case that creates
// a folder can make a later one in the same list succeed; SCOPED_TRACE tags each failure with its
// code word.
void Confere(const std::vector<Caso>& casos) {
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    EXPECT_EQ(RetornaCaminhoSistema(QString::fromLatin1(c.codigo)), c.esperado);
    if (c.criaPasta) {
      // pasta is given where the returned path is a server path with mixed separators (BKAB, TPB)
      // and so is not a local folder to test, while the folder made on this machine is.
      EXPECT_TRUE(QFileInfo(c.pasta.isEmpty() ? c.esperado : c.pasta).isDir());
    }
  }
}

// With a server: the server's paths are Windows paths ("SO_Servidor" unset),
// this machine's folders are real local folders.
TEST(RetornaCaminhoSistema, EveryCodeWordWithAServer) {
  Instalacao inst;
  // D ends in a slash, so every expected local path below is built by plain concatenation.
  const QString D = inst.raiz + QStringLiteral("VELQ_8/dados/");
  // Diretorio_Servidor_TABDEF holds only spaces and Diretorio_Servidor_FOTOS is empty; the
  // expectations show TD then falling back to <root>/VELQ_8/TABDEF/ and DF to D + "FOTOS/".
  inst.escreveIni({QStringLiteral("Ano=2020"), QStringLiteral("Servidor=srv"), QStringLiteral("ServidorFOTOS=fsrv"),
                   QStringLiteral("Caminho_Base_Dados=C:\\VELQ_8\\Dados\\"),
                   QStringLiteral("Caminho_Base_Fotos=C:\\Fotos\\"), QStringLiteral("Diretorio_Servidor=") + D,
                   QStringLiteral("Diretorio_Servidor_TABDEF=  "), QStringLiteral("Diretorio_Servidor_FOTOS=")});
  QDir().mkpath(D + QStringLiteral("ARQ2020"));  // the year's folder exists; its subfolders are made

  // Year arithmetic from Ano=2020: a trailing digit after A subtracts and after S adds, so DA2
  // gives ARQ2018 and DS3 ARQ2023, while a digit before A (B3A) subtracts the same way; unknown
  // words, the empty word and TDX all give an empty string.
  Confere({
      {"D", D + "ARQ2020/"},
      {"DF", D + "FOTOS/"},
      {"B", "srv:C:\\VELQ_8\\Dados\\ARQ2020\\"},
      {"BF", "fsrv:C:\\Fotos\\FOTOS\\VELQFOTOS.FDB"},
      {"DA", D + "ARQ2019/"},
      {"DA2", D + "ARQ2018/"},
      {"DS", D + "ARQ2021/"},
      {"DS3", D + "ARQ2023/"},
      {"BA", "srv:C:\\VELQ_8\\Dados\\ARQ2019\\"},
      {"BA3", "srv:C:\\VELQ_8\\Dados\\ARQ2017\\"},
      {"BS", "srv:C:\\VELQ_8\\Dados\\ARQ2021\\"},
      {"BS2", "srv:C:\\VELQ_8\\Dados\\ARQ2022\\"},
      {"B2A", "srv:C:\\VELQ_8\\Dados\\ARQ2018\\"},
      {"B2AX", "srv:C:\\VELQ_8\\Dados\\ARQ2018\\"},
      {"B3A", "srv:C:\\VELQ_8\\Dados\\ARQ2017\\"},
      {"B4A", "srv:C:\\VELQ_8\\Dados\\ARQ2016\\"},
      {"TD", inst.raiz + "VELQ_8/TABDEF/", true},
      {"TB", "srv:C:\\VELQ_8\\TABDEF\\"},
      {"BK", "C:\\VELQ_8\\Dados\\ARQ2020\\"},
      {"BKF", "C:\\Fotos\\FOTOS\\VELQFOTOS.FDB"},
      {"BKA", "C:\\VELQ_8\\Dados\\ARQ2019\\"},
      {"BKT", "C:\\VELQ_8\\Dados\\ARQ2020\\TEMP\\"},
      {"BKAD", D + "ARQ2020/BCK/", true},
      {"BKAB", "C:\\VELQ_8\\Dados\\ARQ2020/BCK/", true, D + "ARQ2020/BCK/"},
      {"AP", D},
      {"TPD", D + "ARQ2020/TEMP/", true},
      {"TPB", "C:\\VELQ_8\\Dados\\ARQ2020/TEMP/", true, D + "ARQ2020/TEMP/"},
      {"DE", D + "ARQ2020/EXPORTA/", true},
      {"DI", D + "ARQ2020/IMPORTA/", true},
      {"RTM", D + "RTM/", true},
      {"EXE", inst.raiz + "VELQ_8/"},
      {"XYZ", ""},
      {"", ""},
      {"TDX", ""},
  });
}

TEST(RetornaCaminhoSistema, EveryCodeWordWithoutAServer) {
  Instalacao inst;
  // C ends in a slash, so the expected paths below are plain concatenations.
  const QString C = inst.dados;  // <root>/VELQ_8/dados/
  inst.iniLocal();
  QDir().mkpath(C + QStringLiteral("ARQ2020"));
  const QString tabdef = inst.raiz + QStringLiteral("VELQ_8/TABDEF/");

  // Without a server, B, D and BK all name the same local year folder.
  Confere({
      {"B", C + "ARQ2020/"},
      {"D", C + "ARQ2020/"},
      {"BK", C + "ARQ2020/"},
      {"BA", C + "ARQ2019/"},
      {"BA2", C + "ARQ2018/"},
      {"DA", C + "ARQ2019/"},
      {"DA3", C + "ARQ2017/"},
      {"B2A", C + "ARQ2018/"},
      {"B3A", C + "ARQ2017/"},
      {"B4A", C + "ARQ2016/"},
      {"AP", C},
      {"BKAD", C + "ARQ2020/BCK/", true},
      {"BKAB", C + "ARQ2020/BCK/", true},
      {"TPB", C + "ARQ2020/TEMP/", true},
      {"TPD", C + "ARQ2020/TEMP/", true},
      {"DE", C + "ARQ2020/EXPORTA/", true},
      {"DI", C + "ARQ2020/IMPORTA/", true},
      {"RTM", C + "RTM/", true},
      {"EXE", inst.raiz + "VELQ_8/"},
      // Every other code word names the reference folder (no year arithmetic,
      // so a bad rest does no harm).
      {"DF", tabdef},
      {"BF", tabdef},
      {"TD", tabdef},
      {"TB", tabdef},
      {"BKF", tabdef},
      {"BKA", tabdef},
      {"BKT", tabdef},
      {"DS", tabdef},
      {"BS5", tabdef},
      {"BSX", tabdef},
      {"XYZ", tabdef},
  });
}

// The worked examples, with Windows paths on the server.
TEST(RetornaCaminhoSistema, ExamplesWithAServer) {
  Instalacao inst;
  inst.escreveIni({"Ano=2020", "Servidor=srv", "Caminho_Base_Dados=C:\\VELQ_8\\"});
  // Code words are matched without regard to case ("ba3" equals "BA3"), and an unknown word gives
  // an empty string.
  Confere({{"B", "srv:C:\\VELQ_8\\ARQ2020\\"},
           {"BA", "srv:C:\\VELQ_8\\ARQ2019\\"},
           {"BA3", "srv:C:\\VELQ_8\\ARQ2017\\"},
           {"BS", "srv:C:\\VELQ_8\\ARQ2021\\"},
           {"b", "srv:C:\\VELQ_8\\ARQ2020\\"},
           {"ba3", "srv:C:\\VELQ_8\\ARQ2017\\"},
           {"QQ", ""}});

  // Only the exact value LINUX switches the year folder's closing separator to "/"; "linux" keeps
  // the Windows backslash, so that comparison is case-sensitive.
  inst.escreveIni({"Ano=2020", "Servidor=srv", "Caminho_Base_Dados=/dados/", "SO_Servidor=LINUX"});
  Confere({{"B", "srv:/dados/ARQ2020/"}});
  inst.escreveIni({"Ano=2020", "Servidor=srv", "Caminho_Base_Dados=/dados/", "SO_Servidor=linux"});
  Confere({{"B", "srv:/dados/ARQ2020\\"}});

  // The TABDEF base gives the same result with or without its trailing backslash.
  for (const char* cbdt : {"C:\\VELQ_8\\", "C:\\VELQ_8"}) {
    inst.escreveIni({"Ano=2020", "Servidor=srv", QStringLiteral("Caminho_Base_Dados_TABDEF=") + cbdt});
    Confere({{"TB", "srv:C:\\VELQ_8\\TABDEF\\"}});
  }
  // An empty TABDEF folder falls back to the head of the data folder.
  inst.escreveIni({"Ano=2020", "Servidor=srv", "Caminho_Base_Dados=D:\\Velq_8\\Dados\\X\\"});
  // Worked example: "D:\Velq_8\Dados\X\" keeps only the drive and first folder, upper-cased to
  // "D:\VELQ_8\", then appends "TABDEF\".
  Confere({{"TB", "srv:D:\\VELQ_8\\TABDEF\\"}});
  // The reference database's own server, when named.
  inst.escreveIni({"Ano=2020", "Servidor=srv", "ServidorTABDEF=ref", "Caminho_Base_Dados=C:\\VELQ_8\\"});
  // ServidorTABDEF replaces Servidor as the prefix only for the reference database.
  Confere({{"TB", "ref:C:\\VELQ_8\\TABDEF\\"}});
  // A photo database named by its file.
  inst.escreveIni({"Ano=2020", "Servidor=srv", "ServidorFOTOS=f", "Caminho_Base_Fotos=C:\\F\\Base.fdb"});
  // A base that names a file is returned as is, instead of having "FOTOS\VELQFOTOS.FDB" appended
  // as in the first test.
  Confere({{"BF", "f:C:\\F\\Base.fdb"}, {"BKF", "C:\\F\\Base.fdb"}});
}

TEST(RetornaCaminhoSistema, ExamplesWithoutAServer) {
  Instalacao inst;
  inst.escreveIni({"Ano=2020", "Caminho_Base_Dados=C:\\VELQ_8\\"});
  // With no Servidor the configured Windows paths come back unprefixed and unconverted.
  Confere({{"B", "C:\\VELQ_8\\ARQ2020\\"}, {"TB", "C:\\VELQ_8\\TABDEF\\"}, {"DF", "C:\\VELQ_8\\TABDEF\\"}});
}

TEST(RetornaCaminhoSistema, YearArithmeticNeedsWholeNumbers) {
  Instalacao inst;
  // A year that is not a whole number is still concatenated as text for B, but every code word
  // that shifts the year throws ConversionError.
  inst.escreveIni({"Ano=20X0", "Servidor=srv", "Caminho_Base_Dados=C:\\V\\"});
  // Without arithmetic the year is text.
  EXPECT_EQ(RetornaCaminhoSistema(QStringLiteral("B")), QStringLiteral("srv:C:\\V\\ARQ20X0\\"));
  for (const char* codigo : {"BA", "BS", "DA", "DS", "B2A", "B3A", "B4A", "BKA"}) {
    SCOPED_TRACE(codigo);
    EXPECT_THROW(RetornaCaminhoSistema(QString::fromLatin1(codigo)), platform::ConversionError);
  }
  inst.escreveIni({"Ano=2020", "Servidor=srv", "Caminho_Base_Dados=C:\\V\\"});
  // The rest after BA must parse as an integer: "X" throws, while "-1" subtracts minus one, so
  // 2020 becomes 2021.
  EXPECT_THROW(RetornaCaminhoSistema(QStringLiteral("BAX")), platform::ConversionError);
  EXPECT_EQ(RetornaCaminhoSistema(QStringLiteral("BA-1")), QStringLiteral("srv:C:\\V\\ARQ2021\\"));
}

// Order matters: TPD fails first because ARQ2020 does not exist yet, DE then creates the whole
// chain, and TPD succeeds afterwards.
TEST(RetornaCaminhoSistema, FolderThatCannotBeMadeIsAFailure) {
  Instalacao inst;
  // "Last level" only makes the final folder: a missing year folder fails.
  inst.escreveIni({QStringLiteral("Ano=2020"), QStringLiteral("Servidor=srv"),
                   QStringLiteral("Diretorio_Servidor=") + inst.dados});
  const QString temp = inst.dados + QStringLiteral("ARQ2020/TEMP/");
  try {
    RetornaCaminhoSistema(QStringLiteral("TPD"));
    FAIL() << "no failure";
  } catch (const platform::InOutError& e) {
    // The error text is fixed Portuguese followed by the full target path.
    EXPECT_EQ(e.message(), QStringLiteral("Não é possível criar o diretório: ") + temp);
  }
  // "All levels" makes the whole chain.
  EXPECT_EQ(RetornaCaminhoSistema(QStringLiteral("DE")), inst.dados + QStringLiteral("ARQ2020/EXPORTA/"));
  EXPECT_EQ(RetornaCaminhoSistema(QStringLiteral("TPD")), temp);

  // A plain file where a folder should go.
  QFile bloqueio(inst.raiz + QStringLiteral("arquivo"));
  // Opening for writing creates an empty file, so Diretorio_Servidor below points into a file and
  // BKAD cannot create its folder.
  bloqueio.open(QIODevice::WriteOnly);
  bloqueio.close();
  inst.escreveIni({QStringLiteral("Ano=2020"), QStringLiteral("Servidor=srv"),
                   QStringLiteral("Diretorio_Servidor=") + inst.raiz + QStringLiteral("arquivo/")});
  EXPECT_THROW(RetornaCaminhoSistema(QStringLiteral("BKAD")), platform::InOutError);
}

TEST(RetornaCaminhoSistema, MissingConfigurationReadsAsDefaults) {
  Instalacao inst;  // no VELQ.INI at all
  // With no configuration the base and the year read as empty, leaving only the fixed parts:
  // "ARQ\" for B and "\TABDEF\" for TB.
  EXPECT_EQ(RetornaCaminhoSistema(QStringLiteral("B")), QStringLiteral("ARQ\\"));
  EXPECT_EQ(RetornaCaminhoSistema(QStringLiteral("TB")), QStringLiteral("\\TABDEF\\"));
}

TEST(RetornaCaminhoSistema, FileNameCaseDoesNotMatter) {
  Instalacao inst;
  // The file is written as Velq.ini with a lower-case key, and both are still found.
  inst.escreveIni({"Ano=2020", "Servidor=srv", "caminho_base_dados=C:\\V\\"}, QString(), QStringLiteral("Velq.ini"));
  EXPECT_EQ(RetornaCaminhoSistema(QStringLiteral("B")), QStringLiteral("srv:C:\\V\\ARQ2020\\"));
}

}  // namespace
