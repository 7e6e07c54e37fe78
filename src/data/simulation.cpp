/*
 * Simulates genotypes by dropping genes through a pedigree: a parent passes on either of its two
 * alleles with equal chance, and an allele without a known parent is drawn from the frequencies of
 * its locus. The loci are checked first, then the pedigree is put in an order where parents
 * precede their offspring, and the genotypes are filled in that order. Individuals, loci and
 * alleles count from 1, and parent 0 means unknown. Draws are taken in a fixed sequence, so
 * reordering the loops changes the result for a given generator state.
 */
#include <algorithm>

#include "core/errors.h"
#include "core/text.h"
#include "data/frequencies.h"

namespace tav {

namespace {

// The lowest-numbered individual on a cycle among the unassigned ones. Every
// unassigned individual has an unassigned parent, so following such parents
// from any of them must come back to an individual already seen.
int MemberOfCycle(const PedigreeType& pedigree, const BooleanArray& done) {
  const int n = Count(pedigree);
  // The search has no upper bound: at least one individual must still be unassigned, as it is when
  // the caller finds a pass without progress.
  int start = 1;
  while (done[start]) ++start;
  IntegerArray seenAt = NewArray<IntegerArray>(n);  // step of the walk, 0 = not seen
  int i = start;
  // If 1 has parent 2, 2 has parent 3 and 3 has parent 2, the walk goes 1, 2, 3 and stops back at
  // 2. Individual 1 only leads to the cycle, so the result is 2.
  for (int step = 1; !seenAt[i]; ++step) {
    seenAt[i] = step;
    const int p1 = pedigree[i].parent1;
    i = p1 != 0 && !done[p1] ? p1 : pedigree[i].parent2;
  }
  int lowest = i;
  for (int j = i;;) {  // walk the cycle once more to find its lowest member
    const int p1 = pedigree[j].parent1;
    j = p1 != 0 && !done[p1] ? p1 : pedigree[j].parent2;
    if (j == i) break;
    lowest = std::min(lowest, j);
  }
  return lowest;
}

// Has to run before IsReady, which uses the parent numbers as indexes.
void CheckParentNumbers(const PedigreeType& pedigree) {
  const int n = Count(pedigree);
  for (int i = 1; i <= n; ++i) {
    for (int parent : {pedigree[i].parent1, pedigree[i].parent2}) {
      if (parent < 0 || parent > n)
        throw EInvalidInt("Reference pedigree: parent " + IntToStr(parent) + " of record " + IntToStr(i) +
                          " is outside 0 to " + IntToStr(n) + ".");
    }
  }
}

bool IsReady(const ParentPair& parents, const BooleanArray& done) {
  return (parents.parent1 == 0 || done[parents.parent1]) && (parents.parent2 == 0 || done[parents.parent2]);
}

// The allele passed on by a parent, or drawn from the frequencies for a founder.
int32_t DropAllele(const dna_table& g, int parent, int locus, const RealMatrix& frequencies,
                   const IntegerMatrix& labels, UniformGenerator& generator) {
  // Locus 3 occupies positions 5 and 6 of a row. The parent's alleles at this locus must already
  // be set.
  if (parent != 0) return generator.Draw() < 0.5 ? g[parent][2 * locus - 1] : g[parent][2 * locus];
  // The sampled position is shared by both arrays, which is why CheckLoci insists on equal counts.
  return labels[locus][SampleByWeight(frequencies[locus], generator)];
}

// Every locus needs an allele to draw (and the miscall one to pick).
void CheckLoci(const RealMatrix& frequencies, const IntegerMatrix& labels) {
  if (Count(frequencies) < 1 || Count(labels) != Count(frequencies))
    throw EInvalidInt("The Allele Frequency Table holds no locus.");
  for (int j = 1; j <= Count(labels); ++j)
    if (Count(labels[j]) < 1 || Count(frequencies[j]) != Count(labels[j]))
      throw EInvalidInt("Locus " + IntToStr(j) + " of the Allele Frequency Table has no alleles.");
}

}  // namespace

// Returns the first position where the running sum exceeds the draw, so the weights need not add
// up to 1. With weights 0.2, 0.3, 0.5 and a draw of 0.4, the sums 0.2 and 0.5 give position 2.
int SampleByWeight(const RealArray& weights, UniformGenerator& generator) {
  const int k = Count(weights);
  if (k == 0) return 0;
  double sum = 0;
  for (int a = 1; a <= k; ++a) sum += weights[a];
  const double x = generator.Draw() * sum;
  double cumulative = 0;
  for (int a = 1; a <= k; ++a) {
    cumulative += weights[a];
    if (cumulative > x) return a;
  }
  // Reached when no running sum exceeds x, for example when all weights are 0.
  return k;
}

IntegerArray GeneDroppingOrder(const PedigreeType& pedigree) {
  CheckParentNumbers(pedigree);
  const int n = Count(pedigree);
  BooleanArray done = NewArray<BooleanArray>(n);
  IntegerArray order = NewArray<IntegerArray>(n);
  int assigned = 0;
  while (assigned < n) {
    const int before = assigned;
    for (int i = 1; i <= n; ++i) {
      if (done[i] || !IsReady(pedigree[i], done)) continue;
      // Marked at once, so later records can follow in the same pass. If record 1 is a child of
      // founder 3 and record 2 is a founder, the first pass places 2 and 3, the second places 1.
      done[i] = 1;
      order[++assigned] = i;
    }
    // A pass that places nobody means the remaining records wait for each other, and without this
    // test the loop would not end.
    if (assigned == before)
      throw EInvalidInt("Reference pedigree: record " + IntToStr(MemberOfCycle(pedigree, done)) +
                        " is its own ancestor.");
  }
  return order;
}

void CheckSimulationFrequencies(FrequencyTableFormat format, const RealMatrix& frequencies,
                                const IntegerMatrix& labels) {
  if (format == FrequencyTableFormat::None)
    throw EInvalidInt("No Frequency Distribution Format selected for the Allele Frequency Table.");
  CheckLoci(frequencies, labels);
}

void SimulateGenotypes(const PedigreeType& pedigree, const RealMatrix& frequencies, const IntegerMatrix& labels,
                       dna_type& genotypes, UniformGenerator& generator) {
  CheckLoci(frequencies, labels);
  // The loci and the pedigree are both checked before the output is touched, so an exception from
  // them leaves the old genotypes in place.
  const IntegerArray order = GeneDroppingOrder(pedigree);
  const int n = Count(pedigree);
  const int loci = Count(frequencies);
  genotypes.individuals = n;
  genotypes.loci = loci;
  genotypes.genotypes.assign(static_cast<size_t>(n) + 1, IntegerArray(static_cast<size_t>(2 * loci) + 1));
  dna_table& g = genotypes.genotypes;
  for (int j = 1; j <= loci; ++j) {
    for (int step = 1; step <= n; ++step) {
      const int i = order[step];
      g[i][2 * j - 1] = DropAllele(g, pedigree[i].parent1, j, frequencies, labels, generator);
      g[i][2 * j] = DropAllele(g, pedigree[i].parent2, j, frequencies, labels, generator);
    }
  }
}

}  // namespace tav
