/*
 * Implements the drop-down calendar of the date edits: a grid widget whose row 0 holds day names
 * and whose rows 1 to 6 hold 42 days, inside a frameless tool window with a draggable caption bar.
 * One form is created on demand and shared; ShowFor places it beside an edit and fills the month
 * around the edit's date. Grid clicks and arrow keys move activeDate_, the up-down buttons step by
 * month, year or ten years, and a double click or Enter hands the date to the edit through its
 * data link before the form closes. Each day cell stores its Julian day, from which painting and
 * clicks recover the date.
 */
#include "controls/dateedit/DateEditCalendar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include "controls/SystemColors.h"
#include "controls/dateedit/DateText.h"
#include "controls/dateedit/DateEdit.h"

namespace controls::dateedit {
namespace {

using namespace controls::syscolor;

// The range of years that clicks and the up-down buttons may reach.
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

// 1 = Sunday .. 7 = Saturday.
int weekday(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

QDate monthStart(const QDate& d) { return QDate(d.year(), d.month(), 1); }

void setPanelColors(QWidget* panel, QLabel* caption, const QColor& back, const QColor& text) {
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, back);
  panel->setPalette(p);
  QPalette c = caption->palette();
  c.setColor(QPalette::WindowText, text);
  caption->setPalette(c);
}

// An X two pixels thick: each diagonal is drawn twice, shifted by one pixel.
QPixmap closeGlyph() {
  QPixmap px(9, 7);
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setPen(QPen(Qt::black, 1));
  for (int i = 0; i < 2; ++i) {
    p.drawLine(1 + i, 0, 6 + i, 6);
    p.drawLine(6 + i, 0, 1 + i, 6);
  }
  return px;
}

// A QPointer becomes null when the form is destroyed, so Instance then builds a new one instead of
// returning a dangling pointer.
QPointer<TFrmDBDateEdCal>& instance() {
  // Process-wide: one drop-down calendar serves every date edit of the application.
  static QPointer<TFrmDBDateEdCal> c;
  return c;
}

}  // namespace

// --- Grid -------------------------------------------------------------------------

TDateGrid::TDateGrid(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // The height stops one line width short of the row after the last, so no separating line shows
  // under the last week.
  setFixedSize(kCols * kColWidth, rowTop(kRows) - kLineWidth);
}

void TDateGrid::select(int col, int row) {
  col_ = std::clamp(col, 0, kCols - 1);
  // Row 0 holds the day names and can never be selected.
  row_ = std::clamp(row, 1, kRows - 1);
  update();
}

bool TDateGrid::cellAt(const QPoint& p, int& col, int& row) const {
  // Negative points are refused first because integer division truncates toward zero: x = -5 would
  // otherwise fall in column 0.
  if (p.x() < 0 || p.y() < 0) return false;
  col = p.x() / kColWidth;
  row = p.y() / (kRowHeight + kLineWidth);
  return col < kCols && row < kRows;
}

void TDateGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The lines: black under the fixed row, the grid's colour between weeks.
  p.fillRect(rect(), QColor(255, 255, 255));
  p.fillRect(QRect(0, rowTop(1) - kLineWidth, width(), kLineWidth), QColor(0, 0, 0));
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const QRect rect(c * kColWidth, rowTop(r), kColWidth, kRowHeight);
      // Each cell is left to onDrawCell; without one only the white background and the black line
      // show.
      if (onDrawCell) onDrawCell(p, c, r, rect);
    }
}

void TDateGrid::mousePressEvent(QMouseEvent* e) {
  // Every press is passed on first, which lets the form drag by the grid; only a left press on a
  // day row selects.
  emit mousePressed(e);
  int c, r;
  if (e->button() == Qt::LeftButton && cellAt(e->position().toPoint(), c, r) && r >= 1) {
    select(c, r);
    emit clicked();
  }
}

void TDateGrid::mouseMoveEvent(QMouseEvent* e) { emit mouseMoved(e); }

void TDateGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  int c, r;
  if (e->button() == Qt::LeftButton && cellAt(e->position().toPoint(), c, r) && r >= 1) emit doubleClicked();
}

// Arrows that would leave the day rows do nothing, while Tab and Backtab wrap: Tab from the last
// column of the last row goes to column 0 of row 1. Enter and Escape become characters 13 and 27,
// and any other key with text passes on its first character.
void TDateGrid::keyPressEvent(QKeyEvent* e) {
  int c = col_, r = row_;
  switch (e->key()) {
    case Qt::Key_Left: --c; break;
    case Qt::Key_Right: ++c; break;
    case Qt::Key_Up: --r; break;
    case Qt::Key_Down: ++r; break;
    // Tab runs through the days row by row, from the last back to the first.
    case Qt::Key_Tab:
      if (++c == kCols) c = 0, r = r + 1 == kRows ? 1 : r + 1;
      break;
    case Qt::Key_Backtab:
      if (--c < 0) c = kCols - 1, r = r - 1 < 1 ? kRows - 1 : r - 1;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit keyTyped(QChar(13)); return;
    case Qt::Key_Escape: emit keyTyped(QChar(27)); return;
    default:
      if (!e->text().isEmpty()) emit keyTyped(e->text().at(0));
      return;
  }
  if (c < 0 || c >= kCols || r < 1 || r >= kRows) return;
  select(c, r);
  emit clicked();
}

// --- Calendar form ----------------------------------------------------------------

TFrmDBDateEdCal* TFrmDBDateEdCal::Instance() {
  if (!instance()) instance() = new TFrmDBDateEdCal;
  return instance();
}

// Never creates the form: null before the first Instance call or after the form is destroyed.
TFrmDBDateEdCal* TFrmDBDateEdCal::Existing() { return instance(); }

TFrmDBDateEdCal::TFrmDBDateEdCal()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FrmDBDateEdCal"));
  setWindowTitle(QStringLiteral("..."));
  // Closing only hides the shared form, so it and the QPointer to it survive between uses.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(kWidth, kHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0, 0, 64));
  setPalette(pal);
  setAutoFillBackground(true);
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPixelSize(11);
  setFont(f);

  panBack_ = new QWidget(this);
  panBack_->setObjectName(QStringLiteral("PanBack"));
  panBack_->setGeometry(0, 0, kWidth, kHeight);
  panBack_->setAutoFillBackground(true);
  QPalette bp = panBack_->palette();
  bp.setColor(QPalette::Window, clBtnFace);
  panBack_->setPalette(bp);

  buildMonthBar();
  buildGrid();
  // Focusing the form puts keys into the grid.
  setFocusProxy(strGrid_);
  FormCreate();
}

// The caption bar: the month's name, the up-down and the close button.
void TFrmDBDateEdCal::buildMonthBar() {
  panMonth_ = new QWidget(panBack_);
  panMonth_->setObjectName(QStringLiteral("PanMonth"));
  panMonth_->setGeometry(2, 2, 175, 16);
  panMonth_->setAutoFillBackground(true);
  caption_ = new QLabel(QStringLiteral("Janeiro/2000"), panMonth_);
  caption_->setGeometry(3, 0, 122, 16);
  caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setPanelColors(panMonth_, caption_, clActiveCaption, clCaptionText);
  // Presses and moves on the caption bar reach eventFilter, which drags the window.
  panMonth_->installEventFilter(this);

  // The up-down: previous and next, side by side.
  auto arrow = [this](Qt::ArrowType a, int x) {
    auto* b = new QToolButton(panMonth_);
    b->setArrowType(a);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(x, 2, 15, 13);
    return b;
  };
  prev_ = arrow(Qt::LeftArrow, 127);
  prev_->setObjectName(QStringLiteral("UpDownMonthPrev"));
  next_ = arrow(Qt::RightArrow, 142);
  next_->setObjectName(QStringLiteral("UpDownMonthNext"));
  // The modifiers held at the click choose the step: Shift one year, Control ten years, none one
  // month.
  connect(prev_, &QToolButton::clicked, this, [this] { UpDownMonthClick(false, QApplication::keyboardModifiers()); });
  connect(next_, &QToolButton::clicked, this, [this] { UpDownMonthClick(true, QApplication::keyboardModifiers()); });
  btnClose_ = new QToolButton(panMonth_);
  btnClose_->setObjectName(QStringLiteral("BtnClose"));
  btnClose_->setFocusPolicy(Qt::NoFocus);
  btnClose_->setGeometry(159, 2, 15, 13);
  btnClose_->setIcon(closeGlyph());
  btnClose_->setIconSize(QSize(9, 7));
  connect(btnClose_, &QToolButton::clicked, this, &TFrmDBDateEdCal::BtnCloseClick);
}

// The grid of day names and six weeks of days.
void TFrmDBDateEdCal::buildGrid() {
  strGrid_ = new TDateGrid(panBack_);
  strGrid_->setObjectName(QStringLiteral("StrGrid"));
  strGrid_->move(2, 18);
  strGrid_->onDrawCell = [this](QPainter& p, int c, int r, const QRect& rect) { StrGridDrawCell(p, c, r, rect); };
  connect(strGrid_, &TDateGrid::clicked, this, &TFrmDBDateEdCal::StrGridClick);
  connect(strGrid_, &TDateGrid::doubleClicked, this, &TFrmDBDateEdCal::StrGridDblClick);
  connect(strGrid_, &TDateGrid::keyTyped, this, &TFrmDBDateEdCal::StrGridKeyPress);
  // Presses and moves on the grid also drag the form, using grid-local coordinates on both ends.
  connect(strGrid_, &TDateGrid::mousePressed, this, [this](QMouseEvent* e) { PanMonthMouseDown(e->position().toPoint()); });
  connect(strGrid_, &TDateGrid::mouseMoved, this, &TFrmDBDateEdCal::PanMonthMouseMove);
}

// A cell's text centred in the grid's default cell size, on its background.
void TFrmDBDateEdCal::StrGridDrawCell(QPainter& p, int col, int row, const QRect& rect) {
  QColor text, back;
  CellColors(col, row, text, back);
  p.fillRect(rect, back);
  p.setPen(text);
  const QString s = strGrid_->cell(col, row);
  const QFontMetrics fm(p.font());
  // Centred in the fixed cell size: the left edge by the text's advance, the baseline at top +
  // (height - font height) / 2 + ascent.
  p.drawText(rect.left() + (TDateGrid::kColWidth - fm.horizontalAdvance(s)) / 2,
             rect.top() + (TDateGrid::kRowHeight - fm.height()) / 2 + fm.ascent(), s);
}

QString TFrmDBDateEdCal::ShortDayName(int dayOfWeek) {
  static const char* const kNames[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "s\u00e1b"};
  // (n - 1 + 7) % 7 maps 1..7 to indexes 0..6, Sunday first as weekday() counts; 0 wraps to the
  // last name and 8 to the first.
  return QString::fromUtf8(kNames[(dayOfWeek - 1 + 7) % 7]);
}

QString TFrmDBDateEdCal::LongMonthName(int month) {
  static const char* const kNames[12] = {"janeiro", "fevereiro", "mar\u00e7o", "abril",   "maio",     "junho",
                                         "julho",   "agosto",    "setembro",   "outubro", "novembro", "dezembro"};
  return QString::fromUtf8(kNames[(month - 1 + 12) % 12]);
}

void TFrmDBDateEdCal::FormCreate() {
  changingCel_ = false;
  // Columns 0..6 get weekdays 1..7, so column 0 is Sunday, the column FillMonth starts each week
  // in.
  for (int c = 0; c < 7; ++c) strGrid_->setCell(c, 0, ShortDayName(c + 1));
}

void TFrmDBDateEdCal::ShowFor(TEvDBDateEdit* edit) {
  const QPoint p = edit->mapToGlobal(QPoint(0, 0));
  // Without a screen a 1024 x 768 desktop is assumed; the form is right-aligned with the edit when
  // it would pass the right edge, and shown above the edit when it would pass the bottom.
  const QRect desktop = edit->screen() ? edit->screen()->virtualGeometry() : QRect(0, 0, 1024, 768);
  int left = desktop.width() < p.x() + kWidth ? p.x() + edit->width() - width() - 2 : p.x() - 2;
  int top = desktop.height() < p.y() + kHeight ? p.y() - height() - 2 : p.y() + edit->height() - 3;
  move(left, top);
  ownerEdt_ = edit;
  // An empty edit opens the calendar on today.
  activeDate_ = edit->DateEmpty() ? today() : edit->DateValue();
  FillMonth();
  show();
  raise();
  activateWindow();
  strGrid_->setFocus();
}

QString TFrmDBDateEdCal::MonthCaption() const { return caption_->text(); }

void TFrmDBDateEdCal::FillMonth() {
  const QDate f = monthStart(activeDate_);
  // A 1st on Wednesday has dayOfWeek 3 and weekday 4, so s is three days earlier; a 1st on Sunday
  // has weekday 1 and starts the first row itself.
  const qint64 s = f.toJulianDay() - weekday(f) + 1;  // the Sunday on or before the 1st
  for (int i = 0; i < 42; ++i) {
    const QDate d = QDate::fromJulianDay(s + i);
    strGrid_->setCell(i % 7, i / 7 + 1, QString::number(d.day()));
    strGrid_->setObject(i % 7, i / 7 + 1, s + i);
  }
  QString caption = LongMonthName(activeDate_.month()) + QLatin1Char('/') +
                    QStringLiteral("%1").arg(activeDate_.year(), 4, 10, QLatin1Char('0'));
  if (!caption.isEmpty() && caption[0] >= QLatin1Char('a') && caption[0] <= QLatin1Char('z'))
    caption[0] = caption[0].toUpper();
  caption_->setText(caption);
  changingCel_ = true;
  // Days since the first shown Sunday give the cell: the 17th of a month starting on Wednesday is
  // 19 days in, column 5, row 3.
  const qint64 d = activeDate_.toJulianDay() - s;
  strGrid_->select(int(d % 7), int(d / 7) + 1);
  changingCel_ = false;
  strGrid_->update();
}

void TFrmDBDateEdCal::CellColors(int col, int row, QColor& text, QColor& back) const {
  if (row == 0) {
    text = clActiveCaption;
    back = clBtnFace;
    return;
  }
  if (col == strGrid_->col() && row == strGrid_->row()) {
    text = clCaptionText;
    back = clActiveCaption;
  } else {
    text = clWindowText;
    back = clWindow;
  }
  // Days of the previous and next month keep grey text even when selected.
  if (QDate::fromJulianDay(strGrid_->object(col, row)).month() != activeDate_.month()) text = clGrayText;
}

void TFrmDBDateEdCal::StrGridClick() {
  if (changingCel_) return;
  const QDate d = QDate::fromJulianDay(strGrid_->object(strGrid_->col(), strGrid_->row()));
  // A date outside years 1 to 9999 is refused and FillMonth reselects activeDate_.
  if (d.year() < kMinYear || d.year() > kMaxYear) {
    FillMonth();  // no date outside the years 1 to 9999: the selection goes back
    return;
  }
  const int before = activeDate_.month();
  activeDate_ = d;
  // The grid is refilled only when a grey day of a neighbouring month is chosen.
  if (d.month() != before) FillMonth();
}

void TFrmDBDateEdCal::StrGridDblClick() {
  // The edit that showed the calendar may be gone (its window closed).
  if (TEvDBDateEdit* edit = ownerEdt_) {
    // The record is put into edit state before the date is handed over.
    edit->DataLink().Edit();
    edit->window()->activateWindow();
    edit->setFocus(Qt::OtherFocusReason);
    edit->PickDate(activeDate_);
  }
  close();
}

void TFrmDBDateEdCal::StrGridKeyPress(QChar key) {
  if (key == QChar(27))
    close();
  else if (key == QChar(13))
    StrGridDblClick();
}

// Shift steps a year, Control ten years, and otherwise the month rolls into the next or previous
// year.
void TFrmDBDateEdCal::UpDownMonthClick(bool next, Qt::KeyboardModifiers modifiers) {
  int y = activeDate_.year(), m = activeDate_.month(), d = activeDate_.day();
  const int step = next ? 1 : -1;
  if (modifiers & Qt::ShiftModifier) {
    y += step;
  } else if (modifiers & Qt::ControlModifier) {
    y += 10 * step;
  } else {
    m += step;
    if (m == 13) {
      m = 1;
      ++y;
    } else if (m == 0) {
      m = 12;
      --y;
    }
    // The first and last months of the calendar's years are its ends.
    if (y < kMinYear) y = kMinYear, m = 1;
    if (y > kMaxYear) y = kMaxYear, m = 12;
  }
  y = std::clamp(y, kMinYear, kMaxYear);
  // The day is cut to the target month's length so that QDate receives a valid date.
  d = std::min(d, DaysOfMonth(m, y));
  activeDate_ = QDate(y, m, d);
  FillMonth();
}

void TFrmDBDateEdCal::FormActivate() { setPanelColors(panMonth_, caption_, QColor(43, 68, 83), QColor(255, 255, 255)); }

void TFrmDBDateEdCal::FormDeactivate() {
  setPanelColors(panMonth_, caption_, clInactiveCaption, clInactiveCaptionText);
  // Losing activation closes the form unless its edit still exists and has AutoHideCalendar off.
  if (!ownerEdt_ || ownerEdt_->AutoHideCalendar()) close();
}

void TFrmDBDateEdCal::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::ActivationChange) return;
  // Deactivation is handled only while the form is visible, so a form that is already hidden does
  // not run it.
  if (isActiveWindow())
    FormActivate();
  else if (isVisible())
    FormDeactivate();
}

bool TFrmDBDateEdCal::eventFilter(QObject* watched, QEvent* e) {
  if (watched == panMonth_) {
    if (e->type() == QEvent::MouseButtonPress)
      PanMonthMouseDown(static_cast<QMouseEvent*>(e)->position().toPoint());
    else if (e->type() == QEvent::MouseMove)
      PanMonthMouseMove(static_cast<QMouseEvent*>(e));
  }
  // The events are only watched, never consumed.
  return QWidget::eventFilter(watched, e);
}

void TFrmDBDateEdCal::PanMonthMouseDown(const QPoint& p) { last_ = p; }

void TFrmDBDateEdCal::PanMonthMouseMove(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QPoint p = e->position().toPoint();
  // The form moves with the cursor, so the local position returns to the press point after each
  // move, and last_ never needs updating.
  move(pos() + (p - last_));
}

}  // namespace controls::dateedit
