#pragma once
// The state order of the chart engine, its per-state tables, and the two
// code values the reference tables are keyed by: expense-nature codes
// (TCatec) and revenue-nature codes (TCodre).
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace pcasp {

// The states in the engine's fixed order: "RA" first, then the others in
// alphabetical order. Every per-state table follows it; never sort it.
enum class TPCASPUF : std::uint8_t {
  UfRA, UfAL, UfAM, UfAP, UfBA, UfCE, UfDF, UfES, UfGO, UfMA, UfMG, UfMS, UfMT, UfPA,
  UfPB, UfPE, UfPI, UfPR, UfRJ, UfRN, UfRO, UfRR, UfRS, UfSC, UfSE, UfSP, UfTO
};
inline constexpr int kQuantidadeUF = 27;

// The state's code ("RA", "AL", ...).
QString SiglaUF(TPCASPUF Uf);

// The state of a code, letter case ignored ("rs" is RS); no value for a code
// that is not one of the 27.
std::optional<TPCASPUF> IndiceUF(const QString& Sigla);

// The default sub-element suffix of a state ("00", "0000", ...); empty for no
// state.
QString SufixoSubdesdobro(std::optional<TPCASPUF> Uf);

// The eras of the revenue-code length: before 2018, 2018, from 2019 on.
enum class EraReceita : std::uint8_t { Ate2017, Em2018, Desde2019 };
EraReceita EraDoAno(int Ano);
// The number of revenue-code digits a state keys its rules by in an era; no
// value for no state.
std::optional<int> TamanhoCodre(EraReceita Era, std::optional<TPCASPUF> Uf);

// A fiscal year as a whole number (AnoDoTexto: digits, blanks at either end
// ignored, no sign); text that is not one raises platform::ConversionError.
int AnoComoNumero(const QString& Ano);

// An expense-nature code (3.3.90.30.01) in its parts.
class TCatec {
 public:
  // Splits a dotted code: blanks also separate parts, blanks around parts
  // are dropped and a part may stand between double quotes. The first five
  // parts are category, group, modality, element and sub-element; any
  // further parts are joined into Subdesdobro. An empty code leaves every
  // part empty; a code of blanks only raises platform::ConversionError.
  explicit TCatec(const QString& Value);

  QString Categoria;
  QString Grupo;
  QString Modalidade;
  QString Elemento;
  QString Desdobro;
  QString Subdesdobro;

  // The dotted form; empty sub-element and further parts are left out.
  QString ToString() const;
  // The key of the reference tables: the parts without separators, then
  // Subdesdobro, or the state's default suffix when there is none (no
  // suffix for no state). The year is not used.
  QString ToString(std::optional<TPCASPUF> Uf, const QString& _Exerc) const;
};

// A revenue-nature code.
class TCodre {
 public:
  explicit TCodre(const QString& Value) : Codre(Value) {}
  // The key of the reference tables: the code without dots, cut to the
  // state's number of digits in the year's era (never filled up; the whole
  // code for no state). A year that is not a whole number raises
  // platform::ConversionError.
  QString ToString(std::optional<TPCASPUF> Uf, const QString& _Exerc) const;

 private:
  QString Codre;
};

}  // namespace pcasp
