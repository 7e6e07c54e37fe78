// An exclusive lock held as a file: the file is created with O_EXCL and holds
// the owner's process id and host name; it is removed when the lock is
// released. A lock file left by a process of this host that no longer runs
// is stale and taken over, and so is an empty one (left by a crash: the file
// appears with its content in one step).
#pragma once

#include <string>

#include "core/errors.h"

namespace tav {

// The lock is held by another live process; what() names the file and the holder.
class ELockHeld : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

class FileLock {
 public:
  // Takes the lock PATH. Throws ELockHeld when another live process holds it,
  // EInOutError when the file cannot be made.
  explicit FileLock(std::string path);
  ~FileLock();  // removes the file
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::string path_;
};

}  // namespace tav
