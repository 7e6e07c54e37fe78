/*
 * Turns the application's state into checked inputs for a simulation study of replicates, runs the
 * study or merges finished parts of it, and keeps the outcome as a calibration of the frequencies
 * that jobs report. RunStudy and the sampled-fraction estimate both gather their inputs through
 * ReadStudyInputs, so a refused setting stops them before a replicate starts. The last job's
 * result table serves as reference pedigree, as source of suggestions and as precondition for
 * mimicking the sampling, so that job has to come first. Suggestions write their values straight
 * into the state and return a line saying why.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/threads.h"
#include "data/frequencies.h"
#include "inputs/inputs.h"
#include "job/job.h"
#include "state/state.h"

namespace tav {

namespace {

int ReadCount(const std::string& text) {
  int32_t k = 0;
  if (!TryStrToInt(Trim(text), k) || k < 1)
    throw EInvalidInt("Study: the number of replicates '" + text + "' is not a positive integer");
  return k;
}

// "A..B" with 1 <= A <= B <= K; empty for 1..K.
std::pair<int, int> ReadRange(const std::string& text, int K) {
  // Empty text alone selects the whole range; text of blanks goes on to the search for ".." and is
  // refused.
  if (text.empty()) return {1, K};
  const size_t dots = text.find("..");
  int32_t a = 0, b = 0;
  // The npos test has to come first, since dots + 2 would wrap round to 1 without it. With K = 10,
  // "3..7" splits at position 1 into 3 and 7 and gives {3, 7}, while "7..3" and "3..11" are
  // refused.
  if (dots == std::string::npos || !TryStrToInt(text.substr(0, dots), a) || !TryStrToInt(text.substr(dots + 2), b) ||
      a < 1 || b > K || a > b)
    throw EInvalidInt("Study: the replicate range '" + text + "' is not A..B with 1 <= A <= B <= " + IntToStr(K));
  return {a, b};
}

double ReadRate(const std::string& name, const std::string& text) {
  const double rate = StrToFloat(text);
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too.
  if (!(rate >= 0 && rate <= 1)) throw EInvalidInt(name + " '" + text + "' is not a number from 0 to 1");
  return rate;
}

bool HasLink(const PedigreeType& pedigree) {
  // Records are numbered from 1, and a parent number above 0 is a known parent; one known parent
  // anywhere is enough.
  for (int i = 1; i <= Count(pedigree); ++i)
    if (pedigree[i].parent1 > 0 || pedigree[i].parent2 > 0) return true;
  return false;
}

// The table's pedigree columns, else the pedigree the last job assigned. A
// reference without any parent would score every replicate against founders
// only, so it is refused.
PedigreeType ReferencePedigree(const AppState& state) {
  // Ticked pedigree columns take precedence without falling back: if they hold no parent the study
  // is refused, even when the last job assigned some.
  if (state.layout.usePedigree) {
    PedigreeType columns = ReadPedigreeColumns(state.data, state.layout);
    if (!HasLink(columns))
      throw EInvalidInt(
          "Study: the reference pedigree holds no parent: every dam and sire in the Data Table's pedigree columns "
          "is unknown; untick Pedigree so the assigned pedigree of the last job is the reference, or fill the "
          "columns");
    return columns;
  }
  const ResultTable* last = state.results.get();
  if (!last || static_cast<int>(last->rows.size()) != state.data.RowCount())
    throw EInvalidInt(
        "Study: no reference pedigree: tick the pedigree columns of the Data Table, or run a job with "
        "result tables on this table first (its assigned pedigree is then the reference)");
  // Row 0 of the result table holds no record, so a table of 5 rows yields a reference for records
  // 1..4.
  PedigreeType reference = NewArray<PedigreeType>(static_cast<int>(last->rows.size()) - 1);
  for (size_t i = 1; i < last->rows.size(); ++i) reference[i] = last->rows[i].assigned;
  if (!HasLink(reference))
    throw EInvalidInt(
        "Study: the reference pedigree holds no parent: the last job assigned no parent to any individual, so "
        "there is nothing to compare the replicates with");
  return reference;
}

// The registry's job lines, and the soft age prior's line when it is on (so
// that studies and calibrations of the designed settings keep their lines).
std::vector<std::string> JobFingerprintLines(const AppState& state) {
  // ReadStudyInputs and CalibratedFrequency both take their lines from here. The second compares
  // keys built from them, so a setting that changes assignments must be added in this one place,
  // or a stored calibration would still match after it changes.
  std::vector<std::string> lines = FingerprintLines(state, "job");
  if (state.job.agePrior) lines.push_back("job.agePrior=true");
  if (state.job.marginalMissingParents) lines.push_back("job.marginalMissingParents=true");
  if (state.job.excludeRelatives) lines.push_back("job.excludeRelatives=true");
  return lines;
}

// Empty: 0 (the designed study); else a fraction in (0, 1].
double ReadSampledFraction(const std::string& text) {
  const std::string t = Trim(text);
  // Zero is reserved for "no mimicry" and comes from blank text; a typed 0 fails the test below
  // and is refused.
  if (t.empty()) return 0;
  double f = 0;
  if (!TryStrToFloat(t, f) || !(f > 0 && f <= 1))
    throw EInvalidInt("Study: the sampled fraction of parents '" + text + "' is not a number above 0 and at most 1");
  return f;
}

// The last job's result table when it was run on this table, else null.
const ResultTable* LastJobOnTable(const AppState& state) {
  const ResultTable* last = state.results.get();
  return last && static_cast<int>(last->rows.size()) == state.data.RowCount() ? last : nullptr;
}

// The table's raw genotypes (an imported panel's as its store holds them)
// and the code of a missing allele in them: a panel's 0, else the table's.
dna_type RawGenotypes(const AppState& state, int32_t& missingCode) {
  missingCode = state.panel ? 0 : StrToInt(state.layout.missingAlleleCode);
  return state.panel ? PanelGenotypes(state.panel) : ReadGenotypes(state.data, state.layout);
}

// Per locus 1..L the share of records with a missing allele, by the missing
// code; zeros when the table has no missing code.
RealArray MissingRates(const AppState& state) {
  if (!state.layout.useMissingAlleleCode) return RealArray(1, 0.0);
  int32_t code = 0;
  const dna_type raw = RawGenotypes(state, code);
  RealArray rates(static_cast<size_t>(raw.loci) + 1, 0.0);
  // Without records there is nothing to divide by, so the rates stay 0.
  if (raw.individuals < 1) return rates;
  const std::vector<LocusGenotypeCounts> counts = CountLocusGenotypes(raw, code, 0);
  // A locus typed in 190 of 200 records gets a rate of 1 - 190/200 = 0.05.
  for (int l = 1; l <= raw.loci; ++l)
    rates[static_cast<size_t>(l)] = 1.0 - static_cast<double>(counts[static_cast<size_t>(l)].typed) / raw.individuals;
  return rates;
}

void ReadSamplingMimicry(const AppState& state, StudyInputs& in) {
  in.sampledFraction = ReadSampledFraction(state.sampledFraction);
  // In the designed study the ages, sexes and missing rates stay as they were in the inputs; they
  // are read just for a study that mimics the sampling.
  if (in.sampledFraction <= 0) return;
  // Needed even when the reference pedigree comes from the table's columns, a case in which
  // ReferencePedigree does not ask for a job.
  if (!LastJobOnTable(state))
    throw EInvalidInt("Study: a study that mimics the sampling (sampled fraction of parents " +
                      Trim(state.sampledFraction) +
                      ") needs a job run first: run one with \"Result tables by ID\" on this table, then the study");
  in.ages = state.layout.useAge ? ReadAges(state.data, state.layout) : IntegerArray();
  in.sexes = state.layout.useSex ? ReadSexes(state.data, state.layout) : IntegerArray();
  in.missingRates = MissingRates(state);
}

}  // namespace

// Switches the setting on as a side effect when at least one genotype is untyped. In the other
// cases, including a setting that is already on, it returns nothing and leaves the state alone.
std::optional<std::string> SuggestMarginalMissingParents(AppState& state) {
  if (!state.layout.useGenotypes || !state.layout.useMissingAlleleCode || state.job.marginalMissingParents)
    return std::nullopt;
  int32_t code = 0;
  // RawGenotypes converts the same text with StrToInt, so it is tried here first: an unreadable
  // code means no suggestion instead of an error. A panel has its own code and skips the test.
  if (!state.panel && !TryStrToInt(Trim(state.layout.missingAlleleCode), code)) return std::nullopt;
  const dna_type raw = RawGenotypes(state, code);
  const IntegerArray typed = TypedLociOfIndividuals(raw, code);
  int64_t untyped = 0;
  for (int i = 1; i <= raw.individuals; ++i) untyped += raw.loci - typed[static_cast<size_t>(i)];
  // Widened before multiplying, because 50,000 loci by 100,000 individuals is 5,000,000,000,
  // beyond 32 bits.
  const int64_t genotypes = static_cast<int64_t>(raw.loci) * raw.individuals;
  // This also covers a table without genotypes, where both counts are 0, so the division below
  // never has a zero divisor.
  if (untyped == 0) return std::nullopt;
  state.job.marginalMissingParents = true;
  // Rounds to one decimal of a percent: 37 untyped of 2000 gives 18.5, rounded to 19, hence 1.9.
  // The message shows at least 0.1, so a tiny share does not read as 0.
  const double percent = std::round(1000.0 * static_cast<double>(untyped) / static_cast<double>(genotypes)) / 10.0;
  return "Suggested untyped parents from frequencies: on (" + FloatToStr(std::max(percent, 0.1)) +
         " % of the genotypes untyped; the mean of a candidate's typed loci would favour untyped candidates)";
}

namespace {

// Assigned parents of a result table, and its parent slots (two a record).
std::pair<int64_t, int64_t> FilledSlots(const ResultTable& table) {
  // Each comparison adds 0 or 1, so a record contributes up to two links; four records make eight
  // slots.
  int64_t links = 0;
  for (size_t i = 1; i < table.rows.size(); ++i)
    links += (table.rows[i].assigned.parent1 > 0) + (table.rows[i].assigned.parent2 > 0);
  return {links, 2 * (static_cast<int64_t>(table.rows.size()) - 1)};
}

double FilledShare(int64_t links, int64_t slots) {
  // Rounds to three decimals: 137 of 400 gives 0.343. The floor of 0.001 keeps a share such as 1
  // of 5000 from becoming 0, which ReadSampledFraction would refuse. Callers make sure beforehand
  // that there is at least one record, so slots is not 0.
  return std::max(std::round(1000.0 * static_cast<double>(links) / static_cast<double>(slots)) / 1000.0, 0.001);
}

}  // namespace

// Looks for the fraction at which simulated replicates are assigned about as many links as the
// last job assigned. The starting fraction passes through state.sampledFraction because
// ReadStudyInputs reads it from there; on success the field holds the estimate, on failure its
// former text.
std::string EstimateSampledFractionOfParents(AppState& state, FrontEnd& frontEnd, const std::string& pilotsText) {
  if (state.jobRunning) throw EInvalidInt("A job is running");
  // Blank text means 8 pilot replicates; other text must be a positive integer.
  const int pilots = Trim(pilotsText).empty() ? 8 : ReadCount(pilotsText);
  const ResultTable* last = LastJobOnTable(state);
  if (!last || last->rows.size() < 2)
    throw EInvalidInt(
        "Estimate sampled fraction: run a job with \"Result tables by ID\" on this table first: the replicates are "
        "made to match the links it assigned");
  const auto [links, slots] = FilledSlots(*last);
  if (links == 0)
    throw EInvalidInt("Estimate sampled fraction: the last job assigned no parent, so no fraction matches it");
  const double upper = FilledShare(links, slots);
  const std::string before = state.sampledFraction;
  // Puts the former text back on an exit by exception, whether from refused inputs or from the
  // pilots, unless done has been set.
  struct Restore {
    std::string& field;
    std::string value;
    bool done = false;
    ~Restore() {
      if (!done) field = value;
    }
  } restore{state.sampledFraction, before};
  state.sampledFraction = FloatToStr(upper);
  // The blank range makes ReadRange choose all pilots, 1 to their number. The fraction set just
  // above is over 0, so the sampling data are read as well.
  const StudyInputs in = ReadStudyInputs(state, StudyRequest{IntToStr(pilots), "", ""});
  state.jobRunning = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{state.jobRunning};
  const SampledFractionEstimate e = EstimateSampledFraction(in, links, upper, pilots, [&](int done, int total) {
    const ProgressReport report{kStudyStage, static_cast<double>(done) / total, true};
    frontEnd.ShowProgress(report);
    StopAtRequest(state, report);
  });
  state.sampledFraction = FloatToStr(e.fraction);
  // Set after the assignment, so that an exception while the estimate is being stored still
  // restores the old text.
  restore.done = true;
  const std::string studies = e.steps.size() == 1 ? " pilot study of " : " pilot studies of ";
  return "Estimated sampled fraction of parents: " + state.sampledFraction +
         " (replicates at that fraction are assigned " + FloatToStr(std::round(e.assigned)) +
         " links on average, the last job " + IntToStr(links) + "; " + IntToStr(static_cast<int>(e.steps.size())) +
         studies + IntToStr(pilots) + " replicates from the filled share " + FloatToStr(upper) + ")";
}

// The quick counterpart of the estimate: it runs no replicates and takes the filled share itself,
// the value from which the estimate starts. It replaces whatever fraction the state held.
std::optional<std::string> SuggestSampledFraction(AppState& state) {
  const ResultTable* last = LastJobOnTable(state);
  if (!last || last->rows.size() < 2) return std::nullopt;
  const auto [links, slots] = FilledSlots(*last);
  if (links == 0) return std::nullopt;
  state.sampledFraction = FloatToStr(FilledShare(links, slots));
  return "Suggested sampled fraction of parents: " + state.sampledFraction + " (" + IntToStr(links) + " of " +
         IntToStr(slots) + " parent slots filled in the last job's assigned pedigree)";
}

StudyInputs ReadStudyInputs(const AppState& state, const StudyRequest& request) {
  StudyInputs in;
  in.replicates = ReadCount(request.replicates);
  // The range is checked against the number of replicates, so that number has to be read first.
  std::tie(in.first, in.last) = ReadRange(request.range, in.replicates);
  in.job = state.job;
  in.layout = state.layout;
  in.data = state.data;
  in.simulation = state.simulation;
  in.jobLines = JobFingerprintLines(state);
  in.simulationLines = FingerprintLines(state, "simulation");
  in.frequencyTable = state.frequencies;
  in.frequencyLayout = state.frequencyLayout;
  in.seed = state.seed.empty() ? 0u : ReadSeed(state.seed);
  if (!ParseThreadsSetting(state.job.threads, in.threads)) throw EInvalidInt(kThreadsSettingMessage);
  in.reference = ReferencePedigree(state);
  if (state.frequencyLayout.format == FrequencyTableFormat::None)
    throw EInvalidInt(
        "Study: no allele frequencies: open or add an Allele Frequency Table (or Estimate Frequencies from the data "
        "table) and select its format");
  ReadFrequencyTable(state.frequencies, state.frequencyLayout, in.frequencies, in.labels);
  ReadSamplingMimicry(state, in);
  // Comes last because it judges the inputs as a whole, once each part above has been filled in.
  CheckStudyInputs(in);
  return in;
}

namespace {

std::string Fraction(int64_t a, int64_t b) {
  // A zero denominator prints "-", for example the precision of a study in which no link was
  // assigned.
  return b ? FloatToStr(static_cast<double>(a) / static_cast<double>(b)) : "-";
}

// Adds up the counts over the replicates before dividing, so larger replicates weigh more. With 1
// of 2 and 9 of 10 exactly right, the share is 10/12, not the mean 0.7 of the two shares.
std::string Summary(const std::string& what, const std::vector<ReplicateScore>& scores) {
  int64_t n = 0, right = 0, truth = 0, assigned = 0, correct = 0;
  for (const ReplicateScore& s : scores) {
    n += s.individuals;
    right += s.exactlyRight;
    truth += s.trueLinks;
    assigned += s.assignedLinks;
    correct += s.correctLinks;
  }
  return what + ": exactly right parent sets " + Fraction(right, n) + " of " + IntToStr(n) + ", parent-link recall " +
         Fraction(correct, truth) + ", precision " + Fraction(correct, assigned);
}

void NoteWritten(AppState& state, const std::vector<std::string>& written) {
  for (const std::string& path : written) state.wroteFiles.push_back(FullPath(path));
}

// The data table's genotype columns, else the allele frequency table's loci.
int LociForSuggestion(const AppState& state) {
  const DataLayout& layout = state.layout;
  long long loci = 0;
  // Ticked genotype columns decide alone: if they give no locus, the error follows even when a
  // frequency table is open.
  if (layout.useGenotypes) {
    loci = GenotypeLoci(StrToInt(layout.firstGenotypeColumn), StrToInt(layout.lastGenotypeColumn));
  } else if (state.frequencyLayout.format != FrequencyTableFormat::None) {
    RealMatrix frequencies;
    IntegerMatrix labels;
    ReadFrequencyTable(state.frequencies, state.frequencyLayout, frequencies, labels);
    loci = Count(frequencies);
  }
  if (loci < 1)
    throw EInvalidInt(
        "Suggest needs the number of loci: tick Genetic Data in the Data Table or open an Allele Frequency Table");
  // Caps the count at the largest int, since a plain cast of a larger value would not keep it.
  return static_cast<int>(std::min<long long>(loci, std::numeric_limits<int>::max()));
}

// Replaces the previous calibration. The key is stored with the points so that CalibratedFrequency
// can tell whether they belong to the current settings and data.
void KeepCalibration(AppState& state, const StudyResult& study) {
  state.lastStudy =
      AppState::StudyCalibration{CalibrationKey(study.fingerprint), IsotonicCalibration(study.scores), study.scores};
}

}  // namespace

void ApplySeed(AppState& state) {
  if (!state.seedPending || state.seed.empty()) return;
  state.generator.seed = ReadSeed(state.seed);
}

std::string SuggestErrorTolerance(AppState& state) {
  const int loci = LociForSuggestion(state);
  // Both rates are read and checked before the state is touched, so a bad rate leaves the three
  // limits as they were. For 100 loci, dropout 0.01 and miscall 0.005, the formula in the message
  // gives 100 x (0.01 + 0.01) = 2 expected errors.
  const double dropout = ReadRate("Dropout rate", state.job.dropoutRate);
  const double miscall = ReadRate("Miscall rate", state.job.miscallRate);
  const ToleranceSuggestion s = SuggestTolerance(loci, dropout, miscall);
  state.job.maxDropout = IntToStr(s.maxDropout);
  state.job.maxMiscall = IntToStr(s.maxMiscall);
  state.job.maxCombined = IntToStr(s.maxCombined);
  return "Suggested error tolerance: max dropout " + IntToStr(s.maxDropout) + ", max miscall " +
         IntToStr(s.maxMiscall) + ", max combined " + IntToStr(s.maxCombined) + " (" + IntToStr(loci) +
         " loci x (dropout " + state.job.dropoutRate + " + 2 x miscall " + state.job.miscallRate +
         ") = " + FloatToStr(s.lambda) +
         " expected errors per individual; the 95th and 99th percentiles of a Poisson count with that mean)";
}

std::vector<std::string> SuggestSettings(AppState& state) {
  std::vector<std::string> lines{SuggestErrorTolerance(state)};
  // A braced list is evaluated from left to right, so the suggestions change the state in the
  // order written. Those with nothing to suggest add no line. An error in the tolerance suggestion
  // above ends the call before these run.
  for (const std::optional<std::string>& line : {SuggestSampledFraction(state), SuggestMarginalMissingParents(state),
                                                 SuggestExcludeRelatives(state), SuggestAgeWindow(state)})
    if (line) lines.push_back(*line);
  return lines;
}

StudyOutcome RunStudy(AppState& state, FrontEnd& frontEnd, const StudyRequest& request) {
  if (state.jobRunning) throw EInvalidInt("A job is running");
  const StudyInputs in = ReadStudyInputs(state, request);
  // Raised after the inputs are read, so refused inputs leave the flag down; the guard below
  // lowers it on return and on exception alike.
  state.jobRunning = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{state.jobRunning};
  StudyOutcome outcome;
  outcome.study.fingerprint = StudyFingerprint(in);
  outcome.study.replicates = in.replicates;
  const std::string completion = state.completion;  // the field keeps its value after the study
  // Restores the completion text also when the study ends by an exception, since the progress
  // callback overwrites it.
  struct Restore {
    std::string& field;
    std::string value;
    ~Restore() { field = value; }
  } restore{state.completion, completion};
  outcome.study.scores = RunStudyReplicates(in, [&state, &frontEnd](int done, int total) {
    // The cast avoids integer division: 3 of 12 replicates report 0.25 instead of 0.
    const ProgressReport report{kStudyStage, static_cast<double>(done) / total, true};
    state.completion = StageText(report);
    frontEnd.ShowProgress(report);
    StopAtRequest(state, report);  // no further replicate starts; nothing is written
  });
  // Kept before the folder is written, so the calibration of a finished study survives a failed
  // write.
  KeepCalibration(state, outcome.study);
  // Without a folder nothing is written, and the result lives on in the outcome and the kept
  // calibration.
  if (!request.folder.empty()) outcome.written = WriteStudyFolder(request.folder, outcome.study);
  NoteWritten(state, outcome.written);
  outcome.summary =
      Summary("Study of replicates " + IntToStr(in.first) + ".." + IntToStr(in.last) + " of " + IntToStr(in.replicates),
              outcome.study.scores);
  if (in.sampledFraction > 0)
    outcome.summary += " (mimicking a sampled fraction of parents of " + FloatToStr(in.sampledFraction) + ")";
  return outcome;
}

// Reads all the parts before merging, so an unreadable one stops the merge before the output
// folder is written. Unlike in RunStudy, the calibration is replaced after the write, so a failure
// there leaves the previous one in place.
StudyOutcome MergeStudyFolders(AppState& state, const std::string& out, const std::vector<std::string>& parts) {
  std::vector<StudyResult> studies;
  for (const std::string& folder : parts) studies.push_back(ReadStudyFolder(folder));
  StudyOutcome outcome;
  outcome.study = MergeStudies(studies);
  outcome.written = WriteStudyFolder(out, outcome.study);
  NoteWritten(state, outcome.written);
  KeepCalibration(state, outcome.study);
  outcome.summary =
      Summary("Merged study of " + IntToStr(outcome.study.replicates) + " replicates", outcome.study.scores);
  return outcome;
}

void AddCalibratedColumn(const AppState& state, JobContext& context) {
  // The 1.0 is a probe whose result is discarded; what counts is whether a calibration matches the
  // current settings and data. If none does, the column is not added.
  if (!CalibratedFrequency(state, 1.0)) return;
  const std::vector<CalibrationPoint> points = state.lastStudy->points;
  // The points are captured by value, so a later study cannot change this column's calibration.
  // The context is captured by reference, because the result table is looked up when a cell is
  // asked for, and it must therefore outlive the column. Until there is a table, the cell is
  // empty.
  context.extraColumns.push_back({"calibrated probability", [&context, points](int record) {
                                    const ResultTable* table = context.resultTable.get();
                                    if (!table) return std::string();
                                    const double reported = table->rows[static_cast<size_t>(record)].pairFrequency;
                                    return FloatToStr(CalibratedProbability(points, reported));
                                  }});
}

// Rebuilds the key from the present settings, layout and data at each call, so a calibration stops
// applying once they no longer give the key of its study, and applies again when they do.
std::optional<double> CalibratedFrequency(const AppState& state, double reported) {
  if (!state.lastStudy || state.lastStudy->points.empty() ||
      state.lastStudy->key != JobCalibrationKey(JobFingerprintLines(state), state.layout, state.data))
    return std::nullopt;
  return CalibratedProbability(state.lastStudy->points, reported);
}

}  // namespace tav
