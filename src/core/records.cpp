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
  LikList().ForEachColumn([&bytes](const auto& column) { bytes += sizeof(column[0]); });
  return bytes;
}

void LikList::Reset() {
  ForEachColumn([](auto& column) { column.assign(1, {}); });
  spareReal = 0;
}

int LikList::AddEntry(ParentPair pair, double logLikValue, double logChoicesValue, double codeLengthValue,
                      int32_t missingOffspring, int32_t missingParent, int32_t dropoutCount, int32_t miscallCount) {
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

}  // namespace tav
