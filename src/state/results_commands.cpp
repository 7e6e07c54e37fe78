/*
 * Copies the result files of the latest job into a directory, which is created if needed, and
 * records each copy as written.
 */
#include <filesystem>

#include "state/state.h"

namespace tav {

void SaveResults(AppState& state, const std::string& directory) {
  if (state.resultFiles.empty()) throw EInvalidInt("The latest job wrote no result tables: nothing to save");
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec) ThrowFileError("Cannot create directory", directory, ec.value());
  for (const std::string& source : state.resultFiles) {
    // Only the file name is kept: "/jobs/run_pedigree.csv" saved to "out" becomes
    // "out/run_pedigree.csv".
    const std::string target = (std::filesystem::path(directory) / std::filesystem::path(source).filename()).string();
    WriteFileAtomically(target, ReadWholeFile(source));
    state.wroteFiles.push_back(FullPath(target));
  }
}

}  // namespace tav
