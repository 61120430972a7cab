// A journal renumbering as the module makes it, in a process of its own, for
// the process tests and the stop-request measurements: the configuration
// window and its data module on an accounting database, the month and entity
// chosen, one click on "Confirmar" from the message loop, and the module's
// answer to a stop request. Messages are written to standard error instead
// of shown.
//
//   tcera-renumbering-run DATABASE MONTH ENTITY
//
// Standard output gets "started" as the click comes, "bar: TEXT" with what
// the window's bar shows right after it, "entries: N after T ms" when the
// month's entries are counted (T from the click), "progress: P" each time
// the whole percent of the entries numbered grows, and "finished" when the
// window is done with the renumbering.
//
// Exit status: 0 when the month was renumbered, 2 when it was not (the
// window's checks refused it, the renumbering or the connection failed: said
// on stderr), and the module's status for a stop request (1) when one came
// during the renumbering.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/data/ConfigDataModule.h"
#include "app/data/GenerationDataModule.h"
#include "app/startup/ExceptionHandler.h"
#include "app/ui/Application.h"
#include "app/windows/ConfigWindow.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/stop/StopRequests.h"
#include "platform/ui/Messages.h"

namespace {

constexpr int kFailed = 2;

// The module's answer to a stop request, while it is installed: the windows
// leave the screen, the renumbering is given up and waited for, and the loop
// ends with the stop status, unless the renumbering has ended already.
struct StopAnswer {
  app::Tdm_Config* dm = nullptr;
  bool runEnded = false;
  QObject contexto;

  StopAnswer() {
    platform::stop::setSignalShutdownHandler([this] {
      QMetaObject::invokeMethod(
          &contexto,
          [this] {
            if (runEnded) return;
            for (QWidget* janela : QApplication::topLevelWidgets()) janela->hide();
            if (dm) dm->CancelaAcertoSequencia();
            QMetaObject::invokeMethod(
                &contexto, [this] { if (!runEnded) QCoreApplication::exit(app::kStatusParada); }, Qt::QueuedConnection);
          },
          Qt::QueuedConnection);
    });
  }
  ~StopAnswer() { platform::stop::setSignalShutdownHandler({}); }
  StopAnswer(const StopAnswer&) = delete;
  StopAnswer& operator=(const StopAnswer&) = delete;
};

int run(const QStringList& args) {
  bool ok = false;
  const int mes = args[2].toInt(&ok);
  if (!ok || mes < 1 || mes > 12) {
    std::fputs("MONTH: 1 to 12\n", stderr);
    return 64;
  }
  const qint64 entidade = args[3].toLongLong(&ok);
  if (!ok) {
    std::fputs("ENTITY: an entity code\n", stderr);
    return 64;
  }

  StopAnswer parada;
  platform::ui::MessageRecorder mensagens;
  platform::db::Connection conexao;
  conexao.params().database = args[1];
  platform::db::applyCredentials(conexao.params());
  try {
    conexao.open();
  } catch (const platform::StopRequested&) {
    return app::kStatusParada;
  } catch (const platform::Error& e) {
    std::fprintf(stderr, "cannot connect to %s: %s\n", qPrintable(args[1]), qPrintable(e.message()));
    return kFailed;
  }
  auto* dm = new app::Tdm_Config(conexao);
  parada.dm = dm;
  auto* janela = new app::TFrmConfig(nullptr, dm);
  janela->show();
  // The window's controls, by their names, as a clerk would use them.
  janela->findChild<QComboBox*>(QStringLiteral("ComboMes"))->setCurrentIndex(mes - 1);
  auto* entidades = janela->findChild<QComboBox*>(QStringLiteral("ComboEmpresaSeqDiario"));
  entidades->setCurrentIndex(entidades->findData(entidade));

  int total = 0, percentual = -1;
  QElapsedTimer desdeClique;
  QObject::connect(dm, &app::Tdm_Config::inicioSequencia, janela, [&](int n) {
    total = n;
    std::fprintf(stdout, "entries: %d after %lld ms\n", n, static_cast<long long>(desdeClique.elapsed()));
    std::fflush(stdout);
  });
  QObject::connect(dm, &app::Tdm_Config::avancoSequencia, janela, [&](int feitas) {
    const int p = int(qint64(feitas) * 100 / std::max(total, 1));
    if (p == percentual) return;
    percentual = p;
    std::fprintf(stdout, "progress: %d\n", p);
    std::fflush(stdout);
  });
  const auto fim = [&] {
    parada.runEnded = true;
    std::fputs("finished\n", stdout);
    std::fflush(stdout);
    const bool numerou =
        !mensagens.messages().isEmpty() &&
        mensagens.last().text == QStringLiteral("Acerto de Sequencial do Lançamento efetuado com sucesso!!!");
    QCoreApplication::exit(platform::stop::stopRequested() ? app::kStatusParada : numerou ? 0 : kFailed);
  };
  QObject::connect(janela, &app::TFrmConfig::fimAcerto, janela, fim);
  QTimer::singleShot(0, janela, [&] {
    std::fputs("started\n", stdout);
    std::fflush(stdout);
    desdeClique.start();
    janela->findChild<QPushButton*>(QStringLiteral("BtnOkDiario"))->click();
    if (!janela->emAcerto()) {
      fim();
      return;
    }
    std::fprintf(stdout, "bar: %s\n", qPrintable(janela->findChild<QProgressBar*>(QStringLiteral("ProgTotal"))->text()));
    std::fflush(stdout);
  });
  const int status = QCoreApplication::exec();
  for (const auto& m : mensagens.messages()) std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
  delete janela;
  parada.dm = nullptr;
  delete dm;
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
    if (args.size() != 4) {
      std::fputs("usage: tcera-renumbering-run DATABASE MONTH ENTITY\n", stderr);
      return 64;
    }
    status = run(args);
  }
  platform::db::shutdownClient();
  return status;
}
