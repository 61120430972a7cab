/*
 * Holds the per-state tables and turns expense- and revenue-nature codes into the keys of the
 * reference tables. Each lookup indexes kEstados by the numeric value of a TPCASPUF, so the rows
 * must stay in the enum's order. TCatec's constructor splits its text with DivideNaoEstrito.
 * TCodre::ToString maps the year to an era through AnoComoNumero and EraDoAno, then takes the
 * digit count from TamanhoCodre.
 */
#include "pcasp/Codigos.h"

#include <QStringList>

#include "pcasp/AnoExercicio.h"
#include "platform/Errors.h"
#include "platform/text/Branco.h"

namespace pcasp {

using platform::text::EhBranco;

namespace {

// One row per state, in the state order.
struct DadosUF {
  const char* sigla;
  const char* sufixoSubdesdobro;  // default sub-element suffix
  // Indexed by the numeric value of EraReceita, so the three entries follow that enum's order.
  std::array<int, 3> tamanhoCodre;  // revenue-code digits: before 2018, 2018, from 2019
};

constexpr std::array<DadosUF, kQuantidadeUF> kEstados = {{
    {"RA", "00", {8, 10, 10}},
    {"AL", "00000000", {16, 14, 14}},
    {"AM", "00", {8, 8, 8}},
    {"AP", "00", {8, 8, 8}},
    {"BA", "00", {8, 12, 12}},
    {"CE", "00", {8, 10, 10}},
    {"DF", "00", {8, 8, 8}},
    {"ES", "00", {8, 8, 8}},
    {"GO", "00", {8, 8, 8}},
    {"MA", "00", {8, 8, 8}},
    {"MG", "00", {8, 8, 8}},
    {"MS", "00", {8, 8, 8}},
    {"MT", "0000", {10, 14, 14}},
    {"PA", "0000", {10, 10, 10}},
    {"PB", "00", {8, 8, 8}},
    {"PE", "00", {8, 8, 8}},
    {"PI", "00", {8, 8, 8}},
    {"PR", "0000", {12, 14, 14}},
    {"RJ", "00", {8, 8, 8}},
    {"RN", "00", {8, 10, 10}},
    {"RO", "000000", {14, 14, 14}},
    {"RR", "00", {8, 8, 8}},
    {"RS", "000000", {14, 14, 14}},
    {"SC", "00", {8, 8, 8}},
    {"SE", "00", {8, 8, 8}},
    {"SP", "00", {8, 8, 10}},
    {"TO", "00000000", {16, 16, 16}},
}};

// No range check: Uf must be one of the enum's declared values.
const DadosUF& dados(TPCASPUF Uf) { return kEstados[std::size_t(Uf)]; }

// Splits at `delimitador` the way a string list takes a delimited text when
// the delimiter is not strict: blanks (any character up to ' ') also end a
// part and are dropped around parts, and a part that begins with '"' runs to
// the next lone '"' (a doubled '"' stands for one).
QStringList DivideNaoEstrito(const QString& texto, QChar delimitador) {
  QStringList partes;
  const qsizetype n = texto.size();
  qsizetype p = 0;
  // Reading past the end yields a null QChar, so the doubled-quote test on the last character
  // stays in bounds.
  auto em = [&](qsizetype i) { return i < n ? texto[i] : QChar(); };
  while (p < n && EhBranco(texto[p])) ++p;
  while (p < n) {
    QString parte;
    // A quoted part runs to the end of the text when no closing quote follows; a delimiter inside
    // quotes is kept as text.
    if (texto[p] == QLatin1Char('"')) {
      ++p;
      while (p < n) {
        if (texto[p] == QLatin1Char('"')) {
          if (em(p + 1) == QLatin1Char('"')) {
            parte += QLatin1Char('"');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        parte += texto[p++];
      }
    } else {
      const qsizetype inicio = p;
      while (p < n && !EhBranco(texto[p]) && texto[p] != delimitador) ++p;
      parte = texto.mid(inicio, p - inicio);
    }
    partes << parte;
    while (p < n && EhBranco(texto[p])) ++p;
    if (p < n && texto[p] == delimitador) {
      // A trailing delimiter adds a final empty part, so "3.3." splits into "3", "3" and "".
      if (p + 1 == n) partes << QString();
      do {
        ++p;
      } while (p < n && EhBranco(texto[p]));
    }
  }
  return partes;
}

}  // namespace

QString SiglaUF(TPCASPUF Uf) { return QString::fromLatin1(dados(Uf).sigla); }

std::optional<TPCASPUF> IndiceUF(const QString& Sigla) {
  for (int i = 0; i < kQuantidadeUF; ++i)
    if (Sigla.compare(QLatin1String(kEstados[std::size_t(i)].sigla), Qt::CaseInsensitive) == 0)
      return TPCASPUF(i);
  return std::nullopt;
}

QString SufixoSubdesdobro(std::optional<TPCASPUF> Uf) {
  return Uf ? QString::fromLatin1(dados(*Uf).sufixoSubdesdobro) : QString();
}

EraReceita EraDoAno(int Ano) {
  if (Ano >= 2019) return EraReceita::Desde2019;
  if (Ano == 2018) return EraReceita::Em2018;
  return EraReceita::Ate2017;
}

std::optional<int> TamanhoCodre(EraReceita Era, std::optional<TPCASPUF> Uf) {
  if (!Uf) return std::nullopt;
  return dados(*Uf).tamanhoCodre[std::size_t(Era)];
}

int AnoComoNumero(const QString& Ano) { return AnoDoTexto(Ano); }

TCatec::TCatec(const QString& Value) {
  // An empty code returns before splitting; text of blanks only splits into no parts and throws
  // below.
  if (Value.isEmpty()) return;
  const QStringList partes = DivideNaoEstrito(Value, QLatin1Char('.'));
  if (partes.isEmpty())
    throw platform::ConversionError(QStringLiteral("'%1' is not an expense-nature code").arg(Value));
  Categoria = partes[0];
  if (partes.size() > 1) Grupo = partes[1];
  if (partes.size() > 2) Modalidade = partes[2];
  if (partes.size() > 3) Elemento = partes[3];
  if (partes.size() > 4) Desdobro = partes[4];
  // Parts after the fifth are joined without dots, so "3.3.90.30.01.02.03" gives Subdesdobro
  // "0203", and the dotted ToString then shows "...01.0203".
  for (qsizetype i = 5; i < partes.size(); ++i) Subdesdobro += partes[i];
}

QString TCatec::ToString() const {
  const QChar ponto = QLatin1Char('.');
  // The first four parts always appear with their dots, so a code built from empty text prints as
  // "...".
  QString s = Categoria + ponto + Grupo + ponto + Modalidade + ponto + Elemento;
  if (!Desdobro.isEmpty()) s += ponto + Desdobro;
  if (!Subdesdobro.isEmpty()) s += ponto + Subdesdobro;
  return s;
}

QString TCatec::ToString(std::optional<TPCASPUF> Uf, const QString& /*_Exerc*/) const {
  return Categoria + Grupo + Modalidade + Elemento + Desdobro +
         (Subdesdobro.isEmpty() ? SufixoSubdesdobro(Uf) : Subdesdobro);
}

QString TCodre::ToString(std::optional<TPCASPUF> Uf, const QString& _Exerc) const {
  // For example, "1.7.1.8.01.1.1.00" gives the ten digits "1718011100"; MG in 2019 takes eight of
  // them, "17180111". A shorter code is returned whole.
  const QString digitos = QString(Codre).remove(QLatin1Char('.'));
  const std::optional<int> tamanho = TamanhoCodre(EraDoAno(AnoComoNumero(_Exerc)), Uf);
  return tamanho ? digitos.left(*tamanho) : digitos;
}

}  // namespace pcasp
