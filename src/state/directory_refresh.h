// Shared by the file commands of state/: the "Current Directory" refresh that
// follows every file command, also a failed one once its file was opened, and
// the reading of a file chosen in the open dialog.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "state/state.h"

namespace tav {

// RefreshOnceOpened with the state's "Current Directory" field.
template <class Body>
void WithDirectoryRefresh(AppState& state, Body body) {
  RefreshOnceOpened([&state] { RefreshCurrentDirectory(state); }, body);
}

// The open-file dialog, then the chosen text file read under the directory
// refresh: RESET runs once the file is open, before it is read; FILL gets its
// lines and its full path. A cancelled dialog does nothing. A limit passed or
// memory running out while FILL builds the table fails naming the file.
template <class Reset, class Fill>
void LoadChosenTextFile(AppState& state, FrontEnd& frontEnd, Reset reset, Fill fill) {
  std::optional<std::string> path = frontEnd.ChooseOpenFile();
  if (!path) return;
  WithDirectoryRefresh(state, [&](bool& opened) {
    std::string content = ReadWholeFile(*path, [&] {
      opened = true;
      reset();
    });
    std::vector<std::string> lines = FileLines(content, *path);
    content = std::string();
    try {
      fill(lines, FullPath(*path));
    } catch (const ELimitExceeded& e) {
      ThrowLimitError(*path, e);
    } catch (const std::bad_alloc&) {
      throw EInOutError("Cannot read file \"" + *path + "\": not enough memory to hold its table");
    }
  });
}

}  // namespace tav
