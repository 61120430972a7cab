#include "app/data/GenerationDataModule.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <chrono>

#include "platform/Errors.h"
#include "platform/folder/OutputFile.h"
#include "platform/folder/PairPlacement.h"
#include "platform/stop/StopRequests.h"
#include "platform/text/Branco.h"
#include "platform/text/Funcoes.h"
#include "app/data/GenerationView.h"
#include "xmlgen/ReadAhead.h"

namespace app {

using xmlgen::EntityFilter;
using xmlgen::GenerationInput;
using xmlgen::ReadAhead;
using xmlgen::RunFiles;
using xmlgen::RunSnapshot;
using xmlgen::WrittenFile;
using platform::folder::PlacementError;
using xmlgen::recoverFolder;
using xmlgen::runQueries;
using xmlgen::groupMembers;
using xmlgen::kStatusFilling;
using xmlgen::kStatusNothingFound;


// The run's reports, made on the worker: each goes to the module's thread as
// a queued call, in the order made. A stop request, or Desiste(), ends
// the run at its next row.
class TdmGeraArqXML::Relator : public xmlgen::GenerationProgress {
 public:
  explicit Relator(TdmGeraArqXML& dm) : dm_(dm) {}
  void caption(const QString& text) override {
    dm_.naJanela([&dm = dm_, text] {
      if (dm.view_) dm.view_->setCaption(text);
    });
  }
  void partStarted(int rows) override {
    dm_.barraDaParte(rows, 0);
    dm_.paraSeInterrompido();
  }
  void rowWritten(int done, int rows) override {
    dm_.barraDaParte(rows, done);
    dm_.paraSeInterrompido();
  }
  void rowsSoFar(int done) override {
    dm_.barraDaParte(-1, done);
    dm_.paraSeInterrompido();
  }
  void fileStatus(const QString& name, const QString& code, const QString&) override {
    // A run reports its files' results only once both are in place.
    if (code != QLatin1String(kStatusFilling)) dm_.marcaParNoLugar();
    dm_.naJanela([&dm = dm_, name, code] {
      if (dm.view_) dm.ESCREVE_ESTATUS_XML(name, code);
    });
  }
  void filePlaced(const QString& name, const QString& code, const QString&, const WrittenFile& written) override {
    dm_.marcaParNoLugar();
    dm_.naJanela([&dm = dm_, name, code, written] {
      if (dm.view_) dm.ESCREVE_ESTATUS_XML(name, code, &written);
    });
  }

 private:
  TdmGeraArqXML& dm_;
};

// ---------------------------------------------------------------------------

TdmGeraArqXML::TdmGeraArqXML(platform::db::Connection& conexao, platform::db::Dataset& qrCliente, QObject* owner)
    : GenerationWorker(owner), cdsA(conexao, QStringLiteral("cdsA")), conexao_(conexao), qrCliente_(&qrCliente) {
  init();
}

TdmGeraArqXML::TdmGeraArqXML(platform::db::Connection& conexao, QObject* owner)
    : GenerationWorker(owner), cdsA(conexao, QStringLiteral("cdsA")), conexao_(conexao),
      proprioCliente_(std::make_unique<platform::db::Dataset>(conexao, QStringLiteral("qrCliente"))) {
  init();
  proprioCliente_->setCommandText(QStringLiteral("SELECT * FROM CADCLI"));
  qrCliente_ = proprioCliente_.get();
}

void TdmGeraArqXML::init() {
  setObjectName(QStringLiteral("dmGeraArqXML"));
  relogioDaBarra_.setSingleShot(true);
  connect(&relogioDaBarra_, &QTimer::timeout, this, [this] { mostraBarraDaParte(); });
  lancamentoStep = [](const GenerationInput& in) { xmlgen::Gera_Lancamento(in); };
  partidaStep = [](const GenerationInput& in) { xmlgen::Gera_Partida(in); };
}

TdmGeraArqXML::~TdmGeraArqXML() {
  // The worker's work uses this module's members: it ends first, with this
  // module's stop status when it cannot.
  Encerra();
}

void TdmGeraArqXML::setView(GenerationView* view) {
  if (view != view_) linhaAtual_ = -1;
  GenerationWorker::setView(view);
}

GenerationView& TdmGeraArqXML::vista() {
  if (!view_) throw platform::Error(QStringLiteral("A janela de geração de arquivos não está aberta."));
  return *view_;
}

int TdmGeraArqXML::linhaAtual() {
  // The row belongs to the attached window's list (a closed window took its
  // rows with it).
  if (linhaAtual_ < 0 || !view_ || !view_->hasStatusRow(linhaAtual_)) return -1;
  return linhaAtual_;
}

int TdmGeraArqXML::linhaDoArquivo(const QString& ARQ) {
  // A run reports both results at its end: each goes to its own file's row,
  // the latest one of that name up to the current row.
  const int atual = linhaAtual();
  if (atual < 0) return -1;
  const QString nome = QFileInfo(ARQ).completeBaseName();
  for (int i = atual; i >= 0; --i)
    if (view_->statusRowName(i) == nome) return i;
  return atual;
}

QString TdmGeraArqXML::exercicio() {
  qrCliente_->close();
  qrCliente_->open();
  return qrCliente_->fieldByName(QStringLiteral("mexer")).asString();
}

bool TdmGeraArqXML::CodigoValido(const QString& codigo) {
  const QString t = codigo.trimmed();
  // Up to nine digits: every such code fits the integer code columns.
  if (t.isEmpty() || t.size() > 9) return false;
  for (QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

QString TdmGeraArqXML::MensagemEntidadeInvalida(const QString& codigo) {
  return QStringLiteral("O código da Entidade Contábil (") + codigo +
         QStringLiteral(") não é válido! Informe um número inteiro.");
}

QString TdmGeraArqXML::MensagemGrupoInvalido(const QString& codigo) {
  return QStringLiteral("O código do Grupo de Entidade Contábil (") + codigo +
         QStringLiteral(") não é válido! Informe um número inteiro.");
}

QString TdmGeraArqXML::MensagemEntidadeNaoEncontrada(const QString& codigo) {
  return QStringLiteral("Entidade Contábil (") + codigo + QStringLiteral(") não encontrada!");
}

// ---------------------------------------------------------------------------
// Checks

QString TdmGeraArqXML::PastaDeSaida(const QString& texto) {
  QString pasta = platform::text::SemBrancosNasPontas(texto);
  if (pasta.isEmpty()) return QString();  // never the working folder
  if (pasta == QLatin1String("~") || pasta.startsWith(QLatin1String("~/"))) pasta = QDir::homePath() + pasta.mid(1);
  pasta = QDir::cleanPath(pasta);
  if (!QFileInfo(pasta).isDir()) return QString();
  return pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/');
}

bool TdmGeraArqXML::TEM_ERRO() {
  GenerationView& w = vista();
  const auto aviso = [&w](const QString& texto) { w.showNotice(texto); };
  const QString mes = w.monthText();
  _cboMes = mes.left(2).trimmed();
  // A run covers only what this check finds.
  filtro_ = EntityFilter::members({});
  FiltroEntidade = filtro_;
  bool falhou = false;

  const QString ano = exercicio();
  if (ano.size() != 4) {
    aviso(QStringLiteral("O Exercício (") + ano + QStringLiteral(") não é Válido!"));
    falhou = true;
  }

  if (mes.isEmpty()) {
    aviso(QStringLiteral("Informe o Mês de Referência !"));
    w.focusChoice(GenerationView::Choice::Month);
    falhou = true;
  }

  const bool porGrupo = w.byGroup();
  const QString codigo = w.code();
  if (codigo.isEmpty()) {
    aviso(porGrupo ? QStringLiteral("Informe o Grupo de Entidade Contábil!") : QStringLiteral("Informe a Entidade Contábil!"));
    w.focusChoice(GenerationView::Choice::Code);
    falhou = true;
  } else if (!CodigoValido(codigo)) {
    // The edit keeps no focus here: leaving it for the errors page would
    // run its own check and repeat the message.
    aviso(porGrupo ? MensagemGrupoInvalido(codigo) : MensagemEntidadeInvalida(codigo));
    falhou = true;
  }

  pasta_ = PastaDeSaida(w.folder());
  if (pasta_.isEmpty()) {
    aviso(QStringLiteral("Diretório não encontrado ou inacessível!"));
    w.focusChoice(GenerationView::Choice::Folder);
    falhou = true;
  }
  CaminhoArquivo = pasta_;

  if (falhou) return true;

  sdtMes = mes.left(2);
  const QString codigoLimpo = codigo.trimmed();
  if (porGrupo) {
    EntityFilter grupo = MONTA_FILTRO_GRUPO(codigoLimpo);
    if (grupo.codes.isEmpty()) {
      aviso(QStringLiteral("Nenhuma Empresa foi Encontrada Nesse Grupo(\"Consolidado\") !"));
      return true;
    }
    filtro_ = std::move(grupo);
  } else {
    cdsA.close();
    cdsA.setCommandText(QStringLiteral(
        "select NOME, REPLACE(REPLACE(REPLACE(CGC,'.',''),'-',''),'/','') CNPJ from TABEMPRESA where empresa = ?"));
    cdsA.setParams({codigoLimpo});
    cdsA.open();
    const bool achou = !cdsA.eof();
    cdsA.close();
    if (!achou) {
      aviso(MensagemEntidadeNaoEncontrada(codigo));
      return true;
    }
    filtro_ = EntityFilter::entity(codigoLimpo);
  }
  FiltroEntidade = filtro_;
  return false;
}

EntityFilter TdmGeraArqXML::MONTA_FILTRO_GRUPO(const QString& GRUPO) {
  return EntityFilter::members(groupMembers(conexao_, GRUPO));
}

// ---------------------------------------------------------------------------
// Run

GenerationInput TdmGeraArqXML::entrada() {
  if (!execucao_) throw platform::Error(QStringLiteral("Nenhuma geração de arquivos em andamento."));
  // The month "12" also takes the year's closing entries.
  return GenerationInput{conexao_, execucao_->pasta, execucao_->mes, execucao_->filtro, relator_, arquivos_, leituras_};
}

void TdmGeraArqXML::Gera_Lancamento() {
  if (execucao_ && execucao_->lancamento) execucao_->lancamento(entrada());
}

void TdmGeraArqXML::Gera_Partida() {
  if (execucao_ && execucao_->partida) execucao_->partida(entrada());
}

QString TdmGeraArqXML::textoDaFalha(std::exception_ptr falha) {
  const QString texto = platform::messageOf(falha);
  return texto.isEmpty() ? QStringLiteral("Erro desconhecido.") : texto;
}

void TdmGeraArqXML::mostraFalha(const QString& etapa, const QString& motivo, std::exception_ptr falha) {
  GenerationView& w = vista();
  // Every row of the run still waiting for its result gets the red state: the
  // failed step's file was not written, and a file finished before the
  // failure (the journal file when the posting step fails) was not put in
  // place either, since the two files go in place only together. No row is
  // left "being filled" and none shows the path of a file this run did not
  // put there. The "Erros" page tells which file failed and why, and which
  // finished file was left out.
  QStringList naoGravados;
  for (int linha : std::as_const(pendentes_)) {
    if (!w.hasStatusRow(linha)) continue;
    w.setStatusImage(linha, GenerationView::ImgIncorreto);
    const QString nome = w.statusRowName(linha) + QStringLiteral(".xml");
    if (nome != etapa) naoGravados << nome;
  }
  if (abandonada(falha)) {
    // Given up (or dropped before it began): nothing of it reached the
    // folder.
    w.showFailure(QStringLiteral("A geração dos arquivos na pasta ") + pasta_ +
                  QStringLiteral(" foi interrompida; nenhum arquivo desta geração foi gravado na pasta."));
    return;
  }
  QString texto = etapa.isEmpty() ? QStringLiteral("Erro ao gravar os arquivos na pasta ") + pasta_ + QLatin1Char(':')
                                  : QStringLiteral("Erro ao gerar o arquivo ") + etapa + QLatin1Char(':');
  texto += QLatin1Char('\n') + motivo;
  // A step that fails leaves the folder as it was. When putting the pair in
  // place fails, the reason names the file (or the record of the pair) it
  // met, and the text says what the folder holds: the earlier pair, or new
  // files beside earlier ones that the next run, or the next opening of the
  // window, completes.
  if (!etapa.isEmpty()) {
    for (const QString& nome : std::as_const(naoGravados))
      texto += QLatin1Char('\n') + QStringLiteral("O arquivo ") + nome +
               QStringLiteral(" foi gerado, mas não foi gravado na pasta: os dois arquivos são gravados juntos.");
    texto += QLatin1Char('\n') + QStringLiteral("Os arquivos anteriores da pasta foram mantidos.");
  } else if (falha) {
    try {
      std::rethrow_exception(falha);
    } catch (const PlacementError& e) {
      if (e.moved().isEmpty()) {
        texto += QLatin1Char('\n') + QStringLiteral("Os arquivos anteriores da pasta foram mantidos.");
      } else {
        for (const QString& nome : e.moved())
          texto += QLatin1Char('\n') + QStringLiteral("O arquivo ") + nome + QStringLiteral(" já é o novo.");
        for (const QString& nome : e.pending())
          texto += QLatin1Char('\n') + QStringLiteral("O arquivo ") + nome +
                   QStringLiteral(" ainda é o anterior: o novo ficou na pasta, e a próxima geração ou a próxima "
                                  "abertura desta janela tenta completar o par.");
      }
    } catch (...) {
    }
  }
  w.showFailure(texto);
  // The folder's failures are said only there.
  if (etapa.isEmpty()) w.showFailuresPage();
}

void TdmGeraArqXML::Gera_Arq() {
  GenerationView& w = vista();
  if (emExecucao_) return;
  emExecucao_ = true;
  // This run's outcome is what the window shows from now on: its status
  // rows, whatever an earlier run or the window's opening left in front.
  w.showStatusPage();
  w.setCaptionAlert(false);
  w.setCaptionNote(QString(), false);
  // "Erros" is about this run from now on: what its repair finds and its
  // outcome (the status list keeps every run's rows).
  w.startFailuresPage(TextoDoInicio(QTime::currentTime()));
  // The caption says this run's steps from here on (a failure before its
  // first one says which file).
  if (!esperando_) w.setCaption(QString());
  erro = false;
  pendentes_.clear();
  parNoLugar_ = false;
  retoma();
  // The run's choices as the last check left them, and the steps as they
  // are now: the worker reads nothing of this thread's afterwards.
  Execucao execucao{pasta_, sdtMes.toInt(), filtro_, lancamentoStep, partidaStep};
  try {
    // Connecting runs the connection's event, which may speak to the clerk:
    // here, not on the worker.
    conexao_.open();
  } catch (...) {
    naJanela([this, falha = std::current_exception()] { termina(QStringLiteral("Lancamento.xml"), falha); });
    return;
  }
  postaTrabalho([this, execucao = std::move(execucao)] { executa(execucao); },
                // Dropped before it began: it ends there.
                [this] {
                  naJanela([this] { termina(QStringLiteral("Lancamento.xml"), std::make_exception_ptr(platform::Abort())); });
                });
}

void TdmGeraArqXML::executa(const Execucao& execucao) {
  // The two files go in place together once both are whole: the folder
  // holds the older pair or the new one, never one of each.
  Relator relator(*this);
  RunFiles arquivos;
  QString etapa;  // the file of the step that runs; empty while the pair goes in place
  QString metade;  // new files of an earlier run beside older ones, as the repair found them
  QString naoAvaliado;  // among them, what the repair could not judge
  std::exception_ptr falha;
  execucao_ = &execucao;
  relator_ = &relator;
  arquivos_ = &arquivos;
  try {
    // A pair left half in place by a program stopped before is completed,
    // and temporary files nobody writes go, before anything else. New files
    // left beside others (said on stderr) are what this run replaces: its
    // pair, once in place, ends the folder's mark of them; a run that fails
    // says them with its failure. A record the repair could not judge stays
    // whatever this run does: it is said when the run succeeds too.
    {
      const auto fim = fimDaEsperaAoSair();
      try {
        recoverFolder(execucao.pasta, vigia());
      } catch (const platform::folder::UnjudgedPairError& e) {
        metade = e.message();
        naoAvaliado = e.unjudged();
      } catch (const platform::folder::MixedPairError& e) {
        metade = e.message();
      }
    }
    naJanela([this] {
      if (view_) view_->setBar(GenerationView::Bar::All, 2, 0);
    });
    etapa = QStringLiteral("Lancamento.xml");
    // The connection was opened on the module's thread; one lost since is
    // not opened again here.
    if (!conexao_.connected() || conexao_.lost())
      throw platform::db::DriverError(QStringLiteral("A conexão com o banco de dados foi perdida"), {});
    // Both files are read from one state of the database.
    RunSnapshot leitura(conexao_);
    // Leaving the run early (a failure, a stop request, Desiste())
    // cancels the query being read.
    ReadAhead leituras(conexao_, runQueries(execucao.mes, execucao.filtro));
    const LeituraAtiva registro(*this, leituras);
    leituras_ = &leituras;
    Gera_Lancamento();
    naJanela([this] {
      if (view_) view_->setBar(GenerationView::Bar::All, 2, 1);
    });
    etapa = QStringLiteral("Partida.xml");
    Gera_Partida();
    leituras_ = nullptr;
    // A stop request that came while the last rows were saved ends the run
    // here, with the older pair.
    paraSeInterrompido();
    leitura.end();
    etapa.clear();
    // The pair goes in place, and the stop status says so right after its
    // renames, before a stop request the program could not answer in time
    // ends the process. From then on the folder holds the new pair: a stop
    // request no longer ends the run, which fills its status rows and ends
    // well.
    {
      const auto fim = fimDaEsperaAoSair();
      // Given up until its waits are over, the pair then goes in place.
      platform::folder::PlacementWatch vigiaDoPar = vigia();
      vigiaDoPar.placing = [this] { colocandoPar_ = true; };
      arquivos.putInPlace(&relator, [this] { marcaParNoLugar(); }, vigiaDoPar);
    }
    naJanela([this] {
      if (view_) view_->setBar(GenerationView::Bar::All, 2, 2);
    });
  } catch (...) {
    falha = std::current_exception();
  }
  colocandoPar_ = false;
  execucao_ = nullptr;
  relator_ = nullptr;
  arquivos_ = nullptr;
  leituras_ = nullptr;
  naJanela([this, etapa, falha, metade, naoAvaliado, pasta = execucao.pasta] {
    // "Erros" says what this run's own repair found, then the run's outcome.
    if (view_ && !metade.isEmpty()) {
      if (falha) {
        // What the repair found, which the run's pair would have ended:
        // the folder holds new files beside earlier ones.
        view_->showFailure(QStringLiteral("Verificação da pasta %1 antes da geração:\n%2").arg(pasta, metade));
      } else if (!naoAvaliado.isEmpty()) {
        // The run's pair is in place, which ends what the repair judged;
        // what it could not judge is still in the folder.
        view_->showFailure(TextoDoNaoAvaliado(pasta, naoAvaliado));
      }
    }
    termina(etapa, falha);
    if (!view_) return;
    if (falha) {
      if (!metade.isEmpty()) view_->showFailuresPage();
    } else if (!naoAvaliado.isEmpty()) {
      // The run's outcome stays in front, and a line under it sends the
      // clerk to "Erros".
      view_->setCaptionNote(NotaDoNaoAvaliado(), true);
    } else {
      view_->noteOnFailuresPage(TextoDoSucesso(pasta));
    }
  });
}

void TdmGeraArqXML::termina(const QString& etapa, std::exception_ptr falha) {
  // The bar's last value, held back by the interval, is shown now: the end
  // says what comes after it.
  if (relogioDaBarra_.isActive()) {
    relogioDaBarra_.stop();
    barraMostrada_ = {};
    mostraBarraDaParte();
  }
  // A run that failed while its query's bar worked (the query, or the wait
  // for its rows, failed) leaves that bar at rest, with no rows.
  if (falha && view_ && int(std::uint32_t(barraParte_.load() >> 32)) < 0)
    view_->setBar(GenerationView::Bar::Part, 0, 0);
  if (falha) {
    // A wait for the folder ends with the run (a run dropped while the
    // repair before it waited).
    fimDaEspera();
    // The run ended there; the caption tells where, the "Erros" page why,
    // and the failure goes no further.
    erro = true;
    if (view_) {
      GenerationView& w = *view_;
      const QString motivo = textoDaFalha(falha);
      w.setCaptionAlert(true);
      w.setCaption(legendaDaFalha(etapa, w.caption(), falha));
      // The cause stands under the caption, where the clerk looks; "Erros"
      // has its whole text. A run given up has none: its caption says it.
      w.setCaptionNote(abandonada(falha) ? QString() : NotaDaFalha(motivo), true);
      mostraFalha(etapa, motivo, falha);
    }
  }
  pendentes_.clear();
  if (!erro && view_) {
    view_->setBar(GenerationView::Bar::Part, 0, 0);
    view_->setBar(GenerationView::Bar::All, 0, 0);
    view_->setCaption(QStringLiteral("ARQUIVOS GERADOS."));
  }
  if (parNoLugar_ && platform::stop::stopRequested()) paradaAposGravar_ = true;
  parNoLugar_ = false;
  platform::stop::setStopStatus(StatusDaParada());
  emExecucao_ = false;
  emit execucaoTerminada();
}

bool TdmGeraArqXML::abandonada(std::exception_ptr falha) {
  try {
    if (falha) std::rethrow_exception(falha);
  } catch (const platform::Abort&) {
    return true;
  } catch (...) {
  }
  return false;
}

QString TdmGeraArqXML::NotaDaFalha(const QString& motivo) {
  // One line of text: the cause's lines one after the other (the database
  // says a failure in several short ones), a line that ends without a stop
  // followed by "; ".
  QString nota;
  for (const QString& linha : motivo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString texto = linha.trimmed();
    if (texto.isEmpty()) continue;
    if (!nota.isEmpty()) nota += QStringLiteral(".:;!?").contains(nota.back()) ? QStringLiteral(" ") : QStringLiteral("; ");
    nota += texto;
  }
  return nota;
}

QString TdmGeraArqXML::NotaDoNaoAvaliado() {
  return QStringLiteral("Atenção: a pasta ainda guarda o que a verificação antes da geração não pôde avaliar; veja a "
                        "página Erros.");
}

QString TdmGeraArqXML::TextoDoNaoAvaliado(const QString& pasta, const QString& achado) {
  return QStringLiteral("Verificação da pasta %1 antes da geração:\n%2\nOs arquivos desta geração foram gravados na "
                        "pasta; o que a verificação não pôde avaliar continua nela.")
      .arg(pasta, achado);
}

QString TdmGeraArqXML::TextoDoInicio(const QTime& inicio) {
  return QStringLiteral("Geração iniciada às %1.").arg(inicio.toString(QStringLiteral("HH:mm:ss")));
}

QString TdmGeraArqXML::TextoDoSucesso(const QString& pasta) {
  return QStringLiteral("Os arquivos desta geração foram gravados na pasta %1, sem erros.").arg(pasta);
}

QString TdmGeraArqXML::legendaDaFalha(const QString& etapa, const QString& legenda, std::exception_ptr falha) const {
  try {
    std::rethrow_exception(falha);
  } catch (const platform::Abort&) {
    return QStringLiteral("ATENÇÃO: A GERAÇÃO DOS ARQUIVOS FOI INTERROMPIDA.");
  } catch (...) {
  }
  // The folder's failures name the folder; a step's failure names the part
  // it was writing, or, before the first one (and in the journal step,
  // whose caption is the step's), its file. Never a caption of an earlier
  // run (nor the wait for the folder).
  if (etapa.isEmpty()) return QStringLiteral("ATENÇÃO: OCORREU ERRO AO GRAVAR OS ARQUIVOS NA PASTA ") + pasta_ + QLatin1Char('.');
  if (legenda.isEmpty() || legenda == legendaDeEspera_ || legenda == QString::fromUtf8(xmlgen::kJournalCaption))
    return QStringLiteral("ATENÇÃO: OCORREU ERRO AO GERAR O ARQUIVO ") + etapa + QLatin1Char('.');
  return QStringLiteral("ATENÇÃO: OCORREU ERRO AO GERAR O ARQUIVO: ") + legenda;
}

void TdmGeraArqXML::barraDaParte(int total, int feitas) {
  barraParte_ = (std::uint64_t(std::uint32_t(total)) << 32) | std::uint32_t(feitas);
  // One call to show it on its way at a time, which shows the latest value:
  // each call wakes the window's thread, and one per row would cost both
  // threads more than the row.
  if (barraPendente_.load(std::memory_order_relaxed) || barraPendente_.exchange(true)) return;
  naJanela([this] { mostraBarraDaParte(); });
}

void TdmGeraArqXML::mostraBarraDaParte() {
  const auto agora = std::chrono::steady_clock::now();
  const auto falta = kIntervaloDaBarra - (agora - barraMostrada_);
  if (falta > std::chrono::steady_clock::duration::zero()) {
    relogioDaBarra_.start(int(std::chrono::ceil<std::chrono::milliseconds>(falta).count()));
    return;
  }
  // A value set from here on is shown by a call of its own.
  barraPendente_ = false;
  const std::uint64_t v = barraParte_;
  if (view_) view_->setBar(GenerationView::Bar::Part, int(std::uint32_t(v >> 32)), int(std::uint32_t(v)));
  // The interval runs from the end of this update to the start of the next.
  barraMostrada_ = std::chrono::steady_clock::now();
}

void TdmGeraArqXML::marcaParNoLugar() {
  parNoLugar_ = true;
  platform::stop::setStopStatus(StatusDaParada());
}

int TdmGeraArqXML::StatusDaParada() const { return parNoLugar_ || paradaAposGravar_ ? 0 : kStatusParada; }

// ---------------------------------------------------------------------------
// Status list

QString TdmGeraArqXML::TextoTamanho(qint64 bytes) {
  // Kilobytes rounded to hundredths, then written without trailing zeros.
  const qint64 centesimos = (std::max<qint64>(bytes, 0) * 100 + 512) / 1024;
  QString texto = QString::number(centesimos / 100);
  const qint64 fracao = centesimos % 100;
  if (fracao % 10 != 0)
    texto += QLatin1Char(',') + QStringLiteral("%1").arg(fracao, 2, 10, QLatin1Char('0'));
  else if (fracao != 0)
    texto += QLatin1Char(',') + QString::number(fracao / 10);
  return texto + QStringLiteral(" Kb");
}

void TdmGeraArqXML::ESCREVE_ESTATUS_XML(const QString& ARQ, const QString& CONDICAO, const WrittenFile* escrito) {
  const QString caminho = pasta_ + ARQ;
  CaminhoArquivo = caminho;
  GenerationView& w = vista();
  if (CONDICAO == QLatin1String(kStatusFilling)) {
    linhaAtual_ = w.addStatusRow(ARQ);
    pendentes_.append(linhaAtual_);
    return;
  }
  const int linha = linhaDoArquivo(ARQ);
  pendentes_.removeAll(linha);
  if (CONDICAO == QLatin1String(kStatusNothingFound)) {
    if (linha >= 0) w.setStatusImage(linha, GenerationView::ImgNadaEncontrado);
    return;
  }
  // A run's own files are not read back: the folder is not touched once the
  // pair is in place.
  const qint64 linhas = escrito ? escrito->lines : Funcoes::ContaLinhasArquivo(caminho);
  if (linhas < 1) {
    if (linha >= 0) w.setStatusImage(linha, GenerationView::ImgNadaEncontrado);
    return;
  }
  if (linha < 0) return;
  QString tamanho;
  if (escrito) {
    tamanho = TextoTamanho(escrito->bytes);
  } else {
    const QFileInfo info(caminho);
    tamanho = info.exists() ? TextoTamanho(info.size()) : QStringLiteral("1 Kb");
  }
  w.setStatusColumns(linha, {QString::number(linhas), Funcoes::FormataData(QDate::currentDate()), tamanho, caminho});
  w.setStatusImage(linha, CONDICAO.toInt());
}

// ---------------------------------------------------------------------------
// The window's checks of a typed code

std::optional<TdmGeraArqXML::EntidadeLida> TdmGeraArqXML::LeEntidade(const QString& codigo) {
  cdsA.close();
  cdsA.setCommandText(QStringLiteral("select empresa, nome, codquiran, TIPO from TABEMPRESA where empresa = ?"));
  cdsA.setParams({codigo});
  cdsA.open();
  std::optional<EntidadeLida> lida;
  if (!cdsA.eof())
    lida = EntidadeLida{cdsA.fieldByName(QStringLiteral("Nome")).asString(),
                        cdsA.fieldByName(QStringLiteral("TIPO")).asString()};
  cdsA.close();
  return lida;
}

std::optional<QString> TdmGeraArqXML::LeGrupo(const QString& codigo) {
  cdsA.close();
  cdsA.setCommandText(QStringLiteral("select GRUPO, DESCRICAO  from TABEMPGRUPO where GRUPO = ?"));
  cdsA.setParams({codigo});
  cdsA.open();
  std::optional<QString> descricao;
  if (!cdsA.eof()) descricao = cdsA.fieldByName(QStringLiteral("DESCRICAO")).asString();
  cdsA.close();
  return descricao;
}

}  // namespace app
