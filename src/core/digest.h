// A 64-bit multiply-xor digest over 8-byte words, for the checksums and
// fingerprints of the binary files (list files, genotype stores). Not
// cryptographic: it finds damage and mismatched inputs, not tampering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tav {

struct WordDigest {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  void AddWord(uint64_t w) {
    h ^= w + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
  }
  // Eight bytes at a time, the tail padded with zeros and marked with its length.
  void AddBytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t k = 0;
    for (; k + 8 <= size; k += 8) {
      uint64_t w;
      std::memcpy(&w, p + k, 8);
      AddWord(w);
    }
    uint64_t tail = 0;
    if (size > k) std::memcpy(&tail, p + k, size - k);
    AddWord(tail ^ (static_cast<uint64_t>(size) << 56));
  }
};

inline uint64_t DigestOf(const void* data, size_t size) {
  WordDigest d;
  d.AddBytes(data, size);
  return d.h;
}

}  // namespace tav
