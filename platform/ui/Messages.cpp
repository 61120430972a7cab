#include "platform/ui/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace platform::ui {
namespace {

// Process-wide: the boxes are the application's, one per process, wherever
// they are asked for; a recorder stands in for all of them.
MessageRecorder* g_active = nullptr;

QString& titleStorage() {
  // Process-wide: the application's title, as the application object is one.
  static QString title;
  return title;
}

QMessageBox::Icon boxIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Without a widget application there is nothing to show a box on (a console
// tool or a test without a recorder): the message goes to stderr instead.
bool canShow() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

void printInstead(const QString& caption, const QString& text) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(displayText(text)));
}

}  // namespace

QString displayText(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

void setApplicationTitle(const QString& title) { titleStorage() = title; }
QString applicationTitle() { return titleStorage(); }

void showMessage(const QString& caption, const QString& text, MsgIcon icon, QWidget* owner) {
  if (MessageRecorder* rec = MessageRecorder::active()) {
    rec->record({caption, text, icon, false, false, owner});
    return;
  }
  if (!canShow()) {
    printInstead(caption, text);
    return;
  }
  QMessageBox box(boxIcon(icon), caption, displayText(text), QMessageBox::Ok,
                  owner ? owner : QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

namespace {

// A two-button question: recorded while a recorder is alive, otherwise a
// modal box; true when the user chose `yes`.
bool ask(const QString& caption, const QString& text, QWidget* owner, MsgIcon icon, QMessageBox::StandardButton yes,
         QMessageBox::StandardButton no, QMessageBox::StandardButton byDefault) {
  if (MessageRecorder* rec = MessageRecorder::active()) {
    const bool answer = rec->nextAnswer();
    rec->record({caption, text, icon, true, answer, owner});
    return answer;
  }
  if (!canShow()) {
    printInstead(caption, text);
    return false;
  }
  QMessageBox box(boxIcon(icon), caption, displayText(text), yes | no, owner ? owner : QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(byDefault);
  box.setEscapeButton(no);
  return box.exec() == yes;
}

}  // namespace

bool askYesNo(const QString& caption, const QString& text, QWidget* owner, MsgIcon icon) {
  return ask(caption, text, owner, icon, QMessageBox::Yes, QMessageBox::No, QMessageBox::Yes);
}

bool askYesNoDefaultNo(const QString& caption, const QString& text, QWidget* owner, MsgIcon icon) {
  return ask(caption, text, owner, icon, QMessageBox::Yes, QMessageBox::No, QMessageBox::No);
}

bool askOkCancel(const QString& caption, const QString& text, QWidget* owner, MsgIcon icon) {
  return ask(caption, text, owner, icon, QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Cancel);
}

MessageRecorder::MessageRecorder() : previous_(g_active) { g_active = this; }

MessageRecorder::~MessageRecorder() {
  // Recorders end in reverse order of creation (they live on the stack).
  if (g_active == this) g_active = previous_;
}

MessageRecorder* MessageRecorder::active() { return g_active; }

void MessageRecorder::record(RecordedMessage message) { messages_.append(std::move(message)); }

bool MessageRecorder::nextAnswer() {
  if (answers_.empty()) return defaultAnswer_;
  const bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

}  // namespace platform::ui
