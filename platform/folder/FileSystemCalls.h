#pragma once
// The system calls the output folder's files are made with, and the steps
// built on them that a file written whole (OutputFile) and files put in
// place together (PairPlacement) share: the hidden names, the write loop,
// the create-and-lock loop, the folder's sync, the checks that a file is
// this user's and unused, and the failure text that names a file.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::folder {

// The system calls an output file makes to write, read back, sync, rename,
// lock and set a mode. Tests put their own in place to make a call fail (a
// disk that fills at byte N, a read that meets an input/output error, a disk
// that keeps no modes) or block, or to stop the program at a moment.
class FileSystemCalls {
 public:
  virtual ~FileSystemCalls() = default;
  virtual ssize_t write(int fd, const void* data, size_t size);
  // Every read of the folder's files: a record, a temporary file, a target.
  virtual ssize_t pread(int fd, void* data, size_t size, off_t at);
  // The mode of the folder's lock file, and of a new file just before its
  // rename over its target.
  virtual int fchmod(int fd, mode_t mode);
  virtual int sync(int fd);
  virtual int rename(const char* from, const char* to);
  // Syncs the entries of the folder open as `fd` (names made, moved, removed).
  virtual int syncFolder(int fd);
  // Every flock of the folder's files: its lock file, the record, the
  // temporary files.
  virtual int lock(int fd, int operation);
  // Whether temporary files may be made without a name.
  virtual bool unnamedFiles();
  // The moments of putting a pair in place, for tests that stop the program
  // there: file number `file` named, the files' names on the disk (`file`
  // -1), the record made under its in-writing name (-1), its text written
  // (-1), synced (-1), given its record's name (-1), and that name on the
  // disk (Recorded, -1), file number `file` moved, the folder synced after
  // the renames (-1), the record removed (-1); and the folder's lock found
  // held by another program (-1), once each try.
  enum class Moment {
    Named,
    Recorded,
    Moved,
    Done,
    Waiting,
    FileNamed,
    RecordMade,
    RecordWritten,
    RecordSynced,
    RecordNamed,
    Synced
  };
  virtual void reached(Moment moment, int file) { (void)moment; (void)file; }
  // The calls a target's read ahead (OutputFile::readTargetAhead) reads
  // with, asked as it starts: the system's own. A worker given up while a
  // read of its holds it is left to end by itself, so calls that answer
  // with themselves must outlive every worker they serve.
  virtual FileSystemCalls& readAheadCalls() { return system(); }

  // Puts `calls` in use (nullptr: the system's); answers the previous ones.
  static FileSystemCalls* install(FileSystemCalls* calls);
  static FileSystemCalls& current();
  // The system's own, whatever is installed.
  static FileSystemCalls& system();
};

namespace files {

// The prefix of every hidden file made in an output folder.
inline constexpr char kPrefix[] = ".tcera-";

QByteArray encoded(const QString& path);
QString reason(int error);

// "Erro ao gravar o arquivo <path>: <why>", the failure of every file of
// the folder; `error` gives the system's reason.
QString saveError(const QString& path, const QString& why);
QString saveError(const QString& path, int error);

// `folder` and `name` joined by one separator (the root folder has its own).
QByteArray inFolder(const QByteArray& folder, const QByteArray& name);

// Seven letters and digits (base 36 of a random 32-bit number, zero-filled).
QByteArray randomSuffix();

// Whether `name` is `head` followed by exactly randomSuffix()'s seven
// characters (digits and lower-case letters), the form of every hidden file
// this module names.
bool isSuffixedName(const QByteArray& name, const QByteArray& head);

// The hidden name of a temporary file of `target` (a file name):
// ".tcera-temp-<target>.XXXXXXX"; and whether `name` is one, in exactly
// that form.
QByteArray temporaryName(const QByteArray& target);
bool isTemporaryOf(const QByteArray& name, const QByteArray& target);

// The process's file mask (umask), read without changing it: other threads
// may be making files meanwhile.
mode_t fileMask();

// The mode a new file takes as it goes in place over `target` (a path): the
// permissions of the regular file there now (those alone: never a
// set-user, set-group or sticky bit), looked at without following a link;
// the folder's default where there is none (or another kind, a link among
// them): 0666 less the file mask. Until then a new file is open to its
// owner alone (0600).
mode_t finalModeFor(const QByteArray& target);

// Whether a failed mode change says that the disk keeps no modes (FAT or
// NTFS through FUSE, a network share): that stops nothing.
bool keepsNoModes(int error);

// Writes all of `size` bytes through the calls in use; 0 or the error.
int writeAll(int fd, const char* data, qsizetype size);

// The folder's entries reach the disk; 0 or the error. A file system that
// cannot sync a folder (EINVAL) has nothing to sync.
int syncFolder(const QByteArray& folder);

// Whether `fd` is the file that `path` names now.
bool isNamed(int fd, const QByteArray& path);

// A new file under a fresh name (`nextPath` gives one each try), opened
// with `flags` (and O_CREAT | O_EXCL) and `mode` (less the user's file
// mask) and locked: a name that is taken, or a file that lost its name
// before it was locked (another program's clean-up), is tried again under
// another. Answers the descriptor and sets `path`, or -1 with errno.
int createLocked(const std::function<QByteArray()>& nextPath, int flags, QByteArray& path, mode_t mode = 0666);

// A lock that no other program holds, on a file that still has its name;
// false when the file is in use (or gone, or of another kind).
bool lockIfUnused(int fd, const QByteArray& path);

// Opens a file of the folder for reading without waiting (a FIFO, a device)
// and without following a link; answers the descriptor when it is a regular
// file of this user with one name (one link), else -1 (said on stderr when
// the name is there in another kind, or with another link). `st` gets the
// file's state. `error` (when given) gets the system's reason when the name
// is this user's regular file, or may be, and could not be opened or looked
// at, and kOtherLinks when it is this user's regular file with another name
// (a link made elsewhere, by anyone the system lets link it: it is not this
// module's alone, and is left alone); 0 when it is gone, or not this user's
// regular file.
int openOwnRegular(const QByteArray& path, struct stat& st, int* error = nullptr);

// Says on stderr why a file of the folder is left alone.
void leftAlone(const QByteArray& path, const char* why);

// What a file holds, as the record of a pair knows it and the repair
// compares it: "<size>:<digest>", the digest XXH3's 128 bits in 32
// hexadecimal digits (canonical order). Bytes are added as they are written.
class ContentDigest {
 public:
  ContentDigest();
  ~ContentDigest();
  ContentDigest(const ContentDigest&) = delete;
  ContentDigest& operator=(const ContentDigest&) = delete;
  void add(const char* data, qsizetype size);
  QByteArray text() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  qint64 size_ = 0;
};

// Why a file could not be read, besides the system's reasons: it changed
// (size or times) while it was read, or the read was given up.
inline constexpr int kChangedWhileRead = -1;
inline constexpr int kReadGivenUp = -2;
// And a file of this user that has another name (link) besides its own.
inline constexpr int kOtherLinks = -3;

// `error` (a system's error or one of the above) for the clerk, and for
// stderr.
QString readFailure(int error);
const char* readFailureText(int error);

// How the folder's files are read: through the calls in use (or others),
// until `stop` (when given) is set or `stopped` (when given) answers true.
struct ReadWith {
  FileSystemCalls* calls = nullptr;  // nullptr: the calls in use
  const std::atomic<bool>* stop = nullptr;
  bool (*stopped)() = nullptr;
};

// The content text of the file open as `fd`, read from its start; empty
// when it cannot be read (a read that fails, a file that changed while it
// was read), `error` (when given) then saying why.
QByteArray contentOf(int fd, int* error = nullptr, const ReadWith& with = {});

// What `path` names now (not followed), in the record's terms: "-" when
// nothing is there, a regular file's content text, "link:" and the content
// text of a symbolic link's own text, "other" for any other kind, "?" when
// it cannot be read (`error`, when given, then says why; 0 otherwise).
// `seen` (when given) gets the state the answer is of (lstat's, or the
// open file's as its read began); its st_nlink is 0 when nothing was there.
QByteArray contentAt(const QByteArray& path, int* error = nullptr, struct stat* seen = nullptr,
                     const ReadWith& with = {});

// Whether two states (contentAt's `seen`) are of one file as it was: the
// same device, inode, kind, size, and modification and change times; or
// both of nothing there.
bool sameState(const struct stat& a, const struct stat& b);

// Whether `text` is a content text (a file's, "link:"-prefixed only when
// `withKind` allows the other forms too: "-", "link:…", "other", "?").
bool isContentText(const QByteArray& text, bool withKind);

// Closes a descriptor as it goes.
struct Closer {
  int fd;
  ~Closer();
};

}  // namespace files
}  // namespace platform::folder
