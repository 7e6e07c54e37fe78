/*
 * Tests what the data checks report and what the frequency estimate writes, both on one small
 * table. The first test runs scripts through a batch runner inside the test process and compares
 * status, output and errors with and without warnings as errors. The second works on the
 * application state directly: it imports the table, fills the frequency table, reads it back and
 * compares it with a separate calculation from the same data.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "batch/batch.h"
#include "data/frequencies.h"
#include "inputs/inputs.h"
#include "tests/state/test_front_end.h"

namespace tav {
namespace {

using testing::TempDir;

// A table whose alleles 0 are missing values while the box is off.
const char* kTable = "id,age,L1_a,L1_b,L2_a,L2_b\n1,3,120,122,0,0\n2,3,120,120,130,132\n3,1,120,122,130,130\n";

struct ScriptRun {
  std::string out, err;
  int status;
};

// The streams are read only after Run has returned, so they hold the whole output. Each call
// builds a new runner, so settings made by one script do not carry over to the next.
ScriptRun RunScript(const std::vector<std::string>& lines, bool warningsAsErrors, bool keepGoing = false) {
  std::ostringstream out, err;
  RunnerOptions options;
  options.warningsAsErrors = warningsAsErrors;
  options.keepGoing = keepGoing;
  BatchRunner runner(out, err, options);
  const int status = runner.Run(lines);
  return {out.str(), err.str(), status};
}

TEST(CheckData, WarningsGoToStandardErrorAndEndTheScriptOnlyWhenAsked) {
  TempDir t("warnings");
  const std::string path = t.Write("t.csv", kTable);
  const std::vector<std::string> script = {"import-data " + path,
                                           "set useMissingAlleleCode false",
                                           "set inference SingleEstimate",
                                           "set jobName " + t.Path("J"),
                                           "check-data",
                                           "go"};
  const ScriptRun plain = RunScript(script, false);
  EXPECT_EQ(plain.status, 0) << plain.err;
  // rfind from position 0 can match only at the start, so the warning must be the first thing
  // written to standard error.
  EXPECT_EQ(plain.err.rfind("Warning: Alleles of 0 or below", 0), 0u) << plain.err;
  EXPECT_NE(plain.out.find("Job completed"), std::string::npos);
  // With the flag the first warning ends the script before the job, also
  // with --keep-going; go checks by itself.
  for (const bool keepGoing : {false, true}) {
    const ScriptRun strict = RunScript({script[0], script[1], script[2], script[3], "go"}, true, keepGoing);
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find("Warning: Alleles of 0 or below"), std::string::npos) << strict.err;
    EXPECT_NE(strict.err.find("Error: 1 warnings about the data with --warnings-as-errors"), std::string::npos);
    EXPECT_EQ(strict.out.find("Begin job"), std::string::npos);
  }
  // A clean table: nothing to say, the job runs.
  const ScriptRun clean = RunScript({script[0], script[2], script[3], "go"}, true);
  // This script leaves out the useMissingAlleleCode line, so the zeros of record 1 at L2 give no
  // warning and the strict flag has nothing to stop.
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err.find("Warning"), std::string::npos) << clean.err;
}

TEST(EstimateFrequencies, FillsTheTableWithTheJobsEstimatesInTheChosenLayout) {
  TempDir t("estimate");
  testing::TestFrontEnd fe;
  fe.path = t.Write("t.csv", kTable);
  for (const FrequencyTableFormat format : {FrequencyTableFormat::None, FrequencyTableFormat::LabelsAbove}) {
    AppState s;
    ImportDataFile(s, fe, {});
    s.frequencyLayout.format = format;
    // The range 3 to 3 takes in records 1 and 2 and leaves out record 3, whose age is 1. The
    // calculation of want below must use the same range.
    s.job.restrictFrequencyRange = true;
    s.job.frequencyAgeMin = "3";
    s.job.frequencyAgeMax = "3";
    EstimateFrequencies(s);
    EXPECT_EQ(s.frequencyLayout.format,
              format == FrequencyTableFormat::None ? FrequencyTableFormat::LabelsBelow : format);
    RealMatrix freq;
    IntegerMatrix labels;
    ReadFrequencyTable(s.frequencies, s.frequencyLayout, freq, labels);
    frequency_list want;
    IntegerArrayList wantLabels;
    DemographicObj d;
    d.ages = ReadAges(s.data, s.layout);
    EstimateAlleleFrequencies(want, wantLabels, ReadGenotypes(s.data, s.layout), d, FrequencyAgeRange{true, 3, 3});
    EXPECT_EQ(labels, wantLabels);
    // Fatal on a mismatch, because the loops index want by the size of freq.
    ASSERT_EQ(freq.size(), want.size());
    for (size_t l = 1; l < freq.size(); ++l)
      for (size_t a = 1; a < freq[l].size(); ++a) EXPECT_DOUBLE_EQ(freq[l][a], want[l][a]);
    EXPECT_TRUE(CheckDataTable(s).empty());
    // The second check runs with the table just filled as the job's source. Its message is
    // evaluated only on failure, when the list has a first element.
    s.job.frequencySource = FrequencySource::FrequencyTable;
    EXPECT_TRUE(CheckDataTable(s).empty()) << CheckDataTable(s)[0];
  }
}

}  // namespace
}  // namespace tav
