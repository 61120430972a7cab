#include "platform/text/Funcoes.h"

#include "platform/Errors.h"
#include "platform/text/Branco.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Formats.h"
#include "platform/text/ReadFile.h"
#include "platform/text/SystemErrors.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace Funcoes {

namespace text = platform::text;

// ---- text cleaning ------------------------------------------------------------

bool EstaEmBranco(const QString& Texto) {
  // Only the first 255 characters are looked at.
  const qsizetype n = std::min<qsizetype>(Texto.size(), 255);
  for (qsizetype i = 0; i < n; ++i)
    if (Texto[i] != QLatin1Char(' ')) return false;
  return true;
}

namespace {

// The accent table: each character of kSearch becomes the character at the
// same position of kReplace (the first occurrence decides: "À" and "Ü" appear
// twice). The last character of kReplace is never used.
constexpr std::u16string_view kSearch =
    u"*?!@\u2021&âêîôûãõáéíóúàèìòùçÀÂÊÔÛÃÕÁÉÍÓÚÀÈÌÒÙÇÜº°ªäëïöüÄËÏÖÜ#´`¨^~\"><§¢¬£³²¹'\f,";
constexpr std::u16string_view kReplace =
    u"    cEaeiouaoaeiouaeioucAAEOUAOAEIOUAEIOUCUooaaeiouAEIOU                    ";
static_assert(kSearch.size() == 75);
static_assert(kReplace.size() == 76);

// The table as a map of Windows-1252 bytes.
const std::array<char, 256>& accentMap() {
  static const std::array<char, 256> map = [] {
    std::array<char, 256> m{};
    std::array<bool, 256> set{};
    for (int b = 0; b < 256; ++b) m[size_t(b)] = char(b);
    const QByteArray from = text::toCp1252(QString::fromUtf16(kSearch.data(), qsizetype(kSearch.size())));
    const QByteArray to = text::toCp1252(QString::fromUtf16(kReplace.data(), qsizetype(kReplace.size())));
    for (qsizetype i = 0; i < from.size(); ++i) {
      const auto b = size_t(static_cast<unsigned char>(from[i]));
      if (set[b]) continue;
      set[b] = true;
      m[b] = to[i];
    }
    return m;
  }();
  return map;
}

}  // namespace

QString RetiraAcentos(const QString& Texto) {
  QByteArray bytes = text::toCp1252(Texto);
  const auto& map = accentMap();
  for (char& c : bytes) c = map[size_t(static_cast<unsigned char>(c))];
  return text::fromCp1252(bytes);
}

QString LimpaTexto(const QString& Texto) {
  QString s = Texto;
  for (QChar& c : s) {
    switch (c.unicode()) {
      case u'\'': case u'"': case u'\\': case u'/': case u'\r': c = QLatin1Char(' '); break;
      default: break;
    }
  }
  s.remove(QLatin1Char('-'));
  s.remove(QLatin1Char('`'));
  s.remove(QChar(0x00B4));  // acute accent
  s = RetiraAcentos(s);
  s = text::upperAscii(s);
  return text::SemBrancosNasPontas(s);
}

QString FormataCampoNumerico(const QString& Texto, int Tamanho) {
  // Plain digits come out of the cleaning as they went in (most values are
  // entry numbers and codes): straight to the zero filling.
  const bool soDigitos = std::all_of(Texto.cbegin(), Texto.cend(),
                                     [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
  if (soDigitos) return PreencheZerosEsquerda(Texto, Tamanho);
  QString s = Texto;
  s.remove(QLatin1Char('.'));
  s = text::SemBrancosNasPontas(LimpaTexto(s));
  s.remove(QLatin1Char(' '));
  return PreencheZerosEsquerda(s, Tamanho);
}

QString PreencheZerosEsquerda(const QString& Texto, int Tamanho) {
  if (Texto.size() >= Tamanho) return Texto;
  return Texto.rightJustified(Tamanho, QLatin1Char('0'));
}

// ---- dates --------------------------------------------------------------------

QString FormataData(const QDate& Data) {
  return text::formatDate(Data.isValid() ? Data : QDate(1899, 12, 30));
}

QString FormataData(const QDateTime& Data) { return FormataData(Data.date()); }

// ---- files --------------------------------------------------------------------

int ContaLinhasArquivo(const QString& NomeArquivo) {
  int lines = 0;
  bool afterCr = false;   // the last byte was a CR (a following LF belongs to it)
  bool openLine = false;  // characters since the last line break
  const auto count = [&](const char* piece, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const char c = piece[i];
      if (c == '\n') {
        if (!afterCr) ++lines;
        afterCr = false;
        openLine = false;
      } else if (c == '\r') {
        ++lines;
        afterCr = true;
        openLine = false;
      } else {
        afterCr = false;
        openLine = true;
      }
    }
  };
  if (const int error = text::readInPieces(NomeArquivo, count)) {
    if (!QFile::exists(NomeArquivo))
      throw platform::InOutError(QStringLiteral("Arquivo não encontrado: %1").arg(NomeArquivo));
    throw platform::InOutError(
        QStringLiteral("Erro de leitura do arquivo %1: %2").arg(NomeArquivo, text::systemErrorText(error)));
  }
  return lines + (openLine ? 1 : 0);
}

// ---- fixed-width filling --------------------------------------------------------

QString ZerosEsquerda(const QString& Texto, int Tamanho) {
  if (Tamanho <= 0) return QString();
  return Texto.left(Tamanho).rightJustified(Tamanho, QLatin1Char('0'));
}

QString ZerosDireita(const QString& Texto, int Tamanho) {
  if (Tamanho <= 0) return QString();
  return Texto.left(Tamanho).leftJustified(Tamanho, QLatin1Char('0'));
}

QString EspacosEsquerda(int Tamanho, const QString& Texto) {
  if (Tamanho <= 0) return QString();
  return Texto.left(Tamanho).rightJustified(Tamanho, QLatin1Char(' '));
}

QString EspacosDireita(int Tamanho, const QString& Texto) {
  if (Tamanho <= 0) return QString();
  return Texto.left(Tamanho).leftJustified(Tamanho, QLatin1Char(' '));
}

// ---- decimals -----------------------------------------------------------------

namespace {

constexpr int kSignificant = 18;

// The magnitude of a finite value rounded to `decimals` decimals, as ASCII
// digits of 10^-decimals units without leading zeros ("0" for zero): first
// the exact binary value is taken to 18 significant digits (correctly
// rounded), then that digit string is rounded half away from zero.
std::string roundedUnits(double value, int decimals) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                 kSignificant - 1);
  const std::string_view sci(buf, size_t(res.ptr - buf));  // "d.ddddddddddddddddde+XX"
  const size_t e = sci.find('e');
  std::string mant;
  mant += sci[0];
  mant.append(sci.substr(2, e - 2));
  int exp = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);

  // Digits kept: those before the point (exp + 1) and `decimals` after it.
  const int kept = exp + 1 + decimals;
  std::string units;
  if (kept <= 0) {
    units = (kept == 0 && mant[0] >= '5') ? "1" : "0";
  } else if (kept >= kSignificant) {
    units = mant + std::string(size_t(kept - kSignificant), '0');
  } else {
    units = mant.substr(0, size_t(kept));
    if (mant[size_t(kept)] >= '5') {
      int i = kept - 1;
      for (; i >= 0 && units[size_t(i)] == '9'; --i) units[size_t(i)] = '0';
      if (i < 0) units.insert(units.begin(), '1');
      else ++units[size_t(i)];
    }
  }
  const size_t nz = units.find_first_not_of('0');
  return nz == std::string::npos ? std::string("0") : units.substr(nz);
}

int clampDecimals(int decimals) { return std::clamp(decimals, 0, kSignificant); }

// "123456" with 2 decimals -> "1234,56"; "5" -> "0,05".
QString placeSeparator(std::string units, int decimals, bool negative, char separator) {
  if (decimals > 0) {
    if (units.size() <= size_t(decimals)) units.insert(0, size_t(decimals) + 1 - units.size(), '0');
    units.insert(units.size() - size_t(decimals), 1, separator);
  }
  if (negative && units.find_first_not_of("0,.") != std::string::npos) units.insert(0, 1, '-');
  return QString::fromLatin1(units.data(), qsizetype(units.size()));
}

}  // namespace

QString FormataDecimal(int Decimais, double Valor) {
  if (std::isnan(Valor)) return QStringLiteral("NAN");
  if (std::isinf(Valor)) return Valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  const int d = clampDecimals(Decimais);
  return placeSeparator(roundedUnits(Valor, d), d, std::signbit(Valor),
                        char(text::brazilian().decimalSeparator.unicode()));
}

QString FormataDecimal(int Decimais, const text::Decimal& Valor) {
  return Valor.toFixed(clampDecimals(Decimais), text::brazilian().decimalSeparator);
}

double Arredonda(int Decimais, double Valor) {
  if (!std::isfinite(Valor)) return Valor;
  const int d = clampDecimals(Decimais);
  const std::string digits = placeSeparator(roundedUnits(Valor, d), d, std::signbit(Valor), '.').toStdString();
  double result = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), result);
  return result;
}

}  // namespace Funcoes
