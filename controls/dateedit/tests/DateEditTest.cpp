// The data-aware date edit on a real row: typing, checking on leaving,
// posting to the database, and a date picked in the calendar.
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "controls/dateedit/DateEditCalendar.h"
#include "controls/dateedit/DateEdit.h"
#include "controls/style/Restyler.h"
#include "database/Fixtures.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/testing/Waits.h"

using platform::testing::waitForWindowActive;
using platform::testing::waitForWindowExposed;
using platform::testing::waitUntil;

using namespace controls::dateedit;
using platform::db::Value;

namespace {

QString u(const char* t) { return QString::fromUtf8(t); }

const QDate kHoje(2020, 7, 15);

// One responsible person in an empty accounting database, shown by two date
// edits on a window.
struct Banco {
  QTemporaryDir pasta;
  platform::db::Connection conexao;
  std::unique_ptr<platform::db::Dataset> resp;
  std::unique_ptr<TDataSource> ds;
  QWidget janela;
  TEvDBDateEdit* inicio;
  TEvDBDateEdit* fim;
  QLineEdit* outro;

  Banco() {
    const QString arquivo = pasta.filePath(u("VELQ2020.FDB"));
    fixtures::createAccountingDatabase(arquivo);
    conexao.params().database = arquivo;
    conexao.execute(u("INSERT INTO RESPONSAVEIS (EMPRESA, CODIGO, NOME, DATA_INICIO) VALUES (1, 7, 'ANA', ?)"),
                    {QDate(2020, 3, 5)});
    resp = std::make_unique<platform::db::Dataset>(conexao);
    resp->setCommandText(u("SELECT * FROM RESPONSAVEIS WHERE EMPRESA = ?"));
    resp->setParams({std::int64_t(1)});
    resp->open();
    ds = std::make_unique<TDataSource>(resp.get());

    auto* l = new QVBoxLayout(&janela);
    inicio = new TEvDBDateEdit(&janela);
    inicio->setDataSource(ds.get());
    inicio->setDataField(u("DATA_INICIO"));
    inicio->setShowButton(true);
    fim = new TEvDBDateEdit(&janela);
    fim->setDataSource(ds.get());
    fim->setDataField(u("DATA_FIM"));
    outro = new QLineEdit(&janela);
    l->addWidget(outro);
    l->addWidget(inicio);
    l->addWidget(fim);
    janela.show();
    janela.activateWindow();
    if (!waitForWindowActive(&janela)) qFatal("window not active");
    outro->setFocus();
  }

  // Posts the record, then writes its dates to the row with bound
  // parameters, as the window that owns the edits does. A refused date
  // raises from Post and writes nothing.
  void posta() {
    ds->Post();
    conexao.execute(u("UPDATE RESPONSAVEIS SET DATA_INICIO = ?, DATA_FIM = ? WHERE EMPRESA = 1 AND CODIGO = 7"),
                    {ds->fieldValue(u("DATA_INICIO")), ds->fieldValue(u("DATA_FIM"))});
  }

  // The stored value of a column of the row, read anew.
  Value gravado(const char* coluna) {
    platform::db::Dataset d(conexao);
    d.setCommandText(u("SELECT %1 FROM RESPONSAVEIS WHERE EMPRESA = 1 AND CODIGO = 7").arg(u(coluna)));
    d.open();
    if (d.field(0).isNull()) return platform::db::null();
    return d.field(0).asDate();
  }

  // Types `teclas` over the whole text of `e`, then leaves it.
  void digita(TEvDBDateEdit* e, const QString& teclas) {
    e->setFocus();
    QCoreApplication::processEvents();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, teclas);
    outro->setFocus();
    QCoreApplication::processEvents();
  }
};

struct Hoje {
  Hoje() : antes(todayFunction()) { todayFunction() = [] { return kHoje; }; }
  ~Hoje() { todayFunction() = antes; }
  std::function<QDate()> antes;
};

}  // namespace

class DateEditTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheFieldAndEditsOnlyWhileTheRecordIs() {
    Banco b;
    QCOMPARE(b.inicio->text(), u("05/03/2020"));
    QCOMPARE(b.inicio->DateValue(), QDate(2020, 3, 5));
    QCOMPARE(b.fim->text(), u("//"));  // null: the mask alone
    QVERIFY(b.fim->DateEmpty());
    QVERIFY(b.inicio->isReadOnly());
    QCOMPARE(b.ds->state(), TDataSource::State::Browse);
    b.inicio->setEnabledBtn(false);
    QTRY_VERIFY(b.inicio->EnabledBtn());  // a field is linked: the button comes back on
    b.fim->setBaseChar(QChar());       // ignored
    b.fim->setBaseChar(QLatin1Char('*'));
    QCOMPARE(b.fim->displayText(), u("**/**/****"));
    QCOMPARE(b.fim->inputMask(), u("00/00/0000;*"));
    b.fim->setCentury(false);
    QCOMPARE(b.fim->displayText(), u("**/**/**"));
    b.fim->setCentury(true);

    // Without AutoEdit, typing changes nothing and the calendar stays shut.
    b.ds->setAutoEdit(false);
    b.inicio->setFocus();
    QTest::keyClicks(b.inicio, u("1"));
    QCOMPARE(b.inicio->text(), u("05/03/2020"));
    b.inicio->ShowCalendar();
    QVERIFY(!TFrmDBDateEdCal::Existing() || !TFrmDBDateEdCal::Existing()->isVisible());
    QTest::keyClick(b.inicio, Qt::Key_C);
    QVERIFY(!TFrmDBDateEdCal::Existing() || !TFrmDBDateEdCal::Existing()->isVisible());

    // With AutoEdit a digit puts the record into edit state.
    b.ds->setAutoEdit(true);
    QTest::keyClick(b.inicio, Qt::Key_Home);
    QTest::keyClicks(b.inicio, u("1"));
    QCOMPARE(b.ds->state(), TDataSource::State::Edit);
    QVERIFY(!b.inicio->isReadOnly());
    QCOMPARE(b.inicio->text(), u("15/03/2020"));

    // Esc shows the field's value again.
    QTest::keyClick(b.inicio, Qt::Key_Escape);
    QCOMPARE(b.inicio->text(), u("05/03/2020"));
    QCOMPARE(b.inicio->selectedText(), b.inicio->displayText());
  }

  // The button sits at the right inside the edit's border, as high as the
  // space within it; the text stops short of it.
  void buttonSitsInsideTheBorder() {
    QWidget janela;
    auto* e = new TEvDBDateEdit(&janela);
    e->setGeometry(10, 10, 120, 21);
    e->setShowButton(true);
    janela.show();
    QVERIFY(waitForWindowExposed(&janela));
    QStyleOptionFrame opt;
    opt.initFrom(e);
    const int f = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    QVERIFY(f > 0);
    const QRect inner = e->rect().adjusted(f, f, -f, -f);
    const QRect panel = e->Button()->parentWidget()->geometry();
    QCOMPARE(panel, QRect(inner.right() + 1 - inner.height() - 1, inner.top(), inner.height() + 1, inner.height()));
    QCOMPARE(e->Button()->geometry(), QRect(1, 0, inner.height(), inner.height()));
    QCOMPARE(e->textMargins().right(), inner.height() + 2);
    e->setShowButton(false);
    QVERIFY(e->Button()->parentWidget()->isHidden());
    QCOMPARE(e->textMargins().right(), 0);
  }

  // Under the restyled look the button is a restyled speed button, without
  // the raised frames it draws itself; an edit tagged to keep its look keeps them.
  void buttonUnderTheRestyledLook() {
    controls::style::TEvXPStyle xp;
    xp.setSkipTag(99);
    QWidget janela;
    auto* e = new TEvDBDateEdit(&janela);
    e->setGeometry(10, 10, 120, 21);
    e->setShowButton(true);
    janela.show();
    QVERIFY(waitForWindowExposed(&janela));
    TEvBtnDBDateEdit* b = e->Button();
    b->setStyle(&xp);
    b->setEnabled(true);
    const int mid = b->height() / 2;
    QCOMPARE(b->grab().toImage().pixelColor(0, mid), QColor(0, 60, 116));
    e->setProperty("Tag", 99);
    QCOMPARE(b->grab().toImage().pixelColor(0, mid), b->palette().color(QPalette::Button));
    b->setStyle(nullptr);
  }

  // A shown date edit paints when something changed, not over and over:
  // idle for 200 ms, focused or not, with or without a date, it paints a
  // handful of times at most (a plain line edit paints about as often).
  void aShownDateEditIsQuietWhenNothingChanges() {
    Banco b;
    struct ContaPinturas : QObject {
      QMap<QObject*, int> vezes;
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++vezes[o];
        return false;
      }
    } conta;
    for (QWidget* w : {static_cast<QWidget*>(b.inicio), static_cast<QWidget*>(b.fim), static_cast<QWidget*>(b.outro)})
      w->installEventFilter(&conta);
    const auto ociosa = [&](const char* quando) {
      conta.vezes.clear();
      b.inicio->update();
      // What the last change asked for: the edit is on screen and its paints are seen.
      QVERIFY2(waitUntil([&] { return conta.vezes.value(b.inicio) >= 1; }), quando);
      conta.vezes.clear();
      QTest::qWait(200);
      for (QWidget* w : {static_cast<QWidget*>(b.inicio), static_cast<QWidget*>(b.fim)})
        QVERIFY2(conta.vezes.value(w) <= 5, qPrintable(QStringLiteral("%1: %2 paints of %3 in 200 ms")
                                                            .arg(QLatin1String(quando))
                                                            .arg(conta.vezes.value(w))
                                                            .arg(w == b.inicio ? u("the dated edit") : u("the empty edit"))));
    };
    ociosa("not focused");
    b.inicio->setFocus();
    ociosa("focused");
    b.fim->setShowButton(true);
    b.fim->setFocus();
    ociosa("button shown");
    // The margins follow the button's size without a paint.
    b.janela.resize(b.janela.width() + 40, b.janela.height());
    QTRY_COMPARE(b.inicio->textMargins().right(), b.inicio->Button()->width() + 2);
    ociosa("resized");
  }

  // The first click into the edit selects the whole date, wherever it lands
  // (on a digit or past the text), so that typing replaces it; a second click
  // places the cursor as usual.
  void theFirstClickSelectsTheWholeDate() {
    Banco b;
    const int meio = b.inicio->height() / 2;
    const int dentro = b.inicio->fontMetrics().horizontalAdvance(u("05/0"));
    const int alem = b.inicio->width() - b.inicio->Button()->width() - 8;  // past the text, short of the button
    struct Caso {
      const char* onde;
      int x;
    } casos[] = {{"on the month", dentro}, {"past the text", alem}};
    for (const Caso& c : casos) {
      QTest::mouseClick(b.outro, Qt::LeftButton);
      QTRY_VERIFY(b.outro->hasFocus());
      QTest::mouseClick(b.inicio, Qt::LeftButton, {}, QPoint(c.x, meio));
      QVERIFY2(b.inicio->hasFocus(), c.onde);
      QVERIFY2(b.inicio->selectedText() == b.inicio->displayText(), c.onde);
      // A second click is an ordinary click.
      QTest::mouseClick(b.inicio, Qt::LeftButton, {}, QPoint(dentro, meio));
      QVERIFY2(!b.inicio->hasSelectedText(), c.onde);
    }
    // Typing after the first click replaces the date from its first digit.
    QTest::mouseClick(b.outro, Qt::LeftButton);
    QTest::mouseClick(b.inicio, Qt::LeftButton, {}, QPoint(alem, meio));
    QTest::keyClicks(b.inicio, u("07082021"));
    QCOMPARE(b.inicio->text(), u("07/08/2021"));
  }

  void typingIsCompletedOnLeaving_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("field");
    QTest::newRow("dia e mes") << u("2/5") << u("02/05/2020") << QDate(2020, 5, 2);
    QTest::newRow("ponto") << u("2.5.19") << u("02/05/2019") << QDate(2019, 5, 2);
    QTest::newRow("31 fev") << u("31022020") << u("29/02/2020") << QDate(2020, 2, 29);
    QTest::newRow("29 fev 1900") << u("29021900") << u("28/02/1900") << QDate(1900, 2, 28);
    QTest::newRow("29 fev 2000") << u("29022000") << u("29/02/2000") << QDate(2000, 2, 29);
    QTest::newRow("mes 13") << u("12132020") << u("12/12/2020") << QDate(2020, 12, 12);
    QTest::newRow("so o mes") << u("/06/2020") << u("15/06/2020") << QDate(2020, 6, 15);
    QTest::newRow("em branco") << QString() << u("//") << QDate();
    QTest::newRow("zeros") << u("00000000") << u("//") << QDate();
  }
  void typingIsCompletedOnLeaving() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QDate, field);
    const Hoje hoje;
    Banco b;
    b.digita(b.inicio, typed);
    QCOMPARE(b.inicio->text(), shown);
    const Value v = b.ds->fieldValue(u("DATA_INICIO"));
    if (field.isValid()) {
      QVERIFY(std::holds_alternative<QDate>(v));  // written as a date, not as text
      QCOMPARE(std::get<QDate>(v), field);
    } else {
      QVERIFY(std::holds_alternative<std::monostate>(v));
    }
    b.posta();
    QCOMPARE(b.ds->state(), TDataSource::State::Browse);
    const Value g = b.gravado("DATA_INICIO");
    if (field.isValid())
      QCOMPARE(std::get<QDate>(g), field);
    else
      QVERIFY(std::holds_alternative<std::monostate>(g));
    QVERIFY(std::holds_alternative<std::monostate>(b.gravado("DATA_FIM")));  // left alone
  }

  void theDateDoesNotDependOnTheLocale() {
    const Hoje hoje;
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Banco b;
    b.digita(b.fim, u("05032020"));
    b.posta();
    QLocale::setDefault(antes);
    QCOMPARE(std::get<QDate>(b.gravado("DATA_FIM")), QDate(2020, 3, 5));
  }

  void aRefusedDateIsNeverSaved() {
    const Hoje hoje;
    Banco b;
    int erros = 0;
    b.inicio->setAssumeDefault(false);
    b.inicio->setOnDateError([&](QObject* sender) {
      QCOMPARE(sender, b.inicio);
      ++erros;
    });
    // Leaving: refused, the focus comes back, nothing written.
    b.digita(b.inicio, u("31022020"));
    QCOMPARE(erros, 1);
    QTRY_VERIFY(b.inicio->hasFocus());
    QCOMPARE(b.inicio->selectedText(), u("31/02/2020"));
    QCOMPARE(std::get<QDate>(b.ds->fieldValue(u("DATA_INICIO"))), QDate(2020, 3, 5));
    // Posting: a failure for the caller, the record still being edited.
    QVERIFY_THROWS_EXCEPTION(platform::Abort, b.posta());
    QCOMPARE(erros, 2);
    QCOMPARE(b.ds->state(), TDataSource::State::Edit);
    QCOMPARE(std::get<QDate>(b.gravado("DATA_INICIO")), QDate(2020, 3, 5));
    // Blank is never refused.
    b.inicio->selectAll();
    QTest::keyClick(b.inicio, Qt::Key_Backspace);
    b.posta();
    QVERIFY(std::holds_alternative<std::monostate>(b.gravado("DATA_INICIO")));
    // An incomplete date without AssumeDefault is refused as well.
    b.digita(b.inicio, u("2/5"));
    QCOMPARE(erros, 3);
  }

  void aDatePickedInTheCalendarLandsInTheField() {
    const Hoje hoje;
    Banco b;
    b.inicio->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(b.inicio, Qt::Key_C);  // the button is enabled: the calendar drops down
    TFrmDBDateEdCal* cal = TFrmDBDateEdCal::Existing();
    QVERIFY(cal && cal->isVisible());
    QCOMPARE(cal->OwnerEdit(), b.inicio);
    QCOMPARE(cal->ActiveDate(), QDate(2020, 3, 5));
    QCOMPARE(b.inicio->text(), u("05/03/2020"));  // the letter went nowhere
    cal->UpDownMonthClick(true, Qt::NoModifier);
    QTest::keyClick(cal->StrGrid(), Qt::Key_Right);
    QTest::keyClick(cal->StrGrid(), Qt::Key_Return);
    QVERIFY(!cal->isVisible());
    QCOMPARE(b.inicio->text(), u("06/04/2020"));
    QCOMPARE(b.ds->state(), TDataSource::State::Edit);
    QCoreApplication::processEvents();
    // The edit shows the picked date after its window is active again.
    QTRY_VERIFY(b.inicio->hasFocus());
    QCOMPARE(b.inicio->text(), u("06/04/2020"));
    b.outro->setFocus();
    QCoreApplication::processEvents();
    b.posta();
    QCOMPARE(std::get<QDate>(b.gravado("DATA_INICIO")), QDate(2020, 4, 6));

    // An empty field opens the calendar on today; the button does as C does.
    QTest::mouseClick(b.inicio->Button(), Qt::LeftButton);
    QVERIFY(cal->isVisible());
    QCOMPARE(cal->OwnerEdit(), b.inicio);
    cal->close();
    b.fim->ShowCalendar();
    QCOMPARE(cal->ActiveDate(), kHoje);
    cal->close();
  }
};

QTEST_MAIN(DateEditTest)
#include "DateEditTest.moc"
