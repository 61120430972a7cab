#pragma once
// The program's message boxes. Every message and every yes/no question goes
// through here, so tests can record them instead of showing them.
#include <QList>
#include <QString>
#include <deque>

#include "platform/Notices.h"

class QWidget;

namespace platform::ui {

using platform::MsgIcon;

// A modal box with `caption`, `text`, `icon` and one OK button, over `owner`
// (the active window when null). Texts are composed with carriage returns
// (U+000D) as line breaks; CR and CR LF are shown as line breaks.
void showMessage(const QString& caption, const QString& text, MsgIcon icon, QWidget* owner = nullptr);

// A modal box with Yes and No buttons (Yes is the default, Escape answers
// No); true when the user chose Yes.
bool askYesNo(const QString& caption, const QString& text, QWidget* owner = nullptr,
              MsgIcon icon = MsgIcon::Question);

// The same box with No the default (Enter and Escape both answer No): for a
// question whose Yes gives up work under way, which a hurried Enter must
// not answer. True when the user chose Yes.
bool askYesNoDefaultNo(const QString& caption, const QString& text, QWidget* owner = nullptr,
                       MsgIcon icon = MsgIcon::Question);

// A modal box with OK and Cancel buttons, Cancel the default (Enter and
// Escape both answer Cancel); true when the user chose OK.
bool askOkCancel(const QString& caption, const QString& text, QWidget* owner = nullptr,
                 MsgIcon icon = MsgIcon::Question);

// The text as a box shows it: CR LF and lone CR become LF.
QString displayText(const QString& text);

// The application's title, the caption of plain messages ("" until set).
void setApplicationTitle(const QString& title);
QString applicationTitle();

struct RecordedMessage {
  QString caption;
  QString text;  // as composed, carriage returns kept
  MsgIcon icon = MsgIcon::None;
  bool question = false;  // asked with askYesNo or askOkCancel
  bool answer = false;    // the answer given to a question
  const QWidget* owner = nullptr;
};

// While alive, messages and questions are recorded instead of shown (the
// newest recorder records when several are alive). Questions take the queued
// answers in order, then the default answer. User-interface thread only.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  const QList<RecordedMessage>& messages() const { return messages_; }
  qsizetype count() const { return messages_.size(); }
  const RecordedMessage& last() const { return messages_.back(); }
  void clear() { messages_.clear(); }

  void setDefaultAnswer(bool yes) { defaultAnswer_ = yes; }
  void queueAnswer(bool yes) { answers_.push_back(yes); }

  // Used by showMessage/askYesNo.
  static MessageRecorder* active();
  void record(RecordedMessage message);
  bool nextAnswer();

 private:
  QList<RecordedMessage> messages_;
  std::deque<bool> answers_;
  bool defaultAnswer_ = false;
  MessageRecorder* previous_ = nullptr;
};

}  // namespace platform::ui
