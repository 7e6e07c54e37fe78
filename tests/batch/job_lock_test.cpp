#include <unistd.h>

#include "tests/batch/job_process.h"

namespace tav::testing {
namespace {

using JobLock = JobFolder;

TEST_F(JobLock, ASecondJobOfTheSameNameIsRefusedBeforeItTouchesTheFiles) {
  Write("long.tav", ChainScript(20000));
  Write("short.tav", ChainScript(200));
  const pid_t first = Start("long.tav", "first");
  ASSERT_TRUE(AwaitFile("JOBNAME.lock"));
  const std::string holder = Content(dir_ / "JOBNAME.lock");
  EXPECT_EQ(holder.substr(0, holder.find(' ')), std::to_string(first));
  EXPECT_EQ(Wait(Start("short.tav", "second")), 1);
  const std::string err = Content(dir_ / "second.err");
  EXPECT_EQ(err.rfind("Error: The lock file \"JOBNAME.lock\" shows that another job of this name is running in this "
                      "folder (process " +
                          std::to_string(first),
                      0),
            0u)
      << err;
  EXPECT_EQ(Wait(first), 0) << Content(dir_ / "first.err");
  EXPECT_EQ(LineCount(dir_ / "JOBNAME_SCO.txt"), 101);
  EXPECT_EQ(LineCount(dir_ / "JOBNAME_COM.txt"), 101 * 600);
  EXPECT_FALSE(fs::exists(dir_ / "JOBNAME.lock"));
  // The released name runs again.
  EXPECT_EQ(Wait(Start("short.tav", "third")), 0);
}

TEST_F(JobLock, AStaleLockIsTakenOverAndAForeignOneRefused) {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  Write("short.tav", ChainScript(200));
  Write("JOBNAME.lock", "999999999 " + std::string(host) + "\n");  // no such process
  EXPECT_EQ(Wait(Start("short.tav", "stale")), 0) << Content(dir_ / "stale.err");
  EXPECT_FALSE(fs::exists(dir_ / "JOBNAME.lock"));
  Write("JOBNAME.lock", "");  // left by a crash: a lock file appears with its content
  EXPECT_EQ(Wait(Start("short.tav", "empty")), 0) << Content(dir_ / "empty.err");
  EXPECT_FALSE(fs::exists(dir_ / "JOBNAME.lock"));
  Write("JOBNAME.lock", "12 some-other-host\n");
  EXPECT_EQ(Wait(Start("short.tav", "foreign")), 1);
  EXPECT_NE(Content(dir_ / "foreign.err").find("(process 12 on some-other-host)"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "JOBNAME.lock"));
}

}  // namespace
}  // namespace tav::testing
