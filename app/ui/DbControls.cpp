/*
 * Bound controls and grids over platform::db datasets, built on Qt widgets and models. DbEdit and
 * DbComboBox take their field name as object name, so window code can find them by field, and the
 * combo ignores popups, keys and the wheel while read-only. DatasetModel copies a dataset's rows
 * as strings when reloaded and leaves the dataset on its first record; the grid shows that copy
 * until the next reload. StripedRowDelegate and styleDataGrid give the grid its look, and the
 * delegate counts rows from 1, as moveToRecord does.
 */
#include "app/ui/DbControls.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTableView>
#include <QVariant>
#include <QWheelEvent>


namespace app {

namespace {
// A control never given a tag reads 0, since an unset property converts to 0.
const char* const kTagProperty = "Tag";
}  // namespace

void setTag(QObject* control, int tag) { control->setProperty(kTagProperty, tag); }

int tagOf(const QObject* control) { return control->property(kTagProperty).toInt(); }

// Clamps the number into 1..recordCount before moving: on 5 records, 0 goes to 1 and 9 goes to 5.
// An inactive or empty dataset is left where it is. The move walks from the first record, so its
// cost grows with the number.
void moveToRecord(platform::db::Dataset& dataset, int recNo) {
  if (!dataset.active() || dataset.recordCount() == 0) return;
  if (recNo > dataset.recordCount()) recNo = dataset.recordCount();
  if (recNo < 1) recNo = 1;
  // Past the end, the dataset is moved again from the first record even when its number already
  // matches.
  if (dataset.recNo() == recNo && !dataset.eof()) return;
  dataset.first();
  while (dataset.recNo() < recNo) dataset.next();
}

// ---------------------------------------------------------------------------

QValidator::State UpperCaseValidator::validate(QString& input, int&) const {
  // The text is upper-cased in place and always accepted, so typing is never refused.
  fixup(input);
  return Acceptable;
}

void UpperCaseValidator::fixup(QString& input) const {
  for (QChar& c : input) c = c.toUpper();
}

// The field name also becomes the object name, which is how findChild reaches the edit by its
// field.
DbEdit::DbEdit(const QString& fieldName, QWidget* parent) : QLineEdit(parent), fieldName_(fieldName) {
  setObjectName(fieldName);
}

void DbEdit::setUpperCase(bool upper) {
  if (upper) {
    // The validator is parented to the edit.
    setValidator(new UpperCaseValidator(this));
  } else {
    // Whatever validator is set is deleted here, even one not made by setUpperCase.
    delete validator();
    setValidator(nullptr);
  }
}

DbComboBox::DbComboBox(const QString& fieldName, QWidget* parent) : QComboBox(parent), fieldName_(fieldName) {
  setObjectName(fieldName);
}

void DbComboBox::showPopup() {
  if (!readOnly_) QComboBox::showPopup();
}

void DbComboBox::keyPressEvent(QKeyEvent* e) {
  if (readOnly_) {
    // Tab and the keys the window handles still travel on.
    e->ignore();
    return;
  }
  QComboBox::keyPressEvent(e);
}

void DbComboBox::wheelEvent(QWheelEvent* e) {
  // An ignored wheel event goes on to the parent, so a scrolling area around the combo still
  // scrolls.
  if (readOnly_) {
    e->ignore();
    return;
  }
  QComboBox::wheelEvent(e);
}

// ---------------------------------------------------------------------------

DatasetModel::DatasetModel(QVector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), numeric_(columns_.size(), false) {}

// A field the dataset lacks gives empty cells and is not treated as numeric. An inactive dataset
// leaves the model empty.
void DatasetModel::reload(platform::db::Dataset& dataset) {
  beginResetModel();
  rows_.clear();
  if (dataset.active()) {
    QVector<platform::db::Field*> fields;
    for (int c = 0; c < columns_.size(); ++c) {
      platform::db::Field* f = dataset.findField(columns_[c].field);
      fields.push_back(f);
      numeric_[c] = f && (f->type() == platform::db::FieldType::Integer || f->type() == platform::db::FieldType::Decimal ||
                          f->type() == platform::db::FieldType::Float);
    }
    for (dataset.first(); !dataset.eof(); dataset.next()) {
      QVector<QString> row;
      row.reserve(fields.size());
      for (platform::db::Field* f : fields) row.push_back(f ? f->asString() : QString());
      rows_.push_back(row);
    }
    // The read loop ends at eof; this puts the dataset back on its first record.
    dataset.first();
  }
  endResetModel();
}

void DatasetModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void DatasetModel::applyLayout(QTableView* view) const {
  for (int c = 0; c < columns_.size(); ++c) {
    view->setColumnHidden(c, !columns_[c].visible);
    // A width of 0 or less keeps the view's own width.
    if (columns_[c].width > 0) view->setColumnWidth(c, columns_[c].width);
  }
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int DatasetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size()) return {};
  // Cells come from the copy made at reload, so later dataset changes stay unseen until the next
  // reload.
  if (role == Qt::DisplayRole) return rows_[index.row()][index.column()];
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignVCenter | (numeric_[index.column()] ? Qt::AlignRight : Qt::AlignLeft));
  return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
    return columns_[section].title.isEmpty() ? columns_[section].field : columns_[section].title;
  return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------------------

StripedRowDelegate::StripedRowDelegate(QColor odd, QColor even, QColor highlight, QObject* parent)
    : QStyledItemDelegate(parent), odd_(odd), even_(even), highlight_(highlight) {}

QColor StripedRowDelegate::background(int recNo, bool selected, bool focused) const {
  // Highlight wins over the stripes; otherwise record 1, 3, 5... take the odd colour.
  if (selected || focused) return highlight_;
  return recNo % 2 != 0 ? odd_ : even_;
}

void StripedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  // Row 0 is record 1, so the first row is drawn in the odd colour.
  const QColor bg = background(index.row() + 1, opt.state & QStyle::State_Selected, opt.state & QStyle::State_HasFocus);
  painter->fillRect(opt.rect, bg);
  // The cell is drawn as an unselected one on the chosen background, in black.
  opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  opt.backgroundBrush = bg;
  opt.palette.setColor(QPalette::Text, Qt::black);
  opt.palette.setColor(QPalette::HighlightedText, Qt::black);
  const QWidget* widget = option.widget;
  // Without a widget the base delegate paints the prepared option.
  QStyle* style = widget ? widget->style() : nullptr;
  if (style)
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  else
    QStyledItemDelegate::paint(painter, opt, index);
}

void styleDataGrid(QTableView* grid, const QString& titleFont) {
  // The grid is read-only and selects one whole row at a time; titleFont fills the %1 in the
  // header's font-family.
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->setVisible(false);
  grid->setStyleSheet(QStringLiteral(
                          "QTableView { background-color: white; }"
                          "QHeaderView::section { color: white; font-family: \"%1\"; padding: 2px 4px;"
                          " border: 1px solid rgb(51, 98, 115);"
                          " background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                          " stop:0 rgb(83, 166, 167), stop:1 rgb(64, 128, 128)); }"
                          "QTableCornerButton::section { background-color: rgb(51, 98, 115); }")
                          .arg(titleFont));
}

}  // namespace app
