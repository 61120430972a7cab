#include "app/startup/ExceptionHandler.h"

#include <QCoreApplication>
#include <memory>

#include "app/startup/DatabaseMessages.h"
#include "platform/Errors.h"

namespace app {

using platform::MsgIcon;

namespace {

platform::Notices*& avisosAplicacao() {
  // Process-wide: the application's own messages, as the application object is one.
  static platform::Notices* avisos = nullptr;
  return avisos;
}

void showMessage(const QString& titulo, const QString& texto, MsgIcon icone) {
  if (platform::Notices* avisos = avisosAplicacao()) avisos->notice(titulo, texto, icone);
}

// ---- Application state ------------------------------------------------------

EventoExcecao& eventoExcecao() {
  // Process-wide: the application's exception event; failures reach it from any module.
  static EventoExcecao evento;
  return evento;
}

// The status of a request to terminate; 0 while there is none.
int& terminoSolicitado() {
  // Process-wide: a request to terminate ends the application, one per process.
  static int status = 0;
  return status;
}

QPointer<TfrmAppException>& instanciaHandler() {
  // Process-wide: the application's one exception handler (owned by the application object).
  static QPointer<TfrmAppException> instancia;
  return instancia;
}

// The handler's instance when no application object exists to own it.
std::unique_ptr<TfrmAppException>& handlerSemDono() {
  // Process-wide: the same one handler, owned here while no application object exists.
  static std::unique_ptr<TfrmAppException> instancia;
  return instancia;
}

// ---- Reconnection -----------------------------------------------------------

std::function<void()>& reconexao() {
  // Process-wide: the application's handler reconnects the run's one main data module.
  static std::function<void()> reconecta;
  return reconecta;
}


}  // namespace

// ---- The application object ---------------------------------------------------------

void DefineEventoExcecao(EventoExcecao evento) { eventoExcecao() = std::move(evento); }

void TrataExcecaoAplicacao(QObject* Sender, std::exception_ptr E) {
  try {
    if (const EventoExcecao& evento = eventoExcecao()) {
      evento(Sender, E);
      return;
    }
    try {
      std::rethrow_exception(E);
    } catch (const platform::Abort&) {
      return;
    } catch (...) {
      // An empty caption: the application's title.
      showMessage(QString(), platform::messageOf(std::current_exception()), MsgIcon::Error);
    }
  } catch (...) {
    // A failure while reporting a failure has nowhere left to go.
  }
}

void TerminaAplicacao(int status) {
  terminoSolicitado() = status == 0 ? 1 : status;
  if (QCoreApplication::instance()) QCoreApplication::exit(terminoSolicitado());
}

bool AplicacaoTerminada() { return terminoSolicitado() != 0; }

int StatusTermino() { return terminoSolicitado(); }

void LimpaTerminoAplicacao() { terminoSolicitado() = 0; }

void DefineAvisosAplicacao(platform::Notices* avisos) { avisosAplicacao() = avisos; }

platform::Notices* AvisosAplicacao() { return avisosAplicacao(); }

void DefineReconexao(std::function<void()> reconecta) { reconexao() = std::move(reconecta); }

void ExecutaReconexao() {
  if (const std::function<void()>& reconecta = reconexao()) reconecta();
}

// ---- The exception handler ------------------------------------------------------------

TfrmAppException::TfrmAppException(QObject* owner) : QObject(owner) {
  setObjectName(QStringLiteral("frmAppException"));
}

void TfrmAppException::AppException(QObject* /*Sender*/, std::exception_ptr E) {
  try {
    std::rethrow_exception(E);
  } catch (const platform::Abort&) {
    // A silent abort: whoever raised it has shown its message already.
  } catch (const platform::db::DatasetError& e) {
    MostraErroDataset(e.message());
  } catch (const platform::ConversionError& e) {
    MostraErroConversao(e.message());
  } catch (...) {
    MostraOutroErro(platform::messageOf(std::current_exception()));
  }
}

TfrmAppException* frmAppException() { return instanciaHandler().data(); }

void InstalaTratamentoExcecao() {
  QPointer<TfrmAppException>& instancia = instanciaHandler();
  if (!instancia) {
    if (QCoreApplication* a = QCoreApplication::instance()) {
      instancia = new TfrmAppException(a);
    } else {
      handlerSemDono() = std::make_unique<TfrmAppException>();
      instancia = handlerSemDono().get();
    }
  }
  DefineEventoExcecao([](QObject* Sender, std::exception_ptr E) {
    if (TfrmAppException* handler = instanciaHandler().data()) handler->AppException(Sender, E);
  });
}

}  // namespace app
