/*
 * Keeps a cohort's candidate groups in a form that makes subset and pair tests cheap, and stops
 * the search with an error when a limit is passed. CohortIndex maps record numbers to positions
 * from 0, and GroupList stores each group as a list, as bits over those positions and in indexes
 * by member. Add must keep these parallel arrays in step, since the queries use one group index in
 * all of them. Bytes are charged to the shared SearchMemory on Add and given back by Clear or the
 * destructor.
 */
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

int64_t SearchMemory::GroupBytes(int size, int words, bool positions) {
  const int64_t list = sizeof(IntegerArray) + 16 +
                       4 * (static_cast<int64_t>(size) + 1);  // the group and its heap block
  // One entry each in sizes_, bits_ (words of them), starts_, withMember_ (one per member) and
  // byFirst_. For 3 members and 2 words that is 4 + 16 + 8 + 12 + 4 = 44 bytes.
  const int64_t index = 4 + 8 * static_cast<int64_t>(words) + 8 + 4 * static_cast<int64_t>(size) + 4;
  return list + index + (positions ? 2 * static_cast<int64_t>(size) : 0);
}

void SearchMemory::Refuse() const {
  ThrowSearchTooLarge(members_, IntToStr(static_cast<long long>(limit_ >> 20)) + " MiB of memory");
}

void SearchBudget::Refuse() const { ThrowSearchTooLarge(members_, IntToStr(limit_) + " pair and subset tests"); }

CohortIndex::CohortIndex(const IntegerArray& members, const dna_type& genotypes)
    : m_(Count(members)), words_((m_ + 63) / 64), sets_(members, genotypes) {
  // members ascends, so its last entry is the largest record number. Records outside the cohort
  // also read 0, so PositionOf tells nothing about them.
  positionOf_.assign(static_cast<size_t>(members[m_]) + 1, 0);
  for (int i = 1; i <= m_; ++i) positionOf_[members[i]] = i - 1;
  // All bits start clear: a triple counts as failed until MarkCompatibleTriple sets it.
  if (m_ <= kTripleTableMembers) rows_.assign(static_cast<size_t>(m_) * m_ * words_, 0);
}

void GroupList::Add(const IntegerArray& group) {
  if (groups_.size() >= kMaxCandidateGroups) ThrowTooManyGroups(cohort_.Members());
  const int64_t bytes = SearchMemory::GroupBytes(Count(group), words_, cohort_.Row(0, 1) != nullptr);
  memory_.Take(bytes);
  heldBytes_ += bytes;
  groups_.push_back(group);
  sizes_.push_back(Count(group));
  if (cohort_.Row(0, 1))  // positions fit 16 bits in a cohort with a triple table
    for (int i = 1; i <= Count(group); ++i) positions_.push_back(static_cast<uint16_t>(cohort_.PositionOf(group[i])));
  // Pushed even without a triple table, when positions_ stays empty and each entry is 0.
  starts_.push_back(positions_.size());
  const auto index = static_cast<uint32_t>(groups_.size() - 1);
  for (int i = 1; i <= Count(group); ++i)
    withMember_[static_cast<size_t>(cohort_.PositionOf(group[i]))].push_back(index);
  // Reads the first member, so a group added here must not be empty.
  byFirst_[static_cast<size_t>(cohort_.PositionOf(group[1]))].push_back(index);
  bits_.resize(bits_.size() + words_, 0);
  SetBits(group, &bits_[bits_.size() - words_]);
}

// A superset holds every member of group, so only the groups holding its
// rarest member need a look.
bool GroupList::HoldsSupersetOf(const IntegerArray& group) {
  probe_.assign(words_, 0);
  SetBits(group, probe_.data());
  const std::vector<uint32_t>* fewest = nullptr;
  for (int i = 1; i <= Count(group); ++i) {
    const std::vector<uint32_t>& holders = withMember_[static_cast<size_t>(cohort_.PositionOf(group[i]))];
    if (!fewest || holders.size() < fewest->size()) fewest = &holders;
  }
  // From here fewest is set. If its list is empty, no group holds that member and the answer is
  // false.
  if (!fewest) return !groups_.empty();  // the empty group
  const int32_t size = Count(group);
  for (size_t h = fewest->size(); h-- > 0;) {  // recent groups are the likelier supersets
    const uint32_t g = (*fewest)[h];
    if (sizes_[g] < size) continue;
    const uint64_t* other = &bits_[static_cast<size_t>(g) * words_];
    int w = 0;
    while (w < words_ && (probe_[w] & ~other[w]) == 0) ++w;
    if (w == words_) return true;
  }
  return false;
}

bool GroupList::FailingWith(size_t a, uint64_t* members) const {
  if (!cohort_.Row(0, 1)) return false;
  // Row wants its positions ascending, so group a needs at least two members in ascending order.
  const uint64_t* row = cohort_.Row(positions_[starts_[a]], positions_[starts_[a] + 1]);
  // A row never has the bits of its own pair, so a's members are masked out. Unused bits of the
  // last word come out set: with 70 members, bits 6 to 63 of word 1, which keeps them out of the
  // allowed positions when a caller inverts the set.
  for (int w = 0; w < words_; ++w) members[w] = ~bits_[a * words_ + w] & ~row[w];
  return true;
}

void GroupList::Clear() {
  memory_.Give(heldBytes_);
  // Zeroed so that the destructor does not give the same bytes back twice.
  heldBytes_ = 0;
  groups_.clear();
  sizes_.clear();
  positions_.clear();
  starts_.assign(1, 0);
  bits_.clear();
  for (auto& holders : withMember_) holders.clear();
  for (auto& starting : byFirst_) starting.clear();
}

void GroupList::Swap(GroupList& other) {
  // The charge moves with the groups. The cohort, memory and word count stay put, so both lists
  // must share the same cohort and memory.
  std::swap(heldBytes_, other.heldBytes_);
  groups_.swap(other.groups_);
  sizes_.swap(other.sizes_);
  positions_.swap(other.positions_);
  starts_.swap(other.starts_);
  withMember_.swap(other.withMember_);
  byFirst_.swap(other.byFirst_);
  bits_.swap(other.bits_);
}

void GroupList::SetBits(const IntegerArray& group, uint64_t* bits) const {
  for (int i = 1; i <= Count(group); ++i) {
    const int32_t p = cohort_.PositionOf(group[i]);
    // Bits are only added, so callers pass zeroed words. Position 70 is bit 6 of word 1.
    bits[p / 64] |= uint64_t{1} << (p % 64);
  }
}

}  // namespace tav::sibsearch
