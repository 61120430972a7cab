// The progress bar counted in parts: what it holds and the percent it shows
// when the total and the parts complete are set in either order.
#include <QTest>

#include "app/ui/PartsBar.h"

class PartsBarTest : public QObject {
  Q_OBJECT

 private slots:
  void partsAndPercent_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("complete");
    QTest::addColumn<int>("totalAfter");
    QTest::addColumn<int>("completeAfter");
    QTest::addColumn<int>("percent");
    QTest::newRow("none") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("half") << 2 << 1 << 2 << 1 << 50;
    QTest::newRow("a third, cut down") << 3 << 1 << 3 << 1 << 33;
    QTest::newRow("all") << 25 << 25 << 25 << 25 << 100;
    QTest::newRow("more than the total") << 4 << 9 << 4 << 4 << 100;
    QTest::newRow("below nothing") << 4 << -2 << 4 << 0 << 0;
    QTest::newRow("negative total") << -5 << 1 << 0 << 0 << 0;
  }
  void partsAndPercent() {
    QFETCH(int, total);
    QFETCH(int, complete);
    QFETCH(int, totalAfter);
    QFETCH(int, completeAfter);
    QFETCH(int, percent);
    app::PartsBar bar;
    bar.setTotalParts(total);
    bar.setPartsComplete(complete);
    QCOMPARE(bar.totalParts(), totalAfter);
    QCOMPARE(bar.partsComplete(), completeAfter);
    QCOMPARE(bar.value(), percent);
    // No parts never shows the busy animation (a range of 0 .. 0).
    QCOMPARE(bar.minimum(), 0);
    QCOMPARE(bar.maximum(), 100);
  }

  void aSmallerTotalTakesThePartsDoneWithIt() {
    app::PartsBar bar;
    bar.setTotalParts(10);
    bar.setPartsComplete(8);
    bar.incPartsByOne();
    QCOMPARE(bar.partsComplete(), 9);
    bar.setTotalParts(5);
    QCOMPARE(bar.partsComplete(), 5);
    QCOMPARE(bar.value(), 100);
    bar.setTotalParts(0);  // the reset after a run
    QCOMPARE(bar.partsComplete(), 0);
    QCOMPARE(bar.value(), 0);
    bar.incPartsByOne();
    QCOMPARE(bar.partsComplete(), 0);
  }

  // While the count is not known the bar is Qt's busy bar with a text of
  // its own, shown even on a bar that hides its percent; the next count
  // (total or parts done) ends it, and the bar is as it was set before.
  void theBusyStateShowsItsTextUntilTheNextCount() {
    for (const bool byTotal : {true, false}) {
      app::PartsBar bar;
      bar.setTextVisible(false);
      bar.setTotalParts(10);
      bar.setPartsComplete(4);
      bar.setBusy(QStringLiteral("1.234 registros gravados"));
      QVERIFY(bar.busy());
      QCOMPARE(bar.minimum(), 0);
      QCOMPARE(bar.maximum(), 0);
      QVERIFY(bar.isTextVisible());
      QCOMPARE(bar.text(), QStringLiteral("1.234 registros gravados"));
      QCOMPARE(bar.totalParts(), 0);
      bar.setBusy(QStringLiteral("1.300 registros gravados"));
      QCOMPARE(bar.text(), QStringLiteral("1.300 registros gravados"));
      if (byTotal) {
        bar.setTotalParts(2000);
        bar.setPartsComplete(1300);
      } else {
        bar.setPartsComplete(3);
      }
      QVERIFY(!bar.busy());
      QCOMPARE(bar.maximum(), 100);
      QVERIFY(!bar.isTextVisible());
      QCOMPARE(bar.value(), byTotal ? 65 : 0);
    }
  }
};

QTEST_MAIN(PartsBarTest)
#include "PartsBarTest.moc"
