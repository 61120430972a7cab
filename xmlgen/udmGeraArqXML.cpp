/*
 * Checks the generation window's inputs, runs the two generation steps and reports their progress
 * back into that window. TEM_ERRO must pass first: it leaves the month in sdtMes, the folder in
 * pasta_ and the chosen entities in the global FiltroEntidade, which entrada packs into the
 * GenerationInput that Gera_Arq hands to lancamentoStep and then partidaStep. While a step runs it
 * calls fileStatus, caption, partStarted and rowWritten, which update the status list, label and
 * gauges; the last two throw Abort on a stop request, and Gera_Arq catches every exception to show
 * the failure. A global instance lives in dmGeraArqXML.
 */
#include "xmlgen/udmGeraArqXML.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QTreeWidget>

#include "app/BaseDados.h"
#include "app/Funcoes.h"
#include "app/uAppException.h"
#include "platform/config/IniFile.h"
#include "platform/Errors.h"
#include "platform/ui/Messages.h"
#include "xmlgen/UGeraArquivoXML.h"

namespace xmlgen {

// Set by CriaDmGeraArqXML and dmGeraArq; the destructor clears it only while it still points at
// the instance being destroyed.
TdmGeraArqXML* dmGeraArqXML = nullptr;
// No run has passed its checks yet: nothing is selected.
EntityFilter FiltroEntidade = EntityFilter::members({});
// TEM_ERRO sets it to the output folder with a trailing slash, each status call replaces it with
// that folder plus a file name, and AbreArquivo opens whatever it holds at that moment.
QString CaminhoArquivo;

namespace {

void aviso(const QString& texto) {
  platform::ui::showMessage(QStringLiteral("Atenção"), texto, platform::ui::MsgIcon::Information);
}

void processaMensagens() { QCoreApplication::processEvents(); }

// A stop request ends the run where it is: the rows already read are not
// written out (the database connections are gone already).
void paraSeSolicitado() {
  // Abort reaches the catch-all in Gera_Arq, which marks the run as failed.
  if (platform::db::stopRequested()) throw platform::Abort();
}

void corDoTexto(QLabel* label, const QColor& cor) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, cor);
  label->setPalette(pal);
}

// The default constructor takes its connection and client dataset from here, so it throws when the
// main data module does not exist yet.
app::Tdm& principal() {
  if (!app::BaseDados::dm) throw platform::Error(QStringLiteral("O módulo de dados principal não foi criado."));
  return *app::BaseDados::dm;
}

}  // namespace

// ---------------------------------------------------------------------------

TdmGeraArqXML::TdmGeraArqXML(QObject* owner)
    : QObject(owner), cdsA(principal().Conexao, QStringLiteral("cdsA")), conexao_(principal().Conexao),
      qrCliente_(&principal().qrCliente) {
  init();
}

// Needs no main data module: it uses the given connection and owns its own client dataset.
TdmGeraArqXML::TdmGeraArqXML(platform::db::Connection& conexao, QObject* owner)
    : QObject(owner), cdsA(conexao, QStringLiteral("cdsA")), conexao_(conexao),
      proprioCliente_(std::make_unique<platform::db::Dataset>(conexao, QStringLiteral("qrCliente"))) {
  init();
  proprioCliente_->setCommandText(QStringLiteral("SELECT * FROM CADCLI"));
  qrCliente_ = proprioCliente_.get();
}

void TdmGeraArqXML::init() {
  setObjectName(QStringLiteral("dmGeraArqXML"));
  // The steps are replaceable members; Gera_Lancamento and Gera_Partida do nothing while a step is
  // empty.
  lancamentoStep = [](const GenerationInput& in) { xmlgen::Gera_Lancamento(in); };
  partidaStep = [](const GenerationInput& in) { xmlgen::Gera_Partida(in); };
}

TdmGeraArqXML::~TdmGeraArqXML() {
  if (dmGeraArqXML == this) dmGeraArqXML = nullptr;
}

QObject* CriaDmGeraArqXML(QObject* owner) {
  dmGeraArqXML = new TdmGeraArqXML(owner);
  return dmGeraArqXML;
}

TdmGeraArqXML& dmGeraArq() {
  if (!dmGeraArqXML) dmGeraArqXML = new TdmGeraArqXML(QCoreApplication::instance());
  return *dmGeraArqXML;
}

TfrmGeraArquivoXML& TdmGeraArqXML::janela() {
  if (!frmGeraArquivoXML) throw platform::Error(QStringLiteral("A janela de geração de arquivos não está aberta."));
  return *frmGeraArquivoXML;
}

QTreeWidgetItem* TdmGeraArqXML::itemAtual() {
  if (!itemAtual_ || !frmGeraArquivoXML) return nullptr;
  // The item belongs to the open window's list (a closed window took its
  // items with it).
  if (frmGeraArquivoXML->lstStatus->indexOfTopLevelItem(itemAtual_) < 0) return nullptr;
  return itemAtual_;
}

QString TdmGeraArqXML::exercicio() {
  // Closing first makes open run the query again, so the year is read fresh from mexer on every
  // call.
  qrCliente_->close();
  qrCliente_->open();
  return qrCliente_->fieldByName(QStringLiteral("mexer")).asString();
}

// Trims first, so ' 0123 ' passes while '-5', '1.0' and any ten-digit code fail; nine digits reach
// at most 999999999, under the 32-bit integer limit.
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

bool TdmGeraArqXML::TEM_ERRO() {
  TfrmGeraArquivoXML& w = janela();
  // A run covers only what this check finds.
  FiltroEntidade = EntityFilter::members({});
  bool falhou = false;

  const QString ano = exercicio();
  if (ano.size() != 4) {
    aviso(QStringLiteral("O Exercício (") + ano + QStringLiteral(") não é Válido!"));
    falhou = true;
  }

  if (w.cboMes->currentIndex() < 0) {
    aviso(QStringLiteral("Informe o Mês de Referência !"));
    w.cboMes->setFocus();
    falhou = true;
  }

  // Index 1 means group mode, read from edgrupo; any other index checks a single entity code from
  // edEmpresa.
  const bool porGrupo = w.cbGeraTalmoPor->currentIndex() == 1;
  QLineEdit* edCodigo = porGrupo ? w.edgrupo : w.edEmpresa;
  const QString codigo = edCodigo->text();
  if (codigo.isEmpty()) {
    aviso(porGrupo ? QStringLiteral("Informe o Grupo de Entidade Contábil!") : QStringLiteral("Informe a Entidade Contábil!"));
    edCodigo->setFocus();
    falhou = true;
  } else if (!CodigoValido(codigo)) {
    // The edit keeps no focus here: leaving it for the errors page would
    // run its own check and repeat the message.
    aviso(porGrupo ? MensagemGrupoInvalido(codigo) : MensagemEntidadeInvalida(codigo));
    falhou = true;
  }

  const QString texto = w.edCaminho->text();
  // One trailing slash is dropped without trimming, otherwise the text is trimmed: 'C:/saida/'
  // gives 'C:/saida' and ' /tmp ' gives '/tmp'.
  CaminhoArquivo = texto.endsWith(QLatin1Char('/')) ? texto.left(texto.size() - 1) : texto.trimmed();
  if (CaminhoArquivo.isEmpty() || !QFileInfo(CaminhoArquivo).isDir()) {
    aviso(QStringLiteral("Diretório não encontrado ou inacessível!"));
    w.edCaminho->setFocus();
    falhou = true;
  }
  // The slash is added even after a failed folder check, so pasta_ always ends in '/' for the file
  // names appended later.
  CaminhoArquivo += QLatin1Char('/');
  pasta_ = CaminhoArquivo;

  // All input checks run before this return, so the user sees every message at once; the database
  // lookups below run only when all passed.
  if (falhou) return true;

  // The first two characters of the chosen month, such as '03', become the number 3 in entrada.
  sdtMes = w.cboMes->currentText().left(2);
  const QString codigoLimpo = codigo.trimmed();
  if (porGrupo) {
    EntityFilter grupo = MONTA_FILTRO_GRUPO(codigoLimpo);
    // An empty group counts as a failure and leaves FiltroEntidade with no members.
    if (grupo.codes.isEmpty()) {
      aviso(QStringLiteral("Nenhuma Empresa foi Encontrada Nesse Grupo(\"Consolidado\") !"));
      return true;
    }
    FiltroEntidade = std::move(grupo);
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
    FiltroEntidade = EntityFilter::entity(codigoLimpo);
  }
  return false;
}

// Collects each EMPRESA of the group, trimmed, in query order; duplicates are kept and cdsA is
// closed afterwards.
EntityFilter TdmGeraArqXML::MONTA_FILTRO_GRUPO(const QString& GRUPO) {
  cdsA.close();
  cdsA.setCommandText(QStringLiteral("select EMPRESA from TABEMPREL WHERE GRUPO = ?"));
  cdsA.setParams({GRUPO});
  cdsA.open();
  QStringList membros;
  for (cdsA.first(); !cdsA.eof(); cdsA.next())
    membros << cdsA.fieldByName(QStringLiteral("EMPRESA")).asString().trimmed();
  cdsA.close();
  return EntityFilter::members(membros);
}

// ---------------------------------------------------------------------------
// Run

GenerationInput TdmGeraArqXML::entrada() {
  // The month "12" also takes the year's closing entries.
  return GenerationInput{conexao_, pasta_, sdtMes.toInt(), FiltroEntidade, this};
}

void TdmGeraArqXML::Gera_Lancamento() {
  if (lancamentoStep) lancamentoStep(entrada());
}

void TdmGeraArqXML::Gera_Partida() {
  if (partidaStep) partidaStep(entrada());
}

void TdmGeraArqXML::Gera_Arq() {
  TfrmGeraArquivoXML& w = janela();
  try {
    corDoTexto(w.lblArq, QColor(0, 0, 255));
    erro = false;
    // The overall gauge counts two parts: one after lancamentoStep, two after partidaStep.
    w.GTodos->setTotalParts(2);
    w.GTodos->setPartsComplete(0);
    Gera_Lancamento();
    w.GTodos->setPartsComplete(1);
    Gera_Partida();
    w.GTodos->setPartsComplete(2);
  } catch (...) {
    // The run ends here; the caption tells where, and the failure goes no
    // further.
    corDoTexto(w.lblArq, QColor(255, 0, 0));
    // The label's text at the moment of failure stays after the warning prefix, showing which file
    // was being written.
    w.lblArq->setText(QStringLiteral("ATENÇÃO: OCORREU ERRO AO GERAR O ARQUIVO: ") + w.lblArq->text());
    processaMensagens();
    erro = true;
  }
  if (!erro) {
    w.GParte->setTotalParts(0);
    w.GTodos->setTotalParts(0);
    w.lblArq->setText(QStringLiteral("ARQUIVOS GERADOS."));
    processaMensagens();
  }
}

// ---------------------------------------------------------------------------
// Status list

QString TdmGeraArqXML::TextoTamanho(qint64 bytes) {
  // Kilobytes rounded to hundredths, then written without trailing zeros.
  const qint64 centesimos = (std::max<qint64>(bytes, 0) * 100 + 512) / 1024;
  QString texto = QString::number(centesimos / 100);
  const qint64 fracao = centesimos % 100;
  // 1536 bytes gives (153600 + 512) / 1024 = 150 hundredths, written '1,5 Kb'; 1000 bytes gives
  // 98, written '0,98 Kb'; 1024 gives 100, written '1 Kb'; negative sizes count as zero.
  if (fracao % 10 != 0)
    texto += QLatin1Char(',') + QStringLiteral("%1").arg(fracao, 2, 10, QLatin1Char('0'));
  else if (fracao != 0)
    texto += QLatin1Char(',') + QString::number(fracao / 10);
  return texto + QStringLiteral(" Kb");
}

// The filling code adds a list row and makes it current; every other code updates the row made by
// the last filling call.
void TdmGeraArqXML::ESCREVE_ESTATUS_XML(const QString& ARQ, const QString& CONDICAO) {
  CaminhoArquivo = pasta_ + ARQ;
  TfrmGeraArquivoXML& w = janela();
  if (CONDICAO == QLatin1String(kStatusFilling)) {
    auto* item = new QTreeWidgetItem(w.lstStatus, QStringList{ARQ});
    w.setStateImage(item, TfrmGeraArquivoXML::ImgPreenchendo);
    itemAtual_ = item;
    w.lstStatus->scrollToItem(item);
    processaMensagens();
    w.lstStatus->setFocus();
    return;
  }
  QTreeWidgetItem* item = itemAtual();
  if (CONDICAO == QLatin1String(kStatusNothingFound)) {
    w.setStateImage(item, TfrmGeraArquivoXML::ImgNadaEncontrado);
    return;
  }
  const int linhas = Funcoes::ContaLinhasArquivo(CaminhoArquivo);
  // A file with no lines shows as nothing found, whatever code was passed.
  if (linhas < 1) {
    w.setStateImage(item, TfrmGeraArquivoXML::ImgNadaEncontrado);
    return;
  }
  if (!item) return;
  const QFileInfo info(CaminhoArquivo);
  item->setText(1, QString::number(linhas));
  item->setText(2, Funcoes::FormataData(QDate::currentDate()));
  // A file that does not exist shows '1 Kb' in the size column.
  item->setText(3, info.exists() ? TextoTamanho(info.size()) : QStringLiteral("1 Kb"));
  item->setText(4, CaminhoArquivo);
  // Any other code is taken as the image index itself; a non-numeric code gives 0.
  w.setStateImage(item, CONDICAO.toInt());
}

void TdmGeraArqXML::fileStatus(const QString& name, const QString& code, const QString&) {
  ESCREVE_ESTATUS_XML(name, code);
}

void TdmGeraArqXML::caption(const QString& text) {
  janela().lblArq->setText(text);
  processaMensagens();
}

void TdmGeraArqXML::partStarted(int rows) {
  TfrmGeraArquivoXML& w = janela();
  // The part gauge restarts at zero with the step's row count as its total, and a stop request is
  // checked here as well as after each row.
  w.GParte->setTotalParts(rows);
  w.GParte->setPartsComplete(0);
  w.update();
  paraSeSolicitado();
}

void TdmGeraArqXML::rowWritten(int done, int) {
  janela().GParte->setPartsComplete(done);
  processaMensagens();
  paraSeSolicitado();
}

// ---------------------------------------------------------------------------
// Operations the run does not use

void TdmGeraArqXML::AbreArquivo() {
  situacaoArquivo_ = QStringLiteral("1");
  // Any existing file is removed and the new one truncated; if opening fails it throws InOutError
  // with the path and Qt's error text.
  if (QFile::exists(CaminhoArquivo)) QFile::remove(CaminhoArquivo);
  arquivoTexto_.close();
  arquivoTexto_.setFileName(CaminhoArquivo);
  if (!arquivoTexto_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    throw platform::InOutError(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                                   .arg(CaminhoArquivo, arquivoTexto_.errorString()));
}

// Answers [failed, message, path]; the path becomes the system folder for 'D' plus 'TALMO/',
// created if missing, and stays unchanged when Velq.ini is not found.
QVariantList TdmGeraArqXML::RetornaCaminhoArquivo() {
  bool falhou = false;
  QString mensagem;
  const QString pasta = app::LocalizaArquivoIni(QStringLiteral("VELQ.INI"));
  const QString ini = platform::config::findFileNoCase(pasta, QStringLiteral("Velq.ini"));
  if (QFileInfo::exists(ini)) {
    const platform::config::IniFile arquivoIni(ini);
    CaminhoArquivo = app::RetornaCaminhoSistema(QStringLiteral("D")) + QStringLiteral("TALMO/");
    if (!QDir(CaminhoArquivo).exists() && !QDir().mkpath(CaminhoArquivo)) {
      falhou = true;
      mensagem = QStringLiteral("Não é possível criar o diretório: ") + CaminhoArquivo;
    }
  } else {
    falhou = true;
    mensagem = QStringLiteral("Arquivo : ") + pasta + QStringLiteral("Velq.ini, não existe");
  }
  return QVariantList{falhou, mensagem, CaminhoArquivo};
}

// Removes each listed file that exists, skips the rest, and always answers false.
bool TdmGeraArqXML::APAGAXML(const QStringList& FileList) {
  for (const QString& arquivo : FileList)
    if (QFile::exists(arquivo)) QFile::remove(arquivo);
  return false;
}

}  // namespace xmlgen
