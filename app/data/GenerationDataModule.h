#pragma once
// The generation data module: checks the generation window's choices before a
// run (TEM_ERRO), builds the entity filter and the output folder, runs the two
// file steps in their fixed order (Gera_Arq: first Lancamento.xml, then
// Partida.xml), reports progress and failure in the window, and keeps the
// window's status list (ESCREVE_ESTATUS_XML).
//
// The module knows the window only through GenerationView (what it reads and
// what it shows); the window attaches itself before a run. It serves one run
// at a time.
//
// The checks and everything the view shows run on the module's thread (the
// window's). The run itself (the folder's repair, the queries, the writing,
// the pair's placement) runs on the module's worker (GenerationWorker), which
// hands every report on to the module's thread as a queued call, in order;
// the module's thread never waits for the run, and the run never waits for
// it.
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/data/GenerationWorker.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "xmlgen/EntityFilter.h"
#include "xmlgen/Generation.h"

namespace xmlgen { class ReadAhead; class RunFiles; }

namespace app {

class GenerationView;

// A file step: writes its file into the input's folder, reporting through
// the input's progress, or throws.
using FileStep = std::function<void(const xmlgen::GenerationInput&)>;

class TdmGeraArqXML : public GenerationWorker {
  Q_OBJECT
 public:
  // On the main data module's connection and client row (both must outlive
  // the module).
  TdmGeraArqXML(platform::db::Connection& conexao, platform::db::Dataset& qrCliente, QObject* owner = nullptr);
  // On the given connection; the client row (fiscal year) is read from its
  // CADCLI table.
  explicit TdmGeraArqXML(platform::db::Connection& conexao, QObject* owner = nullptr);
  ~TdmGeraArqXML() override;

  platform::db::Connection& conexao() { return conexao_; }

  // The window's checks of a typed code (bound as a parameter): the entity's
  // name and type, the group's description; nothing when there is no such
  // row.
  struct EntidadeLida {
    QString nome;
    QString tipo;
  };
  std::optional<EntidadeLida> LeEntidade(const QString& codigo);
  std::optional<QString> LeGrupo(const QString& codigo);

  // The window the checks read and the run reports to (null: none; the
  // operations that need one raise platform::Error).
  void setView(GenerationView* view) override;

  QString sdtMes;   // month code of the run: the month list's first two characters
  QString _cboMes;  // the same, trimmed, as the last check read it (kept for the record)
  bool erro = false;  // the last run failed

  // Kept for the record; nothing in the program reads them (the run takes
  // its entities and folder from GenerationInput).
  // The entities of the last check (none when it failed).
  xmlgen::EntityFilter FiltroEntidade = xmlgen::EntityFilter::members({});
  // The output folder of the last check; from the first status call on, that
  // folder followed by the current file name.
  QString CaminhoArquivo;

  // The checks before a run; true when one failed (its message was shown).
  // On success the run's entity filter and output folder are set.
  bool TEM_ERRO();
  // The output folder a typed text names, ending with "/", or empty when it
  // names no existing folder: blanks (any character up to U+0020) trimmed at
  // both ends first, a leading "~" (alone or before "/") read as the home
  // folder, then doubled separators, "." and ".." steps taken out.
  static QString PastaDeSaida(const QString& texto);
  // Starts a run of both file steps on the module's worker and returns: the
  // view's status page comes to the front, and the run's reports reach the
  // view, in order, on this thread; the final caption and
  // execucaoTerminada() end them. A run already under way is left alone.
  // Raises platform::Error without a view.
  void Gera_Arq();
  // True from Gera_Arq() until execucaoTerminada().
  bool emExecucao() const { return emExecucao_; }
  // True once the run's pair has begun to go in place (its waits for what
  // the targets hold and for the folder's lock over), until its end: a
  // give-up no longer ends it; the folder is the run's, and its pair goes
  // in place whole.
  bool colocandoPar() const { return colocandoPar_.load(); }
  // The folder's repair (RecuperaPasta) and the give-up (Desiste,
  // Interrompe) are the worker's (GenerationWorker): a run the give-up
  // drops still ends here, as given up (platform::Abort), with
  // execucaoTerminada(). When the module goes, the worker is given up and
  // waited for as Interrompe() says.
  // The per-query bar is shown at most once every this long (each time
  // wakes this thread); its last value is never lost.
  static constexpr std::chrono::milliseconds kIntervaloDaBarra{15};
  // On the run's worker, within a run: the file steps with the run's input.
  void Gera_Lancamento();
  void Gera_Partida();
  // Status list: "2" adds the file's item, "3" marks it empty, "1" fills its
  // columns (lines, date, size, path). The lines and the size are those of
  // `escrito`, what the run wrote into the file; without it they are read
  // from the file.
  void ESCREVE_ESTATUS_XML(const QString& ARQ, const QString& CONDICAO, const xmlgen::WrittenFile* escrito = nullptr);

  // The two file steps (replaceable in tests).
  FileStep lancamentoStep;  // Lancamento.xml
  FileStep partidaStep;     // Partida.xml, every section

  // The size column's text: kilobytes with up to two decimals and the
  // decimal comma, no thousands separator, then " Kb" (1536 -> "1,5 Kb").
  static QString TextoTamanho(qint64 bytes);
  // A code typed as a whole number (digits only, blanks around allowed).
  static bool CodigoValido(const QString& codigo);
  // The check messages for codes that are not whole numbers and for an
  // entity that does not exist.
  static QString MensagemEntidadeInvalida(const QString& codigo);
  static QString MensagemGrupoInvalido(const QString& codigo);
  static QString MensagemEntidadeNaoEncontrada(const QString& codigo);
  // The line under the caption of a failed run: its cause as one line of
  // text (the file and the system's reason first).
  static QString NotaDaFalha(const QString& motivo);
  // After a run that succeeded while its repair could not judge something
  // in the folder: the line under the caption, and the "Erros" page's text
  // with the repair's finding.
  static QString NotaDoNaoAvaliado();
  static QString TextoDoNaoAvaliado(const QString& pasta, const QString& achado);
  // The head of the "Erros" page for a run started at `inicio`, and the
  // page's text for a run that wrote its pair into `pasta` with nothing to
  // report.
  static QString TextoDoInicio(const QTime& inicio);
  static QString TextoDoSucesso(const QString& pasta);


  // The program's exit status when a stop request (SIGINT, SIGTERM) ends it:
  // kStatusParada, except for a request that came after a run of this module
  // had put its pair in place (while it filled its status rows, or as it
  // ended): that run ends well, and the status is 0, since the folder holds
  // its files. Read on the main thread, when the request is answered; the
  // module also hands it to the stop requests (setStopStatus) as it
  // changes, for a process the program could not end in time.
  int StatusDaParada() const override;

 signals:
  // A run started by Gera_Arq() has ended and shown its end (erro tells how).
  void execucaoTerminada();

 private:
  class Relator;
  // What a run needs, taken on this thread as it starts.
  struct Execucao {
    QString pasta;
    int mes = 0;
    xmlgen::EntityFilter filtro = xmlgen::EntityFilter::members({});
    FileStep lancamento, partida;
  };
  // On the worker: the whole run; its end goes to termina().
  void executa(const Execucao& execucao);
  // On this thread: the run's end as the view shows it.
  void termina(const QString& etapa, std::exception_ptr falha);
  // From the worker: the per-query bar (a negative total: the query's count
  // is not known yet, `feitas` rows written so far); only its latest value
  // is shown, at most one every kIntervaloDaBarra.
  void barraDaParte(int total, int feitas);
  // On this thread: shows the bar's latest value, or, within the interval
  // of the last one shown, once it has passed.
  void mostraBarraDaParte();
  // The members of a group (bound), as the filter of the run; an empty
  // member list when the group has none.
  xmlgen::EntityFilter MONTA_FILTRO_GRUPO(const QString& GRUPO);
  // The fiscal year of the client row, read anew.
  QString exercicio();
  GenerationView& vista();
  int linhaAtual();
  int linhaDoArquivo(const QString& ARQ);
  void init();
  xmlgen::GenerationInput entrada();
  // A failed run's reason: the failure's own text.
  static QString textoDaFalha(std::exception_ptr falha);
  // The run was given up (or dropped before it began): platform::Abort.
  static bool abandonada(std::exception_ptr falha);
  // A failed run's caption: what failed (the folder, the part or file of the
  // step under way), or that the run was given up.
  QString legendaDaFalha(const QString& etapa, const QString& legenda, std::exception_ptr falha) const;
  // Shows a failed run: its waiting rows in red and, on the "Erros" page,
  // the failed file (`etapa`; empty when the pair failed to go in place)
  // and `motivo`.
  void mostraFalha(const QString& etapa, const QString& motivo, std::exception_ptr falha);

  // Runs every statement of the module and of the window's checks.
  platform::db::Dataset cdsA;
  platform::db::Connection& conexao_;
  platform::db::Dataset* qrCliente_;
  std::unique_ptr<platform::db::Dataset> proprioCliente_;
  xmlgen::EntityFilter filtro_ = xmlgen::EntityFilter::members({});  // the entities of the last check
  QString pasta_;                   // validated output folder of the run, ending with "/"
  int linhaAtual_ = -1;             // the status row of the last "2" call
  QList<int> pendentes_;            // rows of the run in progress still without their result
  // On the worker, during a run: its files, its queries read one ahead and
  // its reports.
  xmlgen::RunFiles* arquivos_ = nullptr;
  xmlgen::ReadAhead* leituras_ = nullptr;
  xmlgen::GenerationProgress* relator_ = nullptr;
  const Execucao* execucao_ = nullptr;
  // Where the runs stand for a stop request: a run has put its pair in place
  // and not ended yet; a stop request came while a run that put its pair in
  // place was ending. Set on the worker, read on this thread.
  std::atomic<bool> parNoLugar_{false};
  std::atomic<bool> paradaAposGravar_{false};
  std::atomic<bool> colocandoPar_{false};  // the run's pair goes in place (set on the worker)
  // The run's pair is in place: so says the stop status too.
  void marcaParNoLugar();

  // The per-query bar's latest value (total in the high half, parts done in
  // the low one), and whether a call to show it is queued.
  std::atomic<std::uint64_t> barraParte_{0};
  std::atomic<bool> barraPendente_{false};
  std::chrono::steady_clock::time_point barraMostrada_;  // when the last update ended (this thread)
  QTimer relogioDaBarra_;  // the next value's time, within the interval
};

}  // namespace app
