/*
 * Checks what a job refuses, in which order, and whether its result files have been touched by
 * then. Most tests load a small table, change settings by name and run the job with Go, which
 * returns the message shown to the user and can hand back the underlying cause. The order matters
 * because some checks run before the result files are emptied and others after, and because a job
 * with two faults must report the first one.
 */
#include "job_fixture.h"

namespace tav::testing_job {
namespace {

struct CheckCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> settings;
  const char* message;
  // The cause is filled when a conversion fails and the message is only the general one; a refusal
  // with its own message leaves it empty.
  const char* cause;
  // True when the check comes after the result files are emptied, so that earlier results are
  // already gone.
  bool filesCreated;
};

class JobChecks : public JobTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(JobChecks, MessageAndOrder) {
  const CheckCase& c = GetParam();
  Load(SmallTable());
  // An earlier result is planted so that the test can tell whether the job got as far as emptying
  // it.
  TextFileWriter old("JOBNAME_COM.txt", TextFileWriter::Mode::Truncate);
  old.WriteLine("old");
  old.Close();
  for (const auto& [key, value] : c.settings) Set(key, value);
  // The memo already has lines from loading, so only those added by the job are compared.
  const size_t before = state.memo.Lines().size();
  std::string cause;
  EXPECT_EQ(Go(&cause), c.message);
  EXPECT_EQ(cause, c.cause);
  const std::vector<std::string> memo = MemoFrom(before);
  // A refused job writes its begin line and nothing more; the message is not repeated in the memo.
  ASSERT_EQ(memo.size(), 1u);
  EXPECT_EQ(memo[0].rfind("Begin job at ", 0), 0u);
  // The file reads as empty if the job truncated it and still holds "old" if the refusal came
  // first.
  EXPECT_EQ(File("JOBNAME_COM.txt") == "", c.filesCreated);
  // The flag must be cleared on refusal as well, otherwise the next job would be turned away as a
  // second one.
  EXPECT_FALSE(state.jobRunning);
}

const char* kNoJob = "Could not complete job";
// Several cases carry two faults to fix the order: without genotypes and ages, the genotypes are
// named first. The missing allele code is read only when its use is on; with it off, -9 passes and
// the job goes on to stop at the buffer size, after the files were emptied.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobChecks,
    testing::Values(
        CheckCase{"NoGeneticDataBeforeNoAge",
                  {{"useGenotypes", "false"}, {"useAge", "false"}},
                  "No Genetic Data indicated",
                  "",
                  false},
        CheckCase{"NoAge", {{"useAge", "false"}}, "No Age Data indicated", "", false},
        CheckCase{"DistanceBeforeAgeWindow",
                  {{"distance", "true"}, {"usePedigree", "false"}, {"ageDifferenceMin", "3"}},
                  "Distance statistic requires reference pedigree in Data Table",
                  "",
                  false},
        CheckCase{"MissingCodeSign",
                  {{"useMissingAlleleCode", "true"}, {"missingAlleleCode", "-9"}},
                  "Missing Allele Code should be integer",
                  "",
                  false},
        CheckCase{"MissingCodeTrailingBlank",
                  {{"useMissingAlleleCode", "true"}, {"missingAlleleCode", "9 "}},
                  kNoJob,
                  "'9 ' is not a valid integer value",
                  false},
        CheckCase{"MissingCodeNotLookedAtWhenOff",
                  {{"missingAlleleCode", "-9"}, {"bufferSize", "x"}},
                  kNoJob,
                  "'x' is not a valid integer value",
                  true},
        CheckCase{"AgeWindowReversed",
                  {{"ageDifferenceMin", "3"}, {"ageDifferenceMax", "2"}},
                  "Invalid Parent-Offspring Age Range",
                  "",
                  false},
        CheckCase{"AgeWindowSign", {{"ageDifferenceMin", "-1"}}, "Invalid Parent-Offspring Age Range", "", false},
        CheckCase{
            "AgeWindowTwoPoints", {{"ageDifferenceMax", "1.5.0"}}, "Invalid Parent-Offspring Age Range", "", false},
        CheckCase{"BufferLettersAfterFilesEmptied",
                  {{"bufferSize", "abc"}},
                  kNoJob,
                  "'abc' is not a valid integer value",
                  true},
        CheckCase{"SampleSizeZero",
                  {{"posteriorSampleSize", "0"}},
                  "Sample Size for Posterior should be positive integer",
                  "",
                  true},
        CheckCase{
            "McmcTotalZero", {{"prior", "BlockCode"}, {"totalTransitions", "0"}}, "Invalid MCMC Options", "", true},
        CheckCase{"McmcSampleZero", {{"prior", "BlockCode"}, {"totalInSample", "0"}}, "Invalid MCMC Options", "", true},
        CheckCase{"McmcTooShort",
                  {{"prior", "BlockCode"}, {"totalTransitions", "100"}},
                  "Total transitions must exceed burnin transitions by total sample",
                  "",
                  true},
        CheckCase{"ThreadsZeroBeforeTheFiles",
                  {{"threads", "0"}},
                  "Threads should be empty or a whole number of 1 or more",
                  "",
                  false},
        CheckCase{"ThreadsNotANumber",
                  {{"threads", "all"}},
                  "Threads should be empty or a whole number of 1 or more",
                  "",
                  false},
        CheckCase{"UnsampledPriorOne",
                  {{"unsampledParents", "1"}},
                  "Unsampled parent prior should be a number between 0 and 1",
                  "",
                  true},
        CheckCase{"UnsampledPriorText",
                  {{"unsampledParents", "most"}},
                  "Unsampled parent prior should be a number between 0 and 1",
                  "",
                  true},
        CheckCase{
            "NegativeTolerance", {{"maxMiscall", "-1"}}, "Max miscall per individual must not be negative", "", true},
        // The message is the project's own: spelt right, unlike the field's designed label.
        CheckCase{"NegativeDropoutRate", {{"dropoutRate", "-0.5"}}, "Dropout rate must not be negative", "", true}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// Equality of the blocks passes, and so does a burn-in of 0: the chain runs
// and the files hold its samples and the optimal estimate.
TEST_F(JobTest, McmcOptionsAtTheirLimitsRunTheChain) {
  Load(SmallTable());
  Set("prior", "BlockCode");
  // The pairs are total and burn-in transitions. A total of 101 with a burn-in of 100 leaves
  // exactly one for the sample.
  for (const auto& [total, burnIn] : {std::pair{"101", "100"}, std::pair{"2", "0"}}) {
    Set("totalTransitions", total);
    Set("burnInTransitions", burnIn);
    EXPECT_EQ(Go(), "") << total << " " << burnIn;
    // The length is the same for both pairs, so it does not depend on the burn-in.
    EXPECT_EQ(ReadTextFileLines("JOBNAME_SCO.txt").size(), 1001u) << total << " " << burnIn;
    EXPECT_EQ(frontEnd.shown.back(), "100%");
  }
}

TEST_F(JobTest, OneRecordTouchesNoFile) {
  // The count is checked before any file is created, so no empty result is left behind.
  Load({"11 0 0 2 m 1 1 2 3 4"});
  EXPECT_EQ(Go(), "There must be at least 2 records in Data Table");
  EXPECT_FALSE(Exists("JOBNAME_COM.txt"));
}

TEST_F(JobTest, BadAgeCellBeforeTheAgeWindow) {
  std::vector<std::string> table = SmallTable();
  // Index 2 is record 3, whose age is now a letter. The age window below is wrong as well, and the
  // reported cause shows that the ages are read first.
  table[2] = "13 0 0 x m 0 2 2 5 5";
  Load(table);
  Set("ageDifferenceMin", "3");
  std::string cause;
  EXPECT_EQ(Go(&cause), "Could not complete job");
  EXPECT_EQ(cause, "'x' is not a valid integer value");
}

TEST_F(JobTest, AgeWindowWithBlanksAndEqualLimitsPasses) {
  Load(SmallTable());
  // Blanks around the number are accepted here, unlike in the missing allele code, where "9 " is
  // refused.
  Set("ageDifferenceMin", " 1 ");
  Set("ageDifferenceMax", "1");
  Set("inference", "SingleEstimate");
  EXPECT_EQ(Go(), "");
}

TEST_F(JobTest, SingleEstimateChecksNoSamplingOptions) {
  Load(SmallTable());
  Set("inference", "SingleEstimate");
  // Zeros that would be refused when sampling are ignored, because a single estimate does not use
  // them.
  Set("posteriorSampleSize", "0");
  Set("totalTransitions", "0");
  EXPECT_EQ(Go(), "");
}

TEST_F(JobTest, SecondGoIsRefusedWhileAJobRuns) {
  Load(SmallTable());
  // Set by hand to stand for a job in progress.
  state.jobRunning = true;
  EXPECT_THROW(Button1Click(state, frontEnd), EInvalidInt);
  // The refusal must not clear the flag, since it belongs to the job that is still running.
  EXPECT_TRUE(state.jobRunning);
  // No begin line is added either.
  EXPECT_EQ(state.memo.Lines().size(), 1u);
}

// The second result file cannot be created (a folder holds its name): the
// first was created and closed, so "Current Directory" shows the directory.
TEST_F(JobTest, ResultFileThatCannotBeCreatedAfterAnother) {
  Load(SmallTable());
  // A directory of that name makes opening the file for writing fail, while the file before it can
  // still be created.
  std::filesystem::create_directory("JOBNAME_SCO.txt");
  // A marker value, so that the last check proves the job replaced it even though it failed.
  state.currentDirectory = "unchanged";
  std::string cause;
  EXPECT_EQ(Go(&cause), "Could not complete job");
  EXPECT_NE(cause, "");
  EXPECT_TRUE(Exists("JOBNAME_COM.txt"));
  EXPECT_EQ(state.currentDirectory, CurrentDirectory());
}

TEST_F(JobTest, ReferencePedigreeBeyondTheRecordsIsNamedInTheMemo) {
  std::vector<std::string> table = SmallTable();
  // Index 4 is record 5. Its parents are record numbers, not IDs: 1 means the first record, and 9
  // lies beyond the six in the table.
  table[4] = "15 1 9 1 f 0 2 3 4 4";
  Load(table);
  std::string cause;
  EXPECT_EQ(Go(&cause), "Could not complete job");
  // This failure is also written to the memo, as its last line, with the same text as the cause.
  EXPECT_EQ(state.memo.Lines().back(), cause);
  EXPECT_EQ(cause, "Reference pedigree: record 5 has the parent 9, which is not a record number from 1 to 6");
  table[4] = "15 1 -1 1 f 0 2 3 4 4";  // -1 is an unknown parent
  Load(table);
  EXPECT_EQ(Go(), "");
}

}  // namespace
}  // namespace tav::testing_job
