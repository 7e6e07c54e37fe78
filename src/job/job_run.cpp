#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include "candidates/candidates.h"
#include "core/file_lock.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/threads.h"
#include "data/frequencies.h"
#include "inputs/inputs.h"
#include "job/job.h"
#include "results/results.h"
#include "sampling/mcmc.h"
#include "sampling/sampling.h"

namespace tav {

namespace {

const char* kCouldNotComplete = "Could not complete job";

// The job's own structures, created at "Go" and released when it ends.
struct JobRun {
  explicit JobRun(JobContext& c) : context(c), meter(c.report) {}
  JobContext& context;
  std::optional<FileLock> lock;  // the job's name in this folder, held to the end
  ProgressMeter meter;
  bool keepInMemory = false;  // counts the pairs only; no file is touched
  std::string message;        // the job's error message as it stands
  JobClock::time_point start;
  int n = 0;
  std::string jobName;
  int32_t missingAlleleCode = -1;
  int threads = 0;  // from FirstPhase on >= 1: the setting or every usable CPU, as the address space allows
  int chains = 1;   // the "chains" setting; only the Markov chain runs more than one
  DemographicObj demographic;
  TraceObj trace;
  StringArray codes;
  dna_type raw;
  frequency_list freq;
  IntegerArrayList labels;
  dna_type recoded;
  LikListList lists;
  bool listsOnly = false;  // builds the lists of first..last and stops there
  int first = 1;
  int last = 0;  // 0: n
  ListFingerprint fingerprint;
  bool tables = false;  // result tables by ID wanted (read at "Go")
  PairTally tally;
  PedigreeType optimal;  // the chain's optimal estimate, when it recorded one
  bool chain = false;
  int32_t chainSamples = 0;
  std::shared_ptr<ResultTable> resultTable;
  std::shared_ptr<ChainDiagnostics> diagnostics;  // with more than one chain
  bool filesCreated = false;                      // the statistics files exist, empty or appended to
  bool filesComplete = false;                     // the last flush after the sampler has been written

  const JobSettings& job() const { return context.job; }
  const DataLayout& layout() const { return context.layout; }
  const TextGrid& data() const { return context.data; }
  JobClock::time_point Now() const { return context.now ? context.now() : JobClock::now(); }
  // A failed check: the job's message becomes the text, which is raised.
  [[noreturn]] void Check(const std::string& text) {
    message = text;
    throw EInvalidInt(text);
  }
};

IntegerArray AllIndividuals(int n) {
  IntegerArray list = NewArray<IntegerArray>(n);
  for (int i = 1; i <= n; ++i) list[i] = i;
  return list;
}

// ---- first phase: checks, demographic record, result files, trace --------------

void CheckDataLayout(JobRun& r) {
  r.n = StrToInt(r.layout().recordCount);
  if (r.n < 2) r.Check("There must be at least 2 records in Data Table");
  if (!r.layout().useGenotypes) r.Check("No Genetic Data indicated");
  if (!r.layout().useAge) r.Check("No Age Data indicated");
  if (r.job().statistics.distance && !r.layout().usePedigree)
    r.Check("Distance statistic requires reference pedigree in Data Table");
  r.message = kCouldNotComplete;
}

void FillDemographicRecord(JobRun& r) {
  const DataLayout& layout = r.layout();
  if (layout.useMissingAlleleCode) {
    if (!IsIntegerText(layout.missingAlleleCode)) r.Check("Missing Allele Code should be integer");
    r.missingAlleleCode = StrToInt(layout.missingAlleleCode);
  }
  DemographicObj& d = r.demographic;
  d.missingAlleleCode = r.missingAlleleCode;
  d.hasAges = true;
  d.ages = ReadAges(r.data(), layout);
  d.auxFlag = true;
  d.auxCode = -1;
  const std::string& minText = r.job().ageDifferenceMin;
  const std::string& maxText = r.job().ageDifferenceMax;
  if (!IsRealText(minText) || !IsRealText(maxText)) r.Check("Invalid Parent-Offspring Age Range");
  d.ageDifferenceMin = StrToFloat(minText);
  d.ageDifferenceMax = StrToFloat(maxText);
  if (d.ageDifferenceMin > d.ageDifferenceMax) r.Check("Invalid Parent-Offspring Age Range");
  if (layout.useSex) {
    d.hasSexes = true;
    d.sexes = ReadSexes(r.data(), layout);
  } else {
    d.sexes = NewArray<IntegerArray>(r.n);
  }
  if (layout.useId) {
    d.hasIds = true;
    d.ids = ReadIdentifiers(r.data(), layout);
  } else {
    d.ids = AllIndividuals(r.n);
  }
}

// One job per name and folder: the lock is taken before any result file is
// truncated and held until the job has ended. A folder where the lock file
// cannot be made (missing, read-only) takes no result file either: the job
// goes on without the lock, so creating those files fails with the job's own
// message naming the file.
void LockResultFiles(JobRun& r) {
  try {
    r.lock.emplace(r.jobName + ".lock");
  } catch (const ELockHeld& e) {
    r.Check(e.what());
  } catch (const EInOutError&) {}
}

// The "threads" setting: empty for every CPU, else a whole number >= 1.
void ReadThreadCount(JobRun& r) {
  if (r.context.threads > 0) {
    r.threads = r.context.threads;
    return;
  }
  int count = 0;
  if (!ParseThreadsSetting(r.job().threads, count)) r.Check(kThreadsSettingMessage);
  if (count == 0) return;
  r.threads = count;
  r.message = kCouldNotComplete;
}

// The "chains" setting: a whole number >= 1. More than one applies to the
// Markov chain only; a job that counts pairs only (a study's) runs chain 1.
void ReadChainSetting(JobRun& r) {
  const std::string text = Trim(r.job().chains);
  if (text.empty()) return;
  int count = 0;
  if (!ParseThreadCount(text, count)) r.Check("Chains should be a whole number of 1 or more");
  r.message = kCouldNotComplete;
  if (count > 1 && (r.job().inference == InferenceType::SingleEstimate || UsesIndependentSampler(r.job()))) {
    if (r.context.warn)
      r.context.warn("chains=" + text + " ignored: only the MCMC sampler runs several chains; one run is made");
    count = 1;
  }
  r.chains = r.keepInMemory ? 1 : count;
}

void CreateResultFiles(JobRun& r) {
  LockResultFiles(r);
  r.trace.statistics = r.job().statistics;
  r.codes = StatisticCodes(r.trace.statistics);
  // The field follows each closed file, so a later file that cannot be
  // created still leaves it showing the directory of the earlier ones.
  for (int c = 1; c <= Count(r.codes); ++c)
    RefreshOnceOpened(r.context.refreshCurrentDirectory, [&](bool& opened) {
      TextFileWriter file(r.jobName + "_" + r.codes[c] + ".txt", TextFileWriter::Mode::Truncate);
      opened = true;
      file.Close();
    });
  r.trace.bufferSize = StrToInt(r.job().bufferSize);
  r.trace.jobName = r.jobName;
  r.trace.recordedCount = 0;
  EmptyStatisticsBuffer(r.trace);
  r.trace.filesWritten = r.context.refreshCurrentDirectory;
  r.trace.meter = &r.meter;
  r.trace.writeBehind = true;  // the chain goes on while its flushes are written
  r.filesCreated = true;
  r.tables = r.job().resultTables;
  if (r.tables) {
    // Like the statistics files, which start empty, the tables of an earlier
    // run of this name go: a failed run must not leave them beside its files.
    for (const std::string& name : ResultTableNames(r.jobName)) std::remove(name.c_str());
  }
  std::remove(ChainDiagnosticsFileName(r.jobName).c_str());
  if (r.tables) {
    r.tally = PairTally(r.n);
    r.trace.sampleRecorded = [&r](const PedigreeType& pedigree) { r.tally.Add(pedigree); };
    // Counted from the buffer as the files are written, off the chain's thread.
    r.trace.sampleCounted = [&r](const ParentPair* entries, int n) { r.tally.Add(entries, n); };
  }
}

// No statistic is recorded, nothing flushes; only the pairs are counted.
void CountPairsOnly(JobRun& r) {
  r.trace.statistics = StatisticFlags{};
  r.trace.statistics.completePedigree = false;
  r.trace.statistics.score = false;
  r.trace.bufferSize = 0;
  r.trace.jobName = r.jobName;
  EmptyStatisticsBuffer(r.trace);
  r.trace.meter = &r.meter;
  r.tables = true;
  r.tally = PairTally(r.n);
  r.trace.sampleRecorded = [&r](const PedigreeType& pedigree) { r.tally.Add(pedigree); };
}

void FirstPhase(JobRun& r) {
  r.start = r.Now();
  r.context.memo.Append("Begin job at " + JobTimeOfDay(r.start) + " on " + JobDate(r.start) + ".");
  r.jobName = Trim(r.job().jobName);
  CheckDataLayout(r);
  FillDemographicRecord(r);
  ReadThreadCount(r);
  r.threads = ThreadsForAddressSpace(r.threads > 0 ? r.threads : UsableCpuCount());
  r.trace.threads = r.threads;
  ReadChainSetting(r);
  if (r.keepInMemory) CountPairsOnly(r);
  else CreateResultFiles(r);
}

// ---- the run: inputs, frequencies, candidate lists -------------------------------

// A panel's genotypes: estimated and recoded on the packed matrix where the
// loci allow it, else through the allele rows its data table file would
// give, exactly as that file's job reads them.
void ReadPanelInputs(JobRun& r) {
  const GenotypeStore& panel = *r.context.panel;
  const bool estimate = r.job().frequencySource == FrequencySource::EstimateFromData;
  if (estimate && !panel.HasMultiAllelic()) {
    EstimatePanelFrequencies(r.freq, r.labels, panel, r.demographic, ReadFrequencyAgeRange(r.job()), r.threads);
    if (RecodePackedPanel(panel, r.labels, r.missingAlleleCode, r.recoded, r.threads)) return;
  } else if (!estimate) {
    ReadFrequencyTable(r.context.frequencies, r.context.frequencyLayout, r.freq, r.labels);
    if (RecodePackedPanel(panel, r.labels, r.missingAlleleCode, r.recoded, r.threads)) return;
  }
  // The rows' path: the labels then come from the rows, as in the file's own job.
  r.raw = ReadPanelGenotypes(panel);
  if (estimate) EstimateAlleleFrequencies(r.freq, r.labels, r.raw, r.demographic, ReadFrequencyAgeRange(r.job()));
  r.recoded = RecodeAlleles(r.labels, r.raw, r.missingAlleleCode);
  r.raw = dna_type{};
}

// The reader of the recoded genotypes that still takes allele rows (the
// Markov chain's code lengths) gets a packed matrix's rows beside it, as far
// as memory allows; the candidate lists read the packed matrix.
void GiveRowsToRowReaders(JobRun& r) {
  if (!r.recoded.IsPacked() || !r.recoded.genotypes.empty()) return;
  CheckPanelMemory(
      (static_cast<int64_t>(r.recoded.individuals) + 1) * (2 * static_cast<int64_t>(r.recoded.loci) + 1) * 4,
      "the allele rows of " + IntToStr(r.recoded.individuals) + " samples at " + IntToStr(r.recoded.loci) + " loci");
  r.recoded.genotypes = UnpackedRows(r.recoded);
}

void ReadJobInputs(JobRun& r) {
  if (!r.context.panel) r.raw = ReadGenotypes(r.data(), r.layout());
  if (r.layout().useOutputFlag) r.trace.outputList = FlagsToIndexList(ReadOutputFlags(r.data(), r.layout()));
  r.trace.outputAll = r.job().statisticsRange == StatisticsRange::OutputAllIndividuals;
  if (!r.layout().useOutputFlag || r.trace.outputAll) r.trace.outputList = AllIndividuals(r.n);
  if (r.context.panel) {
    ReadPanelInputs(r);
    return;
  }
  if (r.job().frequencySource == FrequencySource::EstimateFromData)
    EstimateAlleleFrequencies(r.freq, r.labels, r.raw, r.demographic, ReadFrequencyAgeRange(r.job()));
  else ReadFrequencyTable(r.context.frequencies, r.context.frequencyLayout, r.freq, r.labels);
  r.recoded = RecodeAlleles(r.labels, r.raw, r.missingAlleleCode);
}

// 0 (off) for an empty field; else a probability strictly between 0 and 1.
double ReadUnsampledParents(JobRun& r) {
  const std::string text = Trim(r.job().unsampledParents);
  if (text.empty()) return 0;
  double u = 0;
  if (!TryStrToFloat(text, u) || !(u > 0 && u < 1))
    r.Check("Unsampled parent prior should be a number between 0 and 1");
  r.message = kCouldNotComplete;
  return u;
}

// Lists built by other processes (merged list files): the job goes on with
// them when they hold every offspring of this data under these settings.
void TakeGivenLists(JobRun& r) {
  ListPart& given = *r.context.lists;
  const std::string& file = r.context.listsFile;
  if (given.n != r.n)
    r.Check("List file " + file + " holds lists of " + IntToStr(given.n) + " individuals; the data table has " +
            IntToStr(r.n));
  if (given.first != 1 || given.last != r.n)
    r.Check("List file " + file + " holds the lists of offspring " + IntToStr(given.first) + ".." +
            IntToStr(given.last) + " only, not 1.." + IntToStr(r.n) + ": merge the ranges first (merge-lists)");
  if (given.fingerprint.data != r.fingerprint.data) r.Check("List file " + file + " was built from other data");
  if (given.fingerprint.settings != r.fingerprint.settings)
    r.Check("List file " + file + " was built with other settings (age range, sex use, error tolerance)");
  r.message = kCouldNotComplete;
  r.lists = std::move(given.lists);
  r.context.lists.reset();
}

// The soft age prior: the window becomes every difference from 1 (or GE when
// lower) to the span of the ages; the confident best entries of the lists
// built under it give how often parents are each number of years older
// (EstimateAgePrior), and every entry is weighted by that.
void WidenAgeWindow(DemographicObj& d, int n) {
  int32_t youngest = INT32_MAX, oldest = INT32_MIN;
  for (int i = 1; i <= n; ++i)
    if (d.ages[i] >= 0) youngest = std::min(youngest, d.ages[i]), oldest = std::max(oldest, d.ages[i]);
  const double lo = std::floor(std::min(d.ageDifferenceMin, 1.0));
  if (youngest > oldest || oldest - youngest < lo) return;
  d.ageDifferenceMin = lo;
  d.ageDifferenceMax = oldest - youngest;
}

void BuildCandidates(JobRun& r) {
  r.meter.Begin("Candidate lists");
  CheckAlleleFrequencies(r.freq, r.recoded);
  const bool useSex = r.job().useSexData && r.demographic.hasSexes;
  CandidateOptions options;
  options.errors = ReadErrorSettings(r.job());
  options.useMissingAlleleCode = r.layout().useMissingAlleleCode;
  options.marginalMissingParents = r.job().marginalMissingParents;
  options.excludeRelatives = r.job().excludeRelatives;
  options.threads = r.threads;
  options.entryLimit = r.context.entryLimit;
  options.meter = &r.meter;
  options.first = r.first;
  options.last = r.last;
  const double unsampled = ReadUnsampledParents(r);
  if (r.job().agePrior) WidenAgeWindow(r.demographic, r.n);
  if (r.context.lists || r.listsOnly)
    r.fingerprint = FingerprintListInputs(r.recoded, r.demographic, useSex, r.freq, options);
  if (r.context.lists) TakeGivenLists(r);
  else BuildCandidateLists(r.lists, r.recoded, r.demographic, useSex, r.freq, options);
  // A list file holds the lists as the screen builds them: the priors below
  // weigh the lists of all offspring together (the age prior is estimated
  // from them all), so the job applies them to the merged lists.
  if (r.listsOnly) return;
  if (r.job().agePrior) {
    const DemographicObj& d = r.demographic;
    ApplyAgePrior(r.lists, d, useSex,
                  EstimateAgePrior(r.lists, d, useSex, static_cast<int>(d.ageDifferenceMin),
                                   static_cast<int>(d.ageDifferenceMax)));
  }
  ApplyUnsampledParentPrior(r.lists, r.demographic, useSex, unsampled, r.job().prior);
  const bool byAdjusted = r.job().prior != PriorType::Uniform;
  for (int i = 1; i <= r.n; ++i) SortCandidateList(r.lists[i], byAdjusted);
}

// A parent value of the reference pedigree that is neither unknown (0, -1)
// nor a record number is refused before it can index the offspring lists.
void CheckReferencePedigree(JobRun& r, const PedigreeType& reference) {
  for (int i = 1; i <= Count(reference); ++i) {
    for (const int32_t parent : {reference[i].parent1, reference[i].parent2}) {
      if (parent >= -1 && parent <= r.n) continue;
      const std::string text = "Reference pedigree: record " + IntToStr(i) + " has the parent " + IntToStr(parent) +
                               ", which is not a record number from 1 to " + IntToStr(r.n);
      r.context.memo.Append(text);
      throw EInvalidInt(text);
    }
  }
}

void ReadReferencePedigree(JobRun& r) {
  if (!r.layout().usePedigree || r.keepInMemory) return;
  r.trace.referencePedigree = ReadPedigreeColumns(r.data(), r.layout());
  CheckReferencePedigree(r, r.trace.referencePedigree);
}

// ---- the computations -------------------------------------------------------------

// A sampler's "Completion" texts ("N%"), each also reported as the fraction
// of the sampling stage.
ProgressCallback SamplerProgress(JobRun& r) {
  return [&r](const std::string& completion) {
    if (r.context.progress) r.context.progress(completion);
    int percent = 0;
    TryStrToInt(completion.substr(0, completion.find('%')), percent);
    r.meter.Report(percent / 100.0);
  };
}

void SingleEstimate(JobRun& r) {
  r.meter.Begin("Single estimate");
  const bool edgeCode = r.job().prior == PriorType::EdgeCode;
  PedigreeType pedigree(r.lists.size());
  double score = 0.0;
  for (int i = 1; i <= Count(r.lists); ++i) {
    pedigree[i] = r.lists[i].pairs[1];
    score = score + (edgeCode ? r.lists[i].adjustedLogLik[1] : r.lists[i].logLik[1]);
  }
  RecordSampleStatistics(r.trace, pedigree, r.demographic, score);
  if (!r.keepInMemory) {
    r.meter.Begin("Writing files");
    WriteStatisticsFiles(r.trace, r.demographic);
    r.filesComplete = true;
  }
  r.trace.sampleCount = 1;
}

void IndependentPosterior(JobRun& r) {
  const std::string& size = r.job().posteriorSampleSize;
  if (!IsPositiveIntegerText(size)) r.Check("Sample Size for Posterior should be positive integer");
  r.trace.sampleCount = StrToInt(size);
  ReserveStatisticsBuffer(r.trace, r.n);
  r.meter.Begin(kSamplingStage);
  SampleIndependentPosterior(r.lists, r.trace, r.job().prior == PriorType::EdgeCode, r.demographic, r.context.generator,
                             SamplerProgress(r));
}

void RunMarkovChain(JobRun& r);

void MarkovChainPosterior(JobRun& r) {
  GiveRowsToRowReaders(r);
  const JobSettings& job = r.job();
  if (!IsPositiveIntegerText(job.totalTransitions) || !IsIntegerText(job.burnInTransitions) ||
      !IsPositiveIntegerText(job.totalInSample))
    r.Check("Invalid MCMC Options");
  r.trace.totalBlocks = StrToInt(job.totalTransitions);
  r.trace.burnInBlocks = StrToInt(job.burnInTransitions);
  r.trace.sampleCount = StrToInt(job.totalInSample);
  if (!(r.trace.totalBlocks >= r.trace.sampleCount / 1000.0 + r.trace.burnInBlocks))
    r.Check("Total transitions must exceed burnin transitions by total sample");
  ReserveStatisticsBuffer(r.trace, r.n);
  RunMarkovChain(r);
}

// The chain records each sample and the optimal estimate like any pedigree.
void RunMarkovChain(JobRun& r) {
  const JobSettings& job = r.job();
  MCMCSettings settings;
  settings.model = job.model;
  settings.prior = job.prior;
  settings.totalBlocks = r.trace.totalBlocks;
  settings.burnInBlocks = r.trace.burnInBlocks;
  settings.sampleCount = r.trace.sampleCount;
  settings.optimalBlockEstimate = [&job] { return job.optimalBlockEstimate; };
  // The optimal estimate comes last, after at least sampleCount samples: only
  // the pedigrees from then on are kept for the tables.
  int32_t calls = 0;
  PedigreeType last;
  const SampleRecorder record = [&r, &calls, &last, &settings](const PedigreeType& pedigree, double score) {
    if (r.tables && ++calls > settings.sampleCount) last = pedigree;
    RecordSampleStatistics(r.trace, pedigree, r.demographic, score);
  };
  r.meter.Begin(kSamplingStage);
  MCMCResult result;
  if (r.chains == 1) {
    result = RunPedigreeMCMC(r.lists, r.recoded, r.freq, settings, r.context.generator, record, SamplerProgress(r));
  } else {
    ChainTrace first;
    first.chain = 1;
    first.seed = r.context.generator.seed;
    const SampleRecorder recordScore = [&record, &first](const PedigreeType& pedigree, double score) {
      first.scores.push_back(score);
      record(pedigree, score);
    };
    const auto runFirst = [&] {
      result =
          RunPedigreeMCMC(r.lists, r.recoded, r.freq, settings, r.context.generator, recordScore, SamplerProgress(r));
      first.scores.resize(static_cast<size_t>(result.recordedSamples));  // without the optimal estimate
      first.transitions = result.transitions;
      first.acceptedTransitions = result.acceptedTransitions;
      r.meter.Begin("Other chains");
      return std::move(first);
    };
    const auto heartbeat = [&r](double fraction) { r.meter.Update(fraction); };
    r.diagnostics = std::make_shared<ChainDiagnostics>(DiagnoseChains(
        RunChains(r.lists, r.recoded, r.freq, settings, first.seed, r.chains, r.threads, runFirst, heartbeat)));
  }
  r.trace.sampleCount = result.sampleCount;  // the optimal estimate is one more sample
  r.chain = true;
  r.chainSamples = result.recordedSamples;
  if (r.tables && result.sampleCount > settings.sampleCount) r.optimal = std::move(last);
  if (!r.optimal.empty() && r.trace.cycleLists)
    BreakPedigreeCycles(r.optimal, ListOptions(*r.trace.cycleLists, r.trace.cycleWeightsAdjusted));
}

// Without any known age the best or a sampled entry of each individual can
// close a cycle; every pedigree recorded then has its cycles broken. With
// ages nothing is checked, so their files stay as they were.
void PreventCycles(JobRun& r) {
  if (r.n < 1 || !AllAgesUnknown(r.demographic)) return;
  const bool edgeCode = r.job().prior == PriorType::EdgeCode;
  const bool chain = r.job().inference != InferenceType::SingleEstimate && !UsesIndependentSampler(r.job());
  r.trace.cycleLists = &r.lists;
  r.trace.cycleWeightsAdjusted = chain ? r.job().prior != PriorType::Uniform : edgeCode;
  r.trace.cycleScoreIsWeights = !chain;
}

void Compute(JobRun& r) {
  PreventCycles(r);
  if (r.job().inference == InferenceType::SingleEstimate) {
    SingleEstimate(r);
    return;
  }
  if (UsesIndependentSampler(r.job())) IndependentPosterior(r);
  else MarkovChainPosterior(r);
  if (!r.keepInMemory) {
    r.meter.Begin("Writing files");
    WriteStatisticsFiles(r.trace, r.demographic);
    r.filesComplete = true;
  }
}

// ---- the result tables by ID -------------------------------------------------------

// What the relationship likelihoods read after the job: the candidate lists
// are released, so their individual-parent pairs are kept instead.
void KeepRelativeInputs(const JobRun& r, ResultTable& t) {
  auto in = std::make_shared<RelativeInputs>();
  in->genotypes = r.recoded;
  in->freq = r.freq;
  in->demographic = r.demographic;
  const ErrorSettings errors = ReadErrorSettings(r.job());
  in->dropoutRate = errors.dropoutRate;
  in->miscallRate = errors.miscallRate;
  for (int i = 1; i < static_cast<int>(r.lists.size()); ++i) {
    const LikList& list = r.lists[static_cast<size_t>(i)];
    for (size_t k = 1; k < list.pairs.size(); ++k)
      if (list.pairs[k].parent1 > 0 && list.pairs[k].parent2 == 0)
        in->candidatePairs.emplace_back(i, list.pairs[k].parent1);
  }
  t.relativeInputs = std::move(in);
}

void ComputeResults(JobRun& r) {
  if (!r.tables || r.tally.Samples() < 1) return;
  static const std::vector<std::string> kNoNames;
  ResultInputs in{
      r.tally,
      r.lists,
      r.recoded,
      r.demographic,
      r.job().useSexData && r.demographic.hasSexes,
      IndividualNamesOf(r.layout(), r.data(), r.n, r.context.originalIds ? *r.context.originalIds : kNoNames),
      r.optimal.empty() ? nullptr : &r.optimal};
  r.resultTable = std::make_shared<ResultTable>(ComputeResultTable(in));
  ResultTable& t = *r.resultTable;
  t.jobName = r.jobName;
  t.scores = r.trace.statistics.score;
  t.chain = r.chain;
  t.totalBlocks = r.trace.totalBlocks;
  t.burnInBlocks = r.trace.burnInBlocks;
  t.chainSamples = r.chainSamples;
  if (!r.keepInMemory) KeepRelativeInputs(r, t);
  if (r.context.locusNames && Count(*r.context.locusNames) == r.recoded.loci) t.locusNames = *r.context.locusNames;
}

// Once the result table holds the counts, nothing reads the candidate lists
// again, nor the statistics buffer once the files hold every sample (a stop
// after this flushes nothing): the summary and the result files reuse their
// memory.
void ReleaseSamplingMemory(JobRun& r) {
  LikListList().swap(r.lists);
  if (r.filesComplete) {
    r.trace.buffer = StatisticsType();
    r.trace.writer.reset();
    r.trace.flushScratch.reset();
  }
}

void WriteDiagnostics(JobRun& r) {
  if (!r.diagnostics || (r.context.interrupted && r.context.interrupted())) return;
  const std::string name = ChainDiagnosticsFileName(r.jobName);
  WriteChainDiagnostics(*r.diagnostics, name);
  r.context.diagnostics = r.diagnostics;
  r.context.diagnosticsFile = name;
}

void WriteResults(JobRun& r) {
  WriteDiagnostics(r);
  if (!r.resultTable || (r.context.interrupted && r.context.interrupted())) return;
  r.context.resultTable = r.resultTable;  // extra columns read it while they are evaluated
  AddExtraColumns(*r.resultTable, r.context.extraColumns);
  r.context.resultFiles = WriteResultTables(*r.resultTable, r.jobName);
  if (r.context.refreshCurrentDirectory) r.context.refreshCurrentDirectory();
}

// ---- the report ----------------------------------------------------------------------

void Report(JobRun& r) {
  StringArray listing;
  WriteJobDefinition(r.job(), r.context.currentDirectory, listing);
  for (int k = 1; k <= Count(listing); ++k) r.context.memo.Append(listing[k]);
  if (r.job().statistics.completePedigree && r.job().memoSummary) {
    r.meter.Begin("Summary");
    WriteParentAssignmentSummary(r.jobName, r.recoded.individuals, r.trace.sampleCount, r.context.memo,
                                 r.context.refreshCurrentDirectory, &r.meter, r.threads);
  }
  const JobClock::time_point end = r.Now();
  r.context.memo.Append("Job completed at " + JobTimeOfDay(end) + " on " + JobDate(end) + ",");
  r.context.memo.Append(ElapsedTimeLine(ElapsedMilliseconds(r.start, end)));
}

// ---- a stop at a sample boundary --------------------------------------------------

// The files get what the buffer holds, so each holds the same samples, and
// one memo line says how far the job came; returns that line.
std::string FinishStopped(JobRun& r, const std::string& reason) {
  r.trace.meter = nullptr;  // the stop request stands: no hook may end this flush
  if (r.filesCreated && !r.filesComplete) WriteStatisticsFiles(r.trace, r.demographic);
  const JobClock::time_point end = r.Now();
  std::string line = "Job " + reason + " at " + JobTimeOfDay(end) + " on " + JobDate(end) + " after " +
                     IntToStr(r.trace.recordedCount);
  if (r.trace.sampleCount > 0) line += " of " + IntToStr(r.trace.sampleCount);
  line += " samples.";
  r.context.memo.Append(line);
  return line;
}

// The catch-all: the failure being handled leaves as JobError with the job's message.
[[noreturn]] void RethrowAsJobError(const JobRun& run) {
  try {
    throw;
  } catch (const EJobStopped&) {
    throw;
  } catch (const ECandidateError& e) {
    throw JobError(e.what(), "");
  } catch (const std::bad_alloc&) {
    throw JobError(run.message, "Out of memory");
  } catch (const std::exception& e) {
    const std::string cause = e.what();
    throw JobError(run.message, cause == run.message ? "" : cause);
  }
}

}  // namespace

StringArray IndividualNamesOf(const DataLayout& layout, const TextGrid& data, int n,
                              const std::vector<std::string>& originalIds) {
  StringArray idTexts;
  if (layout.useId) {
    const int column = StrToInt(layout.idColumn);
    idTexts = NewArray<StringArray>(n);
    for (int i = 1; i <= n; ++i) idTexts[static_cast<size_t>(i)] = Trim(data.Cell(column, i));
  }
  return IndividualNames(n, originalIds, idTexts);
}

void RunJob(JobContext& context) {
  JobRun run(context);
  context.resultTable.reset();
  context.diagnostics.reset();
  context.diagnosticsFile.clear();
  context.resultFiles.clear();
  try {
    try {
      FirstPhase(run);
      ReadJobInputs(run);
      BuildCandidates(run);
      ReadReferencePedigree(run);
      Compute(run);
      ComputeResults(run);
      ReleaseSamplingMemory(run);
      Report(run);
      WriteResults(run);
    } catch (const EJobStopped& e) {
      throw EJobStopped(FinishStopped(run, e.what()));
    }
  } catch (...) {
    RethrowAsJobError(run);
  }
}

std::shared_ptr<const ResultTable> CountJobResults(JobContext& context) {
  JobRun run(context);
  run.keepInMemory = true;
  try {
    FirstPhase(run);
    ReadJobInputs(run);
    BuildCandidates(run);
    Compute(run);
    ComputeResults(run);
  } catch (...) {
    RethrowAsJobError(run);
  }
  return run.resultTable;
}

ListPart BuildJobLists(JobContext& context, int first, int last) {
  JobRun run(context);
  run.listsOnly = true;
  run.keepInMemory = true;
  ListPart part;
  try {
    run.jobName = Trim(run.job().jobName);
    CheckDataLayout(run);
    FillDemographicRecord(run);
    ReadThreadCount(run);
    run.threads = ThreadsForAddressSpace(run.threads > 0 ? run.threads : UsableCpuCount());
    if (first < 1 || last > run.n || first > last)
      run.Check("The offspring range " + IntToStr(first) + ".." + IntToStr(last) +
                " is not A..B with 1 <= A <= B <= " + IntToStr(run.n));
    run.first = first;
    run.last = last;
    ReadJobInputs(run);
    BuildCandidates(run);
  } catch (...) {
    RethrowAsJobError(run);
  }
  part.fingerprint = run.fingerprint;
  part.n = run.n;
  part.first = first;
  part.last = last;
  part.lists = std::move(run.lists);
  return part;
}

}  // namespace tav
