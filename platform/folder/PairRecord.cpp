#include "platform/folder/PairRecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/folder/FileSystemCalls.h"

namespace platform::folder {

using namespace files;

const QByteArray kRecordPrefix = QByteArray(kPrefix) + "pair-";

namespace {

const QByteArray kRecordHead = "tcera pair 4";
const QByteArray kRecordEnd = "end";

QByteArray checksum(const QByteArray& text) {
  return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

// Whether `text` is a prefix of a content text (contentAt's, the other forms
// too when `withKind`).
bool isContentPrefix(const QByteArray& text, bool withKind) {
  if (withKind) {
    for (const char* form : {"-", "other", "?", "link:"})
      if (QByteArray(form).startsWith(text)) return true;
    if (text.startsWith("link:")) return isContentPrefix(text.mid(5), false);
  }
  const qsizetype colon = text.indexOf(':');
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (i == colon) continue;
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (colon < 0 || i < colon ? !digit : !(digit || (c >= 'a' && c <= 'f'))) return false;
  }
  return colon != 0 && (colon < 0 || text.size() - colon - 1 <= 32);
}

// Whether `text` is the beginning of a temporary file's name of one of
// the targets, or one whole.
bool isTemporaryPrefix(const QByteArray& text, const QList<QByteArray>& targets) {
  for (const QByteArray& t : targets) {
    const QByteArray head = QByteArray(kPrefix) + "temp-" + t + '.';
    if (head.startsWith(text)) return true;
    if (!text.startsWith(head)) continue;
    // Part of the suffix: some of its seven digits and lower-case letters.
    const QByteArray suffix = text.mid(head.size());
    bool begun = suffix.size() <= 7;
    for (const char c : suffix) begun = begun && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'));
    if (begun) return true;
  }
  return false;
}

// The entry of a whole line for the targets, none of `taken`; false for
// any other line. `named` gets the target field of a line of four fields.
bool parseEntry(const QByteArray& line, const QList<QByteArray>& targets, const std::vector<RecordEntry>& taken,
                RecordEntry& e, QByteArray& named) {
  const QList<QByteArray> fields = line.split('\t');
  if (fields.size() != 4) return false;
  e = RecordEntry{fields[0], fields[1], fields[2], fields[3]};
  named = e.target;
  if (!isContentText(e.content, false) || !isContentText(e.earlier, true) || !targets.contains(e.target) ||
      !isTemporaryOf(e.temp, e.target))
    return false;
  for (const RecordEntry& other : taken)
    if (other.target == e.target) return false;
  return true;
}

// Whether `text` (without a line end) is the beginning of an entry line
// for the targets, none of `taken`.
bool isEntryPrefix(const QByteArray& text, const QList<QByteArray>& targets, const std::vector<RecordEntry>& taken) {
  const QList<QByteArray> fields = text.split('\t');
  if (fields.size() > 4) return false;
  QList<QByteArray> free = targets;  // the targets of no line yet
  for (const RecordEntry& other : taken) free.removeAll(other.target);
  const qsizetype last = fields.size() - 1;
  QByteArray target;  // of the temporary file's name, once whole
  for (qsizetype i = 0; i <= last; ++i) {
    const QByteArray& f = fields[i];
    const bool whole = i < last;
    switch (i) {
      case 0:
        if (!whole) return isTemporaryPrefix(f, free);
        for (const QByteArray& t : free)
          if (isTemporaryOf(f, t)) target = t;
        if (target.isEmpty()) return false;
        break;
      case 1:
        if (whole ? f != target : !target.startsWith(f)) return false;
        break;
      case 2:
        if (whole ? !isContentText(f, false) : !isContentPrefix(f, false)) return false;
        break;
      default:
        if (!isContentPrefix(f, true)) return false;
    }
  }
  return true;
}

}  // namespace

QByteArray recordText(const std::vector<RecordEntry>& entries) {
  QByteArray text = kRecordHead + '\n';
  for (const RecordEntry& e : entries)
    text += e.temp + '\t' + e.target + '\t' + e.content + '\t' + e.earlier + '\n';
  return text + kRecordEnd + ' ' + checksum(text) + '\n';
}

bool isRecordName(const QByteArray& name) { return isSuffixedName(name, kRecordPrefix); }

RecordReading readRecord(const QByteArray& text, const QList<QByteArray>& targets) {
  RecordReading r;
  const auto changed = [&](const QString& why, const QByteArray& english) {
    r.state = RecordState::Changed;
    r.entries.clear();
    r.why = QStringLiteral("a anotação foi alterada depois de gravada (%1)").arg(why);
    r.whyText = "changed since it was written: " + english;
    return r;
  };
  const auto inPart = [&] {
    r.state = RecordState::WrittenInPart;
    r.entries.clear();
    return r;
  };
  if (text.isEmpty()) return inPart();
  const qsizetype cut = text.lastIndexOf('\n') + 1;  // the whole lines' end
  const QList<QByteArray> lines = cut > 0 ? text.left(cut - 1).split('\n') : QList<QByteArray>();
  const QByteArray rest = text.mid(cut);  // a last line without its line end
  if (lines.isEmpty()) {
    if (kRecordHead.startsWith(rest)) return inPart();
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
    if (line.startsWith(endMark) || line == kRecordEnd) {
      // The lines before the end line, as they were summed.
      qsizetype at = 0;
      for (qsizetype k = 0; k < i; ++k) at += lines[k].size() + 1;
      if (line != endMark + checksum(text.left(at)))
        return changed(QStringLiteral("a soma de verificação da última linha não confere com as linhas anteriores"),
                       "its checksum does not match its lines");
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
  // No end line: written in part when its last line, if any, begins a line
  // of the record.
  if (rest.isEmpty() || (endMark + checksum(text.left(cut))).startsWith(rest) ||
      isEntryPrefix(rest, targets, r.entries))
    return inPart();
  return changed(QStringLiteral("a última linha, sem fim de linha, não é o começo de uma linha da anotação"),
                 "its last line, without a line end, begins no line of a record");
}

int PairRecord::write(const QByteArray& folder, const std::vector<RecordEntry>& entries) {
  fd_ = createLocked([&] { return inFolder(folder, kRecordPrefix + randomSuffix()); }, O_RDWR, path_, 0600);
  if (fd_ < 0) return errno;
  const QByteArray text = recordText(entries);
  int error = writeAll(fd_, text.constData(), text.size());
  if (!error && FileSystemCalls::current().sync(fd_) != 0) error = errno;
  if (!error) error = syncFolder(folder);
  if (error) remove();
  return error;
}

void PairRecord::remove() {
  if (fd_ < 0) return;
  ::unlink(path_.constData());
  leave();
}

void PairRecord::leave() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform::folder
