#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

namespace tav {

namespace {
constexpr size_t kWriteBuffer = 1 << 16;
}

void ThrowFileError(const std::string& what, const std::string& path, int err) {
  throw EInOutError(what + " \"" + path + "\": " + std::strerror(err));
}

std::string ReadWholeFile(const std::string& path, const std::function<void()>& onOpened) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) ThrowFileError("Cannot open file", path, errno);
  if (S_ISDIR(st.st_mode)) ThrowFileError("Cannot open file", path, EISDIR);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) ThrowFileError("Cannot open file", path, errno);
  if (onOpened) {
    try {
      onOpened();
    } catch (...) {
      std::fclose(f);
      throw;
    }
  }
  std::string content;
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, got);
  int err = std::ferror(f) ? (errno ? errno : EIO) : 0;
  std::fclose(f);
  if (err) ThrowFileError("Cannot read file", path, err);
  return content;
}

std::vector<std::string> ReadTextFileLines(const std::string& path) {
  return SplitTextLines(ReadWholeFile(path));
}

std::string FullPath(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

std::string CurrentDirectory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

std::string WithDefaultExtension(const std::string& path, const std::string& ext) {
  std::filesystem::path p(path);
  if (p.has_extension() || p.filename().empty()) return path;
  return path + "." + ext;
}

TextFileWriter::TextFileWriter(const std::string& path, Mode mode) : path_(path) {
  const char* what = mode == Mode::Truncate ? "Cannot create file" : "Cannot open file";
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ThrowFileError(what, path, EISDIR);
  file_ = std::fopen(path.c_str(), mode == Mode::Truncate ? "wb" : "ab");
  if (!file_) ThrowFileError(what, path, errno);
  buffer_.reserve(kWriteBuffer);
}

TextFileWriter::~TextFileWriter() {
  if (file_) std::fclose(file_);
}

void TextFileWriter::FlushBuffer() {
  if (buffer_.empty()) return;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
    ThrowFileError("Cannot write file", path_, errno ? errno : EIO);
  buffer_.clear();
}

void TextFileWriter::Write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kWriteBuffer) FlushBuffer();
}

void TextFileWriter::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TextFileWriter::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  try {
    FlushBuffer();
  } catch (...) {
    std::fclose(f);
    file_ = nullptr;
    throw;
  }
  file_ = nullptr;
  if (std::fclose(f) != 0) ThrowFileError("Cannot close file", path_, errno);
}

}  // namespace tav
