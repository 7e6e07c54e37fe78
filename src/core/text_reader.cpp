#include "core/text_reader.h"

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
  if (std::ferror(file)) ThrowFileError("Cannot read file", path, errno ? errno : EIO);
  return false;
}
}  // namespace

TextLineReader::TextLineReader(const std::string& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) ThrowFileError("Cannot open file", path, errno);
  try {
    terminator_ = HasCarriageReturn(file_, path) ? '\r' : '\n';
  } catch (...) {
    Close();
    throw;
  }
  std::rewind(file_);
}

TextLineReader::~TextLineReader() {
  if (file_) std::fclose(file_);
}

void TextLineReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool TextLineReader::Fill() {
  if (ended_ || !file_) return false;
  buffer_.erase(0, pos_);
  pos_ = 0;
  char chunk[kChunk];
  const size_t got = std::fread(chunk, 1, sizeof chunk, file_);
  if (got == 0) {
    if (std::ferror(file_)) ThrowFileError("Cannot read file", path_, errno ? errno : EIO);
    ended_ = true;
    return false;
  }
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
        line.assign(view);
        return true;
      case LineStep::End:
        return false;
      case LineStep::NeedMore:
        if (!Fill()) ended_ = true;
        break;
    }
  }
}

}  // namespace tav
