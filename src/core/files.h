// Files: whole reads, paths and the CR LF line writer. Every failure throws
// EInOutError naming the file and the operating system's reason.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// Whole file content, binary. Throws EInOutError naming the file and reason.
// onOpened, when given, runs once the file is open and before it is read.
std::string ReadWholeFile(const std::string& path, const std::function<void()>& onOpened = {});
// Lines of a text file by SplitTextLines.
std::vector<std::string> ReadTextFileLines(const std::string& path);
// Absolute form of a path (no symlink resolution), as shown to the user.
std::string FullPath(const std::string& path);
// The process's current directory.
std::string CurrentDirectory();
// PATH with ".EXT" added when its file name has no extension.
std::string WithDefaultExtension(const std::string& path, const std::string& ext);

// The rule of every file command: the "Current Directory" field follows the
// command once its file is open, also when the command then fails. Runs
// body(opened), which sets opened once its file is open, then refresh (may be
// empty) when body returned, or when it threw after setting opened.
template <class Body>
void RefreshOnceOpened(const std::function<void()>& refresh, Body body) {
  bool opened = false;
  try {
    body(opened);
  } catch (...) {
    if (opened && refresh) refresh();
    throw;
  }
  if (refresh) refresh();
}

// Buffered text file writer: lines end with CR LF. Every failure throws
// EInOutError naming the file; the destructor closes without throwing.
class TextFileWriter {
 public:
  enum class Mode { Truncate, Append };
  TextFileWriter(const std::string& path, Mode mode);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  void Close();

 private:
  void FlushBuffer();
  std::string path_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

}  // namespace tav
