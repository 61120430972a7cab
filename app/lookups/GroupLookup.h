#pragma once
// Entity-group lookup: a modal list of the groups of entities. After exec()
// answers QDialog::Accepted the caller reads the chosen row from
// cdsLocGrupo() (fields grupo and descricao), then frees the window. Enter
// does not confirm here; "Confirmar", a double-click or Esc ("Cancelar")
// decide.
#include <QString>
#include <optional>
#include <utility>

#include "app/lookups/LookupWindow.h"

namespace app {

class TFLocalizaEmpGrupo : public TLocaliza {
  Q_OBJECT
 public:
  // On the accounting connection `conexao` (it must outlive the window).
  TFLocalizaEmpGrupo(QWidget* parent, platform::db::Connection& conexao);

  // One lookup: shows the window modally over `owner` and answers the chosen
  // row's GRUPO and DESCRICAO, or nothing when the user cancels. A failed read
  // raises and shows nothing.
  static std::optional<std::pair<QString, QString>> Pesquisa(QWidget* owner,
                                                             platform::db::Connection& conexao);

  platform::db::Dataset& cdsLocGrupo() { return lista(); }
};

}  // namespace app
