#pragma once
// The data-aware date edit: a masked edit bound to a date field of a data
// source. The user types day, month and year; missing parts are completed
// (the century from today, an optional pivot for two-digit years, and with
// AssumeDefault an empty or impossible part from today), the date is checked
// (month lengths, leap years) before it is written to the field, and a small
// button at the right, or the key C, drops down the month calendar.
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <functional>

#include "controls/dateedit/DataSource.h"
#include "controls/dateedit/DateText.h"

namespace controls::dateedit {

// The calendar button: a speed button with a raised double frame while up.
class TEvBtnDBDateEdit : public QToolButton {
  Q_OBJECT
 public:
  explicit TEvBtnDBDateEdit(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// The bitmap "DBDATEED_CALEN": a 26 x 13 strip of two calendar glyphs, the
// normal one and the disabled one.
QPixmap calendarGlyph();

class TEvDBDateEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEvDBDateEdit(QWidget* parent = nullptr);
  ~TEvDBDateEdit() override;

  // An incomplete or impossible date is completed from today instead of
  // being refused.
  bool AssumeDefault() const { return assumeDefault_; }
  void setAssumeDefault(bool v) { assumeDefault_ = v; }
  // The calendar closes when another window is activated.
  bool AutoHideCalendar() const { return autoHideCalendar_; }
  void setAutoHideCalendar(bool v) { autoHideCalendar_ = v; }
  // The mask's blank character; a null character is ignored.
  QChar BaseChar() const { return baseChar_; }
  void setBaseChar(QChar c);
  // Four-digit years (else two).
  bool Century() const { return rules_.century; }
  void setCentury(bool v);
  // Two-digit-year pivot (0..99; 0: none): a typed year above it belongs to
  // the previous century.
  int OverCentury() const { return rules_.overCentury; }
  void setOverCentury(int v);
  QString DataField() const { return dataLink_.FieldName(); }
  void setDataField(const QString& name) { dataLink_.setFieldName(name); }
  TDataSource* DataSource() const { return dataLink_.DataSource(); }
  void setDataSource(TDataSource* source);
  bool EnabledBtn() const;
  void setEnabledBtn(bool v);
  const QPixmap& Glyph() const { return glyph_; }
  // A null pixmap reloads the calendar glyph.
  void setGlyph(const QPixmap& glyph);
  QString HintBtn() const { return hintBtn_; }
  void setHintBtn(const QString& hint);
  bool ReadOnly() const { return dataLink_.ReadOnly(); }
  void setReadOnly(bool v) { dataLink_.setReadOnly(v); }
  bool ShowButton() const { return showButton_; }
  void setShowButton(bool v);
  // Replaces the calendar on a button click.
  void setOnBtnClick(std::function<void(QObject*)> handler) { onBtnClick_ = std::move(handler); }
  // Replaces the beep on a refused date.
  void setOnDateError(std::function<void(QObject*)> handler) { onDateError_ = std::move(handler); }

  // The typed date completed; no date (invalid QDate) when blank or not valid.
  QDate DateValue() const;
  bool DateEmpty() const { return !DateValue().isValid(); }
  platform::db::Field* Field() const { return dataLink_.field(); }
  TFieldDataLink& DataLink() { return dataLink_; }
  const DateRules& Rules() const { return rules_; }
  QString DateFormatText() const;

  // Drops the calendar down under the edit (only while the record is being
  // edited, or when the data source edits by itself).
  void ShowCalendar();
  // A date picked in the calendar: shown as the edit's text, whole selected.
  void PickDate(const QDate& date);

  TEvBtnDBDateEdit* Button() const { return button_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void FieldChanged();
  void EditStateChanged();
  void WriteField();
  void SetHasFocus(bool v);
  void SignalDateError();
  // The width of the border around the edit's client area.
  int BorderWidth() const;
  void PlaceButton();
  void ReserveButtonArea();
  void ButtonClicked();
  void SyncButton();
  void GlyphUpdated();
  void takeFocusBack();

  DateRules rules_;
  bool assumeDefault_ = true;
  bool autoHideCalendar_ = true;
  QChar baseChar_ = QLatin1Char('_');
  TEvBtnDBDateEdit* button_ = nullptr;
  TFieldDataLink dataLink_;
  bool focused_ = false;
  bool loading_ = false;
  bool selectOnPress_ = false;  // the focus came with a click not yet seen
  bool firstPress_ = false;     // the button is down after the first click
  QPoint pressPos_;
  QPixmap glyph_;
  QString hintBtn_;
  bool showButton_ = false;
  QWidget* winBack_ = nullptr;
  std::function<void(QObject*)> onBtnClick_;
  std::function<void(QObject*)> onDateError_;
};

}  // namespace controls::dateedit
