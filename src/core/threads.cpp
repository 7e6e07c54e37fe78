/*
 * Asks the system for the usable CPUs and parses a typed thread count.
 */
#include "core/threads.h"

#include <sched.h>

#include "core/text.h"

namespace tav {

int UsableCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

bool ParseThreadsSetting(const std::string& text, int& threads) {
  const std::string count = Trim(text);
  // ParseThreadCount writes only on success, so this makes blank and rejected text both leave 0.
  threads = 0;
  return count.empty() || ParseThreadCount(count, threads);
}

}  // namespace tav
