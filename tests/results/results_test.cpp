#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>

#include <filesystem>

#include "results/results.h"

namespace tav {
namespace {

// Genotype rows of three records at two loci, allele indices (0 = missing).
dna_type Genotypes(std::vector<IntegerArray> rows) {
  dna_type g;
  g.individuals = static_cast<int32_t>(rows.size());
  g.loci = 2;
  // Row 0 is a placeholder of slot 0 plus two alleles for each of the two loci. Locus l has its
  // alleles at 2l-1 and 2l, so a zero goes in front of each given row, which must hold four
  // alleles.
  g.genotypes.push_back(IntegerArray(5, 0));
  for (IntegerArray& r : rows) {
    r.insert(r.begin(), 0);
    g.genotypes.push_back(r);
  }
  return g;
}

// A candidate list holding the given pairs with their logLik values.
LikList List(std::vector<std::pair<ParentPair, double>> entries) {
  LikList l;
  // Slot 0 of both arrays is filled first, so entries start at 1 and a pair shares its index with
  // its logLik.
  l.pairs.push_back({});
  l.logLik.push_back(0);
  for (const auto& [p, lik] : entries) {
    l.pairs.push_back(p);
    l.logLik.push_back(lik);
  }
  return l;
}

class ThreeRecords : public ::testing::Test {
 protected:
  // 1 and 2 founders, 3 the child of both; record 3 carries allele 4 at locus
  // 2, which neither parent has, so the pair (and parent 2 alone) mismatch there.
  void SetUp() override {
    // Record 3 is (1, 3) at locus 1: 1 can come from record 1 and 3 from record 2. At locus 2 it
    // is (3, 4): record 1 can give 3, but record 2 has only 1 and 2.
    genotypes = Genotypes({{1, 2, 3, 3}, {3, 3, 1, 2}, {1, 3, 3, 4}});
    lists = {LikList(), List({{{0, 0}, -10}}), List({{{0, 0}, -10}}),
             List({{{1, 2}, -6}, {{1, 0}, -8}, {{0, 0}, -12}})};
    demographic.ages = {0, 2, 2, 1};
    demographic.sexes = {0, 2, 1, 0};
    demographic.ids = {0, 101, 102, 103};
  }
  ResultTable Table(const PairTally& tally, bool useSex, const PedigreeType* optimal = nullptr) {
    ResultInputs in{tally,  lists, genotypes, demographic, useSex, IndividualNames(3, {}, {"", "101", "102", "103"}),
                    optimal};
    return ComputeResultTable(in);
  }
  // Records 1 and 2 stay founders, so pedigrees differ only in the parents of record 3.
  static PedigreeType Pedigree(ParentPair three) { return {{}, {0, 0}, {0, 0}, three}; }
  std::string Csv(const ResultTable& t, const std::vector<ExtraColumn>& extras = {}) {
    std::string out;
    // CsvLine returns the line without an ending, so the newline is added here.
    out += CsvLine(PedigreeTableHeader(t, extras)) + "\n";
    for (int i = 1; i <= 3; ++i) out += CsvLine(PedigreeTableRow(t, i, extras)) + "\n";
    return out;
  }

  dna_type genotypes;
  LikListList lists;
  DemographicObj demographic;
};

TEST_F(ThreeRecords, SingleEstimateTableByHand) {
  PairTally tally(3);
  // A single sample makes the frequencies 1 and leaves the second-pair columns empty. The founders
  // get LOD 0 because their assigned pair is the no-parent pair the LOD is measured against.
  tally.Add(Pedigree({1, 2}));
  const ResultTable t = Table(tally, false);
  // LOD of record 3: (-6 - -12) * log10(2) = 1.80618...
  EXPECT_EQ(Csv(t),
            "individual,record,parent1,parent2,pair_frequency,parent1_frequency,parent2_frequency,second_parent1,"
            "second_parent2,second_frequency,parent1_mismatches,parent2_mismatches,pair_mismatches,lod,own_ancestor\n"
            "101,1,,,1,,,,,,,,,0,false\n"
            "102,2,,,1,,,,,,,,,0,false\n"
            "103,3,101,102,1,1,1,,,,0,1,1,1.8062,false\n");
  EXPECT_EQ(t.locusMismatches, (IntegerArray{0, 0, 1}));
}

TEST_F(ThreeRecords, PosteriorTableByHandWithSexesAndTheOptimalEstimate) {
  // Samples: (1,2), (2,1), (1,0): the pair {1,2} twice, parent 1 alone once.
  PairTally tally(3);
  // Order within a pair does not count, so {1, 2} has 2 of 3 samples. Record 1 is a parent in all
  // three, hence sire frequency 1, and record 2 in two, hence dam frequency 0.667.
  for (ParentPair p : {ParentPair{1, 2}, ParentPair{2, 1}, ParentPair{1, 0}}) tally.Add(Pedigree(p));
  // Differs from the most frequent pair, so the optimal columns must show the sire alone while the
  // assigned columns show both parents.
  const PedigreeType optimal = Pedigree({1, 0});
  const ResultTable t = Table(tally, true, &optimal);
  // With sexes record 2 (sex 1) is the dam and record 1 (sex 2) the sire; the
  // single parent 1 is male, so it stands in the sire column.
  EXPECT_EQ(Csv(t),
            "individual,record,dam,sire,pair_frequency,dam_frequency,sire_frequency,second_dam,second_sire,"
            "second_frequency,dam_mismatches,sire_mismatches,pair_mismatches,lod,own_ancestor,optimal_dam,"
            "optimal_sire\n"
            "101,1,,,1,,,,,,,,,0,false,,\n"
            "102,2,,,1,,,,,,,,,0,false,,\n"
            "103,3,102,101,0.666666666666667,0.666666666666667,1,,101,0.333333333333333,1,0,1,1.8062,false,,101\n");
  // The process id keeps test processes running at the same time out of each other's directory.
  const std::string dir = std::filesystem::temp_directory_path() / ("tavolin-results-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Unlike the pedigree table, this one has a row for each distinct pair of a record, the more
  // frequent first, and keeps the parent1, parent2 order although sexes are in use.
  WriteAssignmentTable(t, dir + "/a.csv");
  EXPECT_EQ(ReadWholeFile(dir + "/a.csv"),
            "individual,parent1,parent2,count,samples,frequency\r\n"
            "101,,,3,3,1\r\n"
            "102,,,3,3,1\r\n"
            "103,101,102,2,3,0.666666666666667\r\n"
            "103,101,,1,3,0.333333333333333\r\n");
  std::filesystem::remove_all(dir);
}

TEST_F(ThreeRecords, TiesGoToTheFirstPairSeenAndExtraColumnsComeLast) {
  PairTally tally(3);
  // {1, 0} and {1, 2} both get two of the four samples, since (2, 1) counts with (1, 2). Only the
  // order of arrival decides between them.
  for (ParentPair p : {ParentPair{1, 0}, ParentPair{1, 2}, ParentPair{2, 1}, ParentPair{1, 0}}) tally.Add(Pedigree(p));
  const ResultTable t = Table(tally, false);
  EXPECT_EQ(t.rows[3].assigned, (ParentPair{1, 0}));
  EXPECT_EQ(t.rows[3].second, (ParentPair{1, 2}));
  EXPECT_EQ(t.rows[3].pairMismatches, -1);  // one parent: no pair to test
  const std::vector<ExtraColumn> extras = {{"calibrated", [](int i) { return i == 3 ? "0.4" : ""; }}};
  EXPECT_EQ(PedigreeTableHeader(t, extras).back(), "calibrated");
  EXPECT_EQ(PedigreeTableRow(t, 3, extras).back(), "0.4");
  EXPECT_EQ(PedigreeTableRow(t, 1, extras).back(), "");
  // Kept in the table as text, so the window shows them too.
  ResultTable kept = t;
  // The copy is changed and t is left as it was, so a table that stores the columns can be
  // compared with one that is handed them at output time.
  AddExtraColumns(kept, extras);
  EXPECT_EQ(PedigreeTableHeader(kept), PedigreeTableHeader(t, extras));
  EXPECT_EQ(PedigreeTableRow(kept, 3), PedigreeTableRow(t, 3, extras));
}

// Without any known age the assigned pedigree loses its cycles (by the
// counts) and the table says which links have a known direction; with ages
// neither happens.
TEST_F(ThreeRecords, WithoutAgesNoCycleAndTheDirectionColumn) {
  PairTally tally(3);
  const PedigreeType cyclic = {{}, {2, 0}, {1, 0}, {1, 2}};
  tally.Add(cyclic);
  tally.Add(cyclic);
  tally.Add(PedigreeType{{}, {0, 0}, {0, 0}, {1, 2}});
  const ResultTable withAges = Table(tally, false);
  EXPECT_FALSE(withAges.directionColumn);
  EXPECT_TRUE(withAges.rows[1].ownAncestor);
  EXPECT_EQ(PedigreeTableHeader(withAges).back(), "own_ancestor");

  demographic.ages = {0, -1, -1, -1};
  const ResultTable t = Table(tally, false);
  EXPECT_TRUE(t.directionColumn);
  EXPECT_EQ(t.rows[1].assigned, (ParentPair{0, 0}));  // the tie of losses goes to record 1
  EXPECT_EQ(t.rows[1].second, (ParentPair{2, 0}));
  EXPECT_EQ(t.rows[2].assigned, (ParentPair{1, 0}));
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(t.rows[i].ownAncestor) << i;
  EXPECT_EQ(PedigreeTableHeader(t).back(), "direction known");
  EXPECT_EQ(PedigreeTableRow(t, 1).back(), "");       // no parent
  EXPECT_EQ(PedigreeTableRow(t, 2).back(), "false");  // one parent: either way round
  EXPECT_EQ(PedigreeTableRow(t, 3).back(), "true");   // a trio shows its offspring
}

// A trio at three loci: locus 1 right, locus 2 untyped in the offspring
// (missing code 9), locus 3 the offspring homozygous for an allele of neither
// parent (a dropout); a second trio of low LOD is left out.
TEST(EstimateErrorRates, MismatchesOfConfidentAssignmentsByKind) {
  dna_type raw;
  raw.individuals = 4;
  raw.loci = 3;
  raw.genotypes = {
      IntegerArray(7, 0), {0, 1, 2, 3, 4, 5, 6}, {0, 1, 3, 3, 5, 6, 7}, {0, 1, 1, 4, 9, 8, 8}, {0, 1, 1, 9, 9, 8, 8}};
  ResultTable t;
  t.rows.resize(5);
  t.rows[3].assigned = {1, 2};
  t.rows[3].pairFrequency = 1;
  t.rows[3].hasLod = true;
  t.rows[3].lod = 4;
  t.rows[4] = t.rows[3];
  t.rows[4].lod = 2;  // below the LOD: not used
  const ErrorRateTable e = EstimateErrorRates(t, raw, 9, true);
  EXPECT_EQ(e.confident, 1);
  EXPECT_EQ(e.loci[1].trios, 1);
  EXPECT_EQ(e.loci[1].miscalls + e.loci[1].dropouts, 0);
  EXPECT_EQ(e.loci[2].trios, 0);  // 9 is the missing code: untyped
  EXPECT_EQ(e.loci[3].dropouts, 1);
  EXPECT_EQ(e.loci[3].miscalls, 0);
  // One dropout over 0.5 x h x 3 genotypes; the heterozygous share of locus 3 is 2/4.
  EXPECT_DOUBLE_EQ(e.loci[3].dropoutRate, 1 / (0.5 * 0.5 * 3));
  const std::vector<std::string> lines = ErrorRateTableLines(e, {"", "A", "B"});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0],
            "locus,pair_comparisons,trio_comparisons,dropout_mismatches,miscall_mismatches,dropout_rate,miscall_rate");
  EXPECT_EQ(lines[1], "A,0,1,0,0,0,0");
  EXPECT_EQ(lines[3].substr(0, 11), "L3,0,1,1,0,");
  EXPECT_EQ(lines[4].substr(0, 12), "all,0,2,1,0,");
}

TEST(IndividualNames, OriginalNamesThenIdTextsThenRecordNumbers) {
  // Record 1 has both a name and an id text, and the name wins. Record 2 has neither and falls
  // back to its number. The id text 09 must keep its leading zero.
  EXPECT_EQ(IndividualNames(3, {"", "Æsa", ""}, {"", "7", "", "09"}), (StringArray{"", "Æsa", "2", "09"}));
  EXPECT_EQ(IndividualNames(2, {}, {}), (StringArray{"", "1", "2"}));
}

TEST(OwnAncestors, FlagsTheRecordsOnACycleOnly) {
  // 1 <-> 2 is a cycle; 3 descends from it but is not its own ancestor; 4 -> 5 -> 6 -> 4 a longer cycle;
  // 7 a chain to 3; 8 its own parent.
  const PedigreeType p = {{}, {2, 0}, {1, 0}, {1, 2}, {5, 0}, {6, 0}, {0, 4}, {3, 0}, {8, 0}};
  EXPECT_EQ(OwnAncestors(p), (BooleanArray{0, 1, 1, 0, 1, 1, 1, 0, 1}));
  // Record 1 keeps no parent, so the chain ends there and no record can be its own ancestor.
  PedigreeType chain(20001);
  for (int i = 2; i <= 20000; ++i) chain[static_cast<size_t>(i)] = {i - 1, 0};  // deep, no recursion
  const BooleanArray none = OwnAncestors(chain);
  EXPECT_EQ(std::count(none.begin(), none.end(), 1), 0);
}

TEST(MismatchAtLocus, MissingAllelesMatchAnything) {
  const struct {
    IntegerArray o, p, q;
    bool parent, pair;
  } cases[] = {
      {{0, 1, 2}, {0, 2, 3}, {0, 1, 1}, false, false},
      {{0, 1, 2}, {0, 3, 4}, {0, 1, 2}, true, true},    // p gives neither allele
      {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}, false, true},   // both could only give 1
      {{0, 1, 0}, {0, 3, 4}, {0, 1, 1}, false, false},  // a missing allele of the individual
      {{0, 1, 2}, {0, 0, 4}, {0, 2, 2}, false, false},  // a missing allele of a parent
  };
  for (const auto& c : cases) {
    // The parent test looks at p alone, the pair test at both. In the third case p and q can each
    // give allele 1, so each fits alone, but no one is left to give 2.
    EXPECT_EQ(ParentMismatchAtLocus(c.o, c.p, 1), c.parent);
    EXPECT_EQ(PairMismatchAtLocus(c.o, c.p, c.q, 1), c.pair);
  }
}

TEST(WriteResultTables, NamesTheFilesAndQuotesTheDiagramLabels) {
  // WriteResultTables gets only the prefix J and writes to the current directory. The old path is
  // kept so that it can be restored before the temporary directory is removed.
  const std::filesystem::path old = std::filesystem::current_path();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tavolin-tables-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  PairTally tally(2);
  tally.Add({{}, {0, 0}, {1, 0}});
  LikListList lists = {LikList(), List({{{0, 0}, -1}}), List({{{1, 0}, -1}, {{0, 0}, -2}})};
  dna_type g = Genotypes({{1, 1, 1, 1}, {1, 2, 1, 2}});
  DemographicObj d;
  d.ages = {0, 5, 3};
  ResultTable t = ComputeResultTable({tally, lists, g, d, false, {"", "say \"x\"", "b\\c"}, nullptr});
  EXPECT_EQ(WriteResultTables(t, "J"),
            (std::vector<std::string>{"J_pedigree.csv", "J_assignments.csv", "J_pedigree.dot"}));
  const std::string dot = ReadWholeFile("J_pedigree.dot");
  // In the file a quote inside a label is preceded by a backslash, and a backslash is doubled; the
  // literals here escape both once more for C++.
  EXPECT_NE(dot.find("n1 [label=\"say \\\"x\\\"\"];"), std::string::npos) << dot;
  EXPECT_NE(dot.find("n2 [label=\"b\\\\c\"];"), std::string::npos) << dot;
  EXPECT_NE(dot.find("n1 -> n2 [color=grey40, penwidth=3, label=\"1\"];"), std::string::npos) << dot;
  // The invisible edge from the older age to the younger makes Graphviz place the older rank
  // first.
  EXPECT_NE(dot.find("age5 -> age3 [style=invis];"), std::string::npos) << dot;
  EXPECT_EQ(ReadWholeFile("J_pedigree.csv").substr(0, 11), "individual,");
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// Five records: 1 and 2 (age 4) parents of 3 and 4 (age 2), 5 of unknown age.
ResultTable SmallFamily() {
  ResultTable t;
  t.names = {"", "a", "b", "c", "d", "e"};
  t.ages = {0, 4, 4, 2, 2, -1};
  t.rows.resize(6);
  t.rows[3].assigned = {1, 2};
  t.rows[4].assigned = {2, 0};
  const double f[] = {0, 1, 1, 0.25, 0.5, 1};
  for (int i = 1; i <= 5; ++i) t.rows[static_cast<size_t>(i)].pairFrequency = f[i];
  return t;
}

TEST(LayOutPedigree, RanksByAgeOldestFirstUnknownLast) {
  const DiagramLayout d = LayOutPedigree(SmallFamily());
  EXPECT_EQ(d.rankAges, (IntegerArray{4, 2, -1}));
  // Stops the test here if the ranks are too few, because the next line indexes the third one.
  ASSERT_EQ(d.ranks.size(), 3u);
  EXPECT_EQ(d.ranks[2], (std::vector<int32_t>{5}));
  EXPECT_EQ(d.offspring[2], (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(d.offspring[1], (std::vector<int32_t>{3}));
  EXPECT_EQ(d.width, 2);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(d.y[static_cast<size_t>(i)], i <= 2 ? 0 : i <= 4 ? 1 : 2);
  // The child of 1 and 2 stands left of the child of 2 alone.
  EXPECT_LT(d.x[3], d.x[4]);
}

TEST(FrequencyHistogram, EqualBinsWithOneInTheLast) {
  // Four bins are 0.25 wide: 0.25 falls in the second and 0.5 in the third. The three frequencies
  // of exactly 1 would land past the end, so they count in the last bin.
  EXPECT_EQ(FrequencyHistogram(SmallFamily(), 4), (IntegerArray{0, 1, 1, 3}));
}

TEST(ReadScoreTrace, ChainSamplesFromTheBurnInAndTheOptimalApart) {
  const std::string path = std::filesystem::temp_directory_path() / ("tavolin-sco-" + std::to_string(::getpid()));
  WriteFileAtomically(path, "10\r\n9.5\r\n8\r\n");
  ResultTable t;
  t.chain = true;
  t.totalBlocks = 10;
  t.burnInBlocks = 2;
  t.chainSamples = 2;
  t.samples = 3;
  // Of the three scores the first two are chain samples and the third is the optimal one. The 10 -
  // 2 = 8 blocks after the burn-in hold two samples, so they lie 4 blocks apart, at 6 and 10.
  const ScoreTrace trace = ReadScoreTrace(path, t);
  EXPECT_EQ(trace.x, (RealArray{6, 10}));
  EXPECT_EQ(trace.y, (RealArray{10, 9.5}));
  EXPECT_TRUE(trace.hasOptimal);
  EXPECT_EQ(trace.optimal, 8);
  EXPECT_EQ(trace.burnIn, 2);
  std::remove(path.c_str());
}

// Score traces, replicate numbers and counts get round ticks covering the data.
TEST(RoundTicks, StepsOfOneTwoOrFiveCoveringTheData) {
  const struct {
    double lo, hi;
    int most;
    bool whole;
    double tlo, thi, step;
    int decimals;
  } cases[] = {
      {-15524.1, -15301.7, 6, false, -15550, -15300, 50, 0},
      {1, 5, 6, true, 1, 5, 1, 0},
      {1, 1000, 8, true, 0, 1000, 200, 0},
      {0, 1, 5, false, 0, 1, 0.2, 1},
      {0.013, 0.094, 6, false, 0, 0.1, 0.02, 2},
      {3, 3, 6, true, 2, 4, 1, 0},
  };
  for (const auto& c : cases) {
    const AxisTicks t = RoundTicks(c.lo, c.hi, c.most, c.whole);
    EXPECT_DOUBLE_EQ(t.step, c.step) << c.lo;
    EXPECT_NEAR(t.lo, c.tlo, 1e-9) << c.lo;
    EXPECT_NEAR(t.hi, c.thi, 1e-9) << c.lo;
    EXPECT_EQ(t.decimals, c.decimals) << c.lo;
  }
}

// One estimate is a marked point on a whole-number sample axis; a chain's
// axis starts at 0 and reaches its end of burn-in.
TEST(ScoreTracePlot, ShortTracesMarkTheirPointsOnWholeNumberAxes) {
  ScoreTrace one;
  one.x = {1};
  one.y = {-3990.5};
  ScoreTraceAxes a = ScoreTracePlot(one);
  EXPECT_TRUE(a.markPoints);
  EXPECT_DOUBLE_EQ(a.x.step, 1);
  EXPECT_EQ(a.x.decimals, 0);
  EXPECT_LE(a.x.lo, 1);
  EXPECT_GE(a.x.hi, 1);
  EXPECT_LE(a.y.lo, -3990.5);
  EXPECT_GE(a.y.hi, -3990.5);
  ScoreTrace chain;
  chain.chain = true;
  chain.burnIn = 3;
  chain.hasOptimal = true;
  chain.optimal = -10;
  for (int k = 0; k < 100; ++k) chain.x.push_back(3.5 + 0.1 * k), chain.y.push_back(-20 + 0.05 * k);
  a = ScoreTracePlot(chain);
  EXPECT_FALSE(a.markPoints);
  EXPECT_DOUBLE_EQ(a.x.lo, 0);
  EXPECT_GE(a.x.hi, 13.4);
  EXPECT_LE(a.y.lo, -20);
  EXPECT_GE(a.y.hi, -10);
}

// A score or calibration point that is not finite is left out of the plot,
// never written as nan or inf; a plot of none is still drawn.
TEST(SvgLinePlot, NonFinitePointsSkipped) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  const struct {
    RealArray x, y;
    size_t circles;
  } cases[] = {{{1, 2, 3, 4}, {-5, nan, inf, -6}, 2}, {{nan}, {1}, 0}, {{}, {}, 0}};
  for (const auto& c : cases) {
    const std::string svg = SvgLinePlot("t", c.x, c.y, "x", "y");
    EXPECT_EQ(svg.find("nan"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("inf"), std::string::npos) << svg;
    size_t circles = 0;
    for (size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) ++circles;
    EXPECT_EQ(circles, c.circles);
  }
}

// A long panel's report lists the first loci and the later flagged ones, and
// charts the loci of the most mismatches.
TEST(ReportedLoci, FirstLociAndTheFlaggedOnes) {
  EXPECT_EQ(ReportedLoci(3, {}, 5), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ReportedLoci(8, {0, 0, 0, 0, 0, 0, 1, 0, 1}, 3), (std::vector<int>{1, 2, 3, 6, 8}));
  EXPECT_EQ(ReportedLoci(8, {0, 1, 0}, 3), (std::vector<int>{1, 2, 3}));  // a shorter marking
  EXPECT_EQ(LociOfMost({0, 4, 9, 1}, 5), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(LociOfMost({0, 4, 9, 1, 9, 4}, 3), (std::vector<int>{1, 2, 4}));  // ties to the earlier locus
}

TEST(ColumnInWords, HeadersOfTheWindows) {
  const std::pair<const char*, const char*> cases[] = {
      {"individual", "Individual"},
      {"parent1", "Parent 1"},
      {"pair_frequency", "Pair frequency"},
      {"second_parent2", "Second parent 2"},
      {"parent1_mismatches", "Parent 1 mismatches"},
      {"lod", "LOD"},
      {"own_ancestor", "Own ancestor"},
      {"", ""},
  };
  for (const auto& [name, words] : cases) EXPECT_EQ(ColumnInWords(name), words) << name;
}

}  // namespace
}  // namespace tav
