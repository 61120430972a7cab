#pragma once
// Output files of one folder that go in place together (a pair), under the
// folder's lock (FolderLock.h), recorded (PairRecord.h), and repaired after
// a stop (PairRepair.h).
//
// The files first get their hidden names (unnamed ones too) and are then
// recorded in a hidden ".tcera-pair-XXXXXXX" beside them, written under an
// in-writing name (".tcera-pair-writing-XXXXXXX") and synced before it gets
// its record's name, so that a record appears under its name only whole;
// that name reaches the disk before the first rename, and the record goes
// after the last. The record knows
// every file by its content (size and digest, taken as the file was
// written), and every target by what it held then (or that it held
// nothing): a folder copied elsewhere, a disk mounted again or numbered
// anew after a restart is repaired as the folder it was. A program stopped
// between the renames (killed, or the machine losing power) leaves that
// record, and the repair decides by what each target holds now (see
// PairRepair.h). No state leaves new files beside earlier ones in silence.
//
// Putting a pair in place and the repair hold the folder's lock, so that two
// programs writing into one folder put their pairs in place one after the
// other: the folder holds one program's pair, never one file of each.
// Every placement resolves the records of its targets under that lock
// first, as the repair does.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/folder/FolderErrors.h"
#include "platform/folder/FolderLock.h"
#include "platform/folder/OutputFile.h"

namespace platform::folder {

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
  // names) left there (see PairRepair.h), then removes the temporary files of those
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

}  // namespace platform::folder
