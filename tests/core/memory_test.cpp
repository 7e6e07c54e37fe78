/*
 * Checks how the usable memory follows from up to three measured limits, and how a real
 * address-space limit changes both the measurement and the thread count. The second test lowers
 * the limit of its own process and must put it back, or later tests would run under it.
 */
#include "core/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace tav {
namespace {

TEST(MemoryRoom, TheSmallestKnownLimitHolds) {
  // A value of -1 means unknown and is passed over, while 0 is a real limit and wins.
  const struct {
    MemoryRoom room;
    int64_t usable;
  } cases[] = {
      {{8000, -1, -1}, 8000}, {{8000, 3000, -1}, 3000}, {{8000, 3000, 500}, 500},
      {{-1, -1, 700}, 700},   {{8000, 0, 9000}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.room.Usable(), c.usable) << c.room.available << " " << c.room.controlGroup;
  EXPECT_GT((MemoryRoom{-1, -1, -1}.Usable()), 0);  // the physical memory
}

// An address-space limit is seen at once and thins out the threads.
TEST(MemoryRoom, AddressSpaceLimitOfThisProcess) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve more address space than any limit";
#endif
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
  const MemoryRoom before = MeasureMemoryRoom();
  EXPECT_GT(before.available, 0);
  // Lowers only the soft limit; the hard limit stays, so the process may raise it again.
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(int64_t{16} << 30);  // far above what the test uses
  if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < tight.rlim_cur) GTEST_SKIP() << "a tighter limit is set already";
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
  const MemoryRoom limited = MeasureMemoryRoom();
  EXPECT_GT(limited.addressSpace, 0);
  EXPECT_LT(limited.addressSpace, int64_t{16} << 30);
  // Half of 16 GiB at 72 MiB a thread: 8192 / 72 allows 113 threads, however many are asked for.
  // The checks up to the restoring call are EXPECTs, so a failure here still reaches it.
  EXPECT_LE(ThreadsForAddressSpace(100000), (int64_t{16} << 30) / 2 / (int64_t{72} << 20));
  EXPECT_EQ(ThreadsForAddressSpace(1), 1);
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &old), 0);
  EXPECT_EQ(MeasureMemoryRoom().addressSpace, before.addressSpace);
}

}  // namespace
}  // namespace tav
