#include "platform/db/Statement.h"

#include <cstring>

#include "platform/db/Connection.h"
#include "platform/text/Cp1252.h"

namespace platform::db::fb {
using namespace Firebird;

Statement::Statement(const Client& client, IAttachment* att, ITransaction* tra, const QString& sql, int dialect)
    : client_(client), att_(att), tra_(tra) {
  Status st(client_);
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
    c.name = QString::fromLatin1(alias && *alias ? alias : outMeta_->getField(&st, i));
    c.type = outMeta_->getType(&st, i) & ~1u;
    c.subType = outMeta_->getSubType(&st, i);
    c.scale = outMeta_->getScale(&st, i);
    c.length = outMeta_->getLength(&st, i);
    c.charSet = outMeta_->getCharSet(&st, i);
    c.offset = outMeta_->getOffset(&st, i);
    c.nullOffset = outMeta_->getNullOffset(&st, i);
    columns_.push_back(c);
  }
  outBuffer_.resize(outMeta_->getMessageLength(&st));
}

namespace {

struct ParamShape {
  unsigned type;
  unsigned length;
  int scale;
};

ParamShape shapeOf(const Value& v, unsigned describedType, unsigned describedLength, int describedScale) {
  struct Visitor {
    unsigned dt;
    unsigned dl;
    int ds;
    ParamShape operator()(std::monostate) const { return {dt, dl, ds}; }
    ParamShape operator()(const QString& s) const {
      return {SQL_VARYING, unsigned(std::max<qsizetype>(platform::text::toCp1252(s).size(), 1)), 0};
    }
    ParamShape operator()(std::int64_t) const { return {SQL_INT64, 8, 0}; }
    ParamShape operator()(const platform::text::Decimal& d) const { return {SQL_INT64, 8, -d.scale()}; }
    ParamShape operator()(const QDate&) const { return {SQL_TYPE_DATE, 4, 0}; }
    ParamShape operator()(const QDateTime&) const { return {SQL_TIMESTAMP, 8, 0}; }
    ParamShape operator()(double) const { return {SQL_DOUBLE, 8, 0}; }
  };
  return std::visit(Visitor{describedType, describedLength, describedScale}, v);
}

}  // namespace

void Statement::bind(const std::vector<Value>& params) {
  Status st(client_);
  Handle<IMessageMetadata> described(client_, stmt_->getInputMetadata(&st));
  const unsigned count = described->getCount(&st);
  if (count != params.size())
    throw DriverError(QStringLiteral("The statement has %1 parameter(s); %2 value(s) were given")
                          .arg(count).arg(params.size()), {});
  if (count == 0) return;
  Handle<IMetadataBuilder> builder(client_, described->getBuilder(&st));
  for (unsigned i = 0; i < count; ++i) {
    const unsigned dt = described->getType(&st, i) & ~1u;
    const unsigned length = described->getLength(&st, i);
    const ParamShape s = shapeOf(params[i], dt, length, described->getScale(&st, i));
    builder->setType(&st, i, s.type | 1u);
    if (s.type != dt && s.type == SQL_VARYING) builder->setCharSet(&st, i, 0);
    builder->setLength(&st, i, s.length);
    builder->setScale(&st, i, s.scale);
  }
  Handle<IMessageMetadata> meta(client_, builder->getMetadata(&st));
  std::vector<unsigned char> buffer(meta->getMessageLength(&st), 0);
  for (unsigned i = 0; i < count; ++i) {
    unsigned char* data = buffer.data() + meta->getOffset(&st, i);
    auto* nullFlag = reinterpret_cast<short*>(buffer.data() + meta->getNullOffset(&st, i));
    *nullFlag = 0;
    const Value& v = params[i];
    if (std::holds_alternative<std::monostate>(v)) {
      *nullFlag = -1;
    } else if (auto* s = std::get_if<QString>(&v)) {
      const QByteArray bytes = platform::text::toCp1252(*s);
      const auto len = static_cast<unsigned short>(bytes.size());
      std::memcpy(data, &len, 2);
      std::memcpy(data + 2, bytes.constData(), len);
    } else if (auto* n = std::get_if<std::int64_t>(&v)) {
      std::memcpy(data, n, 8);
    } else if (auto* d = std::get_if<platform::text::Decimal>(&v)) {
      const std::int64_t u = d->units();
      std::memcpy(data, &u, 8);
    } else if (auto* date = std::get_if<QDate>(&v)) {
      if (!date->isValid()) *nullFlag = -1;
      else {
        const ISC_DATE x = ISC_DATE(date->toJulianDay() - kIscDateToJulian);
        std::memcpy(data, &x, 4);
      }
    } else if (auto* dt = std::get_if<QDateTime>(&v)) {
      if (!dt->isValid()) *nullFlag = -1;
      else {
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ISC_DATE(dt->date().toJulianDay() - kIscDateToJulian);
        ts.timestamp_time = ISC_TIME(dt->time().msecsSinceStartOfDay() * 10);
        std::memcpy(data, &ts, 8);
      }
    } else if (auto* f = std::get_if<double>(&v)) {
      std::memcpy(data, f, 8);
    }
  }
  // Only a complete binding replaces the last one.
  inMeta_ = std::move(meta);
  inBuffer_ = std::move(buffer);
}

long Statement::execute() {
  Status st(client_);
  stmt_->execute(&st, tra_, inMeta_.get(), inMeta_ ? inBuffer_.data() : nullptr, outMeta_.get(),
                 outBuffer_.empty() ? nullptr : outBuffer_.data());
  return long(stmt_->getAffectedRecords(&st));
}

void Statement::fetchAll(const std::function<void(const unsigned char*)>& onRow) {
  Status st(client_);
  Handle<IResultSet> rs(client_, stmt_->openCursor(&st, tra_, inMeta_.get(), inMeta_ ? inBuffer_.data() : nullptr,
                                                   outMeta_.get(), 0));
  for (;;) {
    // A failed fetch raises here, whatever it answers.
    const int result = rs->fetchNext(&st, outBuffer_.data());
    if (result == IStatus::RESULT_NO_DATA) break;
    if (result != IStatus::RESULT_OK)
      throw DriverError(QStringLiteral("Unexpected answer %1 from the database while reading rows").arg(result), {});
    if (platform::db::stopRequested()) throw platform::StopRequested();
    onRow(outBuffer_.data());
  }
  rs->close(&st);
  rs.forget();  // a close releases the cursor
}

QByteArray Statement::readBlob(const ISC_QUAD& id) {
  Status st(client_);
  ISC_QUAD blobId = id;
  Handle<IBlob> blob(client_, att_->openBlob(&st, tra_, &blobId, 0, nullptr));
  QByteArray out;
  char buffer[32768];
  for (;;) {
    unsigned got = 0;
    const int r = blob->getSegment(&st, sizeof buffer, buffer, &got);
    if (r == IStatus::RESULT_NO_DATA) break;
    if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
      throw DriverError(QStringLiteral("Unexpected answer %1 from the database while reading a blob").arg(r), {});
    out.append(buffer, got);
  }
  blob->close(&st);
  blob.forget();  // a close releases the blob
  return out;
}

}  // namespace platform::db::fb
