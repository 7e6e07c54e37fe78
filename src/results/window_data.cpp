/*
 * Prepares the data behind the results display: a layout of the assigned pedigree, a histogram of
 * pair frequencies and the score trace read back from a job's file. The layout groups individuals
 * into ranks by age, reorders the ranks in repeated sweeps and only then turns places into
 * coordinates. The functions leave the ResultTable unchanged and keep no state between calls;
 * ReadScoreTrace also needs the table of the same job to interpret the lines of the file.
 */
#include <algorithm>
#include <array>
#include <map>
#include <numeric>

#include "results/results.h"

namespace tav {

namespace {

// Fills rankAges in step with the ranks returned, so it must be empty on entry. Ages 2, -1, 5, 2
// for records 1 to 4 give the ranks {3}, {1, 4}, {2} and the ages 5, 2, -1. Within a rank the
// records start in increasing order.
std::vector<std::vector<int32_t>> RanksByAge(const ResultTable& t, IntegerArray& rankAges) {
  const int n = static_cast<int>(t.rows.size()) - 1;
  std::map<int32_t, std::vector<int32_t>, std::greater<>> byAge;
  std::vector<int32_t> unknown;
  for (int i = 1; i <= n; ++i) {
    const int32_t age = t.ages[static_cast<size_t>(i)];
    (age >= 0 ? byAge[age] : unknown).push_back(i);
  }
  std::vector<std::vector<int32_t>> ranks;
  for (auto& [age, members] : byAge) {
    ranks.push_back(std::move(members));
    rankAges.push_back(age);
  }
  if (!unknown.empty()) {
    ranks.push_back(std::move(unknown));
    rankAges.push_back(-1);
  }
  return ranks;
}

}  // namespace

DiagramLayout LayOutPedigree(const ResultTable& t) {
  const int n = static_cast<int>(t.rows.size()) - 1;
  DiagramLayout d;
  d.x.assign(static_cast<size_t>(n) + 1, 0);
  d.y.assign(static_cast<size_t>(n) + 1, 0);
  d.offspring.resize(static_cast<size_t>(n) + 1);
  auto parents = [&t](int32_t i) {
    const ParentPair& p = t.rows[static_cast<size_t>(i)].assigned;
    return std::array<int32_t, 2>{p.parent1, p.parent2};
  };
  for (int i = 1; i <= n; ++i)
    for (const int32_t p : parents(i))
      if (p > 0 && p <= n) d.offspring[static_cast<size_t>(p)].push_back(i);
  d.ranks = RanksByAge(t, d.rankAges);
  std::vector<int32_t> rankOf(static_cast<size_t>(n) + 1, 0);
  std::vector<double> pos(static_cast<size_t>(n) + 1, 0), key(static_cast<size_t>(n) + 1, 0);
  for (size_t r = 0; r < d.ranks.size(); ++r)
    for (size_t k = 0; k < d.ranks[r].size(); ++k) {
      // Both arrays must be complete before the first sweep, since ordering a rank reads the
      // places of relatives in any other rank.
      rankOf[static_cast<size_t>(d.ranks[r][k])] = static_cast<int32_t>(r);
      pos[static_cast<size_t>(d.ranks[r][k])] = static_cast<double>(k);
    }
  // Orders one rank by the mean position of its relatives in other ranks
  // (its own place where it has none), then numbers the places again.
  auto order = [&](size_t r, bool byParents) {
    std::vector<int32_t>& rank = d.ranks[r];
    for (const int32_t i : rank) {
      double sum = 0;
      int count = 0;
      auto add = [&](int32_t j) {
        // Relatives within the same rank are ignored, as their places are about to be reassigned
        // by this very sort.
        if (j > 0 && j <= n && rankOf[static_cast<size_t>(j)] != static_cast<int32_t>(r))
          sum += pos[static_cast<size_t>(j)], ++count;
      };
      if (byParents)
        for (const int32_t p : parents(i)) add(p);
      else
        for (const int32_t c : d.offspring[static_cast<size_t>(i)]) add(c);
      // Parents at places 0 and 3 give the key 1.5. Places change only after every key of the rank
      // is known.
      key[static_cast<size_t>(i)] = count ? sum / count : pos[static_cast<size_t>(i)];
    }
    // Stable, so individuals with equal keys, such as full siblings, keep their current order from
    // sweep to sweep.
    std::stable_sort(rank.begin(), rank.end(), [&key](int32_t a, int32_t b) {
      return key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)];
    });
    // Renumbered at once, so the next rank in the sweep already follows the new order.
    for (size_t k = 0; k < rank.size(); ++k) pos[static_cast<size_t>(rank[k])] = static_cast<double>(k);
  };
  // A few sweeps down and up reduce the crossings of parent links.
  for (int sweep = 0; sweep < 4 && d.ranks.size() > 1; ++sweep) {
    for (size_t r = 1; r < d.ranks.size(); ++r) order(r, true);
    // Starts at the last rank but one and ends at rank 0: three ranks are visited as 1, 0. The
    // test before the decrement keeps the unsigned index from wrapping inside the loop.
    for (size_t r = d.ranks.size() - 1; r-- > 0;) order(r, false);
  }
  // Places: the slots of each rank, centred on the widest rank.
  size_t widest = 0;
  for (const auto& rank : d.ranks) widest = std::max(widest, rank.size());
  for (size_t r = 0; r < d.ranks.size(); ++r) {
    // With a widest rank of 5, a rank of 2 is shifted by 1.5 and its members stand at 1.5 and 2.5.
    const double shift = (static_cast<double>(widest) - static_cast<double>(d.ranks[r].size())) / 2;
    for (const int32_t i : d.ranks[r]) {
      d.x[static_cast<size_t>(i)] = pos[static_cast<size_t>(i)] + shift;
      d.y[static_cast<size_t>(i)] = static_cast<double>(r);
    }
  }
  d.width = static_cast<double>(widest);
  return d;
}

IntegerArray FrequencyHistogram(const ResultTable& t, int bins) {
  IntegerArray counts(static_cast<size_t>(std::max(bins, 1)), 0);
  for (size_t i = 1; i < t.rows.size(); ++i) {
    // With 10 bins, 0.25 falls in bin 2, while 1.0 gives 10 and is clamped to bin 9. A request for
    // fewer than one bin is served with one.
    const int bin = static_cast<int>(t.rows[i].pairFrequency * static_cast<double>(counts.size()));
    counts[static_cast<size_t>(std::clamp(bin, 0, static_cast<int>(counts.size()) - 1))] += 1;
  }
  return counts;
}

ScoreTrace ReadScoreTrace(const std::string& path, const ResultTable& t) {
  const std::vector<std::string> lines = ReadTextFileLines(path);
  ScoreTrace trace;
  trace.chain = t.chain;
  trace.burnIn = t.burnInBlocks;
  size_t samples = lines.size();
  // More samples counted than the chain recorded means that the optimal estimate was counted too;
  // its score is the last line and is kept out of the trace.
  if (t.chain && t.samples > t.chainSamples && !lines.empty()) {
    trace.hasOptimal = true;
    trace.optimal = StrToFloat(lines.back());
    samples -= 1;
  }
  // For 1000 total and 200 burn-in blocks with 400 chain samples the spacing is 2, so the first
  // score lies at 202 and the last at 1000.
  const double spacing =
      t.chain && t.chainSamples > 0 ? static_cast<double>(t.totalBlocks - t.burnInBlocks) / t.chainSamples : 1.0;
  for (size_t k = 0; k < samples; ++k) {
    trace.x.push_back(t.chain ? t.burnInBlocks + spacing * static_cast<double>(k + 1) : static_cast<double>(k + 1));
    trace.y.push_back(StrToFloat(lines[k]));
  }
  return trace;
}

}  // namespace tav
