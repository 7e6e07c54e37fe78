// Genotypes of two-allele loci packed 2 bits each, the form SNP panels take in
// memory: 5,000 samples x 30,000 loci fill 37.5 MB where allele rows would
// take 1.2 GB. Locus-major: the words of one locus hold its individuals in
// order, 32 to a word, individual i (1-based) at bits 2*((i-1) % 32).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/arrays.h"

namespace tav {

// A packed code counts the copies of allele index 2 (0, 1 or 2); 3 is missing.
enum GenotypeCode : uint8_t { kHomozygous1 = 0, kHeterozygous = 1, kHomozygous2 = 2, kMissingGenotype = 3 };

class PackedGenotypes {
 public:
  static constexpr int kPerWord = 32;

  PackedGenotypes() = default;
  // individuals x loci, every genotype missing.
  PackedGenotypes(int32_t individuals, int32_t loci);

  int32_t Individuals() const { return individuals_; }
  int32_t Loci() const { return loci_; }
  int64_t WordsPerLocus() const { return wordsPerLocus_; }
  int64_t Bytes() const { return wordsPerLocus_ * loci_ * static_cast<int64_t>(sizeof(uint64_t)); }
  // individuals x loci read from words held elsewhere (a mapped file, kept
  // alive by owner), WordsPerLocus() a locus as this class lays them out. The
  // first change copies them into memory of its own.
  static PackedGenotypes View(int32_t individuals, int32_t loci, const uint64_t* words,
                              std::shared_ptr<const void> owner);
  bool IsView() const { return view_ != nullptr; }

  // Individual 1..n, locus 1..L.
  uint8_t Get(int32_t individual, int32_t locus) const {
    const int64_t bit = 2 * static_cast<int64_t>((individual - 1) % kPerWord);
    return static_cast<uint8_t>((Data()[Word(individual, locus)] >> bit) & 3u);
  }
  void Set(int32_t individual, int32_t locus, uint8_t code) {
    const int64_t bit = 2 * static_cast<int64_t>((individual - 1) % kPerWord);
    uint64_t& word = MutableData()[Word(individual, locus)];
    word = (word & ~(uint64_t{3} << bit)) | (uint64_t{code & 3u} << bit);
  }
  // The WordsPerLocus() words of locus 1..L; bits past the last individual are missing (3).
  const uint64_t* LocusWords(int32_t locus) const { return Data() + (locus - 1) * wordsPerLocus_; }
  uint64_t* LocusWords(int32_t locus) { return MutableData() + (locus - 1) * wordsPerLocus_; }

  // The same size and genotypes, whoever holds the words.
  friend bool operator==(const PackedGenotypes& a, const PackedGenotypes& b);

 private:
  size_t Word(int32_t individual, int32_t locus) const {
    return static_cast<size_t>((locus - 1) * wordsPerLocus_ + (individual - 1) / kPerWord);
  }
  int32_t individuals_ = 0;
  int32_t loci_ = 0;
  const uint64_t* Data() const { return view_ ? view_ : words_.data(); }
  uint64_t* MutableData();
  int64_t wordsPerLocus_ = 0;
  std::vector<uint64_t> words_;
  const uint64_t* view_ = nullptr;     // set: the words are there, not in words_
  std::shared_ptr<const void> owner_;  // keeps view_ alive
};

// The allele indices (each 1 or 2, 0 for missing) of a packed code, in the
// order allele rows hold them: the smaller index first.
inline IntPair AllelesOfCode(uint8_t code) {
  switch (code) {
    case kHomozygous1: return {1, 1};
    case kHeterozygous: return {1, 2};
    case kHomozygous2: return {2, 2};
    default: return {0, 0};
  }
}

}  // namespace tav
