// A job on an application state in a folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "state/state.h"

namespace tav::testing_job {

// Front end for runs with no user: both file choosers answer as if cancelled, and completion texts
// are kept in order so a test can compare them.
class NoDialogs : public FrontEnd {
 public:
  std::optional<std::string> ChooseOpenFile() override { return std::nullopt; }
  std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override { return std::nullopt; }
  void ShowCompletion(const std::string& completion) override { shown.push_back(completion); }
  void ShowProgress(const ProgressReport& report) override {
    // Calling an empty std::function throws, so reports are dropped until a test assigns
    // onProgress.
    if (onProgress) onProgress(report);
  }
  std::vector<std::string> shown;
  std::function<void(const ProgressReport&)> onProgress;
};

// id p1 p2 age sex flag, then two loci. Founders 1, 2, 3 (age 2), children of 1 and 2.
inline std::vector<std::string> SmallTable() {
  // Records 1, 4 and 6 carry flag 1, which the output-flag tests count on. Columns 7 to 10 hold
  // the two loci.
  return {"11 0 0 2 m 1 1 2 3 4", "12 0 0 2 f 0 3 3 4 5", "13 0 0 2 m 0 2 2 5 5",
          "14 1 2 1 m 1 1 3 3 5", "15 1 2 1 f 0 2 3 4 4", "16 1 2 1 f 1 1 3 4 5"};
}

class JobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    // The test name and process id keep test processes running side by side out of each other's
    // folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("tavolin-job-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The working directory belongs to the whole process. Job files have relative names, so this
    // must come before any run.
    std::filesystem::current_path(dir_);
    StartUp(state);
  }
  void TearDown() override {
    // Step out of the folder before deleting it, and restore the directory for the next test.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // Loads table lines and declares the columns of SmallTable.
  void Load(const std::vector<std::string>& lines) {
    const DataTableCounts counts = FillDataTable(state.data, lines);
    state.layout.recordCount = IntToStr(counts.records);
    state.layout.columnCount = IntToStr(counts.columns);
    Set("useId", "true");
    Set("idColumn", "1");
    Set("usePedigree", "true");
    Set("pedigreeColumn", "2");
    Set("useAge", "true");
    Set("ageColumn", "4");
    Set("useSex", "true");
    Set("sexColumn", "5");
    // This names the flag column but does not switch it on; a test sets useOutputFlag for that.
    Set("outputFlagColumn", "6");
    Set("useGenotypes", "true");
    Set("firstGenotypeColumn", "7");
    // Genotypes run to the last column found, so tables with more loci load the same way.
    Set("lastGenotypeColumn", IntToStr(counts.columns));
  }
  // The key must be a known setting, because the lookup result is dereferenced at once.
  void Set(const std::string& key, const std::string& value) { SetSetting(state, *FindSetting(key), value); }
  // Runs "Go"; the job's message, or "" when it succeeded; cause receives the cause.
  std::string Go(std::string* cause = nullptr) {
    try {
      Button1Click(state, frontEnd);
    } catch (const JobError& e) {
      // cause is written only when the job fails; other exception types pass through and fail the
      // test.
      if (cause) *cause = e.cause();
      return e.what();
    }
    return "";
  }
  std::vector<std::string> MemoFrom(size_t first) const {
    const StringArray& lines = state.memo.Lines();
    // The clamp turns a start beyond the last line into an empty result.
    return {lines.begin() + static_cast<long>(std::min(first, lines.size())), lines.end()};
  }
  static std::string File(const std::string& name) { return ReadWholeFile(name); }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

  AppState state;
  NoDialogs frontEnd;
  std::filesystem::path old_, dir_;
};

}  // namespace tav::testing_job
