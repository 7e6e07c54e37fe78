#include "core/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/errors.h"

namespace tav {

namespace {

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

struct Holder {
  long pid = 0;
  std::string host;
};

Holder ReadHolder(const std::string& path) {
  Holder h;
  std::ifstream in(path);
  in >> h.pid >> h.host;
  return h;
}

// A holder that cannot be checked (another host, an unreadable file still
// being written) counts as live.
bool HolderRuns(const Holder& h) {
  if (h.pid <= 0 || h.host != HostName()) return true;
  return ::kill(static_cast<pid_t>(h.pid), 0) == 0 || errno == EPERM;
}

// The lock file appears with its content in one step (written under a name of
// this process, then linked to PATH), so a lock file found empty was left by
// a crash and is as stale as one of a dead process. Where the file system has
// no links the file is created in place.
bool TryCreate(const std::string& path) {
  const std::string text = std::to_string(::getpid()) + " " + HostName() + "\n";
  const std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) ThrowFileError("Cannot create file", path, errno);
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int err = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    ThrowFileError("Cannot write file", path, err ? err : EIO);
  }
  int linked = ::link(temp.c_str(), path.c_str());
  int linkError = linked == 0 ? 0 : errno;
  if (linked != 0 && linkError != EEXIST) {
    linked = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    linkError = linked >= 0 ? 0 : errno;
    if (linked >= 0) {
      const bool ok = ::write(linked, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(linked);
      if (!ok) ::unlink(path.c_str());
      linked = ok ? 0 : -1;
      if (!ok) linkError = EIO;
    }
  }
  ::unlink(temp.c_str());
  if (linked == 0) return true;
  if (linkError == EEXIST) return false;
  ThrowFileError("Cannot create file", path, linkError);
}

bool IsEmptyFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

}  // namespace

FileLock::FileLock(std::string path) : path_(std::move(path)) {
  // Twice: once more after a stale lock was removed (another process may
  // take it over in between; then it is that process's lock).
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (TryCreate(path_)) return;
    const Holder h = ReadHolder(path_);
    if (attempt == 0 && ((h.pid > 0 && !HolderRuns(h)) || IsEmptyFile(path_))) {
      ::unlink(path_.c_str());
      continue;
    }
    std::ostringstream m;
    m << "The lock file \"" << path_ << "\" shows that another job of this name is running in this folder";
    if (h.pid > 0) m << " (process " << h.pid << (h.host.empty() ? "" : " on " + h.host) << ")";
    m << "; when no such job runs, remove the file";
    throw ELockHeld(m.str());
  }
}

FileLock::~FileLock() { ::unlink(path_.c_str()); }

}  // namespace tav
