#pragma once
// Detail-account column sets (conta corrente): for a detail-account type
// number and a part selector, one piece of the column set that a query over
// the journal lines needs to form each line's detail account.
//
//   "A"     the key column names (QStringList, in order)
//   "S"     the select-list text (QString)
//   "G"     the group-by text (QString)
//   "TCES"  MG only: the select text with the funding-source expression
//   "TCEG"  MG only: the group text with the funding-source expression
//
// Every answer is a constant of the program chosen by the chart state, the
// fiscal year and, for MG, the funding-source expression; nothing is read
// from a database. std::nullopt where nothing answers the arguments.
//
// Where a state's table tests the fiscal year as a number, a year text that
// is not a whole number raises platform::ConversionError at the point of the
// test (see ContaCorrenteTabela.h for where each state tests it).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace pcasp::colsets {

// The engine's answer: UFPlano is the chart state (F_UF_PLANO), Exercicio the
// fiscal year text (FExercicio), FiltroFonte the MG funding-source expression
// (FFiltroFonte). A chart state other than the thirteen with tables of their
// own (compared exactly, letter case included) gets the default set.
std::optional<QVariant> GetContaCorrente(const QString& UFPlano, const QString& Exercicio,
                                         const QString& FiltroFonte, int Tipo, const QString& Parte);

// The tables of PI, PE and MT on their own, as the engine's private
// operations answer them. PE answers only while the chart state is "PE".
std::optional<QVariant> GetContaCorrentePI(const QString& Exercicio, int Tipo, const QString& Parte);
std::optional<QVariant> GetContaCorrentePE(const QString& UFPlano, const QString& Exercicio, int Tipo,
                                           const QString& Parte);
std::optional<QVariant> GetContaCorrenteMT(const QString& Exercicio, int Tipo, const QString& Parte);

// For the answer-space listing and its checks.
// The chart states with tables of their own, in the order they are compared.
QStringList EstadosComTabela();
// Every year text the tables test, and the years on each side of every
// boundary between eras, ascending.
QStringList AnosDeFronteira();
// The highest type number any state's table answers.
int MaiorTipo();
// Rows of the table that would answer the same state, type, part and year
// (each described in one line); empty when the table is consistent.
QStringList LinhasSobrepostas();

}  // namespace pcasp::colsets
