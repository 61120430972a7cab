// The floor of the start-up measurement (bench/startup.sh): a bare Qt main
// window, timed as the module is, from the start of main to its first paint
// ("first-paint-ms <ms>" on the standard error), and then ended.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <cstdio>

namespace {

class FirstPaint : public QObject {
 public:
  FirstPaint(const QElapsedTimer& clock, QObject* parent) : QObject(parent), clock_(clock) {}
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QMetaObject::invokeMethod(
          this,
          [clock = clock_] {
            std::fprintf(stderr, "first-paint-ms %.1f\n", double(clock.nsecsElapsed()) / 1e6);
            std::fflush(stderr);
            QCoreApplication::exit(0);
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(target, event);
  }

 private:
  QElapsedTimer clock_;  // started at the start of main
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer clock;
  clock.start();
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("floor"));
  window.resize(800, 600);
  window.installEventFilter(new FirstPaint(clock, &window));
  window.show();
  return QApplication::exec();
}
