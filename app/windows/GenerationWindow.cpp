#include "app/windows/GenerationWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QResizeEvent>
#include <QTextLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

#include "app/data/MainDataModule.h"
#include "platform/text/Funcoes.h"
#include "app/lookups/GroupLookup.h"
#include "app/lookups/EntityLookup.h"
#include "app/ui/ImageLists.h"
#include "app/ui/PartsBar.h"
#include "app/data/ConfigDataModule.h"
#include "platform/Errors.h"
#include "platform/ui/Messages.h"
#include "app/data/GenerationDataModule.h"

namespace app {

namespace {

// The connection of the window's generation data module.
platform::db::Connection& conexaoDa(QWidget* janela) {
  auto* w = qobject_cast<TfrmGeraArquivoXML*>(janela);
  if (!w) throw platform::Error(QStringLiteral("A pesquisa precisa da janela de geração de arquivos."));
  return w->dataModule().conexao();
}

// The entity search window over this window, on the generation data
// module's connection.
std::optional<LookupResult> pesquisaEmpresa(QWidget* owner) {
  const auto r = app::TFrmPesquisaEmpresa::Pesquisa(owner, conexaoDa(owner));
  if (!r) return std::nullopt;
  return LookupResult{r->first, r->second};
}

// The group search window, made by the application (no owner).
std::optional<LookupResult> pesquisaGrupo(QWidget* janela) {
  const auto r = app::TFLocalizaEmpGrupo::Pesquisa(nullptr, conexaoDa(janela));
  if (!r) return std::nullopt;
  return LookupResult{r->first, r->second};
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {

const QColor kNavy(0, 0, 128);

QImage statusPicture(const QColor& fill, const QColor& frame) {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(frame, 1.2));
  p.setBrush(fill);
  p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  return img;
}

QFont verdanaNavy() {
  QFont f(QStringLiteral("Verdana"));
  f.setPointSize(10);
  f.setBold(true);
  return f;
}

// A one-line caption that ends in "…" where the window is too narrow for it
// (its text stays whole) and never widens the window.
class EllipsisLabel : public QLabel {
 public:
  using QLabel::QLabel;
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    style()->drawItemText(&p, r, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), shown,
                          foregroundRole());
  }
};

// The line under the caption: it goes on to a second line where the window
// is too narrow for it (a long path breaks anywhere), and where two are too
// few the second is shortened in its middle ("…"), so that the text's end
// (the system's reason, after the path) stays in sight. Its whole text
// stays in it and in its tooltip, and it never widens the window. Its
// height follows the lines it shows.
class NoteLabel : public QLabel {
 public:
  using QLabel::QLabel;
  static constexpr int kLinhas = 2;
  QSize minimumSizeHint() const override { return QSize(0, altura(contentsRect().width())); }
  QSize sizeHint() const override { return minimumSizeHint(); }
  void setNote(const QString& text) {
    setText(text);
    setToolTip(text);
    ajustaAltura();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    ajustaAltura();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = contentsRect();
    const int passo = fontMetrics().lineSpacing();
    int y = r.top();
    for (const QString& linha : linhas(r.width())) {
      style()->drawItemText(&p, QRect(r.left(), y, r.width(), passo), int(Qt::AlignLeft | Qt::AlignVCenter) |
                                Qt::TextSingleLine, palette(), isEnabled(), linha, foregroundRole());
      y += passo;
    }
  }

 private:
  // The lines shown in `largura`: up to kLinhas, the last shortened in its
  // middle when text is left over.
  QStringList linhas(int largura) const {
    QStringList out;
    const QString t = text();
    if (t.isEmpty() || largura <= 0) return out;
    QTextLayout layout(t, font());
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opcao);
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
      l.setLineWidth(largura);
      if (out.size() == kLinhas - 1) {
        out << fontMetrics().elidedText(t.mid(l.textStart()).trimmed(), Qt::ElideMiddle, largura);
        break;
      }
      out << t.mid(l.textStart(), l.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
  }
  int altura(int largura) const {
    const int n = std::max<int>(1, int(linhas(largura).size()));
    const QMargins m = contentsMargins();
    return n * fontMetrics().lineSpacing() + m.top() + m.bottom();
  }
  void ajustaAltura() {
    const int h = altura(contentsRect().width());
    if (h != height() || minimumHeight() != h) {
      setFixedHeight(h);
      updateGeometry();
    }
    update();
  }
};

QLabel* navyLabel(QWidget* parent, const QString& name) {
  auto* l = new EllipsisLabel(parent);
  l->setObjectName(name);
  l->setFont(verdanaNavy());
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, kNavy);
  l->setPalette(pal);
  return l;
}

// A picture of the image data module, or the style's stand-in when the
// program has not made that module.
QIcon imagem(const app::TImageList* lista, int indice, QStyle::StandardPixmap padrao, const QWidget* w) {
  if (lista && indice < lista->count()) return lista->icon(indice);
  return w->style()->standardIcon(padrao);
}

const app::TImageList* img16x16(const app::TDMImg* img) { return img ? &img->Img16x16 : nullptr; }
const app::TImageList* imgTCE(const app::TDMImg* img) { return img ? &img->imgTCE : nullptr; }

QToolButton* lookupButton(QWidget* parent, const QString& name, const app::TDMImg* img) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(imagem(img16x16(img), 15, QStyle::SP_FileDialogContentsView, parent));
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

// Runs an exit check: a failure inside it ends the check without a message,
// and the window stays as the check left it.
template <class F>
void silently(F&& check) {
  try {
    check();
  } catch (const std::exception&) {
  }
}

void aviso(const QString& texto, QWidget* owner) {
  platform::ui::showMessage(QStringLiteral("Atenção"), texto, platform::ui::MsgIcon::Information, owner);
}

}  // namespace

TdmGeraArqXML& TfrmGeraArquivoXML::dataModule() {
  if (!modulos_.dmGeraArqXML)
    throw platform::Error(QStringLiteral("O módulo de dados de geração de arquivos não foi criado."));
  return *modulos_.dmGeraArqXML;
}

QString TfrmGeraArquivoXML::pastaPadrao() { return QDir::homePath() + QStringLiteral("/XML/"); }

TfrmGeraArquivoXML::TfrmGeraArquivoXML(const app::ModulosDasJanelas& modulos, QWidget* parent)
    : QWidget(parent), modulos_(modulos), PesquisaEmpresa(pesquisaEmpresa), PesquisaGrupo(pesquisaGrupo) {
  setObjectName(QStringLiteral("frmGeraArquivoXML"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Gera Arquivo XML"));
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  setFont(tahoma);
  resize(820, 778);

  imgStatus = {statusPicture(QColor(220, 40, 40), QColor(120, 0, 0)),
               statusPicture(QColor(40, 170, 60), QColor(0, 90, 20)),
               statusPicture(QColor(250, 200, 40), QColor(150, 110, 0)),
               statusPicture(QColor(190, 190, 190), QColor(100, 100, 100))};
  buildUi();
}

TfrmGeraArquivoXML::~TfrmGeraArquivoXML() {
  if (dm_ && dm_->view() == this) dm_->setView(nullptr);
  // The window's own worker is given up, and ends, before its view goes.
  if (proprio_) proprio_->setView(nullptr);
  proprio_.reset();
}

GenerationWorker* TfrmGeraArquivoXML::trabalhador() const {
  if (dm_) return dm_.data();
  return proprio_.get();
}

void TfrmGeraArquivoXML::buildUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  buildChoices(root);
  buildCommands(root);
  buildPages(root);
  buildProgress(root);
  connectHandlers();
}

// Title panel with the four choice boxes.
void TfrmGeraArquivoXML::buildChoices(QVBoxLayout* root) {
  pTitulo = new QFrame(this);
  pTitulo->setObjectName(QStringLiteral("pTitulo"));
  // As tall as its boxes need, whatever the window's height: a short window
  // never squeezes the drop-downs and edits below their text.
  pTitulo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  pTitulo->setAutoFillBackground(true);
  {
    QPalette pal = pTitulo->palette();
    QLinearGradient g(0, 0, 0, 58);
    g.setColorAt(0, QColor(83, 166, 167));
    g.setColorAt(1, QColor(64, 128, 128));
    pal.setBrush(QPalette::Window, QBrush(g));
    pTitulo->setPalette(pal);
  }
  auto* titulo = new QHBoxLayout(pTitulo);
  titulo->setContentsMargins(6, 4, 6, 4);

  RzGroupBox1 = new QGroupBox(QStringLiteral(" Mês de Referência "), pTitulo);
  RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
  cboMes = new QComboBox(RzGroupBox1);
  cboMes->setObjectName(QStringLiteral("cboMes"));
  cboMes->setMaxVisibleItems(15);
  {
    QFont f(QStringLiteral("Courier New"));
    f.setBold(true);
    cboMes->setFont(f);
  }
  cboMes->addItems({QStringLiteral("01 - Janeiro"), QStringLiteral("02 - Fevereiro"), QStringLiteral("03 - Março"),
                    QStringLiteral("04 - Abril"), QStringLiteral("05 - Maio"), QStringLiteral("06 - Junho"),
                    QStringLiteral("07 - Julho"), QStringLiteral("08 - Agosto"), QStringLiteral("09 - Setembro"),
                    QStringLiteral("10 - Outubro"), QStringLiteral("11 - Novembro"), QStringLiteral("12 - Dezembro")});
  cboMes->setCurrentIndex(-1);
  (new QVBoxLayout(RzGroupBox1))->addWidget(cboMes);
  titulo->addWidget(RzGroupBox1);

  RzGroupBox2 = new QGroupBox(QStringLiteral("Gerar TALMO por:"), pTitulo);
  RzGroupBox2->setObjectName(QStringLiteral("RzGroupBox2"));
  cbGeraTalmoPor = new QComboBox(RzGroupBox2);
  cbGeraTalmoPor->setObjectName(QStringLiteral("cbGeraTalmoPor"));
  cbGeraTalmoPor->addItems({QStringLiteral("ENTIDADE"), QStringLiteral("GRUPO DE ENTIDADE")});
  cbGeraTalmoPor->setCurrentIndex(-1);
  (new QVBoxLayout(RzGroupBox2))->addWidget(cbGeraTalmoPor);
  titulo->addWidget(RzGroupBox2);

  // Entity and group boxes share one place; one of them shows.
  PAINELEMPRESA = new QGroupBox(QStringLiteral("Entidade"), pTitulo);
  PAINELEMPRESA->setObjectName(QStringLiteral("PAINELEMPRESA"));
  edEmpresa = new QLineEdit(PAINELEMPRESA);
  edEmpresa->setObjectName(QStringLiteral("edEmpresa"));
  edEmpresa->setFixedWidth(57);
  btnEntidade = lookupButton(PAINELEMPRESA, QStringLiteral("btnEntidade"), modulos_.DMImg);
  lblNome = navyLabel(PAINELEMPRESA, QStringLiteral("lblNome"));
  {
    auto* l = new QHBoxLayout(PAINELEMPRESA);
    l->addWidget(edEmpresa);
    l->addWidget(btnEntidade);
    l->addWidget(lblNome, 1);
  }
  PAINELEMPRESA->setVisible(false);
  titulo->addWidget(PAINELEMPRESA, 1);

  PAINELGRUPO = new QGroupBox(QStringLiteral("Grupo de Entidade"), pTitulo);
  PAINELGRUPO->setObjectName(QStringLiteral("PAINELGRUPO"));
  edgrupo = new QLineEdit(PAINELGRUPO);
  edgrupo->setObjectName(QStringLiteral("edgrupo"));
  edgrupo->setFixedWidth(57);
  spGrupo = lookupButton(PAINELGRUPO, QStringLiteral("spGrupo"), modulos_.DMImg);
  LBLGRUPO = navyLabel(PAINELGRUPO, QStringLiteral("LBLGRUPO"));
  {
    auto* l = new QHBoxLayout(PAINELGRUPO);
    l->addWidget(edgrupo);
    l->addWidget(spGrupo);
    l->addWidget(LBLGRUPO, 1);
  }
  PAINELGRUPO->setVisible(false);
  titulo->addWidget(PAINELGRUPO, 1);
  root->addWidget(pTitulo);
}

// Output folder, hidden options and the two buttons.
void TfrmGeraArquivoXML::buildCommands(QVBoxLayout* root) {
  auto* Panel10 = new QWidget(this);
  Panel10->setObjectName(QStringLiteral("Panel10"));
  auto* p10 = new QHBoxLayout(Panel10);
  GroupBox2 = new QGroupBox(QStringLiteral(" Salvo Arquivos em: "), Panel10);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  edCaminho = new QLineEdit(pastaPadrao(), GroupBox2);
  edCaminho->setObjectName(QStringLiteral("edCaminho"));
  btnAbrir = lookupButton(GroupBox2, QStringLiteral("btnAbrir"), modulos_.DMImg);
  {
    auto* l = new QHBoxLayout(GroupBox2);
    l->addWidget(edCaminho, 1);
    l->addWidget(btnAbrir);
  }
  p10->addWidget(GroupBox2, 1);

  chFORNECEDOR = new QCheckBox(QStringLiteral("Não Exportar Fornecedor"), Panel10);
  chFORNECEDOR->setObjectName(QStringLiteral("chFORNECEDOR"));
  chFORNECEDOR->setVisible(false);
  chValidar = new QCheckBox(QStringLiteral("Exportar Apenas \nRegistros Válidos"), Panel10);
  chValidar->setObjectName(QStringLiteral("chValidar"));
  chValidar->setVisible(false);
  BitVerificacao = new QPushButton(QStringLiteral("Verificar Unid. Orçamentária"), Panel10);
  BitVerificacao->setObjectName(QStringLiteral("BitVerificacao"));
  BitVerificacao->setVisible(false);
  Button1 = new QPushButton(QStringLiteral("CRIA XML TESTE"), Panel10);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setVisible(false);
  btnVisualizar = new QPushButton(QStringLiteral("Imprimir Erros"), Panel10);
  btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
  btnVisualizar->setVisible(false);

  btnGeraArq = new QPushButton(QStringLiteral("Gerar Arquivos"), Panel10);
  btnGeraArq->setObjectName(QStringLiteral("btnGeraArq"));
  btnGeraArq->setIcon(imagem(imgTCE(modulos_.DMImg), 0, QStyle::SP_DialogApplyButton, this));
  BitParar = new QPushButton(QStringLiteral("Cancelar"), Panel10);
  BitParar->setObjectName(QStringLiteral("BitParar"));
  BitParar->setIcon(imagem(imgTCE(modulos_.DMImg), 1, QStyle::SP_DialogCancelButton, this));
  p10->addWidget(btnGeraArq);
  p10->addWidget(BitParar);
  root->addWidget(Panel10);

  // Never changed and nothing to say: kept off the window.
  lblStatus = new QLabel(QStringLiteral("..."), this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setVisible(false);
  root->addWidget(lblStatus);
}

// Pages: the status list with its legend, and the errors page.
void TfrmGeraArquivoXML::buildPages(QVBoxLayout* root) {
  RzPageControl1 = new QTabWidget(this);
  RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
  tsGerador = new QWidget;
  tsGerador->setObjectName(QStringLiteral("tsGerador"));
  auto* ger = new QVBoxLayout(tsGerador);
  lstStatus = new QTreeWidget(tsGerador);
  lstStatus->setObjectName(QStringLiteral("lstStatus"));
  lstStatus->setRootIsDecorated(false);
  lstStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstStatus->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstStatus->setHeaderLabels({QStringLiteral("Arquivo Gerado"), QStringLiteral("Linhas"), QStringLiteral("Data"),
                              QStringLiteral("Tamanho"), QStringLiteral("Arquivo Gerado em...")});
  const int widths[] = {330, 75, 90, 95, 200};
  for (int i = 0; i < 5; ++i) lstStatus->setColumnWidth(i, widths[i]);
  ger->addWidget(lstStatus, 1);
  Memo1 = new QPlainTextEdit(tsGerador);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setVisible(false);
  ger->addWidget(Memo1);

  Panel2 = new QWidget(tsGerador);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  {
    auto* l = new QHBoxLayout(Panel2);
    const std::pair<int, const char*> legenda[] = {{ImgSucesso, "Gerado com Sucesso"},
                                                   {ImgIncorreto, "Dados incorretos no arquivo"},
                                                   {ImgPreenchendo, "Sendo Preenchido"},
                                                   {ImgNadaEncontrado, "Nenhuma Informação Encontrada"}};
    for (const auto& [img, texto] : legenda) {
      auto* pic = new QLabel(Panel2);
      pic->setPixmap(QPixmap::fromImage(imgStatus.at(img)));
      l->addWidget(pic);
      l->addWidget(new QLabel(QString::fromUtf8(texto), Panel2));
      l->addSpacing(16);
    }
    l->addStretch(1);
  }
  ger->addWidget(Panel2);
  RzPageControl1->addTab(tsGerador, QStringLiteral("Geração de Arquivos"));

  tsErro = new QWidget;
  tsErro->setObjectName(QStringLiteral("tsErro"));
  mErro = new QPlainTextEdit(tsErro);
  mErro->setObjectName(QStringLiteral("mErro"));
  (new QVBoxLayout(tsErro))->addWidget(mErro);
  RzPageControl1->addTab(tsErro, QStringLiteral("Erros"));
  RzPageControl1->setTabVisible(RzPageControl1->indexOf(tsErro), false);
  RzPageControl1->setCurrentWidget(tsGerador);
  root->addWidget(RzPageControl1, 1);
}

// Progress caption and the two bars.
void TfrmGeraArquivoXML::buildProgress(QVBoxLayout* root) {
  auto* pBase = new QWidget(this);
  pBase->setObjectName(QStringLiteral("pBase"));
  auto* base = new QVBoxLayout(pBase);
  lblArq = navyLabel(pBase, QStringLiteral("lblArq"));
  lblNota = new NoteLabel(pBase);
  lblNota->setObjectName(QStringLiteral("lblNota"));
  lblNota->setFont(verdanaNavy());
  lblNota->setVisible(false);
  GParte = new app::PartsBar(pBase);
  GParte->setObjectName(QStringLiteral("GParte"));
  GTodos = new app::PartsBar(pBase);
  GTodos->setObjectName(QStringLiteral("GTodos"));
  // The pack's bars keep their own look: a teal gradient, without text.
  for (app::PartsBar* bar : {GParte, GTodos}) {
    bar->setTextVisible(false);
    bar->setStyleSheet(QStringLiteral(
        "QProgressBar { background: white; border: 1px solid rgb(104, 104, 104); border-radius: 2px; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(83, 166, 167),"
        " stop:0.5 rgb(0, 128, 128), stop:1 rgb(0, 96, 96)); }"));
  }
  base->addWidget(lblArq);
  base->addWidget(lblNota);
  base->addWidget(GParte);
  base->addWidget(GTodos);
  root->addWidget(pBase);
}

void TfrmGeraArquivoXML::connectHandlers() {
  connect(cbGeraTalmoPor, &QComboBox::currentIndexChanged, this, [this] { cbGeraTalmoPorChange(); });
  connect(btnEntidade, &QToolButton::clicked, this, [this] { btnEntidadeClick(); });
  connect(spGrupo, &QToolButton::clicked, this, [this] { spGrupoClick(); });
  connect(btnGeraArq, &QPushButton::clicked, this, [this] { btnGeraArqClick(); });
  for (QLineEdit* ed : {edEmpresa, edgrupo, edCaminho}) ed->installEventFilter(this);
}

int TfrmGeraArquivoXML::stateImage(const QTreeWidgetItem* item) {
  const QVariant v = item ? item->data(0, StateImageRole) : QVariant();
  return v.isValid() ? v.toInt() : -1;
}

void TfrmGeraArquivoXML::setStateImage(QTreeWidgetItem* item, int image) {
  if (!item) return;
  item->setData(0, StateImageRole, image);
  if (image >= 0 && image < imgStatus.size())
    item->setIcon(0, QIcon(QPixmap::fromImage(imgStatus.at(image))));
  else
    item->setIcon(0, QIcon());
}

// ---------------------------------------------------------------------------
// What the generation data module reads and shows

QString TfrmGeraArquivoXML::monthText() const { return cboMes->currentIndex() < 0 ? QString() : cboMes->currentText(); }

bool TfrmGeraArquivoXML::byGroup() const { return cbGeraTalmoPor->currentIndex() == 1; }

QString TfrmGeraArquivoXML::code() const { return byGroup() ? edgrupo->text() : edEmpresa->text(); }

QString TfrmGeraArquivoXML::folder() const { return edCaminho->text(); }

void TfrmGeraArquivoXML::focusChoice(Choice choice) {
  switch (choice) {
    case Choice::Month: cboMes->setFocus(); break;
    case Choice::Code: (byGroup() ? edgrupo : edEmpresa)->setFocus(); break;
    case Choice::Folder: edCaminho->setFocus(); break;
  }
}

void TfrmGeraArquivoXML::showNotice(const QString& text) {
  platform::ui::showMessage(QStringLiteral("Atenção"), text, platform::ui::MsgIcon::Information);
}

QString TfrmGeraArquivoXML::caption() const { return lblArq->text(); }

void TfrmGeraArquivoXML::setCaption(const QString& text) { lblArq->setText(text); }

void TfrmGeraArquivoXML::setCaptionAlert(bool alert) {
  QPalette pal = lblArq->palette();
  pal.setColor(QPalette::WindowText, alert ? QColor(255, 0, 0) : QColor(0, 0, 255));
  lblArq->setPalette(pal);
}

void TfrmGeraArquivoXML::setCaptionNote(const QString& text, bool alert) {
  QPalette pal = lblNota->palette();
  pal.setColor(QPalette::WindowText, alert ? QColor(255, 0, 0) : QColor(0, 0, 255));
  lblNota->setPalette(pal);
  static_cast<NoteLabel*>(lblNota)->setNote(text);
  lblNota->setVisible(!text.isEmpty());
}

void TfrmGeraArquivoXML::setBar(Bar bar, int total, int complete) {
  app::PartsBar* b = bar == Bar::Part ? GParte : GTodos;
  if (total < 0) {
    b->setBusy(textoDaBarraOcupada(complete));
    return;
  }
  b->setTotalParts(total);
  b->setPartsComplete(complete);
}

QString TfrmGeraArquivoXML::textoDaBarraOcupada(int registros) {
  // Thousands grouped as the Brazilian desktop groups them.
  QString numero = QString::number(std::max(registros, 0));
  for (qsizetype i = numero.size() - 3; i > 0; i -= 3) numero.insert(i, QLatin1Char('.'));
  return numero + (registros == 1 ? QStringLiteral(" registro gravado") : QStringLiteral(" registros gravados"));
}

int TfrmGeraArquivoXML::addStatusRow(const QString& name) {
  auto* item = new QTreeWidgetItem(lstStatus, QStringList{name});
  setStateImage(item, ImgPreenchendo);
  lstStatus->scrollToItem(item);
  lstStatus->setFocus();
  return lstStatus->indexOfTopLevelItem(item);
}

bool TfrmGeraArquivoXML::hasStatusRow(int row) const { return row >= 0 && row < lstStatus->topLevelItemCount(); }

QString TfrmGeraArquivoXML::statusRowName(int row) const {
  const QTreeWidgetItem* item = lstStatus->topLevelItem(row);
  return item ? item->text(0) : QString();
}

void TfrmGeraArquivoXML::setStatusImage(int row, int image) { setStateImage(lstStatus->topLevelItem(row), image); }

void TfrmGeraArquivoXML::setStatusColumns(int row, const QStringList& columns) {
  QTreeWidgetItem* item = lstStatus->topLevelItem(row);
  if (!item) return;
  for (int i = 0; i < columns.size(); ++i) item->setText(i + 1, columns.at(i));
}

void TfrmGeraArquivoXML::showStatusPage() { RzPageControl1->setCurrentWidget(tsGerador); }

void TfrmGeraArquivoXML::startFailuresPage(const QString& heading) { mErro->setPlainText(heading); }

void TfrmGeraArquivoXML::showFailure(const QString& text) {
  // What the run, or the window's opening, found, one after the other; the
  // status list stays the current page, with the failed rows in red.
  mErro->appendPlainText(text);
  RzPageControl1->setTabVisible(RzPageControl1->indexOf(tsErro), true);
}

void TfrmGeraArquivoXML::noteOnFailuresPage(const QString& text) { mErro->appendPlainText(text); }

void TfrmGeraArquivoXML::showFailuresPage() {
  RzPageControl1->setTabVisible(RzPageControl1->indexOf(tsErro), true);
  RzPageControl1->setCurrentWidget(tsErro);
}

void TfrmGeraArquivoXML::setWaitingForFolder(bool waiting) { aguardandoPasta_ = waiting; }

// ---------------------------------------------------------------------------
// Events

bool TfrmGeraArquivoXML::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // Leaving the edit for another control of the program; not when the
    // window merely loses activation (a message box, another program), nor
    // when it is closing (hidden, the focus moves on to the main window).
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
      if (watched == edEmpresa) silently([this] { edEmpresaExit(); });
      else if (watched == edgrupo) silently([this] { edgrupoExit(); });
      else if (watched == edCaminho) silently([this] { edCaminhoExit(); });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmGeraArquivoXML::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

QString TfrmGeraArquivoXML::PerguntaDeInterrupcao() {
  return QStringLiteral("A geração dos arquivos está em andamento. Deseja interrompê-la e fechar a janela?");
}

namespace {

// What happens at the run's end, as the line under the caption says it.
QString oQueSegue(TfrmGeraArquivoXML::Seguimento seguimento) {
  switch (seguimento) {
    case TfrmGeraArquivoXML::Seguimento::Programa: return QStringLiteral("o sistema será finalizado");
    case TfrmGeraArquivoXML::Seguimento::NovaGeracao:
      return QStringLiteral("a janela será fechada e uma nova será aberta");
    case TfrmGeraArquivoXML::Seguimento::Configuracoes:
      return QStringLiteral("a janela será fechada e a de configurações será aberta");
    case TfrmGeraArquivoXML::Seguimento::Janela: break;
  }
  return QStringLiteral("a janela será fechada");
}

}  // namespace

QString TfrmGeraArquivoXML::NotaDeInterrupcao(Seguimento seguimento) {
  return QStringLiteral("Interrompendo a geração; ") + oQueSegue(seguimento) + QStringLiteral(" quando ela terminar.");
}

QString TfrmGeraArquivoXML::NotaDeColocacao(Seguimento seguimento) {
  return QStringLiteral("Os arquivos desta geração já estão sendo gravados na pasta; ") + oQueSegue(seguimento) +
         QStringLiteral(" quando a gravação terminar.");
}

void TfrmGeraArquivoXML::mostraNotaDoFechamento() {
  setCaptionNote(notaDeColocacao_ ? NotaDeColocacao(seguimento_) : NotaDeInterrupcao(seguimento_), false);
}

bool TfrmGeraArquivoXML::fechaPara(Seguimento seguimento) {
  QPointer<TfrmGeraArquivoXML> janela(this);
  const Seguimento antes = std::exchange(pedido_, seguimento);
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  const bool fechou = sub ? sub->close() : close();
  if (janela) pedido_ = antes;
  return fechou;
}

void TfrmGeraArquivoXML::closeEvent(QCloseEvent* event) {
  // A run, or the folder's repair, that waits for a folder another program
  // is writing is given up: the clerk need not wait for the other one. The
  // give-up returns at once; a run then ends on the worker, and its end
  // closes the window. A repair given up reports to no window.
  if (aguardandoPasta_) {
    if (GenerationWorker* t = trabalhador()) t->Desiste();
    aguardandoPasta_ = false;
    if (emExecucao_) {
      fechaAoTerminar_ = true;
      seguimento_ = pedido_;
      notaDeColocacao_ = false;
      mostraNotaDoFechamento();
    }
  }
  if (!emExecucao_) {
    QWidget::closeEvent(event);
    return;
  }
  // A run works on this window's controls until it ends: the window closes
  // on its end. Already given up: this close says only what follows the
  // end. Already asked: nothing more.
  event->ignore();
  if (fechaAoTerminar_) {
    if (pedido_ != seguimento_) {
      seguimento_ = pedido_;
      mostraNotaDoFechamento();
    }
    return;
  }
  if (perguntando_) return;
  perguntando_ = true;
  QPointer<TfrmGeraArquivoXML> janela(this);
  // The run goes on while the question is open (its reports are shown
  // behind the box), and may end meanwhile.
  const bool interrompe = platform::ui::askYesNoDefaultNo(QStringLiteral("Confirmação"), PerguntaDeInterrupcao(), this);
  if (!janela) return;
  perguntando_ = false;
  if (!interrompe) return;
  if (!emExecucao_) {
    // Ended while the question was open: nothing is left to give up.
    event->accept();
    QWidget::closeEvent(event);
    return;
  }
  // The give-up returns at once; wherever the run is, it ends on the worker
  // with the folder as it was, except once its pair goes in place, which is
  // finished first. Its end closes the window.
  const bool colocando = dm_ && dm_->colocandoPar();
  if (GenerationWorker* t = trabalhador()) t->Desiste();
  fechaAoTerminar_ = true;
  seguimento_ = pedido_;
  notaDeColocacao_ = colocando;
  mostraNotaDoFechamento();
}

void TfrmGeraArquivoXML::fechaJanela() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->close();
  else
    close();
}

void TfrmGeraArquivoXML::FormShow() {
  // Before anything else: a pair left half in place in the output folder by
  // a program stopped before is completed, and temporary files nobody
  // writes go. A pair that cannot be completed now is left to the run,
  // which says why. It runs off this thread (the folder may be locked by
  // another program's run for a while), before any run of the window.
  // What it finds is shown on the "Erros" page, brought to the front.
  const QString pasta = edCaminho->text();
  if (modulos_.dmGeraArqXML) {
    dm_ = modulos_.dmGeraArqXML;
    // Not over the view of a run under way (another window's).
    if (!dm_->emExecucao()) dm_->setView(this);
    dm_->RecuperaPasta(pasta);
  } else {
    // The same repair on a worker of the window's own: given up and waited
    // for as the window goes.
    proprio_ = std::make_unique<GenerationWorker>();
    proprio_->setView(this);
    proprio_->RecuperaPasta(pasta);
  }
  cbGeraTalmoPor->setCurrentIndex(0);
  cbGeraTalmoPorChange();
}

void TfrmGeraArquivoXML::cbGeraTalmoPorChange() {
  const bool grupo = cbGeraTalmoPor->currentIndex() == 1;
  PAINELEMPRESA->setVisible(!grupo);
  PAINELGRUPO->setVisible(grupo);
}

// ---------------------------------------------------------------------------
// Lookups

void TfrmGeraArquivoXML::btnEntidadeClick() {
  if (emExecucao_) return;
  struct FocoAoSair {
    QLineEdit* ed;
    ~FocoAoSair() { ed->setFocus(); }
  } foco{edEmpresa};
  const std::optional<LookupResult> r = PesquisaEmpresa ? PesquisaEmpresa(this) : std::nullopt;
  if (r) {
    edEmpresa->setText(r->code);
    lblNome->setText(r->name);
  }
}

void TfrmGeraArquivoXML::spGrupoClick() {
  if (emExecucao_) return;
  const std::optional<LookupResult> r = PesquisaGrupo ? PesquisaGrupo(this) : std::nullopt;
  if (r) {
    edgrupo->setText(r->code);
    LBLGRUPO->setText(r->name);
  }
  if (edgrupo->isEnabled()) edgrupo->setFocus();
}

// ---------------------------------------------------------------------------
// Exit checks

void TfrmGeraArquivoXML::confereCodigo(const CodeCheck& c) {
  QLineEdit* ed = c.edit;
  if (Funcoes::EstaEmBranco(ed->text())) {
    c.name->clear();
    return;
  }
  if (!TdmGeraArqXML::CodigoValido(ed->text())) {
    c.name->clear();
    aviso(c.invalid(ed->text()), this);
    return;
  }
  const std::optional<QString> nome = c.read(ed->text().trimmed());
  if (nome) {
    c.name->setText(*nome);
    if (c.rowUsable && !c.rowUsable()) return;
  } else {
    // Not found: the search opens.
    ed->clear();
    c.name->clear();
    c.search->click();
  }
  c.keep(ed->text());
}

void TfrmGeraArquivoXML::edEmpresaExit() {
  CodeCheck c;
  c.edit = edEmpresa;
  c.name = lblNome;
  c.search = btnEntidade;
  c.invalid = TdmGeraArqXML::MensagemEntidadeInvalida;
  auto tipo = std::make_shared<QString>();
  c.read = [this, tipo](const QString& codigo) -> std::optional<QString> {
    const std::optional<TdmGeraArqXML::EntidadeLida> e = dataModule().LeEntidade(codigo);
    if (!e) return std::nullopt;
    *tipo = e->tipo;
    return e->nome;
  };
  // An entity without a type stops the check before the entity is kept.
  c.rowUsable = [this, tipo] {
    if (!tipo->trimmed().isEmpty()) return true;
    platform::ui::showMessage(QStringLiteral("Geração de Arquivos Texto Interrompido!!!"),
                              QStringLiteral("Tipo da Entidade Não Definido!") + QChar(u'\r') +
                                  QStringLiteral("Entre no módulo contas, no menu \"Cadastro Auxiliares\" - "
                                                 "\"14-Entidades Contábeis\" - \"TIPO DE ENTIDADE\""),
                              platform::ui::MsgIcon::Warning, this);
    return false;
  };
  c.keep = [this](const QString& codigo) { empresaSelecionada_ = codigo.trimmed(); };
  confereCodigo(c);
}

void TfrmGeraArquivoXML::edgrupoExit() {
  CodeCheck c;
  c.edit = edgrupo;
  c.name = LBLGRUPO;
  c.search = spGrupo;
  c.invalid = TdmGeraArqXML::MensagemGrupoInvalido;
  c.read = [this](const QString& codigo) { return dataModule().LeGrupo(codigo); };
  // The group's members, kept for the record; a cancelled search leaves
  // no code to ask for.
  c.keep = [this](const QString& grupo) {
    if (!TdmGeraArqXML::CodigoValido(grupo)) return;
    if (AchaGrupo)
      empresaSelecionada_ = AchaGrupo(QStringLiteral("TABEMPRESA."), grupo.trimmed());
    else if (modulos_.dm_Config)
      empresaSelecionada_ = modulos_.dm_Config->ACHA_GRUPO(QStringLiteral("TABEMPRESA."), grupo.trimmed());
  };
  confereCodigo(c);
}

void TfrmGeraArquivoXML::edCaminhoExit() {
  if (!edCaminho->text().endsWith(QLatin1Char('/'))) edCaminho->setText(edCaminho->text() + QLatin1Char('/'));
}

// ---------------------------------------------------------------------------
// Run

void TfrmGeraArquivoXML::setChoicesEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{cboMes, cbGeraTalmoPor, PAINELEMPRESA, PAINELGRUPO, GroupBox2,
                                                    btnGeraArq})
    w->setEnabled(enabled);
}

void TfrmGeraArquivoXML::btnGeraArqClick() {
  if (emExecucao_) return;
  TdmGeraArqXML& dm = dataModule();
  dm_ = &dm;
  dm.setView(this);
  if (dm.TEM_ERRO()) {
    RzPageControl1->setTabVisible(RzPageControl1->indexOf(tsErro), true);
    RzPageControl1->setCurrentWidget(tsErro);
    tsErro->setFocus();
    return;
  }
  if (dm.emExecucao()) return;
  // While the run works (on the data module's worker, reporting here), the
  // choices stay as they were checked and the window stays open; the
  // status list stays live. The run's end gives them back.
  emExecucao_ = true;
  setChoicesEnabled(false);
  fimDaExecucao_ = connect(&dm, &TdmGeraArqXML::execucaoTerminada, this, [this] {
    disconnect(fimDaExecucao_);
    emExecucao_ = false;
    setChoicesEnabled(true);
    // Closed while the run waited for the folder: the run is over.
    if (fechaAoTerminar_) {
      fechaAoTerminar_ = false;
      emit fechadaAoTerminar(seguimento_);
      fechaJanela();
    }
  });
  dm.Gera_Arq();
}

}  // namespace app
