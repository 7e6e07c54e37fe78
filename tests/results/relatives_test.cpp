/*
 * Checks the likelihoods of relationships between pairs of individuals, which pairs are kept, how
 * they compare with an assigned pedigree, and how pedigree diagrams are laid out. The relatedness
 * tests fill a RelativeInputs by hand or from a seeded generator, pass it to ComputeRelatives and
 * read the returned pairs, each with a log10 likelihood per relationship and a bit mask of the
 * best ones. The diagram tests start from a small ResultTable of names, ages and assigned parents.
 * Records, loci and alleles count from 1, and slot 0 is a placeholder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

#include "results/results.h"

namespace tav {
namespace {

// These values index logLik and allowed and are also the bit positions in best, so they must keep
// the library's order. A pair whose best are HS, GP and FA has the mask 4 + 8 + 16 = 28.
constexpr int PO = 0, FS = 1, HS = 2, GP = 3, FA = 4, HA = 5, UR = 6;

// Records 1..n at L loci of K equally frequent alleles; rows filled by the caller.
RelativeInputs Inputs(int n, int L, int K) {
  RelativeInputs in;
  in.genotypes.individuals = n;
  in.genotypes.loci = L;
  // Zero is a missing allele, so a locus the caller does not fill counts as untyped.
  in.genotypes.genotypes.assign(static_cast<size_t>(n) + 1, IntegerArray(2 * static_cast<size_t>(L) + 1, 0));
  in.freq.assign(static_cast<size_t>(L) + 1, RealArray(static_cast<size_t>(K) + 1, 1.0 / K));
  in.demographic.ages.assign(static_cast<size_t>(n) + 1, -1);
  return in;
}

// Locus l occupies slots 2l - 1 and 2l of a record's row, for example slots 5 and 6 for locus 3.
void SetLocus(RelativeInputs& in, int i, int l, int x, int y) {
  in.genotypes.genotypes[i][2 * l - 1] = x;
  in.genotypes.genotypes[i][2 * l] = y;
}

// Error-free genotype probabilities at one locus against the textbook
// identity-by-descent formulas, p = 1/4 for every allele.
TEST(Relatives, OneLocusLikelihoodsEqualTheIbdFormulas) {
  const double p = 0.25;
  // P0, P1 and P2 are the probabilities of both genotypes together when the two individuals share
  // zero, one or two alleles by descent.
  struct Case {
    int a1, a2, b1, b2;
    double P0, P1, P2;
  };
  // For 1/2 against 1/2, P0 is (2pp)(2pp) = 1/64, P1 is pp(p + p) = 1/32 and P2 is 2pp = 1/8.
  const Case cases[] = {
      {1, 1, 1, 1, p * p * p * p, p * p * p, p * p},
      {1, 2, 1, 2, 4 * p * p * p * p, p * p * (p + p), 2 * p * p},
      {1, 1, 1, 2, 2 * p * p * p * p, p * p * p, 0},
      {1, 2, 3, 4, 4 * p * p * p * p, 0, 0},
  };
  for (const Case& c : cases) {
    RelativeInputs in = Inputs(2, 1, 4);
    SetLocus(in, 1, 1, c.a1, c.a2);
    SetLocus(in, 2, 1, c.b1, c.b2);
    // Naming the pair as a candidate is why a row is expected even for 1/2 against 3/4, where UR
    // is the likeliest.
    in.candidatePairs = {{1, 2}};
    const std::vector<RelativePair> pairs = ComputeRelatives(in);
    ASSERT_EQ(pairs.size(), 1u);
    // One row per relationship, in the order of the constants, giving the chances of sharing zero,
    // one and two alleles. HS, GP and FA have equal rows, so these markers alone cannot tell them
    // apart.
    const double ibd[7][3] = {{0, 1, 0},   {.25, .5, .25}, {.5, .5, 0}, {.5, .5, 0},
                              {.5, .5, 0}, {.75, .25, 0},  {1, 0, 0}};
    for (int r = 0; r < kRelationships; ++r) {
      // For 1/1 twice under FS this is 0.25/256 + 0.5/64 + 0.25/16 = 0.0244, a log10 of about
      // -1.61. Where the sum is 0 the logarithm has no finite value, so the test only asks for a
      // very low number.
      const double expected = ibd[r][0] * c.P0 + ibd[r][1] * c.P1 + ibd[r][2] * c.P2;
      if (expected == 0) EXPECT_LT(pairs[0].logLik[r], -200) << r;
      else EXPECT_NEAR(pairs[0].logLik[r], std::log10(expected), 1e-12) << c.a1 << c.a2 << c.b1 << c.b2 << " r" << r;
    }
    EXPECT_TRUE(pairs[0].candidate);
  }
}

// Errors keep an incompatible pair possible, and a missing allele adds nothing.
TEST(Relatives, ErrorsAndMissingAlleles) {
  RelativeInputs in = Inputs(2, 2, 4);
  in.dropoutRate = 0.01;
  in.miscallRate = 0.01;
  SetLocus(in, 1, 1, 1, 1);
  SetLocus(in, 2, 1, 2, 2);  // no allele shared: parent-offspring only through an error
  SetLocus(in, 1, 2, 0, 3);  // missing allele
  SetLocus(in, 2, 2, 3, 3);
  // The higher record comes first here, so a candidate pair may be named in either order.
  in.candidatePairs = {{2, 1}};
  const RelativePair pair = ComputeRelatives(in).at(0);
  EXPECT_GT(pair.logLik[PO], -20);
  EXPECT_LT(pair.logLik[PO], pair.logLik[UR]);
  // Locus 2 left out; a homozygote is also a heterozygote after a dropout.
  const double homozygote = 0.25 * 0.25 + 0.01 * 0.25 * 0.75;
  // Unrelated genotypes are independent, so the two homozygotes of locus 1 multiply: each is
  // 0.0625 + 0.001875 = 0.064375, and twice its log10 is about -2.38.
  EXPECT_NEAR(pair.logLik[UR], 2 * std::log10(homozygote), 1e-12);
  EXPECT_EQ(BestRelationshipText(pair.best), "UR");
}

// A family: founders 1 and 2, their children 3 and 4, founder 5, child 6 of
// 3 and 5, and 7 a half sibling of 3 through 1 and founder 8.
class Family : public ::testing::Test {
 protected:
  void SetUp() override {
    in = Inputs(8, 200, 6);
    // The fixed seed, and a remainder instead of a library distribution, keep the numbers drawn
    // the same from run to run.
    std::mt19937 draw(11);
    auto allele = [&draw] { return static_cast<int>(draw() % 6) + 1; };
    auto child = [&](int c, int m, int f, int l) {
      // Adding 0 or 1 to slot 2l - 1 picks one of the parent's two alleles with equal chance, once
      // for each parent.
      SetLocus(in, c, l, in.genotypes.genotypes[m][2 * l - 1 + static_cast<int>(draw() % 2)],
               in.genotypes.genotypes[f][2 * l - 1 + static_cast<int>(draw() % 2)]);
    };
    // Parents must be filled before their children at each locus: the founders first, then 3, and
    // only then 6, which copies from 3.
    for (int l = 1; l <= 200; ++l) {
      for (const int founder : {1, 2, 5, 8}) SetLocus(in, founder, l, allele(), allele());
      child(3, 1, 2, l);
      child(4, 1, 2, l);
      child(6, 3, 5, l);
      child(7, 1, 8, l);
    }
  }
  uint32_t Best(const std::vector<RelativePair>& pairs, int a, int b) {
    // Pairs are stored with the lower record as a, so a call with the two swapped would find
    // nothing.
    for (const RelativePair& p : pairs)
      if (p.a == a && p.b == b) return p.best;
    ADD_FAILURE() << "pair " << a << " " << b << " not kept";
    return 0;
  }
  RelativeInputs in;
};

TEST_F(Family, NamesEachRelationshipAndAgesSeparateTheSecondDegree) {
  const std::vector<RelativePair> pairs = ComputeRelatives(in);
  EXPECT_EQ(Best(pairs, 1, 3), 1u << PO);
  EXPECT_EQ(Best(pairs, 3, 4), 1u << FS);
  EXPECT_EQ(Best(pairs, 3, 7), (1u << HS) | (1u << GP) | (1u << FA));  // no ages: named together
  EXPECT_EQ(BestRelationshipText(Best(pairs, 3, 7)), "HS/GP/FA");
  for (const RelativePair& p : pairs) EXPECT_FALSE(p.a == 1 && p.b == 2) << "unrelated founders kept";
  // Ages: founders 10, children 5, grandchild 0, parent-offspring 4..6 years.
  for (int i = 1; i <= 8; ++i) in.demographic.ages[i] = i == 6 ? 0 : (i == 3 || i == 4 || i == 7) ? 5 : 10;
  in.demographic.hasAges = true;
  // A window of 4 to 6 years lets children of one parent differ by at most 2 years, and puts a
  // grandparent 8 to 12 years above a grandchild. So 3 and 7 (0 years apart) are left with HS, 1
  // and 6 (10 years) with GP, and 4 and 6 (5 years) with FA.
  in.demographic.ageDifferenceMin = 4;
  in.demographic.ageDifferenceMax = 6;
  const std::vector<RelativePair> aged = ComputeRelatives(in, {.threads = 3});
  EXPECT_EQ(Best(aged, 3, 7), 1u << HS);
  EXPECT_EQ(Best(aged, 1, 6), 1u << GP);
  EXPECT_EQ(Best(aged, 4, 6), 1u << FA);
  for (const RelativePair& p : aged)
    if (p.a == 3 && p.b == 7) {
      EXPECT_FALSE(p.allowed[PO]);
    }
  // Thread count: the same table.
  const std::vector<RelativePair> one = ComputeRelatives(in, {.threads = 1});
  ASSERT_EQ(one.size(), aged.size());
  for (size_t k = 0; k < one.size(); ++k) {
    EXPECT_EQ(one[k].a, aged[k].a);
    EXPECT_EQ(one[k].b, aged[k].b);
    // Exact equality is meant: the thread count may change neither the order of the pairs nor the
    // rounding.
    EXPECT_EQ(one[k].logLik[HA], aged[k].logLik[HA]);
  }
}

// Weak markers make most pairs look related: the pairs kept are each
// individual's three strongest (ties to the lower record) of all those
// scored, whatever the thread count.
TEST(Relatives, KeepsEachIndividualsStrongestPartners) {
  const int n = 60;
  RelativeInputs in = Inputs(n, 2, 2);
  std::mt19937 draw(5);
  for (int i = 1; i <= n; ++i)
    for (int l = 1; l <= 2; ++l) SetLocus(in, i, l, 1 + static_cast<int>(draw() % 2), 1 + static_cast<int>(draw() % 2));
  // Nobody has more than n - 1 partners, so a limit of n cuts nothing and this list is the
  // reference for the selection below.
  const std::vector<RelativePair> all = ComputeRelatives(in, {.threads = 1, .perIndividual = n});
  std::vector<std::vector<std::pair<double, int>>> partners(n + 1);
  for (const RelativePair& p : all) {
    // The negated ratio sorts the strongest partner first, and the record number as second member
    // settles ties in favour of the lower one.
    partners[p.a].push_back({-RelatedLogRatio(p), p.b});
    partners[p.b].push_back({-RelatedLogRatio(p), p.a});
  }
  std::vector<std::pair<int, int>> expected;
  for (int a = 1; a <= n; ++a) {
    std::sort(partners[a].begin(), partners[a].end());
    for (size_t k = 0; k < std::min<size_t>(3, partners[a].size()); ++k)
      expected.emplace_back(std::min(a, partners[a][k].second), std::max(a, partners[a][k].second));
  }
  // A pair can be chosen from both of its sides. Sorting brings such duplicates together, which
  // unique needs to remove them. An individual may still end up in more than three pairs, because
  // others can choose it.
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  // At most three pairs per individual survive the limit, so more than 180 scored pairs guarantee
  // that something is dropped.
  ASSERT_GT(all.size(), 3u * n);
  // The same panel packed gives the same likelihoods.
  RelativeInputs packed = in;
  // The packed code is the allele sum less 2: 1/1 gives 0, 1/2 gives 1 and 2/2 gives 2.
  auto codes = std::make_shared<PackedGenotypes>(n, 2);
  for (int i = 1; i <= n; ++i)
    for (int l = 1; l <= 2; ++l)
      codes->Set(i, l,
                 static_cast<uint8_t>(in.genotypes.genotypes[i][2 * l - 1] + in.genotypes.genotypes[i][2 * l] - 2));
  packed.genotypes.packed = codes;
  // With the rows gone, the likelihoods can come only from the packed codes.
  packed.genotypes.genotypes.clear();
  const std::vector<RelativePair> fromPacked = ComputeRelatives(packed, {.threads = 2, .perIndividual = n});
  ASSERT_EQ(fromPacked.size(), all.size());
  for (size_t k = 0; k < all.size(); ++k)
    EXPECT_TRUE(fromPacked[k].a == all[k].a && fromPacked[k].b == all[k].b &&
                std::equal(all[k].logLik, all[k].logLik + kRelationships, fromPacked[k].logLik));
  for (const int threads : {1, 4}) {
    std::vector<std::pair<int, int>> kept;
    for (const RelativePair& p : ComputeRelatives(in, {.threads = threads, .perIndividual = 3}))
      kept.emplace_back(p.a, p.b);
    EXPECT_EQ(kept, expected) << threads << " threads";
  }
}

TEST_F(Family, LikelyRelativesAreThoseTheAssignedPedigreeDoesNotConnect) {
  ResultTable table;
  table.names = {"", "a", "b", "c", "d", "e", "f", "g", "h"};
  table.rows.resize(9);
  table.rows[3].assigned = {1, 2};
  table.rows[4].assigned = {1, 0};  // 4's second parent missed
  table.rows[6].assigned = {3, 5};
  EXPECT_EQ(PedigreeRelationship(table, 1, 3), "PO");
  // 3 and 4 are full siblings by descent, but the table knows only their shared parent 1, so the
  // pedigree answer is HS.
  EXPECT_EQ(PedigreeRelationship(table, 3, 4), "HS");
  // The grandchild is named first here, so the answer does not depend on the order of the two
  // records.
  EXPECT_EQ(PedigreeRelationship(table, 6, 1), "GP");
  EXPECT_EQ(PedigreeRelationship(table, 4, 6), "HA");
  // 7 has no assigned parents and is nobody's parent, so the table connects it to no one.
  EXPECT_EQ(PedigreeRelationship(table, 7, 3), "");
  const std::vector<RelativePair> likely = LikelyRelatives(ComputeRelatives(in), table);
  bool found = false;
  for (const RelativePair& p : likely) {
    EXPECT_TRUE(PedigreeRelationship(table, p.a, p.b).empty());
    found = found || (p.a == 1 && p.b == 7) || (p.a == 3 && p.b == 7);
  }
  EXPECT_TRUE(found) << "the unassigned parent 1 of 7 or the half sibling 3";
  const std::vector<std::string> row = RelativesTableRow(likely.at(0), table);
  EXPECT_EQ(row.size(), RelativesTableHeader().size());
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// 1, 2 founders (age 10), 3 their child and 5 a founder (age 5), 6 the child
// of 3 and 5 (age 0), 4 unrelated (age 5).
ResultTable SmallFamily() {
  ResultTable t;
  t.names = {"", "Ann", "Bob", "Cid", "Dee", "Eve", "Fay"};
  // Slot 0 holds -1, the value for an unknown age.
  t.ages = {-1, 10, 10, 5, 5, 5, 0};
  t.rows.resize(7);
  t.rows[3].assigned = {1, 2};
  t.rows[6].assigned = {3, 5};
  return t;
}

TEST(DiagramLayouts, FocusDotAndSearch) {
  const ResultTable t = SmallFamily();
  const DiagramLayout focus = LayOutFocus(t, 3, 1);
  // One generation around 3 takes in its parents 1 and 2 and its child 6. The other parent of 6,
  // record 5, is not placed.
  EXPECT_EQ(focus.placed, (std::vector<uint8_t>{0, 1, 1, 1, 0, 0, 1}));
  ASSERT_EQ(focus.ranks.size(), 3u);
  EXPECT_EQ(focus.ranks[1], (std::vector<int32_t>{3}));
  EXPECT_EQ(focus.rankAges, (IntegerArray{10, 5, 0}));
  EXPECT_EQ(LayOutFocus(t, 6, 2).ranks.size(), 3u);  // grandparents, parents, the focus
  // Without assigned parents or children, 4 stands alone in one rank however many generations are
  // asked for.
  EXPECT_EQ(LayOutFocus(t, 4, 3).ranks.size(), 1u);
  // Captions: one age, the span of differing ages, unknown.
  ResultTable mixed = t;
  mixed.ages[5] = 6;
  const DiagramLayout parents = LayOutFocus(mixed, 6, 1);
  ASSERT_EQ(parents.ranks.size(), 2u);
  EXPECT_EQ(RankAgeCaption(mixed, parents, 0), "ages 5-6");
  EXPECT_EQ(RankAgeCaption(mixed, parents, 1), "age 0");
  // One unknown age among the parents makes the whole caption unknown, though the other parent's
  // age is still 6.
  mixed.ages[3] = -1;
  EXPECT_EQ(RankAgeCaption(mixed, parents, 0), "age ?");

  EXPECT_EQ(FindIndividual(t, " Cid "), 3);
  EXPECT_EQ(FindIndividual(t, "e"), 4);  // the first containing it, ignoring case
  // 0 can mean "not found" because records start at 1.
  EXPECT_EQ(FindIndividual(t, "zed"), 0);

  // The skip leaves the test here, so the checks above run even without Graphviz.
  if (std::system("command -v dot >/dev/null 2>&1") != 0) GTEST_SKIP() << "Graphviz is not installed";
  const DiagramLayout dot = LayOutWithDot(t);
  EXPECT_EQ(std::count(dot.placed.begin() + 1, dot.placed.end(), 1), 6);
  ASSERT_EQ(dot.ranks.size(), 3u);  // by age, oldest on top
  EXPECT_EQ(dot.rankAges, (IntegerArray{10, 5, 0}));
  for (const auto& rank : dot.ranks)
    for (size_t k = 1; k < rank.size(); ++k) EXPECT_LT(dot.x[rank[k - 1]] + 0.7, dot.x[rank[k]]);  // no overlap
  EXPECT_THROW(LayOutWithDot(t, "/nonexistent/dot"), EInOutError);
  // Calls at the same time each lay out their own pedigree (no shared temporary file).
  std::vector<ResultTable> tables(4, t);
  // The tables keep 6, 5, 4 and 3 records, so a layout taken from another call would show in the
  // count. Dropping from the end never removes a parent that a remaining row names.
  for (size_t k = 0; k < tables.size(); ++k) tables[k].rows.resize(7 - k), tables[k].names.resize(7 - k);
  std::vector<DiagramLayout> layouts(tables.size());
  std::vector<std::thread> calls;
  // k is captured by value because the loop goes on changing it. Each thread writes its own
  // element of a vector sized beforehand, so no lock is needed.
  for (size_t k = 0; k < tables.size(); ++k) calls.emplace_back([&, k] { layouts[k] = LayOutWithDot(tables[k]); });
  // Every thread must be joined before the layouts are read, and before its std::thread is
  // destroyed, which would otherwise end the program.
  for (std::thread& c : calls) c.join();
  for (size_t k = 0; k < tables.size(); ++k)
    EXPECT_EQ(std::count(layouts[k].placed.begin() + 1, layouts[k].placed.end(), 1), 6 - static_cast<int>(k));
}

}  // namespace
}  // namespace tav
