/*
 * Builds, detaches and compares genotype tables whose words sit either in the object's own vector
 * or in borrowed memory.
 */
#include "core/packed_genotypes.h"

#include <algorithm>
#include <utility>

namespace tav {

// Word counts round up: 33 individuals need (33 + 31) / 32 = 2 words per locus.
PackedGenotypes::PackedGenotypes(int32_t individuals, int32_t loci)
    : individuals_(individuals),
      loci_(loci),
      wordsPerLocus_((static_cast<int64_t>(individuals) + kPerWord - 1) / kPerWord),
      words_(static_cast<size_t>(wordsPerLocus_ * loci), ~uint64_t{0}) {}

PackedGenotypes PackedGenotypes::View(int32_t individuals, int32_t loci, const uint64_t* words,
                                      std::shared_ptr<const void> owner) {
  PackedGenotypes view;
  view.individuals_ = individuals;
  view.loci_ = loci;
  view.wordsPerLocus_ = (static_cast<int64_t>(individuals) + kPerWord - 1) / kPerWord;
  view.view_ = words;
  view.owner_ = std::move(owner);
  return view;
}

uint64_t* PackedGenotypes::MutableData() {
  if (view_) {
    // The copy comes first, since dropping owner_ may free the words view_ points to.
    words_.assign(view_, view_ + wordsPerLocus_ * loci_);
    view_ = nullptr;
    owner_.reset();
  }
  return words_.data();
}

bool operator==(const PackedGenotypes& a, const PackedGenotypes& b) {
  const int64_t count = a.wordsPerLocus_ * a.loci_;
  // Sizes are tested before any word is read; whole words are compared, so bits past the last
  // individual count too.
  return a.individuals_ == b.individuals_ && a.loci_ == b.loci_ && std::equal(a.Data(), a.Data() + count, b.Data());
}

}  // namespace tav
