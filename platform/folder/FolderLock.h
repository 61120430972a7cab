#pragma once
// The lock of an output folder: the exclusive flock of its ".tcera-lock",
// held while a pair goes in place (PairPlacement) and while the repair runs
// (PairRepair), so that two programs writing into one folder put their pairs
// in place one after the other. The lock file is readable only by those who
// may write the folder and writable by its owner alone: a lock file of this
// user found with another mode is set to the folder's, narrowed or widened,
// one of another user is named in the failure; on a disk that keeps no
// modes, FAT or NTFS through FUSE or a share, it stays as the disk shows it,
// said once on stderr. A lock another program holds past the wait is said
// with its file's owner.
#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace platform::folder {

// What the caller of a placement or a repair is asked and told while it works.
struct PlacementWatch {
  // Polled while waiting (lock) and between the repair's steps; true ends
  // the work with platform::Abort.
  std::function<bool()> givenUp;
  // Called once, at once, when another program holds the folder's lock.
  std::function<void(const QString& folder)> waiting;
  // Called once by a placement as its waits are over (what the targets
  // hold read ahead, the folder's lock): from then on nothing gives it up,
  // and its pair goes in place unless a step of it fails.
  std::function<void()> placing;
};

// The lock file's name in its folder.
extern const QByteArray kLockName;

// The lock of an output folder: made when missing and removed when let go.
// A program that finds it held tries again until it is free, a stop request
// comes, the watch gives up, or 15 seconds pass.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Raises PlacementError (nothing moved) when the lock cannot be had,
  // platform::StopRequested or platform::Abort when the wait for it ends
  // so. `watch.waiting` hears of the first try that finds it held.
  void acquire(const QByteArray& folder, const PlacementWatch& watch);
  void release();
  // Whether the folder's disk keeps file modes: the lock file has the mode
  // the folder calls for (known once the lock is had).
  bool keepsModes() const { return keepsModes_; }

 private:
  int open(const QByteArray& folder);
  void close();

  QByteArray path_;
  int fd_ = -1;
  bool held_ = false;
  bool created_ = false;  // the lock file was made by this try
  bool keepsModes_ = true;
  uid_t heldOwner_ = uid_t(-1);  // of the lock file another program held
  mode_t mode_ = 0600;           // the folder calls for
};

}  // namespace platform::folder
