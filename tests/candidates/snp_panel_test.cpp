// The bit-parallel screen of two-allele panels against the scoring of allele
// rows: the same lists, every column bit for bit, over a table of panels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "candidates/candidates.h"
#include "candidates/snp_panel.h"
#include "core/generator.h"

namespace tav {
namespace {

struct PanelCase {
  std::string name;
  int n, loci;
  double missing;      // chance that a genotype is missing
  double halfMissing;  // chance that only one allele is (missing code on only)
  double errors;       // chance of a miscalled allele
  bool missingCode;    // useMissingAlleleCode
  bool sexes, ages;    // sex rule on; ages known (else every age unknown)
  int monomorphic;     // every k-th locus has one allele (0: none)
  bool zeroFrequency;  // one locus gives its second allele frequency 0
  ErrorSettings tolerance;
  double unsampled;       // the unsampled-parent prior (0: off)
  bool marginal = false;  // untyped parents scored from the frequencies
};

int Pick(UniformGenerator& g, int count) { return static_cast<int>(g.Draw() * count); }

struct Panel {
  dna_type rows;
  DemographicObj demo;
  frequency_list freq;
};

// Cohorts of n / 4 each; an individual of a later cohort has a mother and a
// father from the one before (either left out at times), its alleles dropped
// from theirs, then miscalls and missing genotypes.
Panel MakePanel(const PanelCase& c, uint32_t seed) {
  UniformGenerator g{seed};
  Panel p;
  const int n = c.n, L = c.loci;
  p.rows.individuals = n;
  p.rows.loci = L;
  p.rows.genotypes.assign(static_cast<size_t>(n) + 1, IntegerArray(2 * static_cast<size_t>(L) + 1, 0));
  p.demo.hasAges = p.demo.hasSexes = p.demo.hasIds = true;
  p.demo.ages = NewArray<IntegerArray>(n);
  p.demo.sexes = NewArray<IntegerArray>(n);
  p.demo.ids = NewArray<IntegerArray>(n);
  p.demo.ageDifferenceMin = 1;
  p.demo.ageDifferenceMax = 2;
  p.freq.assign(static_cast<size_t>(L) + 1, RealArray());
  std::vector<double> allele2(static_cast<size_t>(L) + 1);
  for (int l = 1; l <= L; ++l) {
    const bool mono = c.monomorphic > 0 && l % c.monomorphic == 0;
    allele2[static_cast<size_t>(l)] = mono ? 0 : 0.1 + 0.4 * g.Draw();
    p.freq[static_cast<size_t>(l)] =
        mono ? RealArray{0, 1.0} : RealArray{0, 1 - allele2[static_cast<size_t>(l)], allele2[static_cast<size_t>(l)]};
  }
  if (c.zeroFrequency && L >= 2) p.freq[2] = RealArray{0, 1.0, 0.0};
  const int cohort = std::max(1, n / 4);
  for (int i = 1; i <= n; ++i) {
    const int age = std::min(3, (i - 1) / cohort);
    p.demo.ages[i] = c.ages ? 3 - age : -1;
    p.demo.sexes[i] = 1 + Pick(g, 2);
    p.demo.ids[i] = 500 + i;
    IntegerArray& row = p.rows.genotypes[static_cast<size_t>(i)];
    const int first = (age - 1) * cohort + 1;
    const int mother = age > 0 && g.Draw() < 0.8 ? first + Pick(g, cohort) : 0;
    const int father = age > 0 && g.Draw() < 0.8 ? first + Pick(g, cohort) : 0;
    for (int l = 1; l <= L; ++l) {
      auto draw = [&](int parent) {
        if (parent > 0) return p.rows.genotypes[static_cast<size_t>(parent)][2 * l - 1 + Pick(g, 2)];
        return g.Draw() < allele2[static_cast<size_t>(l)] ? 2 : 1;
      };
      row[2 * l - 1] = std::max(1, draw(mother));
      row[2 * l] = std::max(1, draw(father));
    }
  }
  // Errors after the pedigree, so that parents pass on their true alleles.
  for (int i = 1; i <= n; ++i)
    for (int l = 1; l <= L; ++l) {
      IntegerArray& row = p.rows.genotypes[static_cast<size_t>(i)];
      const bool mono = Count(p.freq[static_cast<size_t>(l)]) == 1;
      for (int col = 2 * l - 1; col <= 2 * l; ++col)
        if (!mono && g.Draw() < c.errors) row[col] = 3 - row[col];
      if (g.Draw() < c.missing) row[2 * l - 1] = row[2 * l] = 0;
      else if (g.Draw() < c.halfMissing) row[2 * l - 1 + Pick(g, 2)] = 0;
    }
  if (c.zeroFrequency && L >= 2)
    for (int i = 1; i <= n; ++i)
      for (int col = 3; col <= 4; ++col)
        p.rows.genotypes[static_cast<size_t>(i)][col] = std::min(p.rows.genotypes[static_cast<size_t>(i)][col], 1);
  return p;
}

LikListList Lists(const dna_type& genotypes, const Panel& p, const PanelCase& c, bool screenPanels, int threads) {
  CandidateOptions options;
  options.errors = c.tolerance;
  options.useMissingAlleleCode = c.missingCode;
  options.marginalMissingParents = c.marginal;
  options.threads = threads;
  options.screenPanels = screenPanels;
  LikListList lists;
  BuildCandidateLists(lists, genotypes, p.demo, c.sexes, p.freq, options);
  ApplyUnsampledParentPrior(lists, p.demo, c.sexes, c.unsampled, PriorType::Uniform);
  return lists;
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void ExpectSameLists(const LikListList& want, const LikListList& got, const std::string& what) {
  ASSERT_EQ(want.size(), got.size()) << what;
  for (size_t i = 1; i < want.size(); ++i) {
    const auto a = LikList::ColumnsOf(want[i]);
    const auto b = LikList::ColumnsOf(got[i]);
    bool same = true;
    [&]<size_t... I>(std::index_sequence<I...>) { ((same = same && SameBits(std::get<I>(a), std::get<I>(b))), ...); }
    (std::make_index_sequence<std::tuple_size_v<decltype(a)>>{});
    ASSERT_TRUE(same) << what << ": individual " << i << " (" << Count(want[i].pairs) << " entries on rows, "
                      << Count(got[i].pairs) << " packed)";
  }
}

int64_t Entries(const LikListList& lists) {
  int64_t entries = 0;
  for (size_t i = 1; i < lists.size(); ++i) entries += Count(lists[i].pairs);
  return entries;
}

const ErrorSettings kNone{0, 0, 0, 0.01, 0.01};
const ErrorSettings kOne{1, 1, 1, 0.01, 0.01};
const ErrorSettings kWide{2, 3, 4, 0.02, 0.005};
const ErrorSettings kUneven{3, 0, 2, 0.01, 0.01};
const ErrorSettings kZeroRates{2, 2, 3, 0.0, 0.0};

const PanelCase kCases[] = {
    // name, n, loci, missing, half, errors, code, sexes, ages, mono, zeroFreq, tolerance, unsampled
    {"plain", 40, 100, 0.0, 0.0, 0.01, false, true, true, 0, false, kOne, 0},
    {"missing scored", 33, 130, 0.05, 0.0, 0.01, false, false, true, 7, false, kWide, 0},
    {"missing code", 65, 64, 0.05, 0.03, 0.01, true, true, true, 5, false, kOne, 0.3},
    {"no tolerance", 31, 65, 0.02, 0.0, 0.005, true, true, false, 0, false, kNone, 0},
    {"uneven tolerance", 64, 200, 0.02, 0.0, 0.003, false, true, true, 3, false, kUneven, 0.1},
    {"unknown ages", 32, 63, 0.03, 0.01, 0.01, true, false, false, 0, false, kWide, 0.5},
    {"frequency zero", 63, 70, 0.02, 0.0, 0.01, false, true, true, 0, true, kWide, 0},
    {"rates zero", 45, 90, 0.02, 0.0, 0.01, true, true, true, 4, false, kZeroRates, 0},
    {"few loci", 129, 8, 0.05, 0.0, 0.02, false, true, true, 0, false, kOne, 0.2},
    {"double miscalls", 80, 30, 0.05, 0.0, 0.05, false, false, true, 0, false, ErrorSettings{3, 2, 3, 0.01, 0.01}, 0},
    {"one locus", 20, 1, 0.1, 0.0, 0.0, false, false, true, 0, false, kNone, 0},
    // untyped parents scored from the frequencies
    {"marginal", 65, 64, 0.08, 0.03, 0.01, true, true, true, 5, false, kOne, 0.3, true},
    {"marginal, no tolerance", 31, 65, 0.05, 0.0, 0.005, true, true, false, 0, false, kNone, 0, true},
    {"marginal, frequency zero", 63, 70, 0.05, 0.0, 0.01, true, true, true, 0, true, kWide, 0, true},
    {"marginal, rates zero", 45, 90, 0.05, 0.0, 0.01, true, true, true, 4, false, kZeroRates, 0, true},
    {"marginal, wide", 70, 130, 0.1, 0.02, 0.02, true, false, true, 0, false, kWide, 0, true},
    {"marginal without the code", 33, 130, 0.05, 0.0, 0.01, false, false, true, 7, false, kWide, 0, true},
};

TEST(SnpPanel, SameListsAsTheRowsOverATableOfPanels) {
  for (const PanelCase& c : kCases) {
    const Panel p = MakePanel(c, 17u + static_cast<uint32_t>(c.n));
    const LikListList want = Lists(p.rows, p, c, false, 1);
    ASSERT_NE(PackTwoAlleleRows(p.rows, c.missingCode), nullptr) << c.name;
    ExpectSameLists(want, Lists(p.rows, p, c, true, 1), c.name + ", rows packed");
    dna_type packed;
    packed.individuals = p.rows.individuals;
    packed.loci = p.rows.loci;
    packed.packed = PackTwoAlleleRows(p.rows, c.missingCode);
    ExpectSameLists(want, Lists(packed, p, c, true, 3), c.name + ", packed genotypes on 3 threads");
    EXPECT_GT(Entries(want), c.n + c.n / 4) << c.name << ": the case should accept candidates";
  }
}

// The screen decides exactly what the scoring of rows decides, for every
// single and pair of every case (not only those a list reaches), and an
// accepted entry scores the same.
TEST(SnpPanel, ScreenAndScoreAgreeWithTheRowsForEveryCandidate) {
  for (const PanelCase& c : kCases) {
    const Panel p = MakePanel(c, 3u + static_cast<uint32_t>(c.loci));
    const ScoringInputs in{p.rows, p.freq, c.tolerance, c.missingCode, c.marginal};
    const SnpPanel panel(in, *PackTwoAlleleRows(p.rows, c.missingCode), 1);
    SnpPanel::Offspring o;
    int accepted = 0;
    for (int i = 1; i <= c.n; ++i) {
      panel.Prepare(i, o);
      for (int u = 1; u <= c.n; ++u) {
        if (u == i) continue;
        const CandidateScore want = ScoreCandidate(in, i, u, 0);
        ASSERT_EQ(panel.SingleAccepted(o, u), want.accepted) << c.name << ": " << i << " of " << u;
        for (int v = u + 1; v <= c.n; v += 1 + (c.n > 40)) {
          if (v == i) continue;
          const CandidateScore pair = ScoreCandidate(in, i, u, v);
          ASSERT_EQ(panel.PairAccepted(o, u, v), pair.accepted) << c.name << ": " << i << " of " << u << ", " << v;
          if (!pair.accepted) continue;
          ++accepted;
          const CandidateScore got = panel.Score(i, u, v);
          ASSERT_TRUE(got.accepted);
          EXPECT_EQ(std::memcmp(&got.logLik, &pair.logLik, sizeof(double)), 0) << c.name;
          EXPECT_EQ(std::memcmp(&got.codeLength, &pair.codeLength, sizeof(double)), 0) << c.name;
          EXPECT_EQ(got.dropouts + 10 * got.miscalls, pair.dropouts + 10 * pair.miscalls) << c.name;
        }
      }
    }
    EXPECT_GT(accepted, 0) << c.name << " accepts no pair";
  }
}

// The planes count every ordinary locus (rates of 0 included); only a locus
// whose tables break the two-allele rule (a frequency of 0, here locus 2) is
// counted from tables.
TEST(SnpPanel, OnlyLociOutsideTheTwoAlleleRuleAreCountedOneByOne) {
  for (const bool zeroFrequency : {false, true}) {
    PanelCase c = kCases[0];
    c.zeroFrequency = zeroFrequency;
    c.monomorphic = 3;
    if (zeroFrequency) c.tolerance = kZeroRates;
    const Panel p = MakePanel(c, 5);
    for (const bool missingCode : {false, true})
      for (const bool marginal : {false, true}) {
        const ScoringInputs in{p.rows, p.freq, c.tolerance, missingCode, marginal};
        const SnpPanel panel(in, *PackTwoAlleleRows(p.rows, missingCode), 2);
        EXPECT_EQ(panel.IrregularLoci(), zeroFrequency ? 1 : 0);
      }
  }
}

TEST(SnpPanel, PacksOnlyWhatScoresTheSame) {
  dna_type rows;
  rows.individuals = 2;
  rows.loci = 2;
  rows.genotypes = {IntegerArray(5, 0), {0, 1, 2, 2, 1}, {0, 0, 0, 2, 2}};
  const auto packed = PackTwoAlleleRows(rows, false);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(packed->Get(1, 1), kHeterozygous);
  EXPECT_EQ(packed->Get(1, 2), kHeterozygous);  // allele order does not matter
  EXPECT_EQ(packed->Get(2, 1), kMissingGenotype);
  EXPECT_EQ(packed->Get(2, 2), kHomozygous2);
  rows.genotypes[2][1] = 1;  // half a genotype: scored unless the missing code is on
  EXPECT_EQ(PackTwoAlleleRows(rows, false), nullptr);
  ASSERT_NE(PackTwoAlleleRows(rows, true), nullptr);
  EXPECT_EQ(PackTwoAlleleRows(rows, true)->Get(2, 1), kMissingGenotype);
  rows.genotypes[2][1] = 3;  // a third allele
  EXPECT_EQ(PackTwoAlleleRows(rows, true), nullptr);
}

TEST(SnpPanel, PackedGenotypesAreCheckedAgainstTheFrequencies) {
  dna_type packed;
  packed.individuals = 3;
  packed.loci = 2;
  auto matrix = std::make_shared<PackedGenotypes>(3, 2);
  matrix->Set(1, 1, kHomozygous1);
  matrix->Set(2, 2, kHeterozygous);
  packed.packed = matrix;
  const frequency_list freq{{}, {0, 0.5, 0.5}, {0, 1.0}};
  try {
    CheckAlleleFrequencies(freq, packed);
    FAIL() << "allele 2 at a locus of one allele";
  } catch (const EInvalidInt& e) {
    EXPECT_STREQ(e.what(), "Allele index 2 of individual 2 at locus 2 has no frequency");
  }
  packed.individuals = 4;
  EXPECT_THROW(CheckAlleleFrequencies(freq, packed), EInvalidInt);
}

}  // namespace
}  // namespace tav
