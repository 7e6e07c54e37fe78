#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "candidates/candidates.h"

namespace tav {

namespace {

// IBD coefficients (k0, k1, k2) of each relationship, in Relationship order.
constexpr double kIbd[kRelationships][3] = {
    {0, 1, 0},          // parent-offspring
    {0.25, 0.5, 0.25},  // full siblings
    {0.5, 0.5, 0},      // half siblings
    {0.5, 0.5, 0},      // grandparent-grandchild
    {0.5, 0.5, 0},      // full avuncular
    {0.75, 0.25, 0},    // half avuncular
    {1, 0, 0},          // unrelated
};
constexpr int kStride = 8;  // doubles per genotype pair in a locus table
constexpr double kFloor = 1e-300;

// One ordered reading of an observed genotype: the allele each slot shows
// (0: the slot shows nothing, after a dropout) and its weight.
struct Reading {
  int s1 = 0, s2 = 0;
  double weight = 0;
};

// The readings of genotype (x, y): a heterozygote is either order of its
// alleles, seen without a dropout; a homozygote is both slots seen, or one
// slot (either) after a dropout that hides the other.
int Readings(int x, int y, double dropout, Reading out[3]) {
  if (x != y) {
    out[0] = {x, y, 1 - dropout};
    out[1] = {y, x, 1 - dropout};
    return 2;
  }
  out[0] = {x, x, 1 - dropout};
  out[1] = {x, 0, dropout / 2};
  out[2] = {0, x, dropout / 2};
  return 3;
}

// Probabilities of the observed genotypes of two individuals given 0, 1 or
// 2 alleles identical by descent. A miscall replaces an allele by one drawn
// from the population, so a slot shows allele x with chance p_x whatever it
// holds, and two slots that hold one allele show x and y with S(x, y).
struct LocusModel {
  const double* p;  // frequencies 1..K
  double visible;   // (1 - miscall)^2: an identical-by-descent allele shows as the same in both
  double F(int x) const { return x == 0 ? 1.0 : std::max(p[x], kFloor); }
  double S(int x, int y) const {
    if (x == 0 || y == 0) return F(x) * F(y);
    return visible * (x == y ? F(x) : 0.0) + (1 - visible) * F(x) * F(y);
  }
  void Pair(const Reading& a, const Reading& b, double w, double P[3]) const {
    const int as[2] = {a.s1, a.s2}, bs[2] = {b.s1, b.s2};
    P[0] += w * F(a.s1) * F(a.s2) * F(b.s1) * F(b.s2);
    double one = 0;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) one += S(as[i], bs[j]) * F(as[1 - i]) * F(bs[1 - j]);
    P[1] += w * one / 4;
    P[2] += w * (S(a.s1, b.s1) * S(a.s2, b.s2) + S(a.s1, b.s2) * S(a.s2, b.s1)) / 2;
  }
};

// The genotypes of a packed matrix by code: 1 + the copies of allele 2.
const std::vector<std::pair<int, int>> kPackedGenotypes{{0, 0}, {1, 1}, {1, 2}, {2, 2}};

}  // namespace

RelationshipLikelihoods::RelationshipLikelihoods(const dna_type& g, const frequency_list& freq, double dropoutRate,
                                                 double miscallRate)
    : loci_(g.loci), packed_(g.packed) {
  const int n = g.individuals, L = g.loci;
  size_.assign(static_cast<size_t>(L), 1);
  tables_.resize(static_cast<size_t>(L));
  if (n < 1 || L < 1 || static_cast<int>(freq.size()) <= L) {
    loci_ = 0;
    return;
  }
  // A packed matrix is read in place by its codes: unpacking it would take
  // 4 bytes a genotype.
  if (!packed_) codes_.assign(static_cast<size_t>(n) * L, 0);
  const LocusModel base{nullptr, (1 - miscallRate) * (1 - miscallRate)};
  for (int l = 1; l <= L; ++l) {
    std::vector<std::pair<int, int>> genotypes{{0, 0}};
    if (packed_) {
      genotypes = kPackedGenotypes;
    } else {
      std::unordered_map<int64_t, uint32_t> index;
      for (int i = 1; i <= n; ++i) {
        const IntegerArray& row = g.genotypes[static_cast<size_t>(i)];
        int x = row[2 * l - 1], y = row[2 * l];
        if (x <= 0 || y <= 0) continue;
        if (x > y) std::swap(x, y);
        const int64_t key = (static_cast<int64_t>(x) << 32) | static_cast<uint32_t>(y);
        auto [it, added] = index.emplace(key, static_cast<uint32_t>(genotypes.size()));
        if (added) genotypes.emplace_back(x, y);
        codes_[static_cast<size_t>(i - 1) * L + l - 1] = it->second;
      }
    }
    const int D = static_cast<int>(genotypes.size());
    size_[static_cast<size_t>(l - 1)] = D;
    std::vector<double>& table = tables_[static_cast<size_t>(l - 1)];
    table.assign(static_cast<size_t>(D) * D * kStride, 0.0);
    LocusModel model = base;
    model.p = freq[static_cast<size_t>(l)].data();
    for (int a = 1; a < D; ++a)
      for (int b = 1; b < D; ++b) {
        Reading ra[3], rb[3];
        const int na = Readings(genotypes[a].first, genotypes[a].second, dropoutRate, ra);
        const int nb = Readings(genotypes[b].first, genotypes[b].second, dropoutRate, rb);
        double P[3] = {0, 0, 0};
        for (int i = 0; i < na; ++i)
          for (int j = 0; j < nb; ++j) model.Pair(ra[i], rb[j], ra[i].weight * rb[j].weight, P);
        double* cell = &table[(static_cast<size_t>(a) * D + b) * kStride];
        for (int r = 0; r < kRelationships; ++r)
          cell[r] = std::log10(std::max(kFloor, kIbd[r][0] * P[0] + kIbd[r][1] * P[1] + kIbd[r][2] * P[2]));
      }
  }
}

void RelationshipLikelihoods::LogLik(int a, int b, double out[kRelationships]) const {
  double sum[kStride] = {0, 0, 0, 0, 0, 0, 0, 0};
  if (packed_ && loci_ > 0) {
    // Each individual's word and bits once; the loci follow one another.
    const uint64_t* words = packed_->LocusWords(1);
    const int64_t stride = packed_->WordsPerLocus();
    const size_t wordA = static_cast<size_t>((a - 1) / PackedGenotypes::kPerWord);
    const size_t wordB = static_cast<size_t>((b - 1) / PackedGenotypes::kPerWord);
    const int bitA = 2 * ((a - 1) % PackedGenotypes::kPerWord), bitB = 2 * ((b - 1) % PackedGenotypes::kPerWord);
    for (int l = 0; l < loci_; ++l, words += stride) {
      // Code c of kPackedGenotypes is the packed code + 1; missing (3) becomes 0.
      const uint64_t codeA = ((words[wordA] >> bitA) + 1) & 3u, codeB = ((words[wordB] >> bitB) + 1) & 3u;
      const double* cell = &tables_[static_cast<size_t>(l)][(codeA * 4 + codeB) * kStride];
      for (int r = 0; r < kStride; ++r) sum[r] += cell[r];
    }
    for (int r = 0; r < kRelationships; ++r) out[r] = sum[r];
    return;
  }
  const uint32_t* codesA = &codes_[static_cast<size_t>(a - 1) * loci_];
  const uint32_t* codesB = &codes_[static_cast<size_t>(b - 1) * loci_];
  for (int l = 0; l < loci_; ++l) {
    const size_t D = static_cast<size_t>(size_[static_cast<size_t>(l)]);
    const double* cell = &tables_[static_cast<size_t>(l)][(codesA[l] * D + codesB[l]) * kStride];
    for (int r = 0; r < kStride; ++r) sum[r] += cell[r];
  }
  for (int r = 0; r < kRelationships; ++r) out[r] = sum[r];
}

void RelationshipsAllowedByAge(const DemographicObj& d, int a, int b, bool allowed[kRelationships]) {
  std::fill(allowed, allowed + kRelationships, true);
  if (!d.hasAges || a >= static_cast<int>(d.ages.size()) || b >= static_cast<int>(d.ages.size())) return;
  const int ageA = d.ages[a], ageB = d.ages[b];
  if (ageA < 0 || ageB < 0) return;
  const double diff = std::abs(static_cast<double>(ageA - ageB));
  const double lo = d.ageDifferenceMin, hi = d.ageDifferenceMax;
  auto within = [diff](double from, double to) {
    // Either individual may be the older one when the range spans 0.
    return (diff >= from && diff <= to) || (-diff >= from && -diff <= to);
  };
  allowed[static_cast<int>(Relationship::ParentOffspring)] = within(lo, hi);
  allowed[static_cast<int>(Relationship::FullSibling)] = diff <= hi - lo;
  allowed[static_cast<int>(Relationship::HalfSibling)] = diff <= hi - lo;
  allowed[static_cast<int>(Relationship::Grandparent)] = within(2 * lo, 2 * hi);
  allowed[static_cast<int>(Relationship::FullAvuncular)] = within(2 * lo - hi, 2 * hi - lo);
  allowed[static_cast<int>(Relationship::HalfAvuncular)] = within(2 * lo - hi, 2 * hi - lo);
}

bool LikelierOtherRelative(const RelationshipLikelihoods& likelihoods, const DemographicObj& demographic, int i,
                           int u) {
  constexpr int first = static_cast<int>(Relationship::FullSibling), end = static_cast<int>(Relationship::Unrelated);
  bool allowed[kRelationships];
  RelationshipsAllowedByAge(demographic, i, u, allowed);
  if (std::none_of(allowed + first, allowed + end, [](bool a) { return a; })) return false;  // the ages decide
  double logLik[kRelationships];
  likelihoods.LogLik(i, u, logLik);
  const double po = logLik[static_cast<int>(Relationship::ParentOffspring)];
  for (int r = first; r < end; ++r)
    if (allowed[r] && logLik[r] > po + kRelativeMargin) return true;
  return false;
}

}  // namespace tav
