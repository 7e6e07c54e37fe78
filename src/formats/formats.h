// The files users have, in and out: delimited text with a header row, FRANz
// input and Genepop files read into a source table whose columns carry roles,
// converted into the data table's own form; the table written back as CSV;
// the checks that name what would make a job run on wrong data.
// Nothing here touches the application state: the state commands apply the
// results. Every reader throws EInvalidInt with a message naming the file,
// line and column, and leaves nothing half done.
#pragma once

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
enum class ImportFormat { Auto, Delimited, Franz, Genepop };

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
};

// Converts the columns by their roles: IDs, parents by name, birth years into
// ages, sex codes, missing allele codes and non-integer allele labels. Throws
// EInvalidInt naming the line and column of a value that does not convert, a
// role given twice, an allele column without its partner, or a file without
// genotype columns.
// The table's cells are moved into the result (pass it with std::move when it
// is not needed afterwards).
ImportedData ConvertSourceTable(SourceTable table, const ImportOptions& options);

// ---- export -------------------------------------------------------------------
// The data table as CSV lines (header first) by its layout: ID, parents, age,
// sex, flag, group, genotype columns; IDs and parents by ORIGINALIDS when it is
// filled (element r the name of record r); empty cells for an unknown parent,
// age or a missing allele.
StringArray ExportDataLines(const TextGrid& grid, const DataLayout& layout, const StringArray& originalIds,
                            const StringArray& locusNames);

// ---- checks before a job --------------------------------------------------------
// Every problem found, one text each naming its record, column or locus. The
// frequency table is checked when FREQUENCIES is given (the job reads it).
StringArray CheckData(const TextGrid& data, const DataLayout& layout, const TextGrid* frequencies,
                      const FrequencyLayout* frequencyLayout, const StringArray& originalIds);

// ---- frequency table from estimates ----------------------------------------------
// Writes the frequencies and labels of loci 1..L into the emptied grid in the
// layout's format (LabelsBelow when none or NoLabels is selected, which is then
// selected), sets the counts and relabels the grid.
void WriteEstimatedFrequencies(TextGrid& grid, FrequencyLayout& layout, const frequency_list& freq,
                               const IntegerArrayList& labels);

}  // namespace tav
