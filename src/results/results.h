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
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "candidates/candidates.h"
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
  // The same for the count entries entries[1..count] of a longer array.
  void Add(const ParentPair* entries, int count);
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

struct RelativeInputs;  // below, with the relationship likelihoods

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
  StringArray locusNames;                     // 1..L as the data named them; empty when they did not
  // Columns added after the table's own (AddExtraColumns), as text: a header
  // and the cells of records 1..n each.
  StringArray extraHeaders;
  std::vector<StringArray> extraCells;
  // The job's genetic inputs for the relationship likelihoods (null when not kept).
  std::shared_ptr<const RelativeInputs> relativeInputs;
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
// A CSV column name in words for a window's header: "pair_frequency" "Pair
// frequency", "second_parent1" "Second parent 1", "lod" "LOD".
std::string ColumnInWords(const std::string& csvName);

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
  std::vector<uint8_t> placed;                  // 1..n: 1 when drawn (in a rank)
};
DiagramLayout LayOutPedigree(const ResultTable& table);
// The individual `record` with its ancestors and descendants to `generations`
// generations (the nearest where one is reached twice), one rank per
// generation, oldest first, ordered as LayOutPedigree orders; the others are
// not placed. A rank's age is its members' common age, else -1.
DiagramLayout LayOutFocus(const ResultTable& table, int record, int generations);
// The caption of rank r of a layout of table: "age 5", "ages 5-6" where its
// members' ages differ, "age ?" where one is unknown.
std::string RankAgeCaption(const ResultTable& table, const DiagramLayout& layout, size_t r);
// The pedigree laid out by Graphviz: `dot` (the program, found on PATH
// unless a path is given) run as a process on PedigreeDiagramDot's text,
// its plain output read back: ranks are the rows of equal height (ages in
// ranks, oldest on top, as the DOT file asks), x in units of one inch (a node
// slot). Throws EInOutError when dot cannot be run or its output read.
DiagramLayout LayOutWithDot(const ResultTable& table, const std::string& dot = "dot");
// The most individuals the Results window lays out with dot: its time grows
// fast (about 0.2 s for 500, 1.6 s for 1,000, 9 s for 2,000), so a larger
// pedigree is drawn in generations (LayOutPedigree) and the focus view.
inline constexpr int kDotLayoutLimit = 1000;
// The record named text (trimmed): the exact name, else the first whose name
// contains it ignoring case; 0 for none.
int FindIndividual(const ResultTable& table, const std::string& text);
// The text of JOBNAME_pedigree.dot.
std::string PedigreeDiagramDot(const ResultTable& table);

// Counts of the assigned pairs' frequencies in `bins` equal bins of 0..1
// (0-based; a frequency of 1 in the last bin).
IntegerArray FrequencyHistogram(const ResultTable& table, int bins);

// Round ticks for a plot axis over the data's [lo, hi]: a step of 1, 2 or 5
// times a power of ten (at least 1 when WHOLE, for counts and sample numbers)
// giving at most MOST intervals, and the range widened to whole steps.
struct AxisTicks {
  double lo = 0, hi = 1, step = 1;
  int decimals = 0;  // digits after the point the labels need
};
AxisTicks RoundTicks(double lo, double hi, int most = 6, bool whole = false);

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
// A plotted series of kMarkedPoints points or fewer shows each point (one
// point alone draws no line).
inline constexpr size_t kMarkedPoints = 60;
// The axes of a trace's plot: x over the samples' places (a chain's from 0,
// past its end of burn-in) at whole numbers, y at round values over the
// scores and the optimal estimate; markPoints for a short trace.
struct ScoreTraceAxes {
  AxisTicks x, y;
  bool markPoints = false;
};
ScoreTraceAxes ScoreTracePlot(const ScoreTrace& trace);

// ---- pairwise relationships ---------------------------------------------------
// The likelihoods of RelationshipLikelihoods (candidates/candidates.h) for
// pairs of individuals. Half siblings, grandparent-grandchild and full
// avuncular share one likelihood: only ages tell them apart, and when the
// ages allow more than one they are named together ("HS/GP/FA").
// "PO", "FS", "HS", "GP", "FA", "HA", "UR".
const char* RelationshipCode(int relationship);
// The codes of the set bits of best (bit r for relationship r), joined by "/".
std::string BestRelationshipText(uint32_t best);

// A job's genotypes, frequencies and error rates, kept for the relationship
// likelihoods after the job.
struct RelativeInputs {
  dna_type genotypes;  // recoded allele indices, 0 = missing
  frequency_list freq;
  DemographicObj demographic;  // ages and the parent-offspring age range
  double dropoutRate = 0;
  double miscallRate = 0;
  // An individual and a candidate parent from its candidate list (any order).
  std::vector<std::pair<int32_t, int32_t>> candidatePairs;
};

struct RelativePair {
  int32_t a = 0, b = 0;             // record numbers, a < b
  double logLik[kRelationships]{};  // log10 likelihood of each relationship
  bool allowed[kRelationships]{};   // the ages allow it
  uint32_t best = 0;                // bits of the likeliest allowed relationships (ties of equal coefficients)
  double margin = 0;                // log10 of the likeliest over the next likeliest allowed relationship
  bool candidate = false;           // one is a candidate parent of the other
};

struct RelativesOptions {
  int threads = 0;         // 0: every usable CPU
  int perIndividual = 10;  // each individual's strongest related partners kept
};

// Every pair of an individual and a candidate parent, and every pair for
// which some allowed relationship is more likely than unrelated (likelihood
// ratio above one), bounded to each individual's perIndividual strongest
// such partners (by that ratio); ordered by (a, b). Ages constrain:
// parent-offspring within the age-difference range [lo, hi], siblings at most
// hi - lo apart, grandparents 2lo..2hi, avuncular 2lo - hi..2hi - lo; no
// relationship depends on sex. Independent of the thread count.
std::vector<RelativePair> ComputeRelatives(const RelativeInputs& in, const RelativesOptions& options = {});
// The log10 ratio of the likeliest allowed relationship to unrelated.
double RelatedLogRatio(const RelativePair& pair);
// How the assigned pedigree of table connects a and b: "PO", "FS", "HS",
// "GP", "FA", "HA" (the closest first) or empty when it does not.
std::string PedigreeRelationship(const ResultTable& table, int a, int b);
// Pairs whose likeliest relationship is first or second degree (PO, FS, HS,
// GP, FA) that the assigned pedigree does not connect, most related first.
std::vector<RelativePair> LikelyRelatives(const std::vector<RelativePair>& pairs, const ResultTable& table);
// individual1, individual2, loglik_PO .. loglik_UR (empty where the ages rule
// it out), most_likely, margin, candidate_pair, pedigree_relationship.
std::vector<std::string> RelativesTableHeader();
std::vector<std::string> RelativesTableRow(const RelativePair& pair, const ResultTable& table);
void WriteRelativesTable(const std::vector<RelativePair>& pairs, const ResultTable& table, const std::string& path);
// jobName + "_relatives.csv".
std::string RelativesFileName(const std::string& jobName);

// ---- the assigned pedigree in other programs' formats -------------------------
// Individuals 1..n by ID with their assigned dam (parent1) and sire (parent2),
// sexes (2 male, 1 female, 0 unknown), ages (negative: unknown) and, for the
// formats that carry genotypes, the allele labels as text (2L a record,
// 0-based; empty: missing).
struct PedigreeExport {
  StringArray names;
  PedigreeType parents;
  IntegerArray sexes;
  IntegerArray ages;
  int loci = 0;
  std::vector<StringArray> alleles;  // 1..n
  StringArray locusNames;            // 1..L, or empty
};
// "plink-fam", "three-column", "colony", "franz".
const std::vector<std::string>& PedigreeExportFormats();
// The table's assigned pedigree; without sex slots a parent of known sex goes
// to its own slot, else the table's order stands (parent1 as dam).
PedigreeExport MakePedigreeExport(const ResultTable& table, const IntegerArray& sexes);
// PLINK .fam: "1 ID SIRE DAM SEX -9" a line (one family, 0 for an unknown
// parent, sex 1 male, 2 female, 0 unknown). IDs must be one word.
std::string PlinkFamText(const PedigreeExport& pedigree);
// CSV "id,dam,sire" with empty cells for unknown parents (CR LF lines).
std::string ThreeColumnText(const PedigreeExport& pedigree);
// The input the "franz" import reads: one location, locus names, a
// 10-character ID field, count 1, birth year kFranzReferenceYear - age ("?"
// unknown), death "?", sex M/F/?, genotypes "A/B" ("?/?" missing). Reading it
// back with --reference-year kFranzReferenceYear gives the ages again.
inline constexpr int kFranzReferenceYear = 2000;
std::string FranzText(const PedigreeExport& pedigree);
// A COLONY-style project file: the run parameters, the marker lines with the
// job's error rates, every individual as offspring, the candidate males and
// females (unknown sex in both), and the assigned sires and dams as known
// paternity and maternity. Alleles must be whole numbers (0: missing).
std::string ColonyText(const PedigreeExport& pedigree, double dropoutRate, double miscallRate);

// ---- comparison with a known pedigree ------------------------------------------
// One individual of a known pedigree: its ID and its dam's and sire's (empty:
// unknown), from line `line` of its file.
struct KnownParents {
  std::string id, dam, sire;
  int line = 0;
};
// The state of one known parent slot (dam or sire) of an individual:
// confirmed (assigned as known), contradicted (another parent assigned), new
// (assigned where the known pedigree has none), not assigned (the known
// parent is in the data but the job assigned none), not sampled (the known
// parent is not in the data and none was assigned), neither (both unknown).
enum class ParentStatus { Confirmed, Contradicted, New, NotAssigned, NotSampled, Neither };
inline constexpr int kParentStatuses = 6;
const char* ParentStatusName(ParentStatus status);  // "confirmed", ..., "not sampled", "neither"
struct ComparisonRow {
  int32_t record = 0;
  std::string knownDam, knownSire;
  int32_t assignedDam = 0, assignedSire = 0;  // the assigned parent compared with each slot
  ParentStatus damStatus = ParentStatus::Neither, sireStatus = ParentStatus::Neither;
};
struct PedigreeComparison {
  std::vector<ComparisonRow> rows;  // 1..n, every individual of the data
  int counts[kParentStatuses]{};    // parent slots of each status
};
// Compares the table's assigned parents with the known ones. An assigned
// parent that is a known one confirms that slot whatever slot the job gave
// it; the others go to the slot of their sex (sexes 1..n: 1 dam, 2 sire) when
// open, else the first open. Individuals of the data that the known pedigree
// leaves out have unknown parents there. Throws EInvalidInt, comparing
// nothing, when it names individuals absent from the data (their count and the
// first five), names one twice, or makes someone its own ancestor.
PedigreeComparison ComparePedigree(const ResultTable& table, const std::vector<KnownParents>& known,
                                   const IntegerArray& sexes);
// jobName + "_comparison.csv": individual, known_dam, assigned_dam,
// dam_status, known_sire, assigned_sire, sire_status.
std::string ComparisonFileName(const std::string& jobName);
void WriteComparisonTable(const PedigreeComparison& comparison, const ResultTable& table, const std::string& path);
// Row i (1..n) of that file: the names of the individual and of its known and
// assigned parents, and the slots' statuses.
StringArray ComparisonTableRow(const PedigreeComparison& comparison, const ResultTable& table, size_t i);

// ---- pieces of the HTML report ---------------------------------------------------
// Text with & < > " escaped.
std::string HtmlEscape(std::string_view text);
// A <table> with a header row; every cell escaped.
std::string HtmlTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);
// Inline SVG plots (560 x 260): bars of values with their labels (each bar's
// label and value as its tooltip), and a line through (x, y) (0-based, a
// long trace thinned to about 2,000 points), with the dashed y = x over the
// unit square when diagonal.
std::string SvgBarChart(const std::string& title, const std::vector<std::string>& labels,
                        const std::vector<double>& values, const std::string& xLabel, const std::string& yLabel);
std::string SvgLinePlot(const std::string& title, const RealArray& x, const RealArray& y, const std::string& xLabel,
                        const std::string& yLabel, bool diagonal = false);  // non-finite points skipped
// The loci (1-based, in locus order) a report lists of `loci`: every one up
// to `limit`, else the first `limit` and any later one marked in standOut
// (1..L; may be shorter).
inline constexpr int kReportLoci = 100;
std::vector<int> ReportedLoci(int loci, const BooleanArray& standOut, int limit = kReportLoci);
// The `limit` loci of the largest values (1..L; ties to the earlier locus),
// in locus order; every locus when there are no more.
std::vector<int> LociOfMost(const IntegerArray& values, int limit = kReportLoci);

}  // namespace tav

namespace tav {

// ---- marker statistics ------------------------------------------------------
// One locus of the genotypes (allele rows by label, or a packed panel), over
// the individuals typed there (neither allele missing). Frequencies are the
// sample's; NaN where a figure has no value (no one typed, He of one
// individual). Formulas: He Nei (1978) unbiased; PIC Botstein et al. (1980);
// exclusion of the first parent (other parent unknown), the second parent
// (first known) and a parent pair, Jamieson and Taylor (1997); identity of two
// unrelated individuals and of two full sibs, Waits et al. (2001); the
// Hardy-Weinberg test of HardyWeinbergP; the null-allele frequency,
// Brookfield's (1996) first estimator (He - Ho) / (1 + He).
struct MarkerStatistics {
  std::string locus;  // its name, else its number
  int32_t alleles = 0;
  int32_t typed = 0;
  double observedHeterozygosity = std::numeric_limits<double>::quiet_NaN();
  double expectedHeterozygosity = std::numeric_limits<double>::quiet_NaN();
  double pic = std::numeric_limits<double>::quiet_NaN();
  double exclusionFirstParent = std::numeric_limits<double>::quiet_NaN();
  double exclusionSecondParent = std::numeric_limits<double>::quiet_NaN();
  double exclusionParentPair = std::numeric_limits<double>::quiet_NaN();
  double identityUnrelated = std::numeric_limits<double>::quiet_NaN();
  double identitySibs = std::numeric_limits<double>::quiet_NaN();
  double hardyWeinbergP = std::numeric_limits<double>::quiet_NaN();
  std::string hardyWeinbergMethod;  // "exact" (two alleles or fewer), "Monte Carlo"
  double nullAlleleFrequency = std::numeric_limits<double>::quiet_NaN();
};
// Every locus, and the products over the typed loci (as independent) in
// log10, so that panels of thousands of loci do not underflow.
struct MarkerTable {
  std::vector<MarkerStatistics> loci;  // 0-based: locus l at l - 1
  double log10NonExclusionFirst = 0, log10NonExclusionSecond = 0, log10NonExclusionPair = 0;
  double log10IdentityUnrelated = 0, log10IdentitySibs = 0;
};
// The statistics of every locus, named by locusNames[l] (1..L) when given;
// loci spread over `threads` (0: every CPU) with the same result for any count.
MarkerTable ComputeMarkerStatistics(const dna_type& genotypes, int32_t missingAlleleCode, const StringArray& locusNames,
                                    int threads);

// ---- mismatches of confident assignments per locus ---------------------------
// Over the individuals whose assigned pair has a frequency of at least
// minProbability, in record order: at each locus where the individual and at
// least one assigned parent are typed, one test, a mismatch when the two
// parents cannot give its two alleles (or the one parent shares none). One
// wrong genotype of a parent mismatches many of its offspring, so the events
// count the mismatches of a parent in kWrongParentMismatches offspring or more
// as one (the others one each): what stays independent. A locus is flagged when the one-sided binomial test of its
// events against the pooled event rate of the other loci ((events + 1) / (tests + 2)) gives p below kLocusFlagLevel
// divided by the loci tested (Bonferroni).
inline constexpr double kConfidentAssignment = 0.95;
inline constexpr double kLocusFlagLevel = 0.05;
inline constexpr int kWrongParentMismatches = 3;
struct LocusMismatches {
  double minProbability = kConfidentAssignment;  // the least frequency of a confident assignment
  int32_t assignments = 0;                       // the confident assignments
  IntegerArray tests, mismatches, events;        // 1..L
  // 1..L: the assigned parents (each typed one) sharing no allele with the
  // individual, and the two typed parents unable to give its two alleles.
  IntegerArray parentOffspringMismatches, trioMismatches;
  RealArray pValues;     // 1..L, NaN where nothing was tested
  BooleanArray flagged;  // 1..L
  int64_t totalTests = 0, totalMismatches = 0, totalEvents = 0;
  double threshold = 0;  // the Bonferroni bound
};
// The table's rows are records 1..n of genotypes (raw labels or packed);
// loci spread over `threads` (0: every CPU) with the same result for any count.
LocusMismatches ComputeLocusMismatches(const ResultTable& table, const dna_type& genotypes, int32_t missingAlleleCode,
                                       double minProbability = kConfidentAssignment, int threads = 1);
// One text naming the flagged loci (the first five), none when no locus is flagged.
StringArray LocusMismatchWarnings(const LocusMismatches& mismatches, const StringArray& locusNames);

// The CSV of the marker statistics: header, one row per locus, then the rows
// "combined exclusion" and "combined non-exclusion"; the mismatch columns
// are filled when MISMATCHES is given, else empty.
StringArray MarkerStatisticsHeader();
inline constexpr int kMarkerStatisticColumns = 14;  // the header's columns before the mismatch ones
std::vector<StringArray> MarkerStatisticsRows(const MarkerTable& table, const LocusMismatches* mismatches);
// Writes the CSV atomically (CR LF lines). Throws EInOutError naming the file.
void WriteMarkerStatistics(const MarkerTable& table, const LocusMismatches* mismatches, const std::string& path);
// One line: loci, mean alleles and heterozygosities, the combined figures.
std::string MarkerStatisticsSummary(const MarkerTable& table);

}  // namespace tav
