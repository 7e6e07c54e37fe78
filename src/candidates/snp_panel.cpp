#include "candidates/snp_panel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

#include "core/threads.h"

namespace tav {

namespace {

using locus::EntryKind;
using locus::Outcome;

// The code-length terms of one locus as ScoreLocus adds them.
struct TermRecorder {
  double* code;
  uint8_t* count;
  TermRecorder& operator+=(double x) {
    code[(*count)++] = x;
    return *this;
  }
};
struct RecordedScore {
  int32_t miscalls = 0, dropouts = 0, missingOffspringLoci = 0, missingParentLoci = 0, zeroLocus = 0;
  TermRecorder codeLength;
};

// A code is possible at a locus of K alleles when its alleles are at most K.
bool Possible(int code, int K) { return code == kMissingGenotype || (code == kHomozygous1 ? K >= 1 : K >= 2); }

// The errors of a pair at a locus where every entry follows the two-allele
// rule: a homozygous offspring one of whose parents has the other homozygote
// is a dropout when the other parent carries its allele, else two miscalls
// (a parent without alleles transmits anything but carries nothing, unless
// the missing code makes the locus a missing one); a heterozygous offspring
// of two equal homozygotes is one miscall.
//
// Under the marginal rule a parent untyped at the locus is an unknown one:
// the other, typed, parent is then a single parent, miscalled when it is the
// offspring's opposing homozygote.
void PairRule(int o, int a, int b, bool missingCode, bool marginal, int& miscalls, int& dropouts) {
  miscalls = dropouts = 0;
  if (missingCode && marginal && o != kMissingGenotype && (a == kMissingGenotype) != (b == kMissingGenotype)) {
    const int typed = a == kMissingGenotype ? b : a;
    miscalls = (o == kHomozygous1 && typed == kHomozygous2) || (o == kHomozygous2 && typed == kHomozygous1);
    return;
  }
  if (missingCode && (o == kMissingGenotype || a == kMissingGenotype || b == kMissingGenotype)) return;
  if (o == kHeterozygous) {
    if (a == b && (a == kHomozygous1 || a == kHomozygous2)) miscalls = 1;
    return;
  }
  if (o == kMissingGenotype) return;
  const int other = o == kHomozygous1 ? kHomozygous2 : kHomozygous1;
  auto carries = [&](int c) { return c == o || c == kHeterozygous; };
  if ((a == other && carries(b)) || (b == other && carries(a))) dropouts = 1;
  else if ((a == other || b == other) && !carries(a) && !carries(b)) miscalls = 2;
}

struct Split4 {  // the four codes of 64 loci as masks
  uint64_t h1, het, h2, m;
};
inline Split4 Split(uint64_t lo, uint64_t hi) { return {~(lo | hi), lo & ~hi, hi & ~lo, lo & hi}; }

bool Within(int64_t miscalls, int64_t dropouts, int32_t maxMiscall, int32_t maxDropout, int32_t maxCombined) {
  return miscalls <= maxMiscall && dropouts <= maxDropout && miscalls + dropouts <= maxCombined;
}

// A popcnt clone and a plain one, chosen when the program loads. The choice
// runs before ThreadSanitizer's runtime is ready, so that build keeps one.
#if defined(__SANITIZE_THREAD__)
#define POPCOUNT_CLONES
#else
#define POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif

// Opposing homozygotes of an offspring (hom1, hom2 at stride 3) and a
// candidate (low, high at stride 2) over `blocks` words; stops once more
// than `limit` are counted.
POPCOUNT_CLONES int64_t CountOpposing(const uint64_t* o, const uint64_t* u, size_t blocks, int64_t limit) {
  int64_t count = 0;
  for (size_t w = 0; w < blocks; ++w) {
    const uint64_t lo = u[2 * w], hi = u[2 * w + 1];
    const uint64_t uh1 = ~(lo | hi), uh2 = hi & ~lo;
    count += std::popcount((o[3 * w] & uh2) | (o[3 * w + 2] & uh1));
    if ((w & 7) == 7 && count > limit) return count;
  }
  return count;
}

// The miscalls and dropouts of a pair over `blocks` words by the two-allele
// rule; stops once outside the tolerance. marginal is all ones under the
// marginal rule with the missing code (one parent untyped, the other the
// opposing homozygote: one miscall), else 0.
POPCOUNT_CLONES void CountTrios(const uint64_t* o, const uint64_t* pa, const uint64_t* pb, size_t blocks,
                                uint64_t missingScored, uint64_t marginal, const ErrorSettings& e, int64_t& miscalls,
                                int64_t& dropouts) {
  int64_t m = 0, d = 0;
  for (size_t w = 0; w < blocks; ++w) {
    const uint64_t oh1 = o[3 * w], ohet = o[3 * w + 1], oh2 = o[3 * w + 2];
    const Split4 a = Split(pa[2 * w], pa[2 * w + 1]), b = Split(pb[2 * w], pb[2 * w + 1]);
    const uint64_t am = a.m & missingScored, bm = b.m & missingScored;
    const uint64_t drop = (oh1 & ((a.h2 & (b.h1 | b.het)) | (b.h2 & (a.h1 | a.het)))) |
                          (oh2 & ((a.h1 & (b.h2 | b.het)) | (b.h1 & (a.h2 | a.het))));
    const uint64_t two = (oh1 & ((a.h2 & (b.h2 | bm)) | (b.h2 & am))) | (oh2 & ((a.h1 & (b.h1 | bm)) | (b.h1 & am)));
    const uint64_t one = (ohet & ((a.h1 & b.h1) | (a.h2 & b.h2))) |
                         (marginal & ((oh1 & ((a.m & b.h2) | (b.m & a.h2))) | (oh2 & ((a.m & b.h1) | (b.m & a.h1)))));
    d += std::popcount(drop);
    m += std::popcount(one) + 2 * std::popcount(two);
    if ((w & 7) == 7 && m + d > 0 && !Within(m, d, e.maxMiscall, e.maxDropout, e.maxCombined)) break;
  }
  miscalls = m;
  dropouts = d;
}

}  // namespace

SnpPanel::SnpPanel(const ScoringInputs& in, const PackedGenotypes& packed, int threads)
    : in_(in),
      marginal_(in.useMissingAlleleCode && in.marginalMissingParents),
      loci_(in.recoded.loci),
      blocks_((static_cast<size_t>(in.recoded.loci) + 63) / 64) {
  // An error of rate 0 has probability 0 and rejects the entry: none of its
  // kind is tolerated.
  screenTolerance_ = in.errors;
  if (in.errors.miscallRate == 0) screenTolerance_.maxMiscall = std::min(screenTolerance_.maxMiscall, 0);
  if (in.errors.dropoutRate == 0) screenTolerance_.maxDropout = std::min(screenTolerance_.maxDropout, 0);
  Transpose(packed, threads);
  const int L = loci_;
  alleleCount_.resize(static_cast<size_t>(L));
  founder_.width = 4;
  single_.width = 16;
  std::vector<std::vector<uint64_t>> founderKeys, singleKeys;
  std::vector<Term> founder(4), single(16);
  regular_.assign(blocks_, 0);
  for (int l = 1; l <= L; ++l) {
    const int K = Count(in.freq[l]);
    alleleCount_[static_cast<size_t>(l - 1)] = K;
    if (static_cast<size_t>(K) >= pair_.size()) pair_.resize(static_cast<size_t>(K) + 1);
    if (pair_[static_cast<size_t>(K)].empty()) {
      std::vector<Term>& table = pair_[static_cast<size_t>(K)];
      table.resize(64);
      for (int o = 0; o < 4; ++o)
        for (int a = 0; a < 4; ++a)
          for (int b = 0; b < 4; ++b)
            table[static_cast<size_t>(o * 16 + a * 4 + b)] = MakeTerm(EntryKind::Pair, l, o, a, b);
    }
    for (int o = 0; o < 4; ++o) {
      founder[static_cast<size_t>(o)] = MakeTerm(EntryKind::Founder, l, o, 0, 0);
      for (int u = 0; u < 4; ++u) single[static_cast<size_t>(o * 4 + u)] = MakeTerm(EntryKind::Single, l, o, u, 0);
    }
    founder_.Add(founder, founderKeys);
    single_.Add(single, singleKeys);
    if (SingleRegular(l) && PairRegular(K)) regular_[static_cast<size_t>(l - 1) >> 6] |= uint64_t{1} << ((l - 1) & 63);
    else irregular_.push_back(l);
  }
  pairOf_.resize(static_cast<size_t>(L));
  for (int l = 1; l <= L; ++l)
    pairOf_[static_cast<size_t>(l - 1)] = pair_[static_cast<size_t>(alleleCount_[static_cast<size_t>(l - 1)])].data();
}

// Individual i's codes at 64 loci a word, both planes of a block side by
// side; bits past the last locus read as missing. Threads take disjoint
// groups of 32 individuals (one word of each locus).
void SnpPanel::Transpose(const PackedGenotypes& packed, int threads) {
  const int n = packed.Individuals(), L = packed.Loci();
  planes_.assign((static_cast<size_t>(n) + 1) * 2 * blocks_, 0);
  for (size_t k = 0; k < planes_.size(); k += 2 * blocks_) {
    if (L % 64 == 0) break;
    const uint64_t pad = ~uint64_t{0} << (L % 64);
    planes_[k + 2 * (blocks_ - 1)] = pad;
    planes_[k + 2 * (blocks_ - 1) + 1] = pad;
  }
  const int64_t groups = packed.WordsPerLocus();
  std::atomic<int64_t> next{0};
  auto work = [&] {
    for (int64_t g = next.fetch_add(1); g < groups; g = next.fetch_add(1)) {
      const int first = static_cast<int>(g * PackedGenotypes::kPerWord) + 1;
      const int count = std::min(PackedGenotypes::kPerWord, n - first + 1);
      for (int l = 1; l <= L; ++l) {
        const uint64_t word = packed.LocusWords(l)[g];
        const size_t block = static_cast<size_t>(l - 1) >> 6;
        const uint64_t bit = uint64_t{1} << ((l - 1) & 63);
        for (int k = 0; k < count; ++k) {
          const uint64_t code = (word >> (2 * k)) & 3u;
          uint64_t* p = planes_.data() + static_cast<size_t>(first + k) * 2 * blocks_ + 2 * block;
          if (code & 1u) p[0] |= bit;
          if (code & 2u) p[1] |= bit;
        }
      }
    }
  };
  std::vector<std::thread> pool;
  StartThreads(pool, ThreadCount(threads, static_cast<int>(std::max<int64_t>(1, groups))), work);
  work();
  for (auto& th : pool) th.join();
}

// A combination with an allele beyond the locus' K never occurs (the alleles
// passed CheckAlleleFrequencies) and keeps the default term.
SnpPanel::Term SnpPanel::MakeTerm(EntryKind kind, int l, int o, int a, int b) const {
  const int K = Count(in_.freq[l]);
  if (!Possible(o, K) || (kind != EntryKind::Founder && !Possible(a, K)) ||
      (kind == EntryKind::Pair && !Possible(b, K)))
    return Term();
  const IntPair e = AllelesOfCode(static_cast<uint8_t>(o));
  const IntPair pa = kind == EntryKind::Founder ? IntPair{0, 0} : AllelesOfCode(static_cast<uint8_t>(a));
  const IntPair pb = kind == EntryKind::Pair ? AllelesOfCode(static_cast<uint8_t>(b)) : IntPair{0, 0};
  Term t;
  RecordedScore s{0, 0, 0, 0, 0, TermRecorder{t.code, &t.codes}};
  double value = 0;
  const double log2L = std::log2(static_cast<double>(loci_));
  t.outcome = locus::ScoreLocus(in_, kind, l, e.first, e.second, pa.first, pa.second, pb.first, pb.second, true, log2L,
                                s, value);
  if (t.outcome == Outcome::Fit) {
    t.value = std::log2(value);
    locus::AddFitCode(kind, pa.first, pa.second, t.value, s);
  } else if (t.outcome == Outcome::Error || t.outcome == Outcome::Marginal) {
    t.value = std::log2(value);
    t.zero = t.outcome == Outcome::Error && value == 0;
  }
  t.miscalls = static_cast<uint8_t>(s.miscalls);
  t.dropouts = static_cast<uint8_t>(s.dropouts);
  t.missingParents = static_cast<uint8_t>(t.outcome == Outcome::Error ? s.missingParentLoci : 0);
  return t;
}

bool SnpPanel::SingleRegular(int l) const {
  const int K = alleleCount_[static_cast<size_t>(l - 1)];
  for (int o = 0; o < 4; ++o)
    for (int u = 0; u < 4; ++u) {
      if (!Possible(o, K) || !Possible(u, K)) continue;
      const Term t = TermOf(EntryKind::Single, l, o, u, 0);
      const bool opposing = (o == kHomozygous1 && u == kHomozygous2) || (o == kHomozygous2 && u == kHomozygous1);
      if ((t.outcome == Outcome::Error) != opposing) return false;
      if (opposing && (t.miscalls != 1 || t.zero != (in_.errors.miscallRate == 0))) return false;
    }
  return true;
}

bool SnpPanel::PairRegular(int K) const {
  const std::vector<Term>& table = pair_[static_cast<size_t>(K)];
  for (int o = 0; o < 4; ++o)
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) {
        if (!Possible(o, K) || !Possible(a, K) || !Possible(b, K)) continue;
        int miscalls = 0, dropouts = 0;
        PairRule(o, a, b, in_.useMissingAlleleCode, in_.marginalMissingParents, miscalls, dropouts);
        const Term& t = table[static_cast<size_t>(o * 16 + a * 4 + b)];
        const bool error = miscalls + dropouts > 0;
        if ((t.outcome == Outcome::Error) != error) return false;
        const bool zero = dropouts > 0 ? in_.errors.dropoutRate == 0 : in_.errors.miscallRate == 0;
        if (error && (t.miscalls != miscalls || t.dropouts != dropouts || t.zero != zero)) return false;
      }
  return true;
}

// Rows are told apart by every field but the value; there are few (one per
// pattern of K, zero frequencies and outcomes), so a linear search will do.
void SnpPanel::LocusTable::Add(const std::vector<Term>& terms, std::vector<std::vector<uint64_t>>& keys) {
  std::vector<uint64_t> key;
  for (const Term& t : terms) {
    key.push_back(static_cast<uint64_t>(t.outcome) | uint64_t{t.miscalls} << 8 | uint64_t{t.dropouts} << 16 |
                  uint64_t{t.zero} << 24 | uint64_t{t.codes} << 32 | uint64_t{t.missingParents} << 40);
    for (const double c : t.code) key.push_back(std::bit_cast<uint64_t>(c));
    value.push_back(t.value);
  }
  auto found = std::find(keys.begin(), keys.end(), key);
  if (found == keys.end()) {
    keys.push_back(key);
    for (Term t : terms) {
      t.value = 0;
      rows.push_back(t);
    }
    found = keys.end() - 1;
  }
  rowOf.push_back(static_cast<uint32_t>(found - keys.begin()));
}

SnpPanel::Term SnpPanel::TermOf(EntryKind kind, int l, int o, int a, int b) const {
  const size_t at = static_cast<size_t>(l - 1);
  if (kind == EntryKind::Founder) return founder_.Full(at, static_cast<size_t>(o));
  if (kind == EntryKind::Single) return single_.Full(at, static_cast<size_t>(o * 4 + a));
  if (PairByLocus(o, a, b)) return MakeTerm(EntryKind::Pair, l, o, a, b);
  return pair_[static_cast<size_t>(alleleCount_[at])][static_cast<size_t>(o * 16 + a * 4 + b)];
}

void SnpPanel::Prepare(int i, Offspring& o) const {
  o.individual = i;
  o.planes.resize(3 * blocks_);
  const uint64_t* p = Planes(i);
  for (size_t w = 0; w < blocks_; ++w) {
    const Split4 s = Split(p[2 * w], p[2 * w + 1]);
    o.planes[3 * w] = s.h1 & regular_[w];
    o.planes[3 * w + 1] = s.het & regular_[w];
    o.planes[3 * w + 2] = s.h2 & regular_[w];
  }
}

bool SnpPanel::SingleAccepted(const Offspring& o, int u) const {
  const int64_t tolerance = std::min(screenTolerance_.maxMiscall, screenTolerance_.maxCombined);
  int64_t miscalls = CountOpposing(o.planes.data(), Planes(u), blocks_, std::max<int64_t>(tolerance, 0));
  if (miscalls > 0 && miscalls > tolerance) return false;
  const int i = o.individual;
  for (const int32_t l : irregular_) {
    const Term t = TermOf(EntryKind::Single, l, Code(i, l), Code(u, l), 0);
    if (t.outcome != Outcome::Error) continue;
    if (t.zero) return false;
    miscalls += t.miscalls;
  }
  return miscalls == 0 || miscalls <= tolerance;
}

bool SnpPanel::PairAccepted(const Offspring& o, int u, int v) const {
  const ErrorSettings& e = screenTolerance_;
  int64_t miscalls = 0, dropouts = 0;
  const bool marginal = in_.useMissingAlleleCode && in_.marginalMissingParents;
  CountTrios(o.planes.data(), Planes(u), Planes(v), blocks_, in_.useMissingAlleleCode ? 0 : ~uint64_t{0},
             marginal ? ~uint64_t{0} : 0, e, miscalls, dropouts);
  if (miscalls + dropouts > 0 && !Within(miscalls, dropouts, e.maxMiscall, e.maxDropout, e.maxCombined)) return false;
  const int i = o.individual;
  for (const int32_t l : irregular_) {
    const Term t = TermOf(EntryKind::Pair, l, Code(i, l), Code(u, l), Code(v, l));
    if (t.outcome != Outcome::Error) continue;
    if (t.zero) return false;
    miscalls += t.miscalls;
    dropouts += t.dropouts;
  }
  return miscalls + dropouts == 0 || Within(miscalls, dropouts, e.maxMiscall, e.maxDropout, e.maxCombined);
}

// The loci in order as ScoreCandidate scores them: counts, code length and
// the sum of the fitting logarithms on the way; the log-likelihood in the
// same pass unless a parent locus is missing, when the mean of the fitting
// loci stands in for it and a second pass adds the loci in order.
template <EntryKind kind>
CandidateScore SnpPanel::ScoreAs(int i, int u, int v) const {
  const int L = loci_;
  const uint64_t* pi = Planes(i);
  const uint64_t* pu = Planes(u);
  const uint64_t* pv = Planes(v);
  // The shape of locus l's term (outcome, counts, code length) and its value.
  Term byLocus;
  auto term = [&](int l, double& value) -> const Term& {
    const size_t at = static_cast<size_t>(l - 1), w = 2 * (at >> 6), bit = at & 63;
    auto code = [&](const uint64_t* p) {
      return static_cast<size_t>(((p[w] >> bit) & 1) | (((p[w + 1] >> bit) & 1) << 1));
    };
    if constexpr (kind == EntryKind::Pair) {
      const size_t co = code(pi), ca = code(pu), cb = code(pv);
      if (PairByLocus(static_cast<int>(co), static_cast<int>(ca), static_cast<int>(cb))) {
        byLocus = MakeTerm(kind, l, static_cast<int>(co), static_cast<int>(ca), static_cast<int>(cb));
        value = byLocus.value;
        return byLocus;
      }
      const Term& t = pairOf_[at][co * 16 + ca * 4 + cb];
      value = t.value;
      return t;
    } else {
      const LocusTable& table = kind == EntryKind::Founder ? founder_ : single_;
      const size_t c = kind == EntryKind::Founder ? code(pi) : code(pi) * 4 + code(pu);
      value = table.Value(at, c);
      return table.Shape(at, c);
    }
  };
  CandidateScore s;
  double fitSum = 0, logLik = 0;
  for (int l = 1; l <= L; ++l) {
    double value = 0;
    const Term& t = term(l, value);
    switch (t.outcome) {
      case Outcome::OffspringMissing: s.missingOffspringLoci += 1; continue;
      case Outcome::ParentMissing: s.missingParentLoci += 1; continue;
      case Outcome::Fit: fitSum += value; break;
      case Outcome::Marginal: {
        s.missingParentLoci += 1;
        const IntPair e = AllelesOfCode(Code(i, l));
        locus::AddMarginalCode(in_, kind, l, e.first, e.second, value, s);
        break;
      }
      case Outcome::Error:
        s.miscalls += t.miscalls;
        s.dropouts += t.dropouts;
        s.missingParentLoci += t.missingParents;
        if (kind == EntryKind::Founder && s.zeroLocus == 0) s.zeroLocus = l;
        break;
    }
    for (uint8_t k = 0; k < t.codes; ++k) s.codeLength += t.code[k];
    if (kind != EntryKind::Founder && t.outcome == Outcome::Error &&
        (t.zero || !locus::WithinTolerance(kind, s, in_.errors)))
      return s;
    logLik += value;
  }
  s.accepted = true;
  if (s.missingParentLoci > 0 && !in_.marginalMissingParents) {
    const int scored = L - (s.missingParentLoci + s.missingOffspringLoci + s.dropouts + s.miscalls);
    const double mean = scored > 0 ? fitSum / scored : fitSum;
    logLik = 0;
    for (int l = 1; l <= L; ++l) {
      double value = 0;
      const Term& t = term(l, value);
      if (t.outcome == Outcome::ParentMissing) logLik += mean;
      else if (t.outcome != Outcome::OffspringMissing) logLik += value;
    }
  }
  s.logLik = logLik;
  return s;
}

CandidateScore SnpPanel::Score(int i, int u, int v) const {
  switch (locus::KindOf(u, v)) {
    case EntryKind::Founder: return ScoreAs<EntryKind::Founder>(i, u, v);
    case EntryKind::Single: return ScoreAs<EntryKind::Single>(i, u, v);
    default: return ScoreAs<EntryKind::Pair>(i, u, v);
  }
}

int64_t SnpPanel::Bytes() const {
  int64_t bytes = static_cast<int64_t>((planes_.size() + regular_.size()) * 8 + irregular_.size() * 4);
  for (const LocusTable* t : {&founder_, &single_})
    bytes += static_cast<int64_t>(t->value.size() * 8 + t->rowOf.size() * 4 + t->rows.size() * sizeof(Term));
  for (const auto& t : pair_) bytes += static_cast<int64_t>(t.size() * sizeof(Term));
  return bytes;
}

}  // namespace tav
