#include "xmlgen/PairPlacement.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "platform/stop/StopRequests.h"

namespace xmlgen {

using namespace files;

namespace {

const QByteArray kRecordPrefix = QByteArray(kPrefix) + "pair-";
const QByteArray kLockName = QByteArray(kPrefix) + "lock";
const QByteArray kRecordHead = "tcera pair 4";
const QByteArray kRecordEnd = "end";

// How long a program waits for another one's lock on the folder: that
// program holds it while it renames a pair or repairs the folder, which
// takes a moment.
constexpr int kLockWaitMs = 15000;
constexpr int kLockRetryMs = 25;

// The record of a pair being put in place:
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
// of a record at all.
struct RecordEntry {
  QByteArray temp;
  QByteArray target;
  QByteArray content;
  QByteArray earlier;
};

QByteArray checksum(const QByteArray& text) {
  return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

QByteArray recordText(const std::vector<RecordEntry>& entries) {
  QByteArray text = kRecordHead + '\n';
  for (const RecordEntry& e : entries)
    text += e.temp + '\t' + e.target + '\t' + e.content + '\t' + e.earlier + '\n';
  return text + kRecordEnd + ' ' + checksum(text) + '\n';
}

// Whether `name` is in the form of a record's name.
bool isRecordName(const QByteArray& name) { return isSuffixedName(name, kRecordPrefix); }

// How a record's text stands (see above).
enum class RecordState { Whole, WrittenInPart, Changed, OtherFormat };

struct RecordReading {
  RecordState state = RecordState::Changed;
  std::vector<RecordEntry> entries;  // of a whole one
  QString why;                        // of a changed one, for the clerk
  QByteArray whyText;                 // and for stderr
};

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

// Reads a record's text for the targets (see above).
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

// The mode the folder's lock file must have: open only to those who may
// write the folder (its owner, its group where the folder is
// group-writable, everyone where everyone may write it). It is the only
// file of the module that others open.
mode_t lockModeFor(const struct stat& dir) {
  return 0600 | (dir.st_mode & S_IWGRP ? 0060 : 0) | (dir.st_mode & S_IWOTH ? 0006 : 0);
}

// Says on stderr, once a folder in the process, that its disk keeps no
// modes: its lock file (and records) are open to whoever may open files
// there.
void sayNoModes(const QByteArray& folder, const QByteArray& path, mode_t wanted, const char* why) {
  static std::mutex mutex;
  static std::set<QByteArray> told;
  {
    const std::lock_guard hold(mutex);
    if (!told.insert(folder).second) return;
  }
  std::fprintf(stderr, "tcera: %s: the disk keeps no file modes (%s: mode %o not set: %s); going on\n",
               folder.constData(), path.constData(), unsigned(wanted), why);
}

// Sets the mode of a lock file open as `fd` (of the folder's group
// where the group may write the folder) and reads it back. A disk that keeps
// no modes (the change refused as not supported, or taken without being
// kept) stops nothing: it is said once. Answers 0, or the system's error of
// any other failure; `set` tells whether the mode is now `mode`.
int setMode(int fd, const QByteArray& folder, const QByteArray& path, const struct stat& dir, bool& set) {
  const mode_t mode = lockModeFor(dir);
  set = false;
  if (mode & 0060) (void)::fchown(fd, uid_t(-1), dir.st_gid);
  if (FileSystemCalls::current().fchmod(fd, mode) != 0) {
    const int error = errno;
    if (!keepsNoModes(error)) return error;
    sayNoModes(folder, path, mode, std::strerror(error));
    return 0;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  set = (st.st_mode & 07777) == mode;
  if (!set) {
    const QByteArray kept = "the mode stays " + QByteArray::number(st.st_mode & 07777, 8);
    sayNoModes(folder, path, mode, kept.constData());
  }
  return 0;
}

// A record written and synced to the disk, locked while its pair goes in
// place; remove() ends it, leave() leaves it in the folder. It is made 0600
// on every folder: no other user needs to open it (every repair passes over
// other users' records), so no one else can change it, empty it or lock it.
class PairRecord {
 public:
  ~PairRecord() { leave(); }

  // Writes the record in the folder, by one write, and syncs it and the
  // folder's entries; answers 0 or the system's error (the record then
  // gone).
  int write(const QByteArray& folder, const std::vector<RecordEntry>& entries) {
    fd_ = createLocked([&] { return inFolder(folder, kRecordPrefix + randomSuffix()); }, O_RDWR, path_, 0600);
    if (fd_ < 0) return errno;
    const QByteArray text = recordText(entries);
    int error = writeAll(fd_, text.constData(), text.size());
    if (!error && FileSystemCalls::current().sync(fd_) != 0) error = errno;
    if (!error) error = syncFolder(folder);
    if (error) remove();
    return error;
  }
  const QByteArray& path() const { return path_; }
  void remove() {
    if (fd_ < 0) return;
    ::unlink(path_.constData());
    leave();
  }
  void leave() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  QByteArray path_;
  int fd_ = -1;
};

// What a name of the folder that is not a regular file is, for the clerk.
QString kindOf(mode_t mode) {
  if (S_ISLNK(mode)) return QStringLiteral("um link simbólico");
  if (S_ISDIR(mode)) return QStringLiteral("uma pasta");
  if (S_ISFIFO(mode)) return QStringLiteral("um FIFO");
  if (S_ISSOCK(mode)) return QStringLiteral("um socket");
  return QStringLiteral("um dispositivo");
}

// A user's name and number, for the clerk ("maria, 1001"); the number
// alone when the system knows no name for it.
QString userNamed(uid_t uid) {
  struct passwd entry, *found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
      *found->pw_name)
    return QStringLiteral("%1, %2").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
  return QString::number(uid);
}

// The lock of an output folder: the exclusive flock of its ".tcera-lock",
// made when missing and removed when let go. A program that finds it held
// tries again until it is free, a stop request comes, the watch gives up,
// or kLockWaitMs pass.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Raises PlacementError (nothing moved) when the lock cannot be had,
  // platform::StopRequested or platform::Abort when the wait for it ends
  // so. `watch.waiting` hears of the first try that finds it held.
  void acquire(const QByteArray& folder, const PlacementWatch& watch) {
    path_ = inFolder(folder, kLockName);
    QDeadlineTimer deadline(kLockWaitMs);
    FileSystemCalls& sys = FileSystemCalls::current();
    bool told = false;
    for (;;) {
      if (const int error = open(folder)) throw PlacementError(saveError(QFile::decodeName(path_), error));
      bool held = false;
      if (sys.lock(fd_, LOCK_EX | LOCK_NB) == 0) {
        // The program that held it may have removed it before letting go:
        // then a new one is made, at once, within the same wait.
        if (isNamed(fd_, path_)) {
          held_ = true;
          return;
        }
        close();
      } else {
        const int error = errno;
        close();
        // A lock that cannot be had for another reason than another program
        // holding it (a network folder without its lock service) never comes;
        // a lock file made for it goes.
        if (error != EWOULDBLOCK && error != EINTR) {
          if (created_) ::unlink(path_.constData());
          throw PlacementError(saveError(QFile::decodeName(path_), error));
        }
        if (error == EWOULDBLOCK) {
          held = true;
          sys.reached(FileSystemCalls::Moment::Waiting, -1);
          if (!told && watch.waiting) watch.waiting(QFile::decodeName(folder));
          told = true;
        }
      }
      if (platform::stop::stopRequested()) throw platform::StopRequested();
      if (watch.givenUp && watch.givenUp()) throw platform::Abort();
      if (deadline.hasExpired())
        throw PlacementError(QStringLiteral("A pasta %1 está em uso por outra gravação dos arquivos; tente "
                                            "novamente em instantes.")
                                 .arg(QFile::decodeName(folder)));
      if (held) std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMs));
    }
  }
  void release() {
    // Removed while held: a program waiting on this file finds it without
    // its name once it gets the lock, and makes a new one.
    if (held_) ::unlink(path_.constData());
    held_ = false;
    close();
  }

 private:
  // Opens the lock file, or makes it with the folder's lock mode (of the
  // folder's group where the group may write the folder). A lock file of
  // this user found with another mode is set to the folder's, both ways:
  // narrowed (one left by a program killed before the folder was narrowed
  // would let others hold every run up) or widened (the folder's group or
  // everyone may write the folder now, and wait for its lock); one of
  // another user is named in the failure. On a disk that keeps no modes the
  // lock file stays as the disk shows it (said once on stderr). Answers 0
  // or the error; raises when the name is taken by something else than a
  // regular file, which must go before the folder can be used.
  int open(const QByteArray& folder) {
    struct stat dir;
    if (::stat(folder.constData(), &dir) != 0) return errno;
    const mode_t mode = lockModeFor(dir);
    for (int attempt = 0; attempt < 100; ++attempt) {
      // An existing file is opened as it is (another user's too, in a
      // folder with the sticky bit, where creating it anew is refused).
      created_ = false;
      fd_ = ::open(path_.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0 && errno == ENOENT) {
        fd_ = ::open(path_.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd_ < 0 && errno == EEXIST) continue;
        created_ = fd_ >= 0;
        if (fd_ >= 0) {
          // Not narrowed by the user's file mask.
          bool set = false;
          if (const int error = setMode(fd_, folder, path_, dir, set)) {
            close();
            ::unlink(path_.constData());
            return error;
          }
        }
      }
      const int error = fd_ < 0 ? errno : 0;
      struct stat st;
      if (fd_ >= 0 ? ::fstat(fd_, &st) != 0 : ::lstat(path_.constData(), &st) != 0) return error ? error : errno;
      if (!S_ISREG(st.st_mode)) {
        close();
        leftAlone(path_, "not a regular file");
        throw PlacementError(saveError(QFile::decodeName(path_),
                                       QStringLiteral("é %1, e não o arquivo de trava da pasta; ele deve ser "
                                                      "removido para que os arquivos sejam gravados nesta pasta.")
                                           .arg(kindOf(st.st_mode))));
      }
      if (!created_ && (st.st_mode & 07777) != mode) {
        if (fd_ >= 0 && st.st_uid == ::geteuid()) {
          bool set = false;
          if (const int chmodError = setMode(fd_, folder, path_, dir, set)) {
            close();
            return chmodError;
          }
          if (set)
            std::fprintf(stderr, "tcera: %s: mode %o set to %o, as the folder calls for\n", path_.constData(),
                         unsigned(st.st_mode & 07777), unsigned(mode));
        } else {
          close();
          throw PlacementError(saveError(
              QFile::decodeName(path_),
              QStringLiteral("o arquivo de trava da pasta tem as permissões %1, e a pasta pede %2; como é de outro "
                             "usuário (%3), este não pode corrigi-las: o dono do arquivo, ou o da pasta, deve "
                             "removê-lo para que os arquivos sejam gravados nesta pasta.")
                  .arg(QString::number(st.st_mode & 07777, 8), QString::number(mode, 8), userNamed(st.st_uid))));
        }
      }
      return error;
    }
    return EEXIST;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  QByteArray path_;
  int fd_ = -1;
  bool held_ = false;
  bool created_ = false;  // the lock file was made by this try
};

// What would stop the rename of a file over `target` after another file had
// moved, found before any file moves: a folder there, or a file of another
// user in a folder with the sticky bit (a shared folder) that is not this
// user's either, which only the file's owner or the folder's may replace.
// Answers the failure's text, naming the target, or nothing.
QString blockedTarget(const QByteArray& folder, const QByteArray& target) {
  struct stat st;
  // The target itself: a link at its name is replaced by the rename,
  // whatever it names.
  if (::lstat(target.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return saveError(QFile::decodeName(target), EISDIR);
  struct stat dir;
  const uid_t me = ::geteuid();
  if (me == 0 || ::lstat(target.constData(), &st) != 0 || st.st_uid == me || ::stat(folder.constData(), &dir) != 0 ||
      !(dir.st_mode & S_ISVTX) || dir.st_uid == me)
    return {};
  return saveError(QFile::decodeName(target),
                   QStringLiteral("o arquivo é de outro usuário, numa pasta compartilhada (com o bit sticky) que não "
                                  "é sua: só o dono do arquivo ou o da pasta pode substituí-lo."));
}

// A temporary file of this user that no program is writing any more goes.
void removeIfUnused(const QByteArray& path) {
  struct stat st;
  const int fd = openOwnRegular(path, st);
  if (fd < 0) return;
  if (lockIfUnused(fd, path)) ::unlink(path.constData());
  ::close(fd);
}

QString decodedList(const QList<QByteArray>& paths) {
  QStringList names;
  for (const QByteArray& p : paths) names << QFile::decodeName(p);
  return names.join(QStringLiteral(", "));
}

// Gives a waiting temporary file of this user the mode of the file it
// replaces (files::finalModeFor) just before its rename: until then it is
// its owner's alone. Answers 0, or the error of a change refused for
// another reason than a disk that keeps no modes; a file gone meanwhile is
// left to its rename to say.
int giveFinalMode(const QByteArray& temp, const QByteArray& target) {
  struct stat st;
  const int fd = openOwnRegular(temp, st);
  if (fd < 0) return 0;
  const Closer closer{fd};
  if (FileSystemCalls::current().fchmod(fd, finalModeFor(target)) == 0) return 0;
  const int error = errno;
  return keepsNoModes(error) ? 0 : error;
}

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

// A record goes only once the folder's entries are on the disk, the renames
// it stands for among them; when they may not be, it stays for the next
// repair. Answers whether it went.
bool removeRecord(const QByteArray& folder, const QByteArray& path) {
  if (const int error = syncFolder(folder)) {
    leftAlone(path, std::strerror(error));
    return false;
  }
  ::unlink(path.constData());
  return true;
}

// A record that could not be judged, `why` for the clerk and `english` for
// stderr: nothing of it moves or goes (the record, its temporary files,
// every target), and this is said at every repair until it can be judged
// (or, `until`, as long as it is there).
Resolution unjudged(const QByteArray& path, const QString& why, const QByteArray& english, const QString& until = {}) {
  std::fprintf(stderr,
               "tcera: %s: cannot be judged (%s): nothing moved or removed, the record and the temporary files kept\n",
               path.constData(), english.constData());
  Resolution r;
  r.judged = false;
  r.keptRecord = path;
  r.problem = QStringLiteral("A gravação interrompida anotada em %1 não pôde ser avaliada: %2. Nenhum arquivo da pasta "
                             "foi movido ou removido; a anotação e os arquivos temporários foram mantidos, e este "
                             "aviso é repetido %3.")
                  .arg(QFile::decodeName(path), why,
                       until.isEmpty() ? QStringLiteral("até que ela possa ser avaliada") : until);
  return r;
}

// A record left by a program stopped while its pair went in place (see
// PairPlacement.h), decided by what the files hold. A record of another
// user or of another kind is left alone. A record written in part (see the
// record's format) is removed and what it names left to the clean-up. A
// record that cannot be read (its mode, an input/output error), that
// another program holds, that is of a format this version does not read,
// that was changed since it was written, or that names a file that cannot
// be read, is not judged (see unjudged). Raises, naming the target and the
// record, when a file cannot be moved.
Resolution resolveRecord(const QByteArray& folder, const QByteArray& name, const QList<QByteArray>& targets) {
  const QByteArray path = inFolder(folder, name);
  struct stat own;
  int error = 0;
  const int fd = openOwnRegular(path, own, &error);
  if (fd < 0) {
    if (!error) return {};
    return unjudged(path, QStringLiteral("não foi possível ler a anotação: %1").arg(reason(error)),
                    QByteArray("the record cannot be opened: ") + std::strerror(error));
  }
  Closer closer{fd};
  FileSystemCalls& sys = FileSystemCalls::current();
  if (sys.lock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lockError = errno;
    if (lockError == EWOULDBLOCK)
      return unjudged(path, QStringLiteral("a anotação está em uso por outro programa"), "held by another program",
                      QStringLiteral("até que o outro programa a deixe"));
    return unjudged(path, QStringLiteral("não foi possível travar a anotação: %1").arg(reason(lockError)),
                    QByteArray("the record cannot be locked: ") + std::strerror(lockError));
  }
  if (!isNamed(fd, path)) return {};  // gone meanwhile
  QByteArray text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = sys.pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int readError = errno;
      return unjudged(path, QStringLiteral("não foi possível ler a anotação: %1").arg(reason(readError)),
                      QByteArray("the record cannot be read: ") + std::strerror(readError));
    }
    if (n == 0 || text.size() > 65536) break;
    text.append(buffer, n);
    at += n;
  }
  QStringList files;
  for (const QByteArray& t : targets) files << QFile::decodeName(t);
  // What no version of this module would leave stays until the clerk has
  // looked at the folder.
  const QString untilRemoved =
      QStringLiteral("enquanto ela estiver na pasta: confira %1 e remova a anotação").arg(files.join(QStringLiteral(" e ")));
  RecordReading reading = readRecord(text, targets);
  switch (reading.state) {
    case RecordState::OtherFormat: {
      // A whole head line of another format: a record of another version of
      // this module, whose pair this one cannot judge.
      const QByteArray shown = text.left(text.indexOf('\n')).left(40);
      return unjudged(path,
                      QStringLiteral("a anotação é de um formato que esta versão do módulo não lê (\"%1\")")
                          .arg(QString::fromLatin1(shown)),
                      "a record of another format: " + shown,
                      QStringLiteral("enquanto ela estiver na pasta: abra a pasta com a versão do módulo que a gravou, "
                                     "que a completa, ou confira %1 e remova a anotação")
                          .arg(files.join(QStringLiteral(" e "))));
    }
    case RecordState::Changed:
      return unjudged(path, reading.why, reading.whyText, untilRemoved);
    case RecordState::WrittenInPart:
      // No rename had started: the files it names are left to the
      // clean-up, which removes only temporary files.
      removeRecord(folder, path);
      return {};
    case RecordState::Whole:
      break;
  }
  const std::vector<RecordEntry>& entries = reading.entries;
  const std::size_t n = entries.size();
  const auto temp = [&](std::size_t i) { return inFolder(folder, entries[i].temp); };
  const auto target = [&](std::size_t i) { return inFolder(folder, entries[i].target); };
  // What each file holds now: a temporary file is whole when it is there
  // (this user's) with the content recorded; a target holds its new file's
  // content, what it held when the record was written, or neither. The
  // first two can be alike (a run that wrote a file as it was): the target
  // then needs nothing. A file that cannot be read leaves the record
  // unjudged.
  std::vector<bool> whole(n), holdsNew(n), holdsEarlier(n);
  QStringList unread;
  QList<QByteArray> unreadText;
  const auto cannotRead = [&](const QByteArray& file, int why) {
    unread << QStringLiteral("%1: %2").arg(QFile::decodeName(file), readFailure(why));
    unreadText << file + ": " + readFailureText(why);
  };
  for (std::size_t i = 0; i < n; ++i) {
    struct stat st;
    int readError = 0;
    if (const int tfd = openOwnRegular(temp(i), st, &readError); tfd >= 0) {
      const QByteArray content = contentOf(tfd, &readError);
      ::close(tfd);
      whole[i] = !readError && content == entries[i].content;
    }
    if (readError) cannotRead(temp(i), readError);
    const QByteArray now = contentAt(target(i), &readError);
    if (readError) cannotRead(target(i), readError);
    holdsNew[i] = now == entries[i].content;
    // A file that could not be read when the record was written is never
    // taken for untouched.
    holdsEarlier[i] = now == entries[i].earlier && now != "?";
  }
  if (!unread.isEmpty())
    return unjudged(path,
                    (unread.size() == 1 ? QStringLiteral("não foi possível ler o arquivo %1")
                                        : QStringLiteral("não foi possível ler os arquivos %1"))
                        .arg(unread.join(QStringLiteral("; "))),
                    "cannot read " + unreadText.join(", "));
  // A target is moved when it holds the new content, untouched when it
  // holds its earlier one and not the new, replaced when neither.
  bool anyMoved = false, anyReplaced = false, allReplaced = true, completable = true;
  QList<QByteArray> moved, earlier, replaced;
  for (std::size_t i = 0; i < n; ++i) {
    anyMoved = anyMoved || (holdsNew[i] && !holdsEarlier[i]);
    const bool isReplaced = !holdsNew[i] && !holdsEarlier[i];
    anyReplaced = anyReplaced || isReplaced;
    allReplaced = allReplaced && isReplaced;
    if (isReplaced || (!holdsNew[i] && !whole[i])) completable = false;
    (holdsNew[i] ? moved : isReplaced ? replaced : earlier) << target(i);
  }
  // Every target moved or untouched, and every file not yet moved whole:
  // the pair is completed.
  if (completable) {
    const auto failed = [&](const QString& why) {
      return platform::InOutError(
          why + QStringLiteral("\nA gravação interrompida anotada em %1 não pôde ser completada; a anotação foi mantida.")
                    .arg(QFile::decodeName(path)));
    };
    // Every target can take its file before any moves.
    for (std::size_t i = 0; i < n; ++i)
      if (!holdsNew[i])
        if (const QString why = blockedTarget(folder, target(i)); !why.isEmpty()) throw failed(why);
    for (std::size_t i = 0; i < n; ++i) {
      if (holdsNew[i]) continue;
      int error = giveFinalMode(temp(i), target(i));
      if (!error && sys.rename(temp(i).constData(), target(i).constData()) != 0) error = errno;
      if (error) throw failed(saveError(QFile::decodeName(target(i)), error));
    }
    for (std::size_t i = 0; i < n; ++i)
      if (holdsNew[i] && whole[i]) removeIfUnused(temp(i));
    // Until the renames are on the disk (this repair's, or those of the
    // program stopped after its last rename and before its folder's sync),
    // the record stays for the next repair, which then finds every file
    // moved.
    removeRecord(folder, path);
    return {};
  }
  // Every target replaced since (a later pair put there, by this clerk or
  // another), or nothing of the record in place and a new file no longer
  // whole: the folder keeps the pair it holds, and the record goes with its
  // temporary files.
  if (allReplaced || (!anyMoved && !anyReplaced)) {
    for (std::size_t i = 0; i < n; ++i) removeIfUnused(temp(i));
    if (!removeRecord(folder, path)) return {};
    if (allReplaced)
      std::fprintf(stderr,
                   "tcera: %s: a stale record (%s changed since): its temporary files and the record removed, the "
                   "folder's files kept\n",
                   path.constData(), replaced.join(", ").constData());
    else
      std::fprintf(stderr, "tcera: %s: nothing of its pair had moved and a new file is no longer whole: record "
                           "removed, the folder keeps its earlier files\n",
                   path.constData());
    return {};
  }
  // New files beside others, or a target replaced beside one untouched or
  // moved (a new file changed in place, say, which no later pair explains):
  // the record stays in the folder as its mark, and this is said at every
  // repair until a whole pair goes in place there. Temporary files that are
  // not whole go.
  Resolution r;
  r.keptRecord = path;
  for (std::size_t i = 0; i < n; ++i) {
    if (whole[i]) r.keptTemps << temp(i);
    else removeIfUnused(temp(i));
  }
  const QString repeated = QStringLiteral("gere os arquivos novamente: até que uma geração grave os dois arquivos, "
                                          "este aviso é repetido.");
  if (!anyReplaced) {
    std::fprintf(stderr, "tcera: %s: new %s beside earlier %s, whose new file is no longer whole; record kept\n",
                 path.constData(), moved.join(", ").constData(), earlier.join(", ").constData());
    r.problem = QStringLiteral("A gravação interrompida anotada em %1 não pôde ser completada: o arquivo novo de %2 "
                               "não está mais inteiro. A pasta tem %3 novo e %2 anterior; %4")
                    .arg(QFile::decodeName(path), decodedList(earlier), decodedList(moved), repeated);
  } else {
    std::fprintf(stderr, "tcera: %s: %s changed since beside%s%s%s%s; record kept\n", path.constData(),
                 replaced.join(", ").constData(), moved.isEmpty() ? "" : " new ", moved.join(", ").constData(),
                 earlier.isEmpty() ? "" : " earlier ", earlier.join(", ").constData());
    QStringList held;
    if (!moved.isEmpty()) held << QStringLiteral("%1 novo").arg(decodedList(moved));
    if (!earlier.isEmpty()) held << QStringLiteral("%1 anterior").arg(decodedList(earlier));
    held << QStringLiteral("%1 diferente do novo e do anterior").arg(decodedList(replaced));
    r.problem = QStringLiteral("A gravação interrompida anotada em %1 não pôde ser completada: a pasta não está como "
                               "ela a deixou. A pasta tem %2; a anotação foi mantida; %3")
                    .arg(QFile::decodeName(path), held.join(QStringLiteral(", ")), repeated);
  }
  return r;
}

// The hidden files of the targets in a folder: records, this module's
// temporary files, and whether a lock file is there.
struct HiddenFiles {
  std::vector<QByteArray> records, temporaries;
  bool lockFile = false;  // left by a program stopped while it held the lock
  bool any() const { return !records.empty() || !temporaries.empty() || lockFile; }
};

HiddenFiles hiddenFiles(const QByteArray& folder, const QList<QByteArray>& targets) {
  HiddenFiles found;
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return found;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name == kLockName) found.lockFile = true;
    else if (isRecordName(name)) found.records.push_back(name);
    for (const QByteArray& t : targets)
      if (isTemporaryOf(name, t)) found.temporaries.push_back(name);
  }
  ::closedir(dir);
  return found;
}

// Resolves every record of the targets in the folder; answers what each
// leaves (see resolveRecord).
std::vector<Resolution> resolveRecords(const QByteArray& folder, const std::vector<QByteArray>& records,
                                       const QList<QByteArray>& targets) {
  std::vector<Resolution> left;
  for (const QByteArray& name : records)
    if (Resolution r = resolveRecord(folder, name, targets); !r.keptRecord.isEmpty()) left.push_back(std::move(r));
  return left;
}

}  // namespace

void PairPlacement::putInPlace(const std::vector<OutputFile*>& files, const std::function<void()>& placed,
                               const PlacementWatch& watch) {
  if (files.empty()) return;
  // Until the first rename nothing has moved: a failure discards every
  // temporary file and says which file (or record) it met.
  const auto discardAll = [&] {
    for (OutputFile* f : files) f->discard();
  };
  const auto failBecause = [&](const QString& message) {
    discardAll();
    throw PlacementError(message);
  };
  const auto failBefore = [&](const QString& path, int error) { failBecause(saveError(path, error)); };
  QList<QByteArray> targets;
  for (OutputFile* f : files) {
    if (!f->finished_ || f->fd_ < 0) failBefore(f->target_, EBADF);
    // The record names files of one folder.
    if (f->folder_ != files.front()->folder_) failBefore(f->target_, EXDEV);
    targets << encoded(QFileInfo(f->target_).fileName());
  }
  const QByteArray folder = encoded(files.front()->folder_);
  // What would stop a rename after another file had moved is found before
  // any moves.
  for (OutputFile* f : files)
    if (const QString why = blockedTarget(folder, encoded(f->target_)); !why.isEmpty()) failBecause(why);
  FileSystemCalls& sys = FileSystemCalls::current();
  // What the targets held, read ahead while the files were written, is
  // waited for before the folder's lock (under it, only a target changed
  // since is read again), as the lock is: a stop request or the caller
  // giving up ends the wait, every temporary file going. A worker still in
  // a read (a folder that no longer answers) is left to end by itself.
  try {
    for (OutputFile* f : files)
      f->waitTargetRead([&] {
        if (platform::stop::stopRequested()) throw platform::StopRequested();
        if (watch.givenUp && watch.givenUp()) throw platform::Abort();
      });
  } catch (...) {
    discardAll();
    throw;
  }
  // Another program putting its pair in place in this folder, or repairing
  // it, finishes first; a pair it left half in place is resolved before
  // this one goes there, so that it can never go over this one later.
  // Records kept as the folder's mark of new files beside others go once
  // this pair is in place, with the temporary files they name; records that
  // could not be judged stay.
  FolderLock lock;
  std::vector<Resolution> marks;
  try {
    lock.acquire(folder, watch);
    marks = resolveRecords(folder, hiddenFiles(folder, targets).records, targets);
  } catch (const PlacementError&) {
    discardAll();
    throw;
  } catch (const platform::InOutError& e) {
    discardAll();
    throw PlacementError(e.message());
  } catch (...) {
    discardAll();
    throw;
  }
  // Every file gets its name in the folder first; only then come the
  // renames, one right after the other.
  for (OutputFile* f : files)
    if (const int error = f->name()) failBefore(f->target_, error);
  // The named files reach the disk before the record that names them, and
  // the record before the first rename.
  if (const int error = syncFolder(folder)) {
    discardAll();
    throw PlacementError(QStringLiteral("Erro ao gravar na pasta %1: %2").arg(files.front()->folder_, reason(error)));
  }
  sys.reached(FileSystemCalls::Moment::Named, -1);
  // Each file's content as it was written, and what its target holds now.
  std::vector<RecordEntry> entries;
  for (std::size_t i = 0; i < files.size(); ++i) {
    OutputFile* f = files[i];
    entries.push_back(RecordEntry{encoded(QFileInfo(f->tempPath_).fileName()), targets[qsizetype(i)],
                                  f->content_.text(), f->targetContent()});
  }
  // The mode each file takes just before its rename: the file it replaces
  // is looked at under the folder's lock.
  std::vector<mode_t> modes;
  for (OutputFile* f : files) modes.push_back(finalModeFor(encoded(f->target_)));
  PairRecord record;
  if (const int error = record.write(folder, entries)) failBefore(QFile::decodeName(record.path()), error);
  sys.reached(FileSystemCalls::Moment::Recorded, -1);
  {
    // The renames and the status that says they happened are held against
    // the end of the process, for a bounded time: the record makes renames
    // cut short safe.
    const platform::stop::StopHold hold;
    QStringList moved;
    for (std::size_t i = 0; i < files.size(); ++i) {
      OutputFile* f = files[i];
      // Each file is its owner's alone until its rename: one left waiting
      // by a stop between the renames too.
      int error = f->takeMode(modes[i]);
      if (!error && sys.rename(encoded(f->tempPath_).constData(), encoded(f->target_).constData()) != 0) error = errno;
      if (error) {
        // Nothing moved: the temporary files go, and the record with them.
        if (i == 0) {
          record.remove();
          failBefore(f->target_, error);
        }
        // The first files are in place: the record and the files not yet
        // moved stay, so that the pair is completed before the folder is
        // used again.
        QStringList pending;
        for (std::size_t j = i; j < files.size(); ++j) {
          files[j]->keep();
          pending << QFileInfo(files[j]->target_).fileName();
        }
        record.leave();
        throw PlacementError(saveError(f->target_, error), moved, pending);
      }
      f->moved();
      moved << QFileInfo(f->target_).fileName();
      sys.reached(FileSystemCalls::Moment::Moved, int(i));
    }
    if (placed) placed();
  }
  // The renames themselves reach the disk with the folder's entries; only
  // then does the record go. When they may not have, the record stays: the
  // pair is in place, and a stop before its names reach the disk leaves it
  // for the next repair, which otherwise finds every file moved and removes
  // it.
  if (const int error = syncFolder(folder)) {
    leftAlone(record.path(), std::strerror(error));
    record.leave();
    return;
  }
  // The marks go after that sync too.
  record.remove();
  for (const Resolution& mark : marks) {
    if (!mark.judged) continue;
    for (const QByteArray& t : mark.keptTemps) removeIfUnused(t);
    ::unlink(mark.keptRecord.constData());
  }
  sys.reached(FileSystemCalls::Moment::Done, -1);
}

void PairPlacement::recoverFolder(const QString& folder, const QStringList& targets, const PlacementWatch& watch) {
  const QByteArray path = encoded(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
  QList<QByteArray> names;
  for (const QString& t : targets) names << encoded(t);
  const HiddenFiles found = hiddenFiles(path, names);
  if (!found.any()) return;
  // No program puts a pair in place here meanwhile (one that has just
  // finished has taken its record and files away: they are then gone). The
  // lock file goes with the lock.
  FolderLock lock;
  lock.acquire(path, watch);
  // Given up between its steps, the repair leaves the folder as a stop
  // there would: every record resolved so far is, the others wait for the
  // next repair.
  const auto goOn = [&] {
    if (platform::stop::stopRequested()) throw platform::StopRequested();
    if (watch.givenUp && watch.givenUp()) throw platform::Abort();
  };
  QStringList problems, unjudgedProblems;
  QList<QByteArray> kept;
  bool allJudged = true;
  for (const QByteArray& record : found.records) {
    goOn();
    for (const Resolution& r : resolveRecords(path, {record}, names)) {
      problems << r.problem;
      if (!r.judged) unjudgedProblems << r.problem;
      kept += r.keptTemps;
      allJudged = allJudged && r.judged;
    }
  }
  goOn();
  // A record that could not be judged may name any temporary file of the
  // targets: none goes while it is there.
  if (allJudged)
    for (const QByteArray& name : found.temporaries)
      if (!kept.contains(inFolder(path, name))) removeIfUnused(inFolder(path, name));
  if (!allJudged)
    throw UnjudgedPairError(problems.join(QLatin1Char('\n')), unjudgedProblems.join(QLatin1Char('\n')));
  if (!problems.isEmpty()) throw MixedPairError(problems.join(QLatin1Char('\n')));
}

}  // namespace xmlgen
