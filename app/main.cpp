// Placeholder program block until the start-up is in place.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication a(argc, argv);
  a.setApplicationName(QStringLiteral("TCE-RA [ZORBI]"));
  QMainWindow w;
  w.setWindowTitle(QStringLiteral("TCE-RA [ZORBI]"));
  w.show();
  return a.exec();
}
