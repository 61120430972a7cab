// The drop-down month calendar: its grid, its navigation and its closing.
#include <QTest>
#include <QVBoxLayout>

#include "controls/dateedit/DateEditCalendar.h"
#include "controls/dateedit/DateEdit.h"
#include "platform/testing/Waits.h"

using platform::testing::waitForWindowActive;
using platform::testing::waitForWindowExposed;

using namespace controls::dateedit;

namespace {

// Builds a QString from UTF-8 bytes, so that expected texts with accented letters compare as
// characters.
QString u(const char* t) { return QString::fromUtf8(t); }

// Each grid cell stores a Julian day number as its object, so the date is read from there rather
// than parsed from the shown day text. Row 0 is the day-name row, so dates start at row 1.
QDate cellDate(TFrmDBDateEdCal* cal, int col, int row) {
  return QDate::fromJulianDay(cal->StrGrid()->object(col, row));
}

// A cell counts as grey when CellColors gives it text of (128, 128, 128); the background colour is
// not checked. The tests use this to tell days of neighbouring months from days of the shown
// month.
bool grey(TFrmDBDateEdCal* cal, int col, int row) {
  QColor text, back;
  cal->CellColors(col, row, text, back);
  return text == QColor(128, 128, 128);
}

// Uses the single instance that Instance() returns and refills the grid after setting the date.
// Each test therefore sees the month of d built anew, whatever earlier tests left on the same
// calendar.
TFrmDBDateEdCal* showMonth(const QDate& d) {
  TFrmDBDateEdCal* cal = TFrmDBDateEdCal::Instance();
  cal->setActiveDate(d);
  cal->FillMonth();
  return cal;
}

}  // namespace

class CalendarTest : public QObject {
  Q_OBJECT

 private slots:
  // Column 0 of the header row holds the first day name, with Sunday first. The caption is the
  // month name, a slash and a four-digit year, so year 5 shows as 0005.
  void dayNamesAndCaption() {
    TFrmDBDateEdCal* cal = showMonth(QDate(2015, 3, 10));
    const char* names[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "s\u00e1b"};
    for (int c = 0; c < 7; ++c) QCOMPARE(cal->StrGrid()->cell(c, 0), u(names[c]));
    QCOMPARE(cal->MonthCaption(), u("Mar\u00e7o/2015"));
    showMonth(QDate(2000, 1, 1));
    QCOMPARE(cal->MonthCaption(), u("Janeiro/2000"));
    showMonth(QDate(5, 12, 1));
    QCOMPARE(cal->MonthCaption(), u("Dezembro/0005"));
    QCOMPARE(cal->size(), QSize(179, 131));
  }

  // Rows of 15 pixels with a one-pixel line under each: a black one under
  // the day names, the grid's white between the weeks; the grid fills its
  // 175 x 111 pixels.
  void gridRowsAndLines() {
    TFrmDBDateEdCal* cal = showMonth(QDate(2015, 2, 14));
    TDateGrid* g = cal->StrGrid();
    QCOMPARE(g->size(), QSize(175, 111));
    QCOMPARE(g->geometry().topLeft(), QPoint(2, 18));
    const QImage img = g->grab().toImage();
    // Rows are 16 pixels apart. y = 15 is the line under the header (rows 0 to 14) and must be
    // black; y = 31 is the line under the first week and must be white.
    QCOMPARE(img.pixelColor(3, 15), QColor(0, 0, 0));
    QCOMPARE(img.pixelColor(3, 31), QColor(255, 255, 255));
    QCOMPARE(img.pixelColor(3, 110), QColor(255, 255, 255));  // the last row reaches the bottom
    int col = -1, row = -1;
    // y = 95 is the line under row 5 (5 * 16 + 15) and still counts as row 5. y = 96 starts row 6,
    // so each line belongs to the row above it.
    QVERIFY(g->cellAt(QPoint(3, 95), col, row));
    QCOMPARE(row, 5);
    QVERIFY(g->cellAt(QPoint(3, 96), col, row));
    QCOMPARE(row, 6);
  }

  void february2015FillsFourRowsExactly() {
    // 1 February 2015 is a Sunday and the month has 28 days. It therefore fills rows 1 to 4
    // exactly, and rows 5 and 6 hold 1 to 14 March, all grey.
    TFrmDBDateEdCal* cal = showMonth(QDate(2015, 2, 14));
    for (int i = 0; i < 28; ++i) {
      // Day index i sits in column i % 7 and row i / 7 + 1, where the + 1 skips the day-name row.
      QCOMPARE(cellDate(cal, i % 7, i / 7 + 1), QDate(2015, 2, 1 + i));
      QCOMPARE(cal->StrGrid()->cell(i % 7, i / 7 + 1), QString::number(i + 1));
      QVERIFY(!grey(cal, i % 7, i / 7 + 1));
    }
    for (int i = 0; i < 14; ++i) {
      QCOMPARE(cellDate(cal, i % 7, i / 7 + 5), QDate(2015, 3, 1 + i));
      QVERIFY(grey(cal, i % 7, i / 7 + 5));
    }
    // The active date is selected.
    QCOMPARE(cal->StrGrid()->col(), 6);
    // 14 February is index 13, which gives column 13 % 7 = 6 and row 13 / 7 + 1 = 2.
    QCOMPARE(cal->StrGrid()->row(), 2);
  }

  void monthsStartingOnEachWeekday_data() {
    QTest::addColumn<QDate>("first");
    QTest::addColumn<int>("column");  // of the 1st in row 1: 0 = Sunday
    QTest::newRow("domingo") << QDate(2015, 2, 1) << 0;
    QTest::newRow("segunda") << QDate(2015, 6, 1) << 1;
    QTest::newRow("terca") << QDate(2015, 9, 1) << 2;
    QTest::newRow("quarta") << QDate(2015, 4, 1) << 3;
    QTest::newRow("quinta") << QDate(2015, 1, 1) << 4;
    QTest::newRow("sexta") << QDate(2015, 5, 1) << 5;
    QTest::newRow("sabado") << QDate(2015, 8, 1) << 6;
    // The rows for year 1 and December 9999 test the two ends of the date range; the other rows
    // give each weekday once.
    QTest::newRow("ano 1") << QDate(1, 1, 1) << 1;
    QTest::newRow("ano 9999") << QDate(9999, 12, 1) << 3;
  }
  void monthsStartingOnEachWeekday() {
    QFETCH(QDate, first);
    QFETCH(int, column);
    // Opens on the last day of the month, first + daysInMonth - 1, so the selection check below
    // looks at the month's last cell rather than the 1st.
    TFrmDBDateEdCal* cal = showMonth(first.addDays(first.daysInMonth() - 1));
    QCOMPARE(cellDate(cal, column, 1), first);
    // Forty-two consecutive days from the Sunday on or before the 1st; the
    // days of other months grey.
    for (int i = 0; i < 42; ++i) {
      // Cell i holds first + (i - column) days. For a 1st in column 3, cell 0 is three days
      // earlier, the Sunday.
      const QDate d = first.addDays(i - column);
      QCOMPARE(cellDate(cal, i % 7, i / 7 + 1), d);
      QCOMPARE(cal->StrGrid()->cell(i % 7, i / 7 + 1), QString::number(d.day()));
      QCOMPARE(grey(cal, i % 7, i / 7 + 1), d.month() != first.month());
    }
    // The last day is selected.
    const int last = column + first.daysInMonth() - 1;
    // Worked case from the "sabado" row: August 2015 starts in column 6 and has 31 days, so last =
    // 36, which gives column 1 and row 6.
    QCOMPARE(cal->StrGrid()->col(), last % 7);
    QCOMPARE(cal->StrGrid()->row(), last / 7 + 1);
  }

  void navigation_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QDate>("to");
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // Without a modifier the step is one month, with Shift one year, with Control ten years. When
    // both Shift and Control are held, Shift wins. The day is cut to the length of the target
    // month, so 31 January plus a month is 28 February, or 29 February in 2016.
    QTest::newRow("31 jan +1") << QDate(2015, 1, 31) << true << none << QDate(2015, 2, 28);
    QTest::newRow("31 jan +1 bissexto") << QDate(2016, 1, 31) << true << none << QDate(2016, 2, 29);
    QTest::newRow("31 jan shift") << QDate(2015, 1, 31) << true << shift << QDate(2016, 1, 31);
    QTest::newRow("31 jan ctrl -") << QDate(2015, 1, 31) << false << ctrl << QDate(2005, 1, 31);
    QTest::newRow("shift before ctrl") << QDate(2015, 1, 31) << true << (shift | ctrl) << QDate(2016, 1, 31);
    // 2017 has no 29 February, so a year on from 29 February 2016 becomes the 28th.
    QTest::newRow("29 fev shift") << QDate(2016, 2, 29) << true << shift << QDate(2017, 2, 28);
    QTest::newRow("31 dez +1") << QDate(2015, 12, 31) << true << none << QDate(2016, 1, 31);
    QTest::newRow("1 jan -1") << QDate(2015, 1, 1) << false << none << QDate(2014, 12, 1);
    QTest::newRow("31 mar -1") << QDate(2015, 3, 31) << false << none << QDate(2015, 2, 28);
    // The years stay within 1 to 9999.
    QTest::newRow("9999 dez +1") << QDate(9999, 12, 15) << true << none << QDate(9999, 12, 15);
    QTest::newRow("9999 shift") << QDate(9999, 6, 15) << true << shift << QDate(9999, 6, 15);
    // Ten years on from 9995 would be 10005; the year stops at 9999 and the month and day are
    // kept.
    QTest::newRow("9995 ctrl") << QDate(9995, 6, 15) << true << ctrl << QDate(9999, 6, 15);
    QTest::newRow("1 jan ano 1 -1") << QDate(1, 1, 20) << false << none << QDate(1, 1, 20);
    // Ten years back from year 5 stops at year 1, with March 1 kept.
    QTest::newRow("ano 5 ctrl -") << QDate(5, 3, 1) << false << ctrl << QDate(1, 3, 1);
  }
  void navigation() {
    QFETCH(QDate, from);
    QFETCH(bool, next);
    QFETCH(int, modifiers);
    QFETCH(QDate, to);
    TFrmDBDateEdCal* cal = showMonth(from);
    cal->UpDownMonthClick(next, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(cal->ActiveDate(), to);
    // Besides ActiveDate, the selected cell must hold the new date, which shows the grid was
    // refilled and the selection moved.
    QCOMPARE(cellDate(cal, cal->StrGrid()->col(), cal->StrGrid()->row()), to);
  }

  void navigationButtonsAndClicks() {
    TFrmDBDateEdCal* cal = showMonth(QDate(2015, 2, 10));
    // The arrow buttons are looked up by object name, so renaming those widgets breaks this test.
    QTest::mouseClick(cal->findChild<QWidget*>(u("UpDownMonthNext")), Qt::LeftButton);
    QCOMPARE(cal->ActiveDate(), QDate(2015, 3, 10));
    QTest::mouseClick(cal->findChild<QWidget*>(u("UpDownMonthPrev")), Qt::LeftButton);
    QCOMPARE(cal->ActiveDate(), QDate(2015, 2, 10));

    TDateGrid* g = cal->StrGrid();
    // Gives a point 5 pixels inside the top-left corner of a cell. Rows are kRowHeight plus the
    // one-pixel line apart, and columns are kColWidth apart.
    auto at = [](int col, int row) {
      return QPoint(col * TDateGrid::kColWidth + 5, row * (TDateGrid::kRowHeight + 1) + 5);
    };
    // A day of the same month: only the selection moves.
    QTest::mouseClick(g, Qt::LeftButton, {}, at(3, 2));
    // February 2015 starts on a Sunday, so row 2, column 3 is index 7 + 3 = 10, which is 11
    // February.
    QCOMPARE(cal->ActiveDate(), QDate(2015, 2, 11));
    QCOMPARE(cellDate(cal, 0, 1), QDate(2015, 2, 1));
    // A grey day of the next month: that month shows, with the day selected.
    QTest::mouseClick(g, Qt::LeftButton, {}, at(2, 6));
    // Row 6, column 2 is index 5 * 7 + 2 = 37, nine days past 28 February, which is 10 March.
    QCOMPARE(cal->ActiveDate(), QDate(2015, 3, 10));
    QCOMPARE(cal->MonthCaption(), u("Mar\u00e7o/2015"));
    QCOMPARE(cellDate(cal, 0, 1), QDate(2015, 3, 1));
    QCOMPARE(cellDate(cal, g->col(), g->row()), QDate(2015, 3, 10));
    // The keys move the selection as clicks do, within the six weeks.
    QTest::keyClick(g, Qt::Key_Up);
    QCOMPARE(cal->ActiveDate(), QDate(2015, 3, 3));
    // Row 1 is the top week. Up from there neither reaches the day-name row nor changes the month.
    QTest::keyClick(g, Qt::Key_Up);
    QCOMPARE(cal->ActiveDate(), QDate(2015, 3, 3));
    for (int i = 0; i < 4; ++i) QTest::keyClick(g, Qt::Key_Down);
    QCOMPARE(cal->ActiveDate(), QDate(2015, 3, 31));
    // Row 6, column 2 is index 37, six days past 31 March. That is a grey day, so April is shown
    // with 7 April selected.
    QTest::keyClick(g, Qt::Key_Down);
    QCOMPARE(cal->ActiveDate(), QDate(2015, 4, 7));
    QCOMPARE(cal->MonthCaption(), u("Abril/2015"));
    // Tab goes on to the next cell, from the end of a row to the next row.
    showMonth(QDate(2015, 2, 14));
    // 14 February is in the last column, so Tab wraps to column 0 of the next row (the 15th), and
    // Backtab wraps back.
    QTest::keyClick(g, Qt::Key_Tab);
    QCOMPARE(cal->ActiveDate(), QDate(2015, 2, 15));
    QTest::keyClick(g, Qt::Key_Backtab);
    QCOMPARE(cal->ActiveDate(), QDate(2015, 2, 14));
    // Days beyond 9999 are not taken.
    showMonth(QDate(9999, 12, 31));
    // December 9999 starts in column 3, so index 41 is 38 days after 1 December 9999, in year
    // 10000. The click therefore leaves the date unchanged.
    QTest::mouseClick(g, Qt::LeftButton, {}, at(6, 6));
    QCOMPARE(cal->ActiveDate(), QDate(9999, 12, 31));
  }

  void placementNearTheDesktopEdges() {
    QWidget janela;
    auto* edit = new TEvDBDateEdit(&janela);
    edit->setGeometry(0, 0, 100, 21);
    janela.resize(100, 21);
    janela.show();
    QVERIFY(waitForWindowExposed(&janela));
    const QRect desktop = edit->screen()->virtualGeometry();
    // Moves the window, lets the move take effect, then opens and closes the calendar. It returns
    // the calendar's geometry together with the edit's global top-left, both read at the same
    // position.
    auto where = [&](const QPoint& at) {
      janela.move(at);
      QCoreApplication::processEvents();
      TFrmDBDateEdCal* cal = TFrmDBDateEdCal::Instance();
      cal->ShowFor(edit);
      const QRect r = cal->geometry();
      cal->close();
      return std::make_pair(r, edit->mapToGlobal(QPoint(0, 0)));
    };
    auto [normal, p1] = where(QPoint(100, 100));
    // In the normal case the calendar sits 2 pixels left of the edit, with its top 3 pixels above
    // the edit's bottom edge (the edit is 21 pixels high).
    QCOMPARE(normal.topLeft(), QPoint(p1.x() - 2, p1.y() + 21 - 3));
    auto [direita, p2] = where(QPoint(desktop.width() - 120, 100));
    // Near the right edge of the desktop, the calendar's right side lines up 2 pixels inside the
    // right side of the 100-pixel edit.
    QCOMPARE(direita.right() + 1, p2.x() + 100 - 2);
    auto [baixo, p3] = where(QPoint(100, desktop.height() - 60));
    // Near the bottom the calendar opens above the edit, with its bottom 2 pixels over the edit's
    // top.
    QCOMPARE(baixo.bottom() + 1, p3.y() - 2);
  }

  void closingAndAnEditThatWentAway() {
    QWidget janela;
    new QVBoxLayout(&janela);
    auto* edit = new TEvDBDateEdit(&janela);
    janela.layout()->addWidget(edit);
    janela.show();
    QVERIFY(waitForWindowExposed(&janela));
    TFrmDBDateEdCal* cal = TFrmDBDateEdCal::Instance();

    // An edit without a date opens on today; Esc closes without writing.
    cal->ShowFor(edit);
    // An edit without a date opens the calendar on today(), not on an invalid date.
    QCOMPARE(cal->ActiveDate(), today());
    QVERIFY(cal->isVisible());
    cal->UpDownMonthClick(true, Qt::NoModifier);
    // The month is changed first, so the test shows that Esc drops a changed date, not only an
    // unchanged one.
    QTest::keyClick(cal->StrGrid(), Qt::Key_Escape);
    QVERIFY(!cal->isVisible());
    QCOMPARE(edit->text(), QString());

    // The close button.
    cal->ShowFor(edit);
    QTest::mouseClick(cal->findChild<QWidget*>(u("BtnClose")), Qt::LeftButton);
    QVERIFY(!cal->isVisible());

    // The edit's window closes while the calendar stays open: picking then
    // writes nowhere and only closes the calendar.
    cal->ShowFor(edit);
    delete edit;
    // Deleting the edit while the calendar is shown clears OwnerEdit. Return then has no edit to
    // write to.
    QCOMPARE(cal->OwnerEdit(), nullptr);
    QTest::keyClick(cal->StrGrid(), Qt::Key_Return);
    QVERIFY(!cal->isVisible());
  }

  void autoHideOnDeactivation() {
    QWidget janela;
    new QVBoxLayout(&janela);
    auto* edit = new TEvDBDateEdit(&janela);
    janela.layout()->addWidget(edit);
    janela.show();
    QVERIFY(waitForWindowExposed(&janela));
    TFrmDBDateEdCal* cal = TFrmDBDateEdCal::Instance();
    // Runs with AutoHide on and then off, on the same instance. Each pass closes the calendar, so
    // the next ShowFor starts from a closed window.
    for (bool autoHide : {true, false}) {
      edit->setAutoHideCalendar(autoHide);
      cal->ShowFor(edit);
      QVERIFY(waitForWindowActive(cal));
      QCOMPARE(cal->PanMonth()->palette().color(QPalette::Window), QColor(43, 68, 83));
      janela.activateWindow();
      QVERIFY(waitForWindowActive(&janela));
      QCOMPARE(cal->isVisible(), !autoHide);
      // With AutoHide off, the calendar stays shown after losing activation, and its month panel
      // turns grey.
      if (!autoHide) QCOMPARE(cal->PanMonth()->palette().color(QPalette::Window), QColor(128, 128, 128));
      cal->close();
    }
  }
};

// The generated main runs each private slot; the _data slots feed the slot of the same name row by
// row.
QTEST_MAIN(CalendarTest)
#include "CalendarTest.moc"
