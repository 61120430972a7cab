/*
 * Defines the entity-group lookup as one fixed LookupSetup for TLocaliza: a titled window with
 * only a system menu, listing TABEMPGRUPO in GRUPO order. Pesquisa answers the chosen row's GRUPO
 * and DESCRICAO.
 */
#include "app/lookups/GroupLookup.h"

namespace app {

namespace {

LookupSetup grupos() {
  LookupSetup s;
  s.objectName = QStringLiteral("FLocalizaEmpGrupo");
  s.caption = QStringLiteral("Entidades Contábeis Grupo");
  s.fontFamily = QStringLiteral("Tahoma");
  s.size = QSize(383, 263);
  s.windowColor = QColor(236, 233, 216);
  // The window's border shows only the title, the system menu and the close button.
  s.systemMenuOnly = true;
  // A non-empty title adds the gradient PnTitulo label and insets the grid and the buttons by 6
  // pixels on each side.
  s.title = QStringLiteral("   PESQUISA GRUPO DE ENTIDADES CONTÁBEIS");
  s.listName = QStringLiteral("cdsLocGrupo");
  s.commandText = QStringLiteral("select GRUPO, DESCRICAO  from TABEMPGRUPO\r\norder by GRUPO");
  s.columns = {{QStringLiteral("GRUPO"), QString(), 0, true}, {QStringLiteral("DESCRICAO"), QString(), 270, true}};
  s.cellFontFamily = QStringLiteral("Arial");
  s.oddRow = QColor(239, 239, 230);
  s.evenRow = QColor(247, 247, 239);
  s.highlight = QColor(247, 222, 156);
  s.ok = {QStringLiteral("btnok"), QStringLiteral("&Confirmar")};
  s.cancel = {QStringLiteral("btncancel"), QStringLiteral("Cancela&r")};
  // Neither button is the default. An event filter lets only a focused button take Enter, so Enter
  // on the grid confirms nothing.
  s.enterConfirms = false;
  return s;
}

}  // namespace

TFLocalizaEmpGrupo::TFLocalizaEmpGrupo(QWidget* parent, platform::db::Connection& conexao)
    : TLocaliza(grupos(), parent, conexao) {}

std::optional<std::pair<QString, QString>> TFLocalizaEmpGrupo::Pesquisa(QWidget* owner,
                                                                     platform::db::Connection& conexao) {
  TFLocalizaEmpGrupo janela(owner, conexao);
  // The answered pair is trimmed by escolha; cancelling or Esc gives nullopt.
  return escolha(janela, QStringLiteral("GRUPO"), QStringLiteral("DESCRICAO"));
}

}  // namespace app
