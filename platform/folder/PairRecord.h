#pragma once
// The record of a pair of output files being put in place (PairPlacement):
// its text, written (recordText) and read (readRecord, from the text alone),
// and its file (PairRecord):
//   tcera pair 4
//   <temporary file> TAB <target> TAB <its content> TAB <what the target held then>
//   end <checksum>
// one line a file, in rename order. A file is known by its content (its
// size and digest, files::ContentDigest), never by its device, inode or
// times, which a copy, a mount or a restart may change; what the target
// held is in files::contentAt's terms ("-": nothing). The checksum
// (SHA-256, hexadecimal) is of every line before the last, so a record cut
// short or changed is known. Names are of files in the record's own folder.
//
// A record is made 0600 (its owner's alone, on every folder) under a name
// of its own while it is written (".tcera-pair-writing-" and seven of
// randomSuffix()'s characters, which no repair takes for a record), synced
// to the disk, and only then given its record's name (".tcera-pair-" and
// seven of them), before the first rename. So a record appears under its
// name only whole: a stop while it was written leaves an in-writing file,
// which the repair removes (nothing had moved before its record existed).
// A record is judged when it is a record of the targets and its checksum
// holds; any other text (empty, cut short, a checksum that fails, a line of
// another form, bytes after the end line, an entry naming another file or a
// target twice, no entry at all) was changed after it was written, and the
// record cannot be judged: it stays with every temporary file of the
// targets, and every repair says so. A text that begins with another
// version's head line ("tcera pair 3", with its line end or still without
// it) is a record of another version, whose pair this one cannot judge
// either.
#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace platform::folder {

// The prefix of a record's name, and of a record's while it is written,
// each followed by seven of randomSuffix()'s characters.
extern const QByteArray kRecordPrefix;
extern const QByteArray kWritingPrefix;

// One line of a record: a file of the pair.
struct RecordEntry {
  QByteArray temp;
  QByteArray target;
  QByteArray content;
  QByteArray earlier;
};

// The text of a record of `entries`, its checksum included.
QByteArray recordText(const std::vector<RecordEntry>& entries);

// Whether `name` is in the form of a record's name, or of one being written.
bool isRecordName(const QByteArray& name);
bool isWritingName(const QByteArray& name);

// How a record's text stands (see above).
enum class RecordState { Whole, Changed, OtherFormat };

struct RecordReading {
  RecordState state = RecordState::Changed;
  std::vector<RecordEntry> entries;  // of a whole one
  QString why;                        // of a changed one, for the clerk
  QByteArray whyText;                 // and for stderr
};

// Reads a record's text for the targets (file names; see above).
RecordReading readRecord(const QByteArray& text, const QList<QByteArray>& targets);

// A record written and synced to the disk, locked while its pair goes in
// place; remove() ends it, leave() leaves it in the folder. It is made 0600
// on every folder: no other user needs to open it (every repair passes over
// other users' records), so no one else can change it, empty it or lock it.
class PairRecord {
 public:
  PairRecord() = default;
  ~PairRecord() { leave(); }
  PairRecord(const PairRecord&) = delete;
  PairRecord& operator=(const PairRecord&) = delete;

  // Writes the record under its in-writing name, by one write, syncs it,
  // gives it its record's name (never over another file) and syncs the
  // folder's entries; answers 0 or the system's error (the record then
  // gone).
  int write(const QByteArray& folder, const std::vector<RecordEntry>& entries);
  const QByteArray& path() const { return path_; }
  void remove();
  void leave();

 private:
  int name(const QByteArray& folder, QByteArray suffix);

  QByteArray path_;
  int fd_ = -1;
};

}  // namespace platform::folder
