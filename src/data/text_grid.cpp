/*
 * Keeps a table as rows that may be shorter than its declared width; cells a row does not hold
 * read as empty. Reads and writes outside the declared size are ignored, while sizes beyond the
 * limits throw.
 */
#include <algorithm>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "data/data.h"

namespace tav {

namespace {
// Cell returns a reference, so the empty text must outlive the call.
const std::string kEmpty;
}

void TextGrid::CheckSize(long long cols, long long rows) {
  // The column test comes first and keeps the product from being formed with a huge column count.
  if (cols > kMaxColumns || cols * rows > kMaxCells)
    throw EInvalidInt("A table of " + IntToStr(cols - 1) + " data columns and " + IntToStr(rows - 1) +
                      " data rows is too large to hold.");
}

void CountReadCells(long long& total, size_t cells) {
  // The caller owns the running total and starts it at 0 for each file.
  total += static_cast<long long>(cells);
  if (total > kMaxReadCells)
    throw ELimitExceeded("it holds more than " + IntToStr(kMaxReadCells) +
                         " table cells, the most this program reads from one file");
}

void TextGrid::Resize(int cols, int rows) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  CheckSize(cols, rows);
  rowCells_.resize(static_cast<size_t>(rows));
  // Stored cells are cut as well, or a later widening would bring their old text back.
  if (cols < cols_)
    for (auto& row : rowCells_)
      if (row.size() > static_cast<size_t>(cols)) row.resize(static_cast<size_t>(cols));
  cols_ = cols;
  rows_ = rows;
}

const std::string& TextGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return kEmpty;
  const auto& cells = rowCells_[static_cast<size_t>(row)];
  return static_cast<size_t>(col) < cells.size() ? cells[static_cast<size_t>(col)] : kEmpty;
}

void TextGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
  auto& cells = rowCells_[static_cast<size_t>(row)];
  if (static_cast<size_t>(col) >= cells.size()) {
    // A blank beyond the stored cells already reads as empty, so the row stays short.
    if (text.empty()) return;
    cells.resize(static_cast<size_t>(col) + 1);
  }
  cells[static_cast<size_t>(col)] = std::move(text);
}

void TextGrid::SetRow(int row, std::vector<std::string> cells) {
  if (row < 0 || row >= rows_) return;
  if (cells.size() > static_cast<size_t>(cols_)) cells.resize(static_cast<size_t>(cols_));
  rowCells_[static_cast<size_t>(row)] = std::move(cells);
}

// Empties the rows but keeps the declared size.
void TextGrid::Clear() {
  for (auto& row : rowCells_) row.clear();
}

}  // namespace tav
