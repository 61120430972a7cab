// The progress bar counted in parts: what it holds and the percent it shows
// when the total and the parts complete are set in either order, and its
// percent drawn in two colours, each over its own part of the bar.
#include <QApplication>
#include <QImage>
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

  // A bar whose fill is as dark as its text: the glyphs' pixels over the
  // fill are drawn in the light colour, those over the empty part in the
  // text's own, whichever end the bar fills from. Where the glyphs lie is
  // read from the same text on the empty bar.
  void thePercentIsLightOverTheFillOnly_data() {
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<int>("percent");
    QTest::newRow("left to right") << Qt::LeftToRight << false << 50;
    QTest::newRow("left to right, inverted") << Qt::LeftToRight << true << 50;
    QTest::newRow("right to left") << Qt::RightToLeft << false << 50;
    QTest::newRow("right to left, inverted") << Qt::RightToLeft << true << 50;
    QTest::newRow("almost none") << Qt::LeftToRight << false << 1;
    QTest::newRow("almost all") << Qt::LeftToRight << false << 99;
    QTest::newRow("all") << Qt::LeftToRight << false << 100;
  }
  void thePercentIsLightOverTheFillOnly() {
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(bool, inverted);
    QFETCH(int, percent);
    const QRgb dark = qRgb(0, 0, 0), light = qRgb(255, 255, 255);
    app::PartsBar bar;
    QFont plain = bar.font();  // every pixel of a glyph in the glyph's colour
    plain.setStyleStrategy(QFont::NoAntialias);
    bar.setFont(plain);
    bar.setLayoutDirection(direction);
    bar.setInvertedAppearance(inverted);
    bar.setStyleSheet(QStringLiteral(
        "QProgressBar { color: black; selection-color: white; background: white; border: none;"
        " text-align: center; }"
        "QProgressBar::chunk { background: black; }"));
    bar.setFormat(QStringLiteral("%p% feito"));
    bar.resize(300, 24);
    bar.setTotalParts(100);
    bar.setPartsComplete(percent);
    const QImage with = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    bar.setTextVisible(false);
    const QImage without = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString texto = QStringLiteral("%1% feito").arg(percent);
    bar.setFormat(texto);
    bar.setPartsComplete(0);
    const QImage empty = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    bar.setTextVisible(true);
    const QImage glyphs = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool overFill = false, overEmpty = false;
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x) {
        if (glyphs.pixel(x, y) == empty.pixel(x, y)) continue;
        const QRgb under = without.pixel(x, y);
        QVERIFY2(under == dark || under == light, qPrintable(QString::number(under, 16)));
        (under == dark ? overFill : overEmpty) = true;
        QVERIFY2(with.pixel(x, y) == (under == dark ? light : dark),
                 qPrintable(QStringLiteral("(%1,%2) %3 on %4")
                                .arg(x).arg(y).arg(QString::number(with.pixel(x, y), 16), QString::number(under, 16))));
      }
    // A fill under the text at all but the ends' rows.
    QVERIFY(overFill || percent < 25);
    QVERIFY(overEmpty || percent > 75);
  }
};

QTEST_MAIN(PartsBarTest)
#include "PartsBarTest.moc"
