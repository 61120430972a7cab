#pragma once
// Entity lookup: a modal list of the accounting entities. After exec()
// answers QDialog::Accepted the caller reads the chosen row from
// cdsLocEmpresa (fields EMPRESA and NOME), then frees the window.
#include <QString>
#include <optional>
#include <utility>

#include "app/lookups/LookupWindow.h"

class QCheckBox;
class QPushButton;
class QTableView;

namespace app {

class DatasetModel;
class StripedRowDelegate;

class TFrmPesquisaEmpresa : public TLocaliza {
  Q_OBJECT
 public:
  // `conexao` null: the main data module's accounting connection.
  explicit TFrmPesquisaEmpresa(QWidget* parent = nullptr, platform::db::Connection* conexao = nullptr);

  // One lookup: shows the window modally over `owner` and answers the chosen
  // row's EMPRESA and NOME, or nothing when the user cancels. A failed read
  // raises and shows nothing.
  static std::optional<std::pair<QString, QString>> Pesquisa(QWidget* owner,
                                                             platform::db::Connection* conexao = nullptr);

  platform::db::Dataset& cdsLocEmpresa = lista_;
  QTableView* gridpesquisa = nullptr;
  DatasetModel* dsLocEmpresa = nullptr;
  StripedRowDelegate* pintor = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QCheckBox* RzCheckBox1 = nullptr;

  void RzCheckBox1Click();
  void gridpesquisaDblClick() override;
};

}  // namespace app
