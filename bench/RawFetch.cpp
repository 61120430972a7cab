/*
 * Runs the generation's queries through the Firebird OO API, loaded at run time without the
 * database layer, to give a floor for the fetch phase. It can also write a page-cache size into a
 * database. loadClient prepares the embedded lock folder and resolves the master interface, and
 * every API call then reports through a Check status that turns failure into a platform::Error.
 * runRawFetch attaches and starts one read-only transaction. For each query it prepares the
 * statement, builds an input message, fetches every row and reads every non-null blob, then
 * records counts and times in runFetch's shape.
 */
#include "bench/RawFetch.h"

#include <dlfcn.h>
#include <firebird/Interface.h>

#include <QElapsedTimer>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "xmlgen/ReadAhead.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/LockFolder.h"
#include "platform/text/Cp1252.h"

namespace bench {

using namespace Firebird;

namespace {

using GetMaster = IMaster* (*)();

// Raises the status's failure as text (the bench only reports it).
class Check : public BaseStatusWrapper<Check> {
 public:
  // Takes a fresh status from the master, and the destructor disposes of it when the Check goes
  // out of scope.
  explicit Check(IMaster* master) : BaseStatusWrapper(master->getStatus()), util_(master->getUtilInterface()) {}
  ~Check() { status->dispose(); }
  // Called by the wrapper after each API call. A status is formatted into at most 1024 bytes,
  // cleared and thrown only when it was touched and holds errors, so warnings pass silently.
  static void checkException(Check* s) {
    if (!s->dirty || !(s->getState() & IStatus::STATE_ERRORS)) return;
    char text[1024];
    s->util_->formatStatus(text, sizeof text, s->status);
    s->clearException();
    throw platform::Error(QStringLiteral("raw client: %1").arg(QString::fromLocal8Bit(text)));
  }

 private:
  IUtil* util_;
};

double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A parameter's type in the message: its own (a whole number, a date, text
// in Windows-1252), as the database layer binds it.
unsigned paramType(const platform::db::Value& v) {
  // Maps the parameter's variant alternative to the input message's SQL type. Any other
  // alternative throws before a cursor is opened.
  if (std::holds_alternative<QString>(v)) return SQL_VARYING;
  if (std::holds_alternative<std::int64_t>(v)) return SQL_INT64;
  if (std::holds_alternative<QDate>(v)) return SQL_TYPE_DATE;
  throw platform::Error(QStringLiteral("raw client: a parameter of a kind the queries do not use"));
}

}  // namespace

namespace {

struct Library {
  IMaster* master;
  IProvider* provider;
  IUtil* util;
};

// The embedded lock folder is prepared before the library loads, and a refusal is thrown with its
// own message. RTLD_GLOBAL makes the library's symbols visible to what it loads in turn.
Library loadClient() {
  if (const auto& refusal = platform::db::prepareEmbeddedLockFolder(); refusal.refused())
    throw platform::Error(refusal.message());
  void* lib = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!lib) throw platform::Error(QStringLiteral("raw client: cannot load libfbclient.so.2"));
  auto getMaster = reinterpret_cast<GetMaster>(dlsym(lib, "fb_get_master_interface"));
  if (!getMaster) throw platform::Error(QStringLiteral("raw client: no fb_get_master_interface"));
  IMaster* master = getMaster();
  return {master, master->getDispatcher(), master->getUtilInterface()};
}

}  // namespace

// Attaches once with only user, password and the page-buffer setting, then detaches. The setting
// travels in the attach parameters, so attaching is all the work.
void setCachePages(const QString& database, int pages) {
  const Library fb = loadClient();
  Check st(fb.master);
  platform::db::ConnectionParams who;
  platform::db::applyCredentials(who);
  IXpbBuilder* dpb = fb.util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(&st, isc_dpb_user_name, who.user.toUtf8().constData());
  dpb->insertString(&st, isc_dpb_password, who.password.toUtf8().constData());
  dpb->insertInt(&st, isc_dpb_set_page_buffers, pages);
  IAttachment* att = fb.provider->attachDatabase(&st, database.toLocal8Bit().constData(),
                                                 dpb->getBufferLength(&st), dpb->getBuffer(&st));
  dpb->dispose();
  att->detach(&st);
}

PhaseResult runRawFetch(const QString& database, int month, const xmlgen::EntityFilter& filter, bool detail) {
  const Library fb = loadClient();
  IMaster* master = fb.master;
  IProvider* provider = fb.provider;
  IUtil* util = fb.util;
  Check st(master);

  platform::db::ConnectionParams who;
  platform::db::applyCredentials(who);
  IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(&st, isc_dpb_user_name, who.user.toUtf8().constData());
  dpb->insertString(&st, isc_dpb_password, who.password.toUtf8().constData());
  dpb->insertString(&st, isc_dpb_sql_role_name, who.role.toUtf8().constData());
  // Character set NONE sends text as stored, and dialect 3 matches the dialect passed to prepare.
  dpb->insertString(&st, isc_dpb_lc_ctype, "NONE");
  dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
  IAttachment* att = provider->attachDatabase(&st, database.toLocal8Bit().constData(), dpb->getBufferLength(&st),
                                              dpb->getBuffer(&st));
  dpb->dispose();

  PhaseResult r;
  r.phase = QStringLiteral("raw");
  // Memory and time are taken after attaching, and the query list is built before the clock
  // starts, so neither is measured.
  r.startRssKb = processStatusKb("VmRSS");
  const std::vector<xmlgen::RunQuery> queries = xmlgen::runQueries(month, filter);
  const double cpu0 = cpuMs();
  QElapsedTimer total;
  total.start();

  // Read-only, concurrency (snapshot) isolation, waiting on locks: every query sees the same
  // committed state.
  static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
  ITransaction* tra = att->startTransaction(&st, sizeof tpb, tpb);
  // Both buffers live across queries. row is resized to each statement's message length, and blob
  // segments are read 32768 bytes at a time and thrown away.
  std::vector<unsigned char> row;
  std::vector<char> segment(32768);
  for (const auto& q : queries) {
    QElapsedTimer t;
    t.start();
    const QByteArray sql = platform::text::toCp1252(q.query.sql);
    IStatement* stmt = att->prepare(&st, tra, unsigned(sql.size()), sql.constData(), 3,
                                    IStatement::PREPARE_PREFETCH_METADATA);
    // Parameters in their own types.
    IMessageMetadata* inMeta = nullptr;
    std::vector<unsigned char> in;
    if (!q.query.params.empty()) {
      const auto& params = q.query.params;
      IMessageMetadata* described = stmt->getInputMetadata(&st);
      // The described input metadata is rebuilt with the parameters' own types. type|1 marks each
      // one nullable, and text gets character set 0 and its byte length, at least 1, so an empty
      // text still has a length. texts keeps each converted text until it is copied in.
      IMetadataBuilder* b = described->getBuilder(&st);
      std::vector<QByteArray> texts(params.size());
      for (unsigned i = 0; i < params.size(); ++i) {
        const unsigned type = paramType(params[i]);
        unsigned length = type == SQL_INT64 ? 8 : 4;
        if (type == SQL_VARYING) {
          texts[i] = platform::text::toCp1252(std::get<QString>(params[i]));
          length = unsigned(std::max<qsizetype>(texts[i].size(), 1));
        }
        b->setType(&st, i, type | 1u);
        if (type == SQL_VARYING) b->setCharSet(&st, i, 0);
        b->setLength(&st, i, length);
        b->setScale(&st, i, 0);
      }
      inMeta = b->getMetadata(&st);
      b->release();
      described->release();
      in.assign(inMeta->getMessageLength(&st), 0);
      for (unsigned i = 0; i < params.size(); ++i) {
        unsigned char* p = in.data() + inMeta->getOffset(&st, i);
        // Places each value at its offset: an int64 as 8 bytes, a date encoded to ISC_DATE by the
        // utility interface, and text as a 2-byte length followed by its bytes, e.g. "ABC" as 3
        // and then A, B, C. Each null indicator is set to 0, so no parameter is null.
        if (auto* n = std::get_if<std::int64_t>(&params[i])) {
          const ISC_INT64 v = *n;
          std::memcpy(p, &v, sizeof v);
        } else if (auto* d = std::get_if<QDate>(&params[i])) {
          const ISC_DATE v = util->encodeDate(unsigned(d->year()), unsigned(d->month()), unsigned(d->day()));
          std::memcpy(p, &v, sizeof v);
        } else {
          const auto len = static_cast<unsigned short>(texts[i].size());
          std::memcpy(p, &len, 2);
          std::memcpy(p + 2, texts[i].constData(), len);
        }
        *reinterpret_cast<short*>(in.data() + inMeta->getNullOffset(&st, i)) = 0;
      }
    }
    IMessageMetadata* outMeta = stmt->getOutputMetadata(&st);
    const unsigned columns = outMeta->getCount(&st);
    std::vector<std::pair<unsigned, unsigned>> blobs;  // data and null offsets of blob columns
    for (unsigned i = 0; i < columns; ++i)
      if ((outMeta->getType(&st, i) & ~1u) == SQL_BLOB) blobs.emplace_back(outMeta->getOffset(&st, i), outMeta->getNullOffset(&st, i));
    row.assign(outMeta->getMessageLength(&st), 0);
    // Without parameters, no input message is passed.
    IResultSet* rs = stmt->openCursor(&st, tra, inMeta, inMeta ? in.data() : nullptr, outMeta, 0);
    qint64 rows = 0;
    while (rs->fetchNext(&st, row.data()) == IStatus::RESULT_OK) {
      ++rows;
      // Each non-null blob is opened by its id and read until getSegment returns neither OK nor
      // SEGMENT, so its whole content is fetched.
      for (const auto& [offset, nullOffset] : blobs) {
        if (*reinterpret_cast<short*>(row.data() + nullOffset)) continue;
        ISC_QUAD id;
        std::memcpy(&id, row.data() + offset, sizeof id);
        IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
        unsigned got = 0;
        for (;;) {
          const int res = blob->getSegment(&st, unsigned(segment.size()), segment.data(), &got);
          if (res != IStatus::RESULT_OK && res != IStatus::RESULT_SEGMENT) break;
        }
        blob->close(&st);
      }
    }
    rs->close(&st);
    outMeta->release();
    if (inMeta) inMeta->release();
    stmt->free(&st);
    (q.file == QLatin1String("Lancamento") ? r.lancamentoRows : r.partidaRows) += rows;
    r.largestQueryRows = std::max(r.largestQueryRows, rows);
    // Merged as in runFetch. A query's time also includes its prepare, metadata building and
    // cleanup.
    if (detail && rows > 0) {
      const QString name = q.file == QLatin1String("Lancamento") ? q.file : q.name;
      const double ms = double(t.nsecsElapsed()) / 1e6;
      if (!r.queries.empty() && r.queries.back().name == name) {
        r.queries.back().rows += rows;
        r.queries.back().ms += ms;
      } else {
        r.queries.push_back({name, rows, ms});
      }
    }
  }
  // The peak is sampled before detaching, so detaching is outside the measured figures.
  tra->commit(&st);
  r.ms = double(total.nsecsElapsed()) / 1e6;
  r.cpuMs = cpuMs() - cpu0;
  r.queryMs = r.ms;
  r.peakRssKb = processStatusKb("VmHWM");
  att->detach(&st);
  return r;
}

}  // namespace bench
