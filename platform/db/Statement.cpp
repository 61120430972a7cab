#include "platform/db/Statement.h"

#include <cstring>

#include "platform/text/Cp1252.h"

namespace platform::db::fb {
using namespace Firebird;

Statement::Statement(const Client& client, IAttachment* att, ITransaction* tra, const QString& sql, int dialect)
    : client_(client), att_(att), tra_(tra) {
  Status st(client_);
  const QByteArray text = platform::text::toCp1252(sql);
  stmt_ = att_->prepare(st.get(), tra_, unsigned(text.size()), text.constData(), unsigned(dialect),
                        IStatement::PREPARE_PREFETCH_METADATA);
  st.check();
  isSelect_ = stmt_->getType(st.get()) == isc_info_sql_stmt_select ||
              stmt_->getType(st.get()) == isc_info_sql_stmt_select_for_upd;
  st.check();
  outMeta_ = stmt_->getOutputMetadata(st.get());
  st.check();
  const unsigned count = outMeta_->getCount(st.get());
  for (unsigned i = 0; i < count; ++i) {
    OutColumn c;
    const char* alias = outMeta_->getAlias(st.get(), i);
    c.name = QString::fromLatin1(alias && *alias ? alias : outMeta_->getField(st.get(), i));
    c.type = outMeta_->getType(st.get(), i) & ~1u;
    c.subType = outMeta_->getSubType(st.get(), i);
    c.scale = outMeta_->getScale(st.get(), i);
    c.length = outMeta_->getLength(st.get(), i);
    c.charSet = outMeta_->getCharSet(st.get(), i);
    c.offset = outMeta_->getOffset(st.get(), i);
    c.nullOffset = outMeta_->getNullOffset(st.get(), i);
    columns_.push_back(c);
  }
  st.check();
  outBuffer_.resize(outMeta_->getMessageLength(st.get()));
  st.check();
}

Statement::~Statement() {
  Status st(client_);
  if (inMeta_) inMeta_->release();
  if (outMeta_) outMeta_->release();
  if (stmt_) stmt_->free(st.get());
  if (st.failed() && stmt_) stmt_->release();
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
  IMessageMetadata* described = stmt_->getInputMetadata(st.get());
  st.check();
  const unsigned count = described->getCount(st.get());
  if (count != params.size()) {
    described->release();
    throw DriverError(QStringLiteral("The statement has %1 parameter(s); %2 value(s) were given")
                          .arg(count).arg(params.size()), {});
  }
  if (count == 0) {
    described->release();
    return;
  }
  IMetadataBuilder* builder = described->getBuilder(st.get());
  st.check();
  for (unsigned i = 0; i < count; ++i) {
    const unsigned dt = described->getType(st.get(), i) & ~1u;
    const ParamShape s = shapeOf(params[i], dt, described->getLength(st.get(), i), described->getScale(st.get(), i));
    builder->setType(st.get(), i, s.type | 1u);
    if (s.type != dt && s.type == SQL_VARYING) builder->setCharSet(st.get(), i, 0);
    builder->setLength(st.get(), i, s.length);
    builder->setScale(st.get(), i, s.scale);
  }
  st.check();
  if (inMeta_) inMeta_->release();
  inMeta_ = builder->getMetadata(st.get());
  builder->release();
  described->release();
  st.check();

  inBuffer_.assign(inMeta_->getMessageLength(st.get()), 0);
  for (unsigned i = 0; i < count; ++i) {
    unsigned char* data = inBuffer_.data() + inMeta_->getOffset(st.get(), i);
    auto* nullFlag = reinterpret_cast<short*>(inBuffer_.data() + inMeta_->getNullOffset(st.get(), i));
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
  st.check();
}

long Statement::execute() {
  Status st(client_);
  stmt_->execute(st.get(), tra_, inMeta_, inMeta_ ? inBuffer_.data() : nullptr, outMeta_,
                 outBuffer_.empty() ? nullptr : outBuffer_.data());
  st.check();
  const auto affected = stmt_->getAffectedRecords(st.get());
  st.clear();
  return long(affected);
}

void Statement::fetchAll(const std::function<void(const unsigned char*)>& onRow) {
  Status st(client_);
  IResultSet* rs = stmt_->openCursor(st.get(), tra_, inMeta_, inMeta_ ? inBuffer_.data() : nullptr, outMeta_, 0);
  st.check();
  try {
    while (rs->fetchNext(st.get(), outBuffer_.data()) == IStatus::RESULT_OK) onRow(outBuffer_.data());
    st.check();
  } catch (...) {
    Status closing(client_);
    rs->close(closing.get());
    if (closing.failed()) rs->release();
    throw;
  }
  rs->close(st.get());
  st.check();
}

QByteArray Statement::readBlob(const ISC_QUAD& id) {
  Status st(client_);
  ISC_QUAD blobId = id;
  IBlob* blob = att_->openBlob(st.get(), tra_, &blobId, 0, nullptr);
  st.check();
  QByteArray out;
  char buffer[32768];
  for (;;) {
    unsigned got = 0;
    const int r = blob->getSegment(st.get(), sizeof buffer, buffer, &got);
    if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) out.append(buffer, got);
    else break;
  }
  if (st.failed()) {
    DriverError e = st.error();
    blob->release();
    throw e;
  }
  blob->close(st.get());
  st.check();
  return out;
}

}  // namespace platform::db::fb
