#include "app/data/GenerationWorker.h"

#include <cstdio>
#include <cstdlib>

#include "app/data/GenerationView.h"
#include "platform/Errors.h"
#include "platform/stop/StopRequests.h"
#include "xmlgen/Generation.h"
#include "xmlgen/ReadAhead.h"

namespace app {

GenerationWorker::GenerationWorker(QObject* owner) : QObject(owner) {}

GenerationWorker::~GenerationWorker() { Encerra(); }

void GenerationWorker::Encerra() {
  if (encerrado_) return;
  encerrado_ = true;
  const bool parado = Interrompe();
  {
    const std::lock_guard lock(filaMutex_);
    encerrando_ = true;
  }
  filaMudou_.notify_all();
  if (!parado) {
    // The worker waits in a call that does not return (a network folder
    // whose server is gone): it stays there, and the process ends without
    // it, as a stop request's end would. The folder is then as after a
    // kill at that moment, which the pair's record makes safe.
    std::fprintf(stderr,
                 "tcera: the generation worker did not end within %lld ms of being given up (a call to the file "
                 "system that does not return); the process ends, leaving it behind\n",
                 static_cast<long long>(kEsperaDoTrabalho.count()));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(StatusDaParada());
  }
  if (worker_.joinable()) worker_.join();
}

int GenerationWorker::StatusDaParada() const { return kStatusParada; }

void GenerationWorker::setView(GenerationView* view) { view_ = view; }

void GenerationWorker::postaTrabalho(std::function<void()> tarefa, std::function<void()> largada) {
  {
    const std::lock_guard lock(filaMutex_);
    fila_.push_back(Trabalho{std::move(tarefa), std::move(largada)});
    if (!worker_.joinable()) worker_ = std::thread([this] { trabalha(); });
  }
  filaMudou_.notify_all();
}

void GenerationWorker::trabalha() {
  std::unique_lock lock(filaMutex_);
  for (;;) {
    filaMudou_.wait(lock, [this] { return encerrando_ || !fila_.empty(); });
    if (fila_.empty()) return;
    std::function<void()> tarefa = std::move(fila_.front().tarefa);
    fila_.pop_front();
    trabalhando_ = true;
    lock.unlock();
    try {
      tarefa();
    } catch (...) {
      // Every task ends its own failures; nothing may end the worker.
    }
    tarefa = nullptr;
    lock.lock();
    trabalhando_ = false;
    filaMudou_.notify_all();
  }
}

void GenerationWorker::Desiste() {
  std::unique_lock lock(filaMutex_);
  interrompido_ = true;
  // Tasks not begun are dropped, each ended as it says; the one under way
  // ends where it is.
  std::deque<Trabalho> largados;
  largados.swap(fila_);
  if (leituraAtiva_) leituraAtiva_->cancel();
  lock.unlock();
  for (const Trabalho& t : largados)
    if (t.largada) t.largada();
}

bool GenerationWorker::Interrompe() {
  Desiste();
  std::unique_lock lock(filaMutex_);
  return filaMudou_.wait_for(lock, kEsperaDoTrabalho, [this] { return !trabalhando_; });
}

void GenerationWorker::paraSeInterrompido() const {
  if (platform::stop::stopRequested() || interrompido_) throw platform::Abort();
}

GenerationWorker::LeituraAtiva::LeituraAtiva(GenerationWorker& worker, xmlgen::ReadAhead& leitura) : worker_(worker) {
  const std::lock_guard lock(worker_.filaMutex_);
  worker_.leituraAtiva_ = &leitura;
  if (worker_.interrompido_) leitura.cancel();
}

GenerationWorker::LeituraAtiva::~LeituraAtiva() {
  const std::lock_guard lock(worker_.filaMutex_);
  worker_.leituraAtiva_ = nullptr;
}

// ---------------------------------------------------------------------------
// The output folder's wait and repair

QString GenerationWorker::LegendaDoProblemaDaPasta() {
  // Short enough for the caption's line; the page names the folder.
  return QStringLiteral("ATENÇÃO: A VERIFICAÇÃO DA PASTA ENCONTROU UM PROBLEMA; VEJA A PÁGINA ERROS.");
}

QString GenerationWorker::TextoDoProblemaDaPasta(const QString& pasta, const QString& problema) {
  return QStringLiteral("Verificação da pasta %1 ao abrir a janela:\n%2").arg(pasta, problema);
}

QString GenerationWorker::TextoDeEspera(const QString& pasta) {
  return QStringLiteral("Aguardando a pasta %1, em uso por outra gravação (feche a janela para desistir).").arg(pasta);
}

platform::folder::PlacementWatch GenerationWorker::vigia() {
  platform::folder::PlacementWatch v;
  v.givenUp = [this] { return interrompido_.load() || platform::stop::stopRequested(); };
  v.waiting = [this](const QString& pasta) {
    std::fprintf(stderr, "tcera: waiting for the folder %s, in use by another program\n", qPrintable(pasta));
    naJanela([this, pasta] { mostraEspera(pasta); });
  };
  return v;
}

GenerationWorker::FimDaEspera::~FimDaEspera() {
  w_.naJanela([&w = w_] { w.fimDaEspera(); });
}

void GenerationWorker::mostraEspera(const QString& pasta) {
  if (!view_) return;
  if (!esperando_) legendaAntes_ = view_->caption();
  esperando_ = true;
  legendaDeEspera_ = TextoDeEspera(pasta);
  view_->setCaptionAlert(false);
  view_->setCaption(legendaDeEspera_);
  view_->setWaitingForFolder(true);
}

void GenerationWorker::fimDaEspera() {
  if (!esperando_) return;
  esperando_ = false;
  if (!view_) return;
  view_->setWaitingForFolder(false);
  // Unless a run's end has said something else since.
  if (view_->caption() == legendaDeEspera_) view_->setCaption(legendaAntes_);
}

void GenerationWorker::RecuperaPasta(const QString& pasta) {
  // A repair posted after Desiste() (by a window opened since) is not given
  // up by it.
  if (!emExecucao_) interrompido_ = false;
  postaTrabalho([this, pasta] {
    QString problema;
    try {
      xmlgen::recoverFolder(pasta, vigia());
    } catch (const platform::Abort&) {
      // Given up: the next repair (or run) does it.
    } catch (const platform::Error& e) {
      problema = e.message();
    } catch (const std::exception& e) {
      problema = QString::fromLocal8Bit(e.what());
    }
    if (!problema.isEmpty())
      std::fprintf(stderr, "tcera: the repair of the output folder %s: %s\n", qPrintable(pasta), qPrintable(problema));
    naJanela([this, pasta, problema] {
      fimDaEspera();
      if (problema.isEmpty() || !view_) return;
      view_->showFailure(TextoDoProblemaDaPasta(pasta, problema));
      // A run started since shows its own outcome: the finding stays
      // listed on the page, behind it. Otherwise nothing else on the window
      // shows it: the page comes to the front, and the caption says what
      // happened.
      if (emExecucao_) return;
      view_->setCaptionAlert(true);
      view_->setCaption(LegendaDoProblemaDaPasta());
      view_->showFailuresPage();
    });
  });
}

}  // namespace app
