#include "platform/db/FirebirdApi.h"

#include <dlfcn.h>

#include <QStringDecoder>

#include <map>
#include <mutex>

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

int onClientShutdown(const int reason, const int, void*) {
  if (reason != fb_shutrsn_signal) return 0;
  std::function<void()> handler;
  {
    std::lock_guard lock(shutdownMutex());
    handler = shutdownHandler();
  }
  if (handler) handler();
  return 0;
}

}  // namespace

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
  c.master = getMaster();
  c.provider = c.master->getDispatcher();
  c.util = c.master->getUtilInterface();
  c.interpret = reinterpret_cast<decltype(c.interpret)>(dlsym(handle, "fb_interpret"));
  using ShutdownCallback = intptr_t (*)(intptr_t*, int (*)(const int, const int, void*), const int, void*);
  if (auto registerShutdown = reinterpret_cast<ShutdownCallback>(dlsym(handle, "fb_shutdown_callback"))) {
    intptr_t status[20] = {};
    registerShutdown(status, onClientShutdown, fb_shut_postproviders, nullptr);
  }
  return loaded.emplace(lib, c).first->second;
}

void Status::check() {
  if (failed()) {
    DriverError e = error();
    clear();
    throw e;
  }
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

DriverError Status::error() const {
  const intptr_t* vector = wrapper_.getErrors();
  std::vector<long> codes;
  // Walk the vector: gds codes come as isc_arg_gds entries.
  for (const intptr_t* p = vector; *p != isc_arg_end;) {
    const intptr_t kind = p[0];
    if (kind == isc_arg_gds) codes.push_back(long(p[1]));
    if (kind == isc_arg_cstring) p += 3;
    else p += 2;
  }
  QString text;
  if (client_.interpret) {
    char buffer[1024];
    const intptr_t* cursor = vector;
    bool firstLine = true;
    while (client_.interpret(buffer, sizeof buffer, &cursor) > 0) {
      if (!firstLine) text += QLatin1Char('\n');
      // Continuation lines come prefixed with '-' (as the command-line tool
      // prints them); the message text itself does not carry it.
      QByteArray line(buffer);
      if (!firstLine && line.startsWith('-')) line.remove(0, 1);
      text += decodeStatusLine(line);
      firstLine = false;
    }
  }
  if (text.isEmpty()) text = QStringLiteral("Unknown database error");
  int sqlCode = 0;
  return DriverError(text, std::move(codes), sqlCode);
}

}  // namespace fb
}  // namespace platform::db
