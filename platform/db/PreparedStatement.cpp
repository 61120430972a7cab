#include "platform/db/PreparedStatement.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"

namespace platform::db {

PreparedStatement::PreparedStatement(Connection& connection, const QString& sql) : connection_(connection), sql_(sql) {
  const auto held = connection_.hold();
  connection_.open();
  prepare();
}

PreparedStatement::~PreparedStatement() {
  const auto held = connection_.hold();
  stmt_.reset();
}

void PreparedStatement::prepare() {
  Connection::Impl& ci = connection_.impl();
  stmt_.reset();  // a statement of an earlier attachment is let go first
  ci.inTransaction([&](Firebird::ITransaction* t) {
    stmt_ = std::make_unique<fb::Statement>(*ci.client, ci.att.get(), t, sql_, ci.dialect);
  });
  attachment_ = ci.attachments;
}

long PreparedStatement::execute(const std::vector<Value>& params) {
  const auto held = connection_.hold();
  Connection::Impl& ci = connection_.impl();
  if (!ci.att) throw DriverError(QStringLiteral("A conexão do comando preparado está fechada"), {});
  // A lost attachment is replaced as every other use of the connection
  // replaces it; the statement then belongs to the new one.
  if (ci.lost) connection_.open();
  if (!stmt_ || attachment_ != ci.attachments) prepare();
  long affected = 0;
  ci.inTransaction([&](Firebird::ITransaction* t) {
    stmt_->setTransaction(t);
    stmt_->bind(params);
    affected = stmt_->execute();
  });
  return affected;
}

}  // namespace platform::db
