// The Metropolis chain over candidate entries.
#include "sampling/mcmc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/text.h"
#include "sampling/code_lengths.h"

namespace tav {
namespace {

constexpr int kTransitionsPerBlock = 1000;

// A transition foreseen from a generator state: the move its draws propose
// while the entries stay as they are, and the state after its acceptance draw.
struct Forecast {
  uint32_t start = 0;
  uint32_t end = 0;
  ProposedMove move;
  int32_t from = 0;        // the individual's entry when foreseen
  int32_t firstEntry = 0;  // the entry index of its entry 0
};

// The draws of ProposeMove, reading m_i and cur[i] through entries(i) and current(i).
template <class Entries, class Current>
ProposedMove Propose(Entries entries, Current current, int32_t n, UniformGenerator& generator) {
  ProposedMove move;
  int32_t m = 0;
  do {
    move.individual = static_cast<int32_t>(generator.Draw() * n + 1);
    m = entries(static_cast<size_t>(move.individual));
  } while (m < 2);
  const int32_t now = current(static_cast<size_t>(move.individual));
  do {
    move.entry = static_cast<int32_t>(generator.Draw() * m + 1);
  } while (move.entry == now);
  return move;
}

// What the chain reads of an individual for a proposal, in one record.
struct Individual {
  int32_t entries = 0;     // m_i
  int32_t cur = 0;         // its current entry
  int32_t firstEntry = 0;  // CodeLengthState::EntryIndex(i, 0)
  int32_t unused = 0;
};

// The individuals whose entry changed since a copy of the entries was last
// brought up to date, each listed once.
class ChangeLog {
 public:
  void Start(size_t size) {
    listed_.assign(size, 0);
    changed_.clear();
    changed_.reserve(size);
  }
  void Note(int32_t k) {
    if (listed_[static_cast<size_t>(k)]) return;
    listed_[static_cast<size_t>(k)] = 1;
    changed_.push_back(k);
  }
  // Calls update(k) for every listed individual and empties the list.
  template <class Update>
  void Drain(Update update) {
    for (const int32_t k : changed_) {
      update(static_cast<size_t>(k));
      listed_[static_cast<size_t>(k)] = 0;
    }
    changed_.clear();
  }

 private:
  IntegerArray changed_;
  BooleanArray listed_;
};

// Everything the chain changes; created at the start of a run. Nothing in it
// is resized once the run has started.
struct Chain {
  Chain(const LikListList& l, const dna_type& g, const frequency_list& f, bool mdl, bool edge, bool block)
      : lists(l), n(Count(l)), useMDL(mdl), useEdge(edge), useBlock(block), lengths(l, g, f, mdl, block) {}
  const LikListList& lists;
  int32_t n = 0;
  bool useMDL = false;    // MDL data code length instead of the likelihood sum
  bool useEdge = false;   // Edge Code prior: the logChoices sum
  bool useBlock = false;  // Block Code prior
  CodeLengthState lengths;
  PendingMove move;
  std::vector<Individual> individuals;  // 1..n
  IntegerArray best;
  // Where cur may differ from best, and from the pedigree's entries: the
  // rest of both is cur already, so a new best state and a recorded sample
  // copy only these.
  ChangeLog sinceBest;
  ChangeLog sinceSample;
  PedigreeType pedigree;
  double edgeSum = 0;  // sum of logChoices of the current entries
  double likSum = 0;   // minus the sum of logLik of the current entries
  double energy = 0;
  double bestEnergy = 0;
  // The next transitions, foreseen so that what they read is fetched from
  // memory while the current ones compute (large lists only), in a ring:
  // Ahead(d) is the transition d + 1 places on.
  static constexpr int kAhead = 8;  // a power of two
  bool lookAhead = false;
  Forecast ahead[kAhead];
  int head = 0;
  Forecast& Ahead(int d) { return ahead[(head + d) & (kAhead - 1)]; }
};

double Energy(const Chain& c, const CodeLengths& lengths) {
  double e = c.useMDL ? lengths.allele + lengths.transmission : c.likSum;
  if (c.useEdge) e += c.edgeSum;
  if (c.useBlock) e += lengths.block;
  return e;
}

void StartChain(Chain& c) {
  const size_t size = static_cast<size_t>(c.n) + 1;
  c.individuals.assign(size, Individual{});
  c.best.assign(size, 0);
  c.sinceBest.Start(size);
  c.sinceSample.Start(size);
  c.pedigree.assign(size, ParentPair{});
  double logLikSum = 0;
  for (int32_t i = 1; i <= c.n; ++i) {
    const LikList& list = c.lists[static_cast<size_t>(i)];
    c.individuals[static_cast<size_t>(i)] = {Count(list.pairs), 1, c.lengths.EntryIndex(i, 0), 0};
    c.best[static_cast<size_t>(i)] = 1;
    if (c.useMDL || c.useBlock) c.lengths.AddAssignment(i, 1);
    c.pedigree[static_cast<size_t>(i)] = list.pairs[1];
    c.edgeSum += list.logChoices[1];
    logLikSum += list.logLik[1];
  }
  c.likSum = -logLikSum;
  c.energy = Energy(c, c.lengths.Current());
  c.bestEnergy = c.energy;
}

ProposedMove ProposeIn(const Chain& c, UniformGenerator& generator) {
  const Individual* at = c.individuals.data();
  return Propose([at](size_t i) { return at[i].entries; }, [at](size_t i) { return at[i].cur; }, c.n, generator);
}

// One proposal, scored from the current state, and its acceptance draw; the
// state changes only when the move is taken. A rejected move leaves the code
// lengths as an undo by removal and addition leaves them.
// Returns whether the move was accepted.
bool Transition(Chain& c, UniformGenerator& generator) {
  const ProposedMove move = ProposeIn(c, generator);
  const int32_t k = move.individual;
  const size_t e = static_cast<size_t>(move.entry);
  const size_t o = static_cast<size_t>(c.individuals[static_cast<size_t>(k)].cur);
  const LikList& list = c.lists[static_cast<size_t>(k)];
  const bool scored = c.useMDL || c.useBlock;
  if (scored) c.lengths.ScoreMove(k, static_cast<int32_t>(o), move.entry, c.move);
  const double savedEdgeSum = c.edgeSum;
  const double savedLikSum = c.likSum;
  if (c.useEdge) c.edgeSum += list.logChoices[e] - list.logChoices[o];
  if (!c.useMDL) c.likSum += list.logLik[o] - list.logLik[e];
  const double newEnergy = Energy(c, scored ? c.move.after : c.lengths.Current());
  if (!MoveIsTaken(c.energy, newEnergy, generator.Draw())) {
    c.edgeSum = savedEdgeSum;
    c.likSum = savedLikSum;
    if (scored) c.lengths.RejectMove(c.move);
    return false;
  }
  if (scored) c.lengths.AcceptMove(c.move);
  c.energy = newEnergy;
  c.individuals[static_cast<size_t>(k)].cur = move.entry;
  c.sinceBest.Note(k);
  c.sinceSample.Note(k);
  return true;
}

Forecast Foresee(const Chain& c, uint32_t start) {
  Forecast f;
  UniformGenerator g{start};
  f.start = start;
  f.move = ProposeIn(c, g);
  const Individual& who = c.individuals[static_cast<size_t>(f.move.individual)];
  f.from = who.cur;
  f.firstEntry = who.firstEntry;
  g.Draw();
  f.end = g.seed;
  return f;
}

// After a transition, with the generator at the start of the next one: the
// forecasts hold while the next one starts from this state (a taken move can
// change the draws of the ones after it), else they are made again. Then the
// entry records of the last one foreseen are fetched, and the alleles and
// links of the one half-way, whose records have arrived by then.
void LookAhead(Chain& c, const UniformGenerator& generator) {
  constexpr int kLast = Chain::kAhead - 1;
  if (c.Ahead(1).start == generator.seed) {
    c.head = (c.head + 1) & kLast;
    c.Ahead(kLast) = Foresee(c, c.Ahead(kLast - 1).end);
  } else {
    c.Ahead(0) = Foresee(c, generator.seed);
    for (int d = 1; d <= kLast; ++d) c.Ahead(d) = Foresee(c, c.Ahead(d - 1).end);
  }
  const Forecast& last = c.Ahead(kLast);
  // The individuals that the first and the fourth draw after the last
  // forecast pick (a transition takes three draws mostly): their counts and
  // entries are read when they are foreseen.
  UniformGenerator g{last.end};
  for (int draw = 1; draw <= 4; ++draw) {
    const size_t k = static_cast<size_t>(g.Draw() * c.n + 1);
    if (draw != 1 && draw != 4) continue;
    __builtin_prefetch(c.individuals.data() + k);
  }
  const Forecast& half = c.Ahead(Chain::kAhead / 2 - 1);
  c.lengths.PrefetchMove(half.move.individual, half.firstEntry + half.from, half.firstEntry + half.move.entry);
  c.lengths.PrefetchEntries(last.firstEntry + last.from, last.firstEntry + last.move.entry);
  // The list columns the energy sums besides the code lengths.
  if (c.useEdge || !c.useMDL) {
    const LikList& list = c.lists[static_cast<size_t>(half.move.individual)];
    const RealArray& column = c.useEdge ? list.logChoices : list.logLik;
    __builtin_prefetch(column.data() + half.move.entry);
    __builtin_prefetch(column.data() + half.from);
    __builtin_prefetch(&c.lists[static_cast<size_t>(last.move.individual)]);
  }
}

void KeepIfBest(Chain& c) {
  if (c.energy < c.bestEnergy) {
    c.sinceBest.Drain([&c](size_t k) { c.best[k] = c.individuals[k].cur; });
    c.bestEnergy = c.energy;
  }
}

bool AnyMovePossible(const std::vector<Individual>& individuals) {
  return std::any_of(individuals.begin() + 1, individuals.end(), [](const Individual& x) { return x.entries >= 2; });
}

void Report(const ProgressCallback& progress, const std::string& text) {
  if (progress) progress(text);
}

void RecordBest(Chain& c, const SampleRecorder& record) {
  for (int32_t i = 1; i <= c.n; ++i) {
    const size_t at = static_cast<size_t>(i);
    c.pedigree[at] = c.lists[at].pairs[static_cast<size_t>(c.best[at])];
  }
  if (record) record(c.pedigree, c.bestEnergy);
}

}  // namespace

ProposedMove ProposeMove(const IntegerArray& cur, const IntegerArray& m, int32_t n, UniformGenerator& generator) {
  return Propose([&m](size_t i) { return m[i]; }, [&cur](size_t i) { return cur[i]; }, n, generator);
}

double AcceptanceProbability(double eCur, double eNew) {
  const double gain = eCur - eNew;
  return gain > 0 ? 1.0 : std::exp2(gain);  // exp2 of a large negative gain underflows to 0
}

bool MoveIsTaken(double eCur, double eNew, double r) {
  const double gain = eCur - eNew;
  if (gain < 0 && gain > -1000) {
    // 2^gain <= 2^t for t = gain rounded toward zero, so a draw above
    // 2^(t + 1) exceeds the probability however the power rounds.
    const int64_t exponent = static_cast<int64_t>(gain) + 1 + 1023;
    const uint64_t bits = static_cast<uint64_t>(exponent) << 52;
    double bound;
    std::memcpy(&bound, &bits, sizeof bound);
    if (r > bound) return false;
  }
  return !(r > AcceptanceProbability(eCur, eNew));
}

bool SampleIsDue(int64_t since, double interval) {
  return static_cast<long double>(since) / 1000.0L >= static_cast<long double>(interval);
}

int64_t SampleSpacing(double interval) {
  if (!(interval > 0)) return 1;  // also NaN: due at the first transition
  const long double target = static_cast<long double>(interval) * 1000.0L;
  constexpr long double kNever = 9.0e18L;
  if (target >= kNever) return std::numeric_limits<int64_t>::max();
  // The test is monotone in since and holds from about target on.
  int64_t since = std::max<int64_t>(1, static_cast<int64_t>(target) - 2);
  while (!SampleIsDue(since, interval)) ++since;
  while (since > 1 && SampleIsDue(since - 1, interval)) --since;
  return since;
}

namespace {

// One block of transitions after which the progress may tick. Samples fall due
// every `spacing` transitions once the burn-in blocks are over; since counts
// the transitions after the last sample.
void RunBlock(Chain& c, bool sampling, int64_t spacing, int64_t& since, UniformGenerator& shared,
              const SampleRecorder& record, MCMCResult& result) {
  UniformGenerator generator = shared;  // a local copy stays in a register
  for (int t = 0; t < kTransitionsPerBlock; ++t) {
    if (result.movePossible) {
      result.acceptedTransitions += Transition(c, generator) ? 1 : 0;
      KeepIfBest(c);
      if (c.lookAhead) LookAhead(c, generator);
    }
    if (sampling && ++since >= spacing) {
      shared = generator;  // the recorder sees the generator as it stands
      c.sinceSample.Drain(
          [&c](size_t k) { c.pedigree[k] = c.lists[k].pairs[static_cast<size_t>(c.individuals[k].cur)]; });
      if (record) record(c.pedigree, c.energy);
      result.recordedSamples += 1;
      since = 0;
    }
  }
  shared = generator;
  result.blocks += 1;
  if (result.movePossible) result.transitions += kTransitionsPerBlock;
}

}  // namespace

MCMCResult RunPedigreeMCMC(const LikListList& lists, const dna_type& genotypes, const frequency_list& frequencies,
                           const MCMCSettings& settings, UniformGenerator& generator, const SampleRecorder& record,
                           const ProgressCallback& progress) {
  Report(progress, "0%");
  Chain c{lists,
          genotypes,
          frequencies,
          settings.model == ModelType::MDL,
          settings.prior == PriorType::EdgeCode,
          settings.prior == PriorType::BlockCode};
  StartChain(c);

  MCMCResult result;
  result.movePossible = AnyMovePossible(c.individuals);
  c.lookAhead = result.movePossible && (c.useMDL || c.useBlock) && c.lengths.WorthPrefetching();
  const double interval = (static_cast<double>(settings.totalBlocks) - settings.burnInBlocks) /
                          static_cast<double>(settings.sampleCount);
  const int64_t spacing = SampleSpacing(interval);
  const int64_t progressEvery = std::max(settings.totalBlocks / 100, 1);
  int64_t since = 0;
  // Tested between blocks only: samples still due after the last block are
  // met by whole extra blocks.
  for (int64_t b = 1; b <= settings.totalBlocks || result.recordedSamples < settings.sampleCount; ++b) {
    RunBlock(c, b > settings.burnInBlocks, spacing, since, generator, record, result);
    if (b % progressEvery == 0) Report(progress, IntToStr(std::min<int64_t>(b / progressEvery, 100)) + "%");
  }

  result.sampleCount = settings.sampleCount;
  result.bestEnergy = c.bestEnergy;
  if (settings.optimalBlockEstimate && settings.optimalBlockEstimate()) {
    result.sampleCount += 1;
    RecordBest(c, record);
  }
  Report(progress, "100%");
  return result;
}

}  // namespace tav
