/*
 * Turns the tallied parent pairs into the result table: for each individual the assigned pair, its
 * runner-up, their shares of the samples, a LOD score and the mismatches with the genotypes.
 * ComputeResultTable takes the counted pairs, lets AssignedPairs choose one for each individual,
 * and has RowOf fill the rows. Chosen pairs stay in the tally's order while they are looked up and
 * are put into sex order only for display. Two final passes need all rows in place: one flags
 * individuals that are their own ancestors, the other tells whether the direction of a link is
 * known.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "results/results.h"
#include "sampling/sampling.h"

namespace tav {

namespace {

// Allele x could have come from genotype row g at locus l.
bool Carries(const IntegerArray& g, int locus, int32_t x) {
  // Loci count from 1 and element 0 is unused, so locus 1 has its alleles at 1 and 2. Allele 0 is
  // missing and fits anything: a gap in either genotype never makes a mismatch.
  const int32_t a = g[static_cast<size_t>(2 * locus - 1)], b = g[static_cast<size_t>(2 * locus)];
  return x == 0 || a == 0 || b == 0 || x == a || x == b;
}

const IntegerArray& Row(const dna_type& genotypes, int record) {
  return genotypes.genotypes[static_cast<size_t>(record)];
}

// The pair in the table's order of slots (see IndividualResult).
ParentPair StatedOrder(ParentPair p, bool bySex, const IntegerArray& sexes) {
  // Without sex slots the pair keeps the tally's order, lower record first.
  if (!bySex) return p;
  auto sex = [&sexes](int32_t r) {
    return r > 0 && r < static_cast<int>(sexes.size()) ? sexes[static_cast<size_t>(r)] : 0;
  };
  // One known sex is enough to swap, so a lone male parent moves to the second slot and leaves the
  // first empty.
  if (sex(p.parent1) == 2 || sex(p.parent2) == 1) std::swap(p.parent1, p.parent2);
  return p;
}

// Index of the first most frequent pair, skipping `skip`; -1 when none.
int MostFrequent(const std::vector<PairCount>& pairs, int skip) {
  // Only a strictly larger count replaces the best, so a tie goes to the pair sampled first.
  // Counts of 4, 4 and 2 give index 0, and index 1 when 0 is skipped, which is how RowOf finds the
  // runner-up.
  int best = -1;
  for (int k = 0; k < static_cast<int>(pairs.size()); ++k) {
    if (k == skip) continue;
    if (best < 0 || pairs[static_cast<size_t>(k)].count > pairs[static_cast<size_t>(best)].count) best = k;
  }
  return best;
}

// Share of the samples in which parent is one of the two parents.
double ParentFrequency(const std::vector<PairCount>& pairs, int32_t parent, int samples) {
  // An empty slot has frequency 0 rather than the share of samples that lack a parent. For the
  // others, pairs (3, 7) six times, (3, 9) three times and (7, 9) once in 10 samples give parent 3
  // a frequency of 0.9, though its best pair has only 0.6.
  if (parent == 0) return 0;
  int64_t count = 0;
  for (const PairCount& c : pairs)
    if (c.pair.parent1 == parent || c.pair.parent2 == parent) count += c.count;
  return static_cast<double>(count) / samples;
}

// logLik of the entry holding pair (as the lists store it) and of the founder
// entry; false when the pair is not in the list.
bool EntryScores(const LikList& list, const ParentPair& pair, double& entry, double& founder) {
  // The pair is compared slot by slot, so it has to come in the list's order and not in the order
  // of StatedOrder. The founder entry is the one without parents; if that is the pair asked for,
  // both scores come from the same entry and the LOD is 0.
  bool haveEntry = false, haveFounder = false;
  for (int k = 1; k <= Count(list.pairs) && !(haveEntry && haveFounder); ++k) {
    const ParentPair& p = list.pairs[static_cast<size_t>(k)];
    if (!haveEntry && p == pair) {
      entry = list.logLik[static_cast<size_t>(k)];
      haveEntry = true;
    }
    if (!haveFounder && p.parent1 == 0 && p.parent2 == 0) {
      founder = list.logLik[static_cast<size_t>(k)];
      haveFounder = true;
    }
  }
  return haveEntry && haveFounder;
}

// The mismatch tests on packed codes, tabled from the tests on the codes' alleles.
struct PackedMismatches {
  // Indexed by the offspring's code and then by the code of each parent.
  bool parent[4][4];
  bool pair[4][4][4];
};

const PackedMismatches& PackedMismatchTables() {
  // Filled once, on the first call, also when several threads arrive together. Later calls only
  // look up, which saves unpacking alleles at each locus.
  static const PackedMismatches tables = [] {
    PackedMismatches t{};
    // Builds a genotype of a single locus with the unused element 0 in front, so the ordinary
    // tests can run on it as locus 1.
    auto row = [](int code) {
      const IntPair a = AllelesOfCode(static_cast<uint8_t>(code));
      return IntegerArray{0, a.first, a.second};
    };
    for (int o = 0; o < 4; ++o)
      for (int p = 0; p < 4; ++p) {
        t.parent[o][p] = ParentMismatchAtLocus(row(o), row(p), 1);
        for (int q = 0; q < 4; ++q) t.pair[o][p][q] = PairMismatchAtLocus(row(o), row(p), row(q), 1);
      }
    return t;
  }();
  return tables;
}

// CountMismatches over a packed panel's codes.
void CountPackedMismatches(const PackedGenotypes& g, int i, const ParentPair& raw, IndividualResult& row,
                           IntegerArray& locusMismatches) {
  const PackedMismatches& t = PackedMismatchTables();
  const int32_t p1 = row.assigned.parent1, p2 = row.assigned.parent2;
  // A counter is set to 0 only when there is a parent to test. Otherwise it keeps its default, so
  // that no parent can be told from no mismatches.
  if (p1 > 0) row.mismatches1 = 0;
  if (p2 > 0) row.mismatches2 = 0;
  if (p1 > 0 && p2 > 0) row.pairMismatches = 0;
  for (int l = 1; l <= g.Loci(); ++l) {
    // For an absent parent, 3 merely keeps the index within the table; its entry is not consulted.
    const uint8_t o = g.Get(i, l), a = p1 > 0 ? g.Get(p1, l) : 3, b = p2 > 0 ? g.Get(p2, l) : 3;
    if (p1 > 0 && t.parent[o][a]) row.mismatches1 += 1;
    if (p2 > 0 && t.parent[o][b]) row.mismatches2 += 1;
    bool wrong = false;
    if (p1 > 0 && p2 > 0) {
      wrong = t.pair[o][a][b];
      if (wrong) row.pairMismatches += 1;
    } else if (raw.parent1 > 0) {
      // A lone parent is taken from raw, where it is in the first slot; in row.assigned it may
      // have moved to the second.
      wrong = t.parent[o][g.Get(raw.parent1, l)];
    }
    // An individual adds at most one mismatch per locus, by the pair test when it has two parents
    // and by the single test when it has one.
    if (wrong) locusMismatches[static_cast<size_t>(l)] += 1;
  }
}

void CountMismatches(const ResultInputs& in, int i, const ParentPair& raw, IndividualResult& row,
                     IntegerArray& locusMismatches) {
  const dna_type& g = in.genotypes;
  // Packed codes are used only when there are no unpacked rows. An individual beyond the genotypes
  // gets no mismatch counts on either path.
  if (g.IsPacked() && g.genotypes.empty()) {
    if (i <= g.packed->Individuals()) CountPackedMismatches(*g.packed, i, raw, row, locusMismatches);
    return;
  }
  if (i >= static_cast<int>(g.genotypes.size())) return;
  const IntegerArray& o = Row(g, i);
  const int32_t p1 = row.assigned.parent1, p2 = row.assigned.parent2;
  if (p1 > 0) row.mismatches1 = 0;
  if (p2 > 0) row.mismatches2 = 0;
  if (p1 > 0 && p2 > 0) row.pairMismatches = 0;
  for (int l = 1; l <= g.loci; ++l) {
    if (p1 > 0 && ParentMismatchAtLocus(o, Row(g, p1), l)) row.mismatches1 += 1;
    if (p2 > 0 && ParentMismatchAtLocus(o, Row(g, p2), l)) row.mismatches2 += 1;
    bool wrong = false;
    if (p1 > 0 && p2 > 0) {
      wrong = PairMismatchAtLocus(o, Row(g, p1), Row(g, p2), l);
      if (wrong) row.pairMismatches += 1;
    } else if (raw.parent1 > 0) {
      wrong = ParentMismatchAtLocus(o, Row(g, raw.parent1), l);
    }
    if (wrong) locusMismatches[static_cast<size_t>(l)] += 1;
  }
}

// The row of individual i whose assigned pair is pairs[best] (-1: none).
IndividualResult RowOf(const ResultInputs& in, int i, const std::vector<PairCount>& pairs, int best, bool bySex,
                       int samples, IntegerArray& locusMismatches) {
  const IntegerArray& sexes = in.demographic.sexes;
  IndividualResult row;
  // An individual without a chosen pair keeps the default row.
  if (best < 0) return row;
  const PairCount& assigned = pairs[static_cast<size_t>(best)];
  row.assigned = StatedOrder(assigned.pair, bySex, sexes);
  row.assignedCount = assigned.count;
  // samples is at least 1, which ComputeResultTable sees to.
  row.pairFrequency = static_cast<double>(assigned.count) / samples;
  row.frequency1 = ParentFrequency(pairs, row.assigned.parent1, samples);
  row.frequency2 = ParentFrequency(pairs, row.assigned.parent2, samples);
  const int second = MostFrequent(pairs, best);
  if (second >= 0) {
    row.hasSecond = true;
    row.second = StatedOrder(pairs[static_cast<size_t>(second)].pair, bySex, sexes);
    row.secondFrequency = static_cast<double>(pairs[static_cast<size_t>(second)].count) / samples;
  }
  // The list is searched with the pair as tallied. If the pair or the founder entry is absent,
  // hasLod is left unset and the zeros here are not used.
  double entry = 0, founder = 0;
  if (i < static_cast<int>(in.lists.size()) &&
      EntryScores(in.lists[static_cast<size_t>(i)], assigned.pair, entry, founder)) {
    row.hasLod = true;
    // The factor turns base-2 logarithms into base 10: a difference of 10 becomes a LOD of 3.01.
    row.lod = (entry - founder) * std::log10(2.0);
  }
  CountMismatches(in, i, assigned.pair, row, locusMismatches);
  if (in.optimal && i < static_cast<int>(in.optimal->size())) {
    row.hasOptimal = true;
    ParentPair o = (*in.optimal)[static_cast<size_t>(i)];
    // Puts the optimal pair into the tally's order first, so that the same two parents read alike
    // in both columns even when no sex is known.
    if (o.parent1 == 0 || (o.parent2 != 0 && o.parent2 < o.parent1)) std::swap(o.parent1, o.parent2);
    row.optimal = StatedOrder(o, bySex, sexes);
  }
  return row;
}

}  // namespace

// A single parent is ruled out only when it can have given neither of the offspring's alleles.
bool ParentMismatchAtLocus(const IntegerArray& o, const IntegerArray& p, int locus) {
  const int32_t a = o[static_cast<size_t>(2 * locus - 1)], b = o[static_cast<size_t>(2 * locus)];
  return !Carries(p, locus, a) && !Carries(p, locus, b);
}

// The two alleles must come from different parents, one way round or the other. An offspring 1/2
// with both parents 1/1 passes the single test twice but fails here, since neither parent can
// supply the 2.
bool PairMismatchAtLocus(const IntegerArray& o, const IntegerArray& p, const IntegerArray& q, int locus) {
  const int32_t a = o[static_cast<size_t>(2 * locus - 1)], b = o[static_cast<size_t>(2 * locus)];
  const bool straight = Carries(p, locus, a) && Carries(q, locus, b);
  const bool crossed = Carries(p, locus, b) && Carries(q, locus, a);
  return !straight && !crossed;
}

StringArray IndividualNames(int n, const std::vector<std::string>& originalIds, const StringArray& idTexts) {
  StringArray names = NewArray<StringArray>(n);
  for (int i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(i);
    // The original ID comes first, then the ID text, then the record number, so no individual is
    // left without a name.
    if (k < originalIds.size() && !originalIds[k].empty()) names[k] = originalIds[k];
    else if (k < idTexts.size() && !idTexts[k].empty()) names[k] = idTexts[k];
    else names[k] = IntToStr(i);
  }
  return names;
}

BooleanArray OwnAncestors(const PedigreeType& pedigree) {
  const IntegerArray components = CycleComponents(pedigree);
  BooleanArray flags = NewArray<BooleanArray>(Count(pedigree));
  // A component number other than 0 marks a member of a cycle.
  for (int i = 1; i <= Count(pedigree); ++i) flags[static_cast<size_t>(i)] = components[static_cast<size_t>(i)] != 0;
  return flags;
}

namespace {

// A trio tells its offspring (one allele from each parent); a single link
// only by the two ages.
bool DirectionKnown(const ResultTable& t, int i) {
  const ParentPair& p = t.rows[static_cast<size_t>(i)].assigned;
  if (p.parent1 > 0 && p.parent2 > 0) return true;
  // At most one slot is filled here, so the larger number is the parent. With no parent at all
  // there is no link to doubt.
  const int32_t parent = std::max(p.parent1, p.parent2);
  if (parent <= 0) return true;
  const int32_t own = t.ages[static_cast<size_t>(i)], other = t.ages[static_cast<size_t>(parent)];
  // Equal ages leave open which of the two is the parent, as does an unknown age, which is
  // negative.
  return own >= 0 && other >= 0 && own != other;
}

// The index of each individual's assigned pair among its counted pairs: the
// most frequent; without known ages (breakCycles), where that would make
// someone its own ancestor, the cycles are broken by the counts
// (BreakPedigreeCycles), so the table never shows one.
std::vector<int> AssignedPairs(const std::vector<std::vector<PairCount>>& pairs, int n, bool breakCycles) {
  // -1 means no pair, and stays for an individual without counted pairs.
  std::vector<int> chosen(static_cast<size_t>(n) + 1, -1);
  PedigreeType assigned = NewArray<PedigreeType>(n);
  for (int i = 1; i <= n; ++i) {
    chosen[static_cast<size_t>(i)] = MostFrequent(pairs[static_cast<size_t>(i)], -1);
    if (chosen[static_cast<size_t>(i)] >= 0)
      assigned[static_cast<size_t>(i)] =
          pairs[static_cast<size_t>(i)][static_cast<size_t>(chosen[static_cast<size_t>(i)])].pair;
  }
  if (!breakCycles) return chosen;
  // Kept so that the loop below can tell which pairs the cycle breaking has changed.
  const PedigreeType before = assigned;
  // Offers each individual its own sampled pairs, weighted by their counts, as the alternatives.
  BreakPedigreeCycles(assigned, [&pairs](int32_t i, std::vector<PairOption>& options) {
    options.clear();
    for (const PairCount& c : pairs[static_cast<size_t>(i)]) options.push_back({c.pair, static_cast<double>(c.count)});
  });
  for (int i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (assigned[k] == before[k]) continue;
    const std::vector<PairCount>& seen = pairs[k];
    auto it = std::find_if(seen.begin(), seen.end(), [&](const PairCount& c) { return c.pair == assigned[k]; });
    // A replacement that was never sampled for this individual has no count to report, so the
    // individual is left without an assigned pair.
    chosen[k] = it == seen.end() ? -1 : static_cast<int>(it - seen.begin());
  }
  return chosen;
}

}  // namespace

ResultTable ComputeResultTable(const ResultInputs& in) {
  const int n = in.tally.Individuals();
  ResultTable table;
  table.samples = in.tally.Samples();
  table.bySex = in.useSex;
  table.names = in.names;
  table.names.resize(static_cast<size_t>(n) + 1);
  table.ages = in.demographic.ages;
  // Brings the ages to one per individual, with -1 for unknown, so DirectionKnown can index them
  // without a bounds check.
  table.ages.resize(static_cast<size_t>(n) + 1, -1);
  table.rows.resize(static_cast<size_t>(n) + 1);
  table.pairs.resize(static_cast<size_t>(n) + 1);
  table.locusMismatches = NewArray<IntegerArray>(in.genotypes.loci);
  // Keeps the frequencies from dividing by zero when nothing has been sampled.
  const int samples = std::max(1, table.samples);
  for (int i = 1; i <= n; ++i) table.pairs[static_cast<size_t>(i)] = in.tally.Pairs(i);
  // Cycles are broken only when no age is known. Otherwise they can remain in the table and show
  // up through ownAncestor.
  table.directionColumn = n > 0 && AllAgesUnknown(in.demographic);
  const std::vector<int> chosen = AssignedPairs(table.pairs, n, table.directionColumn);
  PedigreeType assigned = NewArray<PedigreeType>(n);
  for (int i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(i);
    // The calls share table.locusMismatches, each adding its individual's mismatches to the totals
    // per locus.
    table.rows[k] = RowOf(in, i, table.pairs[k], chosen[k], table.bySex, samples, table.locusMismatches);
    table.hasOptimal = table.hasOptimal || table.rows[k].hasOptimal;
    assigned[k] = table.rows[k].assigned;
  }
  // Runs on the complete assigned pedigree, because a cycle can pass through several individuals
  // and no row shows it alone.
  const BooleanArray own = OwnAncestors(assigned);
  for (int i = 1; i <= n; ++i) table.rows[static_cast<size_t>(i)].ownAncestor = own[static_cast<size_t>(i)] != 0;
  for (int i = 1; i <= n; ++i) table.rows[static_cast<size_t>(i)].directionKnown = DirectionKnown(table, i);
  return table;
}

}  // namespace tav
