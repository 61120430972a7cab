#pragma once
// A file of the output folder, written whole or not at all.
//
// The bytes go to a temporary file in the target's folder: an unnamed one
// where the system allows it (a program killed half-way leaves nothing
// behind), else a hidden ".tcera-temp-<name>.XXXXXX". Every write is checked
// and repeated until all its bytes are taken; finish() syncs the file to the
// disk and checks that too. Only a finished file is put in place, by a rename
// over the target, so the folder holds either the earlier file or the whole
// new one. A failure raises platform::InOutError with the system's own
// reason (for a full disk "No space left on device"); an output file that
// is not put in place is removed when it goes.
//
// Files that go in place together (a pair) first get their hidden names
// (unnamed ones too) and are then recorded in a hidden ".tcera-pair-XXXXXXX"
// beside them, synced to the disk before the first rename and removed after
// the last. A program stopped between the renames
// (killed, or the machine losing power) leaves that record, and
// recoverFolder, run before the folder is used again, completes the pair or,
// when its files are not all there whole, removes what was not yet moved:
// the folder then holds the earlier files or the whole new ones.
//
// The record proves it is this class's own: a head line, a checksum of its
// text, and only the given targets with temporary files named after them.
// recoverFolder acts only on records and files of the user who runs it and
// of the forms named above, opened without waiting and used only when they
// are regular files; anything else in the folder is left alone.
//
// Every temporary file and record is locked (flock) by the program that
// writes it while it works on it: recoverFolder leaves locked ones alone.
// Putting a pair in place and recoverFolder also hold the folder's lock
// (".tcera-lock"), so that two programs writing into one folder put their
// pairs in place one after the other: the folder holds one program's pair,
// never one file of each.
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

#include "platform/Errors.h"

namespace xmlgen {

// A failure to put files in place: `moved` names the targets (file names)
// already replaced by their new files, `pending` those whose new files stay
// for recoverFolder. With nothing moved, the folder holds its earlier files.
class PlacementError : public platform::InOutError {
 public:
  PlacementError(const QString& message, QStringList moved = {}, QStringList pending = {})
      : InOutError(message), moved_(std::move(moved)), pending_(std::move(pending)) {}
  const QStringList& moved() const { return moved_; }
  const QStringList& pending() const { return pending_; }

 private:
  QStringList moved_, pending_;
};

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

  // Puts finished files of one folder in place, in the given order, each by
  // a rename over its target, the renames back to back once every file is
  // ready to move and, for more than one file, recorded under the folder's
  // lock. Raises PlacementError (naming the file) when one cannot be put in
  // place. Until the first rename (the record, the folder's syncs before it,
  // the lock) no file has moved and the temporary files go with their
  // objects; when a later rename fails the record and the files not yet
  // moved stay for recoverFolder to complete the pair. A failed sync of the
  // folder after the renames leaves the record (the pair is in place; a
  // stop before its names reach the disk is completed by recoverFolder) and
  // is said on stderr.
  static void putInPlace(const std::vector<OutputFile*>& files);
  void putInPlace() { putInPlace({this}); }
  bool placed() const { return placed_; }

  const QString& target() const { return target_; }

  // Made ready for use by a program that may have been stopped at any point
  // before: completes or undoes a pair of the given targets (file names)
  // whose putting in place was interrupted (see above), then removes the
  // temporary files of those targets that no program is writing: this
  // class's, and those of earlier versions of this program
  // (".<target>.XXXXXX", six or seven letters and digits). Every target is
  // checked before any file moves. Nothing happens when the folder does not
  // exist. Raises platform::InOutError (naming the file and the record) when
  // an interrupted pair cannot be completed; its record then stays.
  static void recoverFolder(const QString& folder, const QStringList& targets);

  // The prefix of every hidden file this class makes in a folder.
  static constexpr const char* kPrefix = ".tcera-";

 private:
  [[noreturn]] void fail(const QString& what, int error);
  void discard();
  int name();  // gives an unnamed temporary file its hidden name; 0 or the error
  void keep();  // leaves the named temporary file to recoverFolder

  QString target_;
  QString folder_;
  QString tempPath_;  // empty while the temporary file has no name
  int fd_ = -1;  // open (and locked) until the file is put in place or goes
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
  // Syncs the entries of the folder open as `fd` (names made, moved, removed).
  virtual int syncFolder(int fd);
  // Whether temporary files may be made without a name.
  virtual bool unnamedFiles();
  // The moments of putting a pair in place, for tests that stop the program
  // there: the files named (`file` -1), the record on the disk (-1), file
  // number `file` moved, the record removed (-1); and the folder's lock
  // found held by another program (-1), once each try.
  enum class Moment { Named, Recorded, Moved, Done, Waiting };
  virtual void reached(Moment moment, int file) { (void)moment; (void)file; }

  // Puts `calls` in use (nullptr: the system's); answers the previous ones.
  static FileSystemCalls* install(FileSystemCalls* calls);
  static FileSystemCalls& current();
};

}  // namespace xmlgen
