#include "controls/focus/FocusHighlighter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

namespace controls::focus {
namespace {

// What the control marked last looked like before marking. Kept once for the
// whole program: at most one control is marked at any time. The look is kept
// as the control's own settings (or their absence), so that a control that
// inherited its colour or font from its window inherits them again.
struct Marked {
  QPointer<QWidget> control;
  const QMetaObject* kind = nullptr;  // its class when marked
  QMetaObject::Connection watch;      // told when it is freed
  bool ownPalette = false;
  QPalette palette;
  bool ownFont = false;
  QFont font;
};

Marked& last() {
  // Process-wide: the keyboard focus is the application's, so one control at a time is marked.
  static Marked m;
  return m;
}

// The instance that follows the focus (the newest one).
TEvFocusColor*& current() {
  // Process-wide: one highlighter follows the focus of the whole application.
  static TEvFocusColor* c = nullptr;
  return c;
}

// The control that holds the focus as the windows see it: the edit inside a
// spin box or an editable combo box stands for its owner.
QWidget* activeControl() {
  QWidget* w = QApplication::focusWidget();
  if (!w) return nullptr;
  QWidget* p = w->parentWidget();
  if (p && qobject_cast<QLineEdit*>(w)) {
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(p)) return spin;
    if (auto* combo = qobject_cast<QComboBox*>(p); combo && combo->lineEdit() == w) return combo;
  }
  return w;
}

int tagOf(const QWidget* w) { return w->property("Tag").toInt(); }

void restoreLast() {
  Marked& m = last();
  QWidget* w = m.control;
  if (!w) return;
  m.control = nullptr;
  QObject::disconnect(m.watch);
  // A control whose destructor runs has already left its own class: it is
  // not restored.
  if (w->metaObject() != m.kind) return;
  w->setPalette(m.ownPalette ? m.palette : QPalette());
  w->setFont(m.ownFont ? m.font : QFont());
  w->update();
}

}  // namespace

TEvFocusColor::TEvFocusColor(QWidget* owner) : QObject(owner) {
  if (owner) font_ = owner->font();
  last().control = nullptr;
  current() = this;
  if (qApp)
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      // The program losing the activation, or a drop-down list opening, does
      // not change the control the windows see as active.
      if (!now || now->window()->windowType() == Qt::Popup) return;
      if (current() == this) ActiveControlChanged();
    });
}

TEvFocusColor::~TEvFocusColor() {
  disconnect(focusConnection_);
  if (current() == this) current() = nullptr;
  // The marked control keeps its marking; it is simply no longer followed.
  QObject::disconnect(last().watch);
  last().control = nullptr;
}

QWidget* TEvFocusColor::LastControl() { return last().control; }

void TEvFocusColor::setChangeColor(bool v) {
  if (v == changeColor_) return;
  changeColor_ = v;
  rerun();
}

void TEvFocusColor::setChangeFont(bool v) {
  if (v == changeFont_) return;
  changeFont_ = v;
  rerun();
}

void TEvFocusColor::setColor(const QColor& c) {
  if (c == color_) return;
  color_ = c;
  rerun();
}

void TEvFocusColor::setFont(const QFont& f) {
  font_ = f;
  rerun();
}

void TEvFocusColor::setSpecialControls(const QStringList& names) {
  specialControls_ = names;
  rerun();
}

void TEvFocusColor::rerun() {
  if (current() == this) ActiveControlChanged();
}

bool TEvFocusColor::IsFocusControl(const QWidget* c) const {
  if (!c) return false;
  if (qobject_cast<const QTextEdit*>(c)) return controls_.testFlag(TEvFocusControl::fcRichEdit);
  if (qobject_cast<const QPlainTextEdit*>(c)) return controls_.testFlag(TEvFocusControl::fcMemo);
  if (qobject_cast<const QLineEdit*>(c) || qobject_cast<const QAbstractSpinBox*>(c))
    return controls_.testFlag(TEvFocusControl::fcEdit);
  if (qobject_cast<const QComboBox*>(c)) return controls_.testFlag(TEvFocusControl::fcComboBox);
  if (qobject_cast<const QListView*>(c)) return controls_.testFlag(TEvFocusControl::fcListBox);
  if (qobject_cast<const QTreeView*>(c)) return controls_.testFlag(TEvFocusControl::fcTreeView);
  if (qobject_cast<const QTableView*>(c)) return controls_.testFlag(TEvFocusControl::fcListView);
  return specialControls_.contains(QString::fromLatin1(c->metaObject()->className()), Qt::CaseInsensitive);
}

void TEvFocusColor::ActiveControlChanged() {
  restoreLast();

  QWidget* a = activeControl();
  if (!a || !IsFocusControl(a) || (!changeColor_ && !changeFont_)) return;
  bool change = !(skipTag_ != 0 && tagOf(a) == skipTag_);
  if (change && onChangeControl_) onChangeControl_(this, a, change);
  if (!change) return;

  Marked& m = last();
  m.control = a;
  m.kind = a->metaObject();
  m.ownPalette = a->testAttribute(Qt::WA_SetPalette);
  m.palette = a->palette();
  m.ownFont = a->testAttribute(Qt::WA_SetFont);
  m.font = a->font();
  // A freed control is never restored.
  m.watch = connect(a, &QObject::destroyed, this, [] { last().control = nullptr; });

  if (changeColor_) {
    QPalette p = a->palette();
    p.setColor(QPalette::Base, color_);
    a->setPalette(p);
  }
  if (changeFont_) a->setFont(font_);
  a->update();
}

}  // namespace controls::focus
