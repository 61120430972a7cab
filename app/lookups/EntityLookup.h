#pragma once
// Entity lookup: a modal list of the accounting entities. After exec()
// answers QDialog::Accepted the caller reads the chosen row from
// cdsLocEmpresa() (fields EMPRESA and NOME), then frees the window. Enter
// confirms.
#include <QString>
#include <optional>
#include <utility>

#include "app/lookups/LookupWindow.h"

namespace app {

class TFrmPesquisaEmpresa : public TLocaliza {
  Q_OBJECT
 public:
  // On the accounting connection `conexao` (it must outlive the window).
  TFrmPesquisaEmpresa(QWidget* parent, platform::db::Connection& conexao);

  // One lookup: shows the window modally over `owner` and answers the chosen
  // row's EMPRESA and NOME, or nothing when the user cancels. A failed read
  // raises and shows nothing.
  static std::optional<std::pair<QString, QString>> Pesquisa(QWidget* owner,
                                                             platform::db::Connection& conexao);

  platform::db::Dataset& cdsLocEmpresa() { return lista(); }

  // The hidden "Mostrar Todas Entidades" check box: reads the list anew.
  void RzCheckBox1Click() { leLista(); }
};

}  // namespace app
