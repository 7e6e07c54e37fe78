// The table of header names that detect each column role, and the detection of
// one-column genotypes from the cells.
#include <algorithm>

#include "formats/source_lines.h"

namespace tav {

namespace {

// Translates header names, role names, delimiters and import formats between text and values, and
// assigns a role to each column of a table. One static role table serves the lookups in both
// directions; names are normalised before they are compared with it, so its entries must be stored
// normalised too. DetectRoles goes by the header first and looks at the cells only when the header
// leaves a column as Allele.
struct RoleEntry {
  ColumnRole role;
  const char* name;
  std::vector<std::string> headers;  // normalised: lower case, no blanks, _ . -
};

// Lookups take the first entry that matches, so a header listed under two roles would go to the
// earlier one. The entries follow the enumeration, and AllColumnRoles relies on that for its
// promised order. Allele and Genotype list no headers: detection reaches Allele as the fallback
// and Genotype through the cells.
const std::vector<RoleEntry>& RoleEntries() {
  static const std::vector<RoleEntry> entries = {
      {ColumnRole::Ignore, "ignore", {"death", "deathyear", "died", "comment", "comments", "note", "notes", "remark"}},
      {ColumnRole::Id,
       "id",
       {"id", "individual", "individualid", "ind", "indiv", "sample", "sampleid", "animal", "name"}},
      {ColumnRole::Parent1, "dam", {"dam", "mother", "mum", "mom", "parent1", "p1", "damid", "motherid"}},
      {ColumnRole::Parent2, "sire", {"sire", "father", "dad", "parent2", "p2", "sireid", "fatherid"}},
      {ColumnRole::BirthYear, "birthyear", {"birth", "birthyear", "born", "yearofbirth", "yob"}},
      {ColumnRole::Age, "age", {"age"}},
      {ColumnRole::Sex, "sex", {"sex", "gender"}},
      {ColumnRole::Group, "group", {"group", "cohort", "population", "pop", "site", "location"}},
      {ColumnRole::Flag, "flag", {"flag", "output", "include"}},
      {ColumnRole::Allele, "allele", {}},
      {ColumnRole::Genotype, "genotype", {}},
  };
  return entries;
}

// Makes spellings of one name equal: "Year of Birth" and "year_of_birth" both become
// "yearofbirth". Other characters stay, so "id#" does not match "id".
std::string Normalised(const std::string& header) {
  std::string out;
  for (char c : formats::Lower(header))
    if (c != ' ' && c != '_' && c != '.' && c != '-' && c != '\t') out += c;
  return out;
}

// Two alleles joined by one separator, e.g. 120/122, ?/306, A|C, 120-122.
bool LooksLikeGenotype(const std::string& cell) {
  for (const char sep : {'/', '|', '-'}) {
    const size_t at = cell.find(sep);
    // A separator at either end joins nothing, so "-9" and "120/" are not genotypes. One that
    // occurs twice is passed over for the next kind: "1/2/3" fails, while "a-b-c/d" is accepted by
    // its slash.
    if (at == std::string::npos || at == 0 || at + 1 == cell.size()) continue;
    if (cell.find(sep, at + 1) == std::string::npos) return true;
  }
  return false;
}

}  // namespace

const char* ColumnRoleName(ColumnRole role) {
  for (const RoleEntry& e : RoleEntries())
    if (e.role == role) return e.name;
  return "ignore";
}

const std::vector<ColumnRole>& AllColumnRoles() {
  static const std::vector<ColumnRole> roles = [] {
    std::vector<ColumnRole> all;
    for (const RoleEntry& e : RoleEntries()) all.push_back(e.role);
    return all;
  }();
  return roles;
}

// Accepts the role's own name besides its headers; without that "allele", "genotype" and "ignore"
// could not be chosen, since no header list holds them.
std::optional<ColumnRole> ParseColumnRole(const std::string& name) {
  const std::string key = Normalised(name);
  for (const RoleEntry& e : RoleEntries())
    if (key == e.name || std::find(e.headers.begin(), e.headers.end(), key) != e.headers.end()) return e.role;
  return std::nullopt;
}

// Compares only the header lists, not the role names: a column headed "genotype" or "ignore" comes
// back as Allele, and DetectRoles then lets its cells decide.
ColumnRole DetectColumnRole(const std::string& header) {
  const std::string key = Normalised(header);
  for (const RoleEntry& e : RoleEntries())
    if (std::find(e.headers.begin(), e.headers.end(), key) != e.headers.end()) return e.role;
  return ColumnRole::Allele;
}

std::vector<std::pair<ColumnRole, std::vector<std::string>>> ColumnRoleTable() {
  std::vector<std::pair<ColumnRole, std::vector<std::string>>> table;
  for (const RoleEntry& e : RoleEntries()) table.emplace_back(e.role, e.headers);
  return table;
}

std::string DelimiterName(char delimiter) {
  switch (delimiter) {
    case ',': return "comma";
    case ';': return "semicolon";
    case '\t': return "tab";
    case ' ': return "blanks";
    default: return std::string(1, delimiter);
  }
}

std::optional<char> ParseDelimiter(const std::string& name) {
  const std::string key = formats::Lower(name);
  if (key == "comma" || key == ",") return ',';
  if (key == "semicolon" || key == ";") return ';';
  // The second spelling is a backslash followed by the letter t, as typed on a command line; the
  // third is a real tab character.
  if (key == "tab" || key == "\\t" || key == "\t") return '\t';
  if (key == "blanks" || key == "blank" || key == "space" || key == " ") return ' ';
  // The result holds the character 0, which ImportOptions reads as "detect"; it differs from
  // nullopt, which means an unknown name.
  if (key == "auto") return '\0';
  return std::nullopt;
}

// ImportFormat::Store has no entry, so no script name selects it and FormatName gives an empty
// text for it.
const std::vector<ImportFormatName>& ImportFormatNames() {
  static const std::vector<ImportFormatName> names = {{ImportFormat::Auto, "auto", ""},
                                                      {ImportFormat::Delimited, "delimited", "delimited text"},
                                                      {ImportFormat::Franz, "franz", "FRANz input"},
                                                      {ImportFormat::Genepop, "genepop", "Genepop"},
                                                      {ImportFormat::Vcf, "vcf", "VCF"},
                                                      {ImportFormat::Plink, "plink", "PLINK"},
                                                      {ImportFormat::Raw, "raw", "0/1/2 matrix"}};
  return names;
}

// The comparison is exact, case included: "vcf" is found, "VCF" is not.
std::optional<ImportFormat> ParseImportFormat(std::string_view key) {
  for (const ImportFormatName& name : ImportFormatNames())
    if (key == name.key) return name.format;
  return std::nullopt;
}

std::string SourceTable::FormatName() const {
  // Auto has an empty shown text in the table, so a table still marked Auto is presented as
  // delimited text.
  const ImportFormat shown = format == ImportFormat::Auto ? ImportFormat::Delimited : format;
  for (const ImportFormatName& name : ImportFormatNames())
    if (name.format == shown)
      return shown == ImportFormat::Delimited ? std::string(name.shown) + " (" + DelimiterName(delimiter) + ")"
                                              : name.shown;
  return "";
}

void SetColumnRole(SourceTable& table, int column, ColumnRole role) {
  // A column outside the table is ignored without an error.
  if (column >= 0 && column < static_cast<int>(table.roles.size())) table.roles[static_cast<size_t>(column)] = role;
}

namespace formats {

std::vector<ColumnRole> DetectRoles(const StringArray& header, const std::vector<StringArray>& rows) {
  std::vector<ColumnRole> roles;
  for (size_t c = 0; c < header.size(); ++c) {
    // A column without a header is ignored whatever its cells hold; the cell test below runs only
    // for Allele.
    ColumnRole role = header[c].empty() ? ColumnRole::Ignore : DetectColumnRole(header[c]);
    if (role == ColumnRole::Allele) {
      // The first typed cells decide: most of them two alleles joined (the
      // others then fail with their place).
      int seen = 0, joined = 0;
      for (const StringArray& row : rows) {
        // Short rows and missing cells do not use up the sample of 20. Only the built-in missing
        // codes count here, as the user's extra codes are not passed in.
        if (c >= row.size() || IsMissingCode(row[c], {})) continue;
        ++seen;
        if (LooksLikeGenotype(row[c])) ++joined;
        if (seen == 20) break;
      }
      // A strict majority is needed: 11 joined cells of 20 make a Genotype column, 10 of 20 leave
      // it Allele, and so does a column with no typed cell.
      if (seen > 0 && 2 * joined > seen) role = ColumnRole::Genotype;
    }
    roles.push_back(role);
  }
  return roles;
}

}  // namespace formats

}  // namespace tav
