#include "controls/dateedit/EDBDate.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include "controls/dateedit/DBDateEdCal.h"
#include "controls/style/EXPStyle.h"
#include "platform/Errors.h"

namespace controls::dateedit {

// --- Glyph --------------------------------------------------------------------

QPixmap calendarGlyph() {
  // One 13 x 13 cell: a calendar page with a dark red band over a grid of days.
  static const char* const kCell[13] = {
      ".............", ".rrrrrrrrrrr.", ".rr.rrrrr.rr.", ".............", ".www.www.www.",
      ".www.www.www.", ".............", ".www.www.www.", ".www.www.www.", ".............",
      ".www.www.www.", ".www.www.www.", ".............",
  };
  QImage img(26, 13, QImage::Format_ARGB32);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) {
      const char c = kCell[y][x];
      const QColor normal = c == '.' ? QColor(0, 0, 0) : c == 'r' ? QColor(160, 0, 0) : QColor(255, 255, 255);
      const QColor disabled = c == '.' ? QColor(128, 128, 128) : c == 'r' ? QColor(192, 192, 192) : QColor(255, 255, 255);
      img.setPixelColor(x, y, normal);
      img.setPixelColor(13 + x, y, disabled);
    }
  return QPixmap::fromImage(img);
}

// --- Button -------------------------------------------------------------------

TEvBtnDBDateEdit::TEvBtnDBDateEdit(QWidget* parent) : QToolButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TEvBtnDBDateEdit::paintEvent(QPaintEvent* e) {
  QToolButton::paintEvent(e);
  // Under the restyled look the style paints the button whole.
  if (auto* xp = qobject_cast<controls::style::TEvXPStyle*>(style()); xp && xp->restyles(this)) return;
  if (isDown() || !isEnabled() || isChecked()) return;
  QPainter p(this);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  const QPalette& pal = palette();
  auto frame = [&p](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
  };
  frame(r, pal.color(QPalette::Button), pal.color(QPalette::Shadow));
  frame(r.adjusted(1, 1, -1, -1), pal.color(QPalette::Light), pal.color(QPalette::Dark));
}

// --- Edit ---------------------------------------------------------------------

TEvDBDateEdit::TEvDBDateEdit(QWidget* parent) : QLineEdit(parent) {
  QLineEdit::setReadOnly(true);  // editable only while the record is edited
  dataLink_.OnDataChange = [this] { FieldChanged(); };
  dataLink_.OnEditingChange = [this] { EditStateChanged(); };
  dataLink_.OnUpdateData = [this] { WriteField(); };

  winBack_ = new QWidget(this);
  winBack_->setCursor(Qt::ArrowCursor);
  button_ = new TEvBtnDBDateEdit(winBack_);
  connect(button_, &QToolButton::clicked, this, [this] { ButtonClicked(); });
  glyph_ = calendarGlyph();
  GlyphUpdated();
  PlaceButton();

  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!loading_) dataLink_.Modified();
  });
  FieldChanged();
}

TEvDBDateEdit::~TEvDBDateEdit() {
  dataLink_.OnDataChange = nullptr;
  dataLink_.OnEditingChange = nullptr;
  dataLink_.OnUpdateData = nullptr;
  dataLink_.setDataSource(nullptr);
}

void TEvDBDateEdit::setDataSource(TDataSource* source) { dataLink_.setDataSource(source); }

void TEvDBDateEdit::setBaseChar(QChar c) {
  if (c.isNull()) return;
  baseChar_ = c;
  FieldChanged();
}

void TEvDBDateEdit::setCentury(bool v) {
  rules_.century = v;
  FieldChanged();
}

void TEvDBDateEdit::setOverCentury(int v) { rules_.overCentury = std::clamp(v, 0, 99); }

bool TEvDBDateEdit::EnabledBtn() const { return button_ && button_->isEnabled(); }

void TEvDBDateEdit::setEnabledBtn(bool v) {
  button_->setEnabled(v);
  // While a field is linked the button stays on: switched off, it comes back
  // on at the next pass of the event loop.
  if (!v && dataLink_.field())
    QMetaObject::invokeMethod(this, [this] { SyncButton(); }, Qt::QueuedConnection);
}

// The button works exactly while a field is linked.
void TEvDBDateEdit::SyncButton() { button_->setEnabled(dataLink_.field() != nullptr); }

void TEvDBDateEdit::setGlyph(const QPixmap& glyph) {
  glyph_ = glyph.isNull() ? calendarGlyph() : glyph;
  GlyphUpdated();
}

void TEvDBDateEdit::setHintBtn(const QString& hint) {
  if (hint == hintBtn_) return;
  hintBtn_ = hint;
  button_->setToolTip(hint);
}

void TEvDBDateEdit::setShowButton(bool v) {
  showButton_ = v;
  PlaceButton();
  ReserveButtonArea();
  update();
}

QString TEvDBDateEdit::DateFormatText() const { return controls::dateedit::DateFormatText(rules_); }

QDate TEvDBDateEdit::DateValue() const {
  const QString c = CompleteDate(text(), rules_);
  if (!IsValidDate(c) || IsBlankDate(c)) return QDate();
  return TextToDate(c);
}

// The button's image: one glyph, or a strip of up to four square cells (the
// first for the normal state, the second for the disabled one).
void TEvDBDateEdit::GlyphUpdated() {
  int count = 1;
  if (!glyph_.isNull() && glyph_.height() > 0 && glyph_.width() % glyph_.height() == 0 &&
      glyph_.width() / glyph_.height() <= 4)
    count = glyph_.width() / glyph_.height();
  QIcon icon;
  if (!glyph_.isNull()) {
    const int w = glyph_.width() / count;
    icon.addPixmap(glyph_.copy(0, 0, w, glyph_.height()), QIcon::Normal);
    if (count > 1) icon.addPixmap(glyph_.copy(w, 0, w, glyph_.height()), QIcon::Disabled);
    button_->setIconSize(QSize(w, glyph_.height()));
  }
  button_->setIcon(icon);
}

int TEvDBDateEdit::BorderWidth() const {
  if (!hasFrame()) return 0;
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  return std::max(0, style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this));
}

// The button in the client area, inside the border.
void TEvDBDateEdit::PlaceButton() {
  const int bw = BorderWidth();
  const int cw = width() - 2 * bw;
  const int ch = height() - 2 * bw;
  if (showButton_) {
    winBack_->setGeometry(bw + cw - ch - 1, bw, ch + 1, ch);
    button_->setGeometry(1, 0, ch, ch);
    winBack_->show();
  } else {
    winBack_->setGeometry(0, 0, 0, 0);
    button_->setGeometry(0, 0, 0, 0);
    winBack_->hide();
  }
}

// Sets the margins only when they change: setting them asks for a repaint.
void TEvDBDateEdit::ReserveButtonArea() {
  const int b = showButton_ ? button_->width() : 0;
  const QMargins margens(0, 0, showButton_ ? b + 2 : 0, 0);
  if (textMargins() != margens) setTextMargins(margens);
}

void TEvDBDateEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  PlaceButton();
  ReserveButtonArea();
}

void TEvDBDateEdit::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  if (e->type() == QEvent::StyleChange) {
    PlaceButton();
    ReserveButtonArea();
  }
}

void TEvDBDateEdit::ButtonClicked() {
  if (onBtnClick_)
    onBtnClick_(this);
  else
    ShowCalendar();
}

void TEvDBDateEdit::ShowCalendar() {
  TDataSource* ds = DataSource();
  if (!ds || (!ds->AutoEdit() && !ds->editing())) return;
  TFrmDBDateEdCal::Instance()->ShowFor(this);
}

void TEvDBDateEdit::PickDate(const QDate& date) {
  SetHasFocus(true);  // the field is read back now, not after the pick
  setText(DateToEditText(DateFormatText(), date, rules_));
  selectAll();
}

// --- Data link ------------------------------------------------------------------

void TEvDBDateEdit::FieldChanged() {
  loading_ = true;
  if (platform::db::Field* f = dataLink_.field()) {
    Q_UNUSED(f);
    setInputMask(BuildEditMask(rules_, baseChar_));
    const platform::db::Value v = dataLink_.DataSource()->fieldValue(dataLink_.FieldName());
    QDate d;
    if (auto* date = std::get_if<QDate>(&v)) d = *date;
    else if (auto* ts = std::get_if<QDateTime>(&v)) d = ts->date();
    setText(d.isValid() ? DateToEditText(DateFormatText(), d, rules_) : QString());
  } else {
    setInputMask(QString());
    setText(QString());
  }
  setCursorPosition(0);  // typing starts at the day
  loading_ = false;
  SyncButton();
  if (focused_ && !dataLink_.editing()) selectAll();
}

void TEvDBDateEdit::EditStateChanged() { QLineEdit::setReadOnly(!dataLink_.editing()); }

// The field takes the typed date as a date value; a blank text empties it.
void TEvDBDateEdit::WriteField() {
  const QString c = CompleteDate(text(), rules_);
  TDataSource* ds = dataLink_.DataSource();
  if (IsBlankDate(c)) {
    ds->setFieldValue(dataLink_.FieldName(), platform::db::null());
    return;
  }
  if (!IsValidDate(c) && !assumeDefault_) {
    SignalDateError();
    throw platform::Abort();
  }
  const QDate d = FillDefaultsDate(c);
  platform::db::Field* f = dataLink_.field();
  if (f && f->type() == platform::db::FieldType::Timestamp)
    ds->setFieldValue(dataLink_.FieldName(), QDateTime(d, QTime(0, 0)));
  else
    ds->setFieldValue(dataLink_.FieldName(), d);
}

void TEvDBDateEdit::SetHasFocus(bool v) {
  if (focused_ == v) return;
  focused_ = v;
  dataLink_.Reset();
}

void TEvDBDateEdit::SignalDateError() {
  if (onDateError_)
    onDateError_(this);
  else
    QApplication::beep();
  selectAll();
  takeFocusBack();
}

void TEvDBDateEdit::takeFocusBack() {
  // Not from inside the focus change that is under way.
  QTimer::singleShot(0, this, [this] {
    setFocus(Qt::OtherFocusReason);
    selectAll();
  });
}

// --- Keys, focus, mouse ---------------------------------------------------------

void TEvDBDateEdit::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    e->ignore();  // the window gets the key as well
    return;
  }
  if (key == Qt::Key_Escape) {
    dataLink_.Reset();
    selectAll();
    e->ignore();
    return;
  }
  const QString t = e->text();
  if ((t == QLatin1String("C") || t == QLatin1String("c")) && EnabledBtn()) {
    ButtonClicked();
    e->accept();
    return;
  }
  if (t == QLatin1String(".")) {
    // The point stands for the date separator.
    QKeyEvent sep(e->type(), Qt::Key_Slash, e->modifiers(), QString(rules_.separator));
    keyPressEvent(&sep);
    e->setAccepted(sep.isAccepted());
    return;
  }
  const bool changes = (t.size() == 1 && (t[0].isDigit() || t[0] == rules_.separator)) || key == Qt::Key_Backspace ||
                       key == Qt::Key_Delete || (key == Qt::Key_Insert && (e->modifiers() & Qt::ShiftModifier)) ||
                       e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
  // The text may change only when the record can be edited.
  if (changes) dataLink_.Edit();
  QLineEdit::keyPressEvent(e);
}

void TEvDBDateEdit::focusInEvent(QFocusEvent* e) {
  // A click gives the focus before the edit sees the press: the press then
  // selects the whole date.
  selectOnPress_ = e->reason() == Qt::MouseFocusReason;
  SetHasFocus(true);
  QLineEdit::focusInEvent(e);
  selectAll();
  update();
}

void TEvDBDateEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Another window taking the activation (the calendar among them) is not a
  // leaving of the edit.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
  const QString c = CompleteDate(text(), rules_);
  if (IsValidDate(c) || IsBlankDate(c)) {
    if (!IsBlankDate(c)) setText(FillDefaults(c, rules_));
  } else if (assumeDefault_) {
    setText(FillDefaults(c, rules_));
  } else {
    SignalDateError();
    return;
  }
  try {
    dataLink_.UpdateRecord();
  } catch (...) {
    selectAll();
    takeFocusBack();
    throw;
  }
  SetHasFocus(false);
}

void TEvDBDateEdit::mousePressEvent(QMouseEvent* e) {
  const bool primeiro = selectOnPress_ || !hasFocus();
  selectOnPress_ = false;
  firstPress_ = primeiro;
  pressPos_ = e->position().toPoint();
  QLineEdit::mousePressEvent(e);
  if (primeiro) selectAll();  // the first click takes the whole date
}

void TEvDBDateEdit::mouseMoveEvent(QMouseEvent* e) {
  // The first click's selection is not undone by a small move of the mouse
  // while its button is down; a drag beyond it selects as usual.
  if (firstPress_ && (e->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
    return;
  firstPress_ = false;
  QLineEdit::mouseMoveEvent(e);
}

// Paints only: the margins and the button are set where they change.
void TEvDBDateEdit::paintEvent(QPaintEvent* e) {
  if (hasFocus() || TextToDate(CompleteDate(text(), rules_)).isValid()) {
    QLineEdit::paintEvent(e);
    return;
  }
  // Not focused and no date: the frame without the mask's blanks.
  QPainter p(this);
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
}

}  // namespace controls::dateedit
