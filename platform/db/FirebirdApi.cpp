#include "platform/db/FirebirdApi.h"

#include <dlfcn.h>

#include <QList>
#include <QStringDecoder>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/db/ClientLibrary.h"
#include "platform/db/LockFolder.h"
#include "platform/stop/StopRequests.h"
#include "platform/text/Cp1252.h"

namespace platform::db {

QString resolveClientLibrary(const QString& dllSetting) {
  const QString name = dllSetting.trimmed();
  if (name.isEmpty() || name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
    return QStringLiteral("libfbclient.so.2");
  return name;
}

namespace {

// A stop request (SIGINT, SIGTERM) interrupts the statement each open
// connection is running (platform/stop/StopRequests.h). Handles are let go and the client
// library is shut down by the main thread alone: the client's own reaction
// to the signals (a shutdown started from a thread of its own, under the
// feet of the main thread) never comes, because the signals are blocked in
// every thread and taken with sigwait.

// The client library shuts down for a signal of its own (a program that does
// not watch the signals itself): the request is noted, so that whatever
// fails from then on knows why.
int onClientShutdown(const int reason, const int, void*) {
  if (reason == fb_shutrsn_signal) stop::noteRequest();
  return 0;
}

// Process-wide: the client library is loaded once per process and shut down once.
std::atomic<bool> clientShutDown{false};

}  // namespace

bool shutdownClient() {
  if (clientShutDown.exchange(true)) return true;
  using Shutdown = int (*)(unsigned, int);
  auto shutdown = reinterpret_cast<Shutdown>(dlsym(RTLD_DEFAULT, "fb_shutdown"));
  if (!shutdown) {
    stop::endedInOrder();
    return true;  // never loaded: nothing to shut down
  }
  // From here on a stop request interrupts nothing (an interruption under
  // way ends first).
  stop::endInterruptions();
  // Generous: the engine writes its caches out and ends its threads. (A
  // stop request ends the process earlier, after its grace period.)
  constexpr unsigned kTimeoutMs = 120000;
  const bool done = shutdown(kTimeoutMs, fb_shutrsn_app_stopped) == 0;
  stop::endedInOrder();
  if (!done) {
    std::fprintf(stderr, "the database client's shutdown failed or took more than %u s\n", kTimeoutMs / 1000);
    return false;
  }
  return true;
}

namespace fb {

void watchAttachment(const Client& c, Firebird::IAttachment* attachment) {
  stop::watch(attachment, [&c, attachment] {
    QuietStatus st(c);
    attachment->cancelOperation(st.get(), fb_cancel_raise);
  });
}

void unwatchAttachment(Firebird::IAttachment* attachment) { stop::unwatch(attachment); }

}  // namespace fb

namespace fb {

const Client& client(const QString& dllSetting) {
  // Process-wide: a client library is loaded into the process once and kept.
  // Never destroyed: connections anywhere (and the stop requests' interruptions) refer to it.
  static std::mutex mutex;
  static std::map<QString, Client>& loaded = *new std::map<QString, Client>;
  const QString lib = resolveClientLibrary(dllSetting);
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(lib); it != loaded.end()) return it->second;

  // A lock folder that cannot be the user's own stops every database use
  // here: the engine would take the shared default.
  if (const LockFolderRefusal& refusal = prepareEmbeddedLockFolder(); refusal.refused())
    throw DriverError(refusal.message(), {});
  void* handle = dlopen(lib.toLocal8Bit().constData(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle)
    throw DriverError(QStringLiteral("Não foi possível carregar a biblioteca cliente do Firebird \"%1\": %2")
                          .arg(lib, QString::fromLocal8Bit(dlerror())),
                      {});
  using GetMaster = Firebird::IMaster* (*)();
  auto getMaster = reinterpret_cast<GetMaster>(dlsym(handle, "fb_get_master_interface"));
  if (!getMaster)
    throw DriverError(QStringLiteral("\"%1\" não é uma biblioteca cliente do Firebird").arg(lib), {});
  Client c;
  c.library = handle;
  c.master = getMaster();
  c.provider = c.master->getDispatcher();
  c.util = c.master->getUtilInterface();
  c.sqlCode = reinterpret_cast<decltype(c.sqlCode)>(dlsym(handle, "isc_sqlcode"));
  using ShutdownCallback = intptr_t (*)(intptr_t*, int (*)(const int, const int, void*), const int, void*);
  if (auto registerShutdown = reinterpret_cast<ShutdownCallback>(dlsym(handle, "fb_shutdown_callback"))) {
    intptr_t status[20] = {};
    if (registerShutdown(status, onClientShutdown, fb_shut_preproviders, nullptr) != 0 || status[1] != 0)
      std::fprintf(stderr, "the database client's shutdown cannot be followed (error %ld)\n", long(status[1]));
  }
  // A program that does not shut the client down itself does so as it
  // exits, before the client library's own handlers and the destruction of
  // what was made before this point.
  static const bool atExit = std::atexit([] { shutdownClient(); }) == 0;
  if (!atExit) std::fputs("the database client will not be shut down in order at exit\n", stderr);
  return loaded.emplace(lib, c).first->second;
}

namespace {

// One line of a status text. The engine's own words are ASCII; the values it
// quotes come as the client sent them: file names in the system's encoding,
// text values in the connection's character set (WIN1252, or the bytes this
// layer sends, which are WIN1252 too). A line that is not valid in the
// system's encoding is therefore read as WIN1252.
QString decodeStatusLine(const QByteArray& line) {
  QStringDecoder system(QStringDecoder::System, QStringDecoder::Flag::Stateless);
  const QString text = system(line);
  return system.hasError() ? platform::text::fromCp1252(line) : text;
}

}  // namespace

DriverError errorOf(const Client& client, Firebird::IStatus* status) {
  const intptr_t* vector = status->getErrors();
  std::vector<long> codes;
  // Walk the vector: gds codes come as isc_arg_gds entries.
  for (const intptr_t* p = vector; *p != isc_arg_end;) {
    const intptr_t kind = p[0];
    if (kind == isc_arg_gds) codes.push_back(long(p[1]));
    if (kind == isc_arg_cstring) p += 3;
    else p += 2;
  }
  QString text;
  QByteArray buffer(16384, '\0');
  client.util->formatStatus(buffer.data(), unsigned(buffer.size() - 1), status);
  buffer.truncate(qstrnlen(buffer.constData(), size_t(buffer.size())));
  for (QByteArray line : buffer.split('\n')) {
    if (line.isEmpty()) continue;
    // Continuation lines come prefixed with '-' (as the command-line tool
    // prints them); the message text itself does not carry it.
    if (!text.isEmpty() && line.startsWith('-')) line.remove(0, 1);
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += decodeStatusLine(line);
  }
  if (text.isEmpty()) text = QStringLiteral("Erro desconhecido do banco de dados");
  const int sqlCode = client.sqlCode ? int(client.sqlCode(vector)) : 0;
  return DriverError(text, std::move(codes), sqlCode);
}

void Status::raise() {
  // After a stop request a failure is the request's doing (an interrupted
  // statement) or goes unseen as the program ends: no message for it.
  if (stop::stopRequested()) {
    clearException();
    throw StopRequested();
  }
  DriverError e = errorOf(client_, status);
  clearException();
  // A key taken (a primary or unique key, or a unique index) is the dataset
  // error the application words for the clerk.
  if (e.hasCode(isc_unique_key_violation) || e.hasCode(isc_no_dup)) throw KeyViolation(std::move(e));
  throw e;
}

namespace {
// Process-wide: the client library's handles, counted across every connection.
std::atomic<int> handleCount{0};
}  // namespace

int liveHandles() { return handleCount; }

namespace detail {

void counted(int delta) { handleCount += delta; }

using namespace Firebird;

void dispose(const Client& c, IAttachment* p) noexcept {
  QuietStatus st(c);
  p->detach(st.get());
  if (st.failed()) p->release();  // already gone (lost connection)
}

void dispose(const Client& c, ITransaction* p) noexcept {
  QuietStatus st(c);
  p->rollback(st.get());
  if (st.failed()) p->release();
}

void dispose(const Client& c, IStatement* p) noexcept {
  QuietStatus st(c);
  p->free(st.get());
  if (st.failed()) p->release();
}

void dispose(const Client& c, IResultSet* p) noexcept {
  QuietStatus st(c);
  p->close(st.get());
  if (st.failed()) p->release();
}

void dispose(const Client& c, IBlob* p) noexcept {
  QuietStatus st(c);
  p->close(st.get());
  if (st.failed()) p->release();
}

void dispose(const Client&, IMessageMetadata* p) noexcept { p->release(); }
void dispose(const Client&, IMetadataBuilder* p) noexcept { p->release(); }
void dispose(const Client&, IXpbBuilder* p) noexcept { p->dispose(); }

}  // namespace detail
}  // namespace fb
}  // namespace platform::db
