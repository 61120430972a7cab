#pragma once
// Entity lookup: a modal list of the accounting entities. After exec()
// answers QDialog::Accepted the caller reads the chosen row from
// cdsLocEmpresa (fields EMPRESA and NOME), then frees the window.
#include <QDialog>
#include <QString>
#include <optional>
#include <utility>

#include "platform/db/Dataset.h"

class QCheckBox;
class QPushButton;
class QTableView;

namespace platform::db {
class Connection;
}

namespace app {

class DatasetModel;
class StripedRowDelegate;

class TFrmPesquisaEmpresa : public QDialog {
  Q_OBJECT
 public:
  // `conexao` null: the main data module's accounting connection.
  explicit TFrmPesquisaEmpresa(QWidget* parent = nullptr, platform::db::Connection* conexao = nullptr);
  ~TFrmPesquisaEmpresa() override;

  // Reads the list, then shows the window modally. A failed read raises
  // before anything is shown.
  int exec() override;

  // One lookup: shows the window modally over `owner` and answers the chosen
  // row's EMPRESA and NOME, or nothing when the user cancels. A failed read
  // raises and shows nothing.
  static std::optional<std::pair<QString, QString>> Pesquisa(QWidget* owner,
                                                             platform::db::Connection* conexao = nullptr);

  platform::db::Dataset cdsLocEmpresa;
  QTableView* gridpesquisa = nullptr;
  DatasetModel* dsLocEmpresa = nullptr;
  StripedRowDelegate* pintor = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QCheckBox* RzCheckBox1 = nullptr;

  void FormShow();
  void RzCheckBox1Click();
  void gridpesquisaDblClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void abreLista();
  void acompanhaGrade();
  bool lido_ = false;
};

}  // namespace app
