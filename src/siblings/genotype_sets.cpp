/*
 * Turns each member's genotypes into a row of bits and answers the locus test from the OR of two
 * or three such rows. The constructor numbers the distinct genotypes of each locus, gives each
 * locus its own run of whole words, and sets one bit per member and locus. Compatible turns the
 * set bits back into genotype ids, locus by locus, and hands at most four to Passes, which picks
 * one of two ways of making the same count. The tests write no member state.
 */
#include "siblings/genotype_sets.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace tav::sibsearch {

GenotypeSets::GenotypeSets(const IntegerArray& members, const dna_type& genotypes) {
  const int m = Count(members);
  std::vector<std::vector<int32_t>> ids(static_cast<size_t>(genotypes.loci));
  for (int l = 1; l <= genotypes.loci; ++l) {
    std::vector<std::pair<int32_t, int32_t>> distinct;
    for (int i = 1; i <= m; ++i) {
      const IntegerArray& row = genotypes.genotypes[members[i]];
      distinct.emplace_back(row[2 * l - 1], row[2 * l]);
    }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    Locus locus;
    // stride_ still totals the earlier loci here. With 70 distinct genotypes this locus takes 2
    // words and the next starts 2 words on, so no word is shared between loci.
    locus.firstWord = stride_;
    locus.words = static_cast<int>((distinct.size() + 63) / 64);
    for (const auto& [x, y] : distinct) {
      locus.first.push_back(x);
      locus.second.push_back(y);
    }
    stride_ += locus.words;
    std::vector<int32_t> labels;
    for (const auto& [x, y] : distinct) labels.insert(labels.end(), {x, y});
    std::sort(labels.begin(), labels.end());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    // One word must hold a bit for each label. With more than 64, firstBit stays empty, which
    // sends Passes to the lists.
    if (labels.size() <= 64)
      for (const auto& [x, y] : distinct) {
        const auto bit = [&labels](int32_t label) {
          return uint64_t{1} << (std::lower_bound(labels.begin(), labels.end(), label) - labels.begin());
        };
        locus.firstBit.push_back(bit(x));
        locus.secondBit.push_back(bit(y));
      }
    std::vector<int32_t>& memberIds = ids[static_cast<size_t>(l - 1)];
    for (int i = 1; i <= m; ++i) {
      const IntegerArray& row = genotypes.genotypes[members[i]];
      // The pair is surely found, since distinct was built from these same rows; its index is the
      // genotype id.
      const auto at = std::lower_bound(distinct.begin(), distinct.end(), std::make_pair(row[2 * l - 1], row[2 * l]));
      memberIds.push_back(static_cast<int32_t>(at - distinct.begin()));
    }
    loci_.push_back(std::move(locus));
  }
  // stride_ is final only after the last locus, so the ids wait until now to become bits.
  memberSets_.assign(static_cast<size_t>(m) * stride_, 0);
  for (int p = 0; p < m; ++p)
    for (size_t l = 0; l < loci_.size(); ++l) {
      const int32_t id = ids[l][static_cast<size_t>(p)];
      memberSets_[static_cast<size_t>(p) * stride_ + loci_[l].firstWord + id / 64] |= uint64_t{1} << (id % 64);
    }
}

bool GenotypeSets::Compatible(const uint64_t* a, const uint64_t* b, const uint64_t* c) const {
  int32_t ids[4];
  for (const Locus& locus : loci_) {
    int count = 0;
    for (int w = locus.firstWord; w < locus.firstWord + locus.words; ++w) {
      for (uint64_t word = a[w] | b[w] | (c ? c[w] : 0); word != 0; word &= word - 1) {
        // Stopping here also keeps ids within its four entries, and both label tests rely on count
        // being at most 4.
        if (count == 4) return false;  // a fifth distinct genotype
        ids[count++] = (w - locus.firstWord) * 64 + std::countr_zero(word);
      }
    }
    if (!Passes(locus, ids, count)) return false;
  }
  return true;
}

// PassesByLabels when the locus has its label bits.
bool GenotypeSets::Passes(const Locus& locus, const int32_t* ids, int count) const {
  if (!locus.firstBit.empty()) return PassesByLabels(locus, ids, count);
  return PassesByLists(locus, ids, count);
}

// PassesByLists with the labels as bits: each label's genotype copies are
// counted in bit-sliced counters (once, twice, three times or more).
bool GenotypeSets::PassesByLabels(const Locus& locus, const int32_t* ids, int count) const {
  uint64_t once = 0, twice = 0, thrice = 0;
  const auto add = [&](uint64_t label) {
    // The highest counter goes first, because each reads the one below as it was before this copy;
    // the reverse order would carry one copy through all three.
    thrice |= twice & label;
    twice |= once & label;
    once |= label;
  };
  int homozygotes = 0;
  for (int g = 0; g < count; ++g) {
    const uint64_t x = locus.firstBit[static_cast<size_t>(ids[g])], y = locus.secondBit[static_cast<size_t>(ids[g])];
    add(x);
    add(y);
    // A homozygote has added its label twice above and also counts once here: 1/1, 2/2, 1/3 gives
    // 3 labels + 2 homozygotes = 5, which fails.
    homozygotes += x == y;
  }
  int labelCount = 0;
  for (uint64_t labels = once; labels != 0 && labelCount <= 4; labels &= labels - 1) ++labelCount;
  if (labelCount > 4 || labelCount + homozygotes > 4) return false;
  // Genotypes 1/2, 1/3, 1/4 have four labels but three copies of label 1, so they fail here.
  return labelCount < 4 || thrice == 0;
}

// At most four distinct genotypes: at most four labels, labels plus
// homozygotes at most four, and with four labels none in more than two
// genotype copies (each parent carries it at most once).
bool GenotypeSets::PassesByLists(const Locus& locus, const int32_t* ids, int count) const {
  // Four genotypes of two labels each fill at most eight entries, so the count is checked only
  // after the loop.
  int32_t labels[8];
  int labelCount = 0, homozygotes = 0;
  const auto addLabel = [&](int32_t label) {
    if (std::find(labels, labels + labelCount, label) == labels + labelCount) labels[labelCount++] = label;
  };
  for (int g = 0; g < count; ++g) {
    const int32_t x = locus.first[static_cast<size_t>(ids[g])], y = locus.second[static_cast<size_t>(ids[g])];
    addLabel(x);
    addLabel(y);
    homozygotes += x == y;
  }
  if (labelCount > 4 || labelCount + homozygotes > 4) return false;
  if (labelCount < 4) return true;
  for (int i = 0; i < labelCount; ++i) {
    int copies = 0;
    for (int g = 0; g < count; ++g)
      copies += (locus.first[static_cast<size_t>(ids[g])] == labels[i]) +
                (locus.second[static_cast<size_t>(ids[g])] == labels[i]);
    if (copies > 2) return false;
  }
  return true;
}

}  // namespace tav::sibsearch
