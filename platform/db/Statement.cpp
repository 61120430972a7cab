/*
 * Wraps one prepared SQL text: the constructor prepares it and records its output columns and
 * output buffer. bind describes the input once. It works out a shape for each value and rebuilds
 * the input message and buffer only when the shapes change, then writes the values into that
 * buffer. execute, openCursor and fetch hand the engine the current input buffer and the shared
 * output buffer, checking for a stop request before each call. A statement with parameters needs a
 * bind before it runs; until then the input message is null.
 */
#include "platform/db/Statement.h"

#include <algorithm>
#include <cstring>

#include "platform/stop/StopRequests.h"
#include "platform/text/Cp1252.h"

namespace platform::db::fb {
using namespace Firebird;

Statement::Statement(const Client& client, IAttachment* att, ITransaction* tra, const QString& sql, int dialect)
    : client_(client), att_(att), tra_(tra) {
  Status st(client_);
  // The text goes to the engine as Cp1252 bytes, and the length passed is their byte count.
  const QByteArray text = platform::text::toCp1252(sql);
  stmt_ = Handle<IStatement>(client_, att_->prepare(&st, tra_, unsigned(text.size()), text.constData(),
                                                    unsigned(dialect), IStatement::PREPARE_PREFETCH_METADATA));
  const unsigned type = stmt_->getType(&st);
  isSelect_ = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
  outMeta_ = Handle<IMessageMetadata>(client_, stmt_->getOutputMetadata(&st));
  const unsigned count = outMeta_->getCount(&st);
  for (unsigned i = 0; i < count; ++i) {
    OutColumn c;
    const char* alias = outMeta_->getAlias(&st, i);
    // An empty alias falls back to the field name.
    c.name = QString::fromLatin1(alias && *alias ? alias : outMeta_->getField(&st, i));
    // Clearing bit 0 drops the nullable mark and leaves the base type.
    c.type = outMeta_->getType(&st, i) & ~1u;
    c.subType = outMeta_->getSubType(&st, i);
    c.scale = outMeta_->getScale(&st, i);
    c.length = outMeta_->getLength(&st, i);
    c.charSet = outMeta_->getCharSet(&st, i);
    c.offset = outMeta_->getOffset(&st, i);
    c.nullOffset = outMeta_->getNullOffset(&st, i);
    columns_.push_back(c);
  }
  // A statement with no output gets an empty buffer, which execute passes as a null pointer.
  outBuffer_.resize(outMeta_->getMessageLength(&st));
}

namespace {

struct ParamShape {
  unsigned type;
  unsigned length;
  int scale;
};

// The longest text a message carries: its length is a 16-bit count.
constexpr qsizetype kLongestText = 65535;

// The text's bytes without its trailing blanks: what the database checks
// against a text parameter's length (blanks past it are dropped).
qsizetype lengthWithoutTrailingBlanks(const QByteArray& bytes) {
  // Example: "ab  " gives 2, and a text of only blanks gives 0.
  qsizetype n = bytes.size();
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return n;
}

bool isText(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }

}  // namespace

// The flag makes this run once. described_ is kept because bind builds new metadata from it.
void Statement::describeInput() {
  if (inputDescribed_) return;
  Status st(client_);
  described_ = Handle<IMessageMetadata>(client_, stmt_->getInputMetadata(&st));
  const unsigned count = described_->getCount(&st);
  inParams_.clear();
  for (unsigned i = 0; i < count; ++i) {
    InParam p;
    p.type = described_->getType(&st, i) & ~1u;
    p.length = described_->getLength(&st, i);
    p.scale = described_->getScale(&st, i);
    const char* field = described_->getField(&st, i);
    // The name is used only in error messages.
    if (field && *field) p.name = QString::fromLatin1(field).trimmed();
    inParams_.push_back(p);
  }
  inputDescribed_ = true;
}

void Statement::bind(const std::vector<Value>& params) {
  describeInput();
  const size_t count = inParams_.size();
  if (count != params.size())
    throw DriverError(QStringLiteral("O comando tem %1 parâmetro(s); foram dados %2 valor(es)")
                          .arg(count).arg(params.size()), {});
  // With no parameters no input message is built, so inMeta_ stays null.
  if (count == 0) return;

  // Shapes first, with every check, so that a refused value leaves the last
  // binding as it was.
  std::vector<ParamShape> shapes;
  // Converted once, so the length check and the write below use the same bytes.
  std::vector<QByteArray> texts(count);
  shapes.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const InParam& d = inParams_[i];
    const Value& v = params[i];
    ParamShape s{d.type, d.length, d.scale};
    if (auto* text = std::get_if<QString>(&v)) {
      texts[i] = platform::text::toCp1252(*text);
      const qsizetype bytes = texts[i].size();
      // For a text parameter the limit is its declared length. For another type the engine
      // converts the text, so only the 16-bit limit applies. Example: with length 10, "abcdefghij
      // " (13 bytes) passes and an 11-byte text with no trailing blanks is refused.
      const qsizetype takes = isText(d.type) ? qsizetype(d.length) : kLongestText;
      if (bytes > kLongestText || lengthWithoutTrailingBlanks(texts[i]) > takes) {
        const QString which = d.name.isEmpty() ? QStringLiteral("Parâmetro %1").arg(i + 1)
                                               : QStringLiteral("Parâmetro %1 (%2)").arg(i + 1).arg(d.name);
        throw DriverError(QStringLiteral("%1 aceita um texto de no máximo %2 bytes; o texto dado tem %3 bytes")
                              .arg(which).arg(std::min(takes, kLongestText)).arg(bytes), {});
      }
      // A text parameter keeps its own length, so that texts of every length
      // up to it share one message.
      s = {SQL_VARYING, unsigned(std::max<qsizetype>({bytes, 1, isText(d.type) ? qsizetype(d.length) : 0})), 0};
    } else if (std::holds_alternative<std::int64_t>(v)) {
      s = {SQL_INT64, 8, 0};
    } else if (auto* dec = std::get_if<platform::text::Decimal>(&v)) {
      // The engine reads the int64 units times ten to the power -scale(), so units 1234 at scale 2
      // means 12.34.
      s = {SQL_INT64, 8, -dec->scale()};
    } else if (std::holds_alternative<QDate>(v)) {
      s = {SQL_TYPE_DATE, 4, 0};
    } else if (std::holds_alternative<QDateTime>(v)) {
      s = {SQL_TIMESTAMP, 8, 0};
    } else if (std::holds_alternative<double>(v)) {
      s = {SQL_DOUBLE, 8, 0};
    }
    // A null keeps the parameter's described shape; only its null flag is set below.
    shapes.push_back(s);
  }

  std::vector<int> key;
  key.reserve(count * 3);
  // Three ints per parameter, e.g. {SQL_VARYING, 20, 0, SQL_INT64, 8, 0}. A text of a text
  // parameter keeps the declared length, so varying text lengths do not force a rebuild.
  for (const ParamShape& s : shapes) key.insert(key.end(), {int(s.type), int(s.length), s.scale});
  Status st(client_);
  if (!inMeta_ || key != inShapes_) {
    Handle<IMetadataBuilder> builder(client_, described_->getBuilder(&st));
    for (unsigned i = 0; i < count; ++i) {
      const ParamShape& s = shapes[i];
      // Every parameter is marked nullable so that its null flag is read.
      builder->setType(&st, i, s.type | 1u);
      // Only a non-text parameter switched to varying gets character set 0; text parameters keep
      // the described one.
      if (s.type != inParams_[i].type && s.type == SQL_VARYING) builder->setCharSet(&st, i, 0);
      builder->setLength(&st, i, s.length);
      builder->setScale(&st, i, s.scale);
    }
    Handle<IMessageMetadata> meta(client_, builder->getMetadata(&st));
    // The new metadata replaces the old only once fully built, so a failure leaves the last
    // binding in place.
    std::vector<unsigned char> buffer(meta->getMessageLength(&st), 0);
    inMeta_ = std::move(meta);
    inBuffer_ = std::move(buffer);
    inShapes_ = std::move(key);
  }

  for (unsigned i = 0; i < count; ++i) {
    // Offsets come from the rebuilt message, not from the described one.
    unsigned char* data = inBuffer_.data() + inMeta_->getOffset(&st, i);
    auto* nullFlag = reinterpret_cast<short*>(inBuffer_.data() + inMeta_->getNullOffset(&st, i));
    *nullFlag = 0;
    const Value& v = params[i];
    if (std::holds_alternative<std::monostate>(v)) {
      *nullFlag = -1;
    } else if (std::holds_alternative<QString>(v)) {
      const QByteArray& bytes = texts[i];
      // Fits in 16 bits because the byte count was limited to 65535.
      const auto len = static_cast<unsigned short>(bytes.size());  // checked above
      // A varying value is a 2-byte length followed by the bytes; memcpy avoids alignment
      // assumptions.
      std::memcpy(data, &len, 2);
      std::memcpy(data + 2, bytes.constData(), size_t(bytes.size()));
    } else if (auto* n = std::get_if<std::int64_t>(&v)) {
      std::memcpy(data, n, 8);
    } else if (auto* d = std::get_if<platform::text::Decimal>(&v)) {
      const std::int64_t u = d->units();
      std::memcpy(data, &u, 8);
    } else if (auto* date = std::get_if<QDate>(&v)) {
      // An invalid date is sent as null, not refused.
      if (!date->isValid()) *nullFlag = -1;
      else {
        // kIscDateToJulian shifts the Julian day number to the engine's day count.
        const ISC_DATE x = ISC_DATE(date->toJulianDay() - kIscDateToJulian);
        std::memcpy(data, &x, 4);
      }
    } else if (auto* dt = std::get_if<QDateTime>(&v)) {
      if (!dt->isValid()) *nullFlag = -1;
      else {
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ISC_DATE(dt->date().toJulianDay() - kIscDateToJulian);
        // The engine's time counts ten-thousandths of a second: 00:00:01.500 is 1500 ms, which
        // gives 15000.
        ts.timestamp_time = ISC_TIME(dt->time().msecsSinceStartOfDay() * 10);
        std::memcpy(data, &ts, 8);
      }
    } else if (auto* f = std::get_if<double>(&v)) {
      std::memcpy(data, f, 8);
    }
  }
}

namespace {

// The engine takes a cancel that comes while no statement of the
// attachment runs as done with, and the next statement runs whole: a stop
// request (noted before its cancel is sent) that came since the last call
// ends the work here, before the statement starts.
void stopIfRequested() {
  if (platform::stop::stopRequested()) throw platform::StopRequested();
}

}  // namespace

long Statement::execute() {
  // The check comes before execution, because a cancel arriving while nothing runs would not stop
  // this statement.
  stopIfRequested();
  Status st(client_);
  // With no bind the input message and buffer are null.
  stmt_->execute(&st, tra_, inMeta_.get(), inMeta_ ? inBuffer_.data() : nullptr, outMeta_.get(),
                 outBuffer_.empty() ? nullptr : outBuffer_.data());
  return long(stmt_->getAffectedRecords(&st));
}

// The buffer passed to onRow is overwritten by the next fetch, so it is valid only during the
// call.
void Statement::fetchAll(const std::function<void(const unsigned char*)>& onRow) {
  openCursor();
  while (fetch()) onRow(outBuffer_.data());
}

void Statement::openCursor() {
  stopIfRequested();
  Status st(client_);
  // Any earlier cursor is released before the new one opens.
  cursor_.reset();
  cursor_ = Handle<IResultSet>(client_, stmt_->openCursor(&st, tra_, inMeta_.get(),
                                                          inMeta_ ? inBuffer_.data() : nullptr, outMeta_.get(), 0));
}

bool Statement::fetch() {
  // A cursor never opened, or already at its end, answers false without calling the engine.
  if (!cursor_) return false;
  stopIfRequested();
  Status st(client_);
  // A failed fetch raises here, whatever it answers.
  const int result = cursor_->fetchNext(&st, outBuffer_.data());
  if (result == IStatus::RESULT_NO_DATA) {
    cursor_->close(&st);
    // Forgetting the handle after close keeps it from being released a second time.
    cursor_.forget();  // a close releases the cursor
    return false;
  }
  if (result != IStatus::RESULT_OK)
    throw DriverError(QStringLiteral("Resposta inesperada %1 do banco de dados ao ler as linhas").arg(result), {});
  // Checked again after a row arrives, so a stop during a long fetch ends the work before the row
  // is handed over.
  stopIfRequested();
  return true;
}

QByteArray Statement::readBlob(const ISC_QUAD& id) {
  Status st(client_);
  ISC_QUAD blobId = id;
  // The id is copied because openBlob takes a non-const pointer.
  Handle<IBlob> blob(client_, att_->openBlob(&st, tra_, &blobId, 0, nullptr));
  QByteArray out;
  char buffer[32768];
  for (;;) {
    unsigned got = 0;
    const int r = blob->getSegment(&st, sizeof buffer, buffer, &got);
    // RESULT_SEGMENT marks a piece of a longer segment; its bytes are appended like a whole one,
    // and only NO_DATA ends the loop.
    if (r == IStatus::RESULT_NO_DATA) break;
    if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
      throw DriverError(QStringLiteral("Resposta inesperada %1 do banco de dados ao ler um blob").arg(r), {});
    out.append(buffer, got);
  }
  blob->close(&st);
  blob.forget();  // a close releases the blob
  return out;
}

}  // namespace platform::db::fb
