/*
 * Stores a line before the listener, if set, sees it.
 */
#include "core/memo.h"
#include "core/arrays.h"

namespace tav {

void Memo::Append(std::string line) {
  lines_.push_back(std::move(line));
  if (listener_) listener_(lines_.back());
}

}  // namespace tav
