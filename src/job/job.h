// A pedigree-reconstruction job: "Go" from its start line to its elapsed-time
// line, the listing of its options and the parent-assignment summary.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "candidates/candidates.h"
#include "core/arrays.h"
#include "core/generator.h"
#include "core/memo.h"
#include "core/progress.h"
#include "data/data.h"
#include "inputs/inputs.h"
#include "job/job_settings.h"
#include "results/results.h"
#include "sampling/mcmc.h"

namespace tav {

using JobClock = std::chrono::system_clock;

// What a job reads and where it reports. The settings are read at the step
// that needs them (the listing and the summary decision after the run), so
// they must stay the live values of the window.
struct JobContext {
  JobContext(const JobSettings& job_, const DataLayout& layout_, const TextGrid& data_, const TextGrid& frequencies_,
             const FrequencyLayout& frequencyLayout_, const std::string& currentDirectory_, Memo& memo_,
             UniformGenerator& generator_)
      : job(job_),
        layout(layout_),
        data(data_),
        frequencies(frequencies_),
        frequencyLayout(frequencyLayout_),
        currentDirectory(currentDirectory_),
        memo(memo_),
        generator(generator_) {}
  const JobSettings& job;
  const DataLayout& layout;
  const TextGrid& data;
  // The genotypes of a SNP panel (null for text data): the data table then
  // holds the other columns, the layout's genotype columns address this store.
  const GenotypeStore* panel = nullptr;
  const TextGrid& frequencies;
  const FrequencyLayout& frequencyLayout;
  const std::string& currentDirectory;  // the "Current Directory" text, for the listing
  Memo& memo;
  UniformGenerator& generator;
  std::function<void()> refreshCurrentDirectory;  // the process's directory into that field
  ProgressCallback progress;                      // "Completion" texts of a sampler
  ProgressHook report;                            // the stage and its progress, every 40 ms or so
  std::function<JobClock::time_point()> now;      // empty: the system clock
  int threads = 0;                                // > 0: overrides the "threads" setting
  int64_t entryLimit = 0;                         // candidate entries: 0 = from the machine's memory

  // Result tables by ID (the pedigree and assignment CSV, the DOT diagram),
  // written after the report when job.resultTables is set, the job completed
  // and interrupted (when given) does not say it was stopped.
  const std::vector<std::string>* originalIds = nullptr;  // names by record 1..n; may be empty
  const std::vector<std::string>* locusNames = nullptr;   // names of loci 1..L; may be empty
  std::vector<ExtraColumn> extraColumns;                  // added after the pedigree table's own
  std::function<bool()> interrupted;
  // Filled by a completed job with tables: the table and the files written.
  std::shared_ptr<const ResultTable> resultTable;
  std::vector<std::string> resultFiles;
  // A job of more than one chain (the "chains" setting) fills the diagnostics
  // of its chains and writes them to diagnosticsFile (ChainDiagnosticsFileName);
  // chain 1 alone writes the statistics files and the tables.
  std::shared_ptr<const ChainDiagnostics> diagnostics;
  std::string diagnosticsFile;
  // Receives the job's warnings (a setting that does not apply); may be empty.
  std::function<void(const std::string&)> warn;
};

// Runs one job. A progress hook that throws EJobStopped (at a report that
// may be stopped) ends it at that sample boundary: the statistics files get
// the buffered samples, so all hold the same count, no result table is
// written, one memo line "Job REASON at T on D after N of M samples." is
// appended, and EJobStopped is thrown again with that line.
// Every failure ends it through the catch-all: throws JobError
// whose what() is the job's message (a check message, or "Could not complete
// job") and whose cause is the failure's own text when it differs.
void RunJob(JobContext& context);

// Runs a job's checks and computation as RunJob does, drawing from the
// context's generator in the same order, but creates, writes and reads no
// file: it returns the table of the pairs counted over the samples (null
// when no sample was recorded). The memo receives the start line and whatever
// the checks append; no listing, summary or completion lines. Throws JobError
// as RunJob.
std::shared_ptr<const ResultTable> CountJobResults(JobContext& context);

// The error tolerance suggested for a number of loci and per-locus rates:
// with lambda = loci x (dropout + 2 x miscall), the maxima of dropouts and of
// miscalls are the 95th percentile of a Poisson(lambda) count and the combined
// maximum its 99th percentile (all 0 for error-free data).
struct ToleranceSuggestion {
  double lambda = 0;
  int maxDropout = 0;
  int maxMiscall = 0;
  int maxCombined = 0;
};
ToleranceSuggestion SuggestTolerance(int loci, double dropoutRate, double miscallRate);
// The smallest k with P(X <= k) >= p for X ~ Poisson(lambda); 0 when lambda <= 0.
int PoissonQuantile(double lambda, double p);
// The settings as the algorithms take them, converted at the step of the job
// that needs them. The five "Error Tolerance" texts (no text test): throws
// EConvertError for a text that does not convert and ECandidateError for a
// negative value.
ErrorSettings ReadErrorSettings(const JobSettings& job);
// The age range of frequency estimation (restrictFrequencyRange with
// frequencyAgeMin..frequencyAgeMax). Throws EConvertError for an age limit
// that is not an integer; reads no limit when the range is off.
FrequencyAgeRange ReadFrequencyAgeRange(const JobSettings& job);

// JOBNAME_diagnostics.csv.
std::string ChainDiagnosticsFileName(const std::string& jobName);
// One row per chain and a row "all": chain, seed (the generator state it
// started from), transitions, accepted, acceptance_rate, samples, score_mean,
// score_sd, score_ess, split_rhat (the "all" row only). Replaces the file;
// throws EInOutError naming it.
void WriteChainDiagnostics(const ChainDiagnostics& diagnostics, const std::string& path);

// The names of records 1..n in the result tables: originalIds where given,
// else the ID column's cells as typed (trimmed) when useId, else the record
// numbers. Throws EConvertError for an ID column field that is not an integer.
StringArray IndividualNamesOf(const DataLayout& layout, const TextGrid& data, int n,
                              const std::vector<std::string>& originalIds);

// The numbers of the set flags among 1..High, ascending; entry 0 unused.
IntegerArray FlagsToIndexList(const BooleanArray& flags);

// The option listing from "Start Job Definition" to "End Job Definition"
// into lines 1..; entry 0 unused; any previous content replaced.
void WriteJobDefinition(const JobSettings& job, const std::string& currentDirectory, StringArray& lines);

// Reads S samples of N individuals (two lines each) from jobName + "_COM.txt"
// of the current directory and appends the block of distinct parent pairs
// with their counts to the memo. Nothing is appended when the file cannot be
// read, is short or holds a line that is not an integer (EInOutError,
// EInvalidInt, EConvertError). refreshCurrentDirectory runs once the file is closed.
// meter (may be null) is updated while the file is read. With threads > 1 a
// file as the job writes it is counted on that many threads (the same block).
void WriteParentAssignmentSummary(const std::string& jobName, int N, int S, Memo& memo,
                                  const std::function<void()>& refreshCurrentDirectory, ProgressMeter* meter = nullptr,
                                  int threads = 1);

// "HH:MM:SS" and "YYYY-MM-DD" of a local time; the elapsed-time text.
std::string JobTimeOfDay(JobClock::time_point t);
std::string JobDate(JobClock::time_point t);
// Milliseconds from start to end by day number and millisecond of the day.
int32_t ElapsedMilliseconds(JobClock::time_point start, JobClock::time_point end);
// "Elapsed time = " + minutes in the general real format + " minutes."
std::string ElapsedTimeLine(int32_t milliseconds);

}  // namespace tav
