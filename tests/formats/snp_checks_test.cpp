#include <gtest/gtest.h>

#include "core/generator.h"
#include "formats/formats.h"

namespace tav {
namespace {

// Hardy-Weinberg genotypes of n individuals at `loci` SNPs (minor allele
// frequencies 0.2 to 0.5), none missing.
std::shared_ptr<PackedGenotypes> Panel(int n, int loci, uint32_t seed) {
  UniformGenerator g{seed};
  auto p = std::make_shared<PackedGenotypes>(n, loci);
  for (int l = 1; l <= loci; ++l) {
    const double q = 0.2 + 0.3 * g.Draw();
    for (int i = 1; i <= n; ++i) p->Set(i, l, static_cast<uint8_t>((g.Draw() < q) + (g.Draw() < q)));
  }
  return p;
}

dna_type Data(std::shared_ptr<PackedGenotypes> p) {
  dna_type d;
  d.individuals = p->Individuals();
  d.loci = p->Loci();
  d.packed = std::move(p);
  return d;
}

TEST(SnpChecks, DuplicatesFoundThroughErrorsAndMissingOnly) {
  // 600 SNPs: the screen sees 256 of them, the comparison all.
  auto p = Panel(300, 600, 3);
  UniformGenerator g{8};
  for (int l = 1; l <= 600; ++l) {
    const uint8_t a = p->Get(10, l);
    p->Set(250, l, g.Draw() < 0.02 ? static_cast<uint8_t>((a + 1) % 3) : a);   // 250 is 10, 2 % miscalled
    p->Set(77, l, g.Draw() < 0.3 ? uint8_t{kMissingGenotype} : p->Get(5, l));  // 77 is 5, 30 % missing
    p->Set(150, l, g.Draw() < 0.5 ? p->Get(20, l) : p->Get(150, l));           // half alike: not a duplicate
  }
  const dna_type d = Data(p);
  const auto counts = CountLocusGenotypes(d, -1, 2);
  const std::vector<DuplicatePair> pairs = FindDuplicateSamples(*p, counts, 3);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first, 5);
  EXPECT_EQ(pairs[0].second, 77);
  EXPECT_EQ(pairs[0].differing, 0);
  EXPECT_EQ(pairs[1].first, 10);
  EXPECT_EQ(pairs[1].second, 250);
  EXPECT_EQ(pairs[1].typedInBoth, 600);
}

TEST(SnpChecks, EachKindOfProblemNamed) {
  auto p = Panel(200, 50, 4);
  EXPECT_TRUE(CheckSnpData(Data(p), -1, {}, {}, 1).empty()) << "a clean panel gives no warning";
  for (int i = 1; i <= 200; ++i) {
    p->Set(i, 3, i <= 30 ? uint8_t{kMissingGenotype} : p->Get(i, 3));  // with 40 and 41 below: typed in 84 %
    p->Set(i, 7, kHeterozygous);                                       // SNP 7 only heterozygotes
    p->Set(i, 9, i == 1 ? kHeterozygous : kHomozygous1);               // SNP 9 one copy of the minor allele
  }
  for (int l = 1; l <= 50; ++l) p->Set(40, l, l <= 10 ? uint8_t{kMissingGenotype} : p->Get(40, l));
  for (int l = 1; l <= 50; ++l) p->Set(41, l, p->Get(12, l));
  StringArray names(201);
  for (int i = 1; i <= 200; ++i) names[static_cast<size_t>(i)] = "fish" + IntToStr(i);
  const StringArray w = CheckSnpData(Data(p), -1, names, {}, 2);
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[0], "SNPs with a call rate below 0.9: locus 3 (0.84)");
  EXPECT_EQ(w[1], "Samples with a call rate below 0.9 of the SNPs: fish40 (0.8)");
  EXPECT_EQ(w[2], "SNPs with a minor allele frequency below 0.01 (monomorphic ones not counted): locus 9 (0.00251)");
  EXPECT_EQ(
      w[3].rfind("SNPs out of Hardy-Weinberg equilibrium (exact test, p below 0.05 / 50 SNPs, Bonferroni): locus 7 (p ",
                 0),
      0u)
      << w[3];
  // SNP 3 is untyped in both.
  EXPECT_EQ(w[4],
            "Duplicate samples, the same individual sampled twice (at most 5 % of the SNPs typed in both differ): "
            "fish12 and fish41 (49 of 49 SNPs typed in both alike)");
  // The quick check before a job leaves the duplicate search out.
  const StringArray quick = CheckSnpData(Data(p), -1, names, {}, 2, false);
  EXPECT_EQ(quick, StringArray(w.begin(), w.begin() + 4));
}

TEST(SnpChecks, NothingForLociOfMoreAlleles) {
  dna_type d;
  d.individuals = 2;
  d.loci = 1;
  d.genotypes = {IntegerArray(3, 0), {0, 120, 124}, {0, 120, 126}};  // three alleles
  EXPECT_TRUE(CheckSnpData(d, 0, {}, {}, 1).empty());
}

// The import filters' memo lines name what the data hold: SNPs in a panel,
// loci elsewhere, with no frequency line where no locus has two alleles.
TEST(SelectSnps, MemoLinesNameTheLociTheFiltersSaw) {
  dna_type micro;  // locus 1 of three alleles, locus 2 of two
  micro.individuals = 2;
  micro.loci = 2;
  micro.genotypes = {IntegerArray(5, 0), {0, 120, 124, 7, 8}, {0, 120, 126, 8, 8}};
  dna_type microOnly = micro;
  microOnly.loci = 1;
  microOnly.genotypes = {IntegerArray(3, 0), {0, 120, 124}, {0, 120, 126}};
  const dna_type snps = Data(Panel(4, 3, 5));
  ImportOptions::SnpFilter all, frequencyOnly;
  all.minCallRate = 0.5;
  all.minMaf = frequencyOnly.minMaf = 0.01;
  all.excludeDuplicates = true;
  const struct {
    const dna_type* data;
    const ImportOptions::SnpFilter* filter;
    const char* lines;
  } cases[] = {
      {&micro, &all,
       "Minimum call rate 0.5: 0 loci of 2 and 0 samples of 2 excluded.|"
       "Minimum minor allele frequency 0.01: 0 loci of 1 with two alleles excluded.|"
       "Duplicate samples: not searched (the search compares panels of two-allele loci)."},
      {&microOnly, &frequencyOnly, ""},
      {&snps, &all,
       "Minimum call rate 0.5: 0 SNPs of 3 and 0 samples of 4 excluded.|"
       "Minimum minor allele frequency 0.01: 0 SNPs of 3 excluded.|"
       "Duplicate samples: 0 pairs found, 0 samples excluded (the later of each pair)."},
  };
  for (const auto& c : cases) {
    std::string lines;
    for (const std::string& l : SelectSnps(*c.data, 0, *c.filter, 1).memoLines) lines += (lines.empty() ? "" : "|") + l;
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace tav
