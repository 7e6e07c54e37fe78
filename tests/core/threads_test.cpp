/*
 * Pins the calling thread to a single CPU to see the thread counts shrink, then checks that
 * splitting an index range into chunks covers it exactly and passes a worker's exception to the
 * caller.
 */
#include "core/threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <numeric>

namespace tav {
namespace {

// The count follows the affinity mask, not the machine's cores.
TEST(UsableCpuCount, FollowsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof(all), &all), 0);
  EXPECT_EQ(UsableCpuCount(), CPU_COUNT(&all));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
  EXPECT_EQ(UsableCpuCount(), 1);
  EXPECT_EQ(ThreadCount(0, 1000), 1);
  // The mask is put back before going on, since later tests and threads started from here would
  // otherwise stay on one CPU.
  ASSERT_EQ(::sched_setaffinity(0, sizeof(all), &all), 0);
  EXPECT_EQ(ThreadCount(6, 1000), 6);
  EXPECT_EQ(ThreadCount(6, 4), 4);
  EXPECT_EQ(ThreadCount(6, 0), 1);
}

TEST(ParallelChunks, EveryIndexOnceAndTheFirstFailureRethrown) {
  for (int threads : {1, 3, 16}) {
    std::vector<int> seen(1001, 0);
    ParallelChunks(1001, threads, [&](int64_t begin, int64_t end) {
      // Chunks don't overlap, so this unlocked increment never touches one element from two
      // threads.
      for (int64_t k = begin; k < end; ++k) seen[static_cast<size_t>(k)] += 1;
    });
    EXPECT_EQ(std::accumulate(seen.begin(), seen.end(), 0), 1001) << threads;
    // With 1001 elements, a sum of 1001 and a minimum of 1 leave only one visit per index.
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 1) << threads;
    EXPECT_THROW(ParallelChunks(100, threads,
                                [](int64_t begin, int64_t) {
                                  if (begin >= 0) throw std::runtime_error("stop");
                                }),
                 std::runtime_error);
  }
  ParallelChunks(0, 4, [](int64_t, int64_t) { FAIL() << "no work"; });
}

}  // namespace
}  // namespace tav
