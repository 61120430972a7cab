#include "app/MainWindowFactory.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <array>

#include "app/BaseDados.h"
#include "app/uAppException.h"

namespace app {

namespace {

// A plain main window with the module's title and its status bar: fiscal
// year, client name, version and user.
class TFrmPrincipalSimples : public QMainWindow {
 public:
  TFrmPrincipalSimples() {
    setObjectName(QStringLiteral("FrmPrincipalRA2018"));
    setWindowTitle(QStringLiteral("TCE-RA [ZORBI]"));
    resize(1044, 721);
    const std::array<int, 4> larguras = {108, 360, 110, 40};
    for (int i = 0; i < 4; ++i) {
      auto* painel = new QLabel(this);
      painel->setObjectName(QStringLiteral("painel%1").arg(i));
      painel->setAlignment(Qt::AlignCenter);
      painel->setMinimumWidth(larguras[std::size_t(i)]);
      statusBar()->addWidget(painel, i == 1 ? 1 : 0);
      paineis_[std::size_t(i)] = painel;
    }
    paineis_[2]->setText(QStringLiteral("Versão : ") + QStringLiteral(TCERA_VERSION));
    paineis_[3]->setText(QStringLiteral("Usuário: ") + QCoreApplication::arguments().value(2));
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMainWindow::showEvent(event);
    if (mostrada_) return;
    mostrada_ = true;
    try {
      FormShow();
    } catch (...) {
      TrataExcecaoAplicacao(this, std::current_exception());
    }
  }

 private:
  // The client row gives the fiscal year and the client's name.
  void FormShow() {
    Tdm* dm = BaseDados::dm;
    if (!dm) return;
    if (!dm->qrCliente.active()) dm->qrCliente.open();
    BaseDados::AnoExercicio = dm->qrCliente.fieldByName(QStringLiteral("mexer")).asString();
    paineis_[1]->setText(dm->qrCliente.fieldByName(QStringLiteral("clnt1")).asString());
    paineis_[0]->setText(BaseDados::AnoExercicio);
    dm->qrCliente.close();
  }

  std::array<QLabel*, 4> paineis_{};
  bool mostrada_ = false;
};

}  // namespace

QMainWindow* createMainWindow() { return new TFrmPrincipalSimples; }

}  // namespace app
