#pragma once
// The drop-down month calendar of the date edits: a borderless window that
// stays on top, with a caption bar showing month and year, an up-down that
// steps the month (with Shift the year, with Ctrl ten years), a close button,
// and a grid of the day names and six weeks. One calendar serves every date
// edit; it is created on first use and lives until the program ends.
#include <QColor>
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

class QPainter;

namespace controls::dateedit {

class TEvDBDateEdit;

// The month grid: 7 columns by 7 rows of 25 x 15 pixels, the first row
// fixed, a one-pixel line under each row (175 x 111 in all). Each cell holds
// a text and a day number.
class TDateGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCols = 7, kRows = 7, kColWidth = 25, kRowHeight = 15, kLineWidth = 1;
  // The top of a row.
  static constexpr int rowTop(int row) { return row * (kRowHeight + kLineWidth); }
  explicit TDateGrid(QWidget* parent = nullptr);

  QString cell(int col, int row) const { return cells_[row][col]; }
  void setCell(int col, int row, const QString& text) { cells_[row][col] = text; }
  qint64 object(int col, int row) const { return objects_[row][col]; }
  void setObject(int col, int row, qint64 v) { objects_[row][col] = v; }
  int col() const { return col_; }
  int row() const { return row_; }
  // Moves the selection (rows 1 to 6) without reporting a click.
  void select(int col, int row);
  // The cell under a point of the grid.
  bool cellAt(const QPoint& p, int& col, int& row) const;

  std::function<void(QPainter&, int col, int row, const QRect&)> onDrawCell;

 signals:
  void clicked();
  void doubleClicked();
  void keyTyped(QChar key);
  void mousePressed(QMouseEvent* e);
  void mouseMoved(QMouseEvent* e);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // Tab and Shift+Tab move between the cells, not to another control.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  QString cells_[kRows][kCols];
  qint64 objects_[kRows][kCols] = {};
  int col_ = 0;
  int row_ = 1;
};

class TFrmDBDateEdCal : public QWidget {
  Q_OBJECT
 public:
  // The one calendar, created on first use.
  static TFrmDBDateEdCal* Instance();
  // The calendar when it exists (null before first use).
  static TFrmDBDateEdCal* Existing();

  // Places the calendar under `edit` (above it, or right-aligned, near the
  // desktop's edges), shows the edit's date, or today, and shows it.
  void ShowFor(TEvDBDateEdit* edit);

  QDate ActiveDate() const { return activeDate_; }
  void setActiveDate(const QDate& d) { activeDate_ = d; }
  TEvDBDateEdit* OwnerEdit() const { return ownerEdt_; }
  TDateGrid* StrGrid() const { return strGrid_; }
  QWidget* PanMonth() const { return panMonth_; }
  QString MonthCaption() const;

  // Fills the grid for the active date: the day names, then six weeks from
  // the Sunday on or before the first of the month.
  void FillMonth();
  // Text and background colours of a cell as it is drawn.
  void CellColors(int col, int row, QColor& text, QColor& back) const;

  void StrGridClick();
  void StrGridDblClick();
  void StrGridKeyPress(QChar key);
  // The up-down's buttons: `next` true for the next one.
  void UpDownMonthClick(bool next, Qt::KeyboardModifiers modifiers);
  void BtnCloseClick() { close(); }
  void FormActivate();
  void FormDeactivate();

  // The Portuguese names the calendar shows.
  static QString ShortDayName(int dayOfWeek);  // 1 = Sunday .. 7 = Saturday
  static QString LongMonthName(int month);     // 1..12

  static constexpr int kWidth = 179, kHeight = 131;

 protected:
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TFrmDBDateEdCal();
  void buildMonthBar();
  void buildGrid();
  void StrGridDrawCell(QPainter& p, int col, int row, const QRect& rect);
  void FormCreate();
  void PanMonthMouseDown(const QPoint& p);
  void PanMonthMouseMove(QMouseEvent* e);

  QDate activeDate_;
  bool changingCel_ = false;
  QPoint last_;
  QPointer<TEvDBDateEdit> ownerEdt_;
  QWidget* panBack_ = nullptr;
  QWidget* panMonth_ = nullptr;
  QLabel* caption_ = nullptr;
  QToolButton* prev_ = nullptr;
  QToolButton* next_ = nullptr;
  QToolButton* btnClose_ = nullptr;
  TDateGrid* strGrid_ = nullptr;
};

}  // namespace controls::dateedit
