#pragma once
// The Firebird client library as the process loads and ends it.
#include <QString>

namespace platform::db {

// Resolves the setting "DLL" to a library this system can load:
// any name ending ".dll" (any case) is the Firebird client "libfbclient.so.2".
QString resolveClientLibrary(const QString& dllSetting);

// Shuts the client library down, once: call on the main thread when every
// connection is closed, before the program ends. (Without that call it runs
// as the program exits.) It is the orderly end of a stop request
// (platform/stop/StopRequests.h). False when it did not finish in time.
bool shutdownClient();

}  // namespace platform::db
