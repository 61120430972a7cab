#include "app/lookups/LookupWindow.h"

#include <QShowEvent>
#include <QTableView>

#include "app/data/MainDataModule.h"
#include "app/ui/DbControls.h"
#include "app/startup/ExceptionHandler.h"
#include "platform/Errors.h"

namespace app {

namespace {
platform::db::Connection& conexaoDe(platform::db::Connection* conexao) {
  if (conexao) return *conexao;
  return BaseDados::ModuloPrincipal().Conexao;
}
}  // namespace

TLocaliza::TLocaliza(QWidget* parent, platform::db::Connection* conexao, const QString& nomeLista)
    : QDialog(parent), lista_(conexaoDe(conexao), nomeLista) {}

TLocaliza::~TLocaliza() { lista_.close(); }

void TLocaliza::ligaGrade(QTableView* grade, DatasetModel* modelo) {
  grade_ = grade;
  modelo_ = modelo;
  connect(grade_, &QTableView::doubleClicked, this, [this] { gridpesquisaDblClick(); });
  connect(grade_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& atual) {
    if (atual.isValid()) moveToRecord(lista_, atual.row() + 1);
  });
}

std::optional<std::pair<QString, QString>> TLocaliza::escolha(TLocaliza& janela, const QString& codigo,
                                                              const QString& nome) {
  if (janela.exec() != QDialog::Accepted) return std::nullopt;
  return std::pair<QString, QString>(janela.lista_.fieldByName(codigo).asString().trimmed(),
                                     janela.lista_.fieldByName(nome).asString().trimmed());
}

int TLocaliza::exec() {
  FormShow();
  return QDialog::exec();
}

void TLocaliza::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous() && !lido_) {
    // Shown without exec(): a failed read ends the lookup.
    try {
      FormShow();
    } catch (...) {
      TrataExcecaoAplicacao(this, std::current_exception());
      QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
  }
  lido_ = false;
}

void TLocaliza::FormShow() {
  lido_ = true;
  leLista();
}

void TLocaliza::leLista() {
  lista_.close();
  modelo_->clear();
  lista_.open();
  modelo_->reload(lista_);
  modelo_->applyLayout(grade_);
  if (modelo_->rowCount() > 0) grade_->selectRow(0);
}

}  // namespace app
