// A panel's genotypes for a job: the allele rows its data table file would
// give, or, for two-allele loci, the packed matrix recoded and the
// frequencies counted word by word without unpacking.
#include <algorithm>
#include <bit>
#include <memory>

#include "core/errors.h"
#include "core/threads.h"
#include "inputs/inputs.h"

namespace tav {

namespace {

constexpr uint64_t kLow = 0x5555555555555555ull;

// The low bit of each 2-bit field of the individuals 1..n that ALLOW selects.
std::vector<uint64_t> IndividualMask(int32_t n, size_t words, const std::function<bool(int32_t)>& allow) {
  std::vector<uint64_t> mask(words, 0);
  for (int32_t i = 1; i <= n; ++i)
    if (allow(i)) mask[static_cast<size_t>(i - 1) / 32] |= uint64_t{1} << (2 * ((i - 1) % 32));
  return mask;
}

// The genotype classes of one locus among the individuals of a mask: their
// counts and the first individual (0-based, -1 none) of each class.
struct LocusClasses {
  int64_t count[4] = {0, 0, 0, 0};
  int64_t first[4] = {-1, -1, -1, -1};
};

LocusClasses ClassesOf(const uint64_t* words, const std::vector<uint64_t>& mask) {
  LocusClasses c;
  for (size_t w = 0; w < mask.size(); ++w) {
    const uint64_t lo = words[w] & kLow, hi = (words[w] >> 1) & kLow, m = mask[w];
    const uint64_t classes[4] = {~lo & ~hi & m, lo & ~hi & m, ~lo & hi & m, lo & hi & m};
    for (int k = 0; k < 4; ++k) {
      if (!classes[k]) continue;
      c.count[k] += std::popcount(classes[k]);
      if (c.first[k] < 0) c.first[k] = static_cast<int64_t>(w) * 32 + std::countr_zero(classes[k]) / 2;
    }
  }
  return c;
}

// Where each raw value (0 missing, allele codes 1 and 2) first occurs in the
// allele columns read in record order, first column first; -1 never.
void FirstPlaces(const LocusClasses& c, int64_t place[3]) {
  auto earliest = [](int64_t a, int64_t b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); };
  place[0] = c.first[3] < 0 ? -1 : 2 * c.first[3];
  place[1] = earliest(c.first[0], c.first[1]) < 0 ? -1 : 2 * earliest(c.first[0], c.first[1]);
  // Allele 2 is the second column of a heterozygote, the first of 2/2.
  const int64_t het = c.first[1] < 0 ? -1 : 2 * c.first[1] + 1, hom = c.first[2] < 0 ? -1 : 2 * c.first[2];
  place[2] = earliest(het, hom);
}

// Appends the values of PLACE not yet listed, in order of first place.
void ListInOrder(const int64_t place[3], IntegerArray& labels, RealArray& freq, const double counts[3], bool counted) {
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int a, int b) { return place[a] < place[b]; });
  for (const int v : order) {
    if (place[v] < 0 || std::find(labels.begin() + 1, labels.end(), v) != labels.end()) continue;
    Append(labels, v);
    Append(freq, counted ? counts[v] : 1.0);
  }
}

int LastIndexOf(const IntegerArray& list, int32_t value) {
  for (int a = Count(list); a >= 1; --a)
    if (list[a] == value) return a;
  return 0;
}

}  // namespace

dna_type ReadPanelGenotypes(const GenotypeStore& panel) {
  const int32_t n = panel.Individuals(), L = panel.Loci();
  CheckPanelMemory((static_cast<int64_t>(n) + 1) * (2 * static_cast<int64_t>(L) + 1) * 4,
                   "the allele rows of " + IntToStr(n) + " samples at " + IntToStr(L) + " loci");
  dna_type raw;
  raw.individuals = n;
  raw.loci = L;
  raw.genotypes.assign(static_cast<size_t>(n) + 1, IntegerArray(2 * static_cast<size_t>(L) + 1, 0));
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t l = 1; l <= L; ++l) {
      const IntPair p = panel.Alleles(i, l);
      raw.genotypes[static_cast<size_t>(i)][2 * static_cast<size_t>(l) - 1] = p.first;
      raw.genotypes[static_cast<size_t>(i)][2 * static_cast<size_t>(l)] = p.second;
    }
  return raw;
}

dna_type PanelGenotypes(const std::shared_ptr<const GenotypeStore>& panel) {
  if (panel->HasMultiAllelic()) return ReadPanelGenotypes(*panel);
  dna_type g;
  g.individuals = panel->Individuals();
  g.loci = panel->Loci();
  g.packed = std::shared_ptr<const PackedGenotypes>(panel, &panel->Packed());
  return g;
}

void EstimatePanelFrequencies(frequency_list& freq, IntegerArrayList& labels, const GenotypeStore& panel,
                              const DemographicObj& demographic, const FrequencyAgeRange& range, int threads,
                              bool missingLast) {
  const int32_t n = panel.Individuals(), L = panel.Loci();
  const PackedGenotypes& packed = panel.Packed();
  const size_t words = static_cast<size_t>(packed.WordsPerLocus());
  auto inRange = [&](int32_t k) {
    return !range.restricted || (range.lo <= demographic.ages[k] && demographic.ages[k] <= range.hi);
  };
  const std::vector<uint64_t> inside = IndividualMask(n, words, inRange);
  const std::vector<uint64_t> outside = IndividualMask(n, words, [&](int32_t k) { return !inRange(k); });
  freq.assign(static_cast<size_t>(L) + 1, RealArray(1, 0.0));
  labels.assign(static_cast<size_t>(L) + 1, IntegerArray(1, 0));
  ParallelChunks(L, threads, [&](int64_t begin, int64_t end) {
    for (int64_t l = begin + 1; l <= end; ++l) {
      const uint64_t* w = packed.LocusWords(static_cast<int32_t>(l));
      const LocusClasses in = ClassesOf(w, inside);
      const double counts[3] = {2.0 * static_cast<double>(in.count[3]),
                                2.0 * static_cast<double>(in.count[0]) + static_cast<double>(in.count[1]),
                                static_cast<double>(in.count[1]) + 2.0 * static_cast<double>(in.count[2])};
      int64_t place[3];
      FirstPlaces(in, place);
      IntegerArray& list = labels[static_cast<size_t>(l)];
      RealArray& f = freq[static_cast<size_t>(l)];
      ListInOrder(place, list, f, counts, true);
      if (range.restricted) {
        FirstPlaces(ClassesOf(w, outside), place);
        ListInOrder(place, list, f, counts, false);
      }
      // The label of missing alleles goes behind the alleles, so that they
      // keep indices 1 and 2; the counts are whole numbers, whose sum and
      // quotients do not depend on the order.
      const int missing = LastIndexOf(list, 0);
      if (missingLast && missing > 0 && missing < Count(list)) {
        list.erase(list.begin() + missing);
        list.push_back(0);
        const double m = f[static_cast<size_t>(missing)];
        f.erase(f.begin() + missing);
        f.push_back(m);
      }
    }
  });
  NormaliseFrequencies(freq);
}

bool RecodePackedPanel(const GenotypeStore& panel, const IntegerArrayList& labels, int32_t missingAlleleCode,
                       dna_type& recoded, int threads) {
  if (panel.HasMultiAllelic() || missingAlleleCode == 1 || missingAlleleCode == 2) return false;
  const int32_t n = panel.Individuals(), L = panel.Loci();
  const PackedGenotypes& source = panel.Packed();
  const size_t words = static_cast<size_t>(source.WordsPerLocus());
  const std::vector<uint64_t> everyone = IndividualMask(n, words, [](int32_t) { return true; });
  std::vector<uint8_t> flip(static_cast<size_t>(L) + 1, 0), packable(static_cast<size_t>(L) + 1, 1);
  ParallelChunks(L, threads, [&](int64_t begin, int64_t end) {
    for (int64_t l = begin + 1; l <= end; ++l) {
      const LocusClasses c = ClassesOf(source.LocusWords(static_cast<int32_t>(l)), everyone);
      static const IntegerArray kNone(1, 0);
      const IntegerArray& list = l <= Count(labels) ? labels[static_cast<size_t>(l)] : kNone;
      const int first = LastIndexOf(list, 1), second = LastIndexOf(list, 2);
      const bool hasFirst = c.count[0] + c.count[1] > 0, hasSecond = c.count[1] + c.count[2] > 0;
      bool ok = (!hasFirst || first == 1 || first == 2) && (!hasSecond || second == 1 || second == 2) &&
                (!hasFirst || !hasSecond || first != second);
      // A missing allele must stay missing: the code 0 or an unlisted label 0.
      if (c.count[3] > 0 && missingAlleleCode != 0 && LastIndexOf(list, 0) > 0) ok = false;
      packable[static_cast<size_t>(l)] = ok;
      flip[static_cast<size_t>(l)] = (hasFirst && first == 2) || (!hasFirst && hasSecond && second == 1);
    }
  });
  for (int32_t l = 1; l <= L; ++l)
    if (!packable[static_cast<size_t>(l)]) return false;
  auto packed = std::make_shared<PackedGenotypes>(source);
  ParallelChunks(L, threads, [&](int64_t begin, int64_t end) {
    for (int64_t l = begin + 1; l <= end; ++l) {
      if (!flip[static_cast<size_t>(l)]) continue;
      uint64_t* w = packed->LocusWords(static_cast<int32_t>(l));
      // 0 <-> 2 where the low bit is clear; 1 and 3 stay.
      for (size_t k = 0; k < words; ++k) w[k] ^= ((~w[k]) & kLow) << 1;
    }
  });
  recoded = dna_type{};
  recoded.individuals = n;
  recoded.loci = L;
  recoded.packed = std::move(packed);
  return true;
}

}  // namespace tav
