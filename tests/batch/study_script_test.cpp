// study, merge-study and suggest-tolerance as script lines: their words,
// what they say on standard error and the files they report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "batch/batch.h"
#include "core/files.h"

namespace tav {
namespace {

struct ScriptRun {
  std::string out, err;
  int status;
};

// The runner has its default options and stops at the first failure, so a status of 0 means that
// the whole script ran.
ScriptRun RunScript(const std::vector<std::string>& lines) {
  std::ostringstream out, err;
  BatchRunner runner(out, err);
  const int status = runner.Run(lines);
  return {out.str(), err.str(), status};
}

// Twelve records in two cohorts with a pedigree, genotypes simulated at
// synthetic loci: what a study needs.
std::vector<std::string> Population(const std::string& dir) {
  std::string table;
  // Records 1 to 6 have no parents and age 2; records 7 to 12 have age 1 and name an odd and an
  // even parent, which are male and female. Record 7 gives 7 % 3 = 1 and so parents 3 and 4;
  // record 9 gives 0 and parents 1 and 2.
  for (int i = 1; i <= 12; ++i)
    table += std::to_string(i) + " " +
             (i > 6 ? std::to_string(1 + (i % 3) * 2) + " " + std::to_string(2 + (i % 3) * 2) : "0 0") + " " +
             (i > 6 ? "1" : "2") + " " + (i % 2 ? "m" : "f") + "\r\n";
  const std::string path = dir + "/pop.dat";
  TextFileWriter file(path, TextFileWriter::Mode::Truncate);
  file.Write(table);
  file.Close();
  // These lines only prepare the runner. The caller appends the commands it wants to test to the
  // same script.
  return {"open-data " + path,
          "set usePedigree true",
          "set pedigreeColumn 2",
          "set useAge true",
          "set ageColumn 4",
          "set useSex true",
          "set sexColumn 5",
          "add-synthetic",
          "simulate",
          "set inference SingleEstimate"};
}

TEST(StudyScript, RangesMergeAndReportTheirFiles) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("tavolin-study-script-" + std::to_string(::getpid()))).string();
  // Process numbers recur, so a folder left by an earlier run is cleared first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::vector<std::string> lines = Population(dir);
  // Three replicates are computed as 1..1 and 2..3 and merged into m, then computed again in one
  // go into whole. The two ranges also try both ways of writing the option, after the path and
  // before it.
  for (const std::string& line : std::vector<std::string>{
           "suggest-tolerance", "study 3 " + dir + "/a --replicates 1..1", "study 3 --replicates=2..3 " + dir + "/b",
           "merge-study " + dir + "/m " + dir + "/a " + dir + "/b", "study 3 " + dir + "/whole"})
    lines.push_back(line);
  const ScriptRun r = RunScript(lines);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Suggested error tolerance: max dropout 1, max miscall 1, max combined 2 (10 loci"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Study of replicates 2..3 of 3: exactly right parent sets "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Wrote " + dir + "/m/calibration.csv\n"), std::string::npos) << r.err;
  // The files must be equal byte for byte, so splitting a study into ranges must not change its
  // results.
  for (const char* name :
       {"settings.txt", "replicates.csv", "replicate_calibration.csv", "calibration.csv", "summary.csv"})
    EXPECT_EQ(ReadWholeFile(dir + "/m/" + name), ReadWholeFile(dir + "/whole/" + name)) << name;

  for (const auto& [line, message] : std::vector<std::pair<std::string, std::string>>{
           {"study 3 " + dir + "/x --replicates", "usage: study K [PATH] [--replicates A..B]"},
           {"study 3 " + dir + "/x " + dir + "/y", "usage: study K [PATH] [--replicates A..B]"},
           {"study", "usage: study K [PATH] [--replicates A..B]"},
           {"merge-study " + dir + "/x", "usage: merge-study OUT PATH..."}}) {
    // Each wrong line gets a new runner with no table loaded, and the usage text still appears.
    // The folder x must not exist afterwards, so a refused line has created nothing.
    const ScriptRun bad = RunScript({line});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find(message), std::string::npos) << line << ": " << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/x")) << line;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tav
