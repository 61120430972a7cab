#pragma once
// A file of the output folder, written whole or not at all.
//
// The bytes go to a temporary file in the target's folder: an unnamed one
// where the system allows it (a program killed half-way leaves nothing
// behind), else a hidden ".<name>.XXXXXX". Every write is checked and
// repeated until all its bytes are taken; finish() syncs the file to the disk
// and checks that too. Only a finished file is put in place, by a rename
// over the target, so the folder holds either the earlier file or the whole
// new one. A failure raises platform::InOutError with the system's own
// reason (for a full disk "No space left on device"); an output file that
// is not put in place is removed when it goes.
#include <QString>
#include <sys/types.h>
#include <vector>

namespace xmlgen {

class OutputFile {
 public:
  // Creates the temporary file in the target's folder; raises when it
  // cannot be created.
  explicit OutputFile(const QString& target);
  ~OutputFile();  // discards the temporary file unless put in place
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all of `data` or raises.
  void write(const char* data, qsizetype size);
  // Syncs the written bytes to the disk; raises when they did not all get
  // there. Nothing can be written after it.
  void finish();
  bool finished() const { return finished_; }

  // Puts finished files in place, in the given order, each by a rename over
  // its target, the renames back to back once every file is ready to move.
  // Raises (naming the file) when one cannot be put in place; files not yet
  // moved then stay temporary and go with their objects.
  static void putInPlace(const std::vector<OutputFile*>& files);
  void putInPlace() { putInPlace({this}); }
  bool placed() const { return placed_; }

  const QString& target() const { return target_; }

 private:
  [[noreturn]] void fail(const QString& what, int error);
  void discard();
  void name();  // gives an unnamed temporary file its hidden name

  QString target_;
  QString folder_;
  QString tempPath_;  // empty while the temporary file has no name
  int fd_ = -1;
  bool finished_ = false;
  bool placed_ = false;
};

// The system calls an output file makes to write, sync and rename. Tests put
// their own in place to make a call fail (a disk that fills at byte N).
class FileSystemCalls {
 public:
  virtual ~FileSystemCalls() = default;
  virtual ssize_t write(int fd, const void* data, size_t size);
  virtual int sync(int fd);
  virtual int rename(const char* from, const char* to);
  // Whether temporary files may be made without a name.
  virtual bool unnamedFiles();

  // Puts `calls` in use (nullptr: the system's); answers the previous ones.
  static FileSystemCalls* install(FileSystemCalls* calls);
  static FileSystemCalls& current();
};

}  // namespace xmlgen
