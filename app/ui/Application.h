#pragma once
// The application object of the program's windows.
#include <QApplication>

namespace app {

// Every failure that escapes an event handler (a user action, a timer, a
// queued call) goes to the application's exception handling, and the program
// runs on. While it exists, the application's messages (the exception
// handler's among them) are shown as message boxes. Qt's own texts (the edit
// menu, the message boxes' buttons) are in Brazilian Portuguese, whatever the
// machine's language.
class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace app
