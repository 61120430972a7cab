// The Qt list adapters: the spending filters fill a checkable list and
// combine what the user ticked; the combo takes texts with their values.
#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include "pcasp/filters/FiltrosPCASP.h"
#include "pcasp/widgets/ListasQt.h"

class ListasQtTest : public QObject {
  Q_OBJECT
 private slots:
  void checkListFilledAndCombined() {
    QListWidget widget;
    // This stray item shows that the filter call clears the list before filling it: the count must
    // end at 8, not 9.
    widget.addItem(QStringLiteral("left over"));
    pcasp::CheckListQt lista(&widget);
    QCOMPARE(pcasp::GetFiltroEnsinoSaude(QStringLiteral("MG"), QStringLiteral("2020"), QStringLiteral("a"), 9, &lista),
             QString());
    QCOMPARE(widget.count(), 8);
    for (int i = 0; i < widget.count(); ++i) {
      QCOMPARE(widget.item(i)->text(), pcasp::ItensEnsinoSaude().at(i));
      QVERIFY(widget.item(i)->flags() & Qt::ItemIsUserCheckable);
      QVERIFY(!lista.Checked(i));
    }
    // With 8 and nothing ticked, the expected answer is empty text; the same call after items 0
    // and 7 are ticked expects their two predicates joined by OR.
    QCOMPARE(pcasp::GetFiltroEnsinoSaude(QStringLiteral("MG"), QStringLiteral("2020"), QStringLiteral("a"), 8, &lista),
             QString());

    widget.item(0)->setCheckState(Qt::Checked);
    widget.item(7)->setCheckState(Qt::Checked);
    // Asks for one item's predicate with no list; mid(1).chopped(1) strips its outer parentheses,
    // so the expected combined text reads like "(p0 OR p7)".
    auto item = [](int i) {
      return pcasp::GetFiltroEnsinoSaude(QStringLiteral("MG"), QStringLiteral("2020"), QStringLiteral("a"),
                                         std::uint8_t(i), nullptr);
    };
    // Each single item answers "(" + predicate + ")".
    QCOMPARE(pcasp::GetFiltroEnsinoSaude(QStringLiteral("MG"), QStringLiteral("2020"), QStringLiteral("a"), 8, &lista),
             QStringLiteral("(") + item(0).mid(1).chopped(1) + QStringLiteral(" OR ") + item(7).mid(1).chopped(1) +
                 QStringLiteral(")"));
    // Both ends of the range are probed: -1 and 8, one past the last of the 8 items.
    QVERIFY(!lista.Checked(-1));
    QVERIFY(!lista.Checked(8));
  }

  void widgetGoneLeavesTheAdapterEmpty() {
    auto* widget = new QListWidget;
    pcasp::CheckListQt lista(widget);
    lista.Add(QStringLiteral("x"));
    QCOMPARE(lista.Count(), 1);
    // Deleting the widget nulls the QPointer, so the next Add is dropped and Count answers 0
    // instead of 1.
    delete widget;
    lista.Add(QStringLiteral("y"));
    QCOMPARE(lista.Count(), 0);
    QVERIFY(!lista.Checked(0));
  }

  void comboTakesTextsWithValues() {
    QComboBox widget;
    widget.addItem(QStringLiteral("old"), QStringLiteral("9"));
    pcasp::ValueComboQt combo(&widget);
    // Three texts and two values: text 2 gets an empty value, and the old item is cleared first,
    // so the count is 3, not 4.
    combo.SetItems({QStringLiteral("Um"), QStringLiteral("Dois"), QStringLiteral("Três")},
                   {QStringLiteral("0001"), QStringLiteral("0002")});
    QCOMPARE(widget.count(), 3);
    QCOMPARE(widget.itemText(0), QStringLiteral("Um"));
    QCOMPARE(widget.itemData(0).toString(), QStringLiteral("0001"));
    QCOMPARE(widget.itemData(1).toString(), QStringLiteral("0002"));
    QCOMPARE(widget.itemText(2), QStringLiteral("Três"));
    QCOMPARE(widget.itemData(2).toString(), QString());
  }
};

QTEST_MAIN(ListasQtTest)
#include "ListasQtTest.moc"
