#pragma once
// A whole file read with the system's own calls, so that a failure keeps its
// errno, and with it the reason the clerk is told (SystemErrors.h); QFile
// keeps only an English text of it.
#include <QString>
#include <cstddef>
#include <functional>

namespace platform::text {

// Hands `take` the file's bytes piece by piece, in order. Answers 0 once the
// whole file is read, or the errno of the open or read that failed.
int readInPieces(const QString& path, const std::function<void(const char* bytes, std::size_t size)>& take);

}  // namespace platform::text
