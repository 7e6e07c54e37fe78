#include "candidates/candidate_screen.h"

#include <algorithm>
#include <bit>
#include <map>

namespace tav {

namespace {

constexpr int kMaxScreenedTolerance = 15;  // more tolerated miscalls: singles are not screened

// The set bits of x when there are fewer than limit, else -1; a loop over the
// few bits a tolerance allows costs less than a population count here.
int FewerBitsThan(uint64_t x, int limit) {
  int count = 0;
  for (; x; x &= x - 1)
    if (++count >= limit) return -1;
  return count;
}

int32_t SexCount(const std::vector<int32_t>& members, const DemographicObj& demo, int sex) {
  int32_t count = 0;
  for (const int32_t r : members) count += demo.sexes[r] == sex;
  return count;
}

}  // namespace

CandidateScreen::CandidateScreen(const ScoringInputs& in, const DemographicObj& demographic, bool useSex,
                                 bool alleleSets)
    : in_(in), demo_(demographic), useSex_(useSex) {
  const int n = in.recoded.individuals, L = in.recoded.loci;
  tolerance_ = std::min(in.errors.maxMiscall, in.errors.maxCombined);
  alleleOffset_.assign(static_cast<size_t>(L) + 2, 0);
  for (int l = 1; l <= L; ++l)
    alleleOffset_[static_cast<size_t>(l) + 1] = alleleOffset_[static_cast<size_t>(l)] + in.freq[l].size();
  alleleRows_ = alleleOffset_[static_cast<size_t>(L) + 1];

  std::map<int32_t, std::vector<int32_t>> byAge;
  for (int j = 1; j <= n; ++j) {
    if (demographic.ages[j] < 0) unknown_.members.push_back(j);
    else byAge[demographic.ages[j]].push_back(j);
  }
  for (auto& [age, members] : byAge) {
    known_.emplace_back();
    known_.back().age = age;
    known_.back().members = std::move(members);
  }
  auto fill = [&](AgeBucket& b) {
    b.females = SexCount(b.members, demo_, 1);
    b.males = SexCount(b.members, demo_, 2);
    b.words = (b.members.size() + 63) / 64;
    if (!alleleSets) return;
    b.bits.assign(alleleRows_ * b.words, 0);
    for (size_t k = 0; k < b.members.size(); ++k) {
      const IntegerArray& g = in_.recoded.genotypes[static_cast<size_t>(b.members[k])];
      const uint64_t bit = uint64_t{1} << (k % 64);
      for (int l = 1; l <= L; ++l) {
        const bool wild = Wild(b.members[k], l);
        for (const int32_t allele : {g[2 * l - 1], g[2 * l]}) {
          uint64_t* row = b.bits.data() + (alleleOffset_[static_cast<size_t>(l)] + (wild ? 0 : allele)) * b.words;
          row[k / 64] |= bit;
        }
      }
    }
  };
  for (AgeBucket& b : known_) fill(b);
  fill(unknown_);
}

// An allele below 1 (missing, or spread over every allele in the transmission
// table) or without a frequency leaves the locus' probability open.
bool CandidateScreen::Wild(int individual, int locus) const {
  const int32_t K = static_cast<int32_t>(in_.freq[locus].size()) - 1;
  const auto [a, b] = Alleles(individual, locus);
  return a < 1 || b < 1 || a > K || b > K;
}

IntPair CandidateScreen::Alleles(int individual, int locus) const {
  if (in_.recoded.IsPacked()) return AllelesOfCode(in_.recoded.packed->Get(individual, locus));
  const IntegerArray& g = in_.recoded.genotypes[static_cast<size_t>(individual)];
  return {g[2 * locus - 1], g[2 * locus]};
}

int64_t CandidateScreen::Bytes() const {
  int64_t bytes = 0;
  for (const AgeBucket& b : known_) bytes += static_cast<int64_t>(b.bits.size() * 8 + b.members.size() * 4);
  return bytes + static_cast<int64_t>(unknown_.bits.size() * 8 + unknown_.members.size() * 4);
}

// Ages only decide by bucket; the compatible known ages are one run of the
// ascending buckets because the age difference grows with the candidate's age.
void CandidateScreen::BucketsFor(int i, std::vector<const AgeBucket*>& out) const {
  out.clear();
  const double offspring = demo_.ages[i];
  auto first = known_.begin(), last = known_.end();
  if (offspring >= 0) {
    first = std::partition_point(known_.begin(), known_.end(), [&](const AgeBucket& b) {
      return !(demo_.ageDifferenceMin <= static_cast<double>(b.age) - offspring);
    });
    last = std::partition_point(first, known_.end(), [&](const AgeBucket& b) {
      return static_cast<double>(b.age) - offspring <= demo_.ageDifferenceMax;
    });
  }
  for (auto b = first; b != last; ++b)
    if (AgeCompatible(offspring, b->age, demo_.ageDifferenceMin, demo_.ageDifferenceMax)) out.push_back(&*b);
  if (!unknown_.members.empty()) out.push_back(&unknown_);
}

CandidateScreen::Window CandidateScreen::Count(int i) const {
  thread_local std::vector<const AgeBucket*> buckets;
  BucketsFor(i, buckets);
  Window w;
  for (const AgeBucket* b : buckets) {
    w.compatible += static_cast<int64_t>(b->members.size());
    w.females += b->females;
    w.males += b->males;
    if (std::binary_search(b->members.begin(), b->members.end(), i)) {
      w.compatible -= 1;
      w.females -= demo_.sexes[i] == 1;
      w.males -= demo_.sexes[i] == 2;
    }
  }
  if (!useSex_) w.females = w.males = 0;
  return w;
}

// Per word of a bucket, counters[k] holds the members with more than k
// loci that neither allele of the offspring can come from; a member with
// more than the tolerated miscalls there is rejected as a single parent.
void CandidateScreen::Singles(int i, std::vector<int32_t>& out, std::vector<uint64_t>& counters) const {
  thread_local std::vector<const AgeBucket*> buckets;
  BucketsFor(i, buckets);
  out.clear();
  const int L = in_.recoded.loci;
  const IntegerArray& g = in_.recoded.genotypes[static_cast<size_t>(i)];
  const bool screened = tolerance_ <= kMaxScreenedTolerance && tolerance_ < L;
  const size_t levels = static_cast<size_t>(tolerance_) + 1;
  counters.resize(levels);
  // The rows of bit sets the offspring's known loci read: wild, E and F.
  thread_local std::vector<size_t> rows;
  rows.clear();
  for (int l = 1; l <= L; ++l) {
    if (Wild(i, l)) continue;
    const size_t first = alleleOffset_[static_cast<size_t>(l)];
    rows.insert(rows.end(), {first, first + static_cast<size_t>(g[2 * l - 1]), first + static_cast<size_t>(g[2 * l])});
  }
  for (const AgeBucket* b : buckets) {
    const uint64_t* bits = b->bits.data();
    const size_t words = b->words;
    for (size_t w = 0; w < words; ++w) {
      uint64_t survivors = ~uint64_t{0};
      if (screened) {
        std::fill(counters.begin(), counters.end(), 0);
        for (size_t r = 0; r < rows.size(); r += 3) {
          const uint64_t fits = bits[rows[r] * words + w] | bits[rows[r + 1] * words + w] |
                                bits[rows[r + 2] * words + w];
          const uint64_t misses = ~fits;
          for (size_t k = levels - 1; k > 0; --k) counters[k] |= counters[k - 1] & misses;
          counters[0] |= misses;
        }
        survivors = ~counters[levels - 1];
      }
      const size_t base = w * 64;
      const size_t count = std::min<size_t>(64, b->members.size() - base);
      if (count < 64) survivors &= (uint64_t{1} << count) - 1;
      while (survivors) {
        const int bit = std::countr_zero(survivors);
        survivors &= survivors - 1;
        const int32_t r = b->members[base + static_cast<size_t>(bit)];
        if (r != i) out.push_back(r);
      }
    }
  }
  std::sort(out.begin(), out.end());
}

void CandidateScreen::PreparePairs(int i, PairScreen& screen) const {
  const int L = in_.recoded.loci;
  screen.usable = L <= 64;
  screen.hasE.clear();
  screen.hasF.clear();
  screen.wild.clear();
  screen.homozygous = screen.loci = 0;
  screen.maxMiscall = in_.errors.maxMiscall;
  screen.maxDropout = in_.errors.maxDropout;
  screen.maxCombined = in_.errors.maxCombined;
  if (!screen.usable) return;
  for (int l = 1; l <= L; ++l) {
    if (Wild(i, l)) continue;
    const uint64_t bit = uint64_t{1} << (l - 1);
    screen.loci |= bit;
    const auto [E, F] = Alleles(i, l);
    if (E == F) screen.homozygous |= bit;
  }
}

void CandidateScreen::AddPairCandidate(int i, int u, PairScreen& screen) const {
  uint64_t hasE = 0, hasF = 0, wild = 0;
  if (screen.usable) {
    for (int l = 1; l <= in_.recoded.loci; ++l) {
      const uint64_t bit = uint64_t{1} << (l - 1);
      if (!(screen.loci & bit)) continue;
      if (Wild(u, l)) {
        wild |= bit;
        continue;
      }
      const auto [E, F] = Alleles(i, l);
      const auto [a1, a2] = Alleles(u, l);
      if (E == a1 || E == a2) hasE |= bit;
      if (F == a1 || F == a2) hasF |= bit;
    }
  }
  screen.hasE.push_back(hasE);
  screen.hasF.push_back(hasF);
  screen.wild.push_back(wild);
}

// At a locus where every allele is known, a pair explains the offspring
// exactly when one parent carries E and the other F; otherwise the error
// model counts a dropout (homozygous offspring, allele present) or one or
// two miscalls, as ScoreCandidate does.
bool CandidateScreen::PairScreen::Rejects(size_t a, size_t b) const {
  if (!usable) return false;
  const uint64_t open = loci & ~(wild[a] | wild[b]);
  const uint64_t fits = (hasE[a] & hasF[b]) | (hasF[a] & hasE[b]);
  const uint64_t misfits = open & ~fits;
  if (!misfits) return false;
  // Every misfit locus is at least one error: more than the combined
  // tolerance settles it before the errors are told apart.
  if (FewerBitsThan(misfits, maxCombined + 1) < 0) return true;
  const uint64_t anyE = hasE[a] | hasE[b], anyF = hasF[a] | hasF[b];
  const int dropouts = FewerBitsThan(misfits & homozygous & anyE, 64);
  const int miscalls = FewerBitsThan(misfits & ~homozygous & (anyE | anyF), 64) +
                       2 * FewerBitsThan(misfits & ~(anyE | anyF), 64);
  return miscalls > maxMiscall || dropouts > maxDropout || miscalls + dropouts > maxCombined;
}

}  // namespace tav
