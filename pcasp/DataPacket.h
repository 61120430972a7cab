#pragma once
// The rows of one query, detached from its connection: the field names in
// query order and, per row, one typed value per field. The engine's data
// access answers with it; the engine reads it by field name or position.
//
// Values: text columns as QString, whole numbers as qint64, NUMERIC columns
// as platform::text::Decimal, floating point as double, DATE as QDate,
// TIMESTAMP as QDateTime, TIME as QTime, BOOLEAN as bool, blobs as their
// stored bytes (QByteArray); NULL as an invalid QVariant.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace platform::db {
class Dataset;
}

namespace pcasp {

class DataPacket {
 public:
  DataPacket() = default;
  // A packet of the given fields and rows (each row one value per field);
  // the text of each value is derived from it (see AsString).
  DataPacket(QStringList Fields, const std::vector<std::vector<QVariant>>& Rows);

  // Every row of an open dataset, from its first row on (the dataset is
  // left on its last row).
  static std::shared_ptr<const DataPacket> FromDataset(platform::db::Dataset& Source);

  int FieldCount() const { return int(fields_.size()); }
  const QString& FieldName(int Index) const;
  // Position of a field, the name compared without regard to case; -1 when
  // there is none.
  int FindField(const QString& Name) const;
  // Position of a field; raises platform::db::DatasetError
  // "Field 'X' not found" when there is none.
  int FieldIndex(const QString& Name) const;

  int RecordCount() const { return int(rows_.size()); }
  bool IsEmpty() const { return rows_.empty(); }

  // Row and field positions start at 0; out of range raises
  // platform::db::DatasetError.
  const QVariant& Value(int Row, int Field) const;
  const QVariant& Value(int Row, const QString& Field) const { return Value(Row, FieldIndex(Field)); }
  bool IsNull(int Row, int Field) const { return Value(Row, Field).isNull(); }
  // The value as a dataset field shows it as text (numbers with the decimal
  // comma, dates "DD/MM/YYYY", blobs decoded from Windows-1252); NULL reads
  // as "".
  const QString& AsString(int Row, int Field) const;
  const QString& AsString(int Row, const QString& Field) const { return AsString(Row, FieldIndex(Field)); }

 private:
  struct Cell {
    QVariant value;
    QString text;
  };
  const Cell& cell(int Row, int Field) const;
  QStringList fields_;
  std::vector<std::vector<Cell>> rows_;
};

}  // namespace pcasp
