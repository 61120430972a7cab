#pragma once
// The window tests reach the generation window's controls by their object
// names, as the window keeps its widgets to itself.
#include <QLatin1String>
#include <QWidget>
#include <QtGlobal>

namespace xmlgen::testing {

// A control of the window, found by its object name; a missing one ends the
// test program (a renamed control is a fault of the test, not a failure).
template <class T>
T* ctl(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QLatin1String(name));
  if (!c) qFatal("no control %s", name);
  return c;
}

}  // namespace xmlgen::testing
