// Simulation studies through the application state: reproducible streams,
// thread counts and splits that change nothing, the merge, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "state/state.h"
#include "tests/state/study_population.h"
#include "tests/state/test_front_end.h"

namespace tav {
namespace {

using testing::TempDir;
using testing::TestFrontEnd;

// The current directory moved for a scope (job result files go there).
struct InFolder {
  // This initializer runs before the constructor's body, so it records the folder the process was
  // in before the move.
  std::filesystem::path old = std::filesystem::current_path();
  explicit InFolder(const std::filesystem::path& to) { std::filesystem::current_path(to); }
  // Running in the destructor, the return also happens when a failed ASSERT leaves the test early
  // or an exception passes through. A local guard ends before the fixture's members, so the
  // process has left the temporary folder by the time `dir` is destroyed.
  ~InFolder() { std::filesystem::current_path(old); }
};

// The small study population (three cohorts of 16, four loci of four alleles).
class StudyTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so settings, job results and the last study do not
  // carry over from one test to another.
  void SetUp() override {
    testing::PrepareStudyPopulation(state);
    Set("simulateErrors", "true");  // the replicates' genotypes carry errors
  }
  // The lookup's result is dereferenced at once, so `key` must be the exact name of a registered
  // setting.
  void Set(const std::string& key, const std::string& value) { SetSetting(state, *FindSetting(key), value); }
  // The folder comes before the range here, while StudyRequest takes the range first. All
  // arguments stay text, as typed into the fields, so that the refusal tests can pass malformed
  // ones.
  StudyOutcome Study(const std::string& k, const std::string& folder, const std::string& range = "") {
    return RunStudy(state, frontEnd, StudyRequest{k, range, folder});
  }
  // Joins the five files of a study folder into one text, so a single comparison covers settings,
  // scores and summary. The "|" after each file keeps content that moved from the end of one file
  // to the start of the next from comparing equal.
  static std::string Files(const std::string& folder) {
    std::string all;
    for (const char* name :
         {"settings.txt", "replicates.csv", "replicate_calibration.csv", "calibration.csv", "summary.csv"})
      all += TempDir::Read((std::filesystem::path(folder) / name).string()) + "|";
    return all;
  }

  AppState state;
  TestFrontEnd frontEnd;
  TempDir dir{"study"};
};

// Three routes to the same six replicates are compared byte for byte with one whole run: two parts
// merged, a plain repeat, and runs on 1, 3 and 6 threads. The parts are merged in reverse order, b
// (3..6) before a (1..2), so the merge has to put the replicates in order itself.
TEST_F(StudyTest, SameSeedSameFilesAnyThreadCountAnySplit) {
  Set("seed", "42");
  const std::string whole = dir.Path("whole");
  Study("6", whole);
  Study("6", dir.Path("a"), "1..2");
  Study("6", dir.Path("b"), "3..6");
  MergeStudyFolders(state, dir.Path("merged"), {dir.Path("b"), dir.Path("a")});
  EXPECT_EQ(Files(whole), Files(dir.Path("merged")));
  Study("6", dir.Path("again"));
  EXPECT_EQ(Files(whole), Files(dir.Path("again")));

  StudyInputs in = ReadStudyInputs(state, {"6", "", ""});
  std::vector<std::string> seen;
  for (const int threads : {1, 3, 6}) {
    // The thread count is set on the inputs directly, past the setting. The fingerprint is taken
    // after it and ends up in the compared settings.txt, so a fingerprint that depended on the
    // thread count would fail here too.
    in.threads = threads;
    StudyResult result{StudyFingerprint(in), 6, RunStudyReplicates(in)};
    WriteStudyFolder(dir.Path("t" + IntToStr(threads)), result);
    EXPECT_EQ(Files(dir.Path("t" + IntToStr(threads))), Files(whole)) << threads << " threads";
  }

  // The counterpart of the equalities above: they would also hold if the seed were ignored, so
  // another seed has to give other replicates.
  Set("seed", "43");
  Study("6", dir.Path("other"));
  EXPECT_NE(TempDir::Read(dir.Path("other/replicates.csv")), TempDir::Read(whole + "/replicates.csv"));
}

// Mimicking the sampling: Suggest takes the fraction from the last job, and
// the replicates still depend on nothing but their own streams.
TEST_F(StudyTest, MimickedSamplingIsSuggestedAndIndependentOfThreadsAndSplits) {
  Set("seed", "42");
  EXPECT_FALSE(SuggestSampledFraction(state).has_value());  // no job yet
  // The suggestion needs a finished job. That job writes its result files to the current
  // directory, hence the move into the test's folder before it runs.
  Set("resultTables", "true");
  const InFolder inFolder(dir.dir);
  Button1Click(state, frontEnd);
  const std::optional<std::string> text = SuggestSampledFraction(state);
  ASSERT_TRUE(text.has_value());
  // The suggestion does two things at once, storing the fraction in the setting and quoting that
  // same text in its message.
  EXPECT_NE(text->find("Suggested sampled fraction of parents: " + state.sampledFraction), std::string::npos);
  double f = 0;
  ASSERT_TRUE(TryStrToFloat(state.sampledFraction, f));
  EXPECT_GT(f, 0.0);
  EXPECT_LE(f, 1.0);
  // The pilot estimate: at most the filled share, the same on a second call.
  const std::string estimated = EstimateSampledFractionOfParents(state, frontEnd, "2");
  // A position of 0 from rfind with start 0 is a prefix test: the message must begin with this
  // text. The estimate has by now overwritten the setting, while `f` still holds the suggested
  // share for the bound below.
  EXPECT_EQ(estimated.rfind("Estimated sampled fraction of parents: " + state.sampledFraction + " (", 0), 0u)
      << estimated;
  double g = 0;
  ASSERT_TRUE(TryStrToFloat(state.sampledFraction, g));
  EXPECT_GE(g, 0.01);
  EXPECT_LE(g, f);
  // The second call starts with the first estimate already in the setting, so equal texts also
  // show that the result does not drift with the value it finds there.
  EXPECT_EQ(EstimateSampledFractionOfParents(state, frontEnd, "2"), estimated);
  // A fixed fraction replaces the estimate, so the comparisons from here on do not depend on what
  // the pilots found.
  Set("sampledFraction", "0.4");
  const StudyOutcome whole = Study("4", dir.Path("whole"));
  EXPECT_NE(whole.summary.find("mimicking a sampled fraction of parents of 0.4"), std::string::npos);
  Study("4", dir.Path("a"), "1..1");
  Study("4", dir.Path("b"), "2..4");
  MergeStudyFolders(state, dir.Path("merged"), {dir.Path("a"), dir.Path("b")});
  EXPECT_EQ(Files(dir.Path("whole")), Files(dir.Path("merged")));
  EXPECT_NE(TempDir::Read(dir.Path("whole/settings.txt")).find("study.sampledFraction=0.4"), std::string::npos);
  StudyInputs in = ReadStudyInputs(state, {"4", "", ""});
  in.threads = 3;
  WriteStudyFolder(dir.Path("t3"), StudyResult{StudyFingerprint(in), 4, RunStudyReplicates(in)});
  EXPECT_EQ(Files(dir.Path("t3")), Files(dir.Path("whole")));
  Set("sampledFraction", "");
  Study("4", dir.Path("designed"));
  // With the seed unchanged, different scores show that the fraction really reaches the
  // replicates; the equalities above could not tell if it were ignored.
  EXPECT_NE(TempDir::Read(dir.Path("designed/replicates.csv")), TempDir::Read(dir.Path("whole/replicates.csv")));
}

// Untyped parents from the frequencies: Suggest ticks the rule only with the
// missing code and an untyped genotype, and a study's replicates (untyped at
// the table's rate when it mimics the sampling) are scored by the job's rule.
TEST_F(StudyTest, UntypedParentsRuleIsSuggestedWithMissingGenotypesAndReachesTheReplicates) {
  EXPECT_FALSE(SuggestMarginalMissingParents(state).has_value());  // no missing code
  Set("useMissingAlleleCode", "true");
  Set("missingAlleleCode", "0");
  EXPECT_FALSE(SuggestMarginalMissingParents(state).has_value());  // nothing untyped
  const int first = StrToInt(state.layout.firstGenotypeColumn);
  // Rows 3, 6, ..., 48 are 16 individuals, and each loses one genotype, which is two neighbouring
  // columns. The locus is r % 4, running 3, 2, 1, 0 and round again, so each of the four loci
  // loses four. That makes 16 of 48 x 4 = 192 genotypes, the 8.3 % expected in the message.
  for (int r = 3; r <= 48; r += 3) {
    const int col = first + 2 * (r % 4);
    state.data.SetCell(col, r, "0");
    state.data.SetCell(col + 1, r, "0");
  }
  const std::optional<std::string> text = SuggestMarginalMissingParents(state);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("8.3 % of the genotypes untyped"), std::string::npos) << *text;
  // A suggestion switches the rule on by itself, which is why the same call right after has
  // nothing left to suggest.
  EXPECT_EQ(state.job.marginalMissingParents, true);
  EXPECT_FALSE(SuggestMarginalMissingParents(state).has_value());  // already on

  Set("seed", "42");
  Set("resultTables", "true");
  const InFolder inFolder(dir.dir);
  // A study that mimics the sampling is refused without a job on the table, so the job has to come
  // before the fraction is used.
  Button1Click(state, frontEnd);
  Set("sampledFraction", "0.6");
  Study("4", dir.Path("marginal"));
  EXPECT_NE(TempDir::Read(dir.Path("marginal/settings.txt")).find("job.marginalMissingParents=true"),
            std::string::npos);
  // No job is run between the two studies, so both mimic the same job with the same seed and
  // fraction. The different scores at the end therefore come from the rule alone.
  Set("marginalMissingParents", "false");
  Study("4", dir.Path("mean"));
  // The rule has a line in settings.txt only while it is on; switched off, it leaves the file
  // without one.
  EXPECT_EQ(TempDir::Read(dir.Path("mean/settings.txt")).find("job.marginalMissingParents"), std::string::npos);
  EXPECT_NE(TempDir::Read(dir.Path("mean/replicates.csv")), TempDir::Read(dir.Path("marginal/replicates.csv")));
}

// Without a job on the table there is nothing to match; a bad pilot count is
// refused. The setting stays as it was.
TEST_F(StudyTest, EstimatingTheSampledFractionNeedsAJobAndAPilotCount) {
  // A recognisable value that each refused call must leave in place.
  Set("sampledFraction", "0.7");
  for (const char* pilots : {"", "0", "x"}) {
    try {
      EstimateSampledFractionOfParents(state, frontEnd, pilots);
      ADD_FAILURE() << "accepted before a job, pilots '" << pilots << "'";
    } catch (const EInvalidInt& e) {
      const std::string text = e.what();
      // Either message will do, since the test does not fix whether the missing job or the pilot
      // count is checked first. The exception type is fixed: anything but EInvalidInt escapes the
      // handler and fails the test.
      EXPECT_TRUE(text.find("run a job") != std::string::npos ||
                  text.find("not a positive integer") != std::string::npos)
          << text;
    }
    EXPECT_EQ(state.sampledFraction, "0.7");
  }
}

// A study records the relatives rule among the job settings its replicates run with.
TEST_F(StudyTest, ExcludeRelativesReachesTheReplicates) {
  Set("seed", "42");
  Study("4", dir.Path("designed"));
  // As with the untyped parents rule, the line is absent while the setting is off, so both halves
  // are needed to show that it follows the setting.
  EXPECT_EQ(TempDir::Read(dir.Path("designed/settings.txt")).find("job.excludeRelatives"), std::string::npos);
  Set("excludeRelatives", "true");
  Study("4", dir.Path("rule"));
  EXPECT_NE(TempDir::Read(dir.Path("rule/settings.txt")).find("job.excludeRelatives=true"), std::string::npos);
}

TEST_F(StudyTest, TheStudyLeavesTheDesignedSequenceAndTheTableAlone) {
  // The generator's seed moves on with each draw, so an unchanged seed after the study means that
  // no replicate drew from the application's own sequence.
  const uint32_t before = state.generator.seed;
  const std::string cell = state.data.Cell(7, 5);
  Study("2", "");
  EXPECT_EQ(state.generator.seed, before);
  EXPECT_EQ(state.data.Cell(7, 5), cell);
  ASSERT_TRUE(state.lastStudy.has_value());
  EXPECT_TRUE(CalibratedFrequency(state, 0.9).has_value());
  Set("maxDropout", "1");  // other job settings: the calibration no longer applies
  EXPECT_FALSE(CalibratedFrequency(state, 0.9).has_value());
}

// The job's pedigree table gains the column only while the last study's
// settings are the job's; with no pedigree columns, the last job's assigned
// pedigree is the reference.
TEST_F(StudyTest, CalibratedColumnFollowsTheLastStudyOfTheSameSettings) {
  const InFolder inFolder(dir.dir);
  Set("resultTables", "true");
  // Each call runs a new job under the current settings and returns the first line of the table it
  // wrote. The cut is at '\r' because the lines end in "\r\n".
  auto header = [this] {
    Button1Click(state, frontEnd);
    const std::string table = TempDir::Read("JOBNAME_pedigree.csv");
    return table.substr(0, table.find('\r'));
  };
  const std::string designed = header();
  EXPECT_EQ(designed.find("calibrated probability"), std::string::npos);
  Study("3", "");
  // The column must come last, after an otherwise unchanged header; the row parsing below relies
  // on that.
  EXPECT_EQ(header(), designed + ",calibrated probability");
  const std::string table = TempDir::Read("JOBNAME_pedigree.csv");
  // Takes the first data row without its line end. For "ab\r\ncd\r\n" the first '\n' is at 3 and
  // the next '\r' at 6, so the substring starts at 4 and has 6 - 3 - 1 = 2 characters, "cd".
  const std::string row = table.substr(table.find('\n') + 1, table.find('\r', table.find('\n')) - table.find('\n') - 1);
  double calibrated = -1;
  ASSERT_TRUE(TryStrToFloat(row.substr(row.rfind(',') + 1), calibrated)) << row;
  EXPECT_GE(calibrated, 0.0);
  EXPECT_LE(calibrated, 1.0);
  Set("ageDifferenceMax", "1");
  // No new study ran. The changed age limit alone parts the job from the last study's settings,
  // and the column goes again.
  EXPECT_EQ(header(), designed);

  Set("usePedigree", "false");
  const StudyInputs in = ReadStudyInputs(state, {"2", "", ""});
  // Rows count from 1 in both tables, matching the rows of the Data Table. The results are those
  // of the job the last header() call ran.
  for (int i = 1; i <= 48; ++i) EXPECT_EQ(in.reference[i].parent1, state.results->rows[i].assigned.parent1) << i;
  // With the pedigree columns off and the job's results gone, neither source of a reference is
  // left, so reading the inputs must throw.
  state.results.reset();
  EXPECT_THROW(ReadStudyInputs(state, {"2", "", ""}), EInvalidInt);
}

TEST_F(StudyTest, BadInputIsRefusedWithAMessageAndNothingWritten) {
  // `expected` is a piece of the message, not all of it. `change` spoils the state before the
  // study; an empty function means the request or the seed alone is at fault.
  struct Case {
    std::string k, range, seed, expected;
    std::function<void(AppState&)> change;
  };
  const std::vector<Case> cases = {
      {"0", "", "", "the number of replicates '0' is not a positive integer", {}},
      {"-3", "", "", "the number of replicates '-3' is not a positive integer", {}},
      {"two", "", "", "'two' is not a positive integer", {}},
      {"5", "0..2", "", "the replicate range '0..2' is not A..B with 1 <= A <= B <= 5", {}},
      {"5", "4..6", "", "is not A..B with 1 <= A <= B <= 5", {}},
      {"5", "3..2", "", "is not A..B", {}},
      {"5", "3", "", "is not A..B", {}},
      {"5", "", "1.5", "Seed: '1.5' is not an integer from 0 to 4294967295", {}},
      {"5", "", "", "no reference pedigree", [](AppState& s) { s.layout.usePedigree = false; }},
      {"5", "", "", "every dam and sire in the Data Table's pedigree columns is unknown",
       [](AppState& s) {
         // Columns 2 and 3 hold the two parents, and "0" marks one as unknown. The columns stay
         // switched on, which sets this case apart from the one above, where there is no reference
         // at all.
         for (int r = 1; r < s.data.RowCount(); ++r) s.data.SetCell(2, r, "0"), s.data.SetCell(3, r, "0");
       }},
      {"5", "", "", "the last job assigned no parent to any individual",
       [](AppState& s) {
         s.layout.usePedigree = false;
         auto none = std::make_shared<ResultTable>();
         none->rows.resize(static_cast<size_t>(s.data.RowCount()));
         s.results = none;
       }},
      {"5", "", "", "the sampled fraction of parents '0' is not a number above 0 and at most 1",
       [](AppState& s) { s.sampledFraction = "0"; }},
      {"5", "", "", "the sampled fraction of parents '1.5' is not a number above 0 and at most 1",
       [](AppState& s) { s.sampledFraction = "1.5"; }},
      {"5", "", "", "the sampled fraction of parents 'most' is not", [](AppState& s) { s.sampledFraction = "most"; }},
      {"5", "", "", "needs a job run first", [](AppState& s) { s.sampledFraction = "0.6"; }},
      {"5", "", "", "no allele frequencies",
       [](AppState& s) { s.frequencyLayout.format = FrequencyTableFormat::None; }},
      {"5", "", "", "is its own ancestor",
       [](AppState& s) {
         // Individual 17 gets 33 as a parent and 33 gets 17, the shortest loop through two
         // individuals.
         s.data.SetCell(2, 17, "33");
         s.data.SetCell(2, 33, "17");
       }},
  };
  for (const Case& c : cases) {
    // The copy is taken before the change and put back at the end of the loop, so each case spoils
    // one thing in an otherwise valid study. A case that swaps `results` replaces the pointer and
    // not the table behind it, so the copy keeps the real one.
    AppState saved = state;
    if (c.change) c.change(state);
    state.seed = c.seed;
    const std::string folder = dir.Path("refused");
    try {
      Study(c.k, folder, c.range);
      ADD_FAILURE() << "accepted: " << c.expected;
    } catch (const std::exception& e) {
      // Any standard exception is accepted here; what counts is that its message tells the user
      // which input was wrong.
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    // All cases share one folder name, so a refusal that left the folder behind would show at once
    // in the case that caused it.
    EXPECT_FALSE(std::filesystem::exists(folder)) << c.expected;
    state = saved;
  }
}

// A progress hook that throws (the Stop button, a signal) ends the study at
// a replicate boundary: its exception leaves, no file is written.
TEST_F(StudyTest, AStopFromTheProgressHookEndsTheStudyWritingNothing) {
  struct Stopping : TestFrontEnd {
    int reports = 0;
    void ShowProgress(const ProgressReport&) override {
      ++reports;
      throw std::runtime_error("stopped");
    }
  } stopping;
  // The test needs a progress report to arrive before the study is over, hence one thread, a large
  // posterior sample and 400 replicates.
  Set("threads", "1");
  Set("posteriorSampleSize", "2000");
  const std::string folder = dir.Path("stopped");
  EXPECT_THROW(RunStudy(state, stopping, StudyRequest{"400", "", folder}), std::runtime_error);
  // After the throw the hook must not be called again, so the count stays at one.
  EXPECT_EQ(stopping.reports, 1);
  EXPECT_FALSE(std::filesystem::exists(folder));
  // The running flag must be cleared on the exception's way out as well, not just after a normal
  // end.
  EXPECT_FALSE(state.jobRunning);
}

TEST_F(StudyTest, MergeRefusesOtherSettingsOverlapsAndGapsBeforeWriting) {
  Study("4", dir.Path("a"), "1..2");
  Study("4", dir.Path("b"), "2..3");
  Study("4", dir.Path("c"), "3..4");
  Set("maxMiscall", "1");
  Study("4", dir.Path("d"), "3..4");
  const std::string out = dir.Path("out");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{dir.Path("a"), dir.Path("d")}, "different settings"},
      {{dir.Path("a"), dir.Path("b")}, "replicate 2 is in two studies"},
      {{dir.Path("a")}, "replicate 3 of 1..4 is missing"},
      {{dir.Path("a"), dir.Path("nowhere")}, "nowhere"},
  };
  for (const auto& [parts, expected] : cases) {
    try {
      MergeStudyFolders(state, out, parts);
      ADD_FAILURE() << "accepted: " << expected;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(out)) << expected;
  }
  // The state still has the changed miscall limit here, while a and c were run before that change.
  // The merge must therefore compare the parts with each other and not with the current settings.
  EXPECT_NO_THROW(MergeStudyFolders(state, out, {dir.Path("c"), dir.Path("a")}));
}

// Loci from the genotype columns, else from the frequency table; the three
// fields change only when a suggestion is made.
TEST_F(StudyTest, SuggestCountsLociFromTheTableOrTheFrequencies) {
  Set("dropoutRate", "0.02");
  // Each locus counts its dropout rate once and its miscall rate twice: 4 x (0.02 + 2 x 0.01) = 4
  // x 0.04 = 0.16.
  EXPECT_NE(SuggestErrorTolerance(state).find("(4 loci x (dropout 0.02 + 2 x miscall 0.01) = 0.16 expected"),
            std::string::npos);
  // The three limits are joined as text, so "112" reads as 1 dropout, 1 miscall and 2 combined.
  EXPECT_EQ(state.job.maxDropout + state.job.maxMiscall + state.job.maxCombined, "112");
  // Without genotype columns the count has to come from the frequency table, which holds the same
  // four loci. Rates of zero then give limits of zero.
  Set("useGenotypes", "false");
  Set("dropoutRate", "0");
  Set("miscallRate", "0");
  EXPECT_NE(SuggestErrorTolerance(state).find("(4 loci"), std::string::npos);
  EXPECT_EQ(state.job.maxDropout + state.job.maxMiscall + state.job.maxCombined, "000");
  // Column fields at the 32-bit limits count their loci without overflow.
  const DataLayout simulated = state.layout;
  Set("useGenotypes", "true");
  // The span is 2000000000 + 2000000000 + 1 = 4000000001 columns, too many for 32 bits. At two
  // columns a locus, rounded down, it gives the 2000000000 loci expected.
  Set("firstGenotypeColumn", "-2000000000");
  Set("lastGenotypeColumn", "2000000000");
  EXPECT_NE(SuggestErrorTolerance(state).find("(2000000000 loci"), std::string::npos);
  state.layout = simulated;
  // Now neither source can give a locus count, so the suggestion must throw. The "5" set next is
  // there to show whether a refused call touches the fields.
  state.frequencyLayout.format = FrequencyTableFormat::None;
  Set("maxDropout", "5");
  EXPECT_THROW(SuggestErrorTolerance(state), EInvalidInt);
  // Genotype columns are back, so loci can be counted again and the second refusal is due to the
  // miscall rate of 1.5.
  Set("useGenotypes", "true");
  Set("miscallRate", "1.5");
  EXPECT_THROW(SuggestErrorTolerance(state), EInvalidInt);
  EXPECT_EQ(state.job.maxDropout, "5");
}

TEST(Seed, AppliedOnceWhenTypedAndRefusedWhenNotAnInteger) {
  AppState state;
  SetSetting(state, *FindSetting("seed"), "12345");
  ApplySeed(state);
  EXPECT_EQ(state.generator.seed, 12345u);
  // Drawing moves the generator's seed away from 12345, so the check below can tell a sequence
  // that continues from one that was started over.
  state.generator.Draw();
  state.seedPending = false;  // as a successful job or simulation leaves it
  ApplySeed(state);
  EXPECT_NE(state.generator.seed, 12345u);

  SetSetting(state, *FindSetting("seed"), "");
  const uint32_t before = state.generator.seed;
  ApplySeed(state);
  EXPECT_EQ(state.generator.seed, before);

  SetSetting(state, *FindSetting("seed"), "12a");
  // Text that merely begins with digits is refused whole and not read as 12, and the check after
  // it shows the generator was left as it was.
  EXPECT_THROW(ApplySeed(state), EInvalidInt);
  EXPECT_EQ(state.generator.seed, before);
}

}  // namespace
}  // namespace tav
