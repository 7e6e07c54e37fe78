// The dialogs of a benchmarked command, answered by one path.
#pragma once

#include <optional>
#include <string>

#include "state/state.h"

namespace tav::bench {

class PathFrontEnd : public FrontEnd {
 public:
  explicit PathFrontEnd(std::string p) : path(std::move(p)) {}
  std::optional<std::string> ChooseOpenFile() override { return path; }
  std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override { return path; }
  std::string path;
};

}  // namespace tav::bench
