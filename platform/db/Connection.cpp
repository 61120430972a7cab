#include "platform/db/Connection.h"

#include <QRegularExpression>
#include <QStringList>

#include "platform/db/ConnectionImpl.h"
#include "platform/stop/StopRequests.h"
#include "platform/text/Cp1252.h"

namespace platform::db {
using namespace Firebird;
using platform::StopRequested;

void applyCredentials(ConnectionParams& params) {
  const QByteArray user = qgetenv("ISC_USER");
  const QByteArray password = qgetenv("ISC_PASSWORD");
  if (!user.isEmpty()) params.user = QString::fromLocal8Bit(user);
  if (!password.isEmpty()) params.password = QString::fromLocal8Bit(password);
}

bool isConnectionLost(const DriverError& e) {
  // Network failures on an open attachment, a connection the server closed
  // (shut down, killed) and a handle the server no longer knows.
  static const long kLost[] = {
      isc_network_error,  isc_net_read_err,   isc_net_write_err,       isc_lost_db_connection, isc_conn_lost,
      isc_att_shutdown,   isc_shutdown,       isc_net_server_shutdown, isc_bad_db_handle,
  };
  for (long code : kLost)
    if (e.hasCode(code)) return true;
  return false;
}

namespace {

// Read committed, record versions, waits on locks, read-write.
const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                              isc_tpb_wait};
// One stable view of the database for reading: concurrency, read-only.
const unsigned char kSnapshotTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
// As kTpb, without the undo log (a rollback only marks the transaction).
const unsigned char kNoUndoTpb[] = {isc_tpb_version3, isc_tpb_write,     isc_tpb_read_committed,
                                    isc_tpb_rec_version, isc_tpb_wait, isc_tpb_no_auto_undo};

QByteArray attachParameters(const fb::Client& client, const ConnectionParams& p, bool creating,
                            const QString& defaultCharset) {
  fb::Status st(client);
  fb::Handle<IXpbBuilder> dpb(client, client.util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
  dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
  dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
  if (!p.role.isEmpty()) dpb->insertString(&st, isc_dpb_sql_role_name, p.role.toUtf8().constData());
  dpb->insertString(&st, isc_dpb_lc_ctype, p.charset.isEmpty() ? "NONE" : p.charset.toUtf8().constData());
  dpb->insertInt(&st, isc_dpb_sql_dialect, p.dialect);
  if (creating) {
    dpb->insertInt(&st, isc_dpb_page_size, 8192);
    dpb->insertString(&st, isc_dpb_set_db_charset, defaultCharset.toUtf8().constData());
  }
  const unsigned length = dpb->getBufferLength(&st);
  const unsigned char* bytes = dpb->getBuffer(&st);
  return QByteArray(reinterpret_cast<const char*>(bytes), int(length));
}

}  // namespace

fb::Handle<ITransaction> ConnectionState::startTra(bool snapshot) {
  fb::Status st(*client);
  if (snapshot)
    return fb::Handle<ITransaction>(*client, att->startTransaction(&st, sizeof kSnapshotTpb, kSnapshotTpb));
  return fb::Handle<ITransaction>(*client, att->startTransaction(&st, sizeof kTpb, kTpb));
}

void ConnectionState::commitTra(fb::Handle<ITransaction>& t) {
  fb::Status st(*client);
  try {
    t->commit(&st);
  } catch (...) {
    t.reset();  // rolled back
    throw;
  }
  t.forget();  // a commit releases the transaction
}

void ConnectionState::noteFailure() noexcept {
  try {
    throw;
  } catch (const DriverError& e) {
    if (att && isConnectionLost(e)) lost = true;
  } catch (...) {
  }
}

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

Connection::~Connection() { close(); }

Connection::Impl& Connection::impl() { return *impl_; }

bool Connection::connected() const {
  const std::lock_guard held(impl_->mutex);
  return bool(impl_->att);
}

bool Connection::lost() const {
  const std::lock_guard held(impl_->mutex);
  return impl_->lost;
}

std::unique_lock<std::recursive_mutex> Connection::hold() { return std::unique_lock(impl_->mutex); }

void Connection::cancelRunning() noexcept {
  // The holder keeps the attachment as it is while its statement runs.
  Impl& im = *impl_;
  if (!im.att || !im.client) return;
  fb::QuietStatus st(*im.client);
  im.att->cancelOperation(st.get(), fb_cancel_raise);
}

void Connection::withdrawCancel() noexcept {
  const std::lock_guard held(impl_->mutex);
  Impl& im = *impl_;
  if (!im.att || !im.client) return;
  // Disabling the cancels drops one that is waiting; they are enabled again
  // at once.
  fb::QuietStatus st(*im.client);
  im.att->cancelOperation(st.get(), fb_cancel_disable);
  fb::QuietStatus again(*im.client);
  im.att->cancelOperation(again.get(), fb_cancel_enable);
}

void Connection::open() {
  const std::lock_guard held(impl_->mutex);
  if (impl_->lost) close();  // the attachment is gone: connect anew
  if (connected()) return;
  // The program is ending: no new connection (checked before the connection
  // event, which would show its messages).
  if (stop::stopRequested()) throw StopRequested();
  if (beforeConnect) beforeConnect(*this);
  // The event may have connected: through a nested use, or by keeping the
  // attachment of its own connection test.
  if (connected()) return;
  attach();
}

void Connection::attach() {
  const std::lock_guard held(impl_->mutex);
  if (impl_->lost) close();
  if (connected()) return;
  // The program is ending: no new connection, and no message about it.
  if (stop::stopRequested()) throw StopRequested();
  const fb::Client& c = fb::client(params_.clientLibrary);
  const QByteArray dpb = attachParameters(c, params_, false, {});
  fb::Status st(c);
  fb::Handle<IAttachment> att(c, c.provider->attachDatabase(&st, params_.database.toLocal8Bit().constData(),
                                                            unsigned(dpb.size()),
                                                            reinterpret_cast<const unsigned char*>(dpb.constData())));
  // An attach cannot be interrupted: a stop request that came meanwhile is
  // seen here (watched first, so that a later one interrupts its statements).
  fb::watchAttachment(c, att.get());
  if (stop::stopRequested()) {
    fb::unwatchAttachment(att.get());
    throw StopRequested();  // `att` detaches as it goes
  }
  impl_->client = &c;
  impl_->att = std::move(att);
  ++impl_->attachments;
  impl_->dialect = params_.dialect;
}

void Connection::close() {
  const std::lock_guard held(impl_->mutex);
  if (!impl_->att) return;
  fb::unwatchAttachment(impl_->att.get());
  impl_->tra.reset();  // rolled back
  impl_->att.reset();  // detached
  impl_->lost = false;
}

void Connection::startTransaction() {
  const std::lock_guard held(impl_->mutex);
  open();
  if (impl_->tra) throw DriverError(QStringLiteral("Já existe uma transação ativa"), {});
  try {
    impl_->tra = impl_->startTra();
  } catch (...) {
    impl_->noteFailure();
    throw;
  }
}

void Connection::startSnapshot() {
  const std::lock_guard held(impl_->mutex);
  open();
  if (impl_->tra) throw DriverError(QStringLiteral("Já existe uma transação ativa"), {});
  try {
    impl_->tra = impl_->startTra(true);
  } catch (...) {
    impl_->noteFailure();
    throw;
  }
}

void Connection::startTransactionWithoutUndo() {
  const std::lock_guard held(impl_->mutex);
  open();
  if (impl_->tra) throw DriverError(QStringLiteral("Já existe uma transação ativa"), {});
  try {
    fb::Status st(*impl_->client);
    impl_->tra = fb::Handle<ITransaction>(*impl_->client,
                                          impl_->att->startTransaction(&st, sizeof kNoUndoTpb, kNoUndoTpb));
  } catch (...) {
    impl_->noteFailure();
    throw;
  }
}

void Connection::commit() {
  const std::lock_guard held(impl_->mutex);
  if (!impl_->tra) throw DriverError(QStringLiteral("Não existe transação ativa"), {});
  try {
    impl_->commitTra(impl_->tra);
  } catch (...) {
    impl_->noteFailure();
    throw;
  }
}

void Connection::rollback() {
  const std::lock_guard held(impl_->mutex);
  if (!impl_->tra) throw DriverError(QStringLiteral("Não existe transação ativa"), {});
  // Callers roll back on their failure paths: a transaction that a lost
  // connection took with it is just let go, the caller's failure stands.
  impl_->tra.reset();
}

bool Connection::inTransaction() const {
  const std::lock_guard held(impl_->mutex);
  return bool(impl_->tra);
}

long Connection::execute(const QString& sql, const std::vector<Value>& params) {
  const std::lock_guard held(impl_->mutex);
  open();
  long affected = 0;
  impl_->inTransaction([&](ITransaction* t) {
    fb::Statement stmt(*impl_->client, impl_->att.get(), t, sql, impl_->dialect);
    stmt.bind(params);
    affected = stmt.execute();
  });
  return affected;
}

void Connection::createDatabase(const ConnectionParams& params, const QString& defaultCharset) {
  const fb::Client& c = fb::client(params.clientLibrary);
  const QByteArray dpb = attachParameters(c, params, true, defaultCharset);
  fb::Status st(c);
  fb::Handle<IAttachment> att(c, c.provider->createDatabase(&st, params.database.toLocal8Bit().constData(),
                                                            unsigned(dpb.size()),
                                                            reinterpret_cast<const unsigned char*>(dpb.constData())));
  att->detach(&st);
  att.forget();  // a detach releases the attachment
}

void Connection::executeScript(const QString& script) {
  QStringList statements;
  QString current;
  for (const QString& rawLine : script.split(QLatin1Char('\n'))) {
    QString line = rawLine;
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.trimmed().startsWith(QStringLiteral("--"))) continue;
    current += line + QLatin1Char('\n');
    if (line.trimmed().endsWith(QLatin1Char(';'))) {
      QString s = current.trimmed();
      s.chop(1);
      if (!s.trimmed().isEmpty()) statements << s;
      current.clear();
    }
  }
  if (!current.trimmed().isEmpty()) statements << current.trimmed();

  const std::lock_guard held(impl_->mutex);
  open();
  const bool own = !inTransaction();
  if (own) startTransaction();
  try {
    for (const QString& s : statements) {
      // Metadata must be committed before later statements can use it.
      const bool ddl = s.startsWith(QStringLiteral("CREATE"), Qt::CaseInsensitive) ||
                       s.startsWith(QStringLiteral("ALTER"), Qt::CaseInsensitive) ||
                       s.startsWith(QStringLiteral("DROP"), Qt::CaseInsensitive) ||
                       s.startsWith(QStringLiteral("RECREATE"), Qt::CaseInsensitive);
      fb::Statement stmt(*impl_->client, impl_->att.get(), impl_->tra.get(), s, impl_->dialect);
      stmt.execute();
      if (ddl) {
        commit();
        startTransaction();
      }
    }
  } catch (...) {
    impl_->noteFailure();
    if (own && inTransaction()) rollback();
    throw;
  }
  if (own) commit();
}

}  // namespace platform::db
