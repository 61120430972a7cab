// Entity and group lookups: captions, grid contents, the row the caller
// reads, Enter / Esc / double-click, the striped colours and a failed read.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "database/testing/TestDatabase.h"
#include "app/ui/DbControls.h"
#include "app/lookups/GroupLookup.h"
#include "app/lookups/EntityLookup.h"
#include "platform/Errors.h"
#include "app/tests/qt/WindowControls.h"

using app::TFLocalizaEmpGrupo;
using app::TFrmPesquisaEmpresa;
using xmlgen::testing::ctl;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The window's list, found by its name.
QTableView* grade(QWidget* d) { return ctl<QTableView>(d, "gridpesquisa"); }

// Runs `acao` once the dialog is showing, then, should it still be open,
// presses Esc so the test never hangs. Answers exec()'s result and whether
// the dialog was still open after `acao`.
template <typename Dialogo>
std::pair<int, bool> executa(Dialogo& d, std::function<void()> acao) {
  // Set inside the nested timer and read once exec() has returned. The reference capture works
  // because exec() blocks until the dialog closes.
  bool aindaAberta = false;
  // A zero-delay timer fires only after exec() has started the dialog's event loop and shown it,
  // so acao runs against a visible modal window.
  QTimer::singleShot(0, &d, [&] {
    acao();
    // Queued again so that any close that acao causes is handled before visibility is checked. If
    // acao closed the dialog, aindaAberta ends up false either way.
    QTimer::singleShot(0, &d, [&] {
      aindaAberta = d.isVisible();
      // Esc goes to the list, the same route a user takes. Without it, a dialog that ignored acao
      // would keep exec() from ever returning.
      if (aindaAberta) QTest::keyClick(grade(&d), Qt::Key_Escape);
    });
  });
  // Blocks in the dialog's own loop until accept or reject, then answers QDialog::Accepted or
  // Rejected.
  const int r = d.exec();
  return {r, aindaAberta};
}

// A double-click as the mouse makes it: press, release, double-click, release.
void duploClique(QTableView* g, int linha) {
  // Column 1 holds the name. The click point is the centre of that cell in row linha, in viewport
  // coordinates, which is what the mouse calls expect.
  const QPoint p = g->visualRect(g->model()->index(linha, 1)).center();
  // The press and release before the double-click copy the event order a real mouse produces.
  // Handlers that act on the press therefore run before the double-click handler.
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, p);
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, p);
  QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, p);
}

}  // namespace

class LookupWindowsTest : public QObject {
  Q_OBJECT

 private:
  // A fresh database for each test: init builds it and cleanup drops it, so deletes and dropped
  // tables never leak into the next test.
  std::unique_ptr<testdb::TestDatabase> banco;

 private slots:
  void init() {
    banco = std::make_unique<testdb::TestDatabase>();
    // Rows go in out of code order (30, 7, 12, 40 and 5, 2), so the tests can see whether the
    // windows sort by code.
    banco->run(QStringLiteral(
        "INSERT INTO TABEMPRESA (EMPRESA, NOME, CODQUIRAN, TIPO) VALUES (30, 'Fundo de Saúde', 'Q30', 'F');\n"
        "INSERT INTO TABEMPRESA (EMPRESA, NOME, CODQUIRAN, TIPO) VALUES (7, 'Prefeitura', 'Q7', 'P');\n"
        "INSERT INTO TABEMPRESA (EMPRESA, NOME, CODQUIRAN, TIPO) VALUES (12, 'Câmara', 'Q12', 'C');\n"
        "INSERT INTO TABEMPRESA (EMPRESA, NOME, CODQUIRAN, TIPO) VALUES (40, 'Instituto', 'Q40', 'I');\n"
        "INSERT INTO TABEMPGRUPO (GRUPO, DESCRICAO) VALUES (5, 'Consolidado');\n"
        "INSERT INTO TABEMPGRUPO (GRUPO, DESCRICAO) VALUES (2, 'Administração Direta');\n"));
  }
  void cleanup() { banco.reset(); }

  void entityListShowsCodesAndNames() {
    TFrmPesquisaEmpresa d(nullptr, banco->conn);
    QCOMPARE(d.windowTitle(), u("Pesquisa de Empresas"));
    QCOMPARE(ctl<QPushButton>(&d, "btnOk")->text(), u("&Ok"));
    QCOMPARE(ctl<QPushButton>(&d, "BitBtn1")->text(), u("&Voltar"));
    QVERIFY(ctl<QPushButton>(&d, "btnOk")->isDefault());
    // The check box exists on the entity form but starts hidden.
    QVERIFY(ctl<QCheckBox>(&d, "RzCheckBox1")->isHidden());
    // Called directly, so the grid is filled without running exec().
    d.FormShow();
    QTableView* g = grade(&d);
    // All four TABEMPRESA rows appear; the TIPO column filters nothing out.
    QCOMPARE(g->model()->rowCount(), 4);
    QCOMPARE(g->model()->headerData(0, Qt::Horizontal).toString(), u("EMPRESA"));
    QCOMPARE(g->model()->headerData(1, Qt::Horizontal).toString(), u("NOME"));
    QCOMPARE(g->model()->headerData(2, Qt::Horizontal).toString(), u("TIRVEL"));
    // The third column is fetched but hidden, so the user sees only code and name.
    QVERIFY(g->isColumnHidden(2));
    QCOMPARE(g->columnWidth(1), 346);
    QStringList codigos;
    for (int r = 0; r < 4; ++r) codigos << g->model()->index(r, 0).data().toString();
    // Inserted as 30, 7, 12, 40 and listed as 7, 12, 30, 40: ascending numeric code.
    QCOMPARE(codigos, (QStringList{u("7"), u("12"), u("30"), u("40")}));
    QCOMPARE(g->model()->index(1, 1).data().toString(), u("Câmara"));
    QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(g->selectionBehavior(), QAbstractItemView::SelectRows);
  }

  void entityEnterConfirmsTheChosenRow() {
    TFrmPesquisaEmpresa d(nullptr, banco->conn);
    auto [r, aberta] = executa(d, [&] {
      // Row 2 in sorted order is code 30, "Fundo de Saúde", which is what the dataset must hold
      // after Enter.
      grade(&d)->selectRow(2);
      QTest::keyClick(grade(&d), Qt::Key_Return);
    });
    QCOMPARE(r, int(QDialog::Accepted));
    // False means Enter closed the dialog by itself, before the Esc fallback ran.
    QVERIFY(!aberta);
    // The dataset's current record follows the grid selection, so after exec() the caller reads
    // the chosen row from cdsLocEmpresa.
    QCOMPARE(d.cdsLocEmpresa().fieldByName(u("EMPRESA")).asInteger(), 30);
    QCOMPARE(d.cdsLocEmpresa().fieldByName(u("NOME")).asString(), u("Fundo de Saúde"));
  }

  void doubleClickConfirmsInBothWindows() {
    {
      TFrmPesquisaEmpresa d(nullptr, banco->conn);
      // Row 3 is code 40, the last row after sorting.
      auto [r, aberta] = executa(d, [&] { duploClique(grade(&d), 3); });
      QCOMPARE(r, int(QDialog::Accepted));
      QCOMPARE(d.cdsLocEmpresa().fieldByName(u("EMPRESA")).asInteger(), 40);
    }
    {
      TFLocalizaEmpGrupo d(nullptr, banco->conn);
      // Groups sort by code as well, so row 1 is group 5. The same field is read later as "GRUPO",
      // so these field lookups accept either case.
      auto [r, aberta] = executa(d, [&] { duploClique(grade(&d), 1); });
      QCOMPARE(r, int(QDialog::Accepted));
      QCOMPARE(d.cdsLocGrupo().fieldByName(u("grupo")).asInteger(), 5);
      QCOMPARE(d.cdsLocGrupo().fieldByName(u("descricao")).asString(), u("Consolidado"));
    }
  }

  void escCancelsBothWindows() {
    {
      TFrmPesquisaEmpresa d(nullptr, banco->conn);
      // false here shows that Esc from acao closed the dialog before the fallback check.
      auto [r, aberta] = executa(d, [&] { QTest::keyClick(grade(&d), Qt::Key_Escape); });
      QCOMPARE(r, int(QDialog::Rejected));
      QVERIFY(!aberta);
    }
    {
      TFLocalizaEmpGrupo d(nullptr, banco->conn);
      auto [r, aberta] = executa(d, [&] { QTest::keyClick(grade(&d), Qt::Key_Escape); });
      QCOMPARE(r, int(QDialog::Rejected));
      QVERIFY(!aberta);
    }
  }

  void groupWindowIgnoresEnterOnTheList() {
    TFLocalizaEmpGrupo d(nullptr, banco->conn);
    QCOMPARE(d.windowTitle(), u("Entidades Contábeis Grupo"));
    QCOMPARE(ctl<QLabel>(&d, "PnTitulo")->text(), u("   PESQUISA GRUPO DE ENTIDADES CONTÁBEIS"));
    QCOMPARE(ctl<QPushButton>(&d, "btnok")->text(), u("&Confirmar"));
    QCOMPARE(ctl<QPushButton>(&d, "btncancel")->text(), u("Cancela&r"));
    // Return and Enter are different keys, so both are sent; neither may close the group window.
    auto [r, aberta] = executa(d, [&] {
      grade(&d)->selectRow(1);
      QTest::keyClick(grade(&d), Qt::Key_Return);
      QTest::keyClick(grade(&d), Qt::Key_Enter);
    });
    QVERIFY(aberta);  // still open after Enter; Esc closed it
    // Rejected comes from the fallback Esc, not from either Enter key.
    QCOMPARE(r, int(QDialog::Rejected));
    // Sorted by group code.
    QCOMPARE(grade(&d)->model()->index(0, 0).data().toString(), u("2"));
    QCOMPARE(grade(&d)->model()->index(0, 1).data().toString(), u("Administração Direta"));
    QCOMPARE(grade(&d)->columnWidth(1), 270);
    // The "Confirmar" button confirms the chosen row.
    auto [r2, aberta2] = executa(d, [&] {
      // The same dialog object is run a second time. Row 1 is group 5, and the button confirms
      // where Enter did not.
      grade(&d)->selectRow(1);
      ctl<QPushButton>(&d, "btnok")->click();
    });
    QCOMPARE(r2, int(QDialog::Accepted));
    QCOMPARE(d.cdsLocGrupo().fieldByName(u("GRUPO")).asInteger(), 5);
  }

  void oneCallLookupsAnswerTheChosenRowOrNothing() {
    // Once the lookup shows: choose row `linha`, then press `tecla` on the
    // list, or click `botao` when one is named.
    auto quandoAbrir = [](int linha, Qt::Key tecla, const QString& botao = QString()) {
      // The timer has no context object and is queued before Pesquisa builds its dialog. It fires
      // once that dialog's exec() loop runs, so the window is found through activeModalWidget
      // instead of a pointer.
      QTimer::singleShot(0, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        auto* lista = modal->findChild<QTableView*>(u("gridpesquisa"));
        lista->selectRow(linha);
        // An empty botao chooses the key path, so when a button is named the key is never sent.
        if (botao.isEmpty())
          QTest::keyClick(lista, tecla);
        else
          modal->findChild<QPushButton*>(botao)->click();
      });
    };
    quandoAbrir(1, Qt::Key_Return);
    // Pesquisa answers code and name as strings when confirmed and std::nullopt when cancelled.
    // Row 1 is code 12.
    QCOMPARE(TFrmPesquisaEmpresa::Pesquisa(nullptr, banco->conn),
             std::make_optional(std::pair<QString, QString>(u("12"), u("Câmara"))));
    quandoAbrir(1, Qt::Key_Escape);
    QCOMPARE(TFrmPesquisaEmpresa::Pesquisa(nullptr, banco->conn), std::nullopt);
    // The group window is confirmed through btnok, since Enter on its list does nothing. Row 0 is
    // group 2.
    quandoAbrir(0, Qt::Key_unknown, u("btnok"));
    QCOMPARE(TFLocalizaEmpGrupo::Pesquisa(nullptr, banco->conn),
             std::make_optional(std::pair<QString, QString>(u("2"), u("Administração Direta"))));
    quandoAbrir(0, Qt::Key_Escape);
    QCOMPARE(TFLocalizaEmpGrupo::Pesquisa(nullptr, banco->conn), std::nullopt);
  }

  void emptyTableConfirmsWithEmptyValues() {
    // Emptied after init, so the window opens with no rows.
    banco->run(QStringLiteral("DELETE FROM TABEMPRESA;\n"));
    TFrmPesquisaEmpresa d(nullptr, banco->conn);
    // Ok still accepts when there is nothing to choose.
    auto [r, aberta] = executa(d, [&] { ctl<QPushButton>(&d, "btnOk")->click(); });
    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(grade(&d)->model()->rowCount(), 0);
    // With no current record, both fields read back as empty strings.
    QCOMPARE(d.cdsLocEmpresa().fieldByName(u("EMPRESA")).asString(), QString());
    QCOMPARE(d.cdsLocEmpresa().fieldByName(u("NOME")).asString(), QString());
  }

  void failedReadShowsNothing() {
    // Dropping the table makes the group window's read fail.
    banco->run(QStringLiteral("DROP TABLE TABEMPGRUPO;\n"));
    TFLocalizaEmpGrupo d(nullptr, banco->conn);
    bool mostrou = false;
    // Records whether the dialog ever became visible, and rejects it so that a dialog shown by
    // mistake cannot hang the test.
    QTimer::singleShot(0, &d, [&] {
      mostrou = d.isVisible();
      d.reject();
    });
    // The read's DriverError comes out of exec() to the caller.
    QVERIFY_THROWS_EXCEPTION(platform::db::DriverError, d.exec());
    QVERIFY(!d.isVisible());
    // Gives the queued timer its chance to run, so a false mostrou means the dialog was never
    // shown, not merely that the timer was still pending.
    QCoreApplication::processEvents();
    QVERIFY(!mostrou);
  }

  void rowsAreStripedAndTheSelectionHighlighted() {
    struct Caso {
      QColor impar, par, destaque;
    };
    TFrmPesquisaEmpresa e(nullptr, banco->conn);
    e.FormShow();
    // A fixed size keeps the row rectangles stable for pixel sampling.
    e.resize(517, 265);
    grade(&e)->selectRow(3);
    const QImage imgE = grade(&e)->viewport()->grab().toImage();
    // Samples two pixels right of the row's left edge at its vertical centre, inside the cell and
    // clear of the grid line.
    auto cor = [](const QImage& img, QTableView* g, int linha) {
      const QRect r = g->visualRect(g->model()->index(linha, 0));
      return QColor(img.pixel(r.left() + 2, r.center().y()));
    };
    // Rows 0 and 2 share one colour and row 1 has another, so the rows alternate. Row 3 is
    // selected and shows the highlight colour.
    QCOMPARE(cor(imgE, grade(&e), 0), QColor(218, 218, 197));
    QCOMPARE(cor(imgE, grade(&e), 1), QColor(249, 249, 247));
    QCOMPARE(cor(imgE, grade(&e), 2), QColor(218, 218, 197));
    QCOMPARE(cor(imgE, grade(&e), 3), QColor(255, 182, 108));

    TFLocalizaEmpGrupo g(nullptr, banco->conn);
    g.FormShow();
    g.resize(383, 263);
    grade(&g)->selectRow(1);
    const QImage imgG = grade(&g)->viewport()->grab().toImage();
    // The group window has its own stripe and highlight colours.
    QCOMPARE(cor(imgG, grade(&g), 0), QColor(239, 239, 230));
    QCOMPARE(cor(imgG, grade(&g), 1), QColor(247, 222, 156));
    // Without a selection the second row shows the even colour.
    grade(&g)->clearSelection();
    // Both the selection and the current index are cleared, so neither can colour row 1.
    grade(&g)->setCurrentIndex({});
    const QImage semSelecao = grade(&g)->viewport()->grab().toImage();
    QCOMPARE(cor(semSelecao, grade(&g), 1), QColor(247, 247, 239));
  }
};

// Builds the QApplication and runs each private slot as a test, with init before it and cleanup
// after it.
QTEST_MAIN(LookupWindowsTest)
#include "LookupWindowsTest.moc"
