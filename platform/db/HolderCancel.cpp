#include "platform/db/HolderCancel.h"

#include <chrono>

#include "platform/db/Connection.h"

namespace platform::db {

bool HolderCancel::enter() {
  const std::lock_guard lock(mutex_);
  if (cancelled_) return false;
  inside_ = true;
  return true;
}

void HolderCancel::leave() noexcept {
  const std::lock_guard lock(mutex_);
  if (!inside_) return;
  inside_ = false;
  if (sent_) connection_.withdrawCancel();
  sent_ = false;
  changed_.notify_all();
}

void HolderCancel::cancel() noexcept {
  std::unique_lock lock(mutex_);
  cancelled_ = true;
  // A cancel that comes between two of the client's calls reaches the next
  // one, or nothing: it goes again until the holder leaves.
  while (inside_) {
    connection_.cancelRunning();
    sent_ = true;
    changed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !inside_; });
  }
}

bool HolderCancel::cancelled() {
  const std::lock_guard lock(mutex_);
  return cancelled_;
}

bool HolderCancel::inside() {
  const std::lock_guard lock(mutex_);
  return inside_;
}

}  // namespace platform::db
