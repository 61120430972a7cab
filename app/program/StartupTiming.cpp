#include "app/program/StartupTiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace app {

namespace {

QElapsedTimer& relogio() {
  // Process-wide: the moment the process started, marked once by main.
  static QElapsedTimer r;
  return r;
}

class PrimeiraPintura : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* alvo, QEvent* evento) override {
    if (evento->type() == QEvent::Paint && !visto_) {
      visto_ = true;
      // Read once the paint event has been handled and the window flushed.
      QMetaObject::invokeMethod(
          this,
          [] {
            std::fprintf(stderr, "first-paint-ms %.1f\n", double(relogio().nsecsElapsed()) / 1e6);
            std::fflush(stderr);
            QCoreApplication::exit(0);
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(alvo, evento);
  }

 private:
  bool visto_ = false;
};

}  // namespace

void MarcaInicioDoPrograma() { relogio().start(); }

void MedePrimeiraPintura(QWidget* janela) {
  if (!janela || qEnvironmentVariableIsEmpty("TCERA_STARTUP_TIMING") || !relogio().isValid()) return;
  janela->installEventFilter(new PrimeiraPintura(janela));
}

}  // namespace app
