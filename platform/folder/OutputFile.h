#pragma once
// A file of the output folder, written whole or not at all.
//
// The bytes go to a temporary file in the target's folder: an unnamed one
// where the system allows it (a program killed half-way leaves nothing
// behind), else a hidden ".tcera-temp-<name>.XXXXXXX", locked (flock) while
// it is written. Every write is checked and repeated until all its bytes
// are taken; finish() syncs the file to the disk and checks that too. Only
// a finished file is put in place, by a rename over the target, so the
// folder holds either the earlier file or the whole new one. A failure
// raises platform::InOutError with the system's reason in the clerk's words
// (for a full disk "não há espaço livre no dispositivo (ENOSPC)"); an
// output file that is not put in place is removed when it goes. The content's digest is taken as the bytes are
// written (never read back), for the record of a pair. The temporary file
// is open to its owner alone (0600) while it is written and waits; just
// before its rename it takes the permissions of the regular file it
// replaces (a link there lends none of what it names), or the folder's
// default where there is none (0666 less the file mask); a disk that keeps
// no modes stops nothing.
//
// Files that go in place together (a pair) are put there by PairPlacement,
// whose record needs what each target held: readTargetAhead() takes it
// while the file is still being written.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <sys/types.h>

#include "platform/folder/FileSystemCalls.h"
#include "platform/folder/FolderErrors.h"

namespace platform::folder {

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

  // Puts the finished file in place by a rename over its target; raises
  // PlacementError (naming the file) when it cannot. A failed sync of the
  // folder after the rename is said on stderr.
  void putInPlace();
  bool placed() const { return placed_; }

  const QString& target() const { return target_; }

  // Starts reading what the target holds now (its content text, as the
  // record of a pair keeps it) on a worker of this object's own, so that
  // putting the pair in place later reads again, under the folder's lock,
  // only a target that has changed since (its device, inode, size,
  // modification or change time). A read that fails, whatever the reason,
  // leaves the content unknown: the placement then reads the target. The
  // worker is given up with the file (failed, discarded or gone): it stops
  // at its next read, and one held in a read is left to end by itself.
  // Without it, the placement reads the target then.
  void readTargetAhead();

  // The steps of putting several files in place together (PairPlacement).
  const QString& folder() const { return folder_; }
  bool isOpen() const { return fd_ >= 0; }
  // The temporary file's path; empty while it has no name.
  const QString& temporaryPath() const { return tempPath_; }
  // What was written, as the record of a pair knows it (files::ContentDigest).
  QByteArray contentText() const { return content_.text(); }
  // Waits for the read ahead to end; `check` (when given) runs while it
  // waits and may raise to end the wait (the file is then discarded).
  void waitTargetRead(const std::function<void()>& check);
  // What the target holds now, in contentAt's terms: the content read ahead
  // when the target is still as it was then, else read now.
  QByteArray targetContent();
  int name();  // gives an unnamed temporary file its hidden name; 0 or the error
  // Gives the file its mode (files::finalModeFor) just before its rename;
  // 0, or the error of a change refused for another reason than a disk
  // that keeps no modes. A file that has got another name (link) meanwhile
  // keeps its mode and is not moved (EMLINK).
  int takeMode(mode_t mode);
  void moved();  // the rename has put it in place
  void keep();  // leaves the named temporary file to the repair
  void discard();  // the temporary file goes

 private:
  [[noreturn]] void fail(int error);
  struct TargetRead;
  // Gives the read ahead up.
  void endTargetRead();

  QString target_;
  QString folder_;
  QString tempPath_;  // empty while the temporary file has no name
  files::ContentDigest content_;  // of every byte written, as it is written
  std::unique_ptr<TargetRead> ahead_;  // the target read ahead, while there is one
  int fd_ = -1;  // open (and locked) until the file is put in place or goes
  bool finished_ = false;
  bool placed_ = false;
};

}  // namespace platform::folder
