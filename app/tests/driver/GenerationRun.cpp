// A generation run as the module makes it, in a process of its own, for the
// process tests: the generation window and its data module on an accounting
// database, one click on "Gerar Arquivos" from the message loop, and the
// module's answer to a stop request. Messages are written to standard error
// instead of shown.
//
//   tcera-generation-run DATABASE FOLDER MONTH ENTITY
//
// Exit status: 0 when the run wrote its files, 2 when it failed, and the
// module's own status (1) when a stop request ended it.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/startup/ExceptionHandler.h"
#include "app/ui/Application.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "app/data/GenerationDataModule.h"
#include "app/windows/GenerationWindow.h"

int main(int argc, char** argv) {
  app::TApplication aplicacao(argc, argv);
  const QStringList args = aplicacao.arguments();
  if (args.size() != 5) {
    std::fputs("usage: tcera-generation-run DATABASE FOLDER MONTH ENTITY\n", stderr);
    return 64;
  }
  // As the module's main does.
  platform::db::setSignalShutdownHandler(
      [] { QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection); });

  platform::ui::MessageRecorder mensagens;
  platform::db::Connection conexao;
  conexao.params().database = args[1];
  platform::db::applyCredentials(conexao.params());
  conexao.open();
  auto* dm = new xmlgen::TdmGeraArqXML(conexao);
  app::ModulosDasJanelas modulos;
  modulos.dmGeraArqXML = dm;
  auto* janela = new xmlgen::TfrmGeraArquivoXML(modulos);
  janela->show();
  // The window's controls, by their names, as a clerk would use them.
  janela->findChild<QComboBox*>(QStringLiteral("cbGeraTalmoPor"))->setCurrentIndex(0);
  janela->findChild<QComboBox*>(QStringLiteral("cboMes"))->setCurrentIndex(args[3].toInt() - 1);
  janela->findChild<QLineEdit*>(QStringLiteral("edEmpresa"))->setText(args[4]);
  janela->findChild<QLineEdit*>(QStringLiteral("edCaminho"))->setText(args[2]);

  QTimer::singleShot(0, janela, [&] {
    std::fputs("started\n", stdout);
    std::fflush(stdout);
    janela->findChild<QPushButton*>(QStringLiteral("btnGeraArq"))->click();
    std::fputs("finished\n", stdout);
    std::fflush(stdout);
    if (!platform::db::stopRequested()) QCoreApplication::exit(dm->erro ? 2 : 0);
  });
  const int status = QCoreApplication::exec();
  for (const auto& m : mensagens.messages()) std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
  delete janela;
  delete dm;
  return status;
}
