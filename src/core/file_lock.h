// An exclusive lock held as a file: the file is created with O_EXCL and holds
// the owner's process id and host name; it is removed when the lock is
// released. A lock file left by a process of this host that no longer runs
// is stale and taken over.
#pragma once

#include <string>

namespace tav {

class FileLock {
 public:
  // Takes the lock PATH. Throws EInOutError when another live process holds
  // it (the message names the file and the holder) or the file cannot be made.
  explicit FileLock(std::string path);
  ~FileLock();  // removes the file
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::string path_;
};

}  // namespace tav
