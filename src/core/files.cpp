#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

namespace tav {

namespace {
constexpr size_t kWriteBuffer = 1 << 16;
// When this process began (near enough: when the program was loaded).
const std::time_t kProcessStart = std::time(nullptr);
}  // namespace

void ThrowFileError(const std::string& what, const std::string& path, int err) {
  throw EInOutError(what + " \"" + path + "\": " + std::strerror(err));
}

std::string ReadWholeStream(std::FILE* stream, const std::string& name, size_t limit) {
  std::string content;
  char chunk[1 << 16];
  size_t got;
  try {
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
      if (content.size() + got > limit)
        throw EInOutError("Cannot read file \"" + name + "\": it holds more than " +
                          IntToStr(static_cast<long long>(limit)) + " bytes, the largest text file this program reads");
      content.append(chunk, got);
    }
  } catch (const std::bad_alloc&) {
    throw EInOutError("Cannot read file \"" + name + "\": not enough memory to hold its content");
  }
  if (std::ferror(stream)) ThrowFileError("Cannot read file", name, errno ? errno : EIO);
  return content;
}

std::string ReadWholeFile(const std::string& path, const std::function<void()>& onOpened, size_t limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) ThrowFileError("Cannot open file", path, errno);
  if (S_ISDIR(st.st_mode)) ThrowFileError("Cannot open file", path, EISDIR);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) ThrowFileError("Cannot open file", path, errno);
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  if (onOpened) onOpened();
  return ReadWholeStream(f, path, limit);
}

void ThrowLimitError(const std::string& path, const ELimitExceeded& e) {
  throw EInOutError("Cannot read file \"" + path + "\": " + e.what());
}

std::vector<std::string> FileLines(std::string_view content, const std::string& path) {
  try {
    return SplitTextLines(content, kMaxTextFileLines);
  } catch (const ELimitExceeded& e) {
    ThrowLimitError(path, e);
  } catch (const std::bad_alloc&) {
    throw EInOutError("Cannot read file \"" + path + "\": not enough memory to hold its lines");
  }
}

std::vector<std::string> ReadTextFileLines(const std::string& path, size_t limit) {
  return FileLines(ReadWholeFile(path, {}, limit), path);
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

namespace {

// The file a replacing save lands in: the end of a chain of symbolic links,
// so each link stays a link, also when its target does not exist yet (a
// truncating open would create it through the link). A chain that does not
// end leaves PATH, whose open then fails as the open of a loop does.
std::string ReplacedFile(const std::string& path) {
  std::filesystem::path p(path);
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(p, ec);
    if (ec) return path;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return path;
}

// The permissions of the replaced file. An existing file that may not be
// written is refused, as an overwrite in place would be. A file that does not
// exist yet is created empty at once, as a truncating open creates it, and
// keeps the permissions it got.
mode_t ReplacedMode(const std::string& target, const std::string& path) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (::access(target.c_str(), W_OK) != 0) ThrowFileError("Cannot create file", path, errno);
    return st.st_mode & 07777;
  }
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT, 0666);
  if (fd < 0 || ::fstat(fd, &st) != 0) ThrowFileError("Cannot create file", path, errno);
  ::close(fd);
  return st.st_mode & 07777;
}

// Temporary files of earlier saves of TARGET that a killed process left: the
// name a replacing save gives its file (".NAME.XXXXXX"), this user's, and last
// changed before this process began, so no save of this process is writing it.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
  const std::string prefix = "." + target.filename().string() + ".";
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
      continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_uid != ::getuid() || st.st_mtime >= kProcessStart) continue;
    ::unlink(it->path().c_str());
  }
}

}  // namespace

TextFileWriter::TextFileWriter(const std::string& path, Mode mode) : path_(path) {
  const char* what = mode == Mode::Append ? "Cannot open file" : "Cannot create file";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ThrowFileError(what, path, EISDIR);
  if (mode == Mode::Replace) {
    target_ = ReplacedFile(path);
    mode_ = ReplacedMode(target_, path);
    const std::filesystem::path target(target_);
    RemoveStaleTemporaries(target);
    tempPath_ = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tempPath_.data());
    if (fd < 0) ThrowFileError(what, path, errno);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      const int err = errno;
      ::close(fd);
      Discard();
      ThrowFileError(what, path, err);
    }
  } else {
    file_ = std::fopen(path.c_str(), mode == Mode::Truncate ? "wb" : "ab");
    if (!file_) ThrowFileError(what, path, errno);
  }
  buffer_.reserve(kWriteBuffer);
}

TextFileWriter::~TextFileWriter() {
  if (file_) std::fclose(file_);
  Discard();
}

void TextFileWriter::Discard() {
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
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
    Discard();
    throw;
  }
  file_ = nullptr;
  if (!tempPath_.empty()) {
    CloseReplacing(f);
    return;
  }
  if (std::fclose(f) != 0) ThrowFileError("Cannot close file", path_, errno);
}

// The new content reaches the disk under the temporary name before it takes
// the old file's name, so a failure at any step leaves the old file whole.
void TextFileWriter::CloseReplacing(std::FILE* f) {
  int err = 0;
  if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0) err = errno ? errno : EIO;
  if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
  if (!err && ::chmod(tempPath_.c_str(), mode_) != 0) err = errno;
  if (!err && ::rename(tempPath_.c_str(), target_.c_str()) != 0) err = errno;
  if (err) {
    Discard();
    ThrowFileError("Cannot write file", path_, err);
  }
  tempPath_.clear();
}

}  // namespace tav
