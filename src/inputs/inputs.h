// Turning the data table into a job's arrays: column readers, allele
// recoding and allele frequencies estimated from the raw genotypes (the text
// tests live in core/text.h). Readers read the grid and layout as they stand
// and never change them; a cell that does not convert throws EConvertError.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/arrays.h"
#include "core/records.h"
#include "core/text.h"
#include "data/data.h"

namespace tav {

// n from recordCount (integer conversion).
int RecordCount(const DataLayout& layout);

// Throws EInvalidInt "Pedigree columns not checked.", "Invalid pedigree column.",
// "Invalid number of records.".
PedigreeType ReadPedigreeColumns(const TextGrid& grid, const DataLayout& layout);
IntegerArray ReadAges(const TextGrid& grid, const DataLayout& layout);
IntegerArray ReadIdentifiers(const TextGrid& grid, const DataLayout& layout);
// 2 male, 1 female, 0 otherwise; male code compared first.
IntegerArray ReadSexes(const TextGrid& grid, const DataLayout& layout);
BooleanArray ReadOutputFlags(const TextGrid& grid, const DataLayout& layout);
// Raw allele labels of columns first..last; L = (last - first + 1) div 2.
dna_type ReadGenotypes(const TextGrid& grid, const DataLayout& layout);
// The loci of the genotype columns first..last (pairs of columns), counted in
// 64 bits so that column fields near the 32-bit limits cannot overflow; 0
// when last < first.
inline long long GenotypeLoci(int first, int last) {
  return last >= first ? (static_cast<long long>(last) - first + 1) / 2 : 0;
}
// Allele indices into labels (last index when listed twice), 0 for an unlisted
// label or the missing code. Loci beyond the label list stay 0 (missing).
dna_type RecodeAlleles(const IntegerArrayList& labels, const dna_type& raw, int32_t missingAlleleCode);

// ---- allele frequencies estimated from the raw genotype table ---------------

// The ages whose individuals' alleles are counted: lo <= age <= hi when
// restricted, every age otherwise.
struct FrequencyAgeRange {
  bool restricted = false;
  int32_t lo = 0;
  int32_t hi = 0;
};

// Fills freq and labels for loci 1..L of raw: labels in order of first
// appearance (record order, first allele column first, individuals in the age
// range before those outside it), frequencies the normalised counts of the
// individuals in range; a label seen only outside the range counts once.
void EstimateAlleleFrequencies(frequency_list& freq, IntegerArrayList& labels, const dna_type& raw,
                               const DemographicObj& demographic, const FrequencyAgeRange& range);

// EstimateAlleleFrequencies over ReadPanelGenotypes of a panel of two-allele
// loci, counted on the packed matrix: the same labels and frequencies; with
// MISSINGLAST the label 0 of missing alleles, where it occurs, is listed last
// so that the alleles keep indices 1 and 2 (the scores do not depend on its place).
void EstimatePanelFrequencies(frequency_list& freq, IntegerArrayList& labels, const GenotypeStore& panel,
                              const DemographicObj& demographic, const FrequencyAgeRange& range, int threads,
                              bool missingLast = true);

// Scales every locus' entries 1..K to sum 1; element 0 and empty loci untouched.
void NormaliseFrequencies(frequency_list& freq);

// ---- SNP panels ----------------------------------------------------------------
// The raw genotype table of a panel as ReadGenotypes reads its saved data
// table file: allele codes 1..K, the smaller first, 0 for a missing allele.
// Throws EInvalidInt when the rows do not fit in memory.
dna_type ReadPanelGenotypes(const GenotypeStore& panel);
// The raw genotypes of a panel for readers of either form: the store's packed
// matrix itself (codes = copies of allele code 2, kept alive with the store),
// or ReadPanelGenotypes when a locus has more than two alleles.
dna_type PanelGenotypes(const std::shared_ptr<const GenotypeStore>& panel);
// RecodeAlleles of ReadPanelGenotypes, packed: true when every locus' alleles
// recode to indices 1 and 2 (either order) and missing ones to 0, filling
// RECODED with the packed matrix (no rows); false, RECODED untouched, when the
// allele rows are needed (loci of more alleles, labels that do not fit).
bool RecodePackedPanel(const GenotypeStore& panel, const IntegerArrayList& labels, int32_t missingAlleleCode,
                       dna_type& recoded, int threads);

}  // namespace tav

namespace tav {

// ---- genotype counts per locus (marker statistics, SNP checks, import filters)
// A genotype counts as typed when neither allele is the missing code (packed
// panels: code 3 is missing).
struct LocusGenotypeCounts {
  int32_t typed = 0;                    // individuals typed at the locus
  std::vector<int32_t> alleles;         // the labels seen, ascending (packed: the indices 1, 2)
  std::vector<int64_t> alleleCounts;    // copies of each, over the typed individuals
  std::vector<int32_t> genotypeCounts;  // by GenotypeIndex of two indices into alleles
};
// The place of the genotype (a, b), a <= b, in a triangular table.
inline size_t GenotypeIndex(size_t a, size_t b) { return b * (b + 1) / 2 + a; }
// The counts of loci 1..L (element 0 unused); loci split over `threads`
// (0: every CPU) with the same result for any count.
std::vector<LocusGenotypeCounts> CountLocusGenotypes(const dna_type& genotypes, int32_t missingAlleleCode, int threads);
// The typed loci of every individual 1..n.
IntegerArray TypedLociOfIndividuals(const dna_type& genotypes, int32_t missingAlleleCode);

// Hardy-Weinberg tests, p-values (NaN when nobody is typed). Two alleles: the
// exact test of Wigginton, Cutler and Abecasis (2005). More alleles: the
// Monte Carlo permutation test of Guo and Thompson (1992), kHardyWeinbergDraws
// shuffles of the typed alleles paired into genotypes, the share of tables no
// more probable than the observed one with the observed table counted among
// them ((k + 1) / (draws + 1), never 0); each locus draws from a stream of its
// own (splitmix64 seeded by the locus number), so the value is fixed.
// One allele: 1.
inline constexpr int kHardyWeinbergDraws = 10000;
double HardyWeinbergExactTwoAlleles(int32_t hom1, int32_t het, int32_t hom2);
double HardyWeinbergMonteCarlo(const LocusGenotypeCounts& counts, int locus, int draws);
double HardyWeinbergP(const LocusGenotypeCounts& counts, int locus);

}  // namespace tav
