#pragma once
// Faults in the way of the output files' system calls: a disk that takes
// only so many more bytes (the write that crosses the limit is taken in part,
// the next one fails with "no space left"), writes taken a few bytes at a
// time, a sync or a rename that fails. In use while the object lives.
#include <cerrno>
#include <limits>

#include "xmlgen/OutputFile.h"

namespace xmlgen::testing {

class FaultyDisk : public FileSystemCalls {
 public:
  FaultyDisk() : previous_(FileSystemCalls::install(this)) {}
  ~FaultyDisk() override { FileSystemCalls::install(previous_); }
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  qint64 room = std::numeric_limits<qint64>::max();  // bytes the disk still takes
  size_t mostPerWrite = std::numeric_limits<size_t>::max();
  int syncError = 0;      // errno of every sync, 0: none
  int renameFailing = -1;  // the rename (counted from 0) that fails
  int renameError = EACCES;
  bool unnamed = true;  // unnamed temporary files allowed
  int renames = 0;
  qint64 written = 0;

  ssize_t write(int fd, const void* data, size_t size) override {
    if (room <= 0) {
      errno = ENOSPC;
      return -1;
    }
    size_t take = std::min(size, mostPerWrite);
    if (qint64(take) > room) take = size_t(room);
    const ssize_t n = FileSystemCalls::write(fd, data, take);
    if (n > 0) {
      room -= n;
      written += n;
    }
    return n;
  }
  int sync(int fd) override {
    if (syncError) {
      errno = syncError;
      return -1;
    }
    return FileSystemCalls::sync(fd);
  }
  int rename(const char* from, const char* to) override {
    if (renames++ == renameFailing) {
      errno = renameError;
      return -1;
    }
    return FileSystemCalls::rename(from, to);
  }
  bool unnamedFiles() override { return unnamed && FileSystemCalls::unnamedFiles(); }

 private:
  FileSystemCalls* previous_;
};

}  // namespace xmlgen::testing
