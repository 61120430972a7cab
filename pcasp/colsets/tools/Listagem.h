#pragma once
// The whole answer space of the detail-account column sets as text: every
// state with a table and a few states without one, every type number from -1
// to one past the highest, every part selector (and a few that answer
// nothing), every year on each side of every boundary, a year text with a
// trailing blank and one that is not a number.
#include <QString>

namespace pcasp::colsets {

QString ListagemContaCorrente();

}  // namespace pcasp::colsets
