#include "app/lookups/GroupLookup.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/ui/DbControls.h"

namespace app {

namespace {
// Neither button is the window's default, so Enter on the list confirms
// nothing; a button that has the focus still takes Enter as a press.
class EnterNoBotaoEmFoco : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      auto* botao = qobject_cast<QPushButton*>(watched);
      if (botao && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && botao->hasFocus()) {
        botao->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};
}  // namespace

TFLocalizaEmpGrupo::TFLocalizaEmpGrupo(QWidget* parent, platform::db::Connection* conexao)
    : TLocaliza(parent, conexao, QStringLiteral("cdsLocGrupo")) {
  setObjectName(QStringLiteral("FLocalizaEmpGrupo"));
  setWindowTitle(QStringLiteral("Entidades Contábeis Grupo"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  QFont fonte(QStringLiteral("Tahoma"));
  fonte.setPixelSize(11);
  setFont(fonte);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(236, 233, 216));
  setPalette(pal);
  resize(383, 263);
  cdsLocGrupo.setCommandText(QStringLiteral("select GRUPO, DESCRICAO  from TABEMPGRUPO\r\norder by GRUPO"));

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 6);
  PnTitulo = new QLabel(QStringLiteral("   PESQUISA GRUPO DE ENTIDADES CONTÁBEIS"), this);
  PnTitulo->setObjectName(QStringLiteral("PnTitulo"));
  PnTitulo->setMinimumHeight(30);
  // The font is the label's own (not the style sheet's), so that the window
  // is made wide enough for the whole title.
  QFont titulo(QStringLiteral("Tahoma"));
  titulo.setPixelSize(15);
  titulo.setBold(true);
  PnTitulo->setFont(titulo);
  PnTitulo->setStyleSheet(QStringLiteral(
      "QLabel { color: white; padding-right: 6px;"
      " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(64, 128, 128), stop:1 rgb(83, 166, 167)); }"));
  v->addWidget(PnTitulo);

  gridpesquisa = new QTableView(this);
  gridpesquisa->setObjectName(QStringLiteral("gridpesquisa"));
  setTag(gridpesquisa, 99);
  dsLocGrupo = new DatasetModel({{QStringLiteral("GRUPO"), QString(), 0, true},
                                 {QStringLiteral("DESCRICAO"), QString(), 270, true}},
                                this);
  gridpesquisa->setModel(dsLocGrupo);
  styleDataGrid(gridpesquisa, QStringLiteral("Arial"));
  QFont celulas(QStringLiteral("Arial"));
  celulas.setPixelSize(11);
  gridpesquisa->setFont(celulas);
  pintor = new StripedRowDelegate(QColor(239, 239, 230), QColor(247, 247, 239), QColor(247, 222, 156), this);
  gridpesquisa->setItemDelegate(pintor);
  dsLocGrupo->applyLayout(gridpesquisa);
  auto* meio = new QHBoxLayout;
  meio->setContentsMargins(6, 0, 6, 0);
  meio->addWidget(gridpesquisa);
  v->addLayout(meio, 1);

  auto* baixo = new QHBoxLayout;
  baixo->setContentsMargins(6, 0, 6, 0);
  baixo->addStretch();
  btnok = new QPushButton(QStringLiteral("&Confirmar"), this);
  btnok->setObjectName(QStringLiteral("btnok"));
  btncancel = new QPushButton(QStringLiteral("Cancela&r"), this);
  btncancel->setObjectName(QStringLiteral("btncancel"));
  auto* filtro = new EnterNoBotaoEmFoco(this);
  for (QPushButton* b : {btnok, btncancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->installEventFilter(filtro);
    baixo->addWidget(b);
  }
  v->addLayout(baixo);

  connect(btnok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);
  ligaGrade(gridpesquisa, dsLocGrupo);
}

std::optional<std::pair<QString, QString>> TFLocalizaEmpGrupo::Pesquisa(QWidget* owner,
                                                                     platform::db::Connection* conexao) {
  TFLocalizaEmpGrupo janela(owner, conexao);
  return escolha(janela, QStringLiteral("GRUPO"), QStringLiteral("DESCRICAO"));
}

void TFLocalizaEmpGrupo::gridpesquisaDblClick() { btnok->click(); }

}  // namespace app
