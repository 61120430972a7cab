/*
 * Checks the Funcoes text routines that build fixed-width fields: blank tests, accent removal
 * through a table, text cleaning, zero and space filling, date and decimal formatting, rounding
 * and line counting. The decimal cases pin how a double is taken to 18 significant digits and then
 * rounded half away from zero. The file cases pin that CR, LF and CR LF each end one line, and
 * which Portuguese message an unreadable file gives.
 */
#include "platform/text/Funcoes.h"
#include "platform/testing/PrintQString.h"

#include "platform/Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

using namespace Funcoes;

namespace {
// Test strings are built from UTF-8 so accented literals keep their characters.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TEST(Funcoes, EstaEmBranco) {
  EXPECT_TRUE(EstaEmBranco(QString()));
  EXPECT_TRUE(EstaEmBranco(u("   ")));
  EXPECT_FALSE(EstaEmBranco(u(" a")));
  EXPECT_FALSE(EstaEmBranco(u("\t")));
  // Only the plain space counts as blank; a tab and a no-break space do not.
  EXPECT_FALSE(EstaEmBranco(u("\xC2\xA0")));  // no-break space is not a blank
  // Only the first 255 characters are examined.
  EXPECT_TRUE(EstaEmBranco(QString(255, QLatin1Char(' ')) + u("x")));
  EXPECT_FALSE(EstaEmBranco(QString(254, QLatin1Char(' ')) + u("x")));
}

TEST(Funcoes, RetiraAcentosFollowsTheAccentTable) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"&", "E"},
      {"\xC3\x91", "\xC3\x91"},  // Ñ is not in the table
      {"\xC3\x8E", "\xC3\x8E"},  // nor Î
      {"\xE2\x80\xA1", "c"},     // ‡
      {"âêîôû ãõ áéíóú àèìòù ç", "aeiou ao aeiou aeiou c"},
      {"ÀÂÊÔÛ ÃÕ ÁÉÍÓÚ ÈÌÒÙ Ç Ü", "AAEOU AO AEIOU EIOU C U"},
      {"º°ª äëïöü ÄËÏÖ", "ooa aeiou AEIO"},
      {"a\fb", "a b"},
      {"João D'Ávila, 12", "Joao D Avila  12"},
      {"\xE4\xB8\xAD", " "},      // not in Windows-1252: "?" then a blank
      {"a\xF0\x9F\x98\x80" "b", "a b"},  // a surrogate pair is one "?"
      {"ÿ€Ž-", "ÿ€Ž-"},          // other Windows-1252 characters stay
      {"", ""},
  };
  // Each table letter loses its accent, and letters outside the table stay. A character that
  // Windows-1252 cannot hold becomes "?" and then a blank, with a surrogate pair counted as one
  // character. Windows-1252 characters outside the table pass through unchanged.
  for (const Case& c : cases) EXPECT_EQ(RetiraAcentos(u(c.in)), u(c.out)) << c.in;
  // Every symbol of the table becomes a blank.
  const QString symbols = u("*?!@#´`¨^~\"><§¢¬£³²¹',");
  // Each symbol becomes exactly one blank, so the output keeps the input's length.
  EXPECT_EQ(RetiraAcentos(symbols), QString(symbols.size(), QLatin1Char(' ')));
}

// LimpaTexto removes accents and turns slashes, quotes, apostrophes and carriage returns into
// blanks. It drops hyphens and loose accent marks, upper-cases a to z, and trims blanks and
// control characters at both ends. Inner line feeds stay.
TEST(Funcoes, LimpaTexto) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {" São José - D'Ávila ", "SAO JOSE  D AVILA"},
      {"a/b\\c\"d", "A B C D"},
      {"x\ry", "X Y"},
      {"l1\nl2", "L1\nL2"},              // line feeds stay
      {"\t\n abc \x01", "ABC"},          // control characters trimmed at the ends
      {"co-op `x´", "COOP X"},
      {"ñandú", "ñANDU"},                // only a-z is upper-cased
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LimpaTexto(u(c.in)), u(c.out)) << c.in;
}

TEST(Funcoes, FormataCampoNumericoAndPreencheZerosEsquerda) {
  // Punctuation is removed and the rest left-padded with zeros: "1.234-5" keeps 12345 and gains
  // two zeros to reach width 7.
  EXPECT_EQ(FormataCampoNumerico(u("1.234-5"), 7), u("0012345"));
  // Inner blanks are removed, and a result longer than the width is kept whole.
  EXPECT_EQ(FormataCampoNumerico(u("12 34"), 3), u("1234"));
  EXPECT_EQ(FormataCampoNumerico(u(" 01.02 "), 2), u("0102"));  // never cut
  // Letters are upper-cased but kept, and still count toward the width.
  EXPECT_EQ(FormataCampoNumerico(u("ab"), 4), u("00AB"));        // letters survive
  EXPECT_EQ(FormataCampoNumerico(QString(), 3), u("000"));
  EXPECT_EQ(FormataCampoNumerico(u("7,5"), 3), u("075"));         // a comma is table-mapped to a blank

  // PreencheZerosEsquerda only pads: a longer text, a zero width or a negative width returns the
  // text unchanged.
  EXPECT_EQ(PreencheZerosEsquerda(u("12345"), 3), u("12345"));
  EXPECT_EQ(PreencheZerosEsquerda(u("12"), 5), u("00012"));
  EXPECT_EQ(PreencheZerosEsquerda(u("12"), 0), u("12"));
  EXPECT_EQ(PreencheZerosEsquerda(u("12"), -4), u("12"));
}

TEST(Funcoes, FixedWidthFillingCutsFirstThenFills) {
  // Cutting keeps the leftmost characters, even for zeros on the left, so "12345" becomes "123".
  EXPECT_EQ(ZerosEsquerda(u("12345"), 3), u("123"));
  EXPECT_EQ(ZerosEsquerda(u("7"), 3), u("007"));
  EXPECT_EQ(ZerosDireita(u("7"), 3), u("700"));
  EXPECT_EQ(ZerosDireita(u("12345"), 3), u("123"));
  EXPECT_EQ(EspacosEsquerda(4, u("ab")), u("  ab"));
  EXPECT_EQ(EspacosEsquerda(4, u("abcdef")), u("abcd"));
  EXPECT_EQ(EspacosDireita(4, u("abcdef")), u("abcd"));
  EXPECT_EQ(EspacosDireita(4, u("ab")), u("ab  "));
  EXPECT_EQ(ZerosEsquerda(QString(), 3), u("000"));
  EXPECT_EQ(EspacosDireita(2, QString()), u("  "));
  // A zero or negative width gives an empty string from all four routines, unlike
  // PreencheZerosEsquerda, which returns the text.
  for (int t : {0, -1}) {
    EXPECT_EQ(ZerosEsquerda(u("12"), t), QString());
    EXPECT_EQ(ZerosDireita(u("12"), t), QString());
    EXPECT_EQ(EspacosEsquerda(t, u("12")), QString());
    EXPECT_EQ(EspacosDireita(t, u("12")), QString());
  }
  EXPECT_EQ(EspacosDireita(3, u("ãéí!")), u("ãéí"));  // counts characters, not bytes
}

TEST(Funcoes, FormataData) {
  EXPECT_EQ(FormataData(QDate(2024, 1, 9)), u("09/01/2024"));
  // A date-time prints its date only; the time is dropped.
  EXPECT_EQ(FormataData(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))), u("31/12/2023"));
  // An invalid date gives 30/12/1899 rather than the empty string that formatDate returns.
  EXPECT_EQ(FormataData(QDate()), u("30/12/1899"));
}

// Each row gives decimals, value and the expected text with a comma separator.
TEST(Funcoes, FormataDecimalRoundsEighteenDigitsHalfAwayFromZero) {
  struct Case { int dec; double v; const char* out; };
  const Case cases[] = {
      {2, 1234.5, "1234,50"},
      {2, -1234.5, "-1234,50"},
      {0, 2.5, "3"},
      {0, -2.5, "-3"},
      {0, 0.5, "1"},
      {0, 0.4999, "0"},
      {2, 0.125, "0,13"},        // exact binary tie: away from zero
      {2, -0.125, "-0,13"},
      // The binary values just below a tie stay below it at 18 digits:
      // 1.00499999999999989..., 2.67499999999999982...
      {2, 1.005, "1,00"},
      {2, 2.675, "2,67"},
      {2, 1.015625, "1,02"},     // exact tie
      // 0.12449999999999999955... is 0.124500000000000000 at 18 digits: a tie
      {3, 0.1245, "0,125"},
      {3, -0.1245, "-0,125"},
      {1, 0.05, "0,1"},
      {2, 0.0, "0,00"},
      {2, -0.0, "0,00"},
      {2, -0.004, "0,00"},       // rounds to zero: no sign
      {2, -0.005, "-0,01"},
      {3, 0.0001, "0,000"},
      {0, 999.5, "1000"},
      {2, 9.999, "10,00"},
      {4, 1e-20, "0,0000"},
      {2, 123456789012.345, "123456789012,35"},
      {0, 1e20, "100000000000000000000"},
      {20, 0.1, "0,100000000000000006"},  // at most 18 decimals; 18 significant digits
      {-3, 7.6, "8"},
      {2, 0.1 + 0.2, "0,30"},
  };
  // Other pinned cases: a negative value that rounds to zero prints without a sign; more than 18
  // decimals stops at 18 significant digits; a negative decimal count acts as 0, so 7.6 with -3
  // gives "8".
  for (const Case& c : cases) EXPECT_EQ(FormataDecimal(c.dec, c.v), u(c.out)) << c.dec << " " << c.v;
  // NaN and infinities do not throw; they print as upper-case "NAN" and "-INF".
  EXPECT_EQ(FormataDecimal(2, std::nan("")), u("NAN"));
  EXPECT_EQ(FormataDecimal(2, -INFINITY), u("-INF"));
}

// The Decimal overload rounds exact values with no 18-digit step. -50 at scale 4 is exactly
// -0.005, a tie that goes away from zero to -0,01. -1 at scale 4 rounds to zero and prints without
// a sign.
TEST(Funcoes, FormataDecimalOfExactAmounts) {
  using platform::text::Decimal;
  EXPECT_EQ(FormataDecimal(2, Decimal(12345, 1)), u("1234,50"));
  EXPECT_EQ(FormataDecimal(2, Decimal(-1, 4)), u("0,00"));
  EXPECT_EQ(FormataDecimal(2, Decimal(-50, 4)), u("-0,01"));
  EXPECT_EQ(FormataDecimal(0, Decimal(-25, 1)), u("-3"));
}

// Arredonda returns a double rounded by the same rule as FormataDecimal. 1.005 lies just below its
// tie and gives 1.0, while 0.1245 reads as a tie at 18 digits and gives 0.125.
TEST(Funcoes, Arredonda) {
  EXPECT_EQ(Arredonda(2, 1.005), 1.0);
  EXPECT_EQ(Arredonda(2, 1.015625), 1.02);
  EXPECT_EQ(Arredonda(3, 0.1245), 0.125);
  EXPECT_EQ(Arredonda(0, 2.5), 3.0);
  EXPECT_EQ(Arredonda(0, -2.5), -3.0);
  EXPECT_EQ(Arredonda(0, -12.5 / 2), -6.0);
  // The result is exactly -12.0 and stays -12, while -12.5 / 2 on the line above is -6.25 and goes
  // to -6.
  EXPECT_EQ(Arredonda(0, (1000 - 1024) / 2.0), -12.0);
  EXPECT_EQ(Arredonda(2, 0.1 + 0.2), 0.3);
  EXPECT_EQ(Arredonda(3, 1234.5678), 1234.568);
  // A value too large to have a fraction, and NaN, come back unchanged.
  EXPECT_EQ(Arredonda(0, 1e300), 1e300);
  EXPECT_TRUE(std::isnan(Arredonda(2, std::nan(""))));
}

// Each case writes the bytes to a temporary file and counts its lines. A final break adds no line
// and an empty file has none. In "a\n\rb" the LF comes before the CR, so they are not a pair and
// give three lines.
TEST(Funcoes, ContaLinhasArquivo) {
  QTemporaryDir dir;
  struct Case { const char* name; QByteArray bytes; int lines; };
  const Case cases[] = {
      {"vazio", QByteArray(), 0},
      {"sem_quebra_final", QByteArray("a\nb"), 2},
      {"com_quebra_final", QByteArray("a\nb\n"), 2},
      {"crlf", QByteArray("a\r\nb\r\n"), 2},
      {"cr_sozinho", QByteArray("a\rb\rc"), 3},
      {"linhas_vazias", QByteArray("\n\n\r\n"), 3},
      {"cr_e_lf_separados", QByteArray("a\n\rb"), 3},
      {"so_texto", QByteArray("abc"), 1},
  };
  for (const Case& c : cases) {
    QFile f(dir.filePath(c.name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    EXPECT_EQ(ContaLinhasArquivo(f.fileName()), c.lines) << c.name;
  }

  // A CR LF split across the reader's blocks is still one line break.
  QFile big(dir.filePath("grande"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // The CR falls at byte 65535, the last of a 64 KiB block, and its LF is the first byte of the
  // next block.
  QByteArray block(64 * 1024 - 1, 'x');
  block += "\r\nfim";
  big.write(block);
  big.close();
  // The result is two lines, the x's and "fim"; counting the split CR and LF apart would give
  // three.
  EXPECT_EQ(ContaLinhasArquivo(big.fileName()), 2);
}

// A file that cannot be read says why in the clerk's words: the system's
// reason in Portuguese with the error's name.
TEST(Funcoes, ContaLinhasArquivoSaysWhyAFileCannotBeRead) {
  QTemporaryDir dir;
  // Reading fails after the file opened (an input/output error).
  const QString erro = dir.filePath("erro.xml");
  // A symbolic link to this process's own memory file opens as a file but fails when read. The
  // test therefore needs Linux /proc and a filesystem that allows links.
  ASSERT_TRUE(QFile::link("/proc/self/mem", erro));
  const QString faltando = dir.filePath("nao_existe.xml");
  const struct {
    QString caminho;
    QString mensagem;
  } cases[] = {
      {faltando, QStringLiteral("Arquivo não encontrado: ") + faltando},
      {dir.path(), QStringLiteral("Erro de leitura do arquivo ") + dir.path() + QStringLiteral(": é uma pasta (EISDIR)")},
      {erro, QStringLiteral("Erro de leitura do arquivo ") + erro + QStringLiteral(": erro de entrada/saída (EIO)")},
  };
  // Each path must throw InOutError with the exact Portuguese message. A missing file has its own
  // message. A read failure gives the path, then the reason and the error's name in the same form
  // as the SystemErrors table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caminho.toStdString());
    try {
      ContaLinhasArquivo(c.caminho);
      // Reaching this line means ContaLinhasArquivo returned instead of throwing.
      ADD_FAILURE() << "read";
    } catch (const platform::InOutError& e) {
      EXPECT_EQ(e.message(), c.mensagem);
    }
  }
}

