/*
 * Builds and checks the text of a pair record and handles the record's file. recordText writes a
 * head line, one tab-separated line per entry and an end line carrying the SHA-256 of everything
 * before it. readRecord undoes this: it separates whole lines from an unfinished last line, parses
 * entries until the end line and sorts the text into Whole, Changed or OtherFormat.
 * PairRecord::write creates the file under the in-writing prefix, writes and syncs it, renames it
 * to the record prefix through name(), then syncs the folder; any failure removes it. remove()
 * unlinks and closes the file, while leave() only closes it.
 */
#include "platform/folder/PairRecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder/FileSystemCalls.h"

namespace platform::folder {

using namespace files;

const QByteArray kRecordPrefix = QByteArray(kPrefix) + "pair-";
const QByteArray kWritingPrefix = QByteArray(kPrefix) + "pair-writing-";

namespace {

// The version at the end is what separates this format from a record of another version, which
// starts with the same "tcera pair " and is read as OtherFormat rather than Changed.
const QByteArray kRecordHead = "tcera pair 4";
const QByteArray kRecordEnd = "end";

QByteArray checksum(const QByteArray& text) {
  return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

// The entry of a whole line for the targets, none of `taken`; false for
// any other line. `named` gets the target field of a line of four fields.
bool parseEntry(const QByteArray& line, const QList<QByteArray>& targets, const std::vector<RecordEntry>& taken,
                RecordEntry& e, QByteArray& named) {
  const QList<QByteArray> fields = line.split('\t');
  if (fields.size() != 4) return false;
  e = RecordEntry{fields[0], fields[1], fields[2], fields[3]};
  // Set before validation, so readRecord can still name a line's target when the line is rejected.
  named = e.target;
  if (!isContentText(e.content, false) || !isContentText(e.earlier, true) || !targets.contains(e.target) ||
      !isTemporaryOf(e.temp, e.target))
    return false;
  // A target already taken makes the line fail; readRecord then reports it as named twice.
  for (const RecordEntry& other : taken)
    if (other.target == e.target) return false;
  return true;
}

}  // namespace

QByteArray recordText(const std::vector<RecordEntry>& entries) {
  QByteArray text = kRecordHead + '\n';
  for (const RecordEntry& e : entries)
    text += e.temp + '\t' + e.target + '\t' + e.content + '\t' + e.earlier + '\n';
  // The checksum covers the head and entry lines with their line ends; for example, "tcera pair
  // 4\n<entry>\n" is summed, then "end " and 64 hex digits follow.
  return text + kRecordEnd + ' ' + checksum(text) + '\n';
}

bool isRecordName(const QByteArray& name) { return isSuffixedName(name, kRecordPrefix); }
bool isWritingName(const QByteArray& name) { return isSuffixedName(name, kWritingPrefix); }

RecordReading readRecord(const QByteArray& text, const QList<QByteArray>& targets) {
  RecordReading r;
  const auto changed = [&](const QString& why, const QByteArray& english) {
    r.state = RecordState::Changed;
    r.entries.clear();
    r.why = QStringLiteral("a anotação foi alterada depois de gravada (%1)").arg(why);
    r.whyText = "changed since it was written: " + english;
    return r;
  };
  // A record is named only once written whole: one without its end line
  // was cut since.
  const auto cutShort = [&] {
    return changed(QStringLiteral("a anotação termina antes da sua última linha"), "it ends before its end line");
  };
  if (text.isEmpty()) return changed(QStringLiteral("a anotação está vazia"), "it is empty");
  // For "tcera pair 4\nend", cut is 13: one whole line is left and rest holds "end", so the loop
  // ends with no end line and the text counts as cut short.
  const qsizetype cut = text.lastIndexOf('\n') + 1;  // the whole lines' end
  const QList<QByteArray> lines = cut > 0 ? text.left(cut - 1).split('\n') : QList<QByteArray>();
  const QByteArray rest = text.mid(cut);  // a last line without its line end
  if (lines.isEmpty()) {
    // With no line end at all, a text that is the start of this version's head was cut while its
    // head was being written.
    if (kRecordHead.startsWith(rest)) return cutShort();
    // Another version's head line, its line end not yet written.
    if (rest.startsWith("tcera pair ")) {
      r.state = RecordState::OtherFormat;
      return r;
    }
    return changed(QStringLiteral("ela não começa como uma anotação"), "it does not begin as a record");
  }
  if (lines[0] != kRecordHead) {
    if (lines[0].startsWith("tcera pair ")) {
      r.state = RecordState::OtherFormat;
      return r;
    }
    return changed(QStringLiteral("ela não começa como uma anotação"), "it does not begin as a record");
  }
  const QByteArray endMark = kRecordEnd + ' ';
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    // A bare "end" is caught here too, so it fails as a checksum mismatch rather than as a line
    // that is not a file's.
    if (line.startsWith(endMark) || line == kRecordEnd) {
      // The lines before the end line, as they were summed.
      qsizetype at = 0;
      // Each earlier line's length plus its line end gives the end line's offset, which is exactly
      // the span recordText summed.
      for (qsizetype k = 0; k < i; ++k) at += lines[k].size() + 1;
      if (line != endMark + checksum(text.left(at)))
        return changed(QStringLiteral("a soma de verificação da última linha não confere com as linhas anteriores"),
                       "its checksum does not match its lines");
      // Anything after the end line, whether whole lines or an unfinished one, counts as a change.
      if (i + 1 < lines.size() || !rest.isEmpty())
        return changed(QStringLiteral("há texto depois da última linha"), "text after its end line");
      if (r.entries.empty())
        return changed(QStringLiteral("ela não nomeia arquivo algum"), "it names no file");
      r.state = RecordState::Whole;
      return r;
    }
    RecordEntry e;
    QByteArray named;
    if (!parseEntry(line, targets, r.entries, e, named)) {
      if (!named.isEmpty() && !targets.contains(named)) {
        QStringList files;
        for (const QByteArray& t : targets) files << QFile::decodeName(t);
        return changed(QStringLiteral("ela nomeia \"%1\", que não é %2")
                           .arg(QFile::decodeName(named), files.join(QStringLiteral(" nem "))),
                       "it names " + named + ", none of its targets");
      }
      for (const RecordEntry& other : r.entries)
        if (other.target == named)
          return changed(QStringLiteral("ela nomeia %1 duas vezes").arg(QFile::decodeName(named)),
                         "it names " + named + " twice");
      return changed(QStringLiteral("a linha %1 não é a de um arquivo").arg(i + 1),
                     "line " + QByteArray::number(i + 1) + " is not a file's");
    }
    r.entries.push_back(std::move(e));
  }
  return cutShort();
}

int PairRecord::write(const QByteArray& folder, const std::vector<RecordEntry>& entries) {
  FileSystemCalls& sys = FileSystemCalls::current();
  QByteArray suffix;
  // The lambda draws a new suffix on each try and keeps it, so name() can first try the same
  // suffix under the record prefix.
  fd_ = createLocked(
      [&] {
        suffix = randomSuffix();
        return inFolder(folder, kWritingPrefix + suffix);
      },
      O_RDWR, path_, 0600);
  if (fd_ < 0) return errno;
  sys.reached(FileSystemCalls::Moment::RecordMade, -1);
  const QByteArray text = recordText(entries);
  int error = writeAll(fd_, text.constData(), text.size());
  if (!error) sys.reached(FileSystemCalls::Moment::RecordWritten, -1);
  if (!error && sys.sync(fd_) != 0) error = errno;
  if (!error) sys.reached(FileSystemCalls::Moment::RecordSynced, -1);
  // The rename comes only after the sync, so a file under a record's name is always whole on the
  // disk.
  if (!error) error = name(folder, suffix);
  if (!error) sys.reached(FileSystemCalls::Moment::RecordNamed, -1);
  // The folder sync carries the record's new name to the disk before PairPlacement's first rename.
  if (!error) error = syncFolder(folder);
  // path_ is either the in-writing name or the record name, so this removes the file whichever
  // step failed.
  if (error) remove();
  return error;
}

// Gives the written record its record's name, of the same suffix where it
// is free, never taking another file's name; 0 or the error.
int PairRecord::name(const QByteArray& folder, QByteArray suffix) {
  // After the first try each attempt draws a fresh suffix; if all 100 names are taken, EEXIST is
  // returned.
  for (int attempt = 0; attempt < 100; ++attempt, suffix = randomSuffix()) {
    const QByteArray named = inFolder(folder, kRecordPrefix + suffix);
    int error = 0;
    if (::renameat2(AT_FDCWD, path_.constData(), AT_FDCWD, named.constData(), RENAME_NOREPLACE) != 0) {
      error = errno;
      // A file system that cannot rename without replacing (some FUSE
      // ones): a name found free is taken by a plain rename.
      if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        struct stat st;
        // A name that already exists is skipped and another suffix is tried.
        if (::lstat(named.constData(), &st) == 0) continue;
        error = ::rename(path_.constData(), named.constData()) == 0 ? 0 : errno;
      }
    }
    if (error == EEXIST) continue;
    if (error) return error;
    // path_ follows the rename, so remove() later unlinks the record under its record name.
    path_ = named;
    return 0;
  }
  return EEXIST;
}

void PairRecord::remove() {
  // With no open descriptor there is nothing written to remove, or the record was already left.
  if (fd_ < 0) return;
  ::unlink(path_.constData());
  leave();
}

// The file stays in the folder; the destructor calls this, so a record that is not removed is left
// for the repair.
void PairRecord::leave() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform::folder
