// Reading a text file line by line without holding it in memory, by the same
// line rules as SplitTextLines: a line ends at CR (an LF right after it
// belongs to the same line end), a file without any CR has its lines end at
// LF instead, code 26 ends the file, a trailing partial line counts.
#pragma once

#include <cstdio>
#include <string>

namespace tav {

class TextLineReader {
 public:
  // Opens the file; throws EInOutError naming it when it cannot be opened or read.
  explicit TextLineReader(const std::string& path);
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;
  // The next line into line; false at the end of the file.
  bool ReadLine(std::string& line);
  void Close();

 private:
  bool Fill();  // more bytes into the buffer; false at the end
  std::string path_;
  std::FILE* file_ = nullptr;
  char terminator_ = '\n';
  std::string buffer_;
  size_t pos_ = 0;
  bool ended_ = false;  // code 26 or the end of the file reached
};

}  // namespace tav
