#include "platform/db/Dataset.h"

#include <QTime>
#include <cstring>
#include <deque>

#include "platform/Errors.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Formats.h"

namespace platform::db {
using namespace Firebird;

// Rows are kept as they came, packed: per column one null byte, then for
// text and blobs a 32-bit length and the bytes, for the rest the raw value.
struct Dataset::Impl {
  std::vector<fb::OutColumn> columns;
  std::deque<Field> fields;
  std::vector<char> data;
  std::vector<std::size_t> rowStart;
  int pos = 0;
  bool eof = true;
  // Decoded layout of the current row: offset and length per column,
  // length npos for NULL.
  std::vector<std::pair<std::size_t, std::size_t>> current;
  static constexpr std::size_t npos = std::size_t(-1);

  void locate() {
    current.assign(columns.size(), {0, npos});
    if (rowStart.empty()) return;
    std::size_t p = rowStart[std::size_t(pos)];
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const bool isNull = data[p++] != 0;
      if (isNull) continue;
      const auto& c = columns[i];
      if (c.type == SQL_TEXT || c.type == SQL_VARYING || c.type == SQL_BLOB) {
        std::uint32_t len;
        std::memcpy(&len, &data[p], 4);
        p += 4;
        current[i] = {p, len};
        p += len;
      } else {
        current[i] = {p, c.length};
        p += c.length;
      }
    }
  }
};

namespace {

FieldType fieldTypeOf(const fb::OutColumn& c) {
  switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING: return FieldType::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return c.scale < 0 ? FieldType::Decimal : FieldType::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldType::Float;
    case SQL_TYPE_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: return FieldType::Time;
    case SQL_TIMESTAMP: return FieldType::Timestamp;
    case SQL_BLOB: return FieldType::Blob;
    case SQL_BOOLEAN: return FieldType::Boolean;
    default: return FieldType::Text;
  }
}

std::int64_t readInt(const fb::OutColumn& c, const char* p) {
  switch (c.type) {
    case SQL_SHORT: { std::int16_t v; std::memcpy(&v, p, 2); return v; }
    case SQL_LONG: { std::int32_t v; std::memcpy(&v, p, 4); return v; }
    default: { std::int64_t v; std::memcpy(&v, p, 8); return v; }
  }
}

double readFloat(const fb::OutColumn& c, const char* p) {
  if (c.type == SQL_FLOAT) { float v; std::memcpy(&v, p, 4); return v; }
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

QDate dateOf(ISC_DATE d) { return QDate::fromJulianDay(qint64(d) + fb::kIscDateToJulian); }
QTime timeOf(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }

}  // namespace

Dataset::Dataset(Connection& connection, QString name)
    : connection_(connection), name_(std::move(name)), impl_(std::make_unique<Impl>()) {}

Dataset::~Dataset() = default;

void Dataset::setCommandText(const QString& sql) { commandText_ = sql; }

void Dataset::requireActive() const {
  if (!active_) {
    const QString msg = QStringLiteral("Cannot perform this operation on a closed dataset");
    throw DatasetError(name_.isEmpty() ? msg : name_ + QStringLiteral(": ") + msg);
  }
}

void Dataset::open() {
  if (active_) return;
  if (commandText_.trimmed().isEmpty()) {
    const QString msg = QStringLiteral("No SQL statement available");
    throw DatasetError(name_.isEmpty() ? msg : name_ + QStringLiteral(": ") + msg);
  }
  const auto held = connection_.hold();
  connection_.open();
  Connection::Impl& ci = connection_.impl();
  auto fresh = std::make_unique<Impl>();
  Impl& im = *fresh;
  // The memory of the rows read before serves again: a dataset opened query
  // after query grows it once, not once per query.
  im.data = std::move(impl_->data);
  im.rowStart = std::move(impl_->rowStart);
  im.data.clear();
  im.rowStart.clear();
  ci.inTransaction([&](ITransaction* t) {
    fb::Statement stmt(*ci.client, ci.att.get(), t, commandText_, ci.dialect);
    stmt.bind(params_);
    im.columns = stmt.columns();
    if (!stmt.isSelect()) {
      stmt.execute();
      return;
    }
    std::vector<std::size_t> blobColumns;
    for (std::size_t i = 0; i < im.columns.size(); ++i)
      if (im.columns[i].type == SQL_BLOB) blobColumns.push_back(i);
    stmt.fetchAll([&](const unsigned char* buf) {
      im.rowStart.push_back(im.data.size());
      for (const auto& c : im.columns) {
        short nullFlag;
        std::memcpy(&nullFlag, buf + c.nullOffset, 2);
        im.data.push_back(nullFlag ? 1 : 0);
        if (nullFlag) continue;
        const char* p = reinterpret_cast<const char*>(buf + c.offset);
        auto appendBytes = [&](const char* bytes, std::uint32_t len) {
          const char* l = reinterpret_cast<const char*>(&len);
          im.data.insert(im.data.end(), l, l + 4);
          im.data.insert(im.data.end(), bytes, bytes + len);
        };
        if (c.type == SQL_TEXT) {
          appendBytes(p, c.length);
        } else if (c.type == SQL_VARYING) {
          std::uint16_t len;
          std::memcpy(&len, p, 2);
          appendBytes(p + 2, len);
        } else if (c.type == SQL_BLOB) {
          ISC_QUAD id;
          std::memcpy(&id, p, sizeof id);
          const QByteArray bytes = stmt.readBlob(id);
          appendBytes(bytes.constData(), std::uint32_t(bytes.size()));
        } else {
          im.data.insert(im.data.end(), p, p + c.length);
        }
      }
    });
  });
  for (std::size_t i = 0; i < im.columns.size(); ++i) {
    Field f(this, int(i));
    const auto& c = im.columns[i];
    f.name_ = c.name;
    f.type_ = fieldTypeOf(c);
    f.sqlType_ = int(c.type);
    f.subType_ = c.subType;
    f.scale_ = -c.scale;
    f.length_ = int(c.length);
    f.size_ = c.type == SQL_VARYING || c.type == SQL_TEXT ? int(c.length) : 0;
    im.fields.push_back(f);
  }
  impl_ = std::move(fresh);
  active_ = true;
  first();
}

void Dataset::close() {
  active_ = false;
  auto closed = std::make_unique<Impl>();
  closed->data = std::move(impl_->data);
  closed->rowStart = std::move(impl_->rowStart);
  closed->data.clear();
  closed->rowStart.clear();
  impl_ = std::move(closed);
}

void Dataset::first() {
  requireActive();
  impl_->pos = 0;
  impl_->eof = impl_->rowStart.empty();
  impl_->locate();
}

void Dataset::next() {
  requireActive();
  if (impl_->pos + 1 < int(impl_->rowStart.size())) {
    ++impl_->pos;
    impl_->locate();
  } else {
    impl_->eof = true;
  }
}

bool Dataset::eof() const {
  requireActive();
  return impl_->eof;
}

bool Dataset::bof() const {
  requireActive();
  return impl_->pos == 0;
}

int Dataset::recordCount() const {
  requireActive();
  return int(impl_->rowStart.size());
}

int Dataset::recNo() const {
  requireActive();
  return impl_->rowStart.empty() ? 0 : impl_->pos + 1;
}

int Dataset::fieldCount() const { return int(impl_->fields.size()); }

Field& Dataset::field(int index) {
  requireActive();
  if (index < 0 || index >= fieldCount()) {
    const QString msg = QStringLiteral("List index out of bounds (%1)").arg(index);
    throw DatasetError(msg);
  }
  return impl_->fields[std::size_t(index)];
}

Field* Dataset::findField(const QString& name) {
  for (auto& f : impl_->fields)
    if (f.name().compare(name, Qt::CaseInsensitive) == 0) return &f;
  return nullptr;
}

Field& Dataset::fieldByName(const QString& name) {
  if (Field* f = findField(name)) return *f;
  const QString msg = QStringLiteral("Field '%1' not found").arg(name);
  throw DatasetError(name_.isEmpty() ? msg : name_ + QStringLiteral(": ") + msg);
}

// ---- Field ---------------------------------------------------------------

namespace {
struct Raw {
  const fb::OutColumn* column;
  const char* p;  // nullptr for NULL
  std::size_t len;
};
}  // namespace

static Raw rawOf(const Dataset* ds, int index) {
  const auto& im = ds->impl();
  const auto& [off, len] = im.current[std::size_t(index)];
  if (len == Dataset::Impl::npos) return {&im.columns[std::size_t(index)], nullptr, 0};
  return {&im.columns[std::size_t(index)], im.data.data() + off, len};
}

bool Field::isNull() const { return rawOf(owner_, index_).p == nullptr; }

QString Field::asString() const {
  const Raw r = rawOf(owner_, index_);
  if (!r.p) return QString();
  switch (type_) {
    case FieldType::Text:
    case FieldType::Blob: return platform::text::fromCp1252(std::string_view(r.p, r.len));
    case FieldType::Integer: return QString::number(readInt(*r.column, r.p));
    case FieldType::Decimal: return asDecimal().toText(QLatin1Char(','));
    case FieldType::Float: {
      QString s = QString::number(readFloat(*r.column, r.p), 'g', 15);
      return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    case FieldType::Date: return platform::text::formatDate(asDate());
    case FieldType::Time: {
      ISC_TIME t;
      std::memcpy(&t, r.p, 4);
      return timeOf(t).toString(QStringLiteral("HH:mm:ss"));
    }
    case FieldType::Timestamp: {
      const QDateTime dt = asDateTime();
      const QString date = platform::text::formatDate(dt.date());
      if (dt.time() == QTime(0, 0)) return date;
      return date + dt.toString(QStringLiteral(" HH:mm:ss"));
    }
    case FieldType::Boolean: return *r.p ? QStringLiteral("True") : QStringLiteral("False");
  }
  return QString();
}

QByteArray Field::asBytes() const {
  const Raw r = rawOf(owner_, index_);
  if (!r.p) return QByteArray();
  if (type_ == FieldType::Text || type_ == FieldType::Blob) return QByteArray(r.p, qsizetype(r.len));
  return platform::text::toCp1252(asString());
}

std::int64_t Field::asInteger() const {
  const Raw r = rawOf(owner_, index_);
  if (!r.p) return 0;
  switch (type_) {
    case FieldType::Integer: return readInt(*r.column, r.p);
    case FieldType::Decimal: return asDecimal().rescaled(0).units();
    case FieldType::Float: return std::int64_t(std::llround(readFloat(*r.column, r.p)));
    case FieldType::Boolean: return *r.p ? 1 : 0;
    default: {
      const QString s = asString().trimmed();
      bool ok = false;
      const qlonglong v = s.toLongLong(&ok);
      if (!ok) throw platform::ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(s));
      return v;
    }
  }
}

platform::text::Decimal Field::asDecimal() const {
  using platform::text::Decimal;
  const Raw r = rawOf(owner_, index_);
  if (!r.p) return Decimal(0, scale_ > 0 ? scale_ : 0);
  switch (type_) {
    case FieldType::Integer:
    case FieldType::Decimal: return Decimal(readInt(*r.column, r.p), scale_ > 0 ? scale_ : 0);
    case FieldType::Float: {
      // Dialect-1 money: the double's 15 significant digits are the value.
      // A value beyond what 64 bits of units hold at 4 places (or not a
      // number) is a conversion failure, never a zero.
      const QString s = QString::number(readFloat(*r.column, r.p), 'f', 4);
      const auto d = Decimal::parse(s);
      if (!d) throw platform::ConversionError(QStringLiteral("'%1' is not a valid BCD value").arg(s));
      return d->rescaled(4);
    }
    default: {
      const QString s = asString();
      const auto d = Decimal::parse(s);
      if (!d) throw platform::ConversionError(QStringLiteral("'%1' is not a valid BCD value").arg(s));
      return *d;
    }
  }
}

double Field::asFloat() const {
  const Raw r = rawOf(owner_, index_);
  if (!r.p) return 0.0;
  switch (type_) {
    case FieldType::Float: return readFloat(*r.column, r.p);
    case FieldType::Integer: return double(readInt(*r.column, r.p));
    case FieldType::Decimal: return asDecimal().toFixed(scale_, QLatin1Char('.')).toDouble();
    default: {
      bool ok = false;
      QString s = asString().trimmed();
      const double v = s.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
      if (!ok) throw platform::ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(asString()));
      return v;
    }
  }
}

// A date column is read straight into a date: going through a date-time (and
// its time zone) costs more than the rest of a row's reading.
QDate Field::asDate() const {
  if (type_ != FieldType::Date) return asDateTime().date();
  const Raw r = rawOf(owner_, index_);
  if (!r.p) return QDate();
  ISC_DATE d;
  std::memcpy(&d, r.p, 4);
  return dateOf(d);
}

QDateTime Field::asDateTime() const {
  const Raw r = rawOf(owner_, index_);
  if (!r.p) return QDateTime();
  switch (type_) {
    case FieldType::Date: {
      ISC_DATE d;
      std::memcpy(&d, r.p, 4);
      return QDateTime(dateOf(d), QTime(0, 0));
    }
    case FieldType::Timestamp: {
      ISC_TIMESTAMP ts;
      std::memcpy(&ts, r.p, 8);
      return QDateTime(dateOf(ts.timestamp_date), timeOf(ts.timestamp_time));
    }
    case FieldType::Text: {
      const QString s = asString().trimmed();
      const QDate d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
      if (!d.isValid()) throw platform::ConversionError(QStringLiteral("'%1' is not a valid date").arg(s));
      return QDateTime(d, QTime(0, 0));
    }
    default: throw platform::ConversionError(QStringLiteral("Field '%1' is not a date").arg(name_));
  }
}

}  // namespace platform::db
