// A known pedigree read as a delimited table with a header: the columns whose
// names detect the ID, dam and sire roles (as an import detects them).
#include "formats/formats.h"
#include "formats/source_lines.h"

namespace tav {

// Column roles are settled once from the header, then each row is copied out with its source line.
// An empty dam or sire is accepted as an unknown parent, but an empty ID is an error.
std::vector<PedigreeFileRow> ReadPedigreeFile(const std::string& path) {
  ImportOptions options;
  options.format = ImportFormat::Delimited;
  const SourceTable table = ReadSourceTable(path, options);
  int id = -1, dam = -1, sire = -1;
  for (int c = 0; c < static_cast<int>(table.roles.size()); ++c) {
    int* slot = table.roles[c] == ColumnRole::Id        ? &id
                : table.roles[c] == ColumnRole::Parent1 ? &dam
                : table.roles[c] == ColumnRole::Parent2 ? &sire
                                                        : nullptr;
    // The first column of a role wins: if columns 1 and 3 both have the dam role, dam stays 1.
    if (slot && *slot < 0) *slot = c;
  }
  if (id < 0 || dam < 0 || sire < 0)
    throw EInvalidInt("File " + path + ": a known pedigree needs ID, dam and sire columns (headers such as id, " +
                      "dam or mother, sire or father)");
  std::vector<PedigreeFileRow> rows;
  rows.reserve(table.rows.size());
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const StringArray& cells = table.rows[r];
    auto cell = [&cells](int c) {
      // A row shorter than the header reads as empty here instead of indexing past its cells.
      const std::string text = c < static_cast<int>(cells.size()) ? Trim(cells[static_cast<size_t>(c)]) : "";
      // Missing codes become empty strings, so the ID test below also catches an ID given as a
      // missing code.
      return formats::IsMissingCode(text, {}) ? std::string() : text;
    };
    PedigreeFileRow row{cell(id), cell(dam), cell(sire), table.lines[r]};
    if (row.id.empty()) formats::FailAtLine(path, row.line, "the ID is missing");
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tav
