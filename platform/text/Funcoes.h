#pragma once
// Stateless routines shared by the windows, the XML generator and the chart
// data module: the blank test, cleaning of texts for the output files,
// fixed-width filling, date and decimal formatting, rounding and a line
// counter for text files. Lengths and positions count UTF-16 units. No
// widgets here: the message routine lives with the windows
// (platform/ui/MostraMensagem.h).
#include "platform/text/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace Funcoes {

// True for the empty text and for a text whose first 255 characters are all
// blanks (U+0020 only; a tab is not a blank).
bool EstaEmBranco(const QString& Texto);

// Replaces accented letters and a set of symbols through the fixed accent
// table, on the text's Windows-1252 form (characters it cannot hold arrive as
// "?", which becomes a blank).
QString RetiraAcentos(const QString& Texto);

// "DD/MM/YYYY"; the time part is ignored. An invalid (null) date is day zero
// of the date-time scale, 30/12/1899, as a null date field reads.
QString FormataData(const QDate& Data);
QString FormataData(const QDateTime& Data);

// Cleans a text for the output files: ' " \ / and CR become blanks; - ` ´
// are removed; accents stripped; a-z upper-cased; blanks and control
// characters trimmed at both ends.
QString LimpaTexto(const QString& Texto);

// Dots removed, cleaned as LimpaTexto, blanks removed, then left-filled with
// "0" to `Tamanho`; a longer text is never cut.
QString FormataCampoNumerico(const QString& Texto, int Tamanho);

// "0" prepended until the length reaches `Tamanho`; never cuts.
QString PreencheZerosEsquerda(const QString& Texto, int Tamanho);

// Number of lines of a text file (LF, CR LF or a lone CR end a line; a last
// line without a break counts; an empty file has 0). The file is read in
// blocks, never whole. Raises platform::InOutError when it cannot be read.
int ContaLinhasArquivo(const QString& NomeArquivo);

// Cut to the first `Tamanho` characters, then filled to `Tamanho`. A
// `Tamanho` of zero or less gives the empty text.
QString ZerosEsquerda(const QString& Texto, int Tamanho);
QString ZerosDireita(const QString& Texto, int Tamanho);
QString EspacosEsquerda(int Tamanho, const QString& Texto);
QString EspacosDireita(int Tamanho, const QString& Texto);

// `Valor` rounded to `Decimais` decimals: the value taken to 18 significant
// digits, that digit string rounded half away from zero. Non-finite values
// are answered unchanged. `Decimais` is taken in 0..18.
double Arredonda(int Decimais, double Valor);

// The same rounding as text: no thousands separator, "," before the
// decimals, "-" for negative values, at least one digit before the comma,
// no comma when `Decimais` is 0. Non-finite values give "NAN", "INF", "-INF".
QString FormataDecimal(int Decimais, double Valor);
// An exact amount (money) as text with the same layout, rounded half away
// from zero.
QString FormataDecimal(int Decimais, const platform::text::Decimal& Valor);

}  // namespace Funcoes
