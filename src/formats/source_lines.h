// Shared by the readers of formats/: the file's lines through the one line
// reader, checked as text, and the messages that name a place in the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/formats.h"

namespace tav::formats {

struct SourceLine {
  int number = 0;  // 1 = the file's first line
  std::string text;
};

// Every line of PATH (empty ones included) by the line rules of the data
// files; a UTF-8 byte order mark at the start of a line is dropped (past the
// first line with a message into WARNINGS, when given). Throws EInvalidInt
// naming the line and byte of a NUL byte or a byte sequence that is not UTF-8.
std::vector<SourceLine> ReadSourceLines(const std::string& path, StringArray* warnings = nullptr);

// "File P, line L: TEXT" and "File P, line L, column C (NAME): TEXT".
[[noreturn]] void FailAtLine(const std::string& path, int line, const std::string& text);
[[noreturn]] void FailAtCell(const std::string& path, int line, int column, const std::string& name,
                             const std::string& text);

// Equal but for the case of ASCII letters.
bool SameLetters(std::string_view a, std::string_view b);
// Adds a record's CELLS to TOTAL; past kMaxReadCells fails naming the line.
void CountCells(const std::string& path, int line, size_t cells, long long& total);
// Lower case of the ASCII letters; other bytes kept.
std::string Lower(std::string_view s);
// Blanks and tabs around a field removed.
std::string TrimBlanks(std::string_view s);
// The same as a view into s (inline: the fast path of every delimited field).
inline std::string_view BlankTrimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}
// The blank- or tab-separated words of a line.
StringArray Words(std::string_view line);

// Readers of the three formats (source_*.cpp); roles filled, overrides not applied.
SourceTable ReadDelimited(const std::string& path, const std::vector<SourceLine>& lines, char delimiter);
SourceTable ReadFranz(const std::string& path, const std::vector<SourceLine>& lines);
SourceTable ReadGenepop(const std::string& path, const std::vector<SourceLine>& lines);
// Format tests on the first line and on the whole file.
bool LooksLikeFranzHeader(const std::string& text);
bool LooksLikeGenepop(const std::vector<SourceLine>& lines);

// Detected roles of the columns of a delimited table: by name, then Allele
// columns whose cells join two alleles become Genotype.
std::vector<ColumnRole> DetectRoles(const StringArray& header, const std::vector<StringArray>& rows);
// ConvertSourceTable for the sample columns of a panel of LOCI loci, named
// FORMATNAME in the first memo line: no genotype columns in the grid, the
// layout's genotype columns just past its last column.
ImportedData ConvertSampleTable(SourceTable table, const ImportOptions& options, const std::string& formatName,
                                int32_t loci);
// True when TEXT is a missing allele or value: empty, NA, ?, 0, -9 or one of EXTRA (case-insensitive).
bool IsMissingCode(const std::string& text, const StringArray& extra);

}  // namespace tav::formats
