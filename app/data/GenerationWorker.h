#pragma once
// The worker of the generation data module: one thread, owned and joined,
// that runs the module's work in order (the output folder's repair as a
// window opens, the runs) and hands every report on to the owner's thread as
// a queued call; the owner's thread never waits for that work, and the work
// never waits for it.
//
// A generation window without a data module owns one of its own for the
// repair at its opening: the same repair, the same give-up, the same end.
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/folder/PairPlacement.h"

namespace xmlgen { class ReadAhead; }

namespace app {

class GenerationView;

class GenerationWorker : public QObject {
  Q_OBJECT
 public:
  explicit GenerationWorker(QObject* owner = nullptr);
  // Gives up the work and waits for it, up to kEsperaDoTrabalho (Encerra).
  ~GenerationWorker() override;

  // The view the reports go to (null: none). A view that goes detaches
  // itself first.
  virtual void setView(GenerationView* view);
  GenerationView* view() const { return view_; }

  // Repairs an output folder on the worker (a pair left half in place by a
  // program stopped before, temporary files nobody writes), as a window does
  // when it opens. What it finds (a pair it cannot complete, new files
  // beside earlier ones, a failure) is said on stderr and listed on the
  // "Erros" page of the view attached then; with no run under way, that
  // page comes to the front and the caption says so (a run's own outcome is
  // never hidden by it). Returns at once; a run started afterwards comes
  // after it.
  void RecuperaPasta(const QString& pasta);

  // Gives up the worker's work and returns at once: a run stops where it is
  // (the query it waits for is cancelled, and so is a wait for the folder's
  // lock; a pair already going in place goes in place), and work not begun
  // is dropped. The end of every run, begun or dropped, still comes to this
  // thread as a queued call (a dropped one as platform::Abort).
  void Desiste();
  // Desiste(), then waits until the worker is idle, up to
  // kEsperaDoTrabalho: for the program's end. Answers whether it is idle.
  bool Interrompe();
  // How long Interrompe() waits for the worker.
  static constexpr std::chrono::milliseconds kEsperaDoTrabalho{5000};

  // The program's exit status when a stop request ends it: kStatusParada
  // here (the data module answers its runs' own).
  virtual int StatusDaParada() const;

  // The caption while a run, or the repair, waits for a folder that another
  // program is writing.
  static QString TextoDeEspera(const QString& pasta);
  // The caption and the "Erros" page's text of what the repair at a
  // window's opening found in the folder.
  static QString LegendaDoProblemaDaPasta();
  static QString TextoDoProblemaDaPasta(const QString& pasta, const QString& problema);

 protected:
  // Interrompe(), then the worker ends and is joined. A worker still busy
  // after the wait (a call to the file system that never returns, such as a
  // sync of a network folder whose server is gone) is left in it, and the
  // process ends at once with StatusDaParada(), said on stderr. The owner's
  // destructor calls it first (its work uses the owner's members); later
  // calls do nothing.
  void Encerra();

  // Queues `tarefa` for the worker (started on first use); `largada` runs
  // on this thread when Desiste() drops it before it begins.
  void postaTrabalho(std::function<void()> tarefa, std::function<void()> largada = {});
  // From the worker: `f` runs on this thread, after the reports before it.
  template <class F>
  void naJanela(F&& f) {
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
  }
  // A stop request or Desiste() ends the run where it is.
  void paraSeInterrompido() const;
  bool interrompido() const { return interrompido_.load(); }
  // A new run is not given up by an earlier Desiste().
  void retoma() { interrompido_ = false; }
  // On the worker, while it lives: the reading Desiste() cancels.
  class LeituraAtiva {
   public:
    LeituraAtiva(GenerationWorker& worker, xmlgen::ReadAhead& leitura);
    ~LeituraAtiva();
    LeituraAtiva(const LeituraAtiva&) = delete;
    LeituraAtiva& operator=(const LeituraAtiva&) = delete;

   private:
    GenerationWorker& worker_;
  };

  // What the folder's lock and repair ask and tell on the worker: the give
  // up of paraSeInterrompido(), and the wait for another program's lock,
  // shown in the view until fimDaEspera().
  platform::folder::PlacementWatch vigia();
  void mostraEspera(const QString& pasta);
  void fimDaEspera();
  // On the worker: as it goes, fimDaEspera() is queued for this thread.
  class FimDaEspera {
   public:
    explicit FimDaEspera(GenerationWorker& w) : w_(w) {}
    ~FimDaEspera();
    FimDaEspera(const FimDaEspera&) = delete;
    FimDaEspera& operator=(const FimDaEspera&) = delete;

   private:
    GenerationWorker& w_;
  };
  FimDaEspera fimDaEsperaAoSair() { return FimDaEspera(*this); }
  bool esperando_ = false;  // the view shows the wait (this thread)
  QString legendaAntes_;    // the caption the wait replaced
  QString legendaDeEspera_; // the caption of the wait

  GenerationView* view_ = nullptr;
  bool emExecucao_ = false;  // a run is under way (this thread)

 private:
  void trabalha();
  // The worker and its queue; `interrompido_` and the reading under way
  // (guarded by the queue's mutex) are what Desiste() cancels.
  std::mutex filaMutex_;
  std::condition_variable filaMudou_;
  struct Trabalho {
    std::function<void()> tarefa, largada;
  };
  std::deque<Trabalho> fila_;
  bool trabalhando_ = false;
  bool encerrando_ = false;
  bool encerrado_ = false;
  std::atomic<bool> interrompido_{false};
  xmlgen::ReadAhead* leituraAtiva_ = nullptr;
  std::thread worker_;
};

// The program's exit status when a stop request (SIGINT, SIGTERM) ends it
// before any run has put its pair in place (TdmGeraArqXML::StatusDaParada).
inline constexpr int kStatusParada = 1;

}  // namespace app
