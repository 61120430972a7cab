/*
 * Builds the shared lookup dialog from a LookupSetup: an optional title label, a striped
 * QTableView over a DatasetModel, and an OK/cancel button row. The dataset lista_ is only read
 * when shown through exec or a non-spontaneous show (FormShow/leLista). After each read the first
 * grid row is selected, and selection changes move the dataset's current record. So once the
 * dialog is accepted, escolha or the caller reads the chosen row straight from the dataset.
 */
#include "app/lookups/LookupWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "app/startup/ExceptionHandler.h"

namespace app {

namespace {

// The height is in pixels, not points, so text size does not follow the screen's DPI setting.
QFont fonte(const QString& familia, int altura, bool negrito = false) {
  QFont f(familia);
  f.setPixelSize(altura);
  f.setBold(negrito);
  return f;
}

// Where neither button is the window's default, Enter on the list confirms
// nothing; a button that has the focus still takes Enter as a press.
class EnterNoBotaoEmFoco : public QObject {
 public:
  using QObject::QObject;

 protected:
  // A QPushButton that is neither default nor autoDefault ignores Enter. This filter clicks the
  // focused button itself so keyboard users can still press it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      auto* botao = qobject_cast<QPushButton*>(watched);
      if (botao && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && botao->hasFocus()) {
        botao->click();
        // Consuming the key keeps it from reaching the dialog, which would otherwise act on it a
        // second time.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

// lista_ is built with its connection and name, but nothing is opened here; reading waits for
// FormShow.
TLocaliza::TLocaliza(const LookupSetup& setup, QWidget* parent, platform::db::Connection& conexao)
    : QDialog(parent), lista_(conexao, setup.listName) {
  setObjectName(setup.objectName);
  setWindowTitle(setup.caption);
  if (setup.systemMenuOnly)
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(fonte(setup.fontFamily, 11));
  if (setup.windowColor) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, *setup.windowColor);
    setPalette(pal);
  }
  resize(setup.size);
  // Only the query text is stored; an error in it appears at the first read, not at construction.
  lista_.setCommandText(setup.commandText);

  const bool comTitulo = !setup.title.isEmpty();
  auto* v = new QVBoxLayout(this);
  if (comTitulo) {
    v->setContentsMargins(0, 0, 0, 6);
    auto* PnTitulo = new QLabel(setup.title, this);
    PnTitulo->setObjectName(QStringLiteral("PnTitulo"));
    PnTitulo->setMinimumHeight(30);
    // The font is the label's own (not the style sheet's), so that the
    // window is made wide enough for the whole title.
    PnTitulo->setFont(fonte(QStringLiteral("Tahoma"), 15, true));
    PnTitulo->setStyleSheet(QStringLiteral(
        "QLabel { color: white; padding-right: 6px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(64, 128, 128), stop:1 rgb(83, 166, 167)); }"));
    v->addWidget(PnTitulo);
  }

  gridpesquisa_ = new QTableView(this);
  gridpesquisa_->setObjectName(QStringLiteral("gridpesquisa"));
  setTag(gridpesquisa_, 99);
  modelo_ = new DatasetModel(setup.columns, this);
  gridpesquisa_->setModel(modelo_);
  styleDataGrid(gridpesquisa_, QStringLiteral("Arial"));
  gridpesquisa_->setFont(fonte(setup.cellFontFamily, 11));
  pintor_ = new StripedRowDelegate(setup.oddRow, setup.evenRow, setup.highlight, this);
  gridpesquisa_->setItemDelegate(pintor_);
  // Applied once here on the empty model and again after each read, since reload may change what
  // the layout depends on.
  modelo_->applyLayout(gridpesquisa_);
  if (comTitulo) {
    auto* meio = new QHBoxLayout;
    meio->setContentsMargins(6, 0, 6, 0);
    meio->addWidget(gridpesquisa_);
    v->addLayout(meio, 1);
  } else {
    v->addWidget(gridpesquisa_, 1);
  }

  montaBotoes(setup, v);

  connect(gridpesquisa_, &QTableView::doubleClicked, this, [this] { gridpesquisaDblClick(); });
  connect(gridpesquisa_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual) {
            // Maps the grid's 0-based row to moveToRecord's numbering, which starts at 1: row 0
            // becomes record 1. This keeps the dataset on the highlighted row.
            if (atual.isValid()) moveToRecord(lista_, atual.row() + 1);
          });
}

// Builds the bottom row: the optional hidden re-read check box, a stretch, then OK and cancel on
// the right.
void TLocaliza::montaBotoes(const LookupSetup& setup, QBoxLayout* v) {
  auto* baixo = new QHBoxLayout;
  if (!setup.title.isEmpty()) baixo->setContentsMargins(6, 0, 6, 0);
  if (setup.rereadCheck) {
    auto* releitura = new QCheckBox(setup.rereadCheck->text, this);
    releitura->setObjectName(setup.rereadCheck->name);
    releitura->setChecked(false);
    releitura->setVisible(false);
    baixo->addWidget(releitura);
    connect(releitura, &QCheckBox::clicked, this, [this] { leLista(); });
  }
  baixo->addStretch();
  ok_ = new QPushButton(setup.ok.text, this);
  ok_->setObjectName(setup.ok.name);
  if (!setup.okStyleSheet.isEmpty()) ok_->setStyleSheet(setup.okStyleSheet);
  auto* cancela = new QPushButton(setup.cancel.text, this);
  cancela->setObjectName(setup.cancel.name);
  // With enterConfirms, OK as default takes Enter from anywhere. Otherwise autoDefault must also
  // be off, or QDialog would let a focused button act as default.
  if (setup.enterConfirms) {
    ok_->setDefault(true);
  } else {
    // The filter is parented to the dialog, so one instance serves both buttons and dies with the
    // window.
    auto* filtro = new EnterNoBotaoEmFoco(this);
    for (QPushButton* b : {ok_, cancela}) {
      b->setAutoDefault(false);
      b->setDefault(false);
      b->installEventFilter(filtro);
    }
  }
  baixo->addWidget(ok_);
  baixo->addWidget(cancela);
  v->addLayout(baixo);

  // accept and reject end exec with Accepted or Rejected; escolha relies on that result.
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancela, &QPushButton::clicked, this, &QDialog::reject);
}

// The dataset is closed explicitly before the widgets go.
TLocaliza::~TLocaliza() { lista_.close(); }

// Going through ok_ reuses its clicked-to-accept connection, so a double-click ends the dialog
// just as OK does.
void TLocaliza::gridpesquisaDblClick() { ok_->click(); }

std::optional<std::pair<QString, QString>> TLocaliza::escolha(TLocaliza& janela, const QString& codigo,
                                                              const QString& nome) {
  // Returns before reading any field when the user did not accept.
  if (janela.exec() != QDialog::Accepted) return std::nullopt;
  return std::pair<QString, QString>(janela.lista_.fieldByName(codigo).asString().trimmed(),
                                     janela.lista_.fieldByName(nome).asString().trimmed());
}

// Reading first means a failing read throws out of exec before the window appears. lido_ set by
// FormShow stops showEvent from reading again.
int TLocaliza::exec() {
  FormShow();
  return QDialog::exec();
}

void TLocaliza::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous shows, such as a restore from the window system, never re-read. A read already
  // done by exec is skipped too.
  if (!e->spontaneous() && !lido_) {
    // Shown without exec(): a failed read ends the lookup.
    try {
      FormShow();
    } catch (...) {
      TrataExcecaoAplicacao(this, std::current_exception());
      // Queued so the reject runs after the show event finishes, closing a window that is already
      // shown.
      QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
  }
  // Cleared after every show, so the next show without exec reads again.
  lido_ = false;
}

void TLocaliza::FormShow() {
  lido_ = true;
  leLista();
}

// Closes before clearing, then opens and reloads, so the grid never shows rows from a previous
// read. With rows, selecting row 0 moves the dataset to record 1 through the currentRowChanged
// connection. An empty result selects nothing.
void TLocaliza::leLista() {
  lista_.close();
  modelo_->clear();
  lista_.open();
  modelo_->reload(lista_);
  modelo_->applyLayout(gridpesquisa_);
  if (modelo_->rowCount() > 0) gridpesquisa_->selectRow(0);
}

}  // namespace app
