/*
 * Qt Test suite for the message-box layer. While a MessageRecorder is alive, messages and
 * questions are captured with their raw text and answered from its queue. Without one, real modal
 * boxes appear and are driven from a zero-delay timer. The recorder tests show no window; the box
 * tests need the widget application that QTEST_MAIN sets up.
 */
#include "platform/ui/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>

using namespace platform::ui;

// Qt Test runs each private slot as a test function, in the order declared.
class MessagesTest : public QObject {
  Q_OBJECT

 private:
  // Runs `act` on the next modal box once it is shown; `seen` gets its text.
  void onNextBox(std::function<void(QMessageBox*)> act) {
    // The zero-delay timer fires only when an event loop runs, which is inside the box's exec, so
    // the lambda finds the box as the active modal widget. A QVERIFY there returns from the lambda
    // only, not from the test.
    QTimer::singleShot(0, this, [act] {
      QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      act(box);
    });
  }

 private slots:
  void recorderKeepsCaptionTextIconAndRawCarriageReturns() {
    MessageRecorder rec;
    QWidget owner;
    // The owner is recorded as given; a call without one records null, not the active window.
    showMessage(QStringLiteral("Atenção"), QStringLiteral("linha 1\rlinha 2\r\nfim"), MsgIcon::Warning, &owner);
    showMessage(QStringLiteral("Erro"), QStringLiteral("falhou"), MsgIcon::Error);
    QCOMPARE(rec.count(), 2);
    const RecordedMessage& first = rec.messages().at(0);
    QCOMPARE(first.caption, QStringLiteral("Atenção"));
    // The recorder keeps the text as composed; the CR-to-LF change happens only for display.
    QCOMPARE(first.text, QStringLiteral("linha 1\rlinha 2\r\nfim"));
    QVERIFY(first.icon == MsgIcon::Warning);
    QVERIFY(!first.question);
    QCOMPARE(first.owner, &owner);
    QVERIFY(rec.last().icon == MsgIcon::Error);
    QCOMPARE(rec.last().owner, nullptr);
  }

  void recorderAnswersQueuedThenDefault() {
    MessageRecorder rec;
    rec.queueAnswer(true);
    rec.queueAnswer(false);
    // The two queued answers are used first, then the default answers the third question.
    rec.setDefaultAnswer(true);
    QVERIFY(askYesNo(QStringLiteral("Confirma"), QStringLiteral("um?")));
    QVERIFY(!askYesNo(QStringLiteral("Confirma"), QStringLiteral("dois?")));
    QVERIFY(askYesNo(QStringLiteral("Confirma"), QStringLiteral("três?")));
    QCOMPARE(rec.count(), 3);
    QVERIFY(rec.last().question);
    QVERIFY(rec.last().answer);
    QVERIFY(rec.last().icon == MsgIcon::Question);
    MessageRecorder fresh;  // the newest recorder records; its default is No
    QVERIFY(!askYesNo(QStringLiteral("Confirma"), QStringLiteral("quatro?")));
    QCOMPARE(fresh.count(), 1);
    // Only the newest recorder took the question, so the outer one still holds 3.
    QCOMPARE(rec.count(), 3);
  }

  void nestedRecorderHandsBackToTheOuterOne() {
    MessageRecorder outer;
    {
      MessageRecorder inner;
      showMessage(QStringLiteral("a"), QStringLiteral("dentro"), MsgIcon::None);
      QCOMPARE(inner.count(), 1);
    }
    // The inner recorder's destructor made the outer one active again, so this message lands in
    // outer.
    showMessage(QStringLiteral("a"), QStringLiteral("fora"), MsgIcon::None);
    QCOMPARE(outer.count(), 1);
    QCOMPARE(outer.last().text, QStringLiteral("fora"));
  }

  void displayTextTurnsCarriageReturnsIntoLineBreaks() {
    // CR LF becomes one break and each lone CR one break, so "\r\r" gives two.
    QCOMPARE(displayText(QStringLiteral("a\rb\r\nc\nd\r\re")), QStringLiteral("a\nb\nc\nd\n\ne"));
  }

  void shownMessageIsModalWithOneOkAndLineBreaks() {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = -1;
    bool modal = false;
    // The lambda captures the locals by reference. It runs and clicks OK before showMessage
    // returns, so they are filled by the time the checks below run.
    onNextBox([&](QMessageBox* box) {
      caption = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = int(box->buttons().size());
      modal = box->isModal();
      // Clicking OK ends the box's exec; without the click, showMessage would not return.
      box->button(QMessageBox::Ok)->click();
    });
    showMessage(QStringLiteral("Atenção"), QStringLiteral("primeira\rsegunda"), MsgIcon::Information);
    QCOMPARE(caption, QStringLiteral("Atenção"));
    QCOMPARE(text, QStringLiteral("primeira\nsegunda"));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, 1);
    QVERIFY(modal);
  }

  void shownQuestionAnswersTheButtonPressed() {
    onNextBox([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    QVERIFY(askYesNo(QStringLiteral("Confirma"), QStringLiteral("Renumerar?")));
    onNextBox([](QMessageBox* box) {
      // Before answering, the test checks that Yes is the default button.
      QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Yes));
      box->button(QMessageBox::No)->click();
    });
    QVERIFY(!askYesNo(QStringLiteral("Confirma"), QStringLiteral("Renumerar?")));
    onNextBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QVERIFY(!askYesNo(QStringLiteral("Confirma"), QStringLiteral("Renumerar?")));
  }

  void yesNoQuestionWithNoByDefault() {
    onNextBox([](QMessageBox* box) {
      QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
      QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
      // Return presses the default button, here No, so the answer is false.
      QTest::keyClick(box, Qt::Key_Return);
    });
    QVERIFY(!askYesNoDefaultNo(QStringLiteral("Confirmação"), QStringLiteral("Interromper?")));
    onNextBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QVERIFY(!askYesNoDefaultNo(QStringLiteral("Confirmação"), QStringLiteral("Interromper?")));
    onNextBox([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    QVERIFY(askYesNoDefaultNo(QStringLiteral("Confirmação"), QStringLiteral("Interromper?")));
  }

  void okCancelQuestionDefaultsToCancel() {
    // Return presses the default button, Cancel, so the answer is false.
    onNextBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    QVERIFY(!askOkCancel(QStringLiteral("Confirma"), QStringLiteral("Excluir Responsável?")));
    onNextBox([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    QVERIFY(askOkCancel(QStringLiteral("Confirma"), QStringLiteral("Excluir Responsável?")));
  }
};

// The moc output is included because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MessagesTest)
#include "MessagesTest.moc"
