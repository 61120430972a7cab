/*
 * An in-memory table of named fields and rows, in which each cell keeps both its value and its
 * display text. A packet is filled either from values given by hand, where textOf derives the text
 * from the value's type, or by FromDataset, which copies every record of a dataset and takes each
 * cell's text from the field itself. Lookups by name ignore letter case. Any index out of range
 * raises DatasetError.
 */
#include "pcasp/DataPacket.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "platform/Errors.h"
#include "platform/db/Dataset.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Decimal.h"
#include "platform/text/Formats.h"

namespace pcasp {

using platform::db::DatasetError;
using platform::db::Field;
using platform::db::FieldType;
using platform::text::Decimal;

namespace {

// The text of a value given to a packet by hand, as a field of its kind
// would show it.
QString textOf(const QVariant& v) {
  if (v.isNull()) return QString();
  // A Decimal is a custom type, so it is checked by meta type before the switch on type ids.
  if (v.metaType() == QMetaType::fromType<Decimal>())
    return v.value<Decimal>().toText(QLatin1Char(','));
  switch (v.metaType().id()) {
    case QMetaType::QByteArray: return platform::text::fromCp1252(v.toByteArray());
    case QMetaType::QDate: return platform::text::formatDate(v.toDate());
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      const QString date = platform::text::formatDate(dt.date());
      // A timestamp at exactly midnight shows only its date; otherwise the time is appended after
      // a space.
      return dt.time() == QTime(0, 0) ? date : date + dt.toString(QStringLiteral(" HH:mm:ss"));
    }
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    // Up to 15 significant digits, with a comma as the decimal point: 2.5 becomes "2,5".
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default: return v.toString();
  }
}

QVariant valueOf(const Field& f) {
  if (f.isNull()) return QVariant();
  switch (f.type()) {
    case FieldType::Text: return f.asString();
    // All integer fields are widened to qint64, whatever their stored size.
    case FieldType::Integer: return QVariant::fromValue(qint64(f.asInteger()));
    case FieldType::Decimal: return QVariant::fromValue(f.asDecimal());
    case FieldType::Float: return f.asFloat();
    case FieldType::Date: return f.asDate();
    // A time field is read through its date-time, and only the time part is kept.
    case FieldType::Time: return f.asDateTime().time();
    case FieldType::Timestamp: return f.asDateTime();
    case FieldType::Blob: return f.asBytes();
    case FieldType::Boolean: return f.asInteger() != 0;
  }
  // Reached only for a type value that the switch does not list; the field's own text becomes the
  // value.
  return f.asString();
}

}  // namespace

DataPacket::DataPacket(QStringList Fields, const std::vector<std::vector<QVariant>>& Rows)
    : fields_(std::move(Fields)) {
  rows_.reserve(Rows.size());
  for (const auto& row : Rows) {
    // Every row must hold exactly one value per field name; a mismatch throws, and no packet is
    // built.
    if (int(row.size()) != FieldCount())
      throw DatasetError(QStringLiteral("Uma linha de %1 valor(es) para %2 campo(s)").arg(row.size()).arg(FieldCount()));
    std::vector<Cell> cells;
    cells.reserve(row.size());
    for (const QVariant& v : row) cells.push_back(Cell{v, textOf(v)});
    rows_.push_back(std::move(cells));
  }
}

std::shared_ptr<const DataPacket> DataPacket::FromDataset(platform::db::Dataset& Source) {
  auto packet = std::make_shared<DataPacket>();
  const int n = Source.fieldCount();
  for (int i = 0; i < n; ++i) packet->fields_ << Source.field(i).name();
  packet->rows_.reserve(std::size_t(Source.recordCount()));
  // Walks the dataset from its first record, so its cursor ends at eof and any earlier position is
  // lost.
  for (Source.first(); !Source.eof(); Source.next()) {
    std::vector<Cell> cells;
    cells.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
      const Field& f = Source.field(i);
      QVariant v = valueOf(f);
      // The text comes from the field rather than from textOf, so it is the dataset's own
      // rendering of the value.
      QString text = f.asString();
      cells.push_back(Cell{std::move(v), std::move(text)});
    }
    packet->rows_.push_back(std::move(cells));
  }
  return packet;
}

const QString& DataPacket::FieldName(int Index) const {
  if (Index < 0 || Index >= FieldCount())
    throw DatasetError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return fields_[Index];
}

int DataPacket::FindField(const QString& Name) const {
  for (int i = 0; i < FieldCount(); ++i)
    if (fields_[i].compare(Name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int DataPacket::FieldIndex(const QString& Name) const {
  const int i = FindField(Name);
  if (i < 0) throw DatasetError(QStringLiteral("Field '%1' not found").arg(Name));
  return i;
}

const DataPacket::Cell& DataPacket::cell(int Row, int Field) const {
  // The row is checked before the field, so a call where both are out of range reports the row.
  if (Row < 0 || Row >= RecordCount())
    throw DatasetError(QStringLiteral("Linha %1 fora dos limites (%2 linha(s))").arg(Row).arg(RecordCount()));
  if (Field < 0 || Field >= FieldCount())
    throw DatasetError(QStringLiteral("List index out of bounds (%1)").arg(Field));
  return rows_[std::size_t(Row)][std::size_t(Field)];
}

// The reference points into the packet and stays valid only while the packet lives.
const QVariant& DataPacket::Value(int Row, int Field) const { return cell(Row, Field).value; }

const QString& DataPacket::AsString(int Row, int Field) const { return cell(Row, Field).text; }

}  // namespace pcasp
