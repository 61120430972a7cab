#pragma once
// Waits of the window tests. Each waits for its event as long as it takes,
// handling the program's events meanwhile: the test runner's limit a test
// (ctest's --timeout, as scripts/test.sh runs them) is the only bound, so a
// loaded machine makes a test slower, never failed. Each answers true, so
// that it reads as QVERIFY(waitUntil(...)) beside Qt's own waits.
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace platform::testing {

// Qt's waits take a bound; these repeat them, a second at a time.
inline constexpr int kWaitSliceMs = 1000;

template <class Done>
bool waitUntil(Done&& done) {
  while (!QTest::qWaitFor(done, kWaitSliceMs)) {
  }
  return true;
}

// A QWidget's window or a QWindow.
template <class Window>
bool waitForWindowActive(Window* w) {
  while (!QTest::qWaitForWindowActive(w, kWaitSliceMs)) {
  }
  return true;
}

template <class Window>
bool waitForWindowExposed(Window* w) {
  while (!QTest::qWaitForWindowExposed(w, kWaitSliceMs)) {
  }
  return true;
}

}  // namespace platform::testing
