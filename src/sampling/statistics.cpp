#include <algorithm>

#include "core/errors.h"
#include "core/memory.h"
#include "core/text.h"
#include "core/threads.h"
#include "sampling/sampling.h"
#include "sampling/statistics_writer.h"

namespace tav {

namespace {

// Marks of the descendant walk, reused from call to call: an individual is
// marked when it has been reached from the current start.
struct WalkMarks {
  std::vector<uint32_t> mark;
  std::vector<int32_t> queue;
  uint32_t stamp = 0;
  void Prepare(size_t size) {
    if (mark.size() < size) mark.assign(size, 0);
    if (++stamp == 0) {  // wrapped: clear every old mark
      std::fill(mark.begin(), mark.end(), 0);
      stamp = 1;
    }
    queue.clear();
  }
};

int DescendantCount(const FlatOffspring& offspring, int individual, WalkMarks& walk) {
  walk.Prepare(offspring.Rows());
  walk.mark[static_cast<size_t>(individual)] = walk.stamp;
  walk.queue.push_back(individual);
  int count = 0;
  for (size_t head = 0; head < walk.queue.size(); ++head) {
    for (const int32_t c : offspring.Of(static_cast<size_t>(walk.queue[head]))) {
      if (walk.mark[static_cast<size_t>(c)] == walk.stamp) continue;
      walk.mark[static_cast<size_t>(c)] = walk.stamp;
      ++count;
      walk.queue.push_back(c);
    }
  }
  return count;
}

// Every individual's descendant count at once, for a pedigree without a
// cycle. Individuals are put in an order with parents before offspring and
// their offspring links laid out flat in that order; every individual with
// several offspring is walked over the flat links (the walks on up to
// `threads` threads, each with marks of its own), then the others are counted
// from the last position back: none without offspring, one more than the
// only offspring's count with one (no cycle: the offspring is not its own
// descendant). The counts do not depend on the thread count.
class DescendantCounter {
 public:
  // total[x] := descendants of x, x = 1..n; false (total unset) on a cycle.
  bool Count(const FlatOffspring& offspring, std::vector<int32_t>& total, int threads) {
    if (!ParentsFirst(offspring)) return false;
    const size_t n = order_.size();
    byPosition_.assign(n, 0);
    walked_.clear();
    for (size_t p = 0; p < n; ++p)
      if (linkStart_[p + 1] - linkStart_[p] > 1) walked_.push_back(static_cast<int32_t>(p));
    ParallelChunks(static_cast<int64_t>(walked_.size()), threads, [&](int64_t begin, int64_t end) {
      thread_local WalkMarks walk;
      for (int64_t k = begin; k < end; ++k) {
        const int32_t p = walked_[static_cast<size_t>(k)];
        walk.Prepare(n);
        byPosition_[static_cast<size_t>(p)] = Walk(p, walk);
      }
    });
    for (size_t p = n; p-- > 0;) {
      const size_t begin = linkStart_[p], end = linkStart_[p + 1];
      if (end - begin == 1) byPosition_[p] = 1 + byPosition_[static_cast<size_t>(links_[begin])];
    }
    total.assign(n + 1, 0);
    for (size_t p = 0; p < n; ++p) total[static_cast<size_t>(order_[p])] = byPosition_[p];
    return true;
  }

 private:
  // Descendants of position start over the flat links; walk is prepared.
  int32_t Walk(int32_t start, WalkMarks& walk) const {
    walk.queue.push_back(start);
    int32_t count = 0;
    for (size_t head = 0; head < walk.queue.size(); ++head) {
      const size_t p = static_cast<size_t>(walk.queue[head]);
      for (size_t k = linkStart_[p]; k < linkStart_[p + 1]; ++k) {
        const int32_t q = links_[k];
        if (walk.mark[static_cast<size_t>(q)] == walk.stamp) continue;
        walk.mark[static_cast<size_t>(q)] = walk.stamp;
        ++count;
        walk.queue.push_back(q);
      }
    }
    return count;
  }

  // order_: individuals parents first (Kahn's order); links_ from linkStart_:
  // the positions of each position's offspring.
  bool ParentsFirst(const FlatOffspring& offspring) {
    const size_t size = offspring.Rows();
    waiting_.assign(size, 0);
    for (size_t x = 1; x < size; ++x)
      for (const int32_t c : offspring.Of(x)) ++waiting_[static_cast<size_t>(c)];
    order_.clear();
    for (size_t x = 1; x < size; ++x)
      if (waiting_[x] == 0) order_.push_back(static_cast<int32_t>(x));
    for (size_t head = 0; head < order_.size(); ++head)
      for (const int32_t c : offspring.Of(static_cast<size_t>(order_[head])))
        if (--waiting_[static_cast<size_t>(c)] == 0) order_.push_back(c);
    if (order_.size() + 1 != std::max<size_t>(size, 1)) return false;
    position_.assign(size, 0);
    for (size_t p = 0; p < order_.size(); ++p) position_[static_cast<size_t>(order_[p])] = static_cast<int32_t>(p);
    linkStart_.assign(order_.size() + 1, 0);
    links_.clear();
    for (size_t p = 0; p < order_.size(); ++p) {
      for (const int32_t c : offspring.Of(static_cast<size_t>(order_[p])))
        links_.push_back(position_[static_cast<size_t>(c)]);
      linkStart_[p + 1] = links_.size();
    }
    return true;
  }

  std::vector<int32_t> waiting_, order_, position_, links_, byPosition_, walked_;
  std::vector<size_t> linkStart_;
};

// The sample itself when it has no cycle; else a copy with its cycles broken
// (the score moved by the weight the switches lose, when it is their sum).
const PedigreeType& BreakSampleCycles(const TraceObj& trace, const PedigreeType& sampled, PedigreeType& copy,
                                      double& score) {
  const IntegerArray components = CycleComponents(sampled);
  if (std::all_of(components.begin(), components.end(), [](int32_t c) { return c == 0; })) return sampled;
  copy = sampled;
  const double change = BreakPedigreeCycles(copy, ListOptions(*trace.cycleLists, trace.cycleWeightsAdjusted));
  if (trace.cycleScoreIsWeights) score += change;
  return copy;
}

}  // namespace

void BuildInversePedigree(const PedigreeType& pedigree, InversePedigreeType& offspring) {
  BuildInversePedigree(pedigree.data(), Count(pedigree), offspring);
}

void BuildInversePedigree(const ParentPair* pedigree, int n, InversePedigreeType& offspring) {
  // i ascends, so a duplicate can only be the same i given as both parents:
  // comparing with the last element keeps each child once.
  auto add = [&](int32_t parent, int32_t i) {
    IntegerArray& list = offspring[static_cast<size_t>(parent)];
    if (list.size() > 1 && list.back() == i) return;
    Append(list, i);
  };
  for (int i = 1; i <= n; ++i) {
    if (pedigree[i].parent1 > 0) add(pedigree[i].parent1, i);
    if (pedigree[i].parent2 > 0) add(pedigree[i].parent2, i);
  }
}

void BuildFlatOffspring(const ParentPair* pedigree, int n, FlatOffspring& offspring) {
  // Counted, then filled in ascending i with start[x] as the cursor of list
  // x, then start moved back one list: the lists BuildInversePedigree makes,
  // i given as both parents once.
  std::vector<int32_t>& start = offspring.start;
  start.assign(static_cast<size_t>(n) + 2, 0);
  auto each = [&](auto&& link) {
    for (int i = 1; i <= n; ++i) {
      const ParentPair& p = pedigree[i];
      if (p.parent1 > 0) link(p.parent1, i);
      if (p.parent2 > 0 && p.parent2 != p.parent1) link(p.parent2, i);
    }
  };
  each([&](int32_t parent, int32_t) { ++start[static_cast<size_t>(parent) + 1]; });
  for (size_t x = 1; x < start.size(); ++x) start[x] += start[x - 1];
  offspring.children.resize(static_cast<size_t>(start.back()));
  each([&](int32_t parent, int32_t i) {
    offspring.children[static_cast<size_t>(start[static_cast<size_t>(parent)]++)] = i;
  });
  for (size_t x = start.size() - 1; x > 0; --x) start[x] = start[x - 1];
  start[0] = 0;
}

void CountDescendants(const FlatOffspring& offspring, const IntegerArray& listed, IntegerArray& counts, int threads) {
  // Counting everyone costs about one walk per parent of several offspring,
  // so a few listed are walked on their own.
  thread_local DescendantCounter counter;
  thread_local std::vector<int32_t> total;
  const int64_t n = static_cast<int64_t>(offspring.Rows()) - 1;
  if (static_cast<int64_t>(Count(listed)) * 8 >= n && counter.Count(offspring, total, threads)) {
    for (int j = 1; j <= Count(listed); ++j) counts[j] = total[static_cast<size_t>(listed[j])];
    return;
  }
  thread_local WalkMarks walk;
  for (int j = 1; j <= Count(listed); ++j) counts[j] = DescendantCount(offspring, listed[j], walk);
}

int ParentMismatch(int a, int b, int c, int d) {
  const int x = (a != c && a != d) + (b != c && b != d);
  const int y = (c != a && c != b) + (d != a && d != b);
  return std::max(x, y);
}

int PedigreeDistance(const PedigreeType& sampled, const PedigreeType& reference) {
  int distance = 0;
  for (int i = 1; i <= Count(sampled); ++i)
    distance += ParentMismatch(sampled[i].parent1, sampled[i].parent2, reference[i].parent1, reference[i].parent2);
  return distance;
}

StringArray StatisticCodes(const StatisticFlags& s) {
  StringArray codes(1);
  const std::pair<bool, const char*> flags[] = {{s.fitness, "FIT"}, {s.descendants, "DES"}, {s.offspring, "OFF"},
                                                {s.parents, "PAR"}, {s.distance, "DIS"},    {s.completePedigree, "COM"},
                                                {s.score, "SCO"}};
  for (const auto& [selected, code] : flags)
    if (selected) codes.push_back(code);
  return codes;
}

void EmptyStatisticsBuffer(TraceObj& trace) {
  StatisticsType& b = trace.buffer;
  b.samples = 0;
  b.distances.resize(1);
  b.pedigrees.resize(1);
  b.scores.resize(1);
  trace.spareReals1.assign(1, 0.0);
  trace.spareIntegers1.assign(1, 0);
  trace.spareReals2.assign(1, 0.0);
  trace.spareIntegers2.assign(1, 0);
}

void RecordSampleStatistics(TraceObj& trace, const PedigreeType& sampled, const DemographicObj& demographic,
                            double score) {
  thread_local PedigreeType acyclic;  // keeps its capacity from sample to sample
  const PedigreeType& pedigree = trace.cycleLists ? BreakSampleCycles(trace, sampled, acyclic, score) : sampled;
  trace.recordedCount += 1;
  const StatisticFlags& s = trace.statistics;
  if (trace.sampleRecorded && !(trace.sampleCounted && BuffersPedigrees(s))) trace.sampleRecorded(pedigree);
  StatisticsType& b = trace.buffer;
  b.samples += 1;
  if (s.distance) Append(b.distances, PedigreeDistance(pedigree, trace.referencePedigree));
  if (BuffersPedigrees(s)) b.pedigrees.insert(b.pedigrees.end(), pedigree.begin() + 1, pedigree.end());
  if (s.score) Append(b.scores, score);
  if (trace.bufferSize > 0 && trace.recordedCount >= trace.bufferSize) {
    const bool handed = trace.writeBehind && trace.threads >= 2 && HandToStatisticsWriter(trace, demographic);
    if (!handed) {
      if (!trace.flushScratch) trace.flushScratch = std::make_shared<FlushScratch>();
      WriteStatisticsFiles(trace, demographic);
    }
    EmptyStatisticsBuffer(trace);
  }
  // A sample boundary: every statistic holds this sample, so a stop here
  // leaves the buffer and the files at one sample count.
  if (trace.meter) trace.meter->Poll();
}

}  // namespace tav

namespace tav {

int64_t StatisticsBufferBytes(const TraceObj& trace, int n, int samples) {
  const StatisticFlags& s = trace.statistics;
  int64_t perSample = 0;
  if (s.distance) perSample += 4;
  if (BuffersPedigrees(s)) perSample += static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(ParentPair));
  if (s.score) perSample += 8;
  return perSample * std::max(samples, 0);
}

void ReserveStatisticsBuffer(TraceObj& trace, int n) {
  const StatisticFlags& s = trace.statistics;
  const int64_t held = trace.bufferSize > 0 ? std::min(trace.bufferSize, trace.sampleCount) : trace.sampleCount;
  const int64_t samples = std::max<int64_t>(held, 1) + 1;  // the chain records its optimal estimate too
  const int64_t bytes = StatisticsBufferBytes(trace, n, static_cast<int>(samples));
  const int64_t room = UsableMemoryBytes();
  if (bytes > room)
    throw EInvalidInt("The statistics of " + IntToStr(static_cast<int32_t>(samples - 1)) +
                      " samples held between writes would take " + IntToStr(static_cast<int32_t>(bytes >> 20)) +
                      " MiB, more than the " +
                      IntToStr(static_cast<int32_t>(std::min<int64_t>(room >> 20, INT32_MAX))) +
                      " MiB that fit in memory: lower the Buffer or select fewer statistics");
  StatisticsType& b = trace.buffer;
  auto reserve = [](auto& values, bool selected, int64_t count) {
    if (selected) values.reserve(static_cast<size_t>(count) + 1);
  };
  reserve(b.distances, s.distance, samples);
  reserve(b.pedigrees, BuffersPedigrees(s), samples * n);
  reserve(b.scores, s.score, samples);
}

}  // namespace tav
