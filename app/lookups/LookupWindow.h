#pragma once
// What the lookup windows share: a modal list read from the accounting
// database into a dataset whose current row follows the grid's, so that the
// caller reads the row the user chose once exec() answers Accepted.
#include <QDialog>
#include <QString>
#include <optional>
#include <utility>

#include "platform/db/Dataset.h"

class QTableView;

namespace platform::db {
class Connection;
}

namespace app {

class DatasetModel;

class TLocaliza : public QDialog {
  Q_OBJECT
 public:
  // Reads the list, then shows the window modally. A failed read raises
  // before anything is shown.
  int exec() override;

  // Reads the list into the grid and puts the first row current.
  void FormShow();
  // A double-click on the list confirms, as the window's OK button does.
  virtual void gridpesquisaDblClick() = 0;

 protected:
  // `conexao` null: the main data module's accounting connection.
  TLocaliza(QWidget* parent, platform::db::Connection* conexao, const QString& nomeLista);
  ~TLocaliza() override;

  // The grid and its model, made by the window: the dataset's current row
  // follows the grid's, and a double-click calls gridpesquisaDblClick.
  void ligaGrade(QTableView* grade, DatasetModel* modelo);

  // The two columns of the chosen row, trimmed, after a modal lookup over
  // `owner`; nothing when the user cancels.
  static std::optional<std::pair<QString, QString>> escolha(TLocaliza& janela, const QString& codigo,
                                                            const QString& nome);

  // Reads the list anew (FormShow without the show bookkeeping).
  void leLista();

  void showEvent(QShowEvent* e) override;

  platform::db::Dataset lista_;

 private:
  QTableView* grade_ = nullptr;
  DatasetModel* modelo_ = nullptr;
  bool lido_ = false;
};

}  // namespace app
