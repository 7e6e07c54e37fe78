#pragma once

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "state/state.h"

namespace tav::testing {

// Dialogs answered by the test: a path, or a cancelled dialog.
class TestFrontEnd : public FrontEnd {
 public:
  std::optional<std::string> path;
  std::string lastTitle, lastExtension;
  std::optional<std::string> ChooseOpenFile() override { return path; }
  std::optional<std::string> ChooseSaveFile(const std::string& title, const std::string& ext) override {
    lastTitle = title;
    lastExtension = ext;
    return path;
  }
};

// Opens the 300-record genotype fixture into state, then sets each setting
// in turn (as `set KEY VALUE` does).
inline void OpenGenotypeFixture(AppState& state, const std::vector<std::pair<std::string, std::string>>& settings) {
  TestFrontEnd open;
  open.path = std::string(TAVOLIN_FIXTURES) + "/population_genotypes.dat";
  LoadDataTableFile(state, open);
  for (const auto& [key, value] : settings) SetSetting(state, *FindSetting(key), value);
}

// A fresh folder under the system's temporary folder, removed at the end.
struct TempDir {
  std::filesystem::path dir;
  explicit TempDir(const std::string& name)
      : dir(std::filesystem::temp_directory_path() / ("tavolin-test-" + name + "-" + std::to_string(::getpid()))) {
    // A process number can come round again, so anything left under the same name is removed
    // first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~TempDir() { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& content) const {
    std::ofstream(dir / name, std::ios::binary) << content;
    return (dir / name).string();
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // A file that can't be opened reads as an empty string, so a missing file raises no error here.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

}  // namespace tav::testing
