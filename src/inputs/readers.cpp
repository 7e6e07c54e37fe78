#include <algorithm>

#include "core/errors.h"
#include "core/text.h"
#include "inputs/inputs.h"

namespace tav {

namespace {

IntegerArray ReadIntegerColumn(const TextGrid& grid, const DataLayout& layout, const std::string& columnField) {
  const int n = RecordCount(layout);
  const int column = StrToInt(columnField);
  IntegerArray values = NewArray<IntegerArray>(n);
  for (int r = 1; r <= n; ++r) values[r] = StrToInt(grid.Cell(column, r));
  return values;
}

}  // namespace

int RecordCount(const DataLayout& layout) {
  int n = StrToInt(layout.recordCount);
  return n < 0 ? 0 : n;
}

PedigreeType ReadPedigreeColumns(const TextGrid& grid, const DataLayout& layout) {
  if (!layout.usePedigree) throw EInvalidInt("Pedigree columns not checked.");
  if (!IsPositiveIntegerText(layout.pedigreeColumn)) throw EInvalidInt("Invalid pedigree column.");
  const int c = StrToInt(Trim(layout.pedigreeColumn));
  if (!IsPositiveIntegerText(layout.recordCount)) throw EInvalidInt("Invalid number of records.");
  const int n = StrToInt(Trim(layout.recordCount));
  PedigreeType pedigree = NewArray<PedigreeType>(n);
  for (int r = 1; r <= n; ++r) {
    pedigree[r].parent1 = StrToInt(grid.Cell(c, r));
    pedigree[r].parent2 = StrToInt(grid.Cell(c + 1, r));
  }
  return pedigree;
}

IntegerArray ReadAges(const TextGrid& grid, const DataLayout& layout) {
  return ReadIntegerColumn(grid, layout, layout.ageColumn);
}

IntegerArray ReadIdentifiers(const TextGrid& grid, const DataLayout& layout) {
  return ReadIntegerColumn(grid, layout, layout.idColumn);
}

IntegerArray ReadSexes(const TextGrid& grid, const DataLayout& layout) {
  const int n = RecordCount(layout);
  const int column = StrToInt(layout.sexColumn);
  const std::string male = Trim(layout.maleCode), female = Trim(layout.femaleCode);
  IntegerArray sexes = NewArray<IntegerArray>(n);
  for (int r = 1; r <= n; ++r) {
    std::string cell = Trim(grid.Cell(column, r));
    sexes[r] = cell == male ? 2 : cell == female ? 1 : 0;
  }
  return sexes;
}

BooleanArray ReadOutputFlags(const TextGrid& grid, const DataLayout& layout) {
  const int n = RecordCount(layout);
  const int column = StrToInt(layout.outputFlagColumn);
  const std::string include = Trim(layout.includeCode);
  BooleanArray flags = NewArray<BooleanArray>(n);
  for (int r = 1; r <= n; ++r) flags[r] = Trim(grid.Cell(column, r)) == include;
  return flags;
}

dna_type ReadGenotypes(const TextGrid& grid, const DataLayout& layout) {
  const int n = RecordCount(layout);
  const int first = StrToInt(layout.firstGenotypeColumn);
  const int last = StrToInt(layout.lastGenotypeColumn);
  const long long loci = GenotypeLoci(first, last);
  // Cells beyond the table read as empty and do not convert, so a range that
  // leaves the table fails at record 1; it fails there before a table as wide
  // as the typed range is allocated.
  // A range that starts left of the label column reads empty cells there too.
  if (n >= 1 && loci > 0 && (first < 0 || first + 2 * loci - 1 >= grid.ColCount()))
    for (long long c = first;; ++c) StrToInt(grid.Cell(static_cast<int>(c), 1));
  // Without records nothing is read, but the loci are counted and allocated
  // all the same: a range no table can have is refused before that.
  if (loci > 0 && (2 * loci > TextGrid::kMaxColumns || first + 2 * loci - 1 > TextGrid::kMaxColumns))
    throw EInvalidInt("The genotype columns " + IntToStr(first) + " to " + IntToStr(last) +
                      " lie beyond the largest table of " + IntToStr(TextGrid::kMaxColumns) + " columns");
  dna_type raw;
  raw.individuals = n;
  raw.loci = static_cast<int32_t>(loci);
  raw.genotypes.assign(static_cast<size_t>(n) + 1, IntegerArray(2 * static_cast<size_t>(raw.loci) + 1, 0));
  // Only the 2L columns that fit the table are read: a spare column of an odd
  // range is ignored.
  for (int r = 1; r <= n; ++r)
    for (int c = first; c < first + 2 * raw.loci; ++c) raw.genotypes[r][c - first + 1] = StrToInt(grid.Cell(c, r));
  return raw;
}

dna_type RecodeAlleles(const IntegerArrayList& labels, const dna_type& raw, int32_t missingAlleleCode) {
  dna_type coded;
  coded.individuals = raw.individuals;
  coded.loci = raw.loci;
  coded.genotypes.assign(static_cast<size_t>(raw.individuals) + 1,
                         IntegerArray(2 * static_cast<size_t>(raw.loci) + 1, 0));
  const int lociWithLabels = std::min<int>(raw.loci, Count(labels));
  for (int l = 1; l <= lociWithLabels; ++l) {
    const IntegerArray& list = labels[l];
    for (int a = 1; a <= Count(list); ++a)
      for (int k = 1; k <= raw.individuals; ++k)
        for (int col = 2 * l - 1; col <= 2 * l; ++col)
          if (raw.genotypes[k][col] == list[a]) coded.genotypes[k][col] = a;
  }
  for (int k = 1; k <= raw.individuals; ++k)
    for (int col = 1; col <= 2 * raw.loci; ++col)
      if (raw.genotypes[k][col] == missingAlleleCode) coded.genotypes[k][col] = 0;
  return coded;
}

}  // namespace tav
