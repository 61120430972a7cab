/*
 * Defines the company lookup as one fixed LookupSetup that the shared TLocaliza window turns into
 * a modal list read from TABEMPRESA in EMPRESA order. Pesquisa runs one lookup and answers the
 * chosen row's EMPRESA and NOME.
 */
#include "app/lookups/EntityLookup.h"

namespace app {

namespace {

// A new setup for each window: TLocaliza only reads it while it is being built, so a temporary is
// enough.
LookupSetup empresas() {
  LookupSetup s;
  s.objectName = QStringLiteral("FrmPesquisaEmpresa");
  s.caption = QStringLiteral("Pesquisa de Empresas");
  s.fontFamily = QStringLiteral("MS Sans Serif");
  s.size = QSize(517, 265);
  s.listName = QStringLiteral("cdsLocEmpresa");
  s.commandText = QStringLiteral("select EMPRESA, NOME, CODQUIRAN, TIPO from TABEMPRESA order by EMPRESA");
  // Three columns for the query's first three fields; TIPO is read by the query but gets no
  // column.
  s.columns = {{QStringLiteral("EMPRESA"), QString(), 0, true},
               {QStringLiteral("NOME"), QString(), 346, true},
               {QStringLiteral("CODQUIRAN"), QStringLiteral("TIRVEL"), 0, false}};
  s.cellFontFamily = QStringLiteral("Tahoma");
  s.oddRow = QColor(218, 218, 197);
  s.evenRow = QColor(249, 249, 247);
  s.highlight = QColor(255, 182, 108);
  // montaBotoes creates this check box hidden and unchecked; a click on it reads the list anew.
  s.rereadCheck = LookupSetup::Button{QStringLiteral("RzCheckBox1"), QStringLiteral("Mostrar Todas Entidades")};
  s.ok = {QStringLiteral("btnOk"), QStringLiteral("&Ok")};
  s.cancel = {QStringLiteral("BitBtn1"), QStringLiteral("&Voltar")};
  s.okStyleSheet = QStringLiteral(
      "QPushButton { background-color: rgb(244, 244, 240); border: 1px solid rgb(0, 60, 116); padding: 4px 12px; }");
  // OK becomes the dialog's default button, so Enter anywhere in the window accepts.
  s.enterConfirms = true;
  return s;
}

}  // namespace

TFrmPesquisaEmpresa::TFrmPesquisaEmpresa(QWidget* parent, platform::db::Connection& conexao)
    : TLocaliza(empresas(), parent, conexao) {}

std::optional<std::pair<QString, QString>> TFrmPesquisaEmpresa::Pesquisa(QWidget* owner,
                                                                     platform::db::Connection& conexao) {
  TFrmPesquisaEmpresa janela(owner, conexao);
  // exec reads the list before showing it. After Accepted the dataset sits on the chosen row. The
  // local window is destroyed on return, and that closes the dataset.
  return escolha(janela, QStringLiteral("EMPRESA"), QStringLiteral("NOME"));
}

}  // namespace app
