// Reading a file of any of the three formats into a source table, and the
// role overrides of the import options.
#include <algorithm>

#include "formats/source_lines.h"

namespace tav {

namespace {

using formats::SourceLine;

// Only the first line that is not blank is tested for the FRANz header, and that test comes before
// the Genepop one. Delimited is the fallback and has no test of its own.
ImportFormat DetectFormat(const std::vector<SourceLine>& lines) {
  for (const SourceLine& line : lines) {
    if (formats::TrimBlanks(line.text).empty()) continue;
    if (formats::LooksLikeFranzHeader(line.text)) return ImportFormat::Franz;
    break;
  }
  return formats::LooksLikeGenepop(lines) ? ImportFormat::Genepop : ImportFormat::Delimited;
}

// The column a role override names: its header (case-insensitive) or its number.
int OverrideColumn(const SourceTable& table, const std::string& column) {
  // Headers are tried before numbers, and the first match wins: if the fifth column is headed "2",
  // then "2" means the fifth column. Without such a header "2" is the second column, returned as
  // index 1.
  for (size_t c = 0; c < table.header.size(); ++c)
    if (formats::Lower(table.header[c]) == formats::Lower(column)) return static_cast<int>(c);
  int32_t number = 0;
  if (TryStrToInt(column, number) && number >= 1 && number <= static_cast<int>(table.header.size())) return number - 1;
  throw EInvalidInt("No column '" + column + "' in " + table.path + " (columns are named by their header or number)");
}

}  // namespace

SourceTable ReadSourceTable(const std::string& path, const ImportOptions& options) {
  StringArray warnings;
  const std::vector<SourceLine> lines = formats::ReadSourceLines(path, &warnings);
  const ImportFormat format = options.format == ImportFormat::Auto ? DetectFormat(lines) : options.format;
  SourceTable table;
  if (format == ImportFormat::Franz) table = formats::ReadFranz(path, lines);
  else if (format == ImportFormat::Genepop) table = formats::ReadGenepop(path, lines);
  else table = formats::ReadDelimited(path, lines, options.delimiter);
  // Overrides come after the reader because it fills in the detected roles, which these then
  // change. An unknown role or column throws, so no table is returned.
  for (const auto& [column, roleName] : options.roles) {
    const std::optional<ColumnRole> role = ParseColumnRole(roleName);
    if (!role) throw EInvalidInt("Unknown column role '" + roleName + "'");
    SetColumnRole(table, OverrideColumn(table, column), *role);
  }
  // The warnings arise before there is a table, and the assignment from the reader replaces the
  // whole table, so they are attached only here.
  table.warnings = std::move(warnings);
  return table;
}

}  // namespace tav
