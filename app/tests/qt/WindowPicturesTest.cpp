// Pictures of the program's windows under the restyled look, for review:
// the main window (empty and with the generation window open), the
// configuration window's pages, the generation window (at rest, during a
// run, after a run that succeeded or failed), both lookups and an
// edit's context menu. Written as PNG files into the build folder; the run
// also checks that the controls tagged 99 kept the base look.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QMenu>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QPainter>
#include <functional>
#include <memory>

#include "app/lookups/GroupLookup.h"
#include "app/lookups/EntityLookup.h"
#include "app/windows/MainWindow.h"
#include "app/tests/qt/DemoWindowModules.h"
#include "app/windows/ConfigWindow.h"
#include "app/data/ConfigDataModule.h"
#include "controls/style/Restyler.h"
#include "database/Fixtures.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "app/windows/GenerationWindow.h"
#include "app/data/GenerationDataModule.h"
#include "app/ui/PartsBar.h"
#include "app/tests/qt/WindowControls.h"
#include "platform/testing/Waits.h"

using platform::testing::waitForWindowActive;

#ifndef PICTURE_DIR
#define PICTURE_DIR "pictures"
#endif

using xmlgen::testing::ctl;

class WindowPictures : public QObject, private xmlgen::testing::DemoWindowModules {
  Q_OBJECT

  QString pasta;

  void save(QWidget* w, const QString& name) {
    QApplication::processEvents();
    const QString file = pasta + name + QStringLiteral(".png");
    QVERIFY2(w->grab().save(file), qPrintable(file));
  }

 private slots:
  void initTestCase() {
    pasta = QStringLiteral(PICTURE_DIR "/");
    QVERIFY(QDir().mkpath(pasta));
    criaModulos();
  }

  void cleanupTestCase() {
  }

  void mainWindow() {
    app::TFrmPrincipalRA2018 w(conexao, *qrCliente,
                               ambiente());
    auto* style = controls::style::TEvXPStyle::instance();
    QVERIFY(style);  // the main window installs the restyler
    QCOMPARE(style->SkipTag(), 99);
    QVERIFY(!style->restyles(ctl<QToolButton>(&w, "spSair")));
    QVERIFY(!style->restyles(ctl<QToolButton>(&w, "btnGerar")));  // inside the tagged group bar
    w.setWindowState(Qt::WindowNoState);
    w.resize(1044, 721);
    w.show();
    save(&w, QStringLiteral("principal"));
    w.btnGerarClick();
    QVERIFY(w.filhaAtiva());
    save(&w, QStringLiteral("principal-gerar"));
    w.btnConfigClick();
    save(&w, QStringLiteral("principal-config"));
  }

  void configurationWindow() {
    app::TFrmConfig w(nullptr, dmConfig.get());
    w.FormShow();
    w.resize(1000, 650);
    w.show();
    for (int i = 0; i < ctl<QTabWidget>(&w, "RzPageControl1")->count(); ++i) {
      if (!ctl<QTabWidget>(&w, "RzPageControl1")->isTabVisible(i)) continue;
      ctl<QTabWidget>(&w, "RzPageControl1")->setCurrentIndex(i);
      save(&w, QStringLiteral("config-%1").arg(i));
    }
  }

  // The hidden page of responsible persons, with a new record, at 1024 × 768
  // in the main window.
  void responsiblePersonsPage() {
    app::TFrmPrincipalRA2018 w(conexao, *qrCliente, ambiente());
    w.setWindowState(Qt::WindowNoState);
    w.resize(1024, 768);
    w.show();
    w.btnConfigClick();
    auto* config = w.findChild<app::TFrmConfig*>();
    QVERIFY(config);
    auto* paginas = ctl<QTabWidget>(config, "RzPageControl1");
    paginas->setTabVisible(paginas->indexOf(ctl<QWidget>(config, "tsResponsavel")), true);
    paginas->setCurrentWidget(ctl<QWidget>(config, "tsResponsavel"));
    ctl<QComboBox>(config, "ComboEmpresaResp")->setCurrentIndex(0);
    config->BtnIncluirClick();
    save(&w, QStringLiteral("principal-config-responsaveis"));
    config->BtnCancelClick();
  }

  void generationWindow() {
    auto* w = new app::TfrmGeraArquivoXML;
    w->resize(1000, 650);
    w->show();
    save(w, QStringLiteral("gerar"));
    w->close();
  }

  // The generation window in the states of a large run, as its data module
  // shows them: the journal query read while its count is not known (the
  // busy bar with the rows written so far), a posting section counted, the
  // run's end, and a failure to put the pair in the folder.
  void generationWindowDuringARun() {
    using V = app::GenerationView;
    auto* w = new app::TfrmGeraArquivoXML;
    w->resize(1000, 650);
    w->show();
    V& v = *w;
    v.showStatusPage();
    v.setCaptionAlert(false);
    v.setCaption(QStringLiteral("LANÇAMENTOS CONTÁBEIS"));
    v.setBar(V::Bar::All, 2, 0);
    v.setStatusImage(v.addStatusRow(QStringLiteral("Lancamento")), V::ImgPreenchendo);
    v.setBar(V::Bar::Part, -1, 48213);
    save(w, QStringLiteral("gerar-lendo"));
    QVERIFY(ctl<app::PartsBar>(w, "GParte")->busy());
    QCOMPARE(ctl<app::PartsBar>(w, "GParte")->text(), QStringLiteral("48.213 registros gravados"));

    v.setBar(V::Bar::All, 2, 1);
    v.addStatusRow(QStringLiteral("Partida"));
    v.setCaption(QStringLiteral("4-EMPENHAMENTO DA DESPESA ORÇAMENTÁRIA"));
    v.setBar(V::Bar::Part, 31250, 20000);
    save(w, QStringLiteral("gerar-contado"));
    QVERIFY(!ctl<app::PartsBar>(w, "GParte")->busy());
    QCOMPARE(ctl<app::PartsBar>(w, "GParte")->value(), 64);

    for (int linha : {0, 1}) {
      v.setStatusColumns(linha, {QStringLiteral("412345"), QStringLiteral("31/12/2024"), QStringLiteral("51234,5 Kb"),
                                 QStringLiteral("/home/clerk/XML/") + v.statusRowName(linha) + QStringLiteral(".xml")});
      v.setStatusImage(linha, V::ImgSucesso);
    }
    v.setBar(V::Bar::Part, 0, 0);
    v.setBar(V::Bar::All, 0, 0);
    v.setCaption(QStringLiteral("ARQUIVOS GERADOS."));
    save(w, QStringLiteral("gerar-gerados"));
    // The same run beside a record the repair before it could not judge.
    v.setCaptionNote(app::TdmGeraArqXML::NotaDoNaoAvaliado(), true);
    save(w, QStringLiteral("gerar-gerados-nao-avaliado"));

    // A run that failed: its cause under the caption, as the run shows it.
    const QString causa = QStringLiteral(
        "Erro ao gravar os arquivos na pasta /home/clerk/XML/:\nErro ao gravar o arquivo "
        "/home/clerk/XML/Lancamento.xml: permissão negada (EACCES)\nOs arquivos anteriores da pasta foram mantidos.");
    v.setCaptionAlert(true);
    v.setCaption(QStringLiteral("ATENÇÃO: OCORREU ERRO AO GRAVAR OS ARQUIVOS NA PASTA /home/clerk/XML/."));
    v.setCaptionNote(app::TdmGeraArqXML::NotaDaFalha(causa), true);
    v.showFailure(causa);
    v.showFailuresPage();
    save(w, QStringLiteral("gerar-erro"));
    w->close();
  }

  void lookupWindows() {
    app::TFrmPesquisaEmpresa empresas(nullptr, conexao);
    empresas.show();
    save(&empresas, QStringLiteral("pesquisa-empresa"));
    app::TFLocalizaEmpGrupo grupos(nullptr, conexao);
    grupos.show();
    save(&grupos, QStringLiteral("pesquisa-grupo"));
  }

  // Every restyled kind in its states, three times enlarged.
  void controlSheet() {
    QWidget sheet;
    auto* grid = new QGridLayout(&sheet);
    const QStringList states{QStringLiteral("normal"), QStringLiteral("hot"), QStringLiteral("pressed"),
                             QStringLiteral("focused"), QStringLiteral("disabled"), QStringLiteral("checked")};
    for (int c = 0; c < states.size(); ++c) grid->addWidget(new QLabel(states[c]), 0, c + 1);
    auto row = [&](int r, const QString& name, const std::function<QWidget*()>& make) {
      grid->addWidget(new QLabel(name), r, 0);
      for (int c = 0; c < states.size(); ++c) {
        QWidget* w = make();
        grid->addWidget(w, r, c + 1);
        const QString st = states[c];
        if (st == QStringLiteral("hot")) w->setAttribute(Qt::WA_UnderMouse, true);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
          if (st == QStringLiteral("pressed")) b->setDown(true);
          if (st == QStringLiteral("checked")) {
            b->setCheckable(true);
            b->setChecked(true);
          }
        }
        if (st == QStringLiteral("disabled")) w->setEnabled(false);
        if (st == QStringLiteral("focused")) w->setProperty("focusHere", true);
      }
    };
    row(1, QStringLiteral("edit"), [] { return new QLineEdit(QStringLiteral("texto")); });
    row(2, QStringLiteral("button"), [] { return new QPushButton(QStringLiteral("Gerar")); });
    row(3, QStringLiteral("speed"), [] {
      auto* b = new QToolButton;
      b->setText(QStringLiteral("..."));
      b->setAutoRaise(true);
      return b;
    });
    row(4, QStringLiteral("check"), [] { return new QCheckBox(QStringLiteral("Validar")); });
    row(5, QStringLiteral("radio"), [] { return new QRadioButton(QStringLiteral("Grupo")); });
    row(6, QStringLiteral("combo"), [] {
      auto* c = new QComboBox;
      c->addItem(QStringLiteral("01 - Janeiro"));
      return c;
    });
    row(7, QStringLiteral("spin"), [] { return new QSpinBox; });
    row(8, QStringLiteral("progress"), [] {
      auto* p = new QProgressBar;
      p->setValue(40);
      p->setTextVisible(false);
      return p;
    });
    row(9, QStringLiteral("busy"), [] {
      auto* p = new QProgressBar;
      p->setRange(0, 0);
      p->setTextVisible(false);
      return p;
    });
    row(10, QStringLiteral("group"), [] {
      auto* g = new QGroupBox(QStringLiteral("Entidade"));
      g->setMinimumHeight(40);
      return g;
    });
    sheet.show();
    sheet.activateWindow();
    QVERIFY(waitForWindowActive(&sheet));
    QApplication::processEvents();
    // The focus goes to each "focused" control in turn; grab each cell then.
    QPixmap all = sheet.grab();
    {
      QPainter p(&all);
      for (QWidget* w : sheet.findChildren<QWidget*>())
        if (w->property("focusHere").toBool()) {
          w->setFocus();
          QApplication::processEvents();
          p.drawPixmap(w->geometry().topLeft(), w->grab());
        }
    }
    QVERIFY(all.scaled(all.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .save(pasta + QStringLiteral("controles.png")));
  }

  void contextMenu() {
    QLineEdit ed;
    ed.setText(QStringLiteral("texto"));
    std::unique_ptr<QMenu> menu(ed.createStandardContextMenu());
    menu->actions().first()->setEnabled(false);
    menu->adjustSize();
    save(menu.get(), QStringLiteral("menu"));
  }
};

QTEST_MAIN(WindowPictures)
#include "WindowPicturesTest.moc"
