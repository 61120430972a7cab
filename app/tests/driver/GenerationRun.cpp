// A generation run as the module makes it, in a process of its own, for the
// process tests: the generation window and its data module on an accounting
// database, one click on "Gerar Arquivos" from the message loop, and the
// module's answer to a stop request. Messages are written to standard error
// instead of shown.
//
//   tcera-generation-run DATABASE FOLDER MONTH ENTITY [STOP]
//
// STOP makes the run stop itself as it puts the pair in place:
// "term-after-placing" sends itself SIGTERM once both files are in place
// and goes on once the stop-request thread has taken it,
// "kill-between-renames" SIGKILL between the two renames; "block-writing"
// makes the first write of the output never return (a disk that no longer
// answers), after writing "blocked" to standard output;
// "block-folder-sync" does so with the first sync of the output folder's
// entries as the pair goes in place (a network folder gone silent), and
// "block-folder-sync:N" with the N-th (1 the first);
// "quit-at-folder-sync" blocks the first one and then ends the message loop
// as closing the program would, so that the data module goes while its
// worker waits there (the process must still end, with the module's stop
// status); "close-when-waiting" closes the window as soon as it says that it
// waits for the folder, which another program holds (the test holds its
// lock), after writing "waiting: <caption>" to standard output: the run is
// given up, and the exit status is 3 once its end has come.
//
// With TCERA_EVENT_GAPS set, a timer of 10 ms runs from the click (the
// window painted first) to the run's end, and
// the longest time the window's events went unserved during the run is
// written to standard error at its end ("event-gap-ms: ..."), each gap of
// 100 ms or more as it ends ("event-gap: ..."). Only a run that wrote its
// files gives that figure: one that failed, or never started (its checks
// refused it: a missing output folder, say), measured nothing.
//
// Exit status: 0 when the run wrote its files, 2 when it did not (the run,
// its checks or the connection failed: said on stderr, the failed run's
// reasons as the window's "Erros" page gives them, one "error: " line each), and the module's status for a stop
// request (the data module's StatusDaParada: 1, or 0 once the pair is in place) when
// one came during the run.
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "app/startup/ExceptionHandler.h"
#include "platform/Errors.h"
#include "app/ui/Application.h"
#include "platform/db/Connection.h"
#include "platform/stop/StopRequests.h"
#include "platform/ui/Messages.h"
#include "platform/folder/OutputFile.h"
#include "app/data/GenerationDataModule.h"
#include "app/windows/GenerationWindow.h"

namespace {
// Sends the process `signal` at one moment of putting the pair in place. A
// stop request is taken by the stop-request thread: the run goes on only
// once that thread has taken it, as on a machine where it runs at once, so
// that the request falls at that moment of the run however loaded the
// machine is.
class SignalAt : public platform::folder::FileSystemCalls {
 public:
  SignalAt(Moment moment, int file, int signal) : moment_(moment), file_(file), signal_(signal) {}
  void reached(Moment moment, int file) override {
    if (moment != moment_ || file != file_) return;
    ::kill(::getpid(), signal_);  // to the process, not to this thread
    if (signal_ == SIGTERM || signal_ == SIGINT) platform::stop::waitUntilRequestTaken();
  }

 private:
  Moment moment_;
  int file_;
  int signal_;
};

// A write that never returns: the main thread waits outside the database
// for good, and only the stop requests' own end can end the process.
class BlockedWrite : public platform::folder::FileSystemCalls {
 public:
  ssize_t write(int, const void*, size_t) override {
    static const char kBlocked[] = "blocked\n";
    if (::write(STDOUT_FILENO, kBlocked, sizeof kBlocked - 1) < 0) std::perror("stdout");
    for (;;) ::pause();
  }
};

// A sync of the folder's entries that never returns, from the N-th on:
// the main thread waits inside the placement for good.
class BlockedFolderSync : public platform::folder::FileSystemCalls {
 public:
  explicit BlockedFolderSync(int nth, bool quit = false) : left_(nth), quit_(quit) {}
  int syncFolder(int fd) override {
    if (--left_ > 0) return FileSystemCalls::syncFolder(fd);
    static const char kBlocked[] = "blocked\n";
    if (::write(STDOUT_FILENO, kBlocked, sizeof kBlocked - 1) < 0) std::perror("stdout");
    if (quit_) QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(kQuit); }, Qt::QueuedConnection);
    for (;;) ::pause();
  }
  static constexpr int kQuit = 4;

 private:
  int left_;
  bool quit_;
};

constexpr int kGivenUp = 3;

constexpr int kFailed = 2;

// The run's answer to a stop request, while it is installed: the loop ends
// with the data module's stop status, unless the run has ended already (a
// request that comes after it leaves the run's status).
struct StopAnswer {
  app::TdmGeraArqXML* dm = nullptr;
  bool runEnded = false;  // the run's window has finished its click
  QObject contexto;       // a queued end goes with the answer

  StopAnswer() {
    // As the module answers: the run is given up and waited for, then the
    // loop ends after what the run reported.
    platform::stop::setSignalShutdownHandler([this] {
      QMetaObject::invokeMethod(
          &contexto,
          [this] {
            if (runEnded) return;
            if (dm) dm->Interrompe();
            QMetaObject::invokeMethod(
                &contexto, [this] { if (!runEnded) QCoreApplication::exit(status()); }, Qt::QueuedConnection);
          },
          Qt::QueuedConnection);
    });
  }
  ~StopAnswer() { platform::stop::setSignalShutdownHandler({}); }
  StopAnswer(const StopAnswer&) = delete;
  StopAnswer& operator=(const StopAnswer&) = delete;

  int status() const { return dm ? dm->StatusDaParada() : app::kStatusParada; }
};

int run(const QStringList& args) {
  std::unique_ptr<platform::folder::FileSystemCalls> stop;
  using Moment = platform::folder::FileSystemCalls::Moment;
  if (args.size() == 6 && args[5] == QLatin1String("term-after-placing"))
    stop = std::make_unique<SignalAt>(Moment::Moved, 1, SIGTERM);
  else if (args.size() == 6 && args[5] == QLatin1String("kill-between-renames"))
    stop = std::make_unique<SignalAt>(Moment::Moved, 0, SIGKILL);
  else if (args.size() == 6 && args[5] == QLatin1String("block-writing"))
    stop = std::make_unique<BlockedWrite>();
  else if (args.size() == 6 && args[5].startsWith(QLatin1String("block-folder-sync"))) {
    const QString rest = args[5].mid(int(std::strlen("block-folder-sync")));
    bool number = rest.isEmpty();
    const int nth = number ? 1 : rest.startsWith(QLatin1Char(':')) ? rest.mid(1).toInt(&number) : 0;
    if (number && nth >= 1) stop = std::make_unique<BlockedFolderSync>(nth);
  } else if (args.size() == 6 && args[5] == QLatin1String("quit-at-folder-sync")) {
    stop = std::make_unique<BlockedFolderSync>(1, true);
  }
  const bool closeWhenWaiting = args.size() == 6 && args[5] == QLatin1String("close-when-waiting");
  if (args.size() == 6 && !stop && !closeWhenWaiting) {
    std::fputs("STOP: term-after-placing, kill-between-renames, block-writing, block-folder-sync[:N], "
               "quit-at-folder-sync or close-when-waiting\n", stderr);
    return 64;
  }
  if (stop) platform::folder::FileSystemCalls::install(stop.get());

  StopAnswer parada;
  platform::ui::MessageRecorder mensagens;
  platform::db::Connection conexao;
  conexao.params().database = args[1];
  platform::db::applyCredentials(conexao.params());
  try {
    conexao.open();
  } catch (const platform::StopRequested&) {
    return parada.status();
  } catch (const platform::Error& e) {
    std::fprintf(stderr, "cannot connect to %s: %s\n", qPrintable(args[1]), qPrintable(e.message()));
    return kFailed;
  }
  auto* dm = new app::TdmGeraArqXML(conexao);
  parada.dm = dm;
  app::ModulosDasJanelas modulos;
  modulos.dmGeraArqXML = dm;
  QPointer<app::TfrmGeraArquivoXML> janela = new app::TfrmGeraArquivoXML(modulos);
  janela->show();
  // The window's controls, by their names, as a clerk would use them.
  janela->findChild<QComboBox*>(QStringLiteral("cbGeraTalmoPor"))->setCurrentIndex(0);
  janela->findChild<QComboBox*>(QStringLiteral("cboMes"))->setCurrentIndex(args[3].toInt() - 1);
  janela->findChild<QLineEdit*>(QStringLiteral("edEmpresa"))->setText(args[4]);
  janela->findChild<QLineEdit*>(QStringLiteral("edCaminho"))->setText(args[2]);

  // How long the window's events wait, at the longest, during the run.
  QElapsedTimer relogio;
  qint64 ultimo = -1, maior = 0, quando = 0;
  QTimer batida;
  batida.setInterval(10);
  QObject::connect(&batida, &QTimer::timeout, [&] {
    const qint64 agora = relogio.elapsed();
    if (ultimo >= 0 && agora - ultimo >= 100)
      std::fprintf(stderr, "event-gap: %lld ms from %lld ms\n", static_cast<long long>(agora - ultimo),
                   static_cast<long long>(ultimo));
    if (ultimo >= 0 && agora - ultimo > maior) {
      maior = agora - ultimo;
      quando = ultimo;
    }
    ultimo = agora;
  });
  const bool medeIntervalos = qEnvironmentVariableIsSet("TCERA_EVENT_GAPS");
  // The run works on the data module's worker; its end comes here (at once
  // when the window's checks refused the click).
  bool fechou = false;  // the window closed while it waited for the folder
  const auto fim = [&] {
    if (fechou) {
      // Given up by that close.
      parada.runEnded = true;
      QCoreApplication::exit(kGivenUp);
      return;
    }
    if (medeIntervalos) {
      // The run's last stretch ends with its end here.
      batida.stop();
    }
    // The window's own word that both files are in place.
    const bool gravou = !platform::stop::stopRequested() && !dm->erro &&
                        janela->findChild<QLabel*>(QStringLiteral("lblArq"))->text() ==
                            QLatin1String("ARQUIVOS GERADOS.");
    if (medeIntervalos && gravou) {
      const qint64 fim = relogio.elapsed();
      if (fim - ultimo > maior) {
        maior = fim - ultimo;
        quando = ultimo;
      }
      std::fprintf(stderr, "event-gap-ms: %lld at %lld of %lld\n", static_cast<long long>(maior),
                   static_cast<long long>(quando), static_cast<long long>(fim));
    }
    std::fputs("finished\n", stdout);
    std::fflush(stdout);
    parada.runEnded = true;
    QCoreApplication::exit(platform::stop::stopRequested() ? parada.status() : gravou ? 0 : kFailed);
  };
  QObject::connect(dm, &app::TdmGeraArqXML::execucaoTerminada, janela, fim);
  QTimer::singleShot(0, janela, [&] {
    if (medeIntervalos) {
      // The window painted first, as the clerk sees it before the click.
      QCoreApplication::processEvents();
      relogio.start();
      batida.start();
    }
    std::fputs("started\n", stdout);
    std::fflush(stdout);
    janela->findChild<QPushButton*>(QStringLiteral("btnGeraArq"))->click();
    if (!dm->emExecucao()) fim();
  });
  // The clerk gives up a wait for the folder by closing the window.
  QTimer desiste;
  desiste.setInterval(20);
  QObject::connect(&desiste, &QTimer::timeout, [&] {
    if (!fechou && janela && janela->aguardandoPasta()) {
      std::fprintf(stdout, "waiting: %s\n", qPrintable(janela->findChild<QLabel*>(QStringLiteral("lblArq"))->text()));
      std::fflush(stdout);
      fechou = true;
      janela->close();
    }
    if (fechou && !dm->emExecucao()) QCoreApplication::exit(kGivenUp);
  });
  if (closeWhenWaiting) {
    // The loop ends with the run's end, not with its only window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    desiste.start();
  }
  const int status = QCoreApplication::exec();
  for (const auto& m : mensagens.messages()) std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
  // The status rows as the window ends: name, state image, line count.
  auto* lista = janela ? janela->findChild<QTreeWidget*>(QStringLiteral("lstStatus")) : nullptr;
  for (int i = 0; lista && i < lista->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lista->topLevelItem(i);
    std::fprintf(stderr, "status: %s %d %s\n", qPrintable(row->text(0)), app::TfrmGeraArquivoXML::stateImage(row),
                 qPrintable(row->text(1)));
  }
  // Why a run failed, as its window's "Erros" page tells the clerk (the page
  // is about the last run; its tab is shown once it has something to tell).
  auto* paginas = janela ? janela->findChild<QTabWidget*>(QStringLiteral("RzPageControl1")) : nullptr;
  auto* pagina = janela ? janela->findChild<QWidget*>(QStringLiteral("tsErro")) : nullptr;
  if (paginas && pagina && paginas->isTabVisible(paginas->indexOf(pagina)))
    if (auto* erros = janela->findChild<QPlainTextEdit*>(QStringLiteral("mErro")))
      for (const QString& linha : erros->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        std::fprintf(stderr, "error: %s\n", qPrintable(linha));
  delete janela.data();
  parada.dm = nullptr;
  delete dm;
  platform::folder::FileSystemCalls::install(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // As the module's main does, first of all.
  platform::stop::watchStopRequests();
  int status = 0;
  {
    app::TApplication aplicacao(argc, argv);
    const QStringList args = aplicacao.arguments();
    if (args.size() != 5 && args.size() != 6) {
      std::fputs("usage: tcera-generation-run DATABASE FOLDER MONTH ENTITY [STOP]\n", stderr);
      return 64;
    }
    status = run(args);
  }
  platform::db::shutdownClient();
  return status;
}
