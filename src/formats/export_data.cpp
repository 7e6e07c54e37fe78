// The data table written back as CSV with a header row, individuals named by
// the IDs the user gave, empty cells for what is unknown.
#include <algorithm>

#include "formats/formats.h"
#include "inputs/inputs.h"

namespace tav {

namespace {

// Turns the data table back into text, as lines in memory for plain data and row by row into a
// writer for panels. ExportDataLines finds its columns through ColumnOf, where 0 stands for a
// field that is not ticked, not an integer or below 1, and later code tests that number as a flag.
// WritePanelExport reuses those lines for the sample columns and appends allele labels from the
// store. WritePanelDataFile writes the numeric codes instead, without a header.
int ColumnOf(bool use, const std::string& field) {
  int32_t c = 0;
  return use && TryStrToInt(Trim(field), c) && c >= 1 ? c : 0;
}

}  // namespace

StringArray ExportDataLines(const TextGrid& grid, const DataLayout& layout, const StringArray& originalIds,
                            const StringArray& locusNames) {
  const int n = RecordCount(layout);
  const int idCol = ColumnOf(layout.useId, layout.idColumn);
  // The original IDs are used only when there is exactly one for each record; otherwise names come
  // from the ID column, or from the record number if there is none. Parents go through the same
  // function as the id column, so both spell an individual alike.
  const bool named = Count(originalIds) == n && n > 0;
  auto name = [&](int r) {
    if (named) return originalIds[static_cast<size_t>(r)];
    return idCol ? Trim(grid.Cell(idCol, r)) : IntToStr(r);
  };
  const int pedigree = ColumnOf(layout.usePedigree, layout.pedigreeColumn);
  const int age = ColumnOf(layout.useAge, layout.ageColumn);
  const int sex = ColumnOf(layout.useSex, layout.sexColumn);
  const int flag = ColumnOf(layout.useOutputFlag, layout.outputFlagColumn);
  const int group = ColumnOf(layout.useGroup, layout.groupColumn);
  const int first = ColumnOf(layout.useGenotypes, layout.firstGenotypeColumn);
  const int last = first ? StrToInt(layout.lastGenotypeColumn) : 0;
  // Two columns make a locus: columns 5 to 10 give (10 - 5 + 1) / 2 = 3 loci, and the division
  // drops an unpaired last column.
  const int loci = first && last >= first ? (last - first + 1) / 2 : 0;
  const bool useMissing = layout.useMissingAlleleCode;
  const std::string missing = Trim(layout.missingAlleleCode);

  std::string header = "id";
  if (pedigree) header += ",dam,sire";
  if (age) header += ",age";
  if (sex) header += ",sex";
  if (flag) header += ",flag";
  if (group) header += ",group";
  for (int l = 1; l <= loci; ++l) {
    // The locus names count only as a complete set; with any other number of them every locus is
    // called L1, L2 and so on.
    const std::string locus = Count(locusNames) == loci ? locusNames[static_cast<size_t>(l)] : "L" + IntToStr(l);
    header += "," + CsvField(locus + "_a") + "," + CsvField(locus + "_b");
  }
  StringArray lines{header};
  lines.reserve(static_cast<size_t>(n) + 1);
  for (int r = 1; r <= n; ++r) {
    std::string line = CsvField(name(r));
    if (pedigree)
      for (const int c : {pedigree, pedigree + 1}) {
        int32_t p = 0;
        // A parent cell holds a record number, the dam in the first pedigree column and the sire
        // in the next. Anything outside 1..n, such as 0, is written as an empty cell.
        const bool known = TryStrToInt(Trim(grid.Cell(c, r)), p) && p >= 1 && p <= n;
        line += "," + (known ? CsvField(name(p)) : std::string());
      }
    if (age) {
      int32_t a = -1;
      const std::string text = Trim(grid.Cell(age, r));
      // Only a negative integer stands for an unknown age: "-1" becomes empty, while text that is
      // not an integer is written as it stands.
      line += "," + (TryStrToInt(text, a) && a < 0 ? std::string() : CsvField(text));
    }
    for (const int c : {sex, flag, group})
      if (c) line += "," + CsvField(Trim(grid.Cell(c, r)));
    for (int c = first; c < first + 2 * loci; ++c) {
      const std::string allele = Trim(grid.Cell(c, r));
      // The missing code is compared as trimmed text, not as a number, so with code "0" a cell
      // "00" is still written out. With the box off, no allele is blanked.
      line += "," + (useMissing && allele == missing ? std::string() : CsvField(allele));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace tav

namespace tav {

void WritePanelExport(TextFileWriter& out, const TextGrid& grid, const DataLayout& layout,
                      const StringArray& originalIds, const GenotypeStore& panel) {
  DataLayout samples = layout;
  // A panel's genotype columns lie past the grid's last column and address the store, so
  // ExportDataLines must not look for them in the grid.
  samples.useGenotypes = false;
  const StringArray lines = ExportDataLines(grid, samples, originalIds, {});
  std::string line = lines[0];
  for (int32_t l = 1; l <= panel.Loci(); ++l) {
    const std::string& locus = panel.Locus(l).name;
    line += "," + CsvField(locus + "_a") + "," + CsvField(locus + "_b");
  }
  out.WriteLine(line);
  // Element 0 of lines is the header, which makes lines[i] the line of sample i; the smaller count
  // keeps both the store and the lines in range.
  const int32_t n = std::min<int32_t>(panel.Individuals(), Count(lines));
  for (int32_t i = 1; i <= n; ++i) {
    line = lines[static_cast<size_t>(i)];
    for (int32_t l = 1; l <= panel.Loci(); ++l) {
      const IntPair p = panel.Alleles(i, l);
      const std::vector<std::string>& labels = panel.Locus(l).alleles;
      for (const int32_t code : {p.first, p.second}) {
        // The comma is written before the code is tested, so an allele without a label leaves an
        // empty cell and later columns keep their places.
        line += ',';
        if (code >= 1 && code <= static_cast<int32_t>(labels.size()))
          line += CsvField(labels[static_cast<size_t>(code - 1)]);
      }
    }
    out.WriteLine(line);
  }
}

void WritePanelDataFile(TextFileWriter& out, const TextGrid& grid, const GenotypeStore& panel) {
  std::string line;
  // Grid row 0 holds the headers, so row i belongs to sample i, and the loop ends at whichever
  // runs out first, samples or rows.
  for (int32_t i = 1; i <= panel.Individuals() && i < grid.RowCount(); ++i) {
    line = DataGridLine(grid, i);
    for (int32_t l = 1; l <= panel.Loci(); ++l) {
      const IntPair p = panel.Alleles(i, l);
      for (const int32_t code : {p.first, p.second}) {
        line += ',';
        // One-digit codes are appended as a character, which spares a temporary string for each
        // allele. A code 0 is written as 0 here, where the CSV export leaves the cell empty.
        if (code <= 9) line += static_cast<char>('0' + code);
        else line += IntToStr(code);
      }
    }
    out.WriteLine(line);
  }
}

}  // namespace tav
