// Reading a text file line by line without holding it in memory, by the same
// line rules as SplitTextLines: a line ends at CR (an LF right after it
// belongs to the same line end), a file without any CR has its lines end at
// LF instead, code 26 ends the file, a trailing partial line counts.
// A line longer than the reader's limit ends the read with a message naming
// the file, the line and the limit. The search for a CR that picks the line
// end covers a regular file whole; a device or pipe is searched in its first
// limit bytes, which it keeps for the lines.
#pragma once

#include <cstdio>
#include <string>

#include "core/files.h"

namespace tav {

class TextLineReader {
 public:
  // Opens the file; throws EInOutError naming it when it cannot be opened or read.
  // maxTotal bounds the bytes read in all (a file read whole into memory);
  // the default reads files of any size line by line.
  explicit TextLineReader(const std::string& path, size_t maxLine = kMaxLineBytes, size_t maxTotal = SIZE_MAX);
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;
  // The next line into line; false at the end of the file. Throws
  // EInOutError naming the file for a read failure or a line past the limit.
  bool ReadLine(std::string& line);
  void Close();

 private:
  bool Fill();  // more bytes into the buffer; false at the end
  void PickTerminator();
  std::string path_;
  size_t maxLine_;
  size_t maxTotal_;
  size_t total_ = 0;  // bytes read so far
  long long lineNumber_ = 0;
  std::FILE* file_ = nullptr;
  char terminator_ = '\n';
  std::string buffer_;
  size_t pos_ = 0;
  bool ended_ = false;  // code 26 or the end of the file reached
};

}  // namespace tav
