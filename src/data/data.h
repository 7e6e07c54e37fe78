// The data window's tables: the grid model, the data table layout, data table
// files and column labels, and the packed genotype store of SNP panels. (Frequency table, synthetic frequencies and the
// genotype simulation live beside it in data/frequencies.h.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/arrays.h"
#include "core/packed_genotypes.h"

namespace tav {

// A rectangular table of texts addressed (column, row), both from 0. Row 0 is
// the header row, column 0 the label column. A cell outside the table reads as
// the empty text; writing outside it is ignored.
class TextGrid {
 public:
  // The largest tables a grid holds: beyond these, Resize refuses with
  // EInvalidInt instead of exhausting the machine's memory.
  static constexpr int kMaxColumns = 1 << 20;
  static constexpr long long kMaxCells = 200'000'000;

  TextGrid(int cols = 1, int rows = 1) { Resize(cols, rows); }
  // Throws the EInvalidInt of Resize when a table of this size cannot be held.
  static void CheckSize(long long cols, long long rows);
  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  // Keeps the texts of cells that stay inside; new cells are empty. Sizes < 1
  // become 1. Throws EInvalidInt, changing nothing, past kMaxColumns or kMaxCells.
  void Resize(int cols, int rows);
  void SetColCount(int cols) { Resize(cols, rows_); }
  void SetRowCount(int rows) { Resize(cols_, rows); }
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);
  // Empties every cell, fixed cells included; keeps the size.
  void Clear();
  // Replaces the cells of ROW from column 0 on (cells past the column count are dropped).
  void SetRow(int row, std::vector<std::string> cells);

 private:
  int cols_ = 0, rows_ = 0;
  // One vector per row, holding its cells from column 0 up to the last written
  // one; cells past a row's end read as empty. Rows are moved, never copied.
  std::vector<std::vector<std::string>> rowCells_;
};

// The layout and codes of the data table (the "File Layout" and "Codes" boxes
// and the two counts). Texts are kept as typed; consumers convert them.
struct DataLayout {
  bool useId = false;
  std::string idColumn = "0";
  bool usePedigree = false;
  std::string pedigreeColumn = "0";
  bool useAge = false;
  std::string ageColumn = "0";
  bool useSex = false;
  std::string sexColumn = "0";
  bool useGenotypes = false;
  std::string firstGenotypeColumn = "0";
  std::string lastGenotypeColumn = "0";
  bool useOutputFlag = false;
  std::string outputFlagColumn = "0";
  bool useGroup = false;
  std::string groupColumn = "0";
  std::string maleCode = "m";
  std::string femaleCode = "f";
  std::string unknownSexCode = "u";
  std::string missingAgeCode = "999";
  std::string includeCode = "1";
  std::string missingAlleleCode = "0";
  bool useMissingAlleleCode = false;
  std::string recordCount = "0";         // read-only, written by loading
  std::string columnCount = "0";         // read-only
  std::string dataFileName;              // Edit5, read-only
  std::string secondParentColumn = "0";  // Edit7, read-only
};

// The "Simulate Genetic Data" box of the "Data Table" tab.
struct SimulationSettings {
  bool simulateErrors = false;                // CheckBox9
  std::string simulatedDropoutRate = "0.01";  // Edit6
  std::string simulatedMiscallRate = "0.01";  // Edit22
  std::string simulatedMissingRate = "0.0";   // Edit23
};

// The "Allele Frequency Table" tab: layout choice, counts and the synthetic box.
enum class FrequencyTableFormat { None, LabelsBelow, LabelsAbove, NoLabels };
enum class SyntheticDistribution { Uniform, Zipf };
struct FrequencyLayout {
  FrequencyTableFormat format = FrequencyTableFormat::None;                      // RadioGroup2, no item at start
  std::string recordCount = "0";                                                 // Edit24, read-only
  std::string columnCount = "0";                                                 // Edit25, read-only
  std::string fileName;                                                          // Edit21, read-only
  std::string syntheticLoci = "10";                                              // Edit1
  std::string syntheticAlleles = "8";                                            // Edit2
  SyntheticDistribution syntheticDistribution = SyntheticDistribution::Uniform;  // RadioGroup1
};

// Token characters of the data table file: digits, letters and "-_;:\.".
bool IsDataTokenChar(unsigned char c);
// Token characters of the allele frequency file: as above without the hyphen.
bool IsFrequencyTokenChar(unsigned char c);
// The maximal runs of token characters of one line.
std::vector<std::string> TokenizeLine(std::string_view line, bool (*isToken)(unsigned char));

// Fills an emptied grid from the lines of a data table file: record r is the
// r-th non-empty line, token k of it is cell (k, r); row count N + 1, column
// count T + 1 (T the token count of the last record); label column 1..N.
// Returns N and T.
// Adds cells to the running count of a table being read; throws
// ELimitExceeded past kMaxReadCells, before the table is built.
void CountReadCells(long long& total, size_t cells);
struct DataTableCounts {
  int records = 0;
  int columns = 0;
};
DataTableCounts FillDataTable(TextGrid& grid, const std::vector<std::string>& lines);

// Writes " ID", " P1"/" P2", " Age", " Sex", " Flag", " L<k>a"/" L<k>b" into the
// header row from the ticked layout fields. Sets layout.secondParentColumn.
// Throws EConvertError for a ticked column field that is not an integer; labels
// written by earlier steps stay.
void RelabelDataColumns(TextGrid& grid, DataLayout& layout);

// One line of the saved data table: cells 1.. of ROW joined by ",", ending
// before the first empty or all-blank cell.
std::string DataGridLine(const TextGrid& grid, int row);

}  // namespace tav

namespace tav {

// ---- the packed genotype store of SNP panels ---------------------------------

// One locus of a panel: its name, where it lies, and its allele labels in the
// order of the allele codes (labels[0] is allele 1: the reference allele of a
// VCF, A2 of PLINK).
struct PanelLocus {
  std::string name;
  std::string chromosome;  // empty when the file gives none
  int64_t position = 0;    // 0 when unknown
  std::vector<std::string> alleles;
};

// The genotypes of a panel: two-allele loci 2 bits a genotype in a
// PackedGenotypes (code = copies of allele 2), loci of more alleles as allele
// rows of their own (those few loci read as missing in the packed matrix).
// Allele codes are 1..K by the locus' labels, 0 missing. The data table of
// such data holds only its other columns; the genotype columns of its layout
// address this store.
class GenotypeStore {
 public:
  GenotypeStore() = default;
  // individuals x loci, every genotype missing. Throws EInvalidInt naming the
  // size when the packed matrix does not fit in the memory this process may take.
  GenotypeStore(int32_t individuals, std::vector<PanelLocus> loci);

  int32_t Individuals() const { return packed_.Individuals(); }
  int32_t Loci() const { return static_cast<int32_t>(loci_.size()); }
  const PanelLocus& Locus(int32_t l) const { return loci_[static_cast<size_t>(l - 1)]; }
  bool IsMultiAllelic(int32_t l) const { return multiRow_[static_cast<size_t>(l - 1)] >= 0; }
  bool HasMultiAllelic() const { return !multiRows_.empty(); }
  const PackedGenotypes& Packed() const { return packed_; }
  PackedGenotypes& Packed() { return packed_; }

  // The two allele codes of individual i at locus l, the smaller first; {0, 0} missing.
  IntPair Alleles(int32_t i, int32_t l) const;
  // A genotype of a two-allele locus by its packed code.
  void SetCode(int32_t i, int32_t l, uint8_t code) { packed_.Set(i, l, code); }
  // A genotype of a locus of more alleles by its codes (0 missing).
  void SetAlleles(int32_t i, int32_t l, int32_t a, int32_t b);
  // Marks locus l as one of more than two alleles (before SetAlleles); its
  // genotypes start missing.
  void MakeMultiAllelic(int32_t l);
  // The allele pair as the data window shows it ("A/G"), empty when missing.
  std::string GenotypeText(int32_t i, int32_t l) const;
  // Bytes held by the genotypes.
  int64_t Bytes() const;

 private:
  std::vector<PanelLocus> loci_;
  PackedGenotypes packed_;
  std::vector<int32_t> multiRow_;                // per locus: its row in multiRows_, -1 for two alleles
  std::vector<std::vector<int32_t>> multiRows_;  // 2n codes a locus, individual i at 2(i-1), 2(i-1)+1
};

// The samples and loci of PANEL whose flags (1..n, 1..L) are set, in order.
GenotypeStore SelectPanel(const GenotypeStore& panel, const BooleanArray& keepIndividual,
                          const BooleanArray& keepLocus);
// Throws EInvalidInt when BYTES more would exceed the memory this process may
// still take; WHAT names the data ("the genotypes of 5000 samples at 30000 loci").
void CheckPanelMemory(int64_t bytes, const std::string& what);

// The allele codes of a panel genotype as the data table file writes them:
// the codes as integers, the smaller first, 0 for a missing allele.
std::string PanelCellText(int32_t code);

}  // namespace tav
