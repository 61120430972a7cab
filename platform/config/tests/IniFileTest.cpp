/*
 * Exercises IniFile and findFileNoCase against files written into a temporary folder. The tests
 * cover case-insensitive names, trimming and quote stripping, empty versus missing keys, both
 * encodings, long values, repeated sections and keys, and the states of files that cannot be used.
 * Each test writes raw bytes through the fixture's write helper and reads them back through a
 * fresh IniFile.
 */
#include "platform/config/IniFile.h"
#include "platform/testing/PrintQString.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using platform::config::IniFile;
using platform::config::findFileNoCase;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  // Truncate lets a name be rewritten. A failed open is reported through EXPECT_TRUE, but the test
  // goes on, and the full path is returned for IniFile.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }
  // The folder and everything written in it are removed when the fixture is destroyed.
  QTemporaryDir dir;
};

}  // namespace

TEST_F(IniFileTest, SectionAndKeyNamesIgnoreCaseAndValuesAreRawText) {
  const IniFile ini(write("VELQ.INI",
                          "; comment line\r\n"
                          "[VELQ]\r\n"
                          "Ano=2024\r\n"
                          "  Servidor  =  srv01  \r\n"
                          "Caminho_Base_Dados=C:\\VELQ_8\\dados ; not a comment\r\n"
                          "DLL=\"fbclient.dll\"\r\n"
                          "Url=a=b:c\r\n"
                          "Quoted='C:\\x\\'\r\n"
                          "Half=\"C:\\x\r\n"
                          "\r\n"
                          "[Outra]\r\n"
                          "Ano=1999\r\n"));
  EXPECT_TRUE(ini.loaded());
  EXPECT_EQ(ini.readString("velq", "ANO", "x"), QStringLiteral("2024"));
  EXPECT_EQ(ini.readString("Velq", "ano", "x"), QStringLiteral("2024"));
  EXPECT_EQ(ini.readString("VELQ", "servidor", "x"), QStringLiteral("srv01"));
  // Only a line that begins with ";" is a comment, so the "; not a comment" inside this value
  // stays part of it.
  EXPECT_EQ(ini.readString("VELQ", "Caminho_Base_Dados", "x"), QStringLiteral("C:\\VELQ_8\\dados ; not a comment"));
  // One pair of matching quotes around the value is dropped; a lone one stays.
  EXPECT_EQ(ini.readString("VELQ", "DLL", "x"), QStringLiteral("fbclient.dll"));
  EXPECT_EQ(ini.readString("VELQ", "Quoted", "x"), QStringLiteral("C:\\x\\"));
  // Only one leading quote and no matching closing one, so the value stays as written.
  EXPECT_EQ(ini.readString("VELQ", "Half", "x"), QStringLiteral("\"C:\\x"));
  // Only the first "=" splits, so the key is "Url" and the value is "a=b:c".
  EXPECT_EQ(ini.readString("VELQ", "Url", "x"), QStringLiteral("a=b:c"));
  EXPECT_EQ(ini.readString("OUTRA", "Ano", "x"), QStringLiteral("1999"));
  // The comment line is skipped rather than read as a section.
  EXPECT_FALSE(ini.hasSection("comment line"));
}

TEST_F(IniFileTest, EmptyValueIsNotTheDefaultButAMissingKeyIs) {
  // LF-only endings; "Servidor=   " trims to an empty value that still counts as present.
  const IniFile ini(write("v.ini", "[VELQ]\nDLL=\nServidor=   \n"));
  EXPECT_TRUE(ini.hasKey("VELQ", "DLL"));
  EXPECT_EQ(ini.readString("VELQ", "DLL", "gds32.DLL"), QString());
  EXPECT_EQ(ini.readString("VELQ", "Servidor", "def"), QString());
  EXPECT_FALSE(ini.hasKey("VELQ", "SO_Servidor"));
  EXPECT_EQ(ini.readString("VELQ", "SO_Servidor", "WINDOWS"), QStringLiteral("WINDOWS"));
  // A section that is absent answers the default too.
  EXPECT_EQ(ini.readString("OUTRA", "DLL", "d"), QStringLiteral("d"));
}

TEST_F(IniFileTest, MissingFileReadsAsAllDefaults) {
  const IniFile ini(dir.filePath("nao_existe.ini"));
  EXPECT_FALSE(ini.loaded());
  EXPECT_FALSE(ini.hasKey("VELQ", "Ano"));
  EXPECT_EQ(ini.readString("VELQ", "TERMINAL_SERVICES", "N"), QStringLiteral("N"));
}

TEST_F(IniFileTest, Windows1252BytesAndLineEndings) {
  // The last line has no line end. The Windows-1252 accented section name must still be found by
  // lookups spelled in other letter cases.
  const IniFile ini(write("v.ini", "[A\xE7\xE3o]\r\nNome=Prefeitura de S\xE3o Jos\xE9\r\nEuro=\x80\nUltima=fim"));
  EXPECT_EQ(ini.readString(QString::fromUtf8("AÇÃO"), "nome", "x"), QString::fromUtf8("Prefeitura de São José"));
  EXPECT_EQ(ini.readString(QString::fromUtf8("Ação"), "Euro", "x"), QString::fromUtf8("€"));
  EXPECT_EQ(ini.readString(QString::fromUtf8("Ação"), "Ultima", "x"), QStringLiteral("fim"));
}

TEST_F(IniFileTest, Utf8FileWithByteOrderMark) {
  // The byte-order mark is stripped before parsing, so the first line reads as "[VELQ]".
  const IniFile ini(write("v.ini", "\xEF\xBB\xBF[VELQ]\nNome=S\xC3\xA3o Paulo\n"));
  EXPECT_EQ(ini.readString("VELQ", "Nome", "x"), QString::fromUtf8("São Paulo"));
}

TEST_F(IniFileTest, LongValuesAreNeverCut) {
  // A value of 5003 characters checks that neither the value nor the key after it is cut.
  const QByteArray longValue = QByteArray(5000, 'x') + "END";
  const IniFile ini(write("v.ini", "[VELQ]\r\nLongo=" + longValue + "\r\nDepois=ok\r\n"));
  EXPECT_EQ(ini.readString("VELQ", "Longo", ""), QString::fromLatin1(longValue));
  EXPECT_EQ(ini.readString("VELQ", "Depois", ""), QStringLiteral("ok"));
}

TEST_F(IniFileTest, FirstOccurrenceWinsAndStrayLinesAreIgnored) {
  // "Antes=1" precedes any section. "ANO=2025" repeats a key in another case, and "[velq]" repeats
  // the section in another case, so its Ano and Extra are ignored.
  const IniFile ini(write("v.ini",
                          "Antes=1\n"
                          "[VELQ]\n"
                          "Ano=2024\n"
                          "ANO=2025\n"
                          "linha sem igual\n"
                          "  indentada=sim\n"
                          "[velq]\n"
                          "Ano=2026\n"
                          "Extra=1\n"));
  EXPECT_EQ(ini.readString("VELQ", "Ano", ""), QStringLiteral("2024"));
  EXPECT_EQ(ini.readString("VELQ", "indentada", ""), QStringLiteral("sim"));
  EXPECT_FALSE(ini.hasKey("VELQ", "linha sem igual"));
  EXPECT_FALSE(ini.hasKey("VELQ", "Extra"));
  // No section with an empty name exists, so the line before the first section left nothing
  // behind.
  EXPECT_FALSE(ini.hasKey("", "Antes"));
}

TEST_F(IniFileTest, FindFileNoCase) {
  const QString folder = dir.path();
  // Nothing there: the name as given, joined to the folder.
  EXPECT_EQ(findFileNoCase(folder, "VELQ.INI"), QDir(folder).filePath("VELQ.INI"));

  write("Velq.ini", "[VELQ]\n");
  // Only "Velq.ini" exists, so any spelling resolves to it.
  EXPECT_EQ(findFileNoCase(folder, "VELQ.INI"), QDir(folder).filePath("Velq.ini"));
  EXPECT_EQ(findFileNoCase(folder, "velq.ini"), QDir(folder).filePath("Velq.ini"));
  // A trailing slash on the folder still gives the same joined path.
  EXPECT_EQ(findFileNoCase(folder + "/", "velq.INI"), QDir(folder).filePath("Velq.ini"));

  write("velq.ini", "[VELQ]\n");
  // With both spellings present on a case-sensitive file system, each exact spelling finds its own
  // file.
  EXPECT_EQ(findFileNoCase(folder, "velq.ini"), QDir(folder).filePath("velq.ini"));  // exact spelling first
  EXPECT_EQ(findFileNoCase(folder, "Velq.ini"), QDir(folder).filePath("Velq.ini"));

  // A folder of that name is not the file.
  ASSERT_TRUE(QDir(folder).mkdir("TABDEF.FDB"));
  // The folder "TABDEF.FDB" is not a file, so the name comes back exactly as given.
  EXPECT_EQ(findFileNoCase(folder, "tabdef.fdb"), QDir(folder).filePath("tabdef.fdb"));

  // Missing folder: still folder + name.
  EXPECT_EQ(findFileNoCase(folder + "/nada", "VELQ.INI"), QDir(folder + "/nada").filePath("VELQ.INI"));
}

// A file that cannot be used gives only defaults, and says why.
TEST_F(IniFileTest, AFileThatCannotBeUsedSaysWhy) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("PASTA.INI"));
  write("BINARIO.INI", QByteArray("[VELQ]\r\nAno=2020\r\n") + QByteArray(1, '\0') + "\x01\x02");
  write("VAZIO.INI", QByteArray());
  write("SEM000.INI", "[VELQ]\r\nAno=2020\r\n");
  // Empty permissions give the file mode 000, which makes opening it fail for anyone but the
  // superuser.
  QFile::setPermissions(dir.filePath("SEM000.INI"), QFileDevice::Permissions());
  // Reading fails after the file opened (an input/output error).
  ASSERT_TRUE(QFile::link("/proc/self/mem", dir.filePath("ERRO.INI")));
  const bool root = geteuid() == 0;  // the superuser reads a file of mode 000
  struct Caso {
    const char* nome;
    IniFile::State estado;
    const char* motivo;  // the system's reason, as the clerk reads it
  };
  const Caso casos[] = {
      {"NAO_EXISTE.INI", IniFile::State::Missing, ""},
      {"PASTA.INI", IniFile::State::Directory, ""},
      {"BINARIO.INI", IniFile::State::NotText, ""},
      {"VAZIO.INI", IniFile::State::Read, ""},
      {"SEM000.INI", root ? IniFile::State::Read : IniFile::State::Unreadable, root ? "" : "permissão negada (EACCES)"},
      {"ERRO.INI", IniFile::State::Unreadable, "erro de entrada/saída (EIO)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const IniFile ini(dir.filePath(QLatin1String(c.nome)));
    EXPECT_EQ(ini.state(), c.estado);
    // loaded() must be true exactly when the state is Read.
    EXPECT_EQ(ini.loaded(), c.estado == IniFile::State::Read);
    // The reason text is empty in every state except Unreadable.
    EXPECT_EQ(ini.errorText(), QString::fromUtf8(c.motivo));
    // Every state other than Read must give no keys, even for BINARIO.INI, whose text before the
    // NUL holds "[VELQ]" and "Ano".
    if (c.estado != IniFile::State::Read) {
      EXPECT_FALSE(ini.hasKey("VELQ", "Ano"));
    }
  }
}
