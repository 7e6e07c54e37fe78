/*
 * Fills the candidate parent list and expands packed genotypes into rows, both counted from 1 with
 * slot 0 left unused. Reset and EntryBytes reach the columns through ForEachColumn, but AddEntry
 * pushes to each column by name, so a new column needs a push there too or the columns stop being
 * parallel.
 */
#include "core/records.h"

#include <utility>

namespace tav {

// A column added to LikList must be listed in ColumnsOf as well, or this
// fails: the columns and spareReal are all its members.
static_assert(sizeof(LikList) ==
              std::tuple_size_v<decltype(LikList::ColumnsOf(std::declval<LikList&>()))> * sizeof(std::vector<int>) +
                  sizeof(double));

int64_t LikList::EntryBytes() {
  int64_t bytes = 0;
  // The temporary list has empty columns; column[0] is never read because sizeof does not evaluate
  // its operand.
  LikList().ForEachColumn([&bytes](const auto& column) { bytes += sizeof(column[0]); });
  return bytes;
}

void LikList::Reset() {
  ForEachColumn([](auto& column) { column.assign(1, {}); });
  spareReal = 0;
}

int LikList::AddEntry(ParentPair pair, double logLikValue, double logChoicesValue, double codeLengthValue,
                      int32_t missingOffspring, int32_t missingParent, int32_t dropoutCount, int32_t miscallCount) {
  // A fresh list lacks even slot 0; Reset adds it, so the first entry lands at index 1.
  if (pairs.empty()) Reset();
  pairs.push_back(pair);
  logLik.push_back(logLikValue);
  adjustedLogLik.push_back(logLikValue - logChoicesValue);
  logChoices.push_back(logChoicesValue);
  codeLength.push_back(codeLengthValue);
  enabled.push_back(1);
  missingOffspringLoci.push_back(missingOffspring);
  missingParentLoci.push_back(missingParent);
  dropouts.push_back(dropoutCount);
  miscalls.push_back(miscallCount);
  return Count(pairs);
}

dna_table UnpackedRows(const dna_type& genotypes) {
  if (!genotypes.IsPacked()) return genotypes.genotypes;
  const PackedGenotypes& packed = *genotypes.packed;
  dna_table rows(static_cast<size_t>(packed.Individuals()) + 1, NewArray<IntegerArray>(2 * packed.Loci()));
  for (int32_t i = 1; i <= packed.Individuals(); ++i) {
    for (int32_t l = 1; l <= packed.Loci(); ++l) {
      const IntPair alleles = AllelesOfCode(packed.Get(i, l));
      // Locus l takes cells 2l-1 and 2l, so locus 3 fills 5 and 6.
      rows[i][2 * l - 1] = alleles.first;
      rows[i][2 * l] = alleles.second;
    }
  }
  return rows;
}

}  // namespace tav
