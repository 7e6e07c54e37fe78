/*
 * Starts the batch program as a child process, waits until its files show that work is under way,
 * sends it a signal and checks what it leaves behind. Exit status, memo line, error text and line
 * counts of the result files must all tell the same story, and nothing after the interrupted
 * script line may have run. Most tests therefore follow one order: write the script, start it,
 * await a sign of progress, signal, wait, then read the files. The last test needs no process and
 * sets the stop request on a runner directly.
 */
#include <signal.h>
#include <sys/stat.h>

#include <regex>

#include "batch/batch.h"
#include "tests/batch/job_process.h"

namespace tav::testing {
namespace {

using Interruption = JobFolder;

// Waits up to 120 s for a file of the folder to hold something.
bool AwaitContent(const fs::path& p) {
  for (int k = 0; k < 12000; ++k) {
    std::error_code ec;
    // For a missing file file_size returns the largest unsigned value and sets ec, so the size
    // test alone would take a file not made yet for a filled one.
    if (fs::file_size(p, ec) > 0 && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The sample count of the memo line of an interrupted job; -1 without one.
long StoppedAfter(const std::string& memo, const std::string& reason, long of) {
  // The reason goes into the pattern as it is, so it must hold no regex special characters. With
  // of = 100, a line ending in "after 37 of 100 samples." gives 37; a line with another total does
  // not match and gives -1.
  const std::regex line("Job " + reason + " at \\d\\d:\\d\\d:\\d\\d on \\d{4}-\\d\\d-\\d\\d after (\\d+) of " +
                        std::to_string(of) + " samples\\.\n");
  std::smatch m;
  return std::regex_search(memo, m, line) ? std::stol(m[1]) : -1;
}

TEST_F(Interruption, ASignalEndsTheJobAtASampleBoundaryWithEveryFileAtOneCount) {
  const struct {
    int signal;
    std::string settings;
    const char* firstFile;  // holds something once sampling is under way
    long total;
    std::vector<std::pair<const char*, long>> linesPerSample;
  } cases[] = {
      {SIGINT,
       "set bufferSize 2\nset resultTables true\n",
       "JOBNAME_COM.txt",
       100,
       {{"JOBNAME_COM.txt", 600}, {"JOBNAME_SCO.txt", 1}}},
      {SIGTERM,
       "set prior Uniform\nset posteriorSampleSize 2000000\nset bufferSize 1000\nset completePedigree false\n"
       "set fitness true\nset usePedigree true\nset pedigreeColumn 2\nset distance true\nset resultTables true\n",
       "JOBNAME_SCO.txt",
       2000000,
       {{"JOBNAME_FIT.txt", 300}, {"JOBNAME_DIS.txt", 1}, {"JOBNAME_SCO.txt", 1}}},
  };
  for (const auto& c : cases) {
    // Files of the previous case must go first: the SIGINT case writes JOBNAME_SCO.txt, the very
    // file the SIGTERM case waits for, and a leftover would let the signal out before sampling
    // began.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    const std::string script = ChainScript(200000, c.settings);
    Write("job.tav", script);
    const long goLine = std::count(script.begin(), script.begin() + script.find("go\n"), '\n') + 1;
    const pid_t job = Start("job.tav", "job");
    ASSERT_TRUE(AwaitContent(dir_ / c.firstFile));
    ::kill(job, c.signal);
    // The expected status is 128 plus the signal number: 130 for SIGINT, 143 for SIGTERM.
    EXPECT_EQ(Wait(job), 128 + c.signal);
    const std::string name = c.signal == SIGINT ? "SIGINT" : "SIGTERM";
    const long samples = StoppedAfter(Content(dir_ / "job.out"), "interrupted by " + name, c.total);
    EXPECT_GT(samples, 0) << Content(dir_ / "job.out");
    EXPECT_LT(samples, c.total);
    // Each file must hold exactly the samples the memo line names: after 40 samples
    // JOBNAME_COM.txt has 40 * 600 = 24000 lines and JOBNAME_SCO.txt has 40. A file cut off in
    // mid-sample, or behind the others, fails here.
    for (const auto& [file, lines] : c.linesPerSample) EXPECT_EQ(LineCount(dir_ / file), samples * lines) << file;
    EXPECT_EQ(Content(dir_ / "job.err"), "Stopped: interrupted by " + name + " at line " + std::to_string(goLine) +
                                             ", the rest of the script was not run.\n");
    // Nothing after the go line ran, and no table or lock is left.
    EXPECT_EQ(Content(dir_ / "job.out").find("Job completed"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "JOBNAME_pedigree.csv"));
    EXPECT_FALSE(fs::exists(dir_ / "JOBNAME.lock"));
  }
}

// A search of one cohort of 300 at five loci, on one thread: seconds of
// work (in the end refused) that a signal ends at its next progress report.
TEST_F(Interruption, ASignalEndsTheSiblingSearch) {
  Write("sibs.tav", "open-data " + std::string(TAVOLIN_FIXTURES) +
                        "/population_genotypes.dat\n"
                        "set useGenotypes true\nset firstGenotypeColumn 7\nset lastGenotypeColumn 16\n"
                        "set threads 1\nset siblingsToMemo true\nsiblings\nsave-memo memo\n");
  // With --progress the reports go to standard error, which the loop below polls to learn that the
  // search has begun.
  const pid_t job = Start("sibs.tav", "sibs", {"--progress"});
  bool searching = false;
  for (int k = 0; k < 12000 && !searching; ++k) {
    searching = Content(dir_ / "sibs.err").find("Progress: Sibling groups") != std::string::npos;
    if (!searching) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(searching);
  ::kill(job, SIGINT);
  EXPECT_EQ(Wait(job), 130);
  const std::string err = Content(dir_ / "sibs.err");
  const std::string stopped = "Stopped: interrupted by SIGINT at line 7, the rest of the script was not run.\n";
  // Progress reports come before the final message, so only the end of the text is compared.
  // Without this check a shorter text would make the unsigned subtraction wrap and substr throw.
  ASSERT_GE(err.size(), stopped.size());
  EXPECT_EQ(err.substr(err.size() - stopped.size()), stopped) << err;
  EXPECT_NE(Content(dir_ / "sibs.out").find("Sibling search interrupted by SIGINT after 0 of 1 cohorts.\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "memo.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "JOBNAME_siblings.csv"));
}

// Two quick signals still end the job at a sample boundary with its memo
// line and without its lock; a blocked open of a named pipe ends at the first.
TEST_F(Interruption, ASecondSignalAndABlockedOpenStillEndCleanly) {
  Write("job.tav", ChainScript(200000, "set bufferSize 2\n"));
  const pid_t job = Start("job.tav", "job");
  ASSERT_TRUE(AwaitContent(dir_ / "JOBNAME_COM.txt"));
  ::kill(job, SIGTERM);
  ::kill(job, SIGTERM);
  EXPECT_EQ(Wait(job), 143);
  EXPECT_GT(StoppedAfter(Content(dir_ / "job.out"), "interrupted by SIGTERM", 100), 0) << Content(dir_ / "job.out");
  EXPECT_FALSE(fs::exists(dir_ / "JOBNAME.lock"));

  for (const char* command : {"open-data pipe", "import-data pipe"}) {
    // mkfifo fails on a name that exists, so the pipe of the first command is removed before the
    // second.
    fs::remove(dir_ / "pipe");
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    Write("fifo.tav", std::string(command) + "\nshow model\n");
    const pid_t blocked = Start("fifo.tav", "fifo");
    // Opening a pipe for reading blocks until a writer opens it, and the test never does. The
    // blocked process writes nothing that could be polled, so a fixed pause lets it reach the
    // open.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(blocked, SIGINT);
    // The value -1 does not read as a normal exit, so it marks a process still running after 1000
    // polls of 10 ms. WNOHANG keeps waitpid from hanging the test along with the process.
    int status = -1;
    for (int k = 0; k < 1000 && ::waitpid(blocked, &status, WNOHANG) == 0; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!WIFEXITED(status)) {
      ::kill(blocked, SIGKILL);
      Wait(blocked);
      ADD_FAILURE() << command << ": still blocked 10 s after SIGINT";
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 130) << command;
    EXPECT_NE(Content(dir_ / "fifo.err").find("Stopped: interrupted by SIGINT at line 1"), std::string::npos)
        << Content(dir_ / "fifo.err");
    EXPECT_EQ(Content(dir_ / "fifo.out"), "") << command;
  }
}

TEST(InterruptedRunner, ARequestBeforeAScriptRunsNothing) {
  std::ostringstream out, err;
  BatchRunner runner(out, err);
  RequestStop(runner.State(), SIGTERM);
  EXPECT_EQ(runner.Run({"# nothing", "show model"}), 143);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "Stopped: interrupted by SIGTERM at line 1, the rest of the script was not run.\n");
}

}  // namespace
}  // namespace tav::testing
