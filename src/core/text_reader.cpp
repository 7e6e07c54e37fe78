/*
 * Streams a text file through a buffer and hands out one line at a time. The constructor opens the
 * file and settles the line end before the first ReadLine. ReadLine cuts lines from the buffer
 * with NextTextLine and calls Fill when it needs more. Fill sets ended_ at code 26 or the end of
 * the file, which lets a last partial line through.
 */
#include "core/text_reader.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/errors.h"
#include "core/text.h"

namespace tav {

namespace {
constexpr size_t kChunk = 1 << 16;

// True when the content before the first code 26 holds a CR.
bool HasCarriageReturn(std::FILE* file, const std::string& path) {
  char chunk[kChunk];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    for (size_t k = 0; k < got; ++k) {
      if (chunk[k] == '\x1a') return false;
      if (chunk[k] == '\r') return true;
    }
  }
  // fread returns 0 both at the end and on failure, so ferror has to tell them apart.
  if (std::ferror(file)) ThrowFileError("Cannot read file", path, errno ? errno : EIO);
  return false;
}

bool IsRegularFile(std::FILE* file) {
  struct stat st {};
  return ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

TextLineReader::TextLineReader(const std::string& path, size_t maxLine, size_t maxTotal)
    : path_(path), maxLine_(maxLine), maxTotal_(maxTotal) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) ThrowFileError("Cannot open file", path, errno);
  try {
    PickTerminator();
  } catch (...) {
    // The destructor does not run when a constructor throws, so the file must be closed here.
    Close();
    throw;
  }
}

void TextLineReader::PickTerminator() {
  if (IsRegularFile(file_)) {
    terminator_ = HasCarriageReturn(file_, path_) ? '\r' : '\n';
    std::rewind(file_);
    return;
  }
  // No rewinding a device or a pipe: what the search read stays in the buffer.
  while (buffer_.size() <= maxLine_ && buffer_.find('\r') == std::string::npos && Fill()) {}
  terminator_ = buffer_.find('\r') == std::string::npos ? '\n' : '\r';
}

TextLineReader::~TextLineReader() {
  if (file_) std::fclose(file_);
}

void TextLineReader::Close() {
  if (file_) std::fclose(file_);
  // The null pointer keeps a second Close or the destructor from closing the file twice.
  file_ = nullptr;
}

bool TextLineReader::Fill() {
  if (ended_ || !file_) return false;
  // Dropping the lines already handed out keeps the buffer small. It invalidates views into the
  // buffer, so ReadLine copies its line before the next Fill.
  buffer_.erase(0, pos_);
  pos_ = 0;
  char chunk[kChunk];
  const size_t got = std::fread(chunk, 1, sizeof chunk, file_);
  if (got == 0) {
    if (std::ferror(file_)) ThrowFileError("Cannot read file", path_, errno ? errno : EIO);
    ended_ = true;
    return false;
  }
  total_ += got;
  // The total includes bytes behind a code 26 in the same chunk.
  if (total_ > maxTotal_)
    throw EInOutError("Cannot read file \"" + path_ + "\": it holds more than " +
                      IntToStr(static_cast<long long>(maxTotal_)) + " bytes, the largest text file this program reads");
  const std::string_view piece(chunk, got);
  const size_t stop = piece.find('\x1a');
  buffer_.append(piece.substr(0, stop));
  if (stop != std::string_view::npos) ended_ = true;
  return true;
}

bool TextLineReader::ReadLine(std::string& line) {
  std::string_view view;
  for (;;) {
    switch (NextTextLine(buffer_, pos_, terminator_, ended_, view)) {
      case LineStep::Line:
        // Leaves the switch, not the loop, and so reaches the throw below.
        if (view.size() > maxLine_) break;
        ++lineNumber_;
        line.assign(view);
        return true;
      case LineStep::End: return false;
      case LineStep::NeedMore:
        // One byte over the limit may wait: with a limit of 10, ten bytes and a CR are still a
        // legal line whose LF may follow.
        if (buffer_.size() - pos_ <= maxLine_ + 1) {
          // After Close, Fill returns false without setting ended_; setting it here stops the loop
          // from repeating forever.
          if (!Fill()) ended_ = true;
          continue;
        }
        break;
    }
    throw EInOutError("Cannot read file \"" + path_ + "\": line " + IntToStr(lineNumber_ + 1) + " is longer than " +
                      IntToStr(static_cast<long long>(maxLine_)) + " bytes, the longest line this program reads");
  }
}

}  // namespace tav
