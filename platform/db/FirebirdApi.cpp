#include "platform/db/FirebirdApi.h"

#include <dlfcn.h>
#include <semaphore.h>
#include <signal.h>

#include <QStringDecoder>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

#include "platform/db/Connection.h"
#include "platform/db/LockFolder.h"
#include "platform/text/Cp1252.h"

namespace platform::db {

QString resolveClientLibrary(const QString& dllSetting) {
  const QString name = dllSetting.trimmed();
  if (name.isEmpty() || name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
    return QStringLiteral("libfbclient.so.2");
  return name;
}

namespace {

std::mutex& shutdownMutex() {
  static std::mutex m;
  return m;
}

std::function<void()>& shutdownHandler() {
  static std::function<void()> handler;
  return handler;
}

std::atomic<bool> stopSeen{false};
std::atomic<bool> handlerRan{false};

// The program's handler, once.
void runShutdownHandler() {
  if (handlerRan.exchange(true)) return;
  std::function<void()> handler;
  {
    std::lock_guard lock(shutdownMutex());
    handler = shutdownHandler();
  }
  if (handler) handler();
}

// Before the connections close the request is noted, so that whatever
// fails from then on knows why; after they closed, the program's handler runs.
int onClientShutdown(const int reason, const int phase, void*) {
  if (reason != fb_shutrsn_signal) return 0;
  stopSeen = true;
  if (phase == fb_shut_postproviders) runShutdownHandler();
  return 0;
}

// The client library's own reaction to SIGINT and SIGTERM does not always
// come (a signal can go by without its shutdown ever starting), so the layer
// watches the signals too: the handler notes the request at once and wakes a
// thread of ours, which makes the client library shut its connections down
// (a no-op when it is doing so already) and then runs the program's handler.
// The library's own handler still runs after ours.
struct SignalWatch {
  sem_t wake;
  struct sigaction previous[2];
  int (*shutdown)(unsigned, int) = nullptr;
};

SignalWatch& signalWatch() {
  static SignalWatch w;
  return w;
}

constexpr int kStopSignals[2] = {SIGINT, SIGTERM};

void onStopSignal(int sig, siginfo_t* info, void* context) {
  const int saved = errno;
  SignalWatch& w = signalWatch();
  stopSeen = true;
  sem_post(&w.wake);
  const struct sigaction& before = w.previous[sig == SIGINT ? 0 : 1];
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler) {
    before.sa_handler(sig);
  }
  errno = saved;
}

void watchStopSignals(void* library) {
  SignalWatch& w = signalWatch();
  w.shutdown = reinterpret_cast<int (*)(unsigned, int)>(dlsym(library, "fb_shutdown"));
  if (!w.shutdown) return;
  if (sem_init(&w.wake, 0, 0) != 0) return;
  std::thread([] {
    SignalWatch& watch = signalWatch();
    while (sem_wait(&watch.wake) != 0) {
    }
    if (watch.shutdown) watch.shutdown(0, fb_shutrsn_signal);
    runShutdownHandler();
  }).detach();
  for (int i = 0; i < 2; ++i) {
    struct sigaction action = {};
    action.sa_sigaction = onStopSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(kStopSignals[i], &action, &w.previous[i]);
  }
}

}  // namespace

bool stopRequested() { return stopSeen; }

void setSignalShutdownHandler(std::function<void()> handler) {
  std::lock_guard lock(shutdownMutex());
  shutdownHandler() = std::move(handler);
}

namespace fb {

const Client& client(const QString& dllSetting) {
  static std::mutex mutex;
  static std::map<QString, Client> loaded;
  const QString lib = resolveClientLibrary(dllSetting);
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(lib); it != loaded.end()) return it->second;

  prepareEmbeddedLockFolder();
  void* handle = dlopen(lib.toLocal8Bit().constData(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle)
    throw DriverError(QStringLiteral("Unable to load the Firebird client library \"%1\": %2")
                          .arg(lib, QString::fromLocal8Bit(dlerror())),
                      {});
  using GetMaster = Firebird::IMaster* (*)();
  auto getMaster = reinterpret_cast<GetMaster>(dlsym(handle, "fb_get_master_interface"));
  if (!getMaster)
    throw DriverError(QStringLiteral("\"%1\" is not a Firebird client library").arg(lib), {});
  Client c;
  c.library = handle;
  c.master = getMaster();
  c.provider = c.master->getDispatcher();
  c.util = c.master->getUtilInterface();
  c.sqlCode = reinterpret_cast<decltype(c.sqlCode)>(dlsym(handle, "isc_sqlcode"));
  using ShutdownCallback = intptr_t (*)(intptr_t*, int (*)(const int, const int, void*), const int, void*);
  if (auto registerShutdown = reinterpret_cast<ShutdownCallback>(dlsym(handle, "fb_shutdown_callback"))) {
    intptr_t status[20] = {};
    registerShutdown(status, onClientShutdown, fb_shut_preproviders | fb_shut_postproviders, nullptr);
  }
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
  if (text.isEmpty()) text = QStringLiteral("Unknown database error");
  const int sqlCode = client.sqlCode ? int(client.sqlCode(vector)) : 0;
  return DriverError(text, std::move(codes), sqlCode);
}

void watchStopSignals(const Client& c) {
  static std::once_flag once;
  std::call_once(once, [&] { platform::db::watchStopSignals(c.library); });
}

void Status::raise() {
  DriverError e = errorOf(client_, status);
  clearException();
  throw e;
}

namespace {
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
