// Pedigree statistics, the trace that buffers them, the statistics files and
// the independent posterior sampler.
//
// Every pedigree a job produces (the single estimate, each sample of a
// sampler, the optimal estimate of a chain) goes through
//     RecordSampleStatistics(trace, pedigree, demographic, score);
// which buffers it; its offspring lists (BuildFlatOffspring) are built
// from the buffered pedigree when the files are written. The recording step flushes the buffer to the files itself when
// it is full; the job writes what is left with WriteStatisticsFiles after the sampler.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/arrays.h"
#include "core/generator.h"
#include "core/memo.h"
#include "core/options.h"
#include "core/progress.h"
#include "core/records.h"

namespace tav {

// Statistics recorded but not yet written, in flat arrays that keep their
// capacity from flush to flush. An array of length 1 is empty. The offspring,
// descendant and offspring-list statistics of a sample all follow from its
// pedigree: they are counted from the buffered pedigrees as the files are
// written, so the buffer holds n pairs per sample for any of them.
struct StatisticsType {
  int32_t samples = 0;                   // samples buffered
  IntegerArray distances{0};             // per sample: distance to the reference pedigree
  PedigreeType pedigrees{ParentPair{}};  // n pairs per sample, back to back
  RealArray scores{0.0};                 // per sample: the score passed in
};

// The offspring lists of individuals 0..n laid out flat: the offspring of x
// are children[start[x] .. start[x + 1]), ascending, each once.
struct FlatOffspring {
  std::vector<int32_t> start;                                           // n + 2 offsets
  std::vector<int32_t> children;                                        // every offspring link
  size_t Rows() const { return start.empty() ? 0 : start.size() - 1; }  // n + 1
  std::span<const int32_t> Of(size_t x) const {
    return {children.data() + start[x], static_cast<size_t>(start[x + 1] - start[x])};
  }
};

class StatisticsWriter;
struct FlushScratch;

// One per job: the recording state and what the statistics need.
struct TraceObj {
  int32_t recordedCount = 0;  // samples recorded so far; never reset by a flush
  int32_t bufferSize = 100;   // flush threshold; <= 0 leaves all writing to the end
  int threads = 1;            // for the statistics a flush counts (as ThreadCount); never changes a file
  std::string jobName;        // prefix of every statistics file name
  int32_t sampleCount = 0;    // samples the job writes (the summary reads this many)
  int32_t totalBlocks = 0;    // MCMC: total transitions in thousands
  int32_t burnInBlocks = 0;   // MCMC: burn-in transitions in thousands
  double spareValue = 0;
  PedigreeType referencePedigree;  // the data table's pedigree columns, as given
  StatisticFlags statistics;
  StatisticsType buffer;
  bool outputAll = true;
  IntegerArray outputList{0};  // record numbers of the listed individuals, in order
  RealArray spareReals1{0.0};
  IntegerArray spareIntegers1{0};
  RealArray spareReals2{0.0};
  IntegerArray spareIntegers2{0};
  // Called after each statistics file has been closed by a flush (the job puts
  // the current directory into its field); may be empty.
  std::function<void()> filesWritten;
  // Sees every recorded pedigree (entries 1..n) before it is buffered; may be
  // empty. The job counts parent pairs for its result tables here.
  std::function<void(const PedigreeType&)> sampleRecorded;
  // When set and the buffer keeps the pedigrees (BuffersPedigrees), sees
  // every recorded pedigree (entries[1..n] of its buffered form) in place of
  // sampleRecorded, as its flush is written: on the writer thread with
  // writeBehind, in recording order. Every sample recorded has been seen
  // once WriteStatisticsFiles has returned.
  std::function<void(const ParentPair* entries, int n)> sampleCounted;
  // Updated (with its stage's last fraction) at each recording and while a
  // flush writes; may be null.
  ProgressMeter* meter = nullptr;
  // When set, a recorded pedigree that makes an individual its own ancestor
  // is recorded with its cycles broken (BreakPedigreeCycles over these lists,
  // weights adjustedLogLik when cycleWeightsAdjusted, else logLik); the score
  // follows the switches when cycleScoreIsWeights. Pedigrees without a cycle
  // are recorded as they are.
  const LikListList* cycleLists = nullptr;
  bool cycleWeightsAdjusted = false;
  bool cycleScoreIsWeights = false;
  // With threads >= 2, a flush during recording hands the buffer to a writer
  // thread (started by the first such flush) and recording goes on while it
  // writes the files, flush after flush in recording order, on threads - 1
  // threads: the files get the same bytes as from flushes on the recording
  // thread. A failure of a handed flush is thrown from a later flush or from
  // WriteStatisticsFiles, the flushes handed after it left unwritten.
  bool writeBehind = false;
  std::shared_ptr<StatisticsWriter> writer;
  std::shared_ptr<FlushScratch> flushScratch;  // reused by the flushes on the recording thread
};

// ---- offspring lists and counts ---------------------------------------------
// Adds every individual i to the lists of its parents > 0, in ascending i,
// each once. offspring must hold an empty list (length 1) for every parent.
void BuildInversePedigree(const PedigreeType& pedigree, InversePedigreeType& offspring);
// The same for the n entries entries[1..n] of a longer array.
void BuildInversePedigree(const ParentPair* entries, int n, InversePedigreeType& offspring);
// The offspring lists of entries[1..n] laid out flat, as BuildInversePedigree
// makes them: a few allocations for the whole pedigree instead of one per
// individual; the arrays keep their capacity from pedigree to pedigree.
void BuildFlatOffspring(const ParentPair* entries, int n, FlatOffspring& offspring);
// counts[j] := number of descendants of listed[j] (itself excluded, also on a
// cyclic pedigree), j = 1..High(listed); the walks of a count of everyone on
// up to `threads` threads (the same counts for any number).
void CountDescendants(const FlatOffspring& offspring, const IntegerArray& listed, IntegerArray& counts,
                      int threads = 1);
// 0..2: the larger of the parents of (a, b) missing from (c, d) and vice versa.
int ParentMismatch(int a, int b, int c, int d);
// Sum of ParentMismatch over individuals 1..High(sampled).
int PedigreeDistance(const PedigreeType& sampled, const PedigreeType& reference);

// ---- cycles of parent links -----------------------------------------------------
// One parent pair an individual could take, with its weight (log2, higher better).
struct PairOption {
  ParentPair pair;
  double weight = 0;
};
// Fills the options of individual i (1..n), clearing what was there.
using PairOptionSource = std::function<void(int32_t i, std::vector<PairOption>& options)>;
// Per record 1..n: 0 unless it is on a cycle of parent links (its own
// ancestor), else the number (1..) of its strongly connected component.
IntegerArray CycleComponents(const PedigreeType& pedigree);
// Makes the pedigree acyclic: round by round, in every component that still
// holds a cycle, the member whose best option with no parent among its own
// descendants loses least weight against its current pair (ties: the lower
// record) takes that option (the founder pair (0, 0) when none is left).
// Returns the summed change of weight (<= 0); 0 and no change without cycles.
double BreakPedigreeCycles(PedigreeType& pedigree, const PairOptionSource& optionsOf);
// The entries of the candidate lists as options (adjustedLogLik or logLik).
PairOptionSource ListOptions(const LikListList& lists, bool byAdjusted);
// No record has a known age (every age negative), as after a Genepop import:
// then any individual may be a parent of any other, either way round.
bool AllAgesUnknown(const DemographicObj& demographic);

// ---- recording and files ------------------------------------------------------
// The file codes of the selected statistics, in the order FIT, DES, OFF, PAR,
// DIS, COM, SCO; entry 0 unused.
StringArray StatisticCodes(const StatisticFlags& statistics);
// Records one pedigree (n + 1 entries) and its score in the trace's buffer
// (the offspring statistics are counted from it as the files are written); when bufferSize > 0 and recordedCount >=
// bufferSize it appends the buffer to the files (WriteStatisticsFiles) and empties it. Throws EInOutError from the
// flush.
void RecordSampleStatistics(TraceObj& trace, const PedigreeType& pedigree, const DemographicObj& demographic,
                            double score);
// Appends the buffered statistics to jobName + "_FIT.txt", "_DES.txt",
// "_DIS.txt", "_COM.txt", "_SCO.txt", "_OFF.txt" (selected ones, this order),
// individuals written by their ids; does nothing when recordedCount <= 0.
// Waits first until the writer thread has written every flush handed to it.
// Leaves the buffer as it is. Throws EInOutError naming the file.
void WriteStatisticsFiles(const TraceObj& trace, const DemographicObj& demographic);
// True when the buffer keeps the pedigrees: for the complete pedigree and for
// the statistics counted from it.
inline bool BuffersPedigrees(const StatisticFlags& s) {
  return s.completePedigree || s.fitness || s.descendants || s.offspring;
}
// Empties the buffer's arrays and the four spare arrays;
// their capacity stays.
void EmptyStatisticsBuffer(TraceObj& trace);
// Bytes the buffer holds for `samples` samples of n individuals: per sample
// the selected distance and score, and the n parent pairs when it keeps the
// pedigrees (BuffersPedigrees).
int64_t StatisticsBufferBytes(const TraceObj& trace, int n, int samples);
// Sizes the buffer once for the samples held between flushes (the whole
// sample when bufferSize <= 0), so that recording allocates nothing more.
void ReserveStatisticsBuffer(TraceObj& trace, int n);

// ---- independent posterior sampler -------------------------------------------
// Index 1..m drawn with probability 2^w[i] / sum 2^w[j], by scanning the
// cumulative probabilities; powers are taken relative to the largest weight.
// Takes exactly one draw.
int SampleByLog2Weight(const RealArray& weights, UniformGenerator& generator);
// Draws trace.sampleCount pedigrees, every individual's entry independently
// from logLik (adjustedLogLik when edgeCode), n draws per sample in record
// order, and records each with its summed log-weight as score. Progress texts
// "0%", "1%".. about once per 1% and "100%" go to progress (may be empty).
// Each draw gives the index SampleByLog2Weight gives for the same draw: a
// binary search in the leading cumulative weights of its list, computed once
// per list, or the scan's sums continued on the spot in the rare draw beyond
// them.
void SampleIndependentPosterior(const LikListList& lists, TraceObj& trace, bool edgeCode,
                                const DemographicObj& demographic, UniformGenerator& generator,
                                const ProgressCallback& progress);

}  // namespace tav
