/*
 * Checks the text a job leaves behind: the listing of its settings, the summary of parent
 * assignments in the memo, the progress shown while it runs and the statistics files. The first
 * tests call the writing functions directly, with settings or a small hand-made file. The later
 * ones load a table, change settings by name, run the job with Go, which returns an empty string
 * on success, and read the memo and files back. Both halves rest on the layout of the _COM.txt
 * file, two lines per individual and sample, which the summary counts into parent pairs.
 */
#include <fstream>
#include <numeric>

#include "core/files.h"
#include "job/job.h"
#include "job_fixture.h"

namespace tav::testing_job {
namespace {

// The listing of default settings, with DIR as the directory. Two tests compare against it whole,
// and others rely on its positions: index 3 is the directory, 11 the frequency source and 12 the
// age restriction. Adding or removing a line shifts those indices and also the 41 lines that the
// full job run cuts out of the memo.
const std::vector<std::string> kDesignedListing = {"Start Job Definition",
                                                   "- ",
                                                   "- Job Name JOBNAME",
                                                   "- - Current Directory DIR",
                                                   "- Model Type",
                                                   "- - Likelihood ",
                                                   "- Structural Pedigree Prior ",
                                                   "- - Uniform",
                                                   "- Inference Type",
                                                   "- - Sample from posterior density",
                                                   "- Allele Frequency Source",
                                                   "- - Estimate from data",
                                                   "- - Restrict Frequency Estimation Range = False",
                                                   "- Permissible parent-offspring age difference:",
                                                   "- - GE 1",
                                                   "- - LE 1",
                                                   "- - Use available sex data = False",
                                                   "- Sample Size for Posterior 1000",
                                                   "- Error Tolerance",
                                                   "- - Max dropout per individual 0",
                                                   "- - Max miscall per individual 0",
                                                   "- - Max combined per individual 0",
                                                   "- - Droupout rate 0.01",
                                                   "- - Miscall rate 0.01",
                                                   "- Select Output Statistics",
                                                   "- - Individual Statistics:",
                                                   "- - - Fitness (numerical) = False",
                                                   "- - - Descendants (numerical) = False",
                                                   "- - - Offspring = False",
                                                   "- - - Parents = False",
                                                   "- - Pedigree Level Statistics:",
                                                   "- - - Distance = False",
                                                   "- - - Complete pedigree = True",
                                                   "- - - Score = True",
                                                   "- - - Memo Summary = True",
                                                   "- - - Optimal Block Estimate = True",
                                                   "- - Individual Statistics Range",
                                                   "- - - Output all individuals",
                                                   "- - Buffer 100",
                                                   "- ",
                                                   "End Job Definition"};

// Element 0 of the filled array is not part of the listing, so the copy starts at element 1 and
// index 0 of the result is "Start Job Definition". The array must hold at least that one element,
// or begin() + 1 would lie past its end.
std::vector<std::string> Listing(const JobSettings& job) {
  StringArray lines;
  WriteJobDefinition(job, "DIR", lines);
  return {lines.begin() + 1, lines.end()};
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(WriteJobDefinition, DesignedWindowGives41Lines) { EXPECT_EQ(Listing(JobSettings()), kDesignedListing); }

TEST(WriteJobDefinition, Variants) {
  JobSettings job;
  job.jobName = "  J  ";
  job.model = ModelType::MDL;
  job.frequencySource = FrequencySource::FrequencyTable;
  job.restrictFrequencyRange = true;
  std::vector<std::string> l = Listing(job);
  // The name is listed untrimmed: one blank from the label and two from the name make three before
  // the J.
  EXPECT_EQ(l[2], "- Job Name   J  ");
  EXPECT_EQ(l[11], "- - Use frequencies from table");
  // The restriction flag is set, but it applies to frequencies estimated from the data; with a
  // frequency table it must not be listed as True.
  EXPECT_FALSE(Has(l, "- - Restrict Frequency Estimation Range = True"));
  // The inference is still the default sampling from the posterior, yet the MDL model replaces the
  // posterior sample size with the options of the chain.
  EXPECT_FALSE(Has(l, "- Sample Size for Posterior 1000"));
  EXPECT_TRUE(Has(l, "- MCMC Options"));
  EXPECT_TRUE(Has(l, "- - Total Transitions (1,000s) 10000"));
  EXPECT_TRUE(Has(l, "- - Burn-in Transition (1,000s) 100"));
  EXPECT_TRUE(Has(l, "- - Total in Sample 1000"));

  job = JobSettings();
  job.prior = PriorType::BlockCode;
  l = Listing(job);
  // 41 default lines, less the posterior sample size, plus the MCMC heading and its three options:
  // 41 - 1 + 4 = 44.
  EXPECT_EQ(l.size(), 44u);
  EXPECT_TRUE(Has(l, "- MCMC Options"));
  EXPECT_FALSE(Has(l, "- Sample Size for Posterior 1000"));

  job = JobSettings();
  job.inference = InferenceType::SingleEstimate;
  job.restrictFrequencyRange = true;
  job.frequencyAgeMax = "7";
  l = Listing(job);
  // A single estimate draws no samples, so the sample size line goes and no MCMC lines replace it,
  // while the restriction adds its two age limits: 41 - 1 + 2 = 42.
  EXPECT_EQ(l.size(), 42u);
  EXPECT_FALSE(Has(l, "- MCMC Options"));
  EXPECT_FALSE(Has(l, "- Sample Size for Posterior 1000"));
  EXPECT_EQ(l[12], "- - Restrict Frequency Estimation Range = True");
  EXPECT_EQ(l[13], "- - - Age GE 0");
  EXPECT_EQ(l[14], "- - - Age LE 7");
}

// Both arrays count from 1 and keep a 0 in slot 0. Flags set at 1 and 3 give {0, 1, 3}; with no
// flag set the result is still one element long, not empty.
TEST(FlagsToIndexList, SetFlagsAscending) {
  EXPECT_EQ(FlagsToIndexList({0, 1, 0, 1}), (IntegerArray{0, 1, 3}));
  EXPECT_EQ(FlagsToIndexList({0, 0, 0}), (IntegerArray{0}));
}

TEST(ElapsedTimeLine, GeneralFormatOfMinutes) {
  EXPECT_EQ(ElapsedTimeLine(0), "Elapsed time = 0 minutes.");
  EXPECT_EQ(ElapsedTimeLine(90000), "Elapsed time = 1.5 minutes.");
  // 1 ms is 1/60000 of a minute, printed with 15 significant digits and an exponent. The next
  // case, 6/60000 = 0.0001, is still written without one.
  EXPECT_EQ(ElapsedTimeLine(1), "Elapsed time = 1.66666666666667E-5 minutes.");
  EXPECT_EQ(ElapsedTimeLine(6), "Elapsed time = 0.0001 minutes.");
  const JobClock::time_point t = JobClock::now();
  // One day and 1234 ms: the difference must keep the whole day and not start again from zero
  // after 24 hours.
  EXPECT_EQ(ElapsedMilliseconds(t, t + std::chrono::milliseconds(86400000 + 1234)), 86401234);
  // The values depend on the clock and time zone, so just the lengths of the two texts are
  // checked.
  EXPECT_EQ(JobTimeOfDay(t).size(), 8u);
  EXPECT_EQ(JobDate(t).size(), 10u);
}

// Adds nothing to JobTest; it gives the tests of the summary function a suite name of their own.
class Summary : public JobTest {};

TEST_F(Summary, ExampleBlockAndShortFile) {
  // Two samples of two individuals, two parent lines each. Individual 1 has 0 0 in both samples;
  // individual 2 has 7 3 in the first and 3 7 in the second. The order of the parents does not
  // count, so these are one pair, shown smaller first as "3 - 7" with frequency 2/2.
  TextFileWriter f("S_COM.txt", TextFileWriter::Mode::Truncate);
  for (const char* line : {"0", "0", "7", "3", "0", "0", "3", "7"}) f.WriteLine(line);
  f.Close();
  Memo memo;
  int refreshed = 0;
  // The arguments after the name are the individuals and then the samples. The comparison skips
  // element 0 of the memo, which an empty Memo already holds.
  WriteParentAssignmentSummary("S", 2, 2, memo, [&] { ++refreshed; });
  EXPECT_EQ(std::vector<std::string>(memo.Lines().begin() + 1, memo.Lines().end()),
            (std::vector<std::string>{"", "Marginal probabilities of parent assignment:", "", "Offspring 1 - ",
                                      "   0 - 0 Freq 2/2", "Offspring 2 - ", "   3 - 7 Freq 2/2", ""}));
  EXPECT_EQ(refreshed, 1);
  Memo none;
  // Three samples of two individuals need 12 lines and the file has 8. The error must leave the
  // memo as it was, without a partial block, although the refresh callback has already run by
  // then, which is why the count reaches 2.
  EXPECT_THROW(WriteParentAssignmentSummary("S", 2, 3, none, [&] { ++refreshed; }), EInvalidInt);
  EXPECT_EQ(none.Lines().size(), 1u);
  EXPECT_EQ(refreshed, 2);
  EXPECT_THROW(WriteParentAssignmentSummary("missing", 2, 1, none, {}), EInOutError);
}

// Files as the writer makes them (integer lines ended by CR LF) counted on
// several threads give the block of one thread, a pair first met in a later
// range of samples after those of earlier ones; files of any other form are
// read line by line and give its counts or its error.
TEST_F(Summary, SeveralThreadsGiveTheBlockOfOne) {
  const int N = 3, S = 7;
  std::vector<std::string> lines;
  // For k = 0 the samples give the pairs 0 100, 1 100, 0 100, 0 100 and then three times 0 7. The
  // pair with 7 first appears in the fifth of seven samples, so a thread that starts late in the
  // file meets it before it is merged with the earlier counts. One -1, for k = 2 in the second
  // sample, covers a negative number.
  for (int s = 0; s < S; ++s)
    for (int k = 0; k < N; ++k) {
      lines.push_back(std::to_string(k * 10 + (s < 3 ? s % 2 : 0)));
      lines.push_back(std::to_string(s >= 4 ? 7 : k == 2 && s == 1 ? -1 : k + 100));
    }
  const auto join = [&lines](const std::string& end, size_t count) {
    std::string text;
    for (size_t k = 0; k < count; ++k) text += lines[k] + end;
    return text;
  };
  // Writes the text in binary mode so that its line ends stay as given, then returns the memo or
  // the error as one line, so that failures can be compared like blocks. The temporary stream
  // closes at the end of its statement, before the file is read. The parameter S hides the outer
  // one because a case may ask for fewer samples than the file holds.
  const auto summary = [&](const std::string& text, int S, int threads) {
    std::ofstream("S_COM.txt", std::ios::binary) << text;
    Memo memo;
    try {
      WriteParentAssignmentSummary("S", N, S, memo, {}, nullptr, threads);
    } catch (const std::exception& e) {
      return std::vector<std::string>{std::string("error: ") + e.what()};
    }
    return memo.Lines();
  };
  std::string blank = join("\r\n", lines.size());
  // Puts a blank in front of the number on the second line.
  blank.insert(blank.find("\r\n") + 2, " ");
  std::string bad = join("\r\n", lines.size());
  // The search starts at size - 3, just before the final CR LF, and so finds the line end before
  // it. The x lands at the start of the last line, turning 7 into x7, an error that a thread meets
  // at the very end of the file.
  bad.insert(bad.rfind("\r\n", bad.size() - 3) + 2, "x");
  // In order: the plain file, extra text after the last sample, LF line ends, a leading blank, one
  // line too few, a bad last number, and a file of seven samples of which one is asked for.
  const std::pair<std::string, int> cases[] = {
      {join("\r\n", lines.size()), S},     {join("\r\n", lines.size()) + "junk\r\n", S},
      {join("\n", lines.size()), S},       {blank, S},
      {join("\r\n", lines.size() - 1), S}, {bad, S},
      {join("\r\n", lines.size()), 1}};
  for (const auto& [text, samples] : cases) {
    const std::vector<std::string> one = summary(text, samples, 1);
    // 16 threads are more than the seven samples, so some have no sample to count.
    for (int threads : {2, 3, 16}) EXPECT_EQ(summary(text, samples, threads), one) << threads << " threads";
  }
  // Guards the comparisons above: if the plain file failed for one thread and for several alike,
  // equal errors would pass as equal blocks.
  EXPECT_NE(summary(join("\r\n", lines.size()), S, 1)[0].rfind("error", 0), 0u);
}

TEST_F(JobTest, DesignedJobFromGoToTheLastLine) {
  Load(SmallTable());
  // Lines already in the memo before the run are left out, so that index 0 below is the first line
  // the job writes.
  const size_t before = state.memo.Lines().size();
  EXPECT_EQ(Go(), "");
  const std::vector<std::string> memo = MemoFrom(before);
  // start line, 41 listing lines, summary (3 + 6 offspring lines + pairs + 1), completion lines
  ASSERT_GT(memo.size(), 1u + 41 + 10 + 2);
  EXPECT_EQ(memo[0].rfind("Begin job at ", 0), 0u);
  std::vector<std::string> listing(memo.begin() + 1, memo.begin() + 42);
  // The job lists the real working directory, which differs between runs; it is replaced by the
  // DIR of the expected listing before the comparison.
  listing[3] = "- - Current Directory DIR";
  EXPECT_EQ(listing, kDesignedListing);
  EXPECT_EQ(memo[42], "");
  EXPECT_EQ(memo[43], "Marginal probabilities of parent assignment:");
  EXPECT_EQ(memo[memo.size() - 2].rfind("Job completed at ", 0), 0u);
  EXPECT_EQ(memo.back().rfind("Elapsed time = ", 0), 0u);
  EXPECT_EQ(File("JOBNAME_COM.txt").size() > 0, true);
  // 1000 samples of six individuals with two parent lines each; the score file has one line per
  // sample.
  EXPECT_EQ(ReadTextFileLines("JOBNAME_COM.txt").size(), 1000u * 12);
  EXPECT_EQ(ReadTextFileLines("JOBNAME_SCO.txt").size(), 1000u);
  EXPECT_EQ(state.completion, "100%");
  EXPECT_EQ(frontEnd.shown.front(), "0%");
  EXPECT_EQ(frontEnd.shown.size(), 102u);
  EXPECT_EQ(state.currentDirectory, CurrentDirectory());
}

TEST_F(JobTest, SingleEstimateWritesOneSampleAndAOneSampleSummary) {
  Load(SmallTable());
  Set("inference", "SingleEstimate");
  for (const char* s : {"fitness", "descendants", "offspring", "distance"}) Set(s, "true");
  EXPECT_EQ(Go(), "");
  // One sample: two parent lines for each of the six individuals, one line of score and of
  // distance, and one fitness line per individual.
  EXPECT_EQ(ReadTextFileLines("JOBNAME_COM.txt").size(), 12u);
  EXPECT_EQ(ReadTextFileLines("JOBNAME_SCO.txt").size(), 1u);
  EXPECT_EQ(ReadTextFileLines("JOBNAME_DIS.txt").size(), 1u);
  EXPECT_EQ(ReadTextFileLines("JOBNAME_FIT.txt").size(), 6u);
  int pairLines = 0;
  // With a single sample an offspring can have just one pair, so there are six pair lines, one per
  // individual, and each reads 1/1.
  for (const std::string& line : state.memo.Lines())
    if (line.find(" Freq ") != std::string::npos) {
      ++pairLines;
      EXPECT_EQ(line.substr(line.size() - 4), " 1/1");
    }
  EXPECT_EQ(pairLines, 6);
  EXPECT_EQ(state.completion, "0");  // no sampler ran
}

// Each stage reports at its start; outside the sampler "Completion" shows the
// stage while the job runs and its designed value afterwards.
TEST_F(JobTest, StagesReportInOrderAndCompletionEndsAsDesigned) {
  Load(SmallTable());
  struct Seen {
    std::string stage, completion;
    double fraction;
  };
  std::vector<Seen> seen;
  // Copies the completion text at the moment of the report, since the field is overwritten later.
  // A report that comes before the field is updated therefore records the older text.
  frontEnd.onProgress = [&](const ProgressReport& r) { seen.push_back({r.stage, state.completion, r.fraction}); };
  // Folds consecutive reports of the same stage into one name. A stage that came back after
  // another one would appear twice, so the comparison checks the order as well as the names.
  auto stages = [&] {
    std::vector<std::string> names;
    for (const Seen& s : seen)
      if (names.empty() || names.back() != s.stage) names.push_back(s.stage);
    return names;
  };
  Set("inference", "SingleEstimate");
  EXPECT_EQ(Go(), "");
  EXPECT_EQ(stages(), (std::vector<std::string>{"Candidate lists", "Single estimate", "Writing files", "Summary"}));
  EXPECT_EQ(seen.front().completion, "Candidate lists 0%");
  EXPECT_EQ(state.completion, "0");

  seen.clear();
  Set("inference", "SampleFromPosterior");
  EXPECT_EQ(Go(), "");
  EXPECT_EQ(stages(), (std::vector<std::string>{"Candidate lists", "Sampling", "Writing files", "Summary"}));
  std::vector<std::string> samplerTexts;
  for (const Seen& s : seen)
    if (s.stage == "Sampling") samplerTexts.push_back(s.completion);
  EXPECT_EQ(samplerTexts.front(), "0");  // the field's value before the sampler's first text
  EXPECT_EQ(samplerTexts[1], "0%");
  EXPECT_EQ(samplerTexts.back(), "100%");
  EXPECT_EQ(state.completion, "100%");
  EXPECT_EQ(frontEnd.shown.back(), "100%");
}

// The summary is counted from the _COM.txt file. Without the complete pedigree that file is not
// written, and the job must skip the summary and still succeed, although the memo summary is on by
// default.
TEST_F(JobTest, SummaryNeedsTheCompletePedigree) {
  Load(SmallTable());
  Set("completePedigree", "false");
  EXPECT_EQ(Go(), "");
  for (const std::string& line : state.memo.Lines()) EXPECT_NE(line, "Marginal probabilities of parent assignment:");
  EXPECT_FALSE(Exists("JOBNAME_COM.txt"));
}

TEST_F(JobTest, OutputFlagRange) {
  Load(SmallTable());
  Set("inference", "SingleEstimate");
  Set("fitness", "true");
  Set("statisticsRange", "UseOutputFlag");
  EXPECT_EQ(Go(), "");  // no output-flag column: all individuals
  EXPECT_EQ(ReadTextFileLines("JOBNAME_FIT.txt").size(), 6u);
  Set("useOutputFlag", "true");
  EXPECT_EQ(Go(), "");  // flags 1 on records 1, 4 and 6
  EXPECT_EQ(ReadTextFileLines("JOBNAME_FIT.txt").size(), 3u);
  // No record carries the flag 9, so nobody is selected. The run before left three lines in this
  // file, so the empty text also shows that old results do not survive.
  Set("includeCode", "9");
  EXPECT_EQ(Go(), "");
  EXPECT_EQ(File("JOBNAME_FIT.txt"), "");
}

TEST_F(JobTest, BlankJobNameAndNoStatistics) {
  Load(SmallTable());
  // A name of blanks is trimmed for the file names, leaving just the suffix; the listing, by
  // contrast, shows a name with its blanks.
  Set("jobName", "   ");
  EXPECT_EQ(Go(), "");
  EXPECT_TRUE(Exists("_COM.txt"));
  EXPECT_TRUE(Exists("_SCO.txt"));
  Set("jobName", "NONE");
  Set("completePedigree", "false");
  Set("score", "false");
  Set("resultTables", "false");
  // A marker value: it would be overwritten if the job set the directory, as it does in a run that
  // writes files.
  state.currentDirectory = "unchanged";
  EXPECT_EQ(Go(), "");
  EXPECT_EQ(state.currentDirectory, "unchanged");  // the listing ran after a run that wrote no file
}

// Every statistic of a posterior job and of a chain, with the summary, for
// thread counts from one up: the files and the memo's summary are the same.
TEST_F(JobTest, ResultsDoNotDependOnTheThreadCount) {
  // Starts from a fresh state so that nothing left by the run before can influence this one, and
  // returns the six files and the end of the summary as one string to compare.
  auto run = [&](const std::string& threads, const char* prior) {
    AppState fresh;
    StartUp(fresh);
    std::swap(state, fresh);
    Load(SmallTable());
    for (const char* s : {"fitness", "descendants", "offspring", "distance"}) Set(s, "true");
    Set("prior", prior);
    // For the chain this means 20,000 transitions, 2,000 of them burn-in, and 50 samples, or one
    // every 360. Neither 50 nor the 1000 samples of the Uniform job is a multiple of the buffer
    // size 7, so the last buffer is partly filled.
    Set("totalTransitions", "20");
    Set("burnInTransitions", "2");
    Set("totalInSample", "50");
    Set("bufferSize", "7");
    Set("threads", threads);
    EXPECT_EQ(Go(), "") << threads;
    std::string files;
    for (const char* code : {"FIT", "DES", "OFF", "DIS", "COM", "SCO"})
      files += File(std::string("JOBNAME_") + code + ".txt");
    const StringArray& memo = state.memo.Lines();
    // The last two memo lines hold the completion time and the elapsed time, which differ between
    // runs. The six lines before them are the end of the summary.
    return files + std::accumulate(memo.end() - 8, memo.end() - 2, std::string());
  };
  for (const char* prior : {"Uniform", "BlockCode"}) {
    const std::string one = run("1", prior);
    // An empty thread count and one with blanks around it must be accepted too, and 64 goes far
    // beyond the six individuals.
    for (const char* threads : {"", "2", " 7 ", "64"}) EXPECT_EQ(run(threads, prior), one) << threads << prior;
  }
}

TEST_F(JobTest, EachPriorRunsAndTwoStartsGiveTheSameFiles) {
  // Each run begins with a new state. The job name is built from the prior and the inference, so
  // different combinations write different files, while a repeated one replaces its own.
  auto run = [&](const char* prior, const char* inference) {
    AppState fresh;
    StartUp(fresh);
    std::swap(state, fresh);
    Load(SmallTable());
    Set("prior", prior);
    Set("inference", inference);
    Set("jobName", std::string(prior) + inference);
    EXPECT_EQ(Go(), "") << prior << inference;
    return File(std::string(prior) + inference + "_COM.txt") + File(std::string(prior) + inference + "_SCO.txt");
  };
  for (const char* inference : {"SingleEstimate", "SampleFromPosterior"}) {
    const std::string a = run("EdgeCode", inference);
    // The same settings from a fresh start must repeat the same random choices. The inequality
    // with Uniform shows that the prior really reaches the result; without it, a prior that was
    // ignored would pass.
    EXPECT_EQ(a, run("EdgeCode", inference));
    EXPECT_NE(a, run("Uniform", inference));
  }
}

}  // namespace
}  // namespace tav::testing_job
