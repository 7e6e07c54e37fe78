#include "siblings/search_parts.h"

#include "core/errors.h"
#include "core/text.h"

namespace tav::sibsearch {

void ThrowSearchTooLarge(int members, const std::string& what) {
  throw EInvalidInt("The sibling search of a cohort of " + IntToStr(members) + " members needs more than " + what +
                    ": search smaller cohorts (By group variable) or use more loci.");
}

void ThrowTooManyGroups(int members) {
  ThrowSearchTooLarge(members, IntToStr(static_cast<long long>(kMaxCandidateGroups)) + " candidate groups");
}

void SearchBudget::Refuse() const { ThrowSearchTooLarge(members_, IntToStr(limit_) + " pair and subset tests"); }

CohortIndex::CohortIndex(const IntegerArray& members) : m_(Count(members)), words_((m_ + 63) / 64) {
  positionOf_.assign(static_cast<size_t>(members[m_]) + 1, 0);
  for (int i = 1; i <= m_; ++i) positionOf_[members[i]] = i - 1;
  if (m_ <= kTripleTableMembers) triples_.assign((static_cast<size_t>(m_) * m_ * m_ + 63) / 64, 0);
}

void GroupList::Add(const IntegerArray& group) {
  if (groups_.size() >= kMaxCandidateGroups) ThrowTooManyGroups(cohort_.Members());
  groups_.push_back(group);
  sizes_.push_back(Count(group));
  bits_.resize(bits_.size() + words_, 0);
  SetBits(group, &bits_[bits_.size() - words_]);
}

bool GroupList::HoldsSupersetOf(const IntegerArray& group) {
  probe_.assign(words_, 0);
  SetBits(group, probe_.data());
  const int32_t size = Count(group);
  for (size_t g = sizes_.size(); g-- > 0;) {  // recent groups are the likelier supersets
    if (sizes_[g] < size) continue;
    const uint64_t* other = &bits_[g * words_];
    int w = 0;
    while (w < words_ && (probe_[w] & ~other[w]) == 0) ++w;
    if (w == words_) return true;
  }
  return false;
}

bool GroupList::UnionSurelyFails(size_t a, size_t b) const {
  for (int w = 0; w < words_; ++w) {
    const uint64_t extra = bits_[b * words_ + w] & ~bits_[a * words_ + w];
    if (extra == 0) continue;
    const int p = w * 64 + __builtin_ctzll(extra);
    return !cohort_.MayBeCompatible(cohort_.PositionOf(groups_[a][1]), cohort_.PositionOf(groups_[a][2]), p);
  }
  return false;  // b within a: the union is a itself
}

void GroupList::Clear() {
  groups_.clear();
  sizes_.clear();
  bits_.clear();
}

void GroupList::Swap(GroupList& other) {
  groups_.swap(other.groups_);
  sizes_.swap(other.sizes_);
  bits_.swap(other.bits_);
}

void GroupList::SetBits(const IntegerArray& group, uint64_t* bits) const {
  for (int i = 1; i <= Count(group); ++i) {
    const int32_t p = cohort_.PositionOf(group[i]);
    bits[p / 64] |= uint64_t{1} << (p % 64);
  }
}

}  // namespace tav::sibsearch
