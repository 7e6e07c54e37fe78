// The memo and the progress callback: how the core hands text to a front end
// without printing.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/arrays.h"

namespace tav {

// An append-only list of lines, one empty line at start. The listener, when
// set, sees every appended line (the batch runner prints them).
class Memo {
 public:
  void Append(std::string line);
  const StringArray& Lines() const { return lines_; }
  void SetListener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }

 private:
  StringArray lines_{std::string()};
  std::function<void(const std::string&)> listener_;
};

// Progress of a long command: the "Completion" text, then a chance for the
// front end to process pending events. Kept free of any toolkit.
using ProgressCallback = std::function<void(const std::string& completion)>;

}  // namespace tav
