// The program block end to end on real embedded databases: the main window
// (year, client, version, user), the start-up failures (one message, no
// window, a non-zero exit status), and the application object's handling of
// failures that escape event handlers.
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include "app/data/MainDataModule.h"
#include "app/data/SecondaryDataModule.h"
#include "app/program/Programa.h"
#include "app/ui/ImageLists.h"
#include "app/tests/TestInstallation.h"
#include "app/startup/DatabaseMessages.h"
#include "app/startup/ExceptionHandler.h"
#include "app/ui/Application.h"
#include "app/startup/ConfigLocator.h"
#include "database/Fixtures.h"
#include "pcasp/ChartEngine.h"
#include "platform/Errors.h"
#include "platform/ui/Messages.h"
#include "platform/testing/Waits.h"

using platform::testing::waitForWindowExposed;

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

// The shortest whole-page cut of a database file that still opens (its
// later pages, the client row's among them, are gone), by halving on copies.
qint64 MenorCorteQueAbre(const QString& banco) {
  const qint64 pagina = 4096;
  qint64 fecha = 0, abre = QFileInfo(banco).size() / pagina;
  for (int tentativa = 0; abre - fecha > 1; ++tentativa) {
    const qint64 meio = (fecha + abre) / 2;
    const QString copia = banco + QStringLiteral(".corte%1").arg(tentativa);
    QFile::copy(banco, copia);
    QFile(copia).resize(meio * pagina);
    platform::db::Connection c;
    c.params().database = copia;
    platform::db::applyCredentials(c.params());
    try {
      c.open();
      c.close();
      abre = meio;
    } catch (const platform::db::DriverError&) {
      fecha = meio;
    }
    QFile::remove(copia);
  }
  return abre * pagina;
}

QMainWindow* JanelaPrincipal() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) return m;
  return nullptr;
}

// Runs the program with a generation module that only notes that it was
// asked for: a start-up that ends early creates no module after the main one.
struct Execucao {
  int status;
  bool outrosModulos;
};
Execucao ExecutaSemOutrosModulos() {
  bool outros = false;
  app::ModulosDoPrograma::Criadores criadores;
  criadores.CriaDmGeraArqXML = [&](const app::ModulosDoPrograma&, QObject*) {
    outros = true;
    return nullptr;
  };
  const int status = app::ExecutaPrograma(criadores);
  return {status, outros};
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  // The demo installation (configuration file beside the executable, both
  // databases with the demo rows) starts into the main window.
  void demoInstallationOpensTheMainWindow() {
    QTemporaryDir pasta;
    fixtures::createDemoInstallation(pasta.path());
    app::DefinePastaExecutavel(pasta.path());
    MessageRecorder rec;
    QStringList ordem;
    int modulosFD = -1;
    app::ModulosDoPrograma::Criadores m;
    m.CriaDmGeraArqXML = [&](const app::ModulosDoPrograma& antes, QObject* dono) {
      ordem << (antes.dm ? "dm" : "") << "GeraArqXML";
      return new QObject(dono);
    };
    m.CriaDm_Config = [&](const app::ModulosDoPrograma&, QObject* dono) {
      ordem << "Config";
      return new QObject(dono);
    };
    m.CriaDmPCASP = [&](const app::ModulosDoPrograma& antes, QObject* dono) {
      ordem << (antes.DMImg ? "DMImg" : "") << "PCASP";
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
      auto* dm = qApp->findChild<app::Tdm*>();
      ufPlano = dm ? dm->UFPlanoPCASP : QString();
      motor = dm && dynamic_cast<pcasp::TPCASP*>(dm->PCASP_OBJ.get());
      w->close();
    });
    const int status = app::ExecutaPrograma(m);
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
    QVERIFY(qApp->findChildren<app::TDMImg*>().isEmpty());
    QVERIFY(qApp->findChildren<app::TDmFD*>().isEmpty());
    QVERIFY(qApp->findChildren<app::Tdm*>().isEmpty());
  }

  void missingAccountingDatabaseEndsWithOneMessage() {
    Instalacao inst;
    inst.iniLocal();
    inst.criaBancoReferencia();
    MessageRecorder rec;
    JanelasMostradas janelas;
    const auto [status, outrosModulos] = ExecutaSemOutrosModulos();
    QVERIFY(status != 0);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().caption, QStringLiteral("Erro na Base de Dados"));
    // The reason follows on a line of its own.
    QVERIFY(rec.last().text.startsWith(
        QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado.") + app::CR +
        QStringLiteral("I/O error during \"open\" operation for file \"") + inst.bancoAno() + QLatin1Char('"')));
    QVERIFY(rec.last().text.endsWith(QStringLiteral("No such file or directory")));
    QCOMPARE(janelas.quantas, 0);
    QVERIFY(!outrosModulos);
  }

  // A configuration file that cannot be read is the first thing said, in
  // Portuguese with the system's reason, and no database is tried from a
  // path made without it: one box, no other module, no window.
  void unreadableConfigurationFileIsSaidFirst() {
    Instalacao inst;
    inst.criaBancoAno();
    inst.criaBancoReferencia();
    // Reading it fails with an input/output error (the superuser reads a
    // file of mode 000).
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), inst.exe + QStringLiteral("VELQ.INI")));
    MessageRecorder rec;
    JanelasMostradas janelas;
    const auto [status, outrosModulos] = ExecutaSemOutrosModulos();
    QVERIFY(status != 0);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().caption, QStringLiteral("Erro no Arquivo de Configuração"));
    QCOMPARE(rec.last().text,
             QStringLiteral("Arquivo de configuração ") + inst.exe +
                 QStringLiteral("VELQ.INI: não pôde ser lido: erro de entrada/saída (EIO).") + app::CR +
                 QStringLiteral("Sem a seção [VELQ] desse arquivo o sistema não sabe qual Base de Dados abrir. "
                                "O Sistema será finalizado."));
    QCOMPARE(janelas.quantas, 0);
    QVERIFY(!outrosModulos);
  }

  // A database that cannot be reached ends the start-up with the one box,
  // whose last line says why, in the words of the database-error table where
  // it has them, else in the database's own; never with the password.
  void unreachableAccountingDatabaseSaysWhy_data() {
    QTest::addColumn<QString>("estado");  // what is wrong
    QTest::addColumn<QString>("motivo");  // how the reason line begins
    QTest::newRow("missing file") << QStringLiteral("ausente") << QStringLiteral("I/O error during \"open\" operation for file");
    QTest::newRow("empty file") << QStringLiteral("vazio") << QStringLiteral("");
    QTest::newRow("corrupt file") << QStringLiteral("corrompido") << QStringLiteral("");
    // Cut to a third, the file does not open; cut as short as it still
    // opens, its first query fails.
    QTest::newRow("file cut to a third") << QStringLiteral("truncado3") << QStringLiteral("I/O error during \"read\" operation for file");
    QTest::newRow("file cut short, still opening") << QStringLiteral("truncadoC") << QStringLiteral("I/O error during \"read\" operation for file");
    QTest::newRow("unknown host") << QStringLiteral("host") << QStringLiteral("");
  }

  void unreachableAccountingDatabaseSaysWhy() {
    QFETCH(QString, estado);
    QFETCH(QString, motivo);
    Instalacao inst;
    inst.criaBancoReferencia();
    if (estado == QLatin1String("host")) {
      inst.iniLocal(QStringLiteral("2020"), {QStringLiteral("Servidor=servidor-inexistente.invalid"),
                                             QStringLiteral("Diretorio_Servidor=") + inst.dados});
    } else {
      inst.iniLocal();
    }
    if (estado != QLatin1String("ausente") && estado != QLatin1String("host")) {
      inst.criaBancoAno();
      QFile f(inst.bancoAno());
      const qint64 tamanho = f.size();
      QVERIFY(f.open(QIODevice::ReadWrite));
      if (estado == QLatin1String("vazio")) {
        QVERIFY(f.resize(0));
      } else if (estado.startsWith(QLatin1String("truncado"))) {
        QVERIFY(f.resize(estado == QLatin1String("truncado3") ? tamanho / 3 : MenorCorteQueAbre(inst.bancoAno())));
      } else {
        QByteArray lixo(tamanho, '\0');
        for (qsizetype i = 0; i < lixo.size(); ++i) lixo[i] = char((i * 7919 + 13) % 251);
        f.write(lixo);
      }
    }
    MessageRecorder rec;
    JanelasMostradas janelas;
    QVERIFY(app::ExecutaPrograma() != 0);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().caption, QStringLiteral("Erro na Base de Dados"));
    const QString caixa = QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado.") + app::CR;
    QVERIFY2(rec.last().text.startsWith(caixa + motivo), qPrintable(rec.last().text));
    QVERIFY(rec.last().text.size() > caixa.size());
    QVERIFY(!rec.last().text.contains(QStringLiteral("wumo")));
    QCOMPARE(janelas.quantas, 0);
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
    app::ModulosDoPrograma::Criadores criadores;
    criadores.FabricaMotor = [&](const QString& e, const QString& x, std::shared_ptr<pcasp::IPCASPDataAccess> a) {
      inst.iniLocal(QStringLiteral("2020"), {QStringLiteral("DLL=libtcera_nao_existe.so.9")});
      return pcasp::TPCASP::Fabrica()(e, x, a);
    };
    MessageRecorder rec;
    JanelasMostradas janelas;
    QVERIFY(app::ExecutaPrograma(criadores) != 0);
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
    QVERIFY(rec.last().text.startsWith(
        QStringLiteral("Base de Dados do sistema não encontrada TCE_PCASP.FDB!!! O Sistema será finalizado.") + app::CR +
        QStringLiteral("I/O error during \"open\" operation for file \"") + inst.bancoReferencia() + QLatin1Char('"')));
    QCOMPARE(janelas.quantas, 0);
  }

  // Qt's own texts come in Portuguese whatever the machine's language: the
  // edit menu of every edit and the message boxes' standard buttons.
  void qtOwnTextsArePortuguese() {
    QLineEdit edit(QStringLiteral("05/03/2024"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList textos;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) textos << a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    for (const char* pt : {"Desfazer", "Refazer", "Recortar", "Copiar", "Colar", "Excluir", "Selecionar tudo"})
      QVERIFY2(textos.contains(QString::fromUtf8(pt)), qPrintable(textos.join(QStringLiteral(", "))));
    for (const char* en : {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"})
      QVERIFY2(!textos.contains(QString::fromUtf8(en)), qPrintable(textos.join(QStringLiteral(", "))));

    QMessageBox caixa(QMessageBox::Question, QStringLiteral("Confirma"), QStringLiteral("Excluir?"),
                      QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    const auto texto = [&](QMessageBox::StandardButton b) { return caixa.button(b)->text().remove(QLatin1Char('&')); };
    QCOMPARE(texto(QMessageBox::Cancel), QStringLiteral("Cancelar"));
    QCOMPARE(texto(QMessageBox::Yes), QStringLiteral("Sim"));
    QCOMPARE(texto(QMessageBox::No), QString::fromUtf8("Não"));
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
    QVERIFY(waitForWindowExposed(&botao));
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
