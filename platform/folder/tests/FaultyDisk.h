#pragma once
// Faults in the way of the output files' system calls: a disk that takes
// only so many more bytes (the write that crosses the limit is taken in part,
// the next one fails with "no space left"), writes taken a few bytes at a
// time, a sync, a rename or a sync of the folder's entries that fails. In
// use while the object lives.
#include <cerrno>
#include <climits>
#include <limits>
#include <string>
#include <unistd.h>

#include "platform/folder/OutputFile.h"

namespace platform::folder::testing {

class FaultyDisk : public FileSystemCalls {
 public:
  FaultyDisk() : previous_(FileSystemCalls::install(this)) {}
  ~FaultyDisk() override { FileSystemCalls::install(previous_); }
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  qint64 room = std::numeric_limits<qint64>::max();  // bytes the disk still takes for the output files
  qint64 recordRoom = std::numeric_limits<qint64>::max();  // and for the record of a pair
  size_t mostPerWrite = std::numeric_limits<size_t>::max();
  int syncError = 0;      // errno of every sync, 0: none
  int renameFailing = -1;  // the rename (counted from 0) that fails
  int renameError = EACCES;
  int folderSyncFailing = -1;  // the sync of the folder (counted from 0) that fails
  int folderSyncError = EIO;
  int folderSyncs = 0;
  bool unnamed = true;  // unnamed temporary files allowed
  int renames = 0;
  qint64 written = 0;

  ssize_t write(int fd, const void* data, size_t size) override {
    qint64& room = isRecord(fd) ? recordRoom : this->room;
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
  int syncFolder(int fd) override {
    if (folderSyncs++ == folderSyncFailing) {
      errno = folderSyncError;
      return -1;
    }
    return FileSystemCalls::syncFolder(fd);
  }
  bool unnamedFiles() override { return unnamed && FileSystemCalls::unnamedFiles(); }

 private:
  static bool isRecord(int fd) {
    char name[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
    return n > 0 && std::string(name, size_t(n)).find("/.tcera-pair-") != std::string::npos;
  }

  FileSystemCalls* previous_;
};

}  // namespace platform::folder::testing
