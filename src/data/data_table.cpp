/*
 * Turns the lines of a data file into a grid, labels its header and writes rows back as text.
 * FillDataTable splits and counts everything before it touches the grid, so a refused table leaves
 * the old one in place. It empties the header row, so RelabelDataColumns has to run after it for
 * labels to show.
 */
#include <algorithm>

#include "core/text.h"
#include "data/data.h"

namespace tav {

namespace {

bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsBlankCell(const std::string& s) {
  // True for an empty cell as well; a tab does not count as blank.
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// Header label for a single column field when its box is ticked.
void LabelColumn(TextGrid& grid, bool ticked, const std::string& field, const char* label) {
  // Returns before the conversion, so bad text in an unticked field does not throw.
  if (!ticked) return;
  int c = StrToInt(field);
  if (c >= 1 && c <= grid.ColCount() - 1) grid.SetCell(c, 0, label);
}

}  // namespace

bool IsDataTokenChar(unsigned char c) {
  return IsAlnum(c) || c == '-' || c == '_' || c == ';' || c == ':' || c == '\\' || c == '.';
}

bool IsFrequencyTokenChar(unsigned char c) { return c != '-' && IsDataTokenChar(c); }

std::vector<std::string> TokenizeLine(std::string_view line, bool (*isToken)(unsigned char)) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && !isToken(static_cast<unsigned char>(line[i]))) ++i;
    size_t start = i;
    while (i < line.size() && isToken(static_cast<unsigned char>(line[i]))) ++i;
    // Separators at the end of a line leave start at the line's end, and this test keeps them from
    // adding an empty token.
    if (i > start) tokens.emplace_back(line.substr(start, i - start));
  }
  return tokens;
}

DataTableCounts FillDataTable(TextGrid& grid, const std::vector<std::string>& lines) {
  // Each record becomes a row vector whose cell 0 is left for the record number.
  std::vector<std::vector<std::string>> records;
  long long cells = 0;
  for (const auto& line : lines) {
    // Only a line of length zero is skipped; one holding just separators still becomes a numbered
    // record without tokens.
    if (line.empty()) continue;
    std::vector<std::string> row(1);
    std::vector<std::string> tokens = TokenizeLine(line, IsDataTokenChar);
    CountReadCells(cells, tokens.size() + 1);
    for (auto& token : tokens) row.push_back(std::move(token));
    records.push_back(std::move(row));
  }
  DataTableCounts counts;
  counts.records = static_cast<int>(records.size());
  // The last record sets the width: after records of 5 and 3 tokens the grid has 3 data columns,
  // and the first record loses two tokens.
  counts.columns = records.empty() ? 0 : static_cast<int>(records.back().size()) - 1;
  // Resize keeps the texts of cells that stay inside, so old ones must be emptied first.
  grid.Clear();
  grid.Resize(counts.columns + 1, counts.records + 1);
  // Tokens beyond the final column count are dropped: they would be neither
  // shown nor counted, and no later reader should see them.
  for (int r = 1; r <= counts.records; ++r) {
    auto& row = records[static_cast<size_t>(r - 1)];
    row[0] = IntToStr(r);
    grid.SetRow(r, std::move(row));
  }
  return counts;
}

void RelabelDataColumns(TextGrid& grid, DataLayout& layout) {
  const int last = grid.ColCount() - 1;
  LabelColumn(grid, layout.useId, layout.idColumn, " ID");
  if (layout.usePedigree) {
    int c = StrToInt(layout.pedigreeColumn);
    if (c >= 1 && c <= last - 1) {  // not c + 1, which overflows for the largest integer
      grid.SetCell(c, 0, " P1");
      grid.SetCell(c + 1, 0, " P2");
      layout.secondParentColumn = IntToStr(c + 1);
    }
  }
  LabelColumn(grid, layout.useAge, layout.ageColumn, " Age");
  LabelColumn(grid, layout.useSex, layout.sexColumn, " Sex");
  LabelColumn(grid, layout.useOutputFlag, layout.outputFlagColumn, " Flag");
  if (layout.useGenotypes) {
    int d = StrToInt(layout.firstGenotypeColumn);
    // Both fields are converted before any genotype label is written, so a bad one leaves none
    // half done.
    int f = StrToInt(layout.lastGenotypeColumn);
    // Each locus takes two columns, hence the even count. Columns 5 to 8 give two loci: k = 1
    // labels 5 and 6, k = 2 labels 7 and 8.
    if (d >= 1 && d < f && f <= last && (f - d + 1) % 2 == 0) {
      for (int k = 1; k <= (f - d + 1) / 2; ++k) {
        grid.SetCell(d + 2 * k - 2, 0, " L" + IntToStr(k) + "a");
        grid.SetCell(d + 2 * k - 1, 0, " L" + IntToStr(k) + "b");
      }
    }
  }
}

std::string DataGridLine(const TextGrid& grid, int row) {
  std::string line;
  // Starts at 1 because column 0 holds the record number, which is not part of the data.
  for (int c = 1; c < grid.ColCount(); ++c) {
    const std::string& cell = grid.Cell(c, row);
    if (IsBlankCell(cell)) break;
    if (c > 1) line += ',';
    line += cell;
  }
  return line;
}

}  // namespace tav
