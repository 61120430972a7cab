#pragma once
// The repair of an output folder after a stop: the records of pairs whose
// putting in place was interrupted, and the clean-up of temporary files no
// program is writing.
//
// A program stopped between the renames of a pair (killed, or the machine
// losing power) leaves its record (PairRecord.h), and the repair decides by
// what each target holds now: its new file (moved), the file it held
// (untouched), or neither (replaced).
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
//    gone or changed while it was read), a record or a file it names that
//    is not this user's alone (another link to it; a record of another mode
//    than 0600 where the disk keeps modes), a record another program holds,
//    one of a format this version does not read, or one changed since it
//    was written (empty, cut short, a checksum that fails, a line of
//    another form, bytes after its end, a file named that is not one of the
//    targets): nothing is judged.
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
// names them, an in-writing record one named exactly as they are; each only
// when it is this user's, a regular file of one link, and not locked
// (flock) by the program that writes it. A record goes when its pair is
// resolved; an in-writing one always (no rename had started before its
// record had its name); a record that cannot be judged stays, whatever it
// holds. Anything else in the folder is left alone. Records are made 0600
// on every folder: only their owner can read, change or lock them (each
// user's repair passes over the others' records).
//
// Each record is repaired in three steps: what the folder holds is read
// (the record, then the files it names), judged from what was read alone
// (judgeRecord), and then acted on. A stop request ends the reading of a
// file at its next block: the repair then raises platform::StopRequested,
// nothing of that record moved.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

#include "platform/folder/FolderErrors.h"
#include "platform/folder/FolderLock.h"
#include "platform/folder/PairRecord.h"

namespace platform::folder {

// What would stop the rename of a file over `target` after another file had
// moved, found before any file moves: a folder there, or a file of another
// user in a folder with the sticky bit (a shared folder) that is not this
// user's either, which only the file's owner or the folder's may replace.
// Answers the failure's text, naming the target, or nothing.
QString blockedTarget(const QByteArray& folder, const QByteArray& target);

// A temporary file of this user that no program is writing any more goes.
void removeIfUnused(const QByteArray& path);

// What the repair of one record leaves: what the clerk must know (said on
// stderr too), and the record kept in the folder. A record judged (new
// files beside others) is the folder's mark, with the temporary files it
// still names: a whole pair put in place ends them. A record that could not
// be judged stays whatever comes, and while it is there no temporary file
// of the targets goes, since it may name any.
struct Resolution {
  QString problem;
  QByteArray keptRecord;
  QList<QByteArray> keptTemps;
  bool judged = true;
};

// What one file of a whole record holds now, as the repair read it.
struct EntryState {
  bool whole = false;         // its temporary file is there (this user's) with the content recorded
  bool holdsNew = false;      // its target holds the new content
  bool holdsEarlier = false;  // its target holds what it held when the record was written
};

// What the repair read of one record and of the files it names.
struct RecordFindings {
  // How far the record itself could be read: not there as this user's
  // regular file (gone meanwhile too), or it could not be opened, it has
  // another name (a link), another program holds it, it could not be
  // locked, it could not be read; or read.
  enum class Access { NotOurs, CannotOpen, OtherLinks, Held, CannotLock, CannotRead, Read };
  Access access = Access::NotOurs;
  int error = 0;                  // the system's error of a failed open, lock or read
  mode_t mode = 0600;             // the record's, once open
  bool keepsModes = true;         // the folder's disk keeps modes (FolderLock::keepsModes)
  QByteArray text;                // the record's text, once read
  RecordReading reading;          // readRecord's answer of it
  std::vector<EntryState> files;  // of a whole record, one an entry, in its order
  QStringList unread;             // files that could not be read, for the clerk
  QStringList notOwn;             // files named that have another name (a link)
  QList<QByteArray> unreadText;   // and for stderr, both
};

// What the repair does with one record, judged from what was read alone.
struct Verdict {
  enum class Action {
    Nothing,       // not this user's record, or gone: left alone
    Unjudged,      // kept with everything it may name, and said (see unjudged())
    Complete,      // every target moved or untouched, every file not yet moved whole
    Drop,          // every target replaced, or nothing moved and a new file not whole
    Mark,          // new files beside others: the record stays as the folder's mark
  };
  Action action = Action::Nothing;
  QString why;       // Unjudged: for the clerk,
  QByteArray whyText;  // for stderr,
  QString until;     // and how long it is said (empty: until it can be judged)
  QString problem;   // Mark: what the clerk must know
  QByteArray said;   // Drop, Mark: the line on stderr
};

// Judges a record at `path` (of `folder`, for the targets) from what the
// repair read of it; touches nothing.
Verdict judgeRecord(const RecordFindings& found, const QByteArray& folder, const QByteArray& path,
                    const QList<QByteArray>& targets);

// Repairs one record of the folder (read, judge, act), under the folder's
// lock (whose file tells whether the disk keeps modes). A record of another
// user or of another kind is left alone. Raises, naming the target and the
// record, when a file cannot be moved.
Resolution resolveRecord(const QByteArray& folder, const QByteArray& name, const QList<QByteArray>& targets,
                         bool keepsModes);

// The hidden files of the targets in a folder: records, records being
// written, this module's temporary files, and whether a lock file is there.
struct HiddenFiles {
  std::vector<QByteArray> records, writing, temporaries;
  bool lockFile = false;  // left by a program stopped while it held the lock
  bool any() const { return !records.empty() || !writing.empty() || !temporaries.empty() || lockFile; }
};

HiddenFiles hiddenFiles(const QByteArray& folder, const QList<QByteArray>& targets);

// Resolves every record of the targets in the folder; answers what each
// leaves in it (see resolveRecord).
std::vector<Resolution> resolveRecords(const QByteArray& folder, const std::vector<QByteArray>& records,
                                       const QList<QByteArray>& targets, bool keepsModes);

// Records a program was writing when it stopped: nothing had moved before
// its record had its name, so they go (this user's, not in use, of one
// name), whatever they hold; what they name is left to the clean-up.
void removeLeftInWriting(const QByteArray& folder, const std::vector<QByteArray>& writing);

// The repair of a folder (PairPlacement::recoverFolder): under the folder's
// lock, every record of the targets resolved, then the temporary files of
// the targets no program is writing removed (none while a record could not
// be judged).
void repairFolder(const QString& folder, const QStringList& targets, const PlacementWatch& watch);

}  // namespace platform::folder
