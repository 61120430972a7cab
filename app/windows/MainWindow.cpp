#include "app/windows/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "app/data/MainDataModule.h"
#include "app/ui/DbControls.h"
#include "app/windows/ConfigWindow.h"
#include "app/windows/GenerationWindow.h"
#include "app/startup/ExceptionHandler.h"
#include "app/startup/ConfigLocator.h"
#include "app/data/ConfigDataModule.h"
#include "controls/style/Restyler.h"
#include "platform/Errors.h"
#include "platform/config/IniFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/text/Formats.h"
#include "platform/ui/Messages.h"
#include "controls/focus/FocusHighlighter.h"

#ifndef TCERA_VERSION
#define TCERA_VERSION "0.0.0.0"
#endif

namespace app {

namespace {

const QColor kTeal(0, 128, 128);
const QColor kCorBarra(64, 128, 128);
const QColor kCorPainel(236, 233, 216);

QFrame* painelCor(QWidget* parent, const char* nome, const QColor& cor) {
  auto* p = new QFrame(parent);
  p->setObjectName(QString::fromLatin1(nome));
  p->setAutoFillBackground(true);
  QPalette pal = p->palette();
  pal.setColor(QPalette::Window, cor);
  p->setPalette(pal);
  return p;
}

// The MDI client area keeps Esc to itself: a key a child window leaves
// unhandled never reaches the main window (where Esc ends the program).
class AreaMdi : public QMdiArea {
 public:
  using QMdiArea::QMdiArea;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      e->accept();
      return;
    }
    QMdiArea::keyPressEvent(e);
  }
};

// A child window's frame. Its title bar's buttons act on the control the
// pointer was last seen over, which it learns from the pointer's moves and
// forgets when the pointer leaves it: a message box over the window makes
// it leave, and after one answered with a key the pointer has not moved, so
// the next click on its X did nothing. A press tells the frame where the
// pointer is first.
class SubJanela : public QMdiSubWindow {
 public:
  using QMdiSubWindow::QMdiSubWindow;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) {
      QMouseEvent aqui(QEvent::MouseMove, e->position(), e->scenePosition(), e->globalPosition(), Qt::NoButton,
                       Qt::NoButton, e->modifiers(), e->pointingDevice());
      QMdiSubWindow::mouseMoveEvent(&aqui);
    }
    QMdiSubWindow::mousePressEvent(e);
  }
};

// The side bar's and the banner's flat speed buttons: a white caption on the
// bar's own colours in every state. Under the mouse only a thin raised edge
// shows, pressed a sunken one; a disabled button's caption turns grey.
QString botaoRapidoEstilo(const QString& extra) {
  return QStringLiteral(
             "QToolButton { color: white; font-family: Tahoma; background: transparent;"
             " border: 1px solid transparent; %1 }"
             "QToolButton:hover { border-color: rgba(255, 255, 255, 150) rgba(0, 0, 0, 150) rgba(0, 0, 0, 150)"
             " rgba(255, 255, 255, 150); }"
             "QToolButton:pressed { border-color: rgba(0, 0, 0, 150) rgba(255, 255, 255, 150)"
             " rgba(255, 255, 255, 150) rgba(0, 0, 0, 150); }"
             "QToolButton:disabled { color: rgb(200, 200, 200); border-color: transparent; }")
      .arg(extra);
}

QToolButton* botaoRapido(QWidget* parent, const char* nome, const QString& texto, int altura) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(nome));
  b->setText(texto);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedHeight(altura);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  b->setStyleSheet(botaoRapidoEstilo(QStringLiteral("text-align: left; padding-left: 5px;")));
  return b;
}

QString dataHora(const QDateTime& quando) {
  QString texto = platform::text::formatDate(quando.date());
  if (quando.time() != QTime(0, 0)) texto += QLatin1Char(' ') + quando.toString(QStringLiteral("hh:mm:ss"));
  return texto;
}

}  // namespace

QString RetornaVersaoArquivo() {
  QStringList partes = QString::fromLatin1(TCERA_VERSION).split(QLatin1Char('.'), Qt::SkipEmptyParts);
  while (partes.size() < 4) partes << QStringLiteral("0");
  while (partes.size() > 4) partes.removeLast();
  for (QString& p : partes) p = QString::number(p.toUInt());
  return partes.join(QLatin1Char('.'));
}


namespace {

// The banner: the module's name over a teal-to-black band, drawn here so that
// the program carries no picture files.
QPixmap banner() {
  QPixmap pix(880, 71);
  QPainter p(&pix);
  QLinearGradient band(0, 0, pix.width(), 0);
  band.setColorAt(0, QColor(0, 127, 128));
  band.setColorAt(1, Qt::black);
  p.fillRect(pix.rect(), band);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::white);
  QFont title(QStringLiteral("Tahoma"));
  title.setPixelSize(26);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(18, 6, 860, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TCE-RA"));
  QFont sub(QStringLiteral("Tahoma"));
  sub.setPixelSize(13);
  p.setFont(sub);
  p.setPen(QColor(200, 230, 230));
  p.drawText(QRect(20, 40, 860, 22), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Lançamentos e partidas do mês para o Tribunal de Contas"));
  return pix;
}

}  // namespace

namespace {
Tdm& principal(const ModulosDasJanelas& modulos) {
  if (!modulos.dm) throw platform::Error(QStringLiteral("O módulo de dados principal não foi criado."));
  return *modulos.dm;
}
TFrmPrincipalRA2018::Ambiente comModulos(TFrmPrincipalRA2018::Ambiente ambiente, const ModulosDasJanelas& modulos) {
  ambiente.modulos = modulos;
  return ambiente;
}
}  // namespace

TFrmPrincipalRA2018::TFrmPrincipalRA2018(const ModulosDasJanelas& modulos, Ambiente ambiente, QWidget* parent)
    : TFrmPrincipalRA2018(principal(modulos).Conexao, principal(modulos).qrCliente,
                          comModulos(std::move(ambiente), modulos), parent) {}

TFrmPrincipalRA2018::TFrmPrincipalRA2018(platform::db::Connection& conexao, platform::db::Dataset& qrCliente,
                                         Ambiente ambiente, QWidget* parent)
    : QMainWindow(parent), conexao_(conexao), qrCliente_(qrCliente), ambiente_(std::move(ambiente)) {
  setObjectName(QStringLiteral("FrmPrincipalRA2018"));
  monta();
  FormCreate();
}

TFrmPrincipalRA2018::~TFrmPrincipalRA2018() {
  // Child windows go first, while the connection is still there.
  for (QMdiSubWindow* s : mdiArea_->subWindowList()) delete s;
  conexao_.close();
}

void TFrmPrincipalRA2018::monta() {
  setWindowTitle(QStringLiteral("Tribunal de Contas do Estado do Vumi"));
  QFont fonte(QStringLiteral("MS Sans Serif"));
  fonte.setPixelSize(11);
  setFont(fonte);
  // Its own size, but never more than the screen has (a desktop without a
  // window manager does not maximise it).
  QSize tamanho(1044, 721);
  if (const QScreen* tela = screen()) tamanho = tamanho.boundedTo(tela->availableGeometry().size());
  resize(tamanho);
  setWindowState(Qt::WindowMaximized);

  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  // Banner.
  painel2 = painelCor(central, "painel2", kTeal);
  painel2->setFixedHeight(71);
  auto* topo = new QHBoxLayout(painel2);
  topo->setContentsMargins(0, 0, 0, 0);
  topo->setSpacing(0);
  Panel14 = painelCor(painel2, "Panel14", Qt::black);
  auto* image1 = new QLabel(Panel14);
  image1->setObjectName(QStringLiteral("Image1"));
  image1->setPixmap(banner());
  image1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  auto* bannerLayout = new QHBoxLayout(Panel14);
  bannerLayout->setContentsMargins(0, 0, 0, 0);
  bannerLayout->addWidget(image1);
  Panel15 = painelCor(painel2, "Panel15", Qt::black);
  Panel15->setFixedWidth(108);
  Panel13 = painelCor(painel2, "Panel13", Qt::black);
  Panel13->setFixedWidth(43);
  spSair = new QToolButton(Panel13);
  spSair->setObjectName(QStringLiteral("spSair"));
  setTag(spSair, 99);
  spSair->setText(QStringLiteral("Sair"));
  spSair->setAutoRaise(true);
  spSair->setCursor(Qt::PointingHandCursor);
  spSair->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  spSair->setStyleSheet(botaoRapidoEstilo(QStringLiteral("font-weight: bold;")));
  auto* sairLayout = new QVBoxLayout(Panel13);
  sairLayout->setContentsMargins(0, 2, 2, 0);
  sairLayout->addWidget(spSair, 0, Qt::AlignTop | Qt::AlignRight);
  topo->addWidget(Panel14, 1);
  topo->addWidget(Panel15);
  topo->addWidget(Panel13);
  v->addWidget(painel2);

  // Side bar, side panels and the client area.
  auto* corpo = new QHBoxLayout;
  corpo->setContentsMargins(0, 0, 0, 0);
  corpo->setSpacing(0);
  Barra = painelCor(central, "Barra", kCorBarra);
  Barra->setFixedWidth(193);
  auto* barraLayout = new QVBoxLayout(Barra);
  barraLayout->setContentsMargins(0, 0, 0, 0);
  barraLayout->setSpacing(0);
  RzGroupBar1 = new QFrame(Barra);
  RzGroupBar1->setObjectName(QStringLiteral("RzGroupBar1"));
  setTag(RzGroupBar1, 99);
  RzGroupBar1->setStyleSheet(QStringLiteral(
      "#RzGroupBar1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(0, 127, 128), stop:1 black); }"));
  auto* grupo = new QVBoxLayout(RzGroupBar1);
  grupo->setContentsMargins(8, 8, 8, 8);
  grupo->setSpacing(0);
  RzGroup1 = new QLabel(QStringLiteral("TCE-RA"), RzGroupBar1);
  RzGroup1->setObjectName(QStringLiteral("RzGroup1"));
  setTag(RzGroup1, 99);
  RzGroup1->setStyleSheet(QStringLiteral(
      "QLabel { color: olive; font-family: Tahoma; font-weight: bold; padding: 4px;"
      " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 white, stop:1 teal); }"));
  btnGerar = botaoRapido(RzGroupBar1, "btnGerar", QStringLiteral("Gerar TXT"), 42);
  btnConfig = botaoRapido(RzGroupBar1, "btnConfig", QStringLiteral("Configurações"), 38);
  grupo->addWidget(RzGroup1);
  grupo->addWidget(btnGerar);
  grupo->addWidget(btnConfig);
  grupo->addStretch();
  Panel1 = painelCor(Barra, "Panel1", Qt::black);
  Panel1->setFixedHeight(78);
  auto* info = new QVBoxLayout(Panel1);
  auto* image2 = new QLabel(Panel1);
  image2->setObjectName(QStringLiteral("Image2"));
  image2->setFixedSize(32, 32);
  info->addWidget(image2);
  for (const QString& t : {QStringLiteral("VELQ - Módulo TCE-RA"), QStringLiteral("Arquivos XML do Tribunal")}) {
    auto* l = new QLabel(t, Panel1);
    l->setStyleSheet(QStringLiteral("QLabel { color: white; font-family: Tahoma; }"));
    info->addWidget(l);
  }
  barraLayout->addWidget(RzGroupBar1, 1);
  barraLayout->addWidget(Panel1);

  PLeft = painelCor(central, "PLeft", kCorPainel);
  PLeft->setFixedWidth(9);
  PCenter = painelCor(central, "PCenter", kCorPainel);
  PRight = painelCor(central, "PRight", kCorPainel);
  PRight->setFixedWidth(9);
  mdiArea_ = new AreaMdi(central);
  mdiArea_->setObjectName(QStringLiteral("mdiArea"));
  mdiArea_->setVisible(false);
  corpo->addWidget(Barra);
  corpo->addWidget(PLeft);
  corpo->addWidget(PCenter, 1);
  corpo->addWidget(mdiArea_, 1);
  corpo->addWidget(PRight);
  v->addLayout(corpo, 1);
  setCentralWidget(central);

  // EvXPStyle1: restyles every window of the program; controls tagged 99 keep their own look.
  controls::style::TEvXPStyle::Create(this)->setSkipTag(99);

  // Status bar: year, client, version, user.
  const int larguras[4] = {108, 360, 110, 40};
  for (int i = 0; i < 4; ++i) {
    StatusPanel[i] = new QLabel(this);
    StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    StatusPanel[i]->setAlignment(Qt::AlignCenter);
    StatusPanel[i]->setMinimumWidth(larguras[i]);
    statusBar()->addWidget(StatusPanel[i]);
  }
  StatusPanel[3]->setText(QStringLiteral("Usuário"));

  // EvFocusColor1: the focused edit, combo or list of every window turns light green; Tag 99 is left alone.
  EvFocusColor1 = new controls::focus::TEvFocusColor(this);
  EvFocusColor1->setColor(QColor(192, 220, 192));
  EvFocusColor1->setChangeFont(false);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(11);
  EvFocusColor1->setFont(tahoma);
  EvFocusColor1->setSkipTag(99);

  connect(spSair, &QToolButton::clicked, this, &TFrmPrincipalRA2018::spSairClick);
  connect(btnGerar, &QToolButton::clicked, this, &TFrmPrincipalRA2018::btnGerarClick);
  connect(btnConfig, &QToolButton::clicked, this, &TFrmPrincipalRA2018::btnConfigClick);
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { FormPaint(); });
}

QString TFrmPrincipalRA2018::statusPanelText(int panel) const {
  return panel >= 0 && panel < 4 ? StatusPanel[panel]->text() : QString();
}

int TFrmPrincipalRA2018::larguraLateral(int larguraJanela) {
  const int excesso = larguraJanela - 1024;
  return excesso <= 0 ? 0 : (excesso + 1) / 2;
}

void TFrmPrincipalRA2018::FormCreate() {
  const QString pasta = ambiente_.pastaPrograma.isEmpty() ? PastaExecutavel() : ambiente_.pastaPrograma;
  const QString programa = platform::config::findFileNoCase(pasta, QStringLiteral("tcera2018.exe"));
  if (QFileInfo::exists(programa))
    setWindowTitle(QStringLiteral("VELQ 8.0 - MODULO TCE-RA - Atualizado dia ") +
                   dataHora(QFileInfo(programa).lastModified()) + QStringLiteral("   ") + QStringLiteral("Versão : ") +
                   RetornaVersaoArquivo());
  StatusPanel[2]->setText(QStringLiteral("Versão : ") + RetornaVersaoArquivo());
  const QStringList argumentos = ambiente_.argumentos ? *ambiente_.argumentos : QCoreApplication::arguments();
  StatusPanel[3]->setText(QStringLiteral("Usuário: ") + argumentos.value(2));
  if (QScreen* tela = QGuiApplication::primaryScreen(); tela && tela->geometry().width() == 800)
    setWindowState(windowState() | Qt::WindowMaximized);
  update();
}

void TFrmPrincipalRA2018::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (!mostrada_) {
    mostrada_ = true;
    try {
      FormShow();
    } catch (...) {
      // The panels keep what they had.
      TrataExcecaoAplicacao(this, std::current_exception());
    }
  }
  FormPaint();
}

void TFrmPrincipalRA2018::FormShow() {
  if (!qrCliente_.active()) qrCliente_.open();
  qrCliente_.first();
  anoExercicio_ = qrCliente_.fieldByName(QStringLiteral("mexer")).asString().trimmed();
  StatusPanel[1]->setText(qrCliente_.fieldByName(QStringLiteral("clnt1")).asString().trimmed());
  StatusPanel[0]->setText(anoExercicio_);
  qrCliente_.close();
}

void TFrmPrincipalRA2018::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  FormResize();
}

void TFrmPrincipalRA2018::FormResize() {
  const int lateral = larguraLateral(width());
  PLeft->setFixedWidth(lateral);
  PRight->setFixedWidth(lateral);
}

QMdiSubWindow* TFrmPrincipalRA2018::filhaAberta() const {
  if (QMdiSubWindow* s = mdiArea_->currentSubWindow(); s && !s->isHidden()) return s;
  const QList<QMdiSubWindow*> lista = mdiArea_->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto it = lista.rbegin(); it != lista.rend(); ++it)
    if (!(*it)->isHidden()) return *it;
  return nullptr;
}

void TFrmPrincipalRA2018::FormPaint() {
  const bool semFilha = filhaAtiva() == nullptr;
  PCenter->setVisible(semFilha);
  mdiArea_->setVisible(!semFilha);
}

void TFrmPrincipalRA2018::closeEvent(QCloseEvent* e) {
  // The program ends only when its child window agrees to close; a
  // generation window whose run is given up ends it at the run's end.
  for (QMdiSubWindow* s : mdiArea_->subWindowList())
    if (!s->isHidden() && !fechaSubjanela(s, TfrmGeraArquivoXML::Seguimento::Programa)) {
      e->ignore();
      return;
    }
  QMainWindow::closeEvent(e);
}

void TFrmPrincipalRA2018::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    FormKeyPress(QChar(27));
    return;
  }
  QMainWindow::keyPressEvent(e);
}

void TFrmPrincipalRA2018::FormKeyPress(QChar key) {
  if (key == QChar(27)) close();
}

bool TFrmPrincipalRA2018::fechaSubjanela(QMdiSubWindow* sub, TfrmGeraArquivoXML::Seguimento seguimento) {
  if (auto* geracao = qobject_cast<TfrmGeraArquivoXML*>(sub->widget())) return geracao->fechaPara(seguimento);
  return sub->close();
}

bool TFrmPrincipalRA2018::fechaFilha(TfrmGeraArquivoXML::Seguimento seguimento) {
  QPointer<QMdiSubWindow> filha = filhaAberta();
  if (!filha) return true;
  // A child that refuses to close (a generation run in progress) stays, and
  // nothing else opens now; one whose run is given up closes at the run's
  // end, and what was asked for follows then.
  if (!fechaSubjanela(filha, seguimento)) return false;
  delete filha.data();
  FormPaint();
  return true;
}

void TFrmPrincipalRA2018::segue(TfrmGeraArquivoXML::Seguimento seguimento) {
  // Off the screen, the program is ending (a stop request): nothing opens.
  if (!isVisible()) return;
  try {
    switch (seguimento) {
      case TfrmGeraArquivoXML::Seguimento::Programa: close(); break;
      case TfrmGeraArquivoXML::Seguimento::NovaGeracao: btnGerarClick(); break;
      case TfrmGeraArquivoXML::Seguimento::Configuracoes: btnConfigClick(); break;
      case TfrmGeraArquivoXML::Seguimento::Janela: break;
    }
  } catch (...) {
    TrataExcecaoAplicacao(this, std::current_exception());
  }
}

void TFrmPrincipalRA2018::abreFilha(QWidget* janela) {
  setUpdatesEnabled(false);
  auto* sub = new SubJanela;
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWidget(janela);
  mdiArea_->addSubWindow(sub);
  sub->setWindowTitle(janela->windowTitle());
  // When the child goes, the centre panel comes back; a generation window
  // that closed at its run's end leaves what the clerk asked for to do.
  if (auto* geracao = qobject_cast<TfrmGeraArquivoXML*>(janela))
    connect(geracao, &TfrmGeraArquivoXML::fechadaAoTerminar, this,
            [this](TfrmGeraArquivoXML::Seguimento seguimento) { depois_ = seguimento; });
  connect(sub, &QObject::destroyed, this, [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          FormPaint();
          if (const auto seguimento = std::exchange(depois_, std::nullopt)) segue(*seguimento);
        },
        Qt::QueuedConnection);
  });
  PCenter->setVisible(false);
  mdiArea_->setVisible(true);
  sub->showMaximized();
  mdiArea_->setActiveSubWindow(sub);
  setUpdatesEnabled(true);
}

void TFrmPrincipalRA2018::spSairClick() {
  if (filhaAtiva()) {
    fechaFilha(TfrmGeraArquivoXML::Seguimento::Janela);
    return;
  }
  close();
  QCoreApplication::quit();
}

void TFrmPrincipalRA2018::btnGerarClick() {
  const ModulosDasJanelas& modulos = ambiente_.modulos;
  GenerationWindowFactory fabrica = ambiente_.janelaGeracao;
  if (!fabrica && modulos.dmGeraArqXML)
    fabrica = [modulos](QWidget* parent) { return new app::TfrmGeraArquivoXML(modulos, parent); };
  if (!fabrica) {
    platform::ui::showMessage(QStringLiteral("Atenção"), QStringLiteral("Geração de arquivos indisponível."),
                              platform::ui::MsgIcon::Warning, this);
    return;
  }
  if (!fechaFilha(TfrmGeraArquivoXML::Seguimento::NovaGeracao)) return;
  QWidget* janela = fabrica(this);
  if (!janela) return;
  abreFilha(janela);
}

void TFrmPrincipalRA2018::btnConfigClick() {
  if (!fechaFilha(TfrmGeraArquivoXML::Seguimento::Configuracoes)) return;
  if (!ambiente_.modulos.dm_Config)
    throw platform::Error(QStringLiteral("O módulo de dados de configuração não foi criado."));
  auto* janela = new TFrmConfig(nullptr, ambiente_.modulos.dm_Config);
  try {
    // The lists are read before the window appears: a failure leaves no
    // half-filled window behind.
    janela->FormShow();
  } catch (...) {
    delete janela;
    throw;
  }
  abreFilha(janela);
}

}  // namespace app
