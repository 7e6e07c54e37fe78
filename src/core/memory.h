// How much more memory this process may take: the smallest of the memory
// the system has available, what its control group still allows and what
// its address-space limit leaves. Large buffers are checked against it
// before they are allocated.
#pragma once

#include <cstdint>

namespace tav {

struct MemoryRoom {
  int64_t available = -1;     // MemAvailable of /proc/meminfo; -1 unknown
  int64_t controlGroup = -1;  // memory.max (or memory.limit_in_bytes) less the group's usage; -1 none
  int64_t addressSpace = -1;  // RLIMIT_AS less the process's virtual size; -1 unlimited
  // The smallest known value (at least 0), or the physical memory when none is known.
  int64_t Usable() const;
};

MemoryRoom MeasureMemoryRoom();
// MeasureMemoryRoom().Usable()
int64_t UsableMemoryBytes();
// Virtual address space a new thread takes for its stack.
int64_t ThreadStackBytes();
// threads, or fewer under an address-space limit: each thread reserves its
// stack and an allocation arena, and together they may take at most half of
// the address space left (at least 1).
int ThreadsForAddressSpace(int threads);

}  // namespace tav
