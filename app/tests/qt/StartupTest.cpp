// The program block end to end on real embedded databases: the main window
// (year, client, version, user), the start-up failures (one message, no
// window, a non-zero exit status), and the application object's handling of
// failures that escape event handlers.
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include "app/data/MainDataModule.h"
#include "app/data/SecondaryDataModule.h"
#include "app/startup/Programa.h"
#include "app/ui/ImageLists.h"
#include "app/tests/TestInstallation.h"
#include "app/startup/ExceptionHandler.h"
#include "app/startup/ConfigLocator.h"
#include "database/Fixtures.h"
#include "pcasp/uTPCASP.h"
#include "platform/Errors.h"
#include "platform/ui/Messages.h"

using platform::ui::MessageRecorder;
using testsupport::Instalacao;

namespace {

// Records every main window that is shown.
class JanelasMostradas : public QObject {
 public:
  JanelasMostradas() { qApp->installEventFilter(this); }
  ~JanelasMostradas() override { qApp->removeEventFilter(this); }
  int quantas = 0;

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::Show && qobject_cast<QMainWindow*>(obj)) ++quantas;
    return false;
  }
};

QMainWindow* JanelaPrincipal() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) return m;
  return nullptr;
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    app::Tdm::setEngineFactory({});
    app::modulosDoPrograma() = {};
  }

  // The demo installation (configuration file beside the executable, both
  // databases with the demo rows) starts into the main window.
  void demoInstallationOpensTheMainWindow() {
    QTemporaryDir pasta;
    fixtures::createDemoInstallation(pasta.path());
    app::DefinePastaExecutavel(pasta.path());
    MessageRecorder rec;
    QStringList ordem;
    int modulosFD = -1;
    auto& m = app::modulosDoPrograma();
    m.CriaDmGeraArqXML = [&](QObject* dono) {
      ordem << (app::BaseDados::dm ? "dm" : "") << "GeraArqXML";
      return new QObject(dono);
    };
    m.CriaDm_Config = [&](QObject* dono) {
      ordem << "Config";
      return new QObject(dono);
    };
    m.CriaDmPCASP = [&](QObject* dono) {
      ordem << (app::UImg::DMImg ? "DMImg" : "") << "PCASP";
      return new QObject(dono);
    };
    QStringList paineis;
    QString ufPlano;
    bool motor = false;
    QTimer::singleShot(0, [&] {
      QMainWindow* w = JanelaPrincipal();
      QVERIFY(w);
      // The status bar's panels, left to right.
      for (QLabel* painel : w->statusBar()->findChildren<QLabel*>()) paineis << painel->text();
      modulosFD = int(qApp->findChildren<app::TDmFD*>().size());
      // The chart engine answered the plan state from the state's settings
      // (SC follows the default chart).
      ufPlano = app::BaseDados::UFPlanoPCASP;
      motor = app::BaseDados::dm && dynamic_cast<pcasp::TPCASP*>(app::BaseDados::dm->PCASP_OBJ.get());
      w->close();
    });
    const int status = app::ExecutaPrograma();
    QCOMPARE(status, 0);
    QCOMPARE(rec.count(), 0);
    app::DefinePastaExecutavel(QString());
    QCOMPARE(paineis, QStringList({QString::number(fixtures::kDemoYear), QStringLiteral("MUNICÍPIO DE SÃO JOSÉ"),
                                   QStringLiteral("Versão : ") + QStringLiteral(TCERA_VERSION),
                                   QStringLiteral("Usuário: demo")}));
    QCOMPARE(ordem, QStringList({"dm", "GeraArqXML", "Config", "DMImg", "PCASP"}));
    QCOMPARE(modulosFD, 1);
    QCOMPARE(ufPlano, QStringLiteral("SP"));
    QVERIFY(motor);
    // The run's modules are gone with it.
    QVERIFY(!app::BaseDados::dm);
    QVERIFY(!app::UImg::DMImg);
    QVERIFY(!app::BaseDadosFD::DmFD);
    QVERIFY(qApp->findChildren<app::Tdm*>().isEmpty());
  }

  void missingAccountingDatabaseEndsWithOneMessage() {
    Instalacao inst;
    inst.iniLocal();
    inst.criaBancoReferencia();
    MessageRecorder rec;
    JanelasMostradas janelas;
    bool outrosModulos = false;
    app::modulosDoPrograma().CriaDmGeraArqXML = [&](QObject*) {
      outrosModulos = true;
      return nullptr;
    };
    const int status = app::ExecutaPrograma();
    QVERIFY(status != 0);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().caption, QStringLiteral("Erro na Base de Dados"));
    QCOMPARE(rec.last().text,
             QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado."));
    QCOMPARE(janelas.quantas, 0);
    QVERIFY(!outrosModulos);
  }

  void outdatedSchemaEndsWithoutWindow() {
    Instalacao inst;
    inst.completa(10973);
    MessageRecorder rec;
    JanelasMostradas janelas;
    QVERIFY(app::ExecutaPrograma() != 0);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().caption, QStringLiteral("Atenção"));
    QVERIFY(rec.last().text.contains(QStringLiteral("O script atual do seu banco de dados é 10973.")));
    QCOMPARE(janelas.quantas, 0);
  }

  void failedSchemaCheckEndsAfterItsMessage() {
    Instalacao inst;
    inst.completa();
    {
      platform::db::Connection c;
      inst.conecta(c);
      c.executeScript(QStringLiteral("DROP TABLE VERSAO;"));
    }
    MessageRecorder rec;
    JanelasMostradas janelas;
    QVERIFY(app::ExecutaPrograma() != 0);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().caption, QStringLiteral("ERRO DE ESTRUTURA"));
    QVERIFY(rec.last().text.startsWith(QStringLiteral("A Tabela \"VERSAO\"")));
    QCOMPARE(janelas.quantas, 0);
  }

  // The engine reads the reference database while it is built; without the
  // client library that connection needs, the start-up ends after the
  // driver message alone.
  void missingReferenceDriverEndsTheStartUp() {
    Instalacao inst;
    inst.completa();
    app::Tdm::setEngineFactory([&](const QString& e, const QString& x, std::shared_ptr<pcasp::IPCASPDataAccess> a) {
      inst.iniLocal(QStringLiteral("2020"), {QStringLiteral("DLL=libtcera_nao_existe.so.9")});
      return pcasp::TPCASP::Fabrica()(e, x, a);
    });
    MessageRecorder rec;
    JanelasMostradas janelas;
    QVERIFY(app::ExecutaPrograma() != 0);
    QCOMPARE(rec.count(), 1);
    QVERIFY(rec.last().text.startsWith(QStringLiteral("Um arquivo DLL necessário")));
    QCOMPARE(janelas.quantas, 0);
  }

  // Without the reference database the engine cannot be built: the start-up
  // ends after that message alone.
  void missingReferenceDatabaseEndsTheStartUp() {
    Instalacao inst;
    inst.iniLocal();
    inst.criaBancoAno();
    MessageRecorder rec;
    JanelasMostradas janelas;
    QVERIFY(app::ExecutaPrograma() != 0);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().caption, QStringLiteral("Erro na Base de Dados"));
    QCOMPARE(rec.last().text,
             QStringLiteral("Base de Dados do sistema não encontrada TCE_PCASP.FDB!!! O Sistema será finalizado."));
    QCOMPARE(janelas.quantas, 0);
  }

  // A failure escaping an event handler (a timer, a button click) is shown by
  // the handler, and the program runs on.
  void failuresInEventHandlersAreHandled() {
    Instalacao inst;
    app::LocalizaArquivoIni();  // installs the handler
    MessageRecorder rec;
    QPushButton botao(QStringLiteral("Gravar"));
    QObject::connect(&botao, &QPushButton::clicked,
                     [] { throw platform::db::DatasetError(QStringLiteral("Key violation")); });
    botao.show();
    QVERIFY(QTest::qWaitForWindowExposed(&botao));
    QTest::mouseClick(&botao, Qt::LeftButton);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().text, QStringLiteral("Não foi possível inserir este Registro. Violação de Chave!!"));

    bool seguiu = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("falha no timer"); });
    QTimer::singleShot(20, [&] {
      seguiu = true;
      qApp->quit();
    });
    QCOMPARE(qApp->exec(), 0);
    QVERIFY(seguiu);
    QCOMPARE(rec.count(), 2);
    QCOMPARE(rec.last().text, QStringLiteral("O seguinte erro ocorreu...\rErro:falha no timer"));
  }
};

int main(int argc, char** argv) {
  // The module is started with the user name as its second argument.
  int n = 3;
  char programa[] = "tcera", primeiro[] = "tcera", usuario[] = "demo";
  char* argumentos[] = {programa, primeiro, usuario, nullptr};
  app::TApplication aplicacao(n, argumentos);
  StartupTest teste;
  return QTest::qExec(&teste, argc, argv);
}

#include "StartupTest.moc"
