// The records every computation shares: pedigrees, genotypes, the demographic
// record, allele frequencies and the candidate parent list of an individual.
#pragma once

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "core/arrays.h"
#include "core/packed_genotypes.h"

namespace tav {

struct ParentPair {
  int32_t parent1 = 0;  // record number, 0 = unknown
  int32_t parent2 = 0;
  friend bool operator==(const ParentPair&, const ParentPair&) = default;
};
using PedigreeType = std::vector<ParentPair>;  // one pair per individual 1..n
using PedigreeTypeList = std::vector<PedigreeType>;
using InversePedigreeType = std::vector<IntegerArray>;  // offspring of each individual

using dna_table = std::vector<IntegerArray>;  // n + 1 rows of 2L + 1 integers
// The genotypes of a job: allele rows, or for a panel of two-allele loci the
// packed matrix (allele indices 1 and 2), with no rows. Code that needs rows
// of a packed panel asks UnpackedRows.
struct dna_type {
  int32_t individuals = 0;
  int32_t loci = 0;
  dna_table genotypes;
  std::shared_ptr<const PackedGenotypes> packed;
  bool IsPacked() const { return packed != nullptr; }
};
// The allele rows of genotypes: the rows themselves, or those of the packed matrix.
dna_table UnpackedRows(const dna_type& genotypes);

struct DemographicObj {
  bool hasAges = false;
  bool hasSexes = false;
  bool hasIds = false;
  IntegerArray ages;   // negative = unknown
  IntegerArray sexes;  // 2 male, 1 female, 0 unknown
  IntegerArray ids;
  bool auxFlag = false;
  int32_t auxCode = 0;
  double ageDifferenceMin = 0;
  double ageDifferenceMax = 0;
  int32_t missingAlleleCode = -1;
};

using frequency_type = RealArray;                    // one value per allele index
using frequency_list = std::vector<frequency_type>;  // per locus (or per individual)

// The candidate parent list of one individual: parallel columns 1..m. The
// columns are listed once, in ColumnsOf; every operation on all of them goes
// through ForEachColumn.
struct LikList {
  std::vector<ParentPair> pairs;
  RealArray logLik;
  RealArray adjustedLogLik;
  RealArray logChoices;
  RealArray codeLength;
  BooleanArray enabled;
  double spareReal = 0;
  IntegerArray missingOffspringLoci;
  IntegerArray missingParentLoci;
  IntegerArray dropouts;
  IntegerArray miscalls;

  // The ten columns, in declaration order, as a tuple of references.
  template <class Self>
  static auto ColumnsOf(Self& list) {
    return std::tie(list.pairs, list.logLik, list.adjustedLogLik, list.logChoices, list.codeLength, list.enabled,
                    list.missingOffspringLoci, list.missingParentLoci, list.dropouts, list.miscalls);
  }
  // f(column) for each of the ten columns, in declaration order.
  template <class F>
  void ForEachColumn(F&& f) {
    std::apply([&f](auto&... column) { (f(column), ...); }, ColumnsOf(*this));
  }
  template <class F>
  void ForEachColumn(F&& f) const {
    std::apply([&f](const auto&... column) { (f(column), ...); }, ColumnsOf(*this));
  }
  // Bytes of one entry over the ten columns.
  static int64_t EntryBytes();
  // Every column back to its one unused element (zero), spareReal to 0.
  void Reset();
  // Appends an enabled entry with adjustedLogLik = logLik - logChoices and
  // returns its index; an empty list is reset first.
  int AddEntry(ParentPair pair, double logLik, double logChoices, double codeLength, int32_t missingOffspringLoci = 0,
               int32_t missingParentLoci = 0, int32_t dropouts = 0, int32_t miscalls = 0);
};
using LikListList = std::vector<LikList>;

// Declared for the job; no operation fills or reads it.
struct MCMCSummaryType {
  RealArray a1, a2, a3, a4, a5, a6;
  int32_t samples = 0;
};

}  // namespace tav
