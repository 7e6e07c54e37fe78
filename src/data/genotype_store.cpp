// The packed genotype store of SNP panels and its memory check.
#include "core/errors.h"
#include "core/memory.h"
#include "core/text.h"
#include "data/data.h"

namespace tav {

namespace {

// Keeps a panel's genotypes in two forms: a packed code for each sample and locus, or, for loci
// switched by MakeMultiAllelic, a row with two int32 allele codes a sample. multiRow_ links them:
// -1 marks a packed locus, other values index multiRows_, and Alleles hides the difference from
// readers. A locus must be switched before SetAlleles may write to it. The constructor and
// MakeMultiAllelic both pass CheckPanelMemory before they allocate, so an oversized panel ends in
// a message. Message sizes are rounded up to whole MB, so 1 byte reads as 1 MB.
std::string Megabytes(int64_t bytes) { return IntToStr(static_cast<long long>((bytes + (1 << 20) - 1) >> 20)) + " MB"; }

}  // namespace

void CheckPanelMemory(int64_t bytes, const std::string& what) {
  const int64_t room = UsableMemoryBytes();
  if (bytes <= room) return;
  throw EInvalidInt("Not enough memory: " + what + " need " + Megabytes(bytes) + ", more than the " + Megabytes(room) +
                    " this process may still take");
}

GenotypeStore::GenotypeStore(int32_t individuals, std::vector<PanelLocus> loci)
    : loci_(std::move(loci)), multiRow_(loci_.size(), -1) {
  // Each locus starts on a fresh word, so samples are rounded up to whole words of 8 bytes:
  // kPerWord samples take one word a locus, kPerWord + 1 take two. Sizes come from loci_, since
  // the parameter has already been moved from.
  const int64_t words = (static_cast<int64_t>(individuals) + PackedGenotypes::kPerWord - 1) / PackedGenotypes::kPerWord;
  CheckPanelMemory(words * static_cast<int64_t>(loci_.size()) * 8,
                   "the genotypes of " + IntToStr(individuals) + " samples at " +
                       IntToStr(static_cast<long long>(loci_.size())) + " loci");
  packed_ = PackedGenotypes(individuals, static_cast<int32_t>(loci_.size()));
}

IntPair GenotypeStore::Alleles(int32_t i, int32_t l) const {
  const int32_t row = multiRow_[static_cast<size_t>(l - 1)];
  if (row < 0) {
    const IntPair p = AllelesOfCode(packed_.Get(i, l));
    return p;
  }
  const std::vector<int32_t>& codes = multiRows_[static_cast<size_t>(row)];
  const int32_t a = codes[2 * static_cast<size_t>(i - 1)], b = codes[2 * static_cast<size_t>(i - 1) + 1];
  // The smaller code comes first whatever order SetAlleles stored: sample 3 has elements 4 and 5,
  // and 7, 2 there is returned as 2, 7.
  return a <= b ? IntPair{a, b} : IntPair{b, a};
}

// Calling it again for a switched locus does nothing. The new row starts with 0, 0 for every
// sample and takes over no packed codes, so switch a locus before filling it. The memory check
// comes before row is assigned; if it throws, the locus stays packed.
void GenotypeStore::MakeMultiAllelic(int32_t l) {
  int32_t& row = multiRow_[static_cast<size_t>(l - 1)];
  if (row >= 0) return;
  CheckPanelMemory(8 * static_cast<int64_t>(Individuals()),
                   "a locus of " + IntToStr(static_cast<long long>(Locus(l).alleles.size())) + " alleles");
  row = static_cast<int32_t>(multiRows_.size());
  multiRows_.emplace_back(2 * static_cast<size_t>(Individuals()), 0);
}

// The locus must have been switched by MakeMultiAllelic: a -1 in multiRow_ would turn into a huge
// index here.
void GenotypeStore::SetAlleles(int32_t i, int32_t l, int32_t a, int32_t b) {
  std::vector<int32_t>& codes = multiRows_[static_cast<size_t>(multiRow_[static_cast<size_t>(l - 1)])];
  codes[2 * static_cast<size_t>(i - 1)] = a;
  codes[2 * static_cast<size_t>(i - 1) + 1] = b;
}

std::string GenotypeStore::GenotypeText(int32_t i, int32_t l) const {
  const IntPair p = Alleles(i, l);
  // Only a genotype with both codes 0 is empty; with one code 0 that side shows as "?", as in
  // "?/A".
  if (p.first == 0 && p.second == 0) return std::string();
  const std::vector<std::string>& labels = Locus(l).alleles;
  auto label = [&](int32_t code) {
    return code >= 1 && code <= static_cast<int32_t>(labels.size()) ? labels[static_cast<size_t>(code - 1)]
                                                                    : std::string("?");
  };
  return label(p.first) + "/" + label(p.second);
}

int64_t GenotypeStore::Bytes() const {
  int64_t bytes = packed_.Bytes();
  for (const std::vector<int32_t>& row : multiRows_) bytes += static_cast<int64_t>(row.size() * sizeof(int32_t));
  return bytes;
}

std::string PanelCellText(int32_t code) { return IntToStr(code); }

GenotypeStore SelectPanel(const GenotypeStore& panel, const BooleanArray& keepIndividual,
                          const BooleanArray& keepLocus) {
  std::vector<int32_t> individuals, loci;
  // Samples and loci numbered beyond their flag array are kept, so a short array excludes nothing
  // past its end.
  for (int32_t i = 1; i <= panel.Individuals(); ++i)
    if (i > Count(keepIndividual) || keepIndividual[static_cast<size_t>(i)]) individuals.push_back(i);
  std::vector<PanelLocus> kept;
  for (int32_t l = 1; l <= panel.Loci(); ++l)
    if (l > Count(keepLocus) || keepLocus[static_cast<size_t>(l)]) loci.push_back(l), kept.push_back(panel.Locus(l));
  GenotypeStore out(static_cast<int32_t>(individuals.size()), std::move(kept));
  for (size_t to = 0; to < loci.size(); ++to) {
    const int32_t l = loci[to], locus = static_cast<int32_t>(to) + 1;
    // The form is chosen before the copy loop because SetAlleles needs the row. Codes are copied
    // unchanged, which holds because the locus is taken over with its whole label list, even
    // labels no remaining sample carries.
    if (panel.IsMultiAllelic(l)) out.MakeMultiAllelic(locus);
    for (size_t k = 0; k < individuals.size(); ++k) {
      const int32_t i = individuals[k], row = static_cast<int32_t>(k) + 1;
      if (!panel.IsMultiAllelic(l)) {
        out.SetCode(row, locus, panel.Packed().Get(i, l));
      } else {
        const IntPair p = panel.Alleles(i, l);
        out.SetAlleles(row, locus, p.first, p.second);
      }
    }
  }
  return out;
}

}  // namespace tav
