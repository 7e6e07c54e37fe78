#include <gtest/gtest.h>
#include <signal.h>

#include "core/errors.h"
#include "tests/state/test_front_end.h"

namespace tav::testing {
namespace {

// Asks for a stop at the first progress report of stage STAGE (any stage when empty).
class StoppingFrontEnd : public TestFrontEnd {
 public:
  StoppingFrontEnd(AppState& state, std::string stage) : state_(state), stage_(std::move(stage)) {}
  void ShowProgress(const ProgressReport& report) override {
    stages.push_back(report.stage);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test. A
    // report may therefore carry more text after the stage name.
    if (stage_.empty() || report.stage.rfind(stage_, 0) == 0) RequestStop(state_, signal);
  }
  // Passed on with the request. SIGINT makes the message name the signal, while the chain test
  // leaves the value at 0.
  int signal = 0;
  std::vector<std::string> stages;

 private:
  // Held by reference, so the state has to be declared before the front end and outlive it.
  AppState& state_;
  std::string stage_;
};

TEST(StoppedSiblingSearch, KeepsTheOldFileAndSaysHowFarItCame) {
  TempDir dir("stop-siblings");
  AppState state;
  TestFrontEnd open;
  open.path = dir.Write("cohorts.dat", "1 A 1 2\r\n2 A 1 3\r\n3 A 2 3\r\n4 B 1 1\r\n5 B 1 2\r\n6 B 2 2\r\n");
  LoadDataTableFile(state, open);
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"useGroup", "true"},
                                                                                   {"groupColumn", "2"},
                                                                                   {"useGenotypes", "true"},
                                                                                   {"firstGenotypeColumn", "3"},
                                                                                   {"lastGenotypeColumn", "4"},
                                                                                   {"siblingsByGroup", "true"},
                                                                                   {"siblingsToFile", "true"}})
    SetSetting(state, *FindSetting(key), value);
  const std::string old = dir.Write("groups.txt", "old groups\r\n");
  StoppingFrontEnd stopAtB(state, "Sibling groups, cohort 2 of 2");
  stopAtB.path = old;
  stopAtB.signal = SIGINT;
  try {
    Button2Click(state, stopAtB);
    FAIL() << "not stopped";
  } catch (const EJobStopped& e) {
    EXPECT_STREQ(e.what(), "Sibling search interrupted by SIGINT after 1 of 2 cohorts.");
  }
  EXPECT_EQ(state.memo.Lines().back(), "Sibling search interrupted by SIGINT after 1 of 2 cohorts.");
  EXPECT_EQ(TempDir::Read(old), "old groups\r\n");
  EXPECT_FALSE(state.searchRunning);
  // Asked again without a stop, the search runs to its end and replaces the
  // file; its table by ID lands in the current directory, the test's folder.
  ClearStopRequest(state);
  TestFrontEnd save;
  save.path = old;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.dir);
  Button2Click(state, save);
  std::filesystem::current_path(previous);
  EXPECT_NE(TempDir::Read(old), "old groups\r\n");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.dir) / "JOBNAME_siblings.csv"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.dir), {}), 3);  // no temporary file left
}

// A stop while chains 2..3 run (on the calling thread, or on others while it
// waits) ends the job like any stop: the other chains are given up, chain 1's
// files hold its samples, and no diagnostics file is written.
TEST(StoppedChains, GiveUpTheOtherChainsAndWriteNoDiagnostics) {
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    TempDir dir(std::string("stop-chains-") + threads);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.dir);
    AppState state;
    OpenGenotypeFixture(state, {{"useAge", "true"},
                                {"ageColumn", "4"},
                                {"useGenotypes", "true"},
                                {"firstGenotypeColumn", "7"},
                                {"lastGenotypeColumn", "18"},
                                {"prior", "BlockCode"},
                                {"totalTransitions", "40"},
                                {"burnInTransitions", "1"},
                                {"totalInSample", "10"},
                                {"chains", "3"},
                                {"threads", threads}});
    StoppingFrontEnd stop(state, "Other chains");
    EXPECT_THROW(Button1Click(state, stop), EJobStopped);
    EXPECT_FALSE(state.jobRunning);
    EXPECT_EQ(state.memo.Lines().back().rfind("Job ", 0), 0u) << state.memo.Lines().back();
    EXPECT_FALSE(std::filesystem::exists("JOBNAME_diagnostics.csv"));
    EXPECT_FALSE(state.chainDiagnostics);
    EXPECT_EQ(ReadTextFileLines("JOBNAME_SCO.txt").size(), 11u);  // chain 1's samples and its optimal estimate
    std::filesystem::current_path(previous);
  }
}

}  // namespace
}  // namespace tav::testing
