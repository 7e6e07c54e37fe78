// The import filters applied to an imported table: the loci and records a
// SnpSelection excludes are left out, and record numbers renumbered.
#include "formats/formats.h"

namespace tav {

// Fills a new grid beside the old one and moves it into data near the end, because old is a
// reference to data.grid and the cells are read through it until then. Records, loci and twins are
// all indexed from 1.
void ApplySnpSelection(ImportedData& data, const SnpSelection& selection) {
  DataLayout& layout = data.layout;
  const TextGrid& old = data.grid;
  const int n = Count(selection.keepIndividual), loci = Count(selection.keepLocus);
  const int first = StrToInt(layout.firstGenotypeColumn);
  // New record numbers; an excluded duplicate answers to its twin's.
  IntegerArray renumbered = NewArray<IntegerArray>(n);
  int records = 0;
  for (int r = 1; r <= n; ++r)
    if (selection.keepIndividual[r]) renumbered[r] = ++records;
  // A second pass is needed because a twin may come later in the table than its duplicate. With
  // record 2 of 4 excluded as the twin of 4, the first pass gives 1, 0, 2, 3 and this one sets
  // record 2 to 3. An excluded record without a twin stays at 0.
  for (int r = 1; r <= n; ++r)
    if (!selection.keepIndividual[r] && selection.twinOf[r]) renumbered[r] = renumbered[selection.twinOf[r]];
  int keptLoci = 0;
  for (int l = 1; l <= loci; ++l) keptLoci += selection.keepLocus[l] != 0;
  // Two columns per kept locus follow the leading ones: with first = 4 and 3 kept loci, 3 + 6 = 9.
  // Column 0, which holds the record number, is not counted.
  const int columns = first - 1 + 2 * keptLoci;
  const int idColumn = layout.useId ? StrToInt(layout.idColumn) : 0;
  const int pedigreeColumn = layout.usePedigree ? StrToInt(layout.pedigreeColumn) : 0;

  // The import numbers the IDs by record unless every name is an integer;
  // numbered IDs follow their records.
  bool numberedIds = false;
  int32_t value = 0;
  // A single name that is not an integer sets the flag; with no names it stays false and the ID
  // cells are copied unchanged.
  for (int r = 1; r <= Count(data.originalIds); ++r)
    numberedIds |= !TryStrToInt(data.originalIds[static_cast<size_t>(r)], value);
  numberedIds = numberedIds && idColumn > 0;

  TextGrid grid(columns + 1, records + 1);
  StringArray ids = NewArray<StringArray>(records), names;
  for (int r = 1; r <= n; ++r) {
    if (!selection.keepIndividual[r]) continue;
    const int to = renumbered[r];
    std::vector<std::string> cells(static_cast<size_t>(columns) + 1);
    cells[0] = IntToStr(to);
    for (int c = 1; c < first; ++c) cells[static_cast<size_t>(c)] = old.Cell(c, r);
    int c = first;
    for (int l = 1; l <= loci; ++l) {
      if (!selection.keepLocus[l]) continue;
      // Locus l sits at first + 2l - 2 and the column after it, so with first = 4 locus 3 is read
      // from 8 and 9. The target c moves on only for kept loci, which closes the gaps.
      cells[static_cast<size_t>(c++)] = old.Cell(first + 2 * l - 2, r);
      cells[static_cast<size_t>(c++)] = old.Cell(first + 2 * l - 1, r);
    }
    const std::string original = r < Count(data.originalIds) + 1 ? data.originalIds[static_cast<size_t>(r)] : "";
    if (numberedIds) cells[static_cast<size_t>(idColumn)] = IntToStr(to);
    for (const int p : {pedigreeColumn, pedigreeColumn ? pedigreeColumn + 1 : 0}) {
      int32_t parent = 0;
      if (p && TryStrToInt(cells[static_cast<size_t>(p)], parent) && parent >= 1 && parent <= n)
        cells[static_cast<size_t>(p)] = IntToStr(renumbered[parent]);
    }
    grid.SetRow(to, std::move(cells));
    ids[static_cast<size_t>(to)] = original;
  }
  for (int c = 0; c <= columns && c < old.ColCount(); ++c) grid.SetCell(c, 0, old.Cell(c, 0));
  if (!data.originalIds.empty()) data.originalIds = std::move(ids);
  if (!data.locusNames.empty()) {
    // Element 0 is a placeholder, so the kept names start at index 1.
    StringArray kept(1);
    for (int l = 1; l <= loci && l < Count(data.locusNames) + 1; ++l)
      if (selection.keepLocus[l]) kept.push_back(data.locusNames[static_cast<size_t>(l)]);
    data.locusNames = std::move(kept);
  }
  data.grid = std::move(grid);
  layout.recordCount = IntToStr(records);
  layout.columnCount = IntToStr(columns);
  // With no locus kept this is first - 1, one before the first genotype column.
  layout.lastGenotypeColumn = IntToStr(columns);
  for (std::string line : selection.memoLines) data.memoLines.push_back(std::move(line));
}

}  // namespace tav
