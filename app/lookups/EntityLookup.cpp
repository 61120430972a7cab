#include "app/lookups/EntityLookup.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/ui/DbControls.h"

namespace app {

TFrmPesquisaEmpresa::TFrmPesquisaEmpresa(QWidget* parent, platform::db::Connection* conexao)
    : TLocaliza(parent, conexao, QStringLiteral("cdsLocEmpresa")) {
  setObjectName(QStringLiteral("FrmPesquisaEmpresa"));
  setWindowTitle(QStringLiteral("Pesquisa de Empresas"));
  QFont fonte(QStringLiteral("MS Sans Serif"));
  fonte.setPixelSize(11);
  setFont(fonte);
  resize(517, 265);
  cdsLocEmpresa.setCommandText(QStringLiteral("select EMPRESA, NOME, CODQUIRAN, TIPO from TABEMPRESA order by EMPRESA"));

  auto* v = new QVBoxLayout(this);
  gridpesquisa = new QTableView(this);
  gridpesquisa->setObjectName(QStringLiteral("gridpesquisa"));
  setTag(gridpesquisa, 99);
  dsLocEmpresa = new DatasetModel({{QStringLiteral("EMPRESA"), QString(), 0, true},
                                   {QStringLiteral("NOME"), QString(), 346, true},
                                   {QStringLiteral("CODQUIRAN"), QStringLiteral("TIRVEL"), 0, false}},
                                  this);
  gridpesquisa->setModel(dsLocEmpresa);
  styleDataGrid(gridpesquisa, QStringLiteral("Arial"));
  QFont celulas(QStringLiteral("Tahoma"));
  celulas.setPixelSize(11);
  gridpesquisa->setFont(celulas);
  pintor = new StripedRowDelegate(QColor(218, 218, 197), QColor(249, 249, 247), QColor(255, 182, 108), this);
  gridpesquisa->setItemDelegate(pintor);
  dsLocEmpresa->applyLayout(gridpesquisa);
  v->addWidget(gridpesquisa, 1);

  auto* baixo = new QHBoxLayout;
  RzCheckBox1 = new QCheckBox(QStringLiteral("Mostrar Todas Entidades"), this);
  RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
  RzCheckBox1->setChecked(false);
  RzCheckBox1->setVisible(false);
  baixo->addWidget(RzCheckBox1);
  baixo->addStretch();
  btnOk = new QPushButton(QStringLiteral("&Ok"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnOk->setStyleSheet(QStringLiteral(
      "QPushButton { background-color: rgb(244, 244, 240); border: 1px solid rgb(0, 60, 116); padding: 4px 12px; }"));
  BitBtn1 = new QPushButton(QStringLiteral("&Voltar"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  baixo->addWidget(btnOk);
  baixo->addWidget(BitBtn1);
  v->addLayout(baixo);

  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  connect(RzCheckBox1, &QCheckBox::clicked, this, &TFrmPesquisaEmpresa::RzCheckBox1Click);
  ligaGrade(gridpesquisa, dsLocEmpresa);
}

std::optional<std::pair<QString, QString>> TFrmPesquisaEmpresa::Pesquisa(QWidget* owner,
                                                                     platform::db::Connection* conexao) {
  TFrmPesquisaEmpresa janela(owner, conexao);
  return escolha(janela, QStringLiteral("EMPRESA"), QStringLiteral("NOME"));
}

void TFrmPesquisaEmpresa::RzCheckBox1Click() { leLista(); }

void TFrmPesquisaEmpresa::gridpesquisaDblClick() { btnOk->click(); }

}  // namespace app
