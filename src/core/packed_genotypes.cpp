#include "core/packed_genotypes.h"

namespace tav {

PackedGenotypes::PackedGenotypes(int32_t individuals, int32_t loci)
    : individuals_(individuals),
      loci_(loci),
      wordsPerLocus_((static_cast<int64_t>(individuals) + kPerWord - 1) / kPerWord),
      words_(static_cast<size_t>(wordsPerLocus_ * loci), ~uint64_t{0}) {}

}  // namespace tav
