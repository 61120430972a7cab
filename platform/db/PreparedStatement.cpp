#include "platform/db/PreparedStatement.h"

#include "platform/db/ConnectionImpl.h"

namespace platform::db {

PreparedStatement::PreparedStatement(Connection& connection, const QString& sql) : connection_(connection) {
  connection_.open();
  Connection::Impl& ci = connection_.impl();
  ci.inTransaction([&](Firebird::ITransaction* t) {
    stmt_ = std::make_unique<fb::Statement>(*ci.client, ci.att.get(), t, sql, ci.dialect);
  });
}

PreparedStatement::~PreparedStatement() = default;

long PreparedStatement::execute(const std::vector<Value>& params) {
  Connection::Impl& ci = connection_.impl();
  if (!ci.att) throw DriverError(QStringLiteral("The connection of a prepared statement is closed"), {});
  long affected = 0;
  ci.inTransaction([&](Firebird::ITransaction* t) {
    stmt_->setTransaction(t);
    stmt_->bind(params);
    affected = stmt_->execute();
  });
  return affected;
}

}  // namespace platform::db
