#pragma once
// The process-wide hooks: the application object's exception event, its
// notices, the reconnection and the request to terminate, and the
// application-wide exception handler that hands every failure escaping a user
// action to its Portuguese message (the messages themselves are in
// DatabaseMessages.h; the configuration file's folder is found in
// ConfigLocator.h, the paths of the code words in PathResolver.h).
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

#include "platform/Notices.h"

namespace app {

// ---- The application object --------------------------------------------------
// (The application class itself, TApplication, is in app/ui/Application.h: it
// sets the notices below to message boxes.)

// Where the application's own messages go: the exception handler's, those of
// TrataErroBanco and of the exception event's default. Null: nothing is shown.
void DefineAvisosAplicacao(platform::Notices* avisos);
platform::Notices* AvisosAplicacao();

// The reconnection of the accounting database that the handler starts after
// a failed network request (the main data module sets it while it exists);
// an empty one does nothing.
void DefineReconexao(std::function<void()> reconecta);
// Runs that reconnection (nothing when none is set).
void ExecutaReconexao();

// The application's exception event: Sender and the failure.
using EventoExcecao = std::function<void(QObject* Sender, std::exception_ptr E)>;

// Sets (or, with an empty function, clears) the application's exception event.
void DefineEventoExcecao(EventoExcecao evento);

// The application's exception handling: hands the failure to the exception
// event; without one, shows the failure's text (a silent abort shows nothing).
// Never throws.
void TrataExcecaoAplicacao(QObject* Sender, std::exception_ptr E);

// "Ask the application to terminate" after a failure: marks the request (the
// start-up checks it after every step) and ends the running message loop
// with `status`. The program block clears the mark when it starts. (A normal
// end closes the main window instead.)
void TerminaAplicacao(int status = 1);
bool AplicacaoTerminada();
int StatusTermino();  // the status of the request (0 when none)
void LimpaTerminoAplicacao();

// ---- The exception handler ---------------------------------------------------

// The invisible owner of the application exception handler: created once,
// owned by the application.
class TfrmAppException : public QObject {
  Q_OBJECT
 public:
  explicit TfrmAppException(QObject* owner = nullptr);

  // Shows at most one message box for the failure (DatabaseMessages.h picks
  // it by the failure's class and text) and returns; the failure is then
  // handled. A failure of the reconnection it starts is shown too.
  void AppException(QObject* Sender, std::exception_ptr E);
};

// The handler's instance (null before the first installation).
TfrmAppException* frmAppException();

// Creates frmAppException when it does not exist yet and makes its
// AppException the application's exception event. Safe to call any number
// of times.
void InstalaTratamentoExcecao();

}  // namespace app
