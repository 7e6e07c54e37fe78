#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "state/state.h"
#include "tests/batch/job_process.h"
#include "tests/state/test_front_end.h"

namespace tav::testing {
namespace {

using JobLock = JobFolder;

// A front end whose progress hook holds the job at its first report after
// the lock file exists, until the test lets it go on: the job keeps its lock
// for as long as the test needs, however fast it would run.
class HeldFrontEnd : public TestFrontEnd {
 public:
  explicit HeldFrontEnd(fs::path lock) : lock_(std::move(lock)) {}
  void ShowProgress(const ProgressReport&) override {
    std::unique_lock<std::mutex> guard(mutex_);
    if (released_ || !fs::exists(lock_)) return;
    held_ = true;
    changed_.notify_all();
    changed_.wait(guard, [this] { return released_; });
  }
  // False when the job has not reached a report with its lock in 120 s (a
  // safety net for a sanitizer build under load; no run needs it).
  bool AwaitHeld() {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, std::chrono::seconds(120), [this] { return held_; });
  }
  void Release() {
    const std::lock_guard<std::mutex> guard(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  fs::path lock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false, released_ = false;
};

TEST_F(JobLock, ASecondJobOfTheSameNameIsRefusedBeforeItTouchesTheFiles) {
  Write("short.tav", ChainScript(200));
  // The first job runs in this process, on a thread, with the settings of
  // ChainScript(200); the folder is its Current Directory.
  AppState state;
  OpenGenotypeFixture(state, {{"useId", "true"},
                              {"idColumn", "1"},
                              {"useAge", "true"},
                              {"ageColumn", "4"},
                              {"useGenotypes", "true"},
                              {"firstGenotypeColumn", "7"},
                              {"lastGenotypeColumn", "18"},
                              {"prior", "BlockCode"},
                              {"totalTransitions", "200"},
                              {"totalInSample", "100"}});
  HeldFrontEnd frontEnd(dir_ / "JOBNAME.lock");
  const fs::path before = fs::current_path();
  ChangeCurrentDirectory(state, dir_.string());
  std::thread first([&] { Button1Click(state, frontEnd); });
  struct Finish {
    HeldFrontEnd& frontEnd;
    std::thread& first;
    const fs::path& before;
    ~Finish() {
      frontEnd.Release();
      if (first.joinable()) first.join();
      fs::current_path(before);
    }
  } finish{frontEnd, first, before};

  ASSERT_TRUE(frontEnd.AwaitHeld());
  const std::string holder = Content(dir_ / "JOBNAME.lock");
  EXPECT_EQ(holder.substr(0, holder.find(' ')), std::to_string(::getpid()));
  EXPECT_EQ(Wait(Start("short.tav", "second")), 1);
  const std::string err = Content(dir_ / "second.err");
  EXPECT_EQ(err.rfind("Error: The lock file \"JOBNAME.lock\" shows that another job of this name is running in this "
                      "folder (process " +
                          std::to_string(::getpid()),
                      0),
            0u)
      << err;
  frontEnd.Release();
  first.join();
  EXPECT_EQ(state.memo.Lines().back().rfind("Elapsed time = ", 0), 0u) << state.memo.Lines().back();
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
