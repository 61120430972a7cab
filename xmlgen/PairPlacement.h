#pragma once
// Output files of one folder that go in place together (a pair): the
// folder's lock, the record of the pair, its repair after a stop, and the
// clean-up of temporary files no program is writing.
//
// The files first get their hidden names (unnamed ones too) and are then
// recorded in a hidden ".tcera-pair-XXXXXXX" beside them, synced to the disk
// before the first rename and removed after the last. The record knows
// every file by its content (size and digest, taken as the file was
// written), and every target by what it held then (or that it held
// nothing): a folder copied elsewhere, a disk mounted again or numbered
// anew after a restart is repaired as the folder it was. A program stopped
// between the renames (killed, or the machine losing power) leaves that
// record, and the repair decides by what each target holds now: its new
// file (moved), the file it held (untouched), or neither (replaced).
//  - Every target moved or untouched, and every file not yet moved whole:
//    the pair is completed.
//  - Every target replaced (a later pair put there since, which stderr
//    says), or none moved nor replaced while a file not yet moved is no
//    longer whole: the record goes with its temporary files and the folder
//    keeps the pair it holds.
//  - Any other state (new files beside earlier ones whose new file is no
//    longer whole, or a target replaced beside one moved or untouched: a
//    new file changed in place, say): the repair raises MixedPairError
//    naming which file is new, which is earlier and which is neither, and
//    the record stays in the folder as its mark, so that every later repair
//    says it again, until a pair is put in place there whole; that pair
//    ends the mark and the temporary files it names.
//  - A file the repair cannot read (its mode, an input/output error, a file
//    gone or changed while it was read), a record another program holds,
//    one of a format this version does not read, or one written whole and
//    changed since (a checksum that fails, a line of another form, bytes
//    after its end, a file named that is not one of the targets): nothing
//    is judged.
//    Nothing of that record moves or goes (the record, every temporary file
//    of the targets, every target), and the repair raises
//    UnjudgedPairError naming the file and the system's reason, at every
//    repair until it can be judged; a pair put in place leaves it too.
// No state leaves new files beside earlier ones in silence. No record goes
// before a sync of the folder's entries that puts its renames on the disk.
//
// Only files in the forms this module gives its own go: a record is a file
// named exactly as records are (".tcera-pair-" and seven digits and
// lower-case letters), a temporary file one named exactly as OutputFile
// names them; either only when it is this user's, a regular file, and not
// locked (flock) by the program that writes it. A record goes when its pair
// is resolved, or when it was written only in part (a prefix of a record
// without its end line: no rename had started); a record that cannot be
// judged stays, whatever it holds. Anything else in the folder is left
// alone. Records are made 0600 on every folder: only their owner can read,
// change or lock them (each user's repair passes over the others' records).
//
// Putting a pair in place and the repair hold the folder's lock
// (".tcera-lock", open only to those who may write the folder: a lock file
// of this user found with another mode is set to the folder's, narrowed or
// widened, one of another user is named in the failure; on a disk that
// keeps no modes, FAT or NTFS through FUSE or a share, it stays as the disk
// shows it, said once on stderr), so that two
// programs writing into one folder put their pairs in place one after the
// other: the folder holds one program's pair, never one file of each.
// Every placement resolves the records of its targets under that lock
// first, as the repair does.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "xmlgen/OutputFile.h"

namespace xmlgen {

// What the caller of a placement or a repair is asked and told while it works.
struct PlacementWatch {
  // Polled while waiting (lock) and between the repair's steps; true ends
  // the work with platform::Abort.
  std::function<bool()> givenUp;
  // Called once, at once, when another program holds the folder's lock.
  std::function<void(const QString& folder)> waiting;
};

// What the repair found and kept in the folder (see above): new files of an
// interrupted pair beside files that are not, which a run that puts its pair
// in place there ends. A run goes on past it.
class MixedPairError : public platform::InOutError {
 public:
  using InOutError::InOutError;
};

// A record the repair could not judge (see above), with any other finding
// of the same repair: kept, with every temporary file of the targets, until
// it can be judged. A run goes on past it too; its pair does not end it.
class UnjudgedPairError : public MixedPairError {
 public:
  // `message` says every finding; `unjudged` only what could not be judged,
  // which stays after a pair goes in place.
  UnjudgedPairError(const QString& message, QString unjudged)
      : MixedPairError(message), unjudged_(std::move(unjudged)) {}
  const QString& unjudged() const { return unjudged_; }

 private:
  QString unjudged_;
};

class PairPlacement {
 public:
  // Puts finished files of one folder in place, in the given order, each by
  // a rename over its target, the renames back to back once every file is
  // ready to move, recorded, under the folder's lock. `placed` runs right
  // after the last rename, before a stop request may end the process (for
  // the status that says the files are in place): the renames and it are
  // held against the end of the process for a bounded time (StopHold).
  // Raises PlacementError (naming the file) when one cannot be put in
  // place: every target is checked first (a folder there, a file of
  // another user in a shared folder with the sticky bit that only its owner
  // may replace). Until the first rename no file has moved and the temporary files
  // go with their objects; when a later rename fails the record and the
  // files not yet moved stay for the repair. A failed sync of the folder
  // after the renames leaves the record (the pair is in place; a stop
  // before its names reach the disk is completed by the repair) and is said
  // on stderr. Raises platform::StopRequested when a stop request comes,
  // and platform::Abort when `watch` gives up, while it waits for another
  // program's lock (the temporary files then go, nothing moved).
  static void putInPlace(const std::vector<OutputFile*>& files, const std::function<void()>& placed = {},
                         const PlacementWatch& watch = {});

  // Makes a folder ready for use by a program that may have been stopped at
  // any point before: resolves every record of the given targets (file
  // names) left there (see above), then removes the temporary files of those
  // targets that no program is writing (none while a record could not be
  // judged). Every target is checked before any file moves. Nothing happens
  // when the folder does not exist. Raises platform::InOutError naming the
  // file and the record when an interrupted pair cannot be completed (its
  // record then stays), MixedPairError when the folder holds new files
  // beside others that a run must replace, and UnjudgedPairError when a
  // record could not be judged.
  // Raises platform::StopRequested or platform::Abort (`watch` gave up)
  // while it waits for the lock, or between its steps.
  static void recoverFolder(const QString& folder, const QStringList& targets, const PlacementWatch& watch = {});
};

}  // namespace xmlgen
