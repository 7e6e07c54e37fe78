#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "candidates/candidates.h"

namespace tav {
namespace {

// A recoded table from rows of 2L allele indices, individuals 1..n.
dna_type Table(const std::vector<std::vector<int>>& rows) {
  // The first row sets the number of loci, so rows must not be empty and each row needs the same
  // length. Row k, column c moves to [k + 1][c + 1], leaving index 0 as padding.
  dna_type t;
  t.individuals = static_cast<int>(rows.size());
  t.loci = static_cast<int>(rows[0].size()) / 2;
  t.genotypes.assign(rows.size() + 1, IntegerArray(rows[0].size() + 1, 0));
  for (size_t k = 0; k < rows.size(); ++k)
    for (size_t c = 0; c < rows[k].size(); ++c) t.genotypes[k + 1][c + 1] = rows[k][c];
  return t;
}

// Alleles 1 to K get 1 / K and index 0 gets 0. With zero loci just the padding entry remains,
// which one test uses as a table that is too short.
frequency_list Uniform(int loci, int K) {
  frequency_list f(static_cast<size_t>(loci) + 1, RealArray(static_cast<size_t>(K) + 1, 1.0 / K));
  for (auto& locus : f) locus[0] = 0;
  return f;
}

struct Scorer {
  dna_type table;
  frequency_list freq;
  ErrorSettings errors;
  bool useMissing = false;
  bool marginal = false;
  Scorer(dna_type t, frequency_list f) : table(std::move(t)), freq(std::move(f)) {}
  CandidateScore operator()(int i, int u, int v) const {
    return ScoreCandidate(ScoringInputs{table, freq, errors, useMissing, marginal}, i, u, v);
  }
};

// The combined maximum is the sum of the two, so it never rejects anything that the separate
// maxima allow.
ErrorSettings Tolerant(int dropouts, int miscalls) {
  ErrorSettings e;
  e.maxDropout = dropouts;
  e.maxMiscall = miscalls;
  e.maxCombined = dropouts + miscalls;
  return e;
}

TEST(CheckAlleleFrequencies, RefusesAllelesBeyondTheFrequencies) {
  // With K = 3 the frequencies end at index 3, so allele 4 has none.
  dna_type t = Table({{1, 4}, {1, 1}});
  EXPECT_THROW(CheckAlleleFrequencies(Uniform(1, 3), t), EInvalidInt);
  EXPECT_THROW(CheckAlleleFrequencies(Uniform(0, 3), t), EInvalidInt);  // fewer loci than the table
}

// The worked examples: offspring 1, parents 2 and 3; a second locus where all
// are homozygous for allele 1 adds nothing but makes log2 L = 1.
struct PairCase {
  const char* name;
  std::vector<int> offspring, parent1, parent2;
  int maxDropout, maxMiscall;
  bool accepted;
  double logLik, codeLength;
  int dropouts, miscalls;
};

class PairScoring : public testing::TestWithParam<PairCase> {};

TEST_P(PairScoring, WorkedExample) {
  const PairCase& c = GetParam();
  // Takes the genotype by value and appends alleles (1, 1), leaving the parameter of the test
  // unchanged.
  auto withSecondLocus = [](std::vector<int> g) {
    g.push_back(1);
    g.push_back(1);
    return g;
  };
  frequency_list freq = Uniform(2, 5);
  // Allele 1 has frequency 1 at the second locus, so this locus contributes log2 1 = 0. There are
  // now L = 2 loci, which makes naming the locus of an error cost one bit.
  freq[2] = RealArray{0, 1.0, 0, 0, 0, 0};
  Scorer s(Table({withSecondLocus(c.offspring), withSecondLocus(c.parent1), withSecondLocus(c.parent2)}), freq);
  s.errors = Tolerant(c.maxDropout, c.maxMiscall);
  const CandidateScore r = s(1, 2, 3);
  ASSERT_EQ(r.accepted, c.accepted);
  // A rejected candidate has no meaningful score, so the comparison ends here.
  if (!c.accepted) return;
  EXPECT_DOUBLE_EQ(r.logLik, c.logLik);
  EXPECT_DOUBLE_EQ(r.codeLength, c.codeLength);
  EXPECT_EQ(r.dropouts, c.dropouts);
  EXPECT_EQ(r.miscalls, c.miscalls);
}

// Must agree with the K = 5 of the frequencies in WorkedExample, since it is the cost of naming an
// allele.
const double kLog2K = std::log2(5.0);
// Each error multiplies the likelihood by 0.01. TwoMiscalls shows the code length: each miscall
// costs log2 2 = 1 for the locus and log2 5 for the allele, twice over. The names become parts of
// test names, so they must be unique and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairScoring,
    testing::Values(
        PairCase{"Fits", {1, 2}, {1, 1}, {2, 3}, 0, 0, true, -1, 1, 0, 0},
        PairCase{"Dropout", {1, 1}, {1, 2}, {3, 4}, 1, 0, true, std::log2(0.5 * 0.01), 1 + 2, 1, 0},
        PairCase{"DropoutRejected", {1, 1}, {1, 2}, {3, 4}, 0, 1, false, 0, 0, 0, 0},
        PairCase{"TwoMiscalls", {1, 2}, {3, 4}, {3, 5}, 0, 2, true, std::log2(0.01 * 0.01), 2 * 1 + 2 * kLog2K, 0, 2},
        PairCase{"TwoMiscallsRejected", {1, 2}, {3, 4}, {3, 5}, 0, 1, false, 0, 0, 0, 0},
        PairCase{"MiscallOfF", {1, 2}, {1, 3}, {1, 4}, 0, 1, true, std::log2(0.5 * 0.01), 1 + 1 + 1 + kLog2K, 0, 1},
        PairCase{
            "MiscallOfFSameParents", {1, 2}, {1, 3}, {3, 1}, 0, 1, true, std::log2(0.5 * 0.01), 1 + 1 + kLog2K, 0, 1},
        PairCase{"MiscallOfE", {3, 1}, {1, 1}, {1, 4}, 0, 1, true, std::log2(1.0 * 0.01), 1 + 1 + kLog2K, 0, 1},
        PairCase{"DefaultsRejectAnyError", {1, 2}, {1, 3}, {1, 4}, 0, 0, false, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<PairCase>& info) { return info.param.name; });

TEST(ScoreCandidate, BothAllelesPresentInDifferentParentsIsOneMiscall) {
  // Offspring (1, 2), parents (1, 2) and (3, 3): G = 0 although both alleles are present.
  frequency_list freq = Uniform(2, 5);
  freq[2] = RealArray{0, 1.0, 0, 0, 0, 0};
  // One parent can pass on 1 or 2 with probability 0.5, but the other offers only 3, so the
  // remaining offspring allele has to be a miscall at 0.01.
  Scorer s(Table({{1, 2, 1, 1}, {1, 2, 1, 1}, {3, 3, 1, 1}}), freq);
  s.errors = Tolerant(0, 1);
  const CandidateScore r = s(1, 2, 3);
  ASSERT_TRUE(r.accepted);
  EXPECT_EQ(r.miscalls, 1);
  EXPECT_DOUBLE_EQ(r.logLik, std::log2(0.5 * 0.01));
  EXPECT_DOUBLE_EQ(r.codeLength, 2 + 1 + kLog2K);
}

TEST(ScoreCandidate, FounderAndSingleEntries) {
  frequency_list freq = Uniform(1, 4);
  // The founder and the single with candidate 2 both come to 0.125, or -3; they differ in code
  // length, 0 against 1.
  Scorer s(Table({{1, 2}, {1, 3}, {3, 3}}), freq);
  const CandidateScore founder = s(1, 0, 0);
  EXPECT_TRUE(founder.accepted);
  EXPECT_DOUBLE_EQ(founder.logLik, std::log2(2 * 0.25 * 0.25));
  EXPECT_EQ(founder.codeLength, 0);
  const CandidateScore single = s(1, 2, 0);  // T[2][1] p2 + T[2][2] p1 = 0.5 * 0.25
  EXPECT_TRUE(single.accepted);
  EXPECT_DOUBLE_EQ(single.logLik, std::log2(0.125));
  EXPECT_DOUBLE_EQ(single.codeLength, 1);  // the candidate is heterozygous
  EXPECT_FALSE(s(1, 3, 0).accepted);       // (3, 3) explains neither allele
  // Candidate 3 is rejected under the default settings and passes once one miscall is allowed.
  // With one locus, log2 L = 0, so the code length is 2 * log2 4 = 4.
  s.errors = Tolerant(0, 1);
  const CandidateScore miscall = s(1, 3, 0);
  ASSERT_TRUE(miscall.accepted);
  EXPECT_EQ(miscall.miscalls, 1);
  EXPECT_DOUBLE_EQ(miscall.logLik, std::log2(0.25 * 0.01));
  EXPECT_DOUBLE_EQ(miscall.codeLength, 2 * std::log2(4.0) + 0);  // log2 L = 0
}

TEST(ScoreCandidate, ZeroRateRejectsWhateverTheMaxima) {
  Scorer s(Table({{1, 2}, {3, 3}}), Uniform(1, 4));
  s.errors = Tolerant(5, 5);
  // The pair of genotypes needs a miscall. At rate 0 its probability is 0, so the room for five
  // miscalls does not help.
  s.errors.miscallRate = 0;
  EXPECT_FALSE(s(1, 2, 0).accepted);
}

TEST(ScoreCandidate, MissingAlleles) {
  // Loci: log2 G = -1 (p = 0.5), log2 G = -3 (p = 0.125), candidate missing.
  frequency_list freq(4);
  freq[1] = {0, 0.5, 0.5};
  freq[2] = {0, 0.125, 0.875};
  freq[3] = {0, 0.5, 0.5};
  Scorer s(Table({{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 0, 1}, {0, 0, 0, 0, 0, 0}}), freq);
  s.useMissing = true;
  const CandidateScore single = s(1, 2, 0);
  ASSERT_TRUE(single.accepted);
  // The two readable loci sum to -4. The locus with the candidate's missing allele is charged
  // their mean, -4 / 2 = -2, for a total of -6.
  EXPECT_DOUBLE_EQ(single.logLik, -1 - 3 + (-4.0 / 2));
  EXPECT_EQ(single.missingParentLoci, 1);
  const CandidateScore allMissing = s(3, 1, 0);
  // With no readable locus there is no mean to take, and the score is 0.
  ASSERT_TRUE(allMissing.accepted);
  EXPECT_EQ(allMissing.logLik, 0);
  EXPECT_EQ(allMissing.missingOffspringLoci, 3);
  // Without the missing code an offspring missing both alleles reads 1.0.
  s.useMissing = false;
  EXPECT_DOUBLE_EQ(s(3, 0, 0).logLik, 0);
  // A parent's missing allele passes on every allele with 0.5: offspring
  // (1, 2), parent (0, 1) gives G = (0.5 + 0.5) p2 + 0.5 p1; with a parent
  // (2, 2) beside it, G = 1.0 * 1.0 + 0.5 * 0.
  Scorer m(Table({{1, 2}, {0, 1}, {2, 2}}), Uniform(1, 2));
  // The sums are 0.75 and 1, which binary fractions hold exactly, so these two checks can ask for
  // equality.
  EXPECT_EQ(m(1, 2, 0).logLik, std::log2(1.0 * 0.5 + 0.5 * 0.5));
  EXPECT_EQ(m(1, 2, 3).logLik, std::log2(1.0 * 1.0 + 0.5 * 0.0));
}

// Untyped parents drawn from the frequencies. Locus 1: p = (0.25, 0.75),
// locus 2: p = (0.5, 0.5); log2 L = 1, log2 K = 1. Offspring 1 is (1, 2)
// (1, 1); 2 is (1, 1) and untyped; 3 untyped and (2, 2); 4 untyped at both;
// 5 is (2, 2) (1, 2).
TEST(ScoreCandidate, UntypedParentsFromTheFrequencies) {
  frequency_list freq(3);
  freq[1] = {0, 0.25, 0.75};
  freq[2] = {0, 0.5, 0.5};
  Scorer s(Table({{1, 2, 1, 1}, {1, 1, 0, 0}, {0, 0, 2, 2}, {0, 0, 0, 0}, {2, 2, 1, 2}}), freq);
  s.useMissing = true;
  s.errors = Tolerant(0, 1);
  // The designed mean: a candidate untyped everywhere fits perfectly.
  EXPECT_EQ(s(1, 4, 0).logLik, 0);
  s.marginal = true;
  const double founder = std::log2(2 * 0.25 * 0.75) + std::log2(0.5 * 0.5);
  EXPECT_EQ(s(1, 0, 0).logLik, founder);
  struct Want {
    int u, v;
    double logLik, codeLength;
    int missingParentLoci, miscalls;
  };
  const Want cases[] = {
      // locus 1: 1.0 p2; locus 2 the founder's p1^2, coded as the allele of p1
      {2, 0, std::log2(0.75) + std::log2(0.25), 1, 1, 0},
      // the founder's value; the untyped parent passes allele 2, then 1
      {4, 0, founder, -std::log2(0.75) + 1, 2, 0},
      // locus 1: 2's single value 0.75; locus 2: 3 alone carries no 1, a
      // miscall of the single-parent model (p1 rate; 2 log2 K + log2 L)
      {2, 3, std::log2(0.75) + std::log2(0.5 * 0.01), -std::log2(0.75) + 3, 2, 1},
      // locus 1 the founder's value; locus 2 as above
      {3, 4, std::log2(0.375) + std::log2(0.5 * 0.01), -std::log2(0.375) + 3, 2, 1},
      // 5 typed: locus 1 p1 * 1.0, locus 2 (p1 0.5 + p1 0.5) / 2; -log2 G each
      {4, 5, -4, 4, 2, 0},
  };
  for (const Want& w : cases) {
    const CandidateScore r = s(1, w.u, w.v);
    ASSERT_TRUE(r.accepted) << w.u << ", " << w.v;
    EXPECT_DOUBLE_EQ(r.logLik, w.logLik) << w.u << ", " << w.v;
    EXPECT_DOUBLE_EQ(r.codeLength, w.codeLength) << w.u << ", " << w.v;
    EXPECT_EQ(r.missingParentLoci, w.missingParentLoci) << w.u << ", " << w.v;
    EXPECT_EQ(r.miscalls, w.miscalls) << w.u << ", " << w.v;
  }
  s.errors = Tolerant(0, 0);  // the typed parent's miscall is counted
  EXPECT_FALSE(s(1, 2, 3).accepted);
  s.useMissing = false;  // without the code the rule has nothing to do
  s.marginal = false;
  const CandidateScore designed = s(1, 2, 5);
  s.marginal = true;
  EXPECT_EQ(s(1, 2, 5).logLik, designed.logLik);
}

TEST(Compatibility, AgeAndSex) {
  // The difference is the second age minus the first, with both bounds included: 4 - 3 = 1 fits, 5
  // - 3 = 2 and 3 - 3 = 0 do not. Any negative age, such as -1 or -5, counts as unknown and fits.
  EXPECT_TRUE(AgeCompatible(3, 4, 1, 1));
  EXPECT_FALSE(AgeCompatible(3, 5, 1, 1));
  EXPECT_FALSE(AgeCompatible(3, 3, 1, 1));
  EXPECT_TRUE(AgeCompatible(-1, 3, 1, 1));
  EXPECT_TRUE(AgeCompatible(3, -5, 1, 1));
  EXPECT_TRUE(SexCompatible(2, 2, false));
  // With sexes in use, two equal known sexes are refused; 0 is unknown and goes with anything.
  EXPECT_FALSE(SexCompatible(2, 2, true));
  EXPECT_FALSE(SexCompatible(1, 1, true));
  EXPECT_TRUE(SexCompatible(0, 0, true));
  EXPECT_TRUE(SexCompatible(2, 0, true));
  EXPECT_TRUE(SexCompatible(1, 2, true));
}

}  // namespace
}  // namespace tav
