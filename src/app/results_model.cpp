// The pedigree table of the Results window as a model over the core's rows.
#include <cmath>
#include <limits>

#include "app/app.h"

namespace tav {

ResultsTableModel::ResultsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Flattens the table row by row into cells_ and numbers_, which run in parallel: the value of
// (row, column) sits at row * header_.size() + column. data(), Number() and rowCount() rely on
// that layout, so both vectors must grow together. A null table leaves the model empty.
void ResultsTableModel::Load(std::shared_ptr<const ResultTable> table) {
  beginResetModel();
  table_ = std::move(table);
  header_.clear();
  names_.clear();
  cells_.clear();
  numbers_.clear();
  frequencyColumn_.clear();
  if (table_) {
    for (const std::string& h : PedigreeTableHeader(*table_)) {
      header_ << QString::fromStdString(ColumnInWords(h));
      names_ << QString::fromStdString(h);
      auto endsWith = [&h](const std::string& tail) {
        return h.size() >= tail.size() && h.compare(h.size() - tail.size(), tail.size(), tail) == 0;
      };
      frequencyColumn_.push_back(endsWith("frequency") || endsWith("probability"));
    }
    const int n = static_cast<int>(table_->rows.size()) - 1;
    cells_.reserve(static_cast<size_t>(n) * static_cast<size_t>(header_.size()));
    numbers_.reserve(cells_.capacity());
    // Rows are numbered from 1 and entry 0 is not shown: with four entries n is 3, and table row 0
    // of the view holds entry 1.
    for (int i = 1; i <= n; ++i) {
      for (const std::string& cell : PedigreeTableRow(*table_, i)) {
        cells_.push_back(QString::fromStdString(cell));
        // NaN means "no number". An empty cell keeps it because no conversion is tried; data()
        // then aligns the cell left.
        double v = std::numeric_limits<double>::quiet_NaN();
        if (!cell.empty()) TryStrToFloat(cell, v);
        numbers_.push_back(v);
      }
    }
  }
  endResetModel();
}

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table has no rows below a cell. The empty header must return here because the next line
  // divides by the column count.
  if (parent.isValid() || header_.isEmpty()) return 0;
  return static_cast<int>(cells_.size() / static_cast<size_t>(header_.size()));
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(header_.size());
}

// Does no range check, so row and column must lie within the loaded table.
double ResultsTableModel::Number(int row, int column) const {
  return numbers_[static_cast<size_t>(row) * static_cast<size_t>(header_.size()) + static_cast<size_t>(column)];
}

// An index outside the table, -1 included, gives false.
bool ResultsTableModel::IsFrequencyColumn(int column) const {
  return column >= 0 && column < static_cast<int>(frequencyColumn_.size()) &&
         frequencyColumn_[static_cast<size_t>(column)];
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const size_t k = static_cast<size_t>(index.row()) * static_cast<size_t>(header_.size()) +
                   static_cast<size_t>(index.column());
  switch (role) {
    case Qt::DisplayRole: return cells_[k];
    case Qt::UserRole: return numbers_[k];
    case kFrequencyRole:
      // The invalid variant tells a cell without a frequency from one whose frequency is 0.
      return IsFrequencyColumn(index.column()) && !std::isnan(numbers_[k]) ? QVariant(numbers_[k]) : QVariant();
    case Qt::TextAlignmentRole:
      return std::isnan(numbers_[k]) ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                     : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default: return {};
  }
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section >= header_.size()) return {};
  // The header in words; its tooltip names the column of the CSV file.
  if (role == Qt::ToolTipRole && orientation == Qt::Horizontal)
    return QString("%1 in the CSV file").arg(names_[section]);
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return header_[section];
  // Counts rows from 1, so the label equals the row number given to PedigreeTableRow in Load().
  return section + 1;
}

}  // namespace tav
