/*
 * Turns a file into numbered lines checked as UTF-8, and holds the text helpers and failure
 * messages the format readers share. In ReadSourceLines each line passes the size limits, loses a
 * leading byte order mark, goes through CheckText and is stored with its number, so that later
 * steps can still name the place of an error. FailAtLine and FailAtCell do not return: they throw
 * EInvalidInt with the path and line in front of the message. Letter case is folded for ASCII
 * only.
 */
#include "formats/source_lines.h"

#include "core/text_reader.h"

namespace tav::formats {

namespace {

// Length of the UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  unsigned lowest = 0;
  // C0 and C1 could only begin overlong forms and F5 upward would pass U+10FFFF, so none of them
  // is accepted as a first byte.
  if (c >= 0xC2 && c <= 0xDF) n = 2, lowest = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, lowest = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, lowest = 0x10000;
  else return 0;
  if (i + n > s.size()) return 0;
  // The mask keeps the payload bits of the first byte: for n = 2 it is 0x1F, so C3 A9 gives 3,
  // then 3 * 64 + 0x29 = 0xE9.
  unsigned value = c & (0xFF >> (n + 1));
  for (size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    value = (value << 6) | (d & 0x3F);
  }
  // The lower bound refuses overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates are not
  // characters in UTF-8 either.
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return n;
}

void CheckText(const std::string& path, int number, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0)
      FailAtLine(path, number,
                 "byte " + IntToStr(static_cast<long long>(i) + 1) + " is a NUL byte: this is not a text file");
    if (c < 0x80) {
      ++i;
      continue;
    }
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      FailAtLine(path, number,
                 "byte " + IntToStr(static_cast<long long>(i) + 1) + " (" + hex +
                     ") is not UTF-8 text; save the file as UTF-8");
    }
    i += n;
  }
}

}  // namespace

std::vector<SourceLine> ReadSourceLines(const std::string& path, StringArray* warnings) {
  TextLineReader reader(path);
  std::vector<SourceLine> lines;
  std::string text;
  int number = 0;
  size_t bytes = 0;
  while (reader.ReadLine(text)) {
    ++number;
    if (static_cast<size_t>(number) > kMaxTextFileLines)
      ThrowLimitError(path, ELimitExceeded("it has more than " + IntToStr(static_cast<long long>(kMaxTextFileLines)) +
                                           " lines, the most this program reads from one file"));
    // The extra 1 stands for the line end, so empty lines count too. Both limits are tested before
    // the line is stored, which bounds the memory used.
    bytes += text.size() + 1;
    if (bytes > kMaxTextFileBytes)
      FailAtLine(path, number,
                 "the file is larger than " + IntToStr(static_cast<long long>(kMaxTextFileBytes >> 20)) +
                     " MB, the most a table read from a file holds");
    // The mark is itself valid UTF-8, so CheckText would let it through and it would stick to the
    // first field of the line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      text.erase(0, 3);
      // Files joined end to end carry the second one's mark inside the data.
      if (number > 1 && warnings)
        warnings->push_back(
            "File " + path + ", line " + IntToStr(number) +
            ": a UTF-8 byte order mark at the start of the line was removed (files joined end to end?)");
    }
    CheckText(path, number, text);
    lines.push_back({number, std::move(text)});
  }
  reader.Close();
  return lines;
}

// The caller owns the total and carries it from record to record. ReadDelimited calls this before
// storing a row, so reading stops at the record that crosses the limit; a table of exactly
// kMaxReadCells passes.
void CountCells(const std::string& path, int line, size_t cells, long long& total) {
  total += static_cast<long long>(cells);
  if (total > kMaxReadCells)
    FailAtLine(
        path, line,
        "the table holds more than " + IntToStr(kMaxReadCells) + " cells, the most a table read from a file holds");
}

void FailAtLine(const std::string& path, int line, const std::string& text) {
  throw EInvalidInt("File " + path + ", line " + IntToStr(line) + ": " + text);
}

void FailAtCell(const std::string& path, int line, int column, const std::string& name, const std::string& text) {
  std::string where = "File " + path + ", line " + IntToStr(line) + ", column " + IntToStr(column);
  // A column without a name is given by its number alone.
  if (!name.empty()) where += " (" + name + ")";
  throw EInvalidInt(where + ": " + text);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // Comparing with A to Z by hand keeps the result independent of the locale and leaves the bytes
  // of multi-byte characters alone.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string TrimBlanks(std::string_view s) { return std::string(BlankTrimmed(s)); }

StringArray Words(std::string_view line) {
  StringArray words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // After trailing blanks start equals i at the end of the line, and this test keeps an empty
    // word from being added.
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

bool SameLetters(std::string_view a, std::string_view b) {
  // Equal lengths also keep b[i] in range below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The text is compared as it stands, neither trimmed nor read as a number: "00" or "-9.0" is
// missing only when extra lists it.
bool IsMissingCode(const std::string& text, const StringArray& extra) {
  if (text.empty() || text == "0" || text == "?" || text == "-9") return true;
  if (SameLetters(text, "na") || SameLetters(text, "nan")) return true;
  for (const std::string& code : extra)
    if (SameLetters(code, text)) return true;
  return false;
}

}  // namespace tav::formats
