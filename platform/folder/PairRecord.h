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
// A record is made 0600 (its owner's alone, on every folder) as
// ".tcera-pair-" and seven of randomSuffix()'s characters, written by one
// write and synced before the first rename. A stop while it was written can
// therefore leave any prefix of its text, and nothing else: no rename had
// started then. So a record is taken as written in part (and removed, what
// it names left to the clean-up) only when its text is such a prefix of a
// record without its end line: nothing; or a prefix of the head line; or
// the head line, whole entry lines of the targets (four fields, each target
// once, each with a temporary file named after it), and at most one last
// line without its line end that is a prefix of an entry line or of the end
// line that the lines before it call for. A text holding a whole end line
// was written whole: it is judged when it is a record of the targets and
// its checksum holds; anything else (a checksum that fails, a line of
// another form, bytes after the end line, an entry naming another file or a
// target twice, no entry at all) was changed since it was written, and the
// record cannot be judged: it stays with every temporary file of the
// targets, and every repair says so. The same for a text that is no prefix
// of a record at all. A text that begins with another version's head line
// ("tcera pair 3", with its line end or still without it) is a record of
// another version, whose pair this one cannot judge either.
#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace platform::folder {

// The prefix of a record's name, followed by seven of randomSuffix()'s
// characters.
extern const QByteArray kRecordPrefix;

// One line of a record: a file of the pair.
struct RecordEntry {
  QByteArray temp;
  QByteArray target;
  QByteArray content;
  QByteArray earlier;
};

// The text of a record of `entries`, its checksum included.
QByteArray recordText(const std::vector<RecordEntry>& entries);

// Whether `name` is in the form of a record's name.
bool isRecordName(const QByteArray& name);

// How a record's text stands (see above).
enum class RecordState { Whole, WrittenInPart, Changed, OtherFormat };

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

  // Writes the record in the folder, by one write, and syncs it and the
  // folder's entries; answers 0 or the system's error (the record then
  // gone).
  int write(const QByteArray& folder, const std::vector<RecordEntry>& entries);
  const QByteArray& path() const { return path_; }
  void remove();
  void leave();

 private:
  QByteArray path_;
  int fd_ = -1;
};

}  // namespace platform::folder
