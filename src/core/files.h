// Files: whole reads, paths and the CR LF line writer. Every failure throws
// EInOutError naming the file and the operating system's reason.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// ---- reading limits ---------------------------------------------------------
// Past these a read stops with a message naming the file and the limit, long
// before memory runs short: an endless input (/dev/zero, a pipe) or a file far
// larger than any table of this program ends as a failure of its command.
inline constexpr size_t kMaxTextFileBytes = size_t{256} << 20;  // a table read whole
inline constexpr size_t kMaxScriptBytes = size_t{16} << 20;     // a batch script
inline constexpr size_t kMaxTextFileLines = size_t{8} << 20;    // lines of a file read whole
inline constexpr size_t kMaxLineBytes = size_t{16} << 20;       // one line of a streamed file
inline constexpr long long kMaxReadCells = 32'000'000;          // cells of a table read from a file

// Whole file content, binary. Throws EInOutError naming the file and reason,
// also when the file holds more than limit bytes (the limit is named) or its
// content cannot be held in memory. onOpened, when given, runs once the file
// is open and before it is read.
std::string ReadWholeFile(const std::string& path, const std::function<void()>& onOpened = {},
                          size_t limit = kMaxTextFileBytes);
// The same for an open stream (standard input), NAME naming it in messages.
std::string ReadWholeStream(std::FILE* stream, const std::string& name, size_t limit);
// SplitTextLines of the content of file PATH; EInOutError naming PATH past
// kMaxTextFileLines lines.
std::vector<std::string> FileLines(std::string_view content, const std::string& path);
// FileLines of ReadWholeFile(path, {}, limit).
std::vector<std::string> ReadTextFileLines(const std::string& path, size_t limit = kMaxTextFileBytes);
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
// Replace writes a temporary file beside PATH (beside a link's target) and
// renames it over PATH only in a successful Close, with the old file's
// permissions; a failure or a writer destroyed unclosed leaves PATH as it was.
// Temporary files of earlier saves of PATH left by a killed process (this
// user's, older than this process) are removed when Replace begins.
class TextFileWriter {
 public:
  enum class Mode { Truncate, Append, Replace };
  TextFileWriter(const std::string& path, Mode mode);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  void Close();

 private:
  void FlushBuffer();
  void CloseReplacing(std::FILE* f);
  void Discard();  // removes the temporary file of Replace, if any
  std::string path_;
  std::string target_;    // Replace: the file renamed over
  std::string tempPath_;  // Replace: the file written, until renamed
  unsigned mode_ = 0;     // Replace: permissions of the result
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

}  // namespace tav
