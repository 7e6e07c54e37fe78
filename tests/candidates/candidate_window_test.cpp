// The lists built through the age buckets and the allele screens against a
// plain scan over every individual and every pair of accepted singles, on
// random populations with missing alleles, unknown ages and sexes, for
// several windows and tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>

#include "candidates/candidates.h"
#include "core/generator.h"

namespace tav {
namespace {

// One scenario for Simulate and the builder. kSettings fills the fields by position, so their
// order must match its rows. unknownAge is a probability per individual, missing a probability per
// locus.
struct Setting {
  const char* name;
  double minAge, maxAge;
  int maxDropout, maxMiscall, maxCombined;
  bool useMissing, useSex;
  int loci, alleles;
  double unknownAge, missing;
};

struct Population {
  dna_type table;
  DemographicObj demo;
  frequency_list freq;
};

// Five cohorts; after the first, most individuals inherit one allele per
// locus from each of two older individuals, so singles and pairs pass.
Population Simulate(const Setting& s, int n) {
  UniformGenerator g;
  // Gives 0 to count - 1; callers add 1 where they need an index or allele that counts from 1.
  auto pick = [&](int count) { return static_cast<int>(g.Draw() * count); };
  Population p;
  p.table.individuals = n;
  p.table.loci = s.loci;
  // Locus l takes columns 2l - 1 and 2l; column 0 is unused.
  p.table.genotypes.assign(static_cast<size_t>(n) + 1, IntegerArray(2 * static_cast<size_t>(s.loci) + 1, 0));
  p.demo.ages = NewArray<IntegerArray>(n);
  p.demo.sexes = NewArray<IntegerArray>(n);
  p.demo.ids = NewArray<IntegerArray>(n);
  const int perCohort = n / 5;
  for (int i = 1; i <= n; ++i) {
    // The cap at 4 puts any remainder of n / 5 into the last cohort. For n = 150, individuals 1 to
    // 30 get age 4 and 121 to 150 age 0, so older individuals have lower indices and their rows
    // are filled before anyone inherits from them.
    const int cohort = std::min(4, (i - 1) / perCohort);
    p.demo.ages[i] = g.Draw() < s.unknownAge ? -1 : 4 - cohort;
    // Sex 0 is unknown and may pair with either sex.
    p.demo.sexes[i] = pick(3);
    p.demo.ids[i] = i;
    IntegerArray& row = p.table.genotypes[static_cast<size_t>(i)];
    const bool inherits = cohort > 0 && g.Draw() < 0.8;
    // Parents come from any earlier cohort: individual 70 of 150 is in cohort 2 and draws from 1
    // to 60. The max keeps the range non-empty for cohort 0, which does not inherit. Both draws
    // may hit the same individual.
    const int a = 1 + pick(std::max(1, cohort * perCohort)), b = 1 + pick(std::max(1, cohort * perCohort));
    for (int c = 1; c <= 2 * s.loci; ++c) {
      const IntegerArray& parent = p.table.genotypes[static_cast<size_t>(c % 2 ? a : b)];
      // Odd columns inherit from a, even ones from b. Columns 5 and 6 both give 5, the first
      // column of locus 3, and pick(2) then chooses one of that parent's two alleles.
      const int locusFirst = c % 2 ? c : c - 1;
      row[c] = inherits ? parent[locusFirst + pick(2)] : 1 + pick(s.alleles);
      if (g.Draw() < 0.03) row[c] = 1 + pick(s.alleles);  // a miscall
    }
    // Blanks one allele of a locus at a time. Later cohorts can inherit these zeros, so a locus
    // may still end up with both alleles missing.
    for (int l = 1; l <= s.loci; ++l)
      if (g.Draw() < s.missing) row[2 * l - 1 + pick(2)] = 0;
  }
  p.demo.ageDifferenceMin = s.minAge;
  p.demo.ageDifferenceMax = s.maxAge;
  p.freq.assign(static_cast<size_t>(s.loci) + 1, RealArray(static_cast<size_t>(s.alleles) + 1, 1.0 / s.alleles));
  return p;
}

// Keeps the argument order of AddEntry in one place; most of the arguments are plain numbers, so a
// swap would compile unnoticed.
void Append(LikList& list, ParentPair pair, const CandidateScore& s, double logChoices) {
  list.AddEntry(pair, s.logLik, logChoices, s.codeLength, s.missingOffspringLoci, s.missingParentLoci, s.dropouts,
                s.miscalls);
}

// The list of individual i as the plain scan builds it.
LikList PlainList(const Population& p, const ScoringInputs& in, bool useSex, int i) {
  const int n = p.table.individuals;
  auto compatible = [&](int j) {
    return j != i && AgeCompatible(p.demo.ages[i], p.demo.ages[j], p.demo.ageDifferenceMin, p.demo.ageDifferenceMax);
  };
  // Counts the compatible candidates before any genotype is scored, so candidates rejected later
  // still add to the number of choices.
  int64_t d = 0, f = 0, m = 0;
  for (int j = 1; j <= n; ++j)
    if (compatible(j)) {
      ++d;
      f += useSex && p.demo.sexes[j] == 1;
      m += useSex && p.demo.sexes[j] == 2;
    }
  // Pairs of d candidates less the pairs within each known sex. For d = 5, f = 2 and m = 2 this is
  // 10 - 1 - 1 = 8; without sexes f and m stay 0 and it is 10.
  const int64_t g = d * (d - 1) / 2 - f * (f - 1) / 2 - m * (m - 1) / 2;
  // A count of 0 is read as 1, so that log2 gives 0 and not minus infinity.
  const double logSingle = std::log2(static_cast<double>(d > 0 ? d : 1));
  const double logPair = std::log2(static_cast<double>(g > 0 ? g : 1));
  LikList list;
  list.Reset();
  Append(list, ParentPair{0, 0}, ScoreCandidate(in, i, 0, 0), 0);
  std::vector<int> singles;
  // Ascending order matters here and in the pair loops: the sort keeps ties in the order of
  // appending, and the comparison expects the same order from the builder.
  for (int u = 1; u <= n; ++u) {
    if (!compatible(u)) continue;
    const CandidateScore s = ScoreCandidate(in, i, u, 0);
    if (!s.accepted) continue;
    Append(list, ParentPair{u, 0}, s, logSingle);
    singles.push_back(u);
  }
  // Pairs are formed from accepted singles alone, with the smaller index first, so each pair
  // appears once.
  for (size_t a = 0; a < singles.size(); ++a)
    for (size_t b = a + 1; b < singles.size(); ++b) {
      if (!SexCompatible(p.demo.sexes[singles[a]], p.demo.sexes[singles[b]], useSex)) continue;
      const CandidateScore s = ScoreCandidate(in, i, singles[a], singles[b]);
      if (s.accepted) Append(list, ParentPair{singles[a], singles[b]}, s, logPair);
    }
  SortCandidateList(list, false);
  return list;
}

template <class Column>
bool SameBits(const Column& x, const Column& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0;
}

// The rows vary what decides whether a candidate is looked at. The window -1 to 2 admits younger
// and equally old candidates, 0.5 to 2.5 admits the whole-year differences 1 and 2, and the last
// row has 70 alleles at each locus.
const Setting kSettings[] = {
    {"one miscall, window 1..4", 1, 4, 0, 1, 1, false, false, 10, 6, 0, 0},
    {"designed window, no errors", 1, 1, 0, 0, 0, false, false, 6, 4, 0, 0},
    {"missing code on, sexes, dropouts", 1, 3, 1, 1, 2, true, true, 8, 5, 0.1, 0.05},
    {"missing code off: zero alleles spread", 1, 3, 1, 1, 1, false, true, 8, 5, 0, 0.05},
    {"window holds 0 and negatives", -1, 2, 1, 2, 3, true, false, 6, 3, 0.05, 0.02},
    {"tolerance beyond the loci: nothing screened", 1, 4, 9, 9, 9, false, false, 4, 8, 0, 0},
    {"more than 64 loci: no pair screen", 1, 2, 2, 2, 2, false, true, 70, 3, 0.05, 0.01},
    {"fractional window", 0.5, 2.5, 0, 1, 1, true, true, 6, 70, 0.1, 0.02},
};

TEST(BuildCandidateLists, SameAsThePlainScan) {
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.name);
    const int n = s.loci > 64 ? 60 : 150;
    const Population p = Simulate(s, n);
    CandidateOptions options;
    options.errors.maxDropout = s.maxDropout;
    options.errors.maxMiscall = s.maxMiscall;
    options.errors.maxCombined = s.maxCombined;
    options.useMissingAlleleCode = s.useMissing;
    options.threads = 3;
    LikListList lists;
    BuildCandidateLists(lists, p.table, p.demo, s.useSex, p.freq, options);
    // Uses the same tolerances and missing-allele setting as the builder's options; otherwise the
    // two sides would score different rules.
    const ScoringInputs in{p.table, p.freq, options.errors, s.useMissing};
    int64_t pairs = 0;
    for (int i = 1; i <= n; ++i) {
      const LikList plain = PlainList(p, in, s.useSex, i);
      const LikList& built = lists[static_cast<size_t>(i)];
      // Compares the pairs first and stops there on a mismatch, since differences in the other
      // columns would then merely follow from it.
      ASSERT_TRUE(SameBits(built.pairs, plain.pairs)) << "individual " << i;
      const bool same = std::apply(
          [&](const auto&... x) {
            return std::apply([&](const auto&... y) { return (SameBits(x, y) && ...); }, LikList::ColumnsOf(plain));
          },
          LikList::ColumnsOf(built));
      EXPECT_TRUE(same) << "individual " << i;
      for (const ParentPair& pair : plain.pairs) pairs += pair.parent2 > 0;
    }
    // Guards against an empty success: without accepted pairs the comparison would say nothing
    // about the pair path.
    EXPECT_GT(pairs, 0) << "the population should give pair entries";
  }
}

}  // namespace
}  // namespace tav
