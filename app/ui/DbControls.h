#pragma once
// Controls of the module's windows that plain Qt widgets don't provide as
// such: data-aware edits (bound to a field by name), the drop-down and button
// kinds that the form-state routines tell apart, a read-only table model over
// a dataset and the striped row painter of the lookup grids.
#include <QAbstractTableModel>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QString>
#include <QVector>

#include "platform/db/Dataset.h"

class QTableView;

namespace app {

// The numeric mark a control carries (99: keeps its own look and is left
// alone by the form-state routines where they say so).
void setTag(QObject* control, int tag);
int tagOf(const QObject* control);

// Moves a dataset's cursor to the 1-based record `recNo` (clamped to the
// rows it holds); an empty or closed dataset is left as it is.
void moveToRecord(platform::db::Dataset& dataset, int recNo);

// Upper-cases every letter as it is typed or set (one character for one, so
// the cursor stays where it was).
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
};

// An edit bound to a field of the current record (the data-aware edit).
class DbEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit DbEdit(const QString& fieldName, QWidget* parent = nullptr);
  const QString& fieldName() const { return fieldName_; }
  void setUpperCase(bool upper);

 private:
  QString fieldName_;
};

// A drop-down list bound to a text field. Read-only keeps it enabled but
// refuses every change of its choice (keys, wheel, pop-up).
class DbComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit DbComboBox(const QString& fieldName, QWidget* parent = nullptr);
  const QString& fieldName() const { return fieldName_; }
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool isReadOnly() const { return readOnly_; }
  void showPopup() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  QString fieldName_;
  bool readOnly_ = false;
};

// The drop-down list of the third-party pack: each item has a value beside
// its text. The form-state routines leave it alone.
class RzComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  void addItemValue(const QString& text, const QString& value) { addItem(text, value); }
  QString value() const { return currentIndex() < 0 ? QString() : currentData().toString(); }
};

// The push button of the third-party pack (told apart from the standard
// button by the form-state routines).
class RzBitBtn : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;
};

// A read-only grid model over a dataset's rows. The rows are copied as texts
// when `reload` runs (the dataset's cursor ends on the first row).
class DatasetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Column {
    QString field;
    QString title;  // empty: the field name
    int width = 0;  // 0: the view's default
    bool visible = true;
  };
  explicit DatasetModel(QVector<Column> columns, QObject* parent = nullptr);
  const QVector<Column>& columns() const { return columns_; }
  // Copies the rows of an open dataset; a closed one empties the model.
  void reload(platform::db::Dataset& dataset);
  void clear();
  // Applies the columns' widths and visibility to a view showing this model.
  void applyLayout(QTableView* view) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QVector<Column> columns_;
  QVector<QVector<QString>> rows_;
  QVector<bool> numeric_;
};

// Paints grid cells on striped rows: the odd colour for record numbers 1, 3,
// 5..., the even colour for 2, 4, 6..., the highlight colour for a selected
// or focused cell; the text is always black.
class StripedRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  StripedRowDelegate(QColor odd, QColor even, QColor highlight, QObject* parent = nullptr);
  QColor background(int recNo, bool selected, bool focused) const;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QColor odd_, even_, highlight_;
};

// Read-only grid look shared by the module's data grids: whole-row
// selection, white background, the gradient title from (83, 166, 167) to
// (64, 128, 128) with white text.
void styleDataGrid(QTableView* grid, const QString& titleFont);

}  // namespace app
