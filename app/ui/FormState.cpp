#include "app/ui/FormState.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

#include "app/ui/DbControls.h"
#include "controls/dateedit/DateEdit.h"

// Which widget plays which control of the form-state table (the first match
// in this order wins, so a derived class is handled before its base):
//   data-aware edit            -> app::DbEdit
//   data-aware drop-down list  -> app::DbComboBox
//   data-aware date edit       -> controls::dateedit::TEvDBDateEdit (left alone
//                                 with Tag 99)
//   third-party drop-down list -> app::RzComboBox (not handled: left alone)
//   plain edit and memo        -> QLineEdit, QPlainTextEdit, QTextEdit
//   plain drop-down list       -> QComboBox
//   check box                  -> QCheckBox
//   speed button               -> QToolButton
//   data grid                  -> QTableView
//   third-party button         -> app::RzBitBtn
//   standard button            -> QPushButton
// Every other widget is a container whose children are visited; the inner
// parts of compound widgets (the edit inside a spin box, the buttons of a tab
// bar, ...) are not controls of the form and are skipped.

namespace Funcoes {
namespace {

enum class Estado { Navegacao, Edicao };

void setBase(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
}

QColor corJanela(QWidget* w) { return QApplication::palette(w).color(QPalette::Base); }

// A widget whose children are its own inner parts.
bool composto(const QWidget* w) {
  return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabBar*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QMdiSubWindow*>(w) || qobject_cast<const QMdiArea*>(w);
}

// The controls of `form`: every widget below it that is not an inner part of
// a compound widget.
QList<QWidget*> controlesDe(QWidget* form) {
  QList<QWidget*> out;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    bool interno = false;
    for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
      if (composto(p)) {
        interno = true;
        break;
      }
    if (!interno) out.push_back(w);
  }
  return out;
}

// A picture button: the confirm and cancel buttons are on while editing, the
// others while browsing; tag 2 swaps that; tag 66 is off while browsing, and
// tags 3 and 66 are on while editing.
void ajustaBotaoComImagem(app::RzBitBtn* b, Estado estado) {
  const QString nome = b->objectName().toUpper();
  const bool confirma = nome == QLatin1String("BTNOK") || nome == QLatin1String("BTAUX") ||
                        nome == QLatin1String("BTNCANCEL");
  const int tag = app::tagOf(b);
  if (estado == Estado::Navegacao) {
    b->setEnabled(confirma ? tag == 2 : tag != 2);
    if (tag == 66) b->setEnabled(false);
  } else {
    b->setEnabled(confirma ? tag != 2 : tag == 2);
    if (tag == 3 || tag == 66) b->setEnabled(true);
  }
}

void ajusta(QWidget* w, Estado estado) {
  const bool editando = estado == Estado::Edicao;
  const QColor cor = editando ? corJanela(w) : kCorNavegacao;
  if (qobject_cast<app::DbEdit*>(w)) {
    w->setEnabled(editando);
    setBase(w, cor);
  } else if (auto* c = qobject_cast<app::DbComboBox*>(w)) {
    c->setEnabled(true);
    c->setReadOnly(!editando);
    setBase(w, cor);
  } else if (qobject_cast<controls::dateedit::TEvDBDateEdit*>(w)) {
    if (app::tagOf(w) != 99) {
      w->setEnabled(editando);
      setBase(w, cor);
    }
  } else if (qobject_cast<app::RzComboBox*>(w)) {
    // The third-party drop-down keeps its state.
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setEnabled(editando);
    setBase(w, cor);
    e->clear();
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    m->setEnabled(editando);
    setBase(w, cor);
    m->clear();
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    t->setEnabled(editando);
    setBase(w, cor);
    t->clear();
  } else if (qobject_cast<QComboBox*>(w)) {
    w->setEnabled(editando);
    setBase(w, cor);
  } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QToolButton*>(w)) {
    w->setEnabled(editando);
  } else if (qobject_cast<QTableView*>(w)) {
    w->setEnabled(!editando);
  } else if (auto* rb = qobject_cast<app::RzBitBtn*>(w)) {
    ajustaBotaoComImagem(rb, estado);
  } else if (qobject_cast<QPushButton*>(w)) {
    const bool confirma = w->objectName() == QLatin1String("btnOK") || w->objectName() == QLatin1String("btncancel");
    w->setEnabled(editando ? confirma : !confirma);
  }
}

// While a child window of the main window edits, the main window's own
// commands (menu items and speed buttons) are off, and back on afterwards.
void ajustaJanelaPrincipal(QWidget* form, bool habilitado) {
  auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
  if (!sub || !sub->mdiArea()) return;
  QMdiArea* area = sub->mdiArea();
  QWidget* principal = area->window();
  for (QToolButton* b : principal->findChildren<QToolButton*>()) {
    if (area->isAncestorOf(b)) continue;
    b->setEnabled(habilitado);
  }
  if (auto* mw = qobject_cast<QMainWindow*>(principal)) {
    if (auto* barra = qobject_cast<QMenuBar*>(mw->menuWidget())) {
      QList<QAction*> pendentes = barra->actions();
      while (!pendentes.isEmpty()) {
        QAction* a = pendentes.takeFirst();
        if (a->isSeparator()) continue;
        a->setEnabled(habilitado);
        if (a->menu()) pendentes += a->menu()->actions();
      }
    }
  }
}

void aplica(QWidget* form, Estado estado) {
  if (!form) return;
  for (QWidget* w : controlesDe(form)) ajusta(w, estado);
  ajustaJanelaPrincipal(form, estado == Estado::Navegacao);
}

}  // namespace

void DesabilitaCampos(QWidget* Formulario) { aplica(Formulario, Estado::Navegacao); }

void HabilitaCampos(QWidget* Formulario) { aplica(Formulario, Estado::Edicao); }

}  // namespace Funcoes
