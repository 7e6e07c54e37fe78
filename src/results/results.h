// Results by ID: the per-individual pedigree table computed from a job's
// samples, its files (pedigree and assignment CSV, the Graphviz diagram), the
// sibling groups as CSV, and the quoting rules of every table.
//
// A job counts the parent pairs of each recorded sample in a PairTally, then
// ComputeResultTable turns the counts, the candidate lists and the genotypes
// into one IndividualResult per individual. Individuals are record numbers
// 1..n inside; every file names them by IndividualNames. Tables are UTF-8,
// comma-separated, quoted as RFC 4180 requires, lines ending in CR LF, one
// header row; an absent value is an empty cell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"

namespace tav {

// ---- counting the samples -------------------------------------------------
// One distinct parent pair of an individual (record numbers as the sampled
// pedigree holds them: (u, v) with u < v, (u, 0) or (0, 0)) and its count.
struct PairCount {
  ParentPair pair;
  int32_t count = 0;
};

// The distinct parent pairs of every individual over the recorded samples, in
// order of first occurrence, with their counts; memory grows with the
// distinct pairs, not with the samples.
class PairTally {
 public:
  explicit PairTally(int n = 0);
  // Counts one pedigree (entries 1..n); a pair (a, b) and (b, a) count as one.
  void Add(const PedigreeType& pedigree);
  int Individuals() const { return n_; }
  int Samples() const { return samples_; }
  // The pairs of individual i (1..n), in order of first occurrence.
  std::vector<PairCount> Pairs(int i) const;

 private:
  int n_ = 0;
  int samples_ = 0;
  // The first pair of each individual side by side (most samples repeat it),
  // the others apart.
  std::vector<PairCount> first_;
  std::vector<std::vector<PairCount>> others_;
};

// ---- the pedigree table ---------------------------------------------------
// One row of the pedigree table. Parents are record numbers, 0 for none, in
// the table's stated order: with sexes, slot 1 the dam (sex 1) and slot 2 the
// sire (sex 2), a parent of unknown sex in the free slot, slot 1 first;
// without sexes, the lower record number first and a single parent in slot 1.
struct IndividualResult {
  ParentPair assigned;  // the most frequent pair (ties: first seen)
  int32_t assignedCount = 0;
  double pairFrequency = 0;  // assignedCount / samples
  double frequency1 = 0;     // share of samples with parent 1 among the two parents (0 when none)
  double frequency2 = 0;
  bool hasSecond = false;  // a second distinct pair was seen
  ParentPair second;       // the next most frequent pair (ties: first seen)
  double secondFrequency = 0;
  int32_t mismatches1 = -1;  // loci where parent 1 shares no allele with the individual; -1: no parent
  int32_t mismatches2 = -1;
  int32_t pairMismatches = -1;  // loci the two parents cannot explain; -1 unless both are present
  double lod = 0;               // log10 likelihood ratio of the assigned entry against no parent
  bool hasLod = false;          // the assigned pair is one of the individual's candidate entries
  bool ownAncestor = false;     // the assigned pedigree makes the individual its own ancestor
  bool directionKnown = true;   // the data tell which of the linked individuals is the offspring
  bool hasOptimal = false;      // a chain recorded its optimal estimate
  ParentPair optimal;
};

struct ResultTable {
  std::string jobName;      // the trimmed job name: prefix of its files
  bool hasOptimal = false;  // some row holds a chain's optimal pair
  bool scores = false;      // the job wrote its scores (JOBNAME_SCO.txt)
  bool chain = false;       // the samples came from the Metropolis chain
  int32_t totalBlocks = 0;  // chain: total and burn-in transitions in thousands
  int32_t burnInBlocks = 0;
  int32_t chainSamples = 0;                   // chain: samples recorded, the optimal estimate not counted
  int samples = 0;                            // samples counted
  bool bySex = false;                         // parent slots are dam and sire
  bool directionColumn = false;               // no known age: the table shows "direction known"
  StringArray names;                          // 1..n
  IntegerArray ages;                          // 1..n, negative = unknown
  std::vector<IndividualResult> rows;         // 1..n
  std::vector<std::vector<PairCount>> pairs;  // 1..n, as counted, order of first occurrence
  IntegerArray locusMismatches;               // 1..L: individuals whose assigned pair mismatches there
  // Columns added after the table's own (AddExtraColumns), as text: a header
  // and the cells of records 1..n each.
  StringArray extraHeaders;
  std::vector<StringArray> extraCells;
};

// What ComputeResultTable reads; every reference must outlive the call.
struct ResultInputs {
  const PairTally& tally;
  const LikListList& lists;   // the job's candidate lists, 1..n
  const dna_type& genotypes;  // recoded allele indices, 0 = missing
  const DemographicObj& demographic;
  bool useSex = false;                    // the job used sex data
  StringArray names;                      // 1..n, from IndividualNames
  const PedigreeType* optimal = nullptr;  // the chain's optimal estimate, when recorded
};

// The name of every individual 1..n: originalIds[i] when that is given and not
// empty, else idTexts[i] (the ID column's cell as the user typed it, trimmed)
// when that is not empty, else the record number.
StringArray IndividualNames(int n, const std::vector<std::string>& originalIds, const StringArray& idTexts);

// The rows of every individual 1..n. Requires tally.Samples() >= 1. When no
// age is known, the assigned pedigree holds no cycle (where the most
// frequent pairs would make someone its own ancestor, BreakPedigreeCycles
// picks by the counts), directionColumn is set, and a row's directionKnown is false
// for a single assigned parent whose age or the individual's is unknown (a
// parent-offspring pair reads alike both ways; a trio shows its offspring).
ResultTable ComputeResultTable(const ResultInputs& in);

// The records that the pedigree makes their own ancestors (flags 1..n):
// those on a cycle of parent links.
BooleanArray OwnAncestors(const PedigreeType& pedigree);

// Loci (1..L) at which a parent with genotype row p cannot have given the
// individual with row o an allele, and at which the pair (p, q) cannot explain
// it; an allele index 0 (missing) matches anything.
bool ParentMismatchAtLocus(const IntegerArray& o, const IntegerArray& p, int locus);
bool PairMismatchAtLocus(const IntegerArray& o, const IntegerArray& p, const IntegerArray& q, int locus);

// ---- error rates from the data ---------------------------------------------------
// An assignment counts as confident at this pair frequency and LOD or more.
constexpr double kConfidentFrequency = 0.9;
constexpr double kConfidentLod = 3;
// Fewer confident assignments than this give no estimate.
constexpr int kConfidentNeeded = 30;
struct LocusErrorRates {
  int64_t pairs = 0, trios = 0;        // comparisons of typed genotypes
  int64_t dropouts = 0, miscalls = 0;  // mismatches of each kind
  double dropoutRate = 0, miscallRate = 0;
};
struct ErrorRateTable {
  int confident = 0;                        // confident assignments used
  std::vector<LocusErrorRates> loci;        // 1..L
  double dropoutRate = 0, miscallRate = 0;  // over all loci
};
// The rates per locus and over all loci from the table's confident
// assignments and the raw genotypes (allele labels; missingCode marks an
// untyped allele when useMissingCode). See error_rates.cpp for the rules.
ErrorRateTable EstimateErrorRates(const ResultTable& table, const dna_type& raw, int32_t missingCode,
                                  bool useMissingCode);
// The CSV lines of the table: a header, one row per locus (named by
// locusNames[l] when given, else L1..), then "all".
std::vector<std::string> ErrorRateTableLines(const ErrorRateTable& table, const StringArray& locusNames);

// ---- files ------------------------------------------------------------------

// A column added after the designed ones, with its header and its cell for
// the individual with record number i (empty text for none).
struct ExtraColumn {
  std::string header;
  std::function<std::string(int record)> cell;
};

// Evaluates each column for records 1..n into the table's extraHeaders and
// extraCells, so that the files and the window show them.
void AddExtraColumns(ResultTable& table, const std::vector<ExtraColumn>& extras);

// The header of the pedigree table, then one row per individual 1..n: the
// table's own columns, its added columns, then extras.
std::vector<std::string> PedigreeTableHeader(const ResultTable& table, const std::vector<ExtraColumn>& extras = {});
std::vector<std::string> PedigreeTableRow(const ResultTable& table, int i, const std::vector<ExtraColumn>& extras = {});

// The job's tables, each written whole to a temporary file beside path and
// renamed over path only when complete (a failure leaves no partial table;
// the old file stays). Throw EInOutError naming the file.
void WritePedigreeTable(const ResultTable& table, const std::string& path, const std::vector<ExtraColumn>& extras = {});
// individual, parent1, parent2, count, samples, frequency: every pair counted.
void WriteAssignmentTable(const ResultTable& table, const std::string& path);
// The assigned pedigree as a Graphviz digraph: ranks by age (oldest on top),
// an edge from each assigned parent to the individual, dam edges red, sire
// edges blue, others grey, pen width and label by the pair frequency.
void WritePedigreeDiagram(const ResultTable& table, const std::string& path);

// The file names of a job's tables: jobName + "_pedigree.csv",
// "_assignments.csv", "_pedigree.dot", in the order they are written.
std::vector<std::string> ResultTableNames(const std::string& jobName);
// Writes the three tables under those names (relative to the current
// directory); returns the names written. A failure removes the tables this
// call wrote before it.
std::vector<std::string> WriteResultTables(const ResultTable& table, const std::string& jobName,
                                           const std::vector<ExtraColumn>& extras = {});

// Sibling groups by ID: cohort, group, individual; one row per member. groups[c]
// (1..) are the groups of cohort c (labels[c]) as the search found them,
// members as record numbers of names; the groups of at least minimumSize
// members are numbered 1.. within their cohort in report order.
void WriteSiblingGroupTable(const StringArray& labels, const std::vector<IntegerArrayList>& groups, int minimumSize,
                            const StringArray& names, const std::string& path);

// Writes content to path through a temporary file renamed over it.
void WriteFileAtomically(const std::string& path, std::string_view content);

// ---- what the Results window shows ------------------------------------------
// The assigned pedigree laid out in generations: one rank per age, oldest
// first, unknown ages in a last rank; within a rank the individuals ordered by
// sweeps down and up that sort each rank by the mean position of the
// relatives in other ranks (parents going down, offspring going up), which
// reduces crossing links; each rank one slot per individual, centred. x in
// units of one node slot, y the rank.
struct DiagramLayout {
  RealArray x, y;                               // 1..n
  std::vector<std::vector<int32_t>> ranks;      // records of each rank, in increasing x
  IntegerArray rankAges;                        // age of each rank (0-based), -1 for unknown
  std::vector<std::vector<int32_t>> offspring;  // 1..n: records whose assigned parents include it
  double width = 0;                             // largest x + 1
};
DiagramLayout LayOutPedigree(const ResultTable& table);

// Counts of the assigned pairs' frequencies in `bins` equal bins of 0..1
// (0-based; a frequency of 1 in the last bin).
IntegerArray FrequencyHistogram(const ResultTable& table, int bins);

// The scores of a job's samples as its score file holds them: x the sample's
// place (a chain: in thousands of transitions, from the end of the burn-in;
// otherwise the sample number), y the score; a chain's optimal estimate apart.
struct ScoreTrace {
  RealArray x, y;  // 0-based
  bool chain = false;
  double burnIn = 0;  // thousands of transitions
  bool hasOptimal = false;
  double optimal = 0;
};
// Reads jobName + "_SCO.txt" at path. Throws EInOutError or EConvertError.
ScoreTrace ReadScoreTrace(const std::string& path, const ResultTable& table);

}  // namespace tav
