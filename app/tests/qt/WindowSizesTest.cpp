// The windows on the screens clerks have: the main window and every window it
// opens fit 1024 × 768, and no control is drawn shorter than its text, both
// at the smallest size the window allows and at 1024 × 768.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "app/lookups/EntityLookup.h"
#include "app/lookups/GroupLookup.h"
#include "app/tests/qt/DemoWindowModules.h"
#include "app/windows/ConfigWindow.h"
#include "app/windows/GenerationWindow.h"
#include "app/windows/MainWindow.h"

namespace {

const QSize kTela(1024, 768);

// The smallest size the window's layout and its own minimum allow.
QSize menorTamanho(QWidget* w) { return w->minimumSize().expandedTo(w->minimumSizeHint()); }

// The visible controls of `janela` that show a text, each drawn shorter than
// that text ("name: height < needed"). An edit or a drop-down needs its frame
// too.
QStringList controlesBaixos(QWidget* janela) {
  QStringList baixos;
  for (QWidget* w : janela->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(janela)) continue;
    int precisa = 0;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
      precisa = w->fontMetrics().height() + 2;
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      if (b->text().isEmpty()) continue;
      precisa = w->fontMetrics().height();
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->text().trimmed().isEmpty()) continue;
      precisa = w->fontMetrics().height();
    } else {
      continue;
    }
    if (w->height() < precisa)
      baixos << QStringLiteral("%1 (%2): %3 < %4")
                    .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                    .arg(w->height())
                    .arg(precisa);
  }
  return baixos;
}

// Shows `janela` at `tamanho` and answers its controls drawn too short.
QStringList baixosEm(QWidget* janela, const QSize& tamanho) {
  janela->resize(tamanho);
  janela->show();
  QApplication::processEvents();
  return controlesBaixos(janela);
}

// The buttons of `pagina` drawn partly or wholly outside what the window
// shows: cut by a scrolling area, a page or the window's edge ("name").
QStringList botoesForaDeVista(QWidget* pagina) {
  QStringList fora;
  for (QAbstractButton* b : pagina->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(pagina) || b->text().isEmpty()) continue;
    bool inteiro = b->isVisible();
    for (QWidget* acima = b->parentWidget(); inteiro && acima; acima = acima->parentWidget()) {
      inteiro = acima->rect().contains(QRect(b->mapTo(acima, QPoint(0, 0)), b->size()));
      if (acima->isWindow()) break;
    }
    if (!inteiro) fora << b->objectName();
  }
  return fora;
}

}  // namespace

class WindowSizesTest : public QObject, private xmlgen::testing::DemoWindowModules {
  Q_OBJECT

  // The window fits the screen, and its controls keep their text's height at
  // its smallest size and at the screen's size.
  void confere(QWidget* janela, const char* nome) {
    const QSize menor = menorTamanho(janela);
    QVERIFY2(menor.width() <= kTela.width() && menor.height() <= kTela.height(),
             qPrintable(QStringLiteral("%1: smallest size %2 × %3").arg(QString::fromLatin1(nome)).arg(menor.width()).arg(menor.height())));
    for (const QSize& tamanho : {menor, kTela}) {
      const QStringList baixos = baixosEm(janela, tamanho);
      QVERIFY2(baixos.isEmpty(), qPrintable(QStringLiteral("%1 at %2 × %3: %4")
                                                .arg(QString::fromLatin1(nome))
                                                .arg(janela->width())
                                                .arg(janela->height())
                                                .arg(baixos.join(QStringLiteral("; ")))));
    }
  }

 private slots:
  void initTestCase() { criaModulos(); }

  void mainWindowAndTheWindowsItOpens() {
    app::TFrmPrincipalRA2018 w(conexao, *qrCliente, ambiente());
    w.setWindowState(Qt::WindowNoState);
    confere(&w, "main window");
    // The windows it opens, maximised in it, at 1024 × 768.
    w.resize(kTela);
    for (const auto& [nome, abre] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"generation window in the main window", [&] { w.btnGerarClick(); }},
             {"configuration window in the main window", [&] { w.btnConfigClick(); }}}) {
      abre();
      QApplication::processEvents();
      QVERIFY(w.filhaAtiva());
      const QSize menor = menorTamanho(&w);
      QVERIFY2(menor.width() <= kTela.width() && menor.height() <= kTela.height(),
               qPrintable(QStringLiteral("%1: smallest size %2 × %3").arg(QString::fromLatin1(nome)).arg(menor.width()).arg(menor.height())));
      const QStringList baixos = controlesBaixos(&w);
      QVERIFY2(baixos.isEmpty(), qPrintable(QString::fromLatin1(nome) + QStringLiteral(": ") +
                                            baixos.join(QStringLiteral("; "))));
    }
  }

  // The page of responsible persons at 1024 × 768, in the main window and
  // alone, browsing and with a new record: every command of the page is in
  // sight, none scrolled or cut away.
  void responsiblePersonsCommandsAreInSight() {
    app::TFrmPrincipalRA2018 principal(conexao, *qrCliente, ambiente());
    principal.setWindowState(Qt::WindowNoState);
    principal.resize(kTela);
    principal.show();
    principal.btnConfigClick();
    QApplication::processEvents();
    auto* naPrincipal = principal.findChild<app::TFrmConfig*>();
    QVERIFY(naPrincipal);
    app::TFrmConfig sozinha(nullptr, dmConfig.get());
    sozinha.FormShow();
    sozinha.resize(kTela);
    sozinha.show();
    for (app::TFrmConfig* janela : {naPrincipal, &sozinha}) {
      const char* onde = janela == naPrincipal ? "in the main window" : "alone";
      auto* paginas = janela->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
      auto* pagina = janela->findChild<QWidget*>(QStringLiteral("tsResponsavel"));
      QVERIFY(paginas && pagina);
      paginas->setTabVisible(paginas->indexOf(pagina), true);  // the page is hidden in use
      paginas->setCurrentWidget(pagina);
      QApplication::processEvents();
      QStringList fora = botoesForaDeVista(pagina);
      QVERIFY2(fora.isEmpty(), qPrintable(QStringLiteral("%1, browsing: %2").arg(QLatin1String(onde), fora.join(u' '))));
      janela->findChild<QComboBox*>(QStringLiteral("ComboEmpresaResp"))->setCurrentIndex(0);
      janela->BtnIncluirClick();
      QApplication::processEvents();
      fora = botoesForaDeVista(pagina);
      QVERIFY2(fora.isEmpty(), qPrintable(QStringLiteral("%1, new record: %2").arg(QLatin1String(onde), fora.join(u' '))));
      janela->BtnCancelClick();
    }
  }

  // Where nothing maximises it (no window manager), the main window still
  // opens within its screen.
  void mainWindowOpensWithinItsScreen() {
    app::TFrmPrincipalRA2018 w(conexao, *qrCliente, ambiente());
    const QSize tela = w.screen()->availableGeometry().size();
    QVERIFY2(w.width() <= tela.width() && w.height() <= tela.height(),
             qPrintable(QStringLiteral("%1 × %2 on a screen of %3 × %4")
                            .arg(w.width()).arg(w.height()).arg(tela.width()).arg(tela.height())));
  }

  void childWindows() {
    {
      app::TFrmConfig w(nullptr, dmConfig.get());
      w.FormShow();
      confere(&w, "configuration window");
    }
    {
      auto* w = new app::TfrmGeraArquivoXML(modulos());
      confere(w, "generation window");
      w->close();
      delete w;
    }
    {
      app::TFrmPesquisaEmpresa w(nullptr, conexao);
      confere(&w, "entity lookup");
    }
    {
      app::TFLocalizaEmpGrupo w(nullptr, conexao);
      confere(&w, "group lookup");
    }
  }
};

QTEST_MAIN(WindowSizesTest)
#include "WindowSizesTest.moc"
