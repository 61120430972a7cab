// The floor of the start-up measurement (bench/startup.sh): a bare Qt main
// window, timed as the module is, from the start of main to its first paint
// ("first-paint-ms <ms>" on the standard error), and then ended.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <cstdio>

namespace {

QElapsedTimer clock_;

class FirstPaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QMetaObject::invokeMethod(
          this,
          [] {
            std::fprintf(stderr, "first-paint-ms %.1f\n", double(clock_.nsecsElapsed()) / 1e6);
            std::fflush(stderr);
            QCoreApplication::exit(0);
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(target, event);
  }

 private:
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  clock_.start();
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("floor"));
  window.resize(800, 600);
  window.installEventFilter(new FirstPaint(&window));
  window.show();
  return QApplication::exec();
}
