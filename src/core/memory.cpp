/*
 * Measures memory headroom from /proc, the control group files and the process's resource limits,
 * each probe giving bytes or -1 when it knows no limit. MeasureMemoryRoom gathers three probes
 * into a MemoryRoom, and Usable picks the smallest that is not -1. ThreadsForAddressSpace uses the
 * address-space probe alone to cut a thread count. Nothing is cached, so each call measures
 * afresh.
 */
#include "core/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace tav {

namespace {

// The first number of a file ("max" and unreadable files give -1).
int64_t ReadNumber(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  if (!(in >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return -1;
  try {
    return std::stoll(word);
  } catch (...) {
    return -1;  // beyond 64 bits: no limit worth the name
  }
}

int64_t MemAvailable() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  int64_t kib = 0;
  std::string unit;
  while (in >> key >> kib) {
    // Eats the rest of the line, such as " kB", so that the next key starts cleanly.
    std::getline(in, unit);
    if (key == "MemAvailable:") return kib * 1024;
  }
  return -1;
}

// limit - usage of one control group folder, -1 without a limit.
int64_t GroupRoom(const std::string& dir, const char* limitFile, const char* usageFile) {
  const int64_t limit = ReadNumber(dir + "/" + limitFile);
  if (limit < 0 || limit >= (int64_t{1} << 60)) return -1;  // v1 writes a huge number for "none"
  // An unreadable usage (-1) counts as 0, which leaves the whole limit as room.
  const int64_t usage = std::max<int64_t>(0, ReadNumber(dir + "/" + usageFile));
  return std::max<int64_t>(0, limit - usage);
}

// The tightest limit among the process's own memory group and its parents
// that are visible (v2 "0::PATH", v1 "N:memory:PATH").
int64_t ControlGroupRoom() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  int64_t room = -1;
  auto take = [&](int64_t r) {
    if (r >= 0) room = room < 0 ? r : std::min(room, r);
  };
  while (std::getline(in, line)) {
    // "0::/a/b" gives first = 1 and second = 2: no controllers, hence v2, and the path "/a/b".
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    const bool v2 = controllers.empty(), v1 = controllers == "memory";
    if (!v2 && !v1) continue;
    const std::string root = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
    // A parent's limit also binds its children, so "/a/b" is followed by "/a" and then "", the
    // mount root. Folders without a limit give -1, which take ignores.
    for (;;) {
      if (v2) take(GroupRoom(root + path, "memory.max", "memory.current"));
      else take(GroupRoom(root + path, "memory.limit_in_bytes", "memory.usage_in_bytes"));
      if (path.empty() || path == "/") break;
      path = path.substr(0, path.rfind('/'));
    }
  }
  return room;
}

int64_t AddressSpaceRoom() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  std::ifstream in("/proc/self/statm");
  int64_t pages = 0;
  in >> pages;
  // statm begins with the virtual size in pages; if it cannot be read, pages stays 0 and the full
  // limit counts as room.
  const int64_t used = pages * ::sysconf(_SC_PAGE_SIZE);
  return std::max<int64_t>(0, static_cast<int64_t>(limit.rlim_cur) - used);
}

}  // namespace

int64_t MemoryRoom::Usable() const {
  int64_t room = -1;
  for (const int64_t r : {available, controlGroup, addressSpace})
    if (r >= 0) room = room < 0 ? r : std::min(room, r);
  if (room >= 0) return room;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  // 4 GiB stands in when even the physical size is unknown.
  return pages > 0 && pageSize > 0 ? static_cast<int64_t>(pages) * pageSize : (int64_t{1} << 32);
}

MemoryRoom MeasureMemoryRoom() {
  MemoryRoom room;
  room.available = MemAvailable();
  room.controlGroup = ControlGroupRoom();
  room.addressSpace = AddressSpaceRoom();
  return room;
}

int64_t UsableMemoryBytes() { return MeasureMemoryRoom().Usable(); }

int64_t ThreadStackBytes() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    return static_cast<int64_t>(limit.rlim_cur);
  // An unlimited or unreadable stack limit counts as 8 MiB.
  return int64_t{8} << 20;
}

int ThreadsForAddressSpace(int threads) {
  const int64_t room = AddressSpaceRoom();
  if (room < 0) return threads;
  constexpr int64_t kArenaBytes = int64_t{64} << 20;  // the reservation of a thread's first allocation
  // With 1 GiB left and 8 MiB stacks, 512 / (8 + 64) allows 7 threads. No room gives 0, which the
  // next line raises to 1.
  const int64_t fitting = room / 2 / (ThreadStackBytes() + kArenaBytes);
  return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(threads, fitting)));
}

}  // namespace tav
