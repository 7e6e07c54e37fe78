/*
 * Turns the lines of a frequency file into a text grid, captions that grid, and reads it back as
 * frequencies and allele labels for each locus. Row 0 and column 0 of the grid hold captions, so
 * data starts at cell 1, 1, and the resulting arrays likewise leave index 0 unused. The layout,
 * not the grid, says how many records and columns count and in which row of a pair the labels
 * stand. Relabelling and reading both follow it, so it has to match the grid before either is
 * called.
 */
#include <algorithm>

#include "core/errors.h"
#include "core/text.h"
#include "data/frequencies.h"

namespace tav {

namespace {

// The columns a trimmed record needs: one above its token count, one more when
// its last token is followed by two or more separators (each separator reserves
// the column it stands at before the pending token is stored), at least 2.
int ColumnsNeeded(const std::string& line, int tokens) {
  int trailingSeparators = 0;
  for (auto it = line.rbegin(); it != line.rend() && !IsFrequencyTokenChar(static_cast<unsigned char>(*it)); ++it)
    ++trailingSeparators;
  // A record of 3 tokens needs 4 columns with the caption column; with two separators after the
  // last token it needs 5.
  int needed = tokens + 1 + (tokens > 0 && trailingSeparators >= 2 ? 1 : 0);
  return std::max(needed, 2);
}

// Rows of one locus by the labelled formats.
struct LocusRows {
  int frequencyRow;
  int labelRow;
};

// Locus 2 has its frequencies in row 3 and labels in row 4 with labels below, and the reverse for
// the other labelled format.
LocusRows RowsOfLocus(FrequencyTableFormat format, int locus) {
  if (format == FrequencyTableFormat::LabelsBelow) return {2 * locus - 1, 2 * locus};
  return {2 * locus, 2 * locus - 1};
}

// Drops old contents and gives each locus a one-element array, so that the first push_back lands
// at index 1.
void StartLoci(int loci, RealMatrix& frequencies, IntegerMatrix& labels) {
  frequencies.assign(static_cast<size_t>(loci) + 1, RealArray(1));
  labels.assign(static_cast<size_t>(loci) + 1, IntegerArray(1));
}

void ReadLabelledLoci(const TextGrid& grid, FrequencyTableFormat format, int loci, int columns, RealMatrix& frequencies,
                      IntegerMatrix& labels) {
  StartLoci(loci, frequencies, labels);
  for (int i = 1; i <= loci; ++i) {
    const LocusRows rows = RowsOfLocus(format, i);
    for (int c = 1; c <= columns; ++c) {
      const std::string label = Trim(grid.Cell(c, rows.labelRow));
      // A column whose label is no integer is skipped before its frequency is converted. Padding
      // columns of shorter loci thus add nothing, and the two arrays stay the same length.
      if (!IsIntegerText(label)) continue;
      frequencies[i].push_back(StrToFloat(Trim(grid.Cell(c, rows.frequencyRow))));
      labels[i].push_back(StrToInt(label));
    }
  }
}

void ReadUnlabelledLoci(const TextGrid& grid, int loci, int columns, RealMatrix& frequencies, IntegerMatrix& labels) {
  StartLoci(loci, frequencies, labels);
  for (int i = 1; i <= loci; ++i) {
    for (int c = 1; c <= columns; ++c) {
      const std::string cell = Trim(grid.Cell(c, i));
      if (cell.empty()) continue;
      frequencies[i].push_back(StrToFloat(cell));
      // The label is the grid column, not a running count: with column 2 blank, the cells in
      // columns 1 and 3 get labels 1 and 3.
      labels[i].push_back(c);
    }
  }
}

// "L", the locus number and WORD (which brings its own blank, or none).
std::string RowLabel(int locus, const char* word) {
  std::string label = "L";
  label.append(IntToStr(locus)).append(word);
  return label;
}

}  // namespace

// Shrinking to one data cell and blanking it discards the old data, so cells gained by a later
// Resize start out empty.
void ResetFrequencyTable(TextGrid& grid) {
  grid.Resize(2, 2);
  grid.SetCell(1, 1, "");
}

DataTableCounts FillFrequencyTable(TextGrid& grid, const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> records;
  int columns = 2;
  long long cells = 0;
  for (const auto& raw : lines) {
    std::string line = Trim(raw);
    if (line.empty()) continue;
    records.push_back(TokenizeLine(line, IsFrequencyTokenChar));
    // Counts the caption cell of each row too. The limit is tested while the records are gathered,
    // so a file beyond it leaves the grid as it was.
    CountReadCells(cells, records.back().size() + 1);
    columns = std::max(columns, ColumnsNeeded(line, static_cast<int>(records.back().size())));
  }
  ResetFrequencyTable(grid);
  // Without records the grid still keeps 2 rows and 2 columns, and the counts returned are 1 and
  // 1.
  grid.Resize(columns, std::max(2, static_cast<int>(records.size()) + 1));
  for (size_t r = 0; r < records.size(); ++r) {
    int k = 1;
    for (auto& token : records[r]) grid.SetCell(k++, static_cast<int>(r) + 1, std::move(token));
  }
  return {grid.RowCount() - 1, grid.ColCount() - 1};
}

void RelabelFrequencyTable(TextGrid& grid, const FrequencyLayout& layout) {
  const int n = StrToInt(layout.recordCount);
  const int m = StrToInt(layout.columnCount);
  for (int r = 1; r <= n; ++r) grid.SetCell(0, r, "");
  for (int c = 1; c <= m; ++c) grid.SetCell(c, 0, IntToStr(c));
  switch (layout.format) {
    case FrequencyTableFormat::LabelsBelow:
      // With an odd count the last row gets no caption: 5 records give captions to rows 1 to 4,
      // and row 5 keeps the blank set above.
      for (int k = 1; k <= n / 2; ++k) {
        grid.SetCell(0, 2 * k - 1, RowLabel(k, " Freq"));
        grid.SetCell(0, 2 * k, RowLabel(k, " Allele"));
      }
      break;
    case FrequencyTableFormat::LabelsAbove:
      for (int k = 1; k <= n / 2; ++k) {
        grid.SetCell(0, 2 * k, RowLabel(k, "Freq"));
        grid.SetCell(0, 2 * k - 1, RowLabel(k, " Allele"));
      }
      break;
    case FrequencyTableFormat::NoLabels:
      for (int k = 1; k <= n; ++k) grid.SetCell(0, k, RowLabel(k, " Freq"));
      break;
    case FrequencyTableFormat::None: break;
  }
}

void ReadFrequencyTable(const TextGrid& grid, const FrequencyLayout& layout, RealMatrix& frequencies,
                        IntegerMatrix& labels) {
  // Both counts are tested before the matrices are touched. With format None nothing is assigned,
  // so a caller that reuses matrices must clear them first.
  if (!IsPositiveIntegerText(layout.recordCount))
    throw EInvalidInt("Number of records in Allele Frequency Table should be positive integer.");
  const int records = StrToInt(Trim(layout.recordCount));
  if (!IsPositiveIntegerText(layout.columnCount))
    throw EInvalidInt("Number of columns in Allele Frequency Table should be positive integer.");
  const int columns = StrToInt(Trim(layout.columnCount));
  switch (layout.format) {
    case FrequencyTableFormat::LabelsBelow:
    case FrequencyTableFormat::LabelsAbove:
      // A locus takes a pair of rows here, so 6 records make 3 loci and 5 are refused.
      if (records % 2 != 0) throw EInvalidInt("Number of records in Allele Frequency Table should be even.");
      ReadLabelledLoci(grid, layout.format, records / 2, columns, frequencies, labels);
      break;
    case FrequencyTableFormat::NoLabels: ReadUnlabelledLoci(grid, records, columns, frequencies, labels); break;
    case FrequencyTableFormat::None: break;
  }
}

}  // namespace tav
