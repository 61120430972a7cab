#include "platform/db/Dataset.h"

#include <sys/mman.h>

#include <QTime>
#include <cstring>
#include <deque>
#include <limits>
#include <new>

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Formats.h"

namespace platform::db {
using namespace Firebird;

// Rows are kept as they came, packed: per column one null byte, then for
// text and blobs a 32-bit length and the bytes, for the rest the raw value.
// They go into blocks of memory of a fixed size, one after the other (a row
// never spans two blocks): the rows read never move, and reading more rows
// never needs room for all of them twice.
struct Dataset::Impl {
  static constexpr std::size_t kBlock = std::size_t(1) << 20;
  // A block's memory is mapped for it alone, so that freeing it gives it
  // back to the system at once (a forward-only reader frees the blocks it
  // has passed while the next query is read).
  struct Unmap {
    std::size_t size;
    void operator()(char* p) const noexcept {
      if (p) ::munmap(p, size);
    }
  };
  struct Block {
    std::unique_ptr<char, Unmap> bytes{nullptr, Unmap{0}};
    std::size_t size = 0;
  };
  static Block newBlock(std::size_t size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    Block b;
    b.bytes = std::unique_ptr<char, Unmap>(static_cast<char*>(p), Unmap{size});
    b.size = size;
    return b;
  }

  std::vector<fb::OutColumn> columns;
  std::deque<Field> fields;
  std::vector<Block> blocks;
  std::size_t lastUsed = 0;   // bytes taken in the last block
  std::vector<const char*> rowStart;
  std::vector<char> row;      // the row being packed
  int pos = 0;
  bool eof = true;
  // Decoded layout of the current row: start and length per column,
  // start nullptr for NULL.
  std::vector<std::pair<const char*, std::size_t>> current;

  // A query being read in portions (Dataset::startReading).
  struct Reading {
    fb::Handle<Firebird::ITransaction> own;  // when no transaction was open; declared first: goes last
    std::unique_ptr<fb::Statement> stmt;
    unsigned long attachment = 0;
  };
  std::unique_ptr<Reading> reading;
  // Blocks of rows gone, kept for the next rows (Dataset::release lets them go).
  std::vector<Block> spare;
  std::size_t blockBytes = 0;  // the memory of `blocks`
  // Forward only (Dataset::setForwardOnly): the blocks before `passed` are
  // freed, their rows passed.
  bool forwardOnly = false;
  std::size_t passed = 0;

  // Empties the rows, keeping the blocks of the usual size for the next ones.
  void clearRows() {
    for (auto& b : blocks)
      if (b.size == kBlock && b.bytes) spare.push_back(std::move(b));
    blocks.clear();
    blockBytes = 0;
    passed = 0;
    lastUsed = 0;
    rowStart.clear();
    current.clear();
    pos = 0;
    eof = true;
  }

  void appendRow() {
    const std::size_t n = row.size();
    if (blocks.empty() || blocks.back().size - lastUsed < n) {
      Block b;
      if (n <= kBlock && !spare.empty()) {
        b = std::move(spare.back());
        spare.pop_back();
      } else {
        b = newBlock(std::max(kBlock, n));
      }
      blockBytes += b.size;
      blocks.push_back(std::move(b));
      lastUsed = 0;
    }
    char* at = blocks.back().bytes.get() + lastUsed;
    if (n > 0) std::memcpy(at, row.data(), n);
    lastUsed += n;
    rowStart.push_back(at);
  }

  // Frees the blocks wholly before the current row.
  void freePassed() {
    const char* at = rowStart[std::size_t(pos)];
    while (passed < blocks.size()) {
      Block& b = blocks[passed];
      if (at >= b.bytes.get() && at < b.bytes.get() + b.size) return;
      blockBytes -= b.size;
      b.bytes.reset();
      ++passed;
    }
  }

  void locate() {
    current.assign(columns.size(), {nullptr, 0});
    if (rowStart.empty()) return;
    const char* p = rowStart[std::size_t(pos)];
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const bool isNull = *p++ != 0;
      if (isNull) continue;
      const auto& c = columns[i];
      if (c.type == SQL_TEXT || c.type == SQL_VARYING || c.type == SQL_BLOB) {
        std::uint32_t len;
        std::memcpy(&len, p, 4);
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

Dataset::~Dataset() { close(); }

void Dataset::setCommandText(const QString& sql) { commandText_ = sql; }

void Dataset::requireActive() const {
  if (!active_) {
    const QString msg = QStringLiteral("Cannot perform this operation on a closed dataset");
    throw DatasetError(name_.isEmpty() ? msg : name_ + QStringLiteral(": ") + msg);
  }
}

void Dataset::open() {
  if (active_) return;
  startReading();
  readSome(std::numeric_limits<std::size_t>::max());
}

void Dataset::startReading() {
  if (active_ || impl_->reading) close();
  if (commandText_.trimmed().isEmpty()) {
    const QString msg = QStringLiteral("No SQL statement available");
    throw DatasetError(name_.isEmpty() ? msg : name_ + QStringLiteral(": ") + msg);
  }
  const auto held = connection_.hold();
  connection_.open();
  Connection::Impl& ci = connection_.impl();
  Impl& im = *impl_;
  im.columns.clear();
  im.fields.clear();
  auto r = std::make_unique<Impl::Reading>();
  try {
    // In the open transaction, or in one of its own that commits once the
    // last row is in (rolled back on a failure, or when the reading is left).
    if (!ci.tra) r->own = ci.startTra();
    ITransaction* t = ci.tra ? ci.tra.get() : r->own.get();
    r->stmt = std::make_unique<fb::Statement>(*ci.client, ci.att.get(), t, commandText_, ci.dialect);
    r->stmt->bind(params_);
    im.columns = r->stmt->columns();
    if (r->stmt->isSelect()) {
      r->stmt->openCursor();
    } else {
      r->stmt->execute();
      r->stmt.reset();
      if (r->own) ci.commitTra(r->own);
    }
  } catch (...) {
    ci.noteFailure();
    im.columns.clear();
    throw;  // `r` goes: its own transaction rolls back
  }
  r->attachment = ci.attachments;
  im.reading = std::move(r);
  if (!im.reading->stmt) finishReading();
}

bool Dataset::readSome(std::size_t bytes) {
  if (active_) return true;
  Impl& im = *impl_;
  if (!im.reading) requireActive();  // raises: nothing is being read
  const auto held = connection_.hold();
  Connection::Impl& ci = connection_.impl();
  try {
    // The cursor lives on the attachment it was opened on.
    if (!ci.att || ci.attachments != im.reading->attachment)
      throw DriverError(QStringLiteral("A conexão com o banco de dados foi perdida"), {});
    fb::Statement& stmt = *im.reading->stmt;
    while (im.blockBytes < bytes || im.blocks.empty()) {
      if (!stmt.fetch()) {
        if (im.reading->own) ci.commitTra(im.reading->own);
        finishReading();
        return true;
      }
      const unsigned char* buf = stmt.row();
      std::vector<char>& row = im.row;
      row.clear();
      auto appendBytes = [&](const char* p, std::uint32_t len) {
        const char* l = reinterpret_cast<const char*>(&len);
        row.insert(row.end(), l, l + 4);
        row.insert(row.end(), p, p + len);
      };
      for (const auto& c : im.columns) {
        short nullFlag;
        std::memcpy(&nullFlag, buf + c.nullOffset, 2);
        row.push_back(nullFlag ? 1 : 0);
        if (nullFlag) continue;
        const char* p = reinterpret_cast<const char*>(buf + c.offset);
        if (c.type == SQL_TEXT) {
          appendBytes(p, c.length);
        } else if (c.type == SQL_VARYING) {
          std::uint16_t len;
          std::memcpy(&len, p, 2);
          appendBytes(p + 2, len);
        } else if (c.type == SQL_BLOB) {
          ISC_QUAD id;
          std::memcpy(&id, p, sizeof id);
          const QByteArray blob = stmt.readBlob(id);
          appendBytes(blob.constData(), std::uint32_t(blob.size()));
        } else {
          row.insert(row.end(), p, p + c.length);
        }
      }
      im.appendRow();
    }
    return false;
  } catch (...) {
    ci.noteFailure();
    im.reading.reset();  // its own transaction rolls back
    im.clearRows();
    throw;
  }
}

void Dataset::finishReading() {
  Impl& im = *impl_;
  im.reading.reset();
  makeFields();
  active_ = true;
  first();
}

void Dataset::makeFields() {
  Impl& im = *impl_;
  im.fields.clear();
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
}

struct Dataset::HandedRows::Impl {
  std::vector<fb::OutColumn> columns;
  std::vector<Dataset::Impl::Block> blocks;
  std::vector<const char*> rowStart;
  std::size_t bytes = 0;
};

Dataset::HandedRows::HandedRows() : impl_(std::make_unique<Impl>()) {}
Dataset::HandedRows::~HandedRows() = default;
Dataset::HandedRows::HandedRows(HandedRows&&) noexcept = default;
Dataset::HandedRows& Dataset::HandedRows::operator=(HandedRows&&) noexcept = default;
int Dataset::HandedRows::rows() const { return int(impl_->rowStart.size()); }
std::size_t Dataset::HandedRows::bytes() const { return impl_->bytes; }

Dataset::HandedRows Dataset::handOver() {
  Impl& im = *impl_;
  HandedRows out;
  HandedRows::Impl& h = *out.impl_;
  h.columns = im.columns;
  // While the reading goes on, the last block is still being filled: it
  // stays, with its rows (the last ones read: a row never spans two blocks).
  const std::size_t blocks = im.reading && !im.blocks.empty() ? im.blocks.size() - 1 : im.blocks.size();
  std::size_t rows = im.rowStart.size();
  if (blocks < im.blocks.size()) {
    const char* kept = im.blocks.back().bytes.get();
    const char* keptEnd = kept + im.blocks.back().size;
    while (rows > 0 && im.rowStart[rows - 1] >= kept && im.rowStart[rows - 1] < keptEnd) --rows;
  }
  for (std::size_t b = 0; b < blocks; ++b) {
    h.bytes += im.blocks[b].size;
    h.blocks.push_back(std::move(im.blocks[b]));
  }
  im.blocks.erase(im.blocks.begin(), im.blocks.begin() + std::ptrdiff_t(blocks));
  im.blockBytes -= h.bytes;
  h.rowStart.assign(im.rowStart.begin(), im.rowStart.begin() + std::ptrdiff_t(rows));
  im.rowStart.erase(im.rowStart.begin(), im.rowStart.begin() + std::ptrdiff_t(rows));
  if (im.blocks.empty()) im.lastUsed = 0;
  im.pos = 0;
  im.eof = im.rowStart.empty();
  im.current.clear();
  return out;
}

void Dataset::takeOver(HandedRows rows, bool firstOfQuery) {
  Impl& im = *impl_;
  HandedRows::Impl& h = *rows.impl_;
  if (firstOfQuery || !active_) {
    im.blocks.clear();  // freed, not kept for rows this dataset never reads itself
    im.blockBytes = 0;
    close();
    im.columns = std::move(h.columns);
    makeFields();
  }
  // The rows before are gone: their memory goes back now.
  im.blocks = std::move(h.blocks);
  im.blockBytes = h.bytes;
  im.rowStart = std::move(h.rowStart);
  im.lastUsed = 0;
  im.passed = 0;
  active_ = true;
  first();
}

std::size_t Dataset::rowBytes() const { return impl_->blockBytes; }

void Dataset::close() {
  active_ = false;
  Impl& im = *impl_;
  if (im.reading) {
    // A reading left under way closes its cursor on the connection.
    const auto held = connection_.hold();
    im.reading.reset();
  }
  im.clearRows();
  im.columns.clear();
  im.fields.clear();
}

void Dataset::release() {
  close();
  impl_->spare.clear();
  impl_->spare.shrink_to_fit();
  impl_->rowStart.shrink_to_fit();
  impl_->row.shrink_to_fit();
}

void Dataset::setForwardOnly(bool on) { impl_->forwardOnly = on; }

void Dataset::first() {
  requireActive();
  if (impl_->passed > 0) {
    const QString msg = QStringLiteral("Não é possível voltar à primeira linha de uma leitura que só avança");
    throw DatasetError(name_.isEmpty() ? msg : name_ + QStringLiteral(": ") + msg);
  }
  impl_->pos = 0;
  impl_->eof = impl_->rowStart.empty();
  impl_->locate();
}

void Dataset::next() {
  requireActive();
  if (impl_->pos + 1 < int(impl_->rowStart.size())) {
    ++impl_->pos;
    if (impl_->forwardOnly) impl_->freePassed();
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
  const auto& [p, len] = im.current[std::size_t(index)];
  return {&im.columns[std::size_t(index)], p, len};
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
