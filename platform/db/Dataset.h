#pragma once
// A client dataset: set the command text and parameters, open, and read the
// rows with first/next/eof. Opening fetches every row into memory (compactly,
// undecoded) and releases the cursor, as a client dataset with its provider
// does; fields decode on access. CHAR values are kept untrimmed. The memory
// that held the rows is kept for the next opening, until the dataset goes
// (or release()).
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/db/Value.h"
#include "platform/text/Decimal.h"

namespace platform::db {

class Connection;
class Dataset;

enum class FieldType { Text, Integer, Decimal, Float, Date, Time, Timestamp, Blob, Boolean };

class Field {
 public:
  const QString& name() const { return name_; }
  FieldType type() const { return type_; }
  int size() const { return size_; }  // characters of a text column
  int scale() const { return scale_; }

  bool isNull() const;
  // Text as a dataset field shows it: numbers with the decimal comma, dates
  // "DD/MM/YYYY"; NULL reads as "".
  QString asString() const;
  // The stored bytes of a text or blob value, undecoded; NULL reads as empty.
  QByteArray asBytes() const;
  // NULL reads as 0; text that is not a whole number raises ConversionError.
  std::int64_t asInteger() const;
  // NULL reads as 0 (at the column's scale).
  platform::text::Decimal asDecimal() const;
  double asFloat() const;
  // NULL reads as an invalid date.
  QDate asDate() const;
  QDateTime asDateTime() const;

 private:
  friend class Dataset;
  friend struct DatasetImpl;
  Field(const Dataset* owner, int index) : owner_(owner), index_(index) {}
  const Dataset* owner_;
  int index_;
  QString name_;
  FieldType type_ = FieldType::Text;
  int size_ = 0;
  int scale_ = 0;
  int sqlType_ = 0;
  int subType_ = 0;
  int length_ = 0;
};

class Dataset {
 public:
  explicit Dataset(Connection& connection, QString name = QString());
  ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  const QString& name() const { return name_; }
  Connection& connection() { return connection_; }

  void setCommandText(const QString& sql);
  const QString& commandText() const { return commandText_; }
  // Values for the '?' markers, in order.
  void setParams(std::vector<Value> params) { params_ = std::move(params); }
  std::vector<Value>& params() { return params_; }

  void open();  // connects the connection when needed
  void close();
  // close(), and the memory of the rows goes too.
  void release();

  // Opening in portions, for a reader that keeps only a bounded share of a
  // query's rows ahead of their use: startReading() runs the query (as
  // open() does), readSome() fetches its rows until the memory they take
  // reaches `bytes` (at least one row) or the last one is in, and answers
  // true then: the dataset is open, as open() leaves it. The connection is
  // held by each call alone: between two, others may use it, and the
  // query's cursor stays open (in the open transaction, or in one of its
  // own that commits with the last row). A failure, or close(), ends the
  // reading.
  void startReading();
  bool readSome(std::size_t bytes);
  // The memory the rows read take.
  std::size_t rowBytes() const;

  // Handing a query's rows over while it is read, from the thread that
  // reads them to one that goes through them. handOver(), between two
  // readSome() (or once the last row is in), moves out of this dataset the
  // rows read so far, but those of the block of memory still being filled
  // while the reading goes on; takeOver(), on another dataset, makes them
  // its rows, from the first, in place of those it had (whose memory goes
  // now). A query's first rows handed over carry its fields: taken over
  // with `firstOfQuery`, they replace the dataset's fields; later ones keep
  // them. Each dataset is used by one thread at a time.
  class HandedRows {
   public:
    HandedRows();
    ~HandedRows();
    HandedRows(HandedRows&&) noexcept;
    HandedRows& operator=(HandedRows&&) noexcept;
    int rows() const;
    std::size_t bytes() const;  // the memory they take

   private:
    friend class Dataset;
    struct Impl;
    std::unique_ptr<Impl> impl_;
  };
  HandedRows handOver();
  void takeOver(HandedRows rows, bool firstOfQuery);
  bool active() const { return active_; }

  // Forward only: the rows next() has passed are freed as it goes (a block
  // of them at a time), for a reader that takes every row once, in order;
  // the memory held is then that of the rows still ahead. first() raises
  // DatasetError once rows were freed. Kept across openings.
  void setForwardOnly(bool on);

  void first();
  void next();
  bool eof() const;
  bool bof() const;
  int recordCount() const;
  int recNo() const;  // 1-based; 0 when empty

  int fieldCount() const;
  Field& field(int index);
  // Case-insensitive; raises DatasetError "<name>: Field 'X' not found".
  Field& fieldByName(const QString& name);
  Field* findField(const QString& name);

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  void requireActive() const;
  void finishReading();
  void makeFields();
  Connection& connection_;
  QString name_;
  QString commandText_;
  std::vector<Value> params_;
  bool active_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::db
