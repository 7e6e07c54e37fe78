#include <algorithm>

#include "data/data.h"

namespace tav {

namespace {
const std::string kEmpty;
}

void TextGrid::Resize(int cols, int rows) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  if (cols == cols_ && rows == rows_) return;
  if (cols == cols_) {
    cells_.resize(static_cast<size_t>(cols) * rows);
  } else {
    std::vector<std::string> next(static_cast<size_t>(cols) * rows);
    int keepCols = std::min(cols, cols_), keepRows = std::min(rows, rows_);
    for (int r = 0; r < keepRows; ++r)
      for (int c = 0; c < keepCols; ++c)
        next[static_cast<size_t>(r) * cols + c] = std::move(cells_[static_cast<size_t>(r) * cols_ + c]);
    cells_ = std::move(next);
  }
  cols_ = cols;
  rows_ = rows;
}

const std::string& TextGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return kEmpty;
  return cells_[static_cast<size_t>(row) * cols_ + col];
}

void TextGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
  cells_[static_cast<size_t>(row) * cols_ + col] = std::move(text);
}

void TextGrid::Clear() {
  for (auto& c : cells_) c.clear();
}

}  // namespace tav
