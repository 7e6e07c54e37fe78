// The files users have, in and out: delimited text with a header row, FRANz
// input and Genepop files read into a source table whose columns carry roles,
// converted into the data table's own form; the table written back as CSV;
// the checks that name what would make a job run on wrong data.
// Nothing here touches the application state: the state commands apply the
// results. Every reader throws EInvalidInt with a message naming the file,
// line and column, and leaves nothing half done.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/arrays.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "data/data.h"
#include "inputs/inputs.h"

namespace tav {

// ---- column roles -------------------------------------------------------------
// Allele: one allele of a locus (two columns a locus); Genotype: both alleles in
// one column ("120/122"). Parent1 is the dam (mother), Parent2 the sire.
enum class ColumnRole { Ignore, Id, Parent1, Parent2, BirthYear, Age, Sex, Group, Flag, Allele, Genotype };

// The role's name as the batch runner and the preview dialog write it.
const char* ColumnRoleName(ColumnRole role);
// Every role in the order of the enumeration.
const std::vector<ColumnRole>& AllColumnRoles();
// A role from its name or one of the header names that detect it
// (case-insensitive); nullopt when it names none.
std::optional<ColumnRole> ParseColumnRole(const std::string& name);
// The role a header name detects: the table of names (id/individual/sample,
// dam/mother/mum, sire/father/dad, parent1/parent2, birth/birthyear/born/year
// of birth, age, sex/gender, group/cohort/population/site, flag/output,
// death/comment/notes ignored); everything else is Allele.
ColumnRole DetectColumnRole(const std::string& header);
// The table of names DetectColumnRole uses: role and the names, for the help texts.
std::vector<std::pair<ColumnRole, std::vector<std::string>>> ColumnRoleTable();

// ---- import -------------------------------------------------------------------
// Vcf: VCF or BCF (read through htslib); Plink: PLINK 1 .bed/.bim/.fam or
// .ped/.map; Raw: PLINK .raw, or a 0/1/2 matrix with an ID column.
enum class ImportFormat { Auto, Delimited, Franz, Genepop, Vcf, Plink, Raw, Store };

// The one table of format names: each format's name in scripts (--format)
// and the name a table read in it shows (a delimited table adds its
// delimiter). Auto is only chosen, never read.
struct ImportFormatName {
  ImportFormat format;
  const char* key;    // "delimited"
  const char* shown;  // "delimited text"
};
const std::vector<ImportFormatName>& ImportFormatNames();
// The format of a script name; nullopt for another name.
std::optional<ImportFormat> ParseImportFormat(std::string_view key);

struct ImportOptions {
  ImportFormat format = ImportFormat::Auto;
  char delimiter = 0;  // 0: detect; ',', ';', '\t', or ' ' for runs of blanks
  // Role overrides: a column named by its header or its number (1 = first).
  std::vector<std::pair<std::string, std::string>> roles;
  std::optional<int> referenceYear;  // ages = referenceYear - birth year; default the latest birth year
  StringArray missingCodes;          // missing allele codes besides NA, ?, empty, 0, -9
  std::string samples;               // a panel's sample sheet (--samples), joined by ID; empty for none
  int threads = 1;                   // a panel's decompression threads
  struct SnpFilter {
    std::optional<double> minCallRate;  // SNPs, then samples, typed in less than this share are excluded
    std::optional<double> minMaf;       // two-allele loci of a lower minor allele frequency are excluded
    bool excludeDuplicates = false;     // the later sample of each duplicate pair is excluded
    bool Any() const { return minCallRate || minMaf || excludeDuplicates; }
  } snp;
};

// "comma", "semicolon", "tab", "blanks" (and back); nullopt for another name.
std::string DelimiterName(char delimiter);
std::optional<char> ParseDelimiter(const std::string& name);

// The file read into named columns, each with its role.
struct SourceTable {
  std::string path;
  ImportFormat format = ImportFormat::Delimited;
  char delimiter = ',';  // delimited text only
  StringArray header;    // column names, index 0 = first column
  std::vector<StringArray> rows;
  std::vector<int> lines;  // the file's line number of each row
  std::vector<ColumnRole> roles;
  char alleleSeparator = 0;  // FRANz: the separator of one-column genotypes; 0 any of / - |
  StringArray locusNames;    // FRANz and Genepop: the loci's names
  StringArray warnings;      // what the reader mended (a byte order mark inside the file), for the front end

  std::string FormatName() const;  // "delimited text (comma)", "FRANz input", "Genepop"
};

// Reads PATH by the detected (or chosen) format, detects the roles and applies
// the overrides of OPTIONS. Throws EInOutError for a file that cannot be read
// and EInvalidInt naming the line and column of the first malformed place.
SourceTable ReadSourceTable(const std::string& path, const ImportOptions& options);
// Sets the role of one column (0-based) and checks nothing else.
void SetColumnRole(SourceTable& table, int column, ColumnRole role);

// The data table in its designed form, as an import makes it.
struct ImportedData {
  TextGrid grid;
  DataLayout layout;        // every column field, box and code of the data window
  StringArray memoLines;    // the first line names the file, one line per conversion
  StringArray originalIds;  // 1..n: the IDs as the file wrote them; element 0 unused
  StringArray locusNames;   // 1..L
  // A panel's genotypes (null for text data): the grid then holds the other
  // columns only, and the layout's genotype columns, past the grid's last
  // column, address the store.
  std::shared_ptr<const GenotypeStore> panel;
};

// Converts the columns by their roles: IDs, parents by name, birth years into
// ages, sex codes, missing allele codes and non-integer allele labels. Throws
// EInvalidInt naming the line and column of a value that does not convert, a
// role given twice, an allele column without its partner, or a file without
// genotype columns.
// The table's cells are moved into the result (pass it with std::move when it
// is not needed afterwards).
ImportedData ConvertSourceTable(SourceTable table, const ImportOptions& options);

// ---- SNP panels -------------------------------------------------------------------
// The format of PATH: the chosen one, else by its name (.vcf, .vcf.gz, .bcf:
// Vcf; .bed, .ped: Plink; .raw: Raw), else Auto.
ImportFormat PanelFormatOf(const std::string& path, const ImportOptions& options);
bool IsPanelFormat(ImportFormat format);

// Reads a panel (VCF/BCF, PLINK .bed/.bim/.fam, .ped/.map, .raw, or the 0/1/2
// matrix) into a store, joins the sample sheet of OPTIONS by ID, and converts
// the sample columns as ConvertSourceTable does (memo lines alike, then one
// line of the join). Throws EInvalidInt naming the file and record of the
// first problem; nothing is returned half read.
ImportedData ImportPanel(const std::string& path, const ImportOptions& options);

// ---- export -------------------------------------------------------------------
// The data table as CSV lines (header first) by its layout: ID, parents, age,
// sex, flag, group, genotype columns; IDs and parents by ORIGINALIDS when it is
// filled (element r the name of record r); empty cells for an unknown parent,
// age or a missing allele.
StringArray ExportDataLines(const TextGrid& grid, const DataLayout& layout, const StringArray& originalIds,
                            const StringArray& locusNames);
// The same for a panel, written line by line to OUT: the sample columns as
// above, then two columns a locus holding the allele labels.
void WritePanelExport(TextFileWriter& out, const TextGrid& grid, const DataLayout& layout,
                      const StringArray& originalIds, const GenotypeStore& panel);
// The data table file of a panel, line by line: each row's cells as
// DataGridLine writes them, then the allele codes of every locus.
void WritePanelDataFile(TextFileWriter& out, const TextGrid& grid, const GenotypeStore& panel);
// The packed genotypes of a two-allele panel with its sample IDs (ids, one a
// sample) and locus table as a genotype store file (layout in
// docs/scaling.md), which import-data opens memory-mapped. Throws EInvalidInt
// for a panel with loci of more alleles, EInOutError naming the file.
void WriteGenotypeStoreFile(const std::string& path, const StringArray& ids, const GenotypeStore& store);

// ---- a known pedigree -----------------------------------------------------------
// One row of a known pedigree file: the cells of its ID, dam and sire columns
// (missing codes as empty) and the file's line.
struct PedigreeFileRow {
  std::string id, dam, sire;
  int line = 0;
};
// Reads delimited text with a header whose ID, dam and sire columns are found
// by their names as an import finds them. Throws EInvalidInt naming the file
// (and line) when a column is missing or a row has no ID.
std::vector<PedigreeFileRow> ReadPedigreeFile(const std::string& path);

// ---- checks before a job --------------------------------------------------------
// Every problem found, one text each naming its record, column or locus. The
// frequency table is checked when FREQUENCIES is given (the job reads it).
StringArray CheckData(const TextGrid& data, const DataLayout& layout, const TextGrid* frequencies,
                      const FrequencyLayout* frequencyLayout, const StringArray& originalIds);
// The job's settings the pedigree checks read, as the windows hold them.
struct PedigreeCheckSettings {
  bool useSexData = false;  // "Use available sex data"
  std::string ageDifferenceMin = "1", ageDifferenceMax = "1";
};
// The reference pedigree and the age window against the data: a dam recorded
// as male or a sire as female (with the sex rule on), cycles of parent links,
// and an age window admitting fewer than a tenth of the offspring-parent pairs
// the ages allow, with the window the data suggest. Changes nothing.
StringArray CheckPedigreeAndAges(const TextGrid& data, const DataLayout& layout, const PedigreeCheckSettings& settings);

// ---- frequency table from estimates ----------------------------------------------
// Writes the frequencies and labels of loci 1..L into the emptied grid in the
// layout's format (LabelsBelow when none or NoLabels is selected, which is then
// selected), sets the counts and relabels the grid.
void WriteEstimatedFrequencies(TextGrid& grid, FrequencyLayout& layout, const frequency_list& freq,
                               const IntegerArrayList& labels);

// ---- two-allele panels: checks and import filters ---------------------------------
// Check Data's thresholds for SNP data.
inline constexpr double kSnpMinCallRate = 0.9;
inline constexpr double kSnpMinMaf = 0.01;
inline constexpr double kLocusFlagLevelSnp = 0.05;     // Hardy-Weinberg outliers: p below this / SNPs
inline constexpr double kDuplicateDiscordance = 0.05;  // duplicates: at most this share of typed SNPs differ
inline constexpr int kDuplicateMinSnps = 20;           // duplicates: typed in both at this many SNPs at least
inline constexpr int kSnpPanelLoci = 20;  // Check Data checks as SNPs two-allele data of this many loci or more

// True when there is a locus and none has more than two alleles (counts 1..L).
bool IsTwoAlleleData(const std::vector<LocusGenotypeCounts>& counts);
// Two-allele genotypes packed (the packed matrix itself when they are packed):
// the code counts the copies of the locus's second label.
PackedGenotypes PackTwoAlleleGenotypes(const dna_type& genotypes, const std::vector<LocusGenotypeCounts>& counts,
                                       int32_t missingAlleleCode);
// Two samples whose genotypes differ at no more than kDuplicateDiscordance of
// the SNPs typed in both, typed in both at half the SNPs or more and at
// kDuplicateMinSnps at least: first <
// second, ordered by first then second. Every pair is screened on up to 256
// SNPs by popcount over sample-major bit planes; pairs within a quarter
// differing there are compared over every SNP.
struct DuplicatePair {
  int32_t first = 0, second = 0;
  int32_t typedInBoth = 0, differing = 0;
};
std::vector<DuplicatePair> FindDuplicateSamples(const PackedGenotypes& packed,
                                                const std::vector<LocusGenotypeCounts>& counts, int threads);
// The SNP checks of Check Data, nothing unless the data have two alleles or
// fewer at every locus of kSnpPanelLoci or more: SNPs and samples of a call rate below kSnpMinCallRate,
// SNPs of a minor allele frequency above 0 and below kSnpMinMaf, Hardy-Weinberg
// outliers (exact test below kLocusFlagLevelSnp / SNPs), duplicate samples;
// one text each naming the first places. Samples by names (1..n), loci by
// locusNames (1..L) or their numbers.
// Without `duplicates` the duplicate search (over every pair of samples) is
// left out.
StringArray CheckSnpData(const dna_type& genotypes, int32_t missingAlleleCode, const StringArray& names,
                         const StringArray& locusNames, int threads, bool duplicates = true);

// What the import filters keep: flags 1..n and 1..L, for each excluded
// duplicate the record of its kept twin, and one memo line per filter asked.
struct SnpSelection {
  BooleanArray keepLocus, keepIndividual;
  IntegerArray twinOf;  // 0 unless the record was excluded as a duplicate
  StringArray memoLines;
};
// The filters over genotypes of any form (the store's path calls it too):
// minimum call rate over SNPs, then over samples (over the SNPs kept);
// minimum minor allele frequency over the two-allele loci; duplicates.
SnpSelection SelectSnps(const dna_type& genotypes, int32_t missingAlleleCode, const ImportOptions::SnpFilter& filter,
                        int threads);
// The imported table without the excluded loci and records: records
// renumbered, parents naming an excluded record set to 0 (to the kept twin
// for an excluded duplicate), record-number IDs renumbered, original IDs
// and locus names kept for what remains.
void ApplySnpSelection(ImportedData& data, const SnpSelection& selection);

}  // namespace tav
