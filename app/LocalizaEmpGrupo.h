#pragma once
// Entity-group lookup: a modal list of the groups of entities. After exec()
// answers QDialog::Accepted the caller reads the chosen row from cdsLocGrupo
// (fields grupo and descricao), then frees the window. Enter does not
// confirm here; "Confirmar", a double-click or Esc ("Cancelar") decide.
#include <QDialog>
#include <QString>
#include <optional>
#include <utility>

#include "platform/db/Dataset.h"

class QLabel;
class QPushButton;
class QTableView;

namespace platform::db {
class Connection;
}

namespace app {

class DatasetModel;
class StripedRowDelegate;

class TFLocalizaEmpGrupo : public QDialog {
  Q_OBJECT
 public:
  // `conexao` null: the main data module's accounting connection.
  explicit TFLocalizaEmpGrupo(QWidget* parent = nullptr, platform::db::Connection* conexao = nullptr);
  ~TFLocalizaEmpGrupo() override;

  int exec() override;

  // One lookup: shows the window modally over `owner` and answers the chosen
  // row's GRUPO and DESCRICAO, or nothing when the user cancels. A failed read
  // raises and shows nothing.
  static std::optional<std::pair<QString, QString>> Pesquisa(QWidget* owner,
                                                             platform::db::Connection* conexao = nullptr);

  platform::db::Dataset cdsLocGrupo;
  QLabel* PnTitulo = nullptr;
  QTableView* gridpesquisa = nullptr;
  DatasetModel* dsLocGrupo = nullptr;
  StripedRowDelegate* pintor = nullptr;
  QPushButton* btnok = nullptr;
  QPushButton* btncancel = nullptr;

  void FormShow();
  void gridpesquisaDblClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool lido_ = false;
};

}  // namespace app
