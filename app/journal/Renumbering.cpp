#include "app/journal/Renumbering.h"

#include <algorithm>

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/HolderCancel.h"
#include "platform/db/PreparedStatement.h"
#include "platform/stop/StopRequests.h"

namespace journal {

namespace {

using platform::db::Value;

// Every line of the month with its entry's place: the entries are the groups
// of entity type, kind (0 counted as 1), date, event and key, ranked in that
// order as the database compares and orders them (a missing type or kind is
// one value of its own, ordered first; texts equal but for trailing blanks
// are one value). The lines come in the order of their keys, about the order
// in which the table holds them: each page is then written once, where the
// order of the entries would hop over the whole month and, with the page
// cache smaller than the month, write most pages again and again.
const char* const kSqlLinhas =
    "select a.id, dense_rank() over (order by B.TIPO, case when a.ie = 0  then 1 else a.ie end, a.datae, "
    "coalesce(a.evento,'NC'), coalesce(a.chave,a.automa,'NC')) as Entrada "
    "from condia_tce a inner join tabempresa b on b.empresa = a.ug "
    "where a.ug = ? and extract(month from a.datae) = ? "
    "order by 1";

// One line, by its key (the table's primary key).
const char* const kSqlNumera = "update condia_tce set seq_tirvel = ? where id = ?";

std::int64_t inteiro(platform::db::Connection& c, const char* sql, const std::vector<Value>& params) {
  platform::db::Dataset ds(c);
  ds.setCommandText(QString::fromLatin1(sql));
  ds.setParams(params);
  ds.open();
  ds.first();
  return ds.eof() ? 0 : ds.field(0).asInteger();
}

}  // namespace

namespace {

// The work of renumberMonth inside the open transaction; `checkpoint` runs
// before each line's update and may raise to end the work there.
int numberLines(platform::db::Connection& connection, qint64 entity, int month, const RenumberingProgress& progress,
                const std::function<void()>& checkpoint) {
  const Value ug = std::int64_t(entity);
  const Value mes = std::int64_t(month);
  // Continue from the previous month's highest number; January starts anew.
  std::int64_t inicio = 0;
  if (month > 1)
    inicio = inteiro(connection,
                     "select max(coalesce(seq_tirvel,0)) as Cod from Condia_tce where ug = ? and extract(month from datae) = ?",
                     {ug, std::int64_t(month - 1)});
  const std::int64_t linhas = inteiro(
      connection, "select count(*) as Linhas from condia_tce where ug = ? and extract(month from datae) = ?", {ug, mes});

  platform::db::Dataset ds(connection);
  ds.setCommandText(QString::fromLatin1(kSqlLinhas));
  ds.setParams({ug, mes});
  ds.open();
  platform::db::Field& id = ds.field(0);
  platform::db::Field& entrada = ds.field(1);
  // The places run from 1 to the number of entries.
  std::int64_t entradas = 0;
  for (ds.first(); !ds.eof(); ds.next()) entradas = std::max(entradas, entrada.asInteger());
  if (progress.start) progress.start(int(entradas));

  // The progress goes by entries, as many as there are, in step with the
  // lines numbered.
  const std::int64_t total = ds.recordCount();
  std::int64_t numeradas = 0, feitas = 0, avancos = 0;
  {
    platform::db::PreparedStatement numera(connection, QString::fromLatin1(kSqlNumera));
    for (ds.first(); !ds.eof(); ds.next()) {
      if (checkpoint) checkpoint();
      numeradas += numera.execute({inicio + entrada.asInteger(), id.asInteger()});
      ++feitas;
      for (const std::int64_t alvo = feitas * entradas / total; avancos < alvo; ++avancos)
        if (progress.advance) progress.advance();
    }
  }
  ds.close();

  // Every line of the month is numbered: a line the read left out (its
  // entity has no row in TABEMPRESA) or that went away before its update
  // would keep an old number under a success message.
  if (numeradas != linhas)
    throw platform::Error(QStringLiteral("%1 de %2 linhas do Diário do mês foram numeradas.").arg(numeradas).arg(linhas));
  return int(entradas);
}

// Rolls back the open transaction on a failure path; the first failure is
// the one to report.
void rollbackAfterFailure(platform::db::Connection& connection) noexcept {
  try {
    if (connection.inTransaction()) connection.rollback();
  } catch (...) {
    // A lost connection undoes the transaction by itself.
  }
}

}  // namespace

int renumberMonth(platform::db::Connection& connection, qint64 entity, int month, const RenumberingProgress& progress) {
  connection.startTransactionWithoutUndo();
  try {
    const int entradas = numberLines(connection, entity, month, progress, {});
    connection.commit();
    return entradas;
  } catch (...) {
    rollbackAfterFailure(connection);
    throw;
  }
}

RenumberingRun::RenumberingRun(platform::db::Connection& connection, qint64 entity, int month,
                               RenumberingProgress progress, std::function<void()> ended)
    : connection_(connection),
      entity_(entity),
      month_(month),
      progress_(std::move(progress)),
      whenEnded_(std::move(ended)) {
  connection_.open();
  thread_ = std::thread([this] { run(); });
}

RenumberingRun::~RenumberingRun() { cancel(); }

void RenumberingRun::run() {
  int entradas = 0;
  std::exception_ptr falha;
  {
    const auto held = connection_.hold();
    try {
      {
        const platform::db::HolderStretch stretch(statements_);
        if (!stretch.entered()) throw platform::Abort();
        // Only the caller's thread connects (its connection event may ask
        // the clerk): a connection lost since then ends the run here.
        if (!connection_.connected() || connection_.lost())
          throw platform::db::DriverError(QStringLiteral("A conexão com o banco de dados foi perdida"), {});
        // Outside the try below: a start refused because another transaction
        // is open on the connection (a generation run's snapshot, between
        // two of its reads) leaves that one to its owner.
        connection_.startTransactionWithoutUndo();
        try {
          entradas = numberLines(connection_, entity_, month_, progress_, [this] { checkpoint(); });
          connection_.commit();
        } catch (...) {
          falha = std::current_exception();
        }
      }
      if (falha) {
        // The rollback outside the statements: no cancel reaches it.
        rollbackAfterFailure(connection_);
        std::rethrow_exception(falha);
      }
    } catch (...) {
      falha = std::current_exception();
      // The answer to a cancel is nobody's failure: the run was given up.
      if (cancelling_)
        falha = platform::stop::stopRequested() ? std::make_exception_ptr(platform::StopRequested())
                                              : std::make_exception_ptr(platform::Abort());
    }
  }
  {
    const std::lock_guard lock(mutex_);
    entries_ = entradas;
    failure_ = falha;
    ended_ = true;
    changed_.notify_all();
  }
  if (whenEnded_) whenEnded_();
}

void RenumberingRun::checkpoint() {
  if (cancelling_) throw platform::Abort();
  if (platform::stop::stopRequested()) throw platform::StopRequested();
}

void RenumberingRun::cancel() noexcept {
  cancelling_ = true;
  statements_.cancel();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

int RenumberingRun::result() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_; });
  }
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  if (failure_) std::rethrow_exception(failure_);
  return entries_;
}

bool RenumberingRun::ended() {
  const std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace journal
