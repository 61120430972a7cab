#pragma once
// Switching a form between browse state (DesabilitaCampos) and edit state
// (HabilitaCampos). One of the utility routines of Funcoes, kept in its own
// file because it works on widgets.
#include <QColor>

class QWidget;

namespace Funcoes {

// Colour of the data controls in browse state: light grey (232, 232, 232).
inline const QColor kCorNavegacao{232, 232, 232};

// Browse state: data controls disabled or read-only and grey, plain edits
// cleared, grids enabled, the confirm/cancel buttons off and the others on.
// When the form is a child window of the main window, the main window's menu
// items and speed buttons are enabled again.
void DesabilitaCampos(QWidget* Formulario);

// Edit state: the reverse; while a child window edits, the main window's
// menu items and speed buttons are off.
void HabilitaCampos(QWidget* Formulario);

}  // namespace Funcoes
