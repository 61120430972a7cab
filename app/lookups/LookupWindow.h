#pragma once
// The lookup window: a modal list read from the accounting database into a
// dataset whose current row follows the grid's, so that the caller reads the
// row the user chose once exec() answers Accepted. Each lookup is this one
// window set up by a LookupSetup: its caption and size, the query, the
// grid's columns, its striped colours and its buttons. The window keeps its
// controls to itself (the tests find them by their object names).
#include <QColor>
#include <QDialog>
#include <QSize>
#include <QString>
#include <QVector>
#include <optional>
#include <utility>

#include "app/ui/DbControls.h"
#include "platform/db/Dataset.h"

class QBoxLayout;
class QPushButton;
class QTableView;

namespace platform::db {
class Connection;
}

namespace app {

struct LookupSetup {
  struct Button {
    QString name;
    QString text;
  };

  QString objectName;
  QString caption;
  QString fontFamily;                // the window's font, 11 pixels high
  QSize size;
  std::optional<QColor> windowColor;  // none: the style's
  bool systemMenuOnly = false;       // a border with only the system-menu icon
  // A gradient title panel across the top ("PnTitulo"); with it the list and
  // the buttons sit 6 pixels in from the window's sides.
  QString title;
  QString listName;                  // the dataset's name
  QString commandText;
  QVector<DatasetModel::Column> columns;
  QString cellFontFamily;            // the grid cells' font, 11 pixels high
  QColor oddRow, evenRow, highlight;
  // A hidden check box left of the buttons that reads the list anew.
  std::optional<Button> rereadCheck;
  Button ok, cancel;
  QString okStyleSheet;
  // Enter confirms (OK is the default button); otherwise neither button is
  // the default and only a focused button takes Enter.
  bool enterConfirms = true;
};

class TLocaliza : public QDialog {
  Q_OBJECT
 public:
  // The list is read from `conexao` (the accounting database), which must
  // outlive the window.
  TLocaliza(const LookupSetup& setup, QWidget* parent, platform::db::Connection& conexao);
  ~TLocaliza() override;

  // Reads the list, then shows the window modally. A failed read raises
  // before anything is shown.
  int exec() override;

  // Reads the list into the grid and puts the first row current.
  void FormShow();
  // A double-click on the list confirms, as the window's OK button does.
  void gridpesquisaDblClick();

  // The list; after an accepted exec() its current row is the chosen one.
  platform::db::Dataset& lista() { return lista_; }

 protected:
  // The two columns of the chosen row, trimmed, after a modal lookup;
  // nothing when the user cancels.
  static std::optional<std::pair<QString, QString>> escolha(TLocaliza& janela, const QString& codigo,
                                                            const QString& nome);

  // Reads the list anew (FormShow without the show bookkeeping).
  void leLista();

  void showEvent(QShowEvent* e) override;

 private:
  void montaBotoes(const LookupSetup& setup, QBoxLayout* v);

  platform::db::Dataset lista_;
  QTableView* gridpesquisa_ = nullptr;
  DatasetModel* modelo_ = nullptr;
  StripedRowDelegate* pintor_ = nullptr;
  QPushButton* ok_ = nullptr;
  bool lido_ = false;
};

}  // namespace app
