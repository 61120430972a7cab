#include "app/data/GenerationDataModule.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include "platform/Errors.h"
#include "platform/stop/StopRequests.h"
#include "platform/text/Funcoes.h"
#include "app/data/GenerationView.h"
#include "xmlgen/OutputFile.h"
#include "xmlgen/ReadAhead.h"

namespace app {

using xmlgen::EntityFilter;
using xmlgen::GenerationInput;
using xmlgen::ReadAhead;
using xmlgen::RunFiles;
using xmlgen::RunSnapshot;
using xmlgen::WrittenFile;
using xmlgen::PlacementError;
using xmlgen::ReadAheadOptions;
using xmlgen::waitServing;
using xmlgen::recoverFolder;
using xmlgen::runQueries;
using xmlgen::groupMembers;
using xmlgen::kStatusFilling;
using xmlgen::kStatusNothingFound;


namespace {

void processaMensagens() { QCoreApplication::processEvents(); }

// A stop request ends the run where it is: the rows already read are not
// written out (the database connections are gone already).
void paraSeSolicitado() {
  if (platform::stop::stopRequested()) throw platform::Abort();
}

}  // namespace

// ---------------------------------------------------------------------------

TdmGeraArqXML::TdmGeraArqXML(platform::db::Connection& conexao, platform::db::Dataset& qrCliente, QObject* owner)
    : QObject(owner), cdsA(conexao, QStringLiteral("cdsA")), conexao_(conexao), qrCliente_(&qrCliente) {
  init();
}

TdmGeraArqXML::TdmGeraArqXML(platform::db::Connection& conexao, QObject* owner)
    : QObject(owner), cdsA(conexao, QStringLiteral("cdsA")), conexao_(conexao),
      proprioCliente_(std::make_unique<platform::db::Dataset>(conexao, QStringLiteral("qrCliente"))) {
  init();
  proprioCliente_->setCommandText(QStringLiteral("SELECT * FROM CADCLI"));
  qrCliente_ = proprioCliente_.get();
}

void TdmGeraArqXML::init() {
  setObjectName(QStringLiteral("dmGeraArqXML"));
  lancamentoStep = [](const GenerationInput& in) { xmlgen::Gera_Lancamento(in); };
  partidaStep = [](const GenerationInput& in) { xmlgen::Gera_Partida(in); };
}

TdmGeraArqXML::~TdmGeraArqXML() = default;

void TdmGeraArqXML::setView(GenerationView* view) {
  if (view != view_) linhaAtual_ = -1;
  view_ = view;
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
  qsizetype b = 0, e = texto.size();
  while (b < e && texto[b].unicode() <= 0x20) ++b;
  while (e > b && texto[e - 1].unicode() <= 0x20) --e;
  QString pasta = texto.mid(b, e - b);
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
  // The month "12" also takes the year's closing entries.
  return GenerationInput{conexao_, pasta_, sdtMes.toInt(), filtro_, this, arquivos_, leituras_};
}

void TdmGeraArqXML::Gera_Lancamento() {
  if (lancamentoStep) lancamentoStep(entrada());
}

void TdmGeraArqXML::Gera_Partida() {
  if (partidaStep) partidaStep(entrada());
}

QString TdmGeraArqXML::textoDaFalha(std::exception_ptr falha) {
  const QString texto = platform::messageOf(falha);
  return texto.isEmpty() ? QStringLiteral("Erro desconhecido.") : texto;
}

void TdmGeraArqXML::mostraFalha(const QString& etapa, const QString& motivo) {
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
  QString texto = etapa.isEmpty() ? QStringLiteral("Erro ao gravar os arquivos na pasta ") + pasta_ + QLatin1Char(':')
                                  : QStringLiteral("Erro ao gerar o arquivo ") + etapa + QLatin1Char(':');
  texto += QLatin1Char('\n') + motivo;
  // A step that fails leaves the folder as it was. When putting the pair in
  // place fails, the reason names the file (or the record of the pair) it
  // met, and the text says what the folder holds: the earlier pair, or new
  // files beside earlier ones that the next run, or the next opening of the
  // window, completes. (Called within the run's catch: the failure is the
  // one being handled.)
  if (!etapa.isEmpty()) {
    for (const QString& nome : std::as_const(naoGravados))
      texto += QLatin1Char('\n') + QStringLiteral("O arquivo ") + nome +
               QStringLiteral(" foi gerado, mas não foi gravado na pasta: os dois arquivos são gravados juntos.");
    texto += QLatin1Char('\n') + QStringLiteral("Os arquivos anteriores da pasta foram mantidos.");
  } else if (std::exception_ptr falha = std::current_exception()) {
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
                   QStringLiteral(" novo será gravado na próxima geração ou quando esta janela for aberta de novo.");
      }
    } catch (...) {
    }
  }
  w.showFailure(texto);
}

void TdmGeraArqXML::Gera_Arq() {
  GenerationView& w = vista();
  // The two files go in place together once both are whole: the folder
  // holds the older pair or the new one, never one of each.
  RunFiles arquivos;
  arquivos_ = &arquivos;
  pendentes_.clear();
  parNoLugar_ = false;
  QString etapa;  // the file of the step that runs; empty while the pair goes in place
  try {
    w.setCaptionAlert(false);
    erro = false;
    // A pair left half in place by a program stopped before is completed,
    // and temporary files nobody writes go, before anything else.
    recoverFolder(pasta_);
    w.setBar(GenerationView::Bar::All, 2, 0);
    etapa = QStringLiteral("Lancamento.xml");
    // Both files are read from one state of the database.
    RunSnapshot leitura(conexao_);
    // While the run waits for a query's rows the window serves its events,
    // as it does after every row written. Leaving the run early (a failure,
    // a stop request) cancels the query being read.
    ReadAheadOptions comoLer;
    comoLer.whileWaiting = [this] { waiting(); };
    ReadAhead leituras(conexao_, runQueries(sdtMes.toInt(), filtro_), std::move(comoLer));
    leituras_ = &leituras;
    Gera_Lancamento();
    w.setBar(GenerationView::Bar::All, 2, 1);
    etapa = QStringLiteral("Partida.xml");
    Gera_Partida();
    // A stop request that came while the last rows were saved ends the run
    // here, with the older pair.
    paraSeSolicitado();
    waitServing([&] { leitura.end(); }, [this] { waiting(); });
    etapa.clear();
    // The pair goes in place, and the stop status says so right after its
    // renames, before a stop request the program could not answer in time
    // ends the process. From then on the folder holds the new pair: a stop
    // request no longer ends the run, which fills its status rows and ends
    // well.
    arquivos.putInPlace(this, [this] { marcaParNoLugar(); });
    w.setBar(GenerationView::Bar::All, 2, 2);
  } catch (...) {
    // The run ends here; the caption tells where, the "Erros" page why, and
    // the failure goes no further.
    const QString motivo = textoDaFalha(std::current_exception());
    w.setCaptionAlert(true);
    // A run that fails before showing a caption of its own still shows the
    // previous failure's: the alert is not said twice.
    const QString alerta = QStringLiteral("ATENÇÃO: OCORREU ERRO AO GERAR O ARQUIVO: ");
    const QString legenda = w.caption();
    w.setCaption(legenda.startsWith(alerta) ? legenda : alerta + legenda);
    mostraFalha(etapa, motivo);
    processaMensagens();
    erro = true;
  }
  arquivos_ = nullptr;
  leituras_ = nullptr;
  pendentes_.clear();
  if (!erro) {
    w.setBar(GenerationView::Bar::Part, 0, 0);
    w.setBar(GenerationView::Bar::All, 0, 0);
    w.setCaption(QStringLiteral("ARQUIVOS GERADOS."));
    processaMensagens();
  }
  if (parNoLugar_ && platform::stop::stopRequested()) paradaAposGravar_ = true;
  parNoLugar_ = false;
  platform::stop::setStopStatus(StatusDaParada());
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
    processaMensagens();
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

void TdmGeraArqXML::fileStatus(const QString& name, const QString& code, const QString&) {
  // A run reports its files' results only once both are in place.
  if (arquivos_ && code != QLatin1String(kStatusFilling)) marcaParNoLugar();
  ESCREVE_ESTATUS_XML(name, code);
}

void TdmGeraArqXML::filePlaced(const QString& name, const QString& code, const QString&, const WrittenFile& written) {
  if (arquivos_) marcaParNoLugar();
  ESCREVE_ESTATUS_XML(name, code, &written);
}

void TdmGeraArqXML::caption(const QString& text) {
  vista().setCaption(text);
  processaMensagens();
}

void TdmGeraArqXML::waiting() { processaMensagens(); }

void TdmGeraArqXML::partStarted(int rows) {
  vista().setBar(GenerationView::Bar::Part, rows, 0);
  paraSeSolicitado();
}

void TdmGeraArqXML::rowWritten(int done, int rows) {
  vista().setBar(GenerationView::Bar::Part, rows, done);
  processaMensagens();
  paraSeSolicitado();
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
