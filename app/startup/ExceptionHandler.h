#pragma once
// The application object with its exception event, and the application-wide
// exception handler that turns every failure escaping a user action into a
// Portuguese message box. (The configuration file's folder is found in
// ConfigLocator.h, the paths of the code words in PathResolver.h.)
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

#include "platform/Notices.h"

namespace app {

// One carriage return: the line break of composed message texts.
inline const QString CR = QStringLiteral("\r");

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

  // Shows at most one message box for the failure and returns; the failure
  // is then handled. A failure of the reconnection it starts is shown too.
  void AppException(QObject* Sender, std::exception_ptr E);
};

// The handler's instance (null before the first installation).
TfrmAppException* frmAppException();

// Creates frmAppException when it does not exist yet and makes its
// AppException the application's exception event. Safe to call any number
// of times.
void InstalaTratamentoExcecao();

// Shows the message of a Firebird (InterBase) client error by its error
// code; codes outside the table show nothing.
void TraduzErroInterBase(long Codigo, const QString& Msg);
// The text of that message (empty for a code outside the table).
QString TextoErroInterBase(long Codigo, const QString& Msg);

// Why a database could not be reached, as one text: for a database failure,
// the message of the first of its codes that the table above knows, else
// the database's own text; for any other failure its text (empty when it
// has none). The connections' password is masked wherever it shows.
QString MotivoErroBanco(std::exception_ptr E);

// The support e-mail address the message of a corrupted database names:
// key "Email_Suporte" of section "VELQ" of the configuration file (empty
// when not set).
QString EmailSuporte();

// Turns the database message of a failed save into messages of its own (one
// box per token found); always answers True.
bool TrataErroBanco(const QString& Mensagem);

// Upper-cases the letters a to z only (every position keeps its character
// count, so positions found in the result hold in the original).
QString MaiusculasAscii(const QString& texto);

}  // namespace app
