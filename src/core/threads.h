// Threads for work that draws nothing: how many the process may use and a
// loop that splits a range of indices over them. Results must not depend on
// the count, so every index writes only its own output.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tav {

// The CPUs this process may run on (its affinity mask), at least 1.
int UsableCpuCount();

// requested > 0 as given, else UsableCpuCount(); never more than work items
// (at least 1).
inline int ThreadCount(int requested, int64_t workItems) {
  const int64_t wanted = requested > 0 ? requested : UsableCpuCount();
  return static_cast<int>(std::max<int64_t>(1, std::min(wanted, workItems)));
}

// A thread count as typed: decimal digits only, 1 up to the largest int.
inline bool ParseThreadCount(const std::string& text, int& count) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const long long value = std::stoll(text);
  if (value < 1 || value > 2147483647) return false;
  count = static_cast<int>(value);
  return true;
}

// The "threads" setting as typed: blanks only for 0 (every CPU), else a
// ParseThreadCount count. False when it is neither.
bool ParseThreadsSetting(const std::string& text, int& threads);
inline constexpr const char* kThreadsSettingMessage = "Threads should be empty or a whole number of 1 or more";

// Starts up to count - 1 more threads running work; fewer when the system
// refuses one (no memory for its stack): the caller's thread works too, so
// the work is done either way.
inline void StartThreads(std::vector<std::thread>& pool, int count, const std::function<void()>& work) {
  for (int t = 1; t < count; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      return;
    }
  }
}

// Runs body(begin, end) on consecutive chunks of [0, count) on up to
// `threads` threads (the calling thread is one of them); rethrows the first
// failure after every thread has stopped.
inline void ParallelChunks(int64_t count, int threads, const std::function<void(int64_t, int64_t)>& body) {
  threads = ThreadCount(threads, count);
  if (threads <= 1) {
    if (count > 0) body(0, count);
    return;
  }
  const int64_t chunk = std::max<int64_t>(1, count / (threads * 8));
  std::atomic<int64_t> next{0};
  std::exception_ptr failure;
  std::mutex mutex;
  auto work = [&] {
    for (;;) {
      const int64_t begin = next.fetch_add(chunk);
      if (begin >= count) return;
      try {
        body(begin, std::min(count, begin + chunk));
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure) failure = std::current_exception();
        next.store(count);
      }
    }
  };
  std::vector<std::thread> pool;
  StartThreads(pool, threads, work);
  work();
  for (auto& th : pool) th.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tav
