#include "app/windows/ConfigWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/text/Funcoes.h"
#include "platform/ui/MostraMensagem.h"
#include "app/ui/FormState.h"
#include "app/startup/ExceptionHandler.h"
#include "app/data/ConfigDataModule.h"
#include "platform/Errors.h"
#include "platform/stop/StopRequests.h"
#include "platform/text/Formats.h"
#include "platform/ui/Messages.h"

namespace app {


namespace {

using platform::db::Value;
using platform::ui::MsgIcon;

const QColor kCorPainel(236, 233, 216);

// The renumbering bar's text until the month's entries are counted.
const QString kLendoLancamentos = QStringLiteral("Lendo os lançamentos do mês…");


// An entity code written with at least four digits ("0007", "10000").
QString codigoQuatroDigitos(qint64 codigo) {
  const QString digitos = QStringLiteral("%1").arg(codigo < 0 ? -codigo : codigo, 4, 10, QLatin1Char('0'));
  return codigo < 0 ? QLatin1Char('-') + digitos : digitos;
}

QString mensagemDe(const std::exception& e) {
  if (auto* pe = dynamic_cast<const platform::Error*>(&e)) return pe->message();
  return QString::fromUtf8(e.what());
}

bool temDigito(const QString& s) {
  for (QChar c : s)
    if (c.isDigit()) return true;
  return false;
}

// While a renumbering runs, the clerk's input (keys, clicks, shortcuts,
// drops) reaches none of the window's controls, as none reached them when
// the work ran on the window's thread; the window still paints, resizes and
// answers.
class TravaEntrada : public QObject {
 public:
  explicit TravaEntrada(QWidget* janela) : QObject(janela), janela_(janela) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::InputMethod:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        if (auto* w = qobject_cast<QWidget*>(alvo); w && (w == janela_ || janela_->isAncestorOf(w))) return true;
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QWidget* janela_;
};

QWidget* painel(QWidget* parent) {
  auto* p = new QWidget(parent);
  p->setAutoFillBackground(true);
  QPalette pal = p->palette();
  pal.setColor(QPalette::Window, kCorPainel);
  p->setPalette(pal);
  return p;
}

}  // namespace

TFrmConfig::TFrmConfig(QWidget* parent, Tdm_Config* dmConfig) : QWidget(parent), dm_(dmConfig) {
  if (!dm_) throw platform::Error(QStringLiteral("O módulo de dados de configuração não foi criado."));
  setObjectName(QStringLiteral("FrmConfig"));
  setWindowTitle(QStringLiteral("Configurações"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  RzPageControl1 = new QTabWidget(this);
  RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
  layout->addWidget(RzPageControl1);
  montaSequenciaDiario();
  montaResponsaveis();
  RzPageControl1->setTabVisible(RzPageControl1->indexOf(tsResponsavel), false);
  RzPageControl1->setCurrentWidget(TabSheet1);
}

// A renumbering still running goes with the window: its statement is
// cancelled and its transaction rolled back before the window is gone, and
// no box says so.
TFrmConfig::~TFrmConfig() {
  if (emAcerto_) abandonaAcerto();
}

void TFrmConfig::montaSequenciaDiario() {
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  RzPageControl1->addTab(TabSheet1, QStringLiteral("Sequência Diário"));
  auto* v = new QVBoxLayout(TabSheet1);

  auto* campos = new QGridLayout;
  campos->addWidget(new QLabel(QStringLiteral("Mês de Referência"), TabSheet1), 0, 0);
  ComboMes = new QComboBox(TabSheet1);
  ComboMes->setObjectName(QStringLiteral("ComboMes"));
  ComboMes->setMaxVisibleItems(12);
  ComboMes->addItems({QStringLiteral("01 - JANEIRO"), QStringLiteral("02 - FEVEREIRO"), QStringLiteral("03 - MARÇO"),
                      QStringLiteral("04 - ABRIL"), QStringLiteral("05 - MAIO"), QStringLiteral("06 - JUNHO"),
                      QStringLiteral("07 - JULHO"), QStringLiteral("08 - AGOSTO"), QStringLiteral("09 - SETEMBRO"),
                      QStringLiteral("10 - OUTUBRO"), QStringLiteral("11 - NOVEMBRO"), QStringLiteral("12 - DEZEMBRO")});
  ComboMes->setCurrentIndex(-1);
  campos->addWidget(ComboMes, 1, 0);
  campos->addWidget(new QLabel(QStringLiteral("Entidade"), TabSheet1), 2, 0);
  ComboEmpresaSeqDiario = new RzComboBox(TabSheet1);
  ComboEmpresaSeqDiario->setObjectName(QStringLiteral("ComboEmpresaSeqDiario"));
  setTag(ComboEmpresaSeqDiario, 99);
  ComboEmpresaSeqDiario->setMinimumContentsLength(50);
  campos->addWidget(ComboEmpresaSeqDiario, 3, 0);
  campos->setColumnStretch(1, 1);
  v->addLayout(campos);

  auto* botoes = painel(TabSheet1);
  auto* h = new QHBoxLayout(botoes);
  BtnOkDiario = new RzBitBtn(QStringLiteral("&Confirmar"), botoes);
  BtnOkDiario->setObjectName(QStringLiteral("BtnOkDiario"));
  BtnCancelDiario = new RzBitBtn(QStringLiteral("Cancela&r"), botoes);
  BtnCancelDiario->setObjectName(QStringLiteral("BtnCancelDiario"));
  for (RzBitBtn* b : {BtnOkDiario, BtnCancelDiario}) b->setAutoDefault(false);
  h->addWidget(BtnOkDiario);
  h->addWidget(BtnCancelDiario);
  h->addStretch();
  v->addWidget(botoes);
  v->addStretch();

  ProgTotal = new PartsBar(TabSheet1);
  ProgTotal->setObjectName(QStringLiteral("ProgTotal"));
  // Teal text over the empty part, white over the teal-to-black fill.
  ProgTotal->setStyleSheet(QStringLiteral(
      "QProgressBar { color: teal; selection-color: white; font-family: Verdana; text-align: center; }"
      "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 teal, stop:1 black); }"));
  v->addWidget(ProgTotal);

  connect(BtnOkDiario, &QPushButton::clicked, this, &TFrmConfig::BtnOkDiarioClick);
  connect(BtnCancelDiario, &QPushButton::clicked, this, &TFrmConfig::BtnCancelDiarioClick);
  // The entity list of this page shares the change event of the
  // responsible-person page's list.
  connect(ComboEmpresaSeqDiario, &QComboBox::currentIndexChanged, this, &TFrmConfig::ComboEmpresaRespChange);
}

void TFrmConfig::montaResponsaveis() {
  tsResponsavel = new QWidget;
  tsResponsavel->setObjectName(QStringLiteral("tsResponsavel"));
  RzPageControl1->addTab(tsResponsavel, QStringLiteral("Responsáveis"));
  auto* v = new QVBoxLayout(tsResponsavel);

  auto* topo = new QHBoxLayout;
  topo->addWidget(new QLabel(QStringLiteral("ENTIDADE: "), tsResponsavel));
  ComboEmpresaResp = new RzComboBox(tsResponsavel);
  ComboEmpresaResp->setObjectName(QStringLiteral("ComboEmpresaResp"));
  setTag(ComboEmpresaResp, 99);
  topo->addWidget(ComboEmpresaResp, 1);
  v->addLayout(topo);

  auto* comandos = new QHBoxLayout;
  BtnIncluir = new RzBitBtn(QStringLiteral("&Inserir"), tsResponsavel);
  BtnIncluir->setObjectName(QStringLiteral("BtnIncluir"));
  BtnAlterar = new RzBitBtn(QStringLiteral("&Alterar"), tsResponsavel);
  BtnAlterar->setObjectName(QStringLiteral("BtnAlterar"));
  BtnExcluir = new RzBitBtn(QStringLiteral("&Excluir"), tsResponsavel);
  BtnExcluir->setObjectName(QStringLiteral("BtnExcluir"));
  for (RzBitBtn* b : {BtnIncluir, BtnAlterar, BtnExcluir}) comandos->addWidget(b);
  // Search and print sit on hidden panels and do nothing.
  auto botaoOculto = [&](const char* nome, const QString& texto) {
    auto* oculto = new QWidget(tsResponsavel);
    auto* b = new RzBitBtn(texto, oculto);
    b->setObjectName(QString::fromLatin1(nome));
    (new QHBoxLayout(oculto))->addWidget(b);
    oculto->setVisible(false);
    comandos->addWidget(oculto);
    return b;
  };
  BtnLocalizar = botaoOculto("BtnLocalizar", QStringLiteral("&Localizar"));
  BtnImprimir = botaoOculto("BtnImprimir", QStringLiteral("Im&primir"));
  comandos->addStretch();
  v->addLayout(comandos);

  RzPageControl2 = new QTabWidget(tsResponsavel);
  RzPageControl2->setObjectName(QStringLiteral("RzPageControl2"));
  // The record's fields scroll, so the page asks for little room; its
  // commands stay below them, in sight however small the window.
  tsCadastro = new QWidget;
  tsCadastro->setObjectName(QStringLiteral("tsCadastro"));
  auto* rolagem = new QScrollArea(tsCadastro);
  rolagem->setObjectName(QStringLiteral("rolagemCadastro"));
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  tsListagem = new QWidget;
  tsListagem->setObjectName(QStringLiteral("tsListagem"));
  RzPageControl2->addTab(tsCadastro, QStringLiteral("Cadastro"));
  RzPageControl2->addTab(tsListagem, QStringLiteral("Listagem de Responsáveis"));
  v->addWidget(RzPageControl2, 1);

  montaCadastroResponsavel(rolagem);
  montaListaResponsaveis();
  conectaResponsaveis();
}

// Record page: the fields of one responsible person, in a scrolling area,
// and the commands that confirm or cancel them below it.
void TFrmConfig::montaCadastroResponsavel(QScrollArea* rolagem) {
  auto* conteudo = new QWidget;
  auto edit = [&](DbEdit*& alvo, const char* campo, int tamanho, bool maiusculas, const char* mascara = nullptr) {
    alvo = new DbEdit(QString::fromLatin1(campo), conteudo);
    if (mascara)
      alvo->setInputMask(QString::fromLatin1(mascara));
    else
      alvo->setMaxLength(tamanho);
    alvo->setUpperCase(maiusculas);
  };
  edit(EdtCodigo, "CODIGO", 10, false);
  EdtCodigo->setObjectName(QStringLiteral("EdtCodigo"));
  EdtTipoResp = new DbComboBox(QStringLiteral("TIPO_RESP"), conteudo);
  EdtTipoResp->setObjectName(QStringLiteral("EdtTipoResp"));
  EdtTipoResp->addItems({QStringLiteral("1 - Gestor/Ordenador Despesa"), QStringLiteral("2 - Gestor"),
                         QStringLiteral("3 - Ordenador de Despesa"), QStringLiteral("4 - Contador"),
                         QStringLiteral("5 - Controle Interno"), QStringLiteral("6 - Jurídico"),
                         QStringLiteral("7 - Outros")});
  EdtTipoResp->setCurrentIndex(-1);
  edit(EdtCPFResp, "CPF", 14, false, "000.000.000-00");
  EdtCPFResp->setObjectName(QStringLiteral("EdtCPFResp"));
  edit(EdtNome, "NOME", 60, true);
  EdtNome->setObjectName(QStringLiteral("EdtNome"));
  edit(EdtCargo, "CARGO", 50, true);
  EdtCargo->setObjectName(QStringLiteral("EdtCargo"));
  edit(EdtEmail, "EMAIL", 50, false);
  EdtEmail->setObjectName(QStringLiteral("EdtEmail"));
  edit(EdtLogradouro, "ENDERECO", 50, true);
  EdtLogradouro->setObjectName(QStringLiteral("EdtLogradouro"));
  edit(EdtNumero, "NUMERO", 4, true);
  EdtNumero->setObjectName(QStringLiteral("EdtNumero"));
  edit(EdtBairro, "BAIRRO", 30, true);
  EdtBairro->setObjectName(QStringLiteral("EdtBairro"));
  edit(EdtCEP, "CEP", 8, true, "00000000;_");
  EdtCEP->setObjectName(QStringLiteral("EdtCEP"));
  edit(EdtCidade, "MUNICIPIO", 60, true);
  EdtCidade->setObjectName(QStringLiteral("EdtCidade"));
  EdtUFLogr = new DbComboBox(QStringLiteral("ESTADO"), conteudo);
  EdtUFLogr->setObjectName(QStringLiteral("EdtUFLogr"));
  for (const char* uf : {"RA", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                         "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"})
    EdtUFLogr->addItem(QString::fromLatin1(uf));
  EdtUFLogr->setCurrentIndex(-1);
  edit(EdtDDD, "DDDFONE", 2, true, "00;_");
  EdtDDD->setObjectName(QStringLiteral("EdtDDD"));
  edit(EdtTelef, "FONE", 8, true, "00000000");
  EdtTelef->setObjectName(QStringLiteral("EdtTelef"));
  edit(DBEdit1, "NATO_NOMEACAO", 20, true);
  DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
  edit(DBEdit2, "NDOE_NOMEACAO", 20, true);
  DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
  edit(DBEdit3, "NATO_EXONERACAO", 20, true);
  DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
  edit(DBEdit4, "NDOE_EXONERACAO", 20, true);
  DBEdit4->setObjectName(QStringLiteral("DBEdit4"));
  dsResp = new controls::dateedit::TDataSource(&dm_->Responsaveis(), this);
  auto data = [&](controls::dateedit::TEvDBDateEdit*& alvo, const char* campo, const char* nome) {
    alvo = new controls::dateedit::TEvDBDateEdit(conteudo);
    alvo->setDataSource(dsResp);
    alvo->setDataField(QString::fromLatin1(campo));
    alvo->setShowButton(true);
    alvo->setObjectName(QString::fromLatin1(nome));
  };
  data(EdtInicioCargo, "DATA_INICIO", "EdtInicioCargo");
  data(EdtFimCargo, "DATA_FIM", "EdtFimCargo");
  data(EvDBDateEdit1, "DATA_NOMEACAO", "EvDBDateEdit1");
  data(EvDBDateEdit2, "DATA_EXONERACAO", "EvDBDateEdit2");
  QFont fimFont(QStringLiteral("Tahoma"));
  fimFont.setPixelSize(11);
  EdtFimCargo->setFont(fimFont);

  // The fields in reading order, up to three to a row, so that the whole
  // record is in sight on a screen of 1024 x 768.
  auto* cadastro = new QVBoxLayout(conteudo);
  auto* campos = new QGridLayout;
  const auto rotulo = [&](const QString& texto, QWidget* campo) {
    auto* l = new QLabel(texto, conteudo);
    l->setBuddy(campo);
    return l;
  };
  // One row: each field after its label, in the column pairs 0-1, 2-3 and
  // 4-5; a field whose span is 3 takes the columns up to the next label.
  struct Campo {
    const char* texto;
    QWidget* campo;
    int span = 1;
  };
  int linha = 0;
  const auto fila = [&](std::initializer_list<Campo> fila) {
    int coluna = 0;
    for (const Campo& c : fila) {
      campos->addWidget(rotulo(QString::fromUtf8(c.texto), c.campo), linha, coluna);
      campos->addWidget(c.campo, linha, coluna + 1, 1, c.span);
      coluna += 1 + c.span;
    }
    ++linha;
  };
  fila({{"Código", EdtCodigo}, {"Tipo Responsável", EdtTipoResp}, {"CPF", EdtCPFResp}});
  fila({{"Nome", EdtNome, 3}, {"Cargo", EdtCargo}});
  fila({{"Início", EdtInicioCargo}, {"Fim", EdtFimCargo}, {"E-mail", EdtEmail}});
  fila({{"Logradouro", EdtLogradouro, 3}, {"Número", EdtNumero}});
  fila({{"Bairro", EdtBairro}, {"CEP", EdtCEP}, {"Cidade", EdtCidade}});
  fila({{"UF", EdtUFLogr}, {"DDD", EdtDDD}, {"Telefone", EdtTelef}});
  for (int coluna : {1, 3, 5}) campos->setColumnStretch(coluna, 1);
  cadastro->addLayout(campos);
  // Each act on one row of its own group.
  auto ato = [&](const QString& titulo, DbEdit* numero, DbEdit* doe, controls::dateedit::TEvDBDateEdit* quando) {
    auto* g = new QGroupBox(titulo, conteudo);
    auto* gl = new QGridLayout(g);
    numero->setParent(g);
    doe->setParent(g);
    quando->setParent(g);
    int coluna = 0;
    for (const auto& [texto, campo] : {std::pair<QString, QWidget*>{QStringLiteral("Nº do Ato"), numero},
                                       {QStringLiteral("Nº do DOE"), doe},
                                       {QStringLiteral("Data"), quando}}) {
      auto* l = new QLabel(texto, g);
      l->setBuddy(campo);
      gl->addWidget(l, 0, coluna);
      gl->addWidget(campo, 0, coluna + 1);
      gl->setColumnStretch(coluna + 1, 1);
      coluna += 2;
    }
    cadastro->addWidget(g);
  };
  ato(QStringLiteral("Ato de Nomeação"), DBEdit1, DBEdit2, EvDBDateEdit1);
  ato(QStringLiteral("Ato de Exoneração"), DBEdit3, DBEdit4, EvDBDateEdit2);
  cadastro->addStretch();
  // The record's commands under the scrolling fields.
  auto* pagina = new QVBoxLayout(tsCadastro);
  pagina->setContentsMargins(0, 0, 0, 0);
  pagina->addWidget(rolagem, 1);
  auto* confirma = new QHBoxLayout;
  confirma->setContentsMargins(9, 3, 9, 6);
  BtnOk = new RzBitBtn(QStringLiteral("&Confirmar"), tsCadastro);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnCancel = new RzBitBtn(QStringLiteral("Cancela&r"), tsCadastro);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  for (RzBitBtn* b : {BtnOk, BtnCancel}) {
    b->setAutoDefault(false);
    confirma->addWidget(b);
  }
  confirma->addStretch();
  pagina->addLayout(confirma);
  rolagem->setWidget(conteudo);
  // Tab goes down the page as the fields are laid out: each date after the
  // field it belongs with, each act's date inside its group.
  const QList<QWidget*> ordem{EdtCodigo,     EdtTipoResp, EdtCPFResp, EdtNome,   EdtCargo,      EdtInicioCargo,
                              EdtFimCargo,   EdtEmail,    EdtLogradouro, EdtNumero, EdtBairro,  EdtCEP,
                              EdtCidade,     EdtUFLogr,   EdtDDD,     EdtTelef,  DBEdit1,       DBEdit2,
                              EvDBDateEdit1, DBEdit3,     DBEdit4,    EvDBDateEdit2, BtnOk,      BtnCancel};
  for (int i = 1; i < ordem.size(); ++i) QWidget::setTabOrder(ordem[i - 1], ordem[i]);

}

// List page: the entity's responsible persons.
void TFrmConfig::montaListaResponsaveis() {
  auto* lista = new QVBoxLayout(tsListagem);
  DBGrid5 = new QTableView(tsListagem);
  DBGrid5->setObjectName(QStringLiteral("DBGrid5"));
  setTag(DBGrid5, 99);
  DSListaResponsaveis = new DatasetModel({{QStringLiteral("NOME"), QStringLiteral("Nome do Responsável"), 350, true},
                                          {QStringLiteral("TIPO_RESP"), QStringLiteral("Tipo Responsável"), 160, true},
                                          {QStringLiteral("CARGO"), QStringLiteral("Cargo"), 350, true}},
                                         this);
  DBGrid5->setModel(DSListaResponsaveis);
  styleDataGrid(DBGrid5, QStringLiteral("Tahoma"));
  DSListaResponsaveis->applyLayout(DBGrid5);
  lista->addWidget(DBGrid5);
}

void TFrmConfig::conectaResponsaveis() {
  for (RzBitBtn* b : {BtnIncluir, BtnAlterar, BtnExcluir, BtnOk, BtnCancel}) b->setAutoDefault(false);
  connect(ComboEmpresaResp, &QComboBox::currentIndexChanged, this, &TFrmConfig::ComboEmpresaRespChange);
  connect(BtnIncluir, &QPushButton::clicked, this, &TFrmConfig::BtnIncluirClick);
  connect(BtnAlterar, &QPushButton::clicked, this, &TFrmConfig::BtnAlterarClick);
  connect(BtnExcluir, &QPushButton::clicked, this, &TFrmConfig::BtnExcluirClick);
  connect(BtnOk, &QPushButton::clicked, this, &TFrmConfig::BtnOkClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TFrmConfig::BtnCancelClick);
  connect(DBGrid5->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& atual) {
    if (!atual.isValid() || estadoResp_ != EstadoResp::Navegacao) return;
    moveToRecord(dm_->Responsaveis(), atual.row() + 1);
    carregaResponsavel();
  });
  EdtCodigo->installEventFilter(this);
}

// ---------------------------------------------------------------------------

void TFrmConfig::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The lists are read anew on a later showing when a renumbering holds the
  // connection now.
  if (!e->spontaneous() && !carregado_ && !emAcerto_) {
    try {
      FormShow();
    } catch (...) {
      TrataExcecaoAplicacao(this, std::current_exception());
    }
  }
}

// However the window closes (its cancel button, Esc, its frame's close
// button), a responsible-person record being edited is cancelled, nothing of
// it saved, and the main window's commands come back on.
void TFrmConfig::closeEvent(QCloseEvent* e) {
  if (emAcerto_) {
    // During a renumbering the clerk's close waits for its end, as all of
    // the clerk's input does; the program's end (a stop request) gives the
    // renumbering up and closes the window at once.
    if (!platform::stop::stopRequested()) {
      e->ignore();
      return;
    }
    abandonaAcerto();
  }
  if (estadoResp_ != EstadoResp::Navegacao || pendente_) BtnCancelClick();
  QWidget::closeEvent(e);
}

void TFrmConfig::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (!e->spontaneous()) carregado_ = false;
}

void TFrmConfig::FormShow() {
  carregado_ = true;
  {
    // Filled anew each time (the window may show more than once), keeping
    // the chosen entity; filling the list chooses nothing.
    const QList<Tdm_Config::Entidade> lista = dm_->ListaEmpresas();
    const QSignalBlocker bloqueio(ComboEmpresaResp);
    const QString escolhido = ComboEmpresaResp->value();
    ComboEmpresaResp->clear();
    for (const Tdm_Config::Entidade& e : lista) {
      const QString codigo = QString::number(e.codigo);
      ComboEmpresaResp->addItemValue(codigo + QStringLiteral(" - ") + e.nome, codigo);
    }
    ComboEmpresaResp->setCurrentIndex(escolhido.isEmpty() ? -1 : ComboEmpresaResp->findData(escolhido));
  }
  {
    const QList<Tdm_Config::Entidade> ativas = dm_->EntidadesAtivas();
    const QSignalBlocker bloqueio(ComboEmpresaSeqDiario);
    ComboEmpresaSeqDiario->clear();
    for (const Tdm_Config::Entidade& e : ativas)
      ComboEmpresaSeqDiario->addItem(codigoQuatroDigitos(e.codigo) + QLatin1Char('-') + platform::text::upperAscii(e.nome),
                                     e.codigo);
    ComboEmpresaSeqDiario->setCurrentIndex(-1);
  }
}

void TFrmConfig::BtnOkDiarioClick() {
  // One renumbering at a time.
  if (emAcerto_) return;
  // Plain messages (the application's title as caption).
  auto mensagem = [](const QString& texto, MsgIcon icone = MsgIcon::None) { Funcoes::MostraMensagem(texto, icone); };

  if (ComboMes->isEnabled()) {
    if (ComboMes->currentIndex() < 0) {
      mensagem(QStringLiteral("Informe o Mês!!!"));
      return;
    }
    mes_ = ComboMes->currentIndex() + 1;
    mesSequencia_ = QStringLiteral("%1").arg(mes_, 2, 10, QLatin1Char('0'));
  }
  if (mes_ < 1 || mes_ > 12) {
    // The month list was switched off before a month was taken.
    mensagem(QStringLiteral("Informe o Mês!!!"));
    return;
  }
  if (ComboEmpresaSeqDiario->isEnabled()) {
    if (ComboEmpresaSeqDiario->currentIndex() < 0) {
      mensagem(QStringLiteral("Informe a Entidade!!!"));
      return;
    }
    // The code is the item's own value: a code of five or more digits is
    // never cut to its first four.
    empresa_ = ComboEmpresaSeqDiario->currentData().toLongLong();
    empresasSequencia_ = QString::number(empresa_);
  }
  if (empresa_ < 0) {
    mensagem(QStringLiteral("Informe a Entidade!!!"));
    return;
  }

  const QString recusa = dm_->VerificaTravas(empresa_, mes_);
  if (!recusa.isEmpty()) {
    mensagem(recusa);
    return;
  }

  ComboMes->setEnabled(false);
  ComboEmpresaSeqDiario->setEnabled(false);

  // The renumbering runs on the data module's thread; its end comes back
  // here (fimDoAcerto), where this click has long returned.
  conexoesAcerto_ = {
      connect(dm_, &Tdm_Config::inicioSequencia, this,
              [this](int total) {
                ProgTotal->setTotalParts(total);
                ProgTotal->setPartsComplete(0);
              }),
      connect(dm_, &Tdm_Config::avancoSequencia, this, [this](int numeradas) { ProgTotal->setPartsComplete(numeradas); }),
      connect(dm_, &Tdm_Config::fimSequencia, this, &TFrmConfig::fimDoAcerto)};
  try {
    dm_->IniciaAcertoSequencia(empresa_, mes_);
  } catch (const std::exception& e) {
    desligaAcerto();
    ProgTotal->setTotalParts(0);
    // The program is ending: nothing was written, and no box says so.
    if (platform::stop::stopRequested() || dynamic_cast<const platform::StopRequested*>(&e)) return;
    mensagem(QStringLiteral("Acerto de Sequencial do Lançamento NÃO efetuado. Nenhum lançamento foi alterado.\r") +
                 mensagemDe(e),
             MsgIcon::Error);
    return;
  }
  emAcerto_ = true;
  // The month's lines are read whole before their entries are counted (some
  // seconds on a large month): until the count comes, the bar runs as a busy
  // bar that says what goes on.
  ProgTotal->setBusy(kLendoLancamentos);
  // Locked until the end: the buttons look as they act.
  travaEntrada_ = new TravaEntrada(this);
  BtnOkDiario->setEnabled(false);
  BtnCancelDiario->setEnabled(false);
}

void TFrmConfig::fimDoAcerto() {
  if (!emAcerto_) return;
  desligaAcerto();
  // The program is ending: its end gives the renumbering up (if it still
  // runs) and waits for it; no box.
  if (platform::stop::stopRequested()) {
    ProgTotal->setTotalParts(0);
    emit fimAcerto();
    return;
  }
  auto mensagem = [](const QString& texto, MsgIcon icone = MsgIcon::None) { Funcoes::MostraMensagem(texto, icone); };
  try {
    dm_->ConcluiAcertoSequencia();
  } catch (const std::exception& e) {
    // Nothing was written: the whole month stays as it was.
    ProgTotal->setTotalParts(0);
    if (!platform::stop::stopRequested() && !dynamic_cast<const platform::StopRequested*>(&e))
      mensagem(QStringLiteral("Acerto de Sequencial do Lançamento NÃO efetuado. Nenhum lançamento foi alterado.\r") +
                   mensagemDe(e),
               MsgIcon::Error);
    emit fimAcerto();
    return;
  }
  mensagem(QStringLiteral("Acerto de Sequencial do Lançamento efetuado com sucesso!!!"));
  ProgTotal->setTotalParts(0);
  emit fimAcerto();
}

void TFrmConfig::desligaAcerto() {
  for (const QMetaObject::Connection& c : conexoesAcerto_) disconnect(c);
  conexoesAcerto_.clear();
  emAcerto_ = false;
  delete travaEntrada_;
  travaEntrada_ = nullptr;
  BtnOkDiario->setEnabled(true);
  BtnCancelDiario->setEnabled(true);
}

void TFrmConfig::abandonaAcerto() {
  desligaAcerto();
  dm_->CancelaAcertoSequencia();
}

void TFrmConfig::BtnCancelDiarioClick() { fechaJanela(); }

void TFrmConfig::BtnSairClick() { fechaJanela(); }

void TFrmConfig::fechaJanela() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->close();
  } else {
    setAttribute(Qt::WA_DeleteOnClose);
    close();
  }
}

void TFrmConfig::keyPressEvent(QKeyEvent* e) {
  // Esc presses the window's cancel button, which closes this window only;
  // the key goes no further.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    BtnCancelDiarioClick();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool TFrmConfig::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EdtCodigo && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down) {
      focusNextPrevChild(true);
      return true;
    }
    if (k->key() == Qt::Key_Up) {
      focusNextPrevChild(false);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- Responsible persons --------------------------------------------------

void TFrmConfig::ComboEmpresaRespChange() {
  if (ComboEmpresaResp->currentText().trimmed().isEmpty()) return;
  dm_->AbreResponsaveis(ComboEmpresaResp->value());
  recarregaResponsaveis();
}

void TFrmConfig::recarregaResponsaveis(int linha) {
  DSListaResponsaveis->reload(dm_->Responsaveis());
  const int linhas = DSListaResponsaveis->rowCount();
  if (linhas > 0) {
    linha = qBound(0, linha, linhas - 1);
    DBGrid5->selectRow(linha);
    moveToRecord(dm_->Responsaveis(), linha + 1);
  }
  carregaResponsavel();
}

// The list's row (from 0) of the person with code `codigo`; 0 when absent.
int TFrmConfig::linhaDoCodigo(qint64 codigo) {
  platform::db::Dataset& r = dm_->Responsaveis();
  if (!r.active()) return 0;
  int linha = 0;
  for (r.first(); !r.eof(); r.next(), ++linha)
    if (r.fieldByName(QStringLiteral("CODIGO")).asInteger() == codigo) return linha;
  return 0;
}

void TFrmConfig::carregaResponsavel() {
  QMap<QString, Value> valores;
  platform::db::Dataset& r = dm_->Responsaveis();
  if (r.active() && r.recordCount() > 0) {
    for (int i = 0; i < r.fieldCount(); ++i) {
      platform::db::Field& f = r.field(i);
      if (f.isNull())
        valores.insert(f.name().toUpper(), platform::db::null());
      else if (f.type() == platform::db::FieldType::Date || f.type() == platform::db::FieldType::Timestamp)
        valores.insert(f.name().toUpper(), f.asDate());
      else
        valores.insert(f.name().toUpper(), f.asString());
    }
  }
  mostraRegistro(valores);
}

void TFrmConfig::mostraRegistro(const QMap<QString, Value>& valores) {
  auto texto = [&](const QString& campo) -> QString {
    const Value v = valores.value(campo);
    if (auto* s = std::get_if<QString>(&v)) return *s;
    if (auto* n = std::get_if<std::int64_t>(&v)) return QString::number(*n);
    return QString();
  };
  for (DbEdit* e : tsCadastro->findChildren<DbEdit*>()) e->setText(texto(e->fieldName()));
  for (DbComboBox* c : tsCadastro->findChildren<DbComboBox*>()) c->setCurrentIndex(c->findText(texto(c->fieldName())));
  dsResp->LoadRecord(valores);
}

QMap<QString, Value> TFrmConfig::leCampos() const {
  QMap<QString, Value> valores;
  for (DbEdit* e : tsCadastro->findChildren<DbEdit*>()) {
    QString t = e->text();
    if (!e->inputMask().isEmpty() && !temDigito(t)) t.clear();
    if (e->fieldName() == QLatin1String("CODIGO")) {
      bool ok = false;
      const qint64 n = t.trimmed().toLongLong(&ok);
      if (!ok) throw platform::ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(t));
      valores.insert(e->fieldName(), std::int64_t(n));
    } else {
      valores.insert(e->fieldName(), t.isEmpty() ? platform::db::null() : Value(t));
    }
  }
  for (DbComboBox* c : tsCadastro->findChildren<DbComboBox*>())
    valores.insert(c->fieldName(), c->currentIndex() < 0 ? platform::db::null() : Value(c->currentText()));
  // The date edits write their dates; a date they refuse stops the saving.
  dsResp->Edit();
  dsResp->UpdateRecord();
  for (auto* d : tsCadastro->findChildren<controls::dateedit::TEvDBDateEdit*>())
    valores.insert(d->DataField(), dsResp->fieldValue(d->DataField()));
  return valores;
}

void TFrmConfig::BtnIncluirClick() {
  const QString empresa = ComboEmpresaResp->value();
  if (empresa.trimmed().isEmpty()) {
    platform::ui::showMessage(QStringLiteral("Aviso"), QStringLiteral("Informe o Código da Entidade!"),
                              MsgIcon::Information, this);
    ComboEmpresaResp->setFocus();
    return;
  }
  if (!dm_->Responsaveis().active()) dm_->AbreResponsaveis(empresa);
  novoRegistro_ = {{QStringLiteral("RESP_EMP"), QStringLiteral("N")},
                   {QStringLiteral("RESP_LIQ"), QStringLiteral("N")},
                   {QStringLiteral("RESP_PAG"), QStringLiteral("N")},
                   {QStringLiteral("CODIGO"), std::int64_t(0)},
                   {QStringLiteral("EMPRESA"), empresa.trimmed()}};
  chaveOriginal_.reset();
  pendente_.reset();
  estadoResp_ = EstadoResp::Insercao;
  mostraRegistro(novoRegistro_);
  RzPageControl2->setCurrentWidget(tsCadastro);
  Funcoes::HabilitaCampos(this);
  EdtCodigo->setEnabled(true);
  EdtCodigo->setFocus();
  // The code typed replaces the record's starting "0".
  EdtCodigo->selectAll();
}

void TFrmConfig::BtnAlterarClick() {
  platform::db::Dataset& r = dm_->Responsaveis();
  const bool vazio = r.recordCount() == 0;  // a closed dataset raises here
  Funcoes::HabilitaCampos(this);
  EdtCodigo->setEnabled(false);
  RzPageControl2->setCurrentWidget(tsCadastro);
  EdtTipoResp->setFocus();
  pendente_.reset();
  if (vazio) {
    // Editing an empty list starts a new record.
    novoRegistro_ = {{QStringLiteral("EMPRESA"), ComboEmpresaResp->value().trimmed()}};
    chaveOriginal_.reset();
    estadoResp_ = EstadoResp::Insercao;
    mostraRegistro(novoRegistro_);
    return;
  }
  chaveOriginal_ = std::pair<Value, Value>(std::int64_t(r.fieldByName(QStringLiteral("EMPRESA")).asInteger()),
                                           std::int64_t(r.fieldByName(QStringLiteral("CODIGO")).asInteger()));
  estadoResp_ = EstadoResp::Edicao;
  carregaResponsavel();
}

void TFrmConfig::BtnExcluirClick() {
  platform::db::Dataset& r = dm_->Responsaveis();
  if (r.recordCount() == 0) return;
  if (!platform::ui::askOkCancel(QStringLiteral("Confirma"), QStringLiteral("Excluir Responsável?"), this)) return;
  // The row that takes the deleted one's place is shown (the one before it
  // when it was the last).
  const int linha = r.recNo() - 1;
  try {
    dm_->ExcluiResponsavel(std::int64_t(r.fieldByName(QStringLiteral("EMPRESA")).asInteger()),
                           std::int64_t(r.fieldByName(QStringLiteral("CODIGO")).asInteger()));
  } catch (const platform::StopRequested&) {
    // The program is ending: no box; the request goes on.
    throw;
  } catch (const std::exception& e) {
    platform::ui::showMessage(QStringLiteral("Erro"), mensagemDe(e), MsgIcon::Error, nullptr);
  }
  dm_->AbreResponsaveis(ComboEmpresaResp->value());
  recarregaResponsaveis(linha);
}

void TFrmConfig::BtnOkClick() {
  if (estadoResp_ != EstadoResp::Navegacao) {
    QMap<QString, Value> valores = leCampos();
    if (estadoResp_ == EstadoResp::Insercao)
      for (auto it = novoRegistro_.begin(); it != novoRegistro_.end(); ++it)
        if (!valores.contains(it.key())) valores.insert(it.key(), it.value());
    pendente_ = valores;
    pendenteInclusao_ = estadoResp_ == EstadoResp::Insercao;
  }
  // The record saved stays the one on screen.
  std::optional<qint64> gravado;
  if (pendente_) {
    try {
      if (pendenteInclusao_)
        dm_->IncluiResponsavel(*pendente_);
      else
        dm_->AlteraResponsavel(*pendente_, chaveOriginal_->first, chaveOriginal_->second);
    } catch (const platform::StopRequested&) {
      // The program is ending: no box; the request goes on.
      throw;
    } catch (...) {
      // The change stays on screen so that it can be corrected or cancelled;
      // the application's handler words the failure (a code taken among them).
      TrataExcecaoAplicacao(this, std::current_exception());
      return;
    }
    const Value& codigo = pendenteInclusao_ ? pendente_->value(QStringLiteral("CODIGO")) : chaveOriginal_->second;
    if (auto* n = std::get_if<std::int64_t>(&codigo)) gravado = *n;
    pendente_.reset();
  }
  estadoResp_ = EstadoResp::Navegacao;
  chaveOriginal_.reset();
  Funcoes::DesabilitaCampos(this);
  if (!ComboEmpresaResp->value().isEmpty()) {
    // Without a save the current row stays too.
    const int atual = dm_->Responsaveis().active() ? dm_->Responsaveis().recNo() - 1 : 0;
    dm_->AbreResponsaveis(ComboEmpresaResp->value());
    recarregaResponsaveis(gravado ? linhaDoCodigo(*gravado) : atual);
  }
}

void TFrmConfig::BtnCancelClick() {
  estadoResp_ = EstadoResp::Navegacao;
  chaveOriginal_.reset();
  pendente_.reset();
  Funcoes::DesabilitaCampos(this);
  carregaResponsavel();
}

}  // namespace app
