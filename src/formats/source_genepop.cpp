// Genepop: a title line, the locus names (one a line or comma-separated), then
// populations, each opened by a line "Pop", of lines "NAME , 120122 118118 ...":
// two alleles of two or three digits run together, 0000 or 000000 missing.
#include "formats/source_lines.h"

namespace tav::formats {

namespace {

// The first letter is tested before the line is split, which spares most lines the cost of Words.
// A line with a comma is an individual, even when its name starts with "Pop".
bool IsPopLine(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos || (text[start] != 'p' && text[start] != 'P')) return false;
  const StringArray w = Words(text);
  return !w.empty() && Lower(w[0]) == "pop" && text.find(',') == std::string::npos;
}

void AddLocusNames(SourceTable& table, const std::string& text) {
  std::string name;
  // The added comma ends the last name, so one branch stores them all. "Aat1, Ck2" gives two
  // names, and empty pieces, as after a trailing comma, are dropped.
  for (const char c : text + ",") {
    if (c != ',') {
      name += c;
      continue;
    }
    if (!TrimBlanks(name).empty()) table.locusNames.push_back(TrimBlanks(name));
    name.clear();
  }
}

}  // namespace

// Only the first "Pop" line after the title decides: the line directly below it must hold a comma,
// as an individual's line does.
bool LooksLikeGenepop(const std::vector<SourceLine>& lines) {
  for (size_t i = 1; i < lines.size(); ++i)
    if (IsPopLine(lines[i].text)) return i + 1 < lines.size() && lines[i + 1].text.find(',') != std::string::npos;
  return false;
}

SourceTable ReadGenepop(const std::string& path, const std::vector<SourceLine>& lines) {
  SourceTable table;
  table.path = path;
  table.format = ImportFormat::Genepop;
  table.header = {"individual", "population"};
  table.roles = {ColumnRole::Id, ColumnRole::Group};
  size_t i = 1;  // line 1 is the title
  // Stops on the first "Pop" line without passing it, so the loop below meets it and counts
  // population 1. Without such a line all the text goes into the names and the check for empty
  // rows fails.
  for (; i < lines.size() && !IsPopLine(lines[i].text); ++i) AddLocusNames(table, lines[i].text);
  if (table.locusNames.empty()) throw EInvalidInt("File " + path + ": no locus names before the first \"Pop\" line");
  for (const std::string& name : table.locusNames) {
    // Two columns per locus, in the order in which the row loop pushes the two alleles. Header and
    // roles must grow together.
    table.header.insert(table.header.end(), {name + "_a", name + "_b"});
    table.roles.insert(table.roles.end(), {ColumnRole::Allele, ColumnRole::Allele});
  }
  const size_t loci = table.locusNames.size();
  int population = 0;
  long long cells = 0;
  for (; i < lines.size(); ++i) {
    const SourceLine& line = lines[i];
    if (TrimBlanks(line.text).empty()) continue;
    // Populations are numbered from 1 in file order; other words on the "Pop" line are not kept.
    if (IsPopLine(line.text)) {
      ++population;
      continue;
    }
    const size_t comma = line.text.find(',');
    if (comma == std::string::npos) FailAtLine(path, line.number, "no comma after the individual's name");
    // Only the first comma separates the name, so a later one stays in a genotype and fails the
    // digit test.
    const StringArray genotypes = Words(std::string_view(line.text).substr(comma + 1));
    if (genotypes.size() != loci)
      FailAtLine(path, line.number,
                 IntToStr(static_cast<long long>(genotypes.size())) + " genotypes where the file names " +
                     IntToStr(static_cast<long long>(loci)) + " loci");
    StringArray row{TrimBlanks(line.text.substr(0, comma)), IntToStr(population)};
    for (size_t l = 0; l < loci; ++l) {
      const std::string& g = genotypes[l];
      // Digits alone and a length of 4 or 6 make the split even and let StrToInt below take both
      // halves.
      const bool digits = g.find_first_not_of("0123456789") == std::string::npos;
      if (!digits || (g.size() != 4 && g.size() != 6))
        FailAtCell(path, line.number, static_cast<int>(l) + 1, table.locusNames[l],
                   "'" + g + "' is not two alleles of two or three digits run together");
      // "120122" is cut at 3 into 120 and 122, and "0102" at 2 into 1 and 2, as the conversion
      // drops leading zeros. "000000" becomes two "0" cells, which IsMissingCode counts as
      // missing.
      const size_t half = g.size() / 2;
      row.push_back(IntToStr(StrToInt(g.substr(0, half))));
      row.push_back(IntToStr(StrToInt(g.substr(half))));
    }
    CountCells(path, line.number, row.size(), cells);
    table.rows.push_back(std::move(row));
    table.lines.push_back(line.number);
  }
  if (table.rows.empty()) throw EInvalidInt("File " + path + ": no individual after the \"Pop\" lines");
  return table;
}

}  // namespace tav::formats
