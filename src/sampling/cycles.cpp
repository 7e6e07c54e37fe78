// Cycles of parent links: which records are on one, and how a pedigree loses
// them with the least loss of weight.
//
// Why breaking one member of a cycle at a time ends: a member c takes an
// alternative whose parents are not among c's descendants (c itself included,
// as it is its own ancestor), so no cycle runs through c's new links; every
// link that changed is one of c's, so no new cycle appears anywhere, and the
// cycles through c's old links are gone. Each round breaks at least one cycle
// of every component that holds one.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "sampling/sampling.h"

namespace tav {

namespace {

// (u, v) with u < v, a single parent first: the form lists and tallies hold.
ParentPair Unordered(ParentPair p) {
  if (p.parent1 == 0 || (p.parent2 != 0 && p.parent2 < p.parent1)) std::swap(p.parent1, p.parent2);
  return p;
}

bool IsParent(int32_t p, int n) { return p >= 1 && p <= n; }

// The offspring of every record under the pedigree, kept as links change.
class Offspring {
 public:
  Offspring(const PedigreeType& pedigree, int n) : of_(static_cast<size_t>(n) + 1), n_(n) {
    for (int i = 1; i <= n; ++i) Link(i, pedigree[static_cast<size_t>(i)], +1);
  }
  void Link(int32_t child, const ParentPair& p, int sign) {
    for (const int32_t parent : {p.parent1, p.parent2}) {
      if (!IsParent(parent, n_)) continue;
      std::vector<int32_t>& list = of_[static_cast<size_t>(parent)];
      if (sign > 0) list.push_back(child);
      else list.erase(std::find(list.begin(), list.end(), child));
    }
  }
  // Stamps every descendant of root (and root) with stamp in seen.
  void MarkDescendants(int32_t root, std::vector<int32_t>& seen, int32_t stamp, std::vector<int32_t>& queue) const {
    queue.assign(1, root);
    seen[static_cast<size_t>(root)] = stamp;
    for (size_t k = 0; k < queue.size(); ++k)
      for (const int32_t c : of_[static_cast<size_t>(queue[k])])
        if (seen[static_cast<size_t>(c)] != stamp) {
          seen[static_cast<size_t>(c)] = stamp;
          queue.push_back(c);
        }
  }

 private:
  std::vector<std::vector<int32_t>> of_;
  int n_;
};

struct Switch {
  double loss = std::numeric_limits<double>::infinity();
  ParentPair to;
};

// The best option of c whose parents are not marked, and what it loses
// against c's current pair (infinite when the current pair is no option).
Switch BestSwitch(int32_t c, const PedigreeType& pedigree, const std::vector<PairOption>& options,
                  const std::vector<int32_t>& seen, int32_t stamp) {
  const ParentPair now = Unordered(pedigree[static_cast<size_t>(c)]);
  double current = std::numeric_limits<double>::quiet_NaN();
  const PairOption* best = nullptr;
  for (const PairOption& o : options) {
    const ParentPair p = Unordered(o.pair);
    if (p == now) {
      if (std::isnan(current)) current = o.weight;
      continue;
    }
    auto marked = [&](int32_t x) { return x > 0 && seen[static_cast<size_t>(x)] == stamp; };
    if (marked(p.parent1) || marked(p.parent2)) continue;
    if (!best || o.weight > best->weight) best = &o;
  }
  Switch s;
  s.to = best ? best->pair : ParentPair{0, 0};
  const double to = best ? best->weight : -std::numeric_limits<double>::infinity();
  s.loss = std::isnan(current) ? std::numeric_limits<double>::infinity() : current - to;
  return s;
}

}  // namespace

IntegerArray CycleComponents(const PedigreeType& pedigree) {
  // Tarjan's strongly connected components over the links child -> parent,
  // without recursion.
  const int n = Count(pedigree);
  IntegerArray components(static_cast<size_t>(n) + 1, 0);
  IntegerArray index(static_cast<size_t>(n) + 1, -1), low(static_cast<size_t>(n) + 1, 0);
  BooleanArray onStack(static_cast<size_t>(n) + 1, 0);
  std::vector<int32_t> stack;
  std::vector<std::pair<int32_t, int>> work;  // record, next parent slot
  int counter = 0, named = 0;
  auto parentOf = [&](int32_t v, int slot) {
    const ParentPair& p = pedigree[static_cast<size_t>(v)];
    const int32_t w = slot == 0 ? p.parent1 : p.parent2;
    return IsParent(w, n) ? w : 0;
  };
  for (int32_t root = 1; root <= n; ++root) {
    if (index[static_cast<size_t>(root)] >= 0) continue;
    work.push_back({root, 0});
    while (!work.empty()) {
      auto& [v, slot] = work.back();
      const size_t sv = static_cast<size_t>(v);
      if (slot == 0 && index[sv] < 0) {
        index[sv] = low[sv] = counter++;
        stack.push_back(v);
        onStack[sv] = 1;
      }
      if (slot < 2) {
        const int32_t w = parentOf(v, slot++);
        if (w == 0) continue;
        const size_t sw = static_cast<size_t>(w);
        if (index[sw] < 0) {
          work.push_back({w, 0});
        } else if (onStack[sw]) {
          low[sv] = std::min(low[sv], index[sw]);
        }
        continue;
      }
      if (low[sv] == index[sv]) {
        std::vector<int32_t> component;
        int32_t w;
        do {
          w = stack.back();
          stack.pop_back();
          onStack[static_cast<size_t>(w)] = 0;
          component.push_back(w);
        } while (w != v);
        const ParentPair& own = pedigree[sv];
        if (component.size() > 1 || own.parent1 == v || own.parent2 == v) {
          ++named;
          for (const int32_t c : component) components[static_cast<size_t>(c)] = named;
        }
      }
      const int32_t done = v;
      work.pop_back();
      if (!work.empty()) {
        const size_t su = static_cast<size_t>(work.back().first);
        low[su] = std::min(low[su], low[static_cast<size_t>(done)]);
      }
    }
  }
  return components;
}

double BreakPedigreeCycles(PedigreeType& pedigree, const PairOptionSource& optionsOf) {
  const int n = Count(pedigree);
  IntegerArray components = CycleComponents(pedigree);
  if (std::all_of(components.begin(), components.end(), [](int32_t c) { return c == 0; })) return 0;
  Offspring offspring(pedigree, n);
  std::vector<int32_t> seen(static_cast<size_t>(n) + 1, 0), queue;
  std::vector<PairOption> options;
  int32_t stamp = 0;
  double change = 0;
  while (true) {
    std::vector<std::vector<int32_t>> members;
    for (int i = 1; i <= n; ++i) {
      const int32_t c = components[static_cast<size_t>(i)];
      if (c == 0) continue;
      if (static_cast<int32_t>(members.size()) < c) members.resize(static_cast<size_t>(c));
      members[static_cast<size_t>(c - 1)].push_back(i);
    }
    if (members.empty()) return change;
    for (const std::vector<int32_t>& component : members) {
      int32_t chosen = 0;
      Switch best;
      for (const int32_t c : component) {
        offspring.MarkDescendants(c, seen, ++stamp, queue);
        optionsOf(c, options);
        const Switch s = BestSwitch(c, pedigree, options, seen, stamp);
        if (!chosen || s.loss < best.loss) chosen = c, best = s;
      }
      ParentPair& p = pedigree[static_cast<size_t>(chosen)];
      offspring.Link(chosen, p, -1);
      p = best.to;
      offspring.Link(chosen, p, +1);
      if (std::isfinite(best.loss)) change -= best.loss;
    }
    components = CycleComponents(pedigree);
  }
}

bool AllAgesUnknown(const DemographicObj& d) {
  for (int i = 1; i <= Count(d.ages); ++i)
    if (d.ages[static_cast<size_t>(i)] >= 0) return false;
  return true;
}

PairOptionSource ListOptions(const LikListList& lists, bool byAdjusted) {
  return [&lists, byAdjusted](int32_t i, std::vector<PairOption>& options) {
    options.clear();
    if (i < 1 || i >= static_cast<int32_t>(lists.size())) return;
    const LikList& list = lists[static_cast<size_t>(i)];
    const RealArray& w = byAdjusted ? list.adjustedLogLik : list.logLik;
    for (size_t k = 1; k < list.pairs.size(); ++k) options.push_back({list.pairs[k], w[k]});
  };
}

}  // namespace tav
