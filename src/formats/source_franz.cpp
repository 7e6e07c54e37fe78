// FRANz input: "LOCATIONS LOCI SEPARATOR TITLE", optionally one locus name a
// line, then per location "COUNT NAME" and COUNT individuals of a 10-character
// ID field, a count, birth year, death year, sex and one genotype per locus.
#include "formats/source_lines.h"

namespace tav::formats {

namespace {

constexpr size_t kIdWidth = 10;

// Holds a reference to the caller's lines, and Next returns pointers into them, so the vector must
// outlive the cursor and stay unchanged while ReadFranz reads.
struct Cursor {
  const std::vector<SourceLine>& lines;
  size_t i = 0;
  // The next line that is neither blank nor a # comment; nullptr at the end.
  const SourceLine* Next() {
    while (i < lines.size()) {
      const SourceLine& line = lines[i++];
      const std::string t = TrimBlanks(line.text);
      if (!t.empty() && t[0] != '#') return &line;
    }
    return nullptr;
  }
};

// Parses one count or fails naming its place. Zero, negative and non-numeric text are all refused,
// so callers can use the result as a loop bound. COLUMN is the position of the word in the line,
// from 1.
int PositiveCount(const std::string& path, int line, int column, const std::string& what, const std::string& text) {
  int32_t v = 0;
  if (!TryStrToInt(text, v) || v < 1) FailAtCell(path, line, column, what, "'" + text + "' is not a positive count");
  return v;
}

}  // namespace

bool LooksLikeFranzHeader(const std::string& text) {
  const StringArray w = Words(text);
  int32_t a, b;
  // The word count is tested first because the later terms index w. "3 12 / Title" passes; "3 12 5
  // 7" does not, since the third word must be a single character that is neither letter nor digit.
  return w.size() >= 3 && TryStrToInt(w[0], a) && TryStrToInt(w[1], b) && a > 0 && b > 0 && w[2].size() == 1 &&
         !std::isalnum(static_cast<unsigned char>(w[2][0]));
}

SourceTable ReadFranz(const std::string& path, const std::vector<SourceLine>& lines) {
  Cursor cursor{lines};
  const SourceLine* first = cursor.Next();
  if (!first || !LooksLikeFranzHeader(first->text))
    throw EInvalidInt("File " + path + ": the first line is not \"LOCATIONS LOCI SEPARATOR TITLE\"");
  const StringArray head = Words(first->text);
  const int locations = PositiveCount(path, first->number, 1, "locations", head[0]);
  const int loci = PositiveCount(path, first->number, 2, "loci", head[1]);
  // Checked before the loops below, which add a name and a header column for each locus the file
  // claims to have.
  if (loci > TextGrid::kMaxColumns / 2)
    FailAtCell(path, first->number, 2, "loci", IntToStr(loci) + " loci are more than a table holds");
  SourceTable table;
  table.path = path;
  table.format = ImportFormat::Franz;
  table.alleleSeparator = head[2][0];
  // The columns of the file's fields in their order, the location last.
  table.header = {"ID", "count", "birth", "death", "sex"};
  table.roles = {ColumnRole::Id, ColumnRole::Ignore, ColumnRole::BirthYear, ColumnRole::Ignore, ColumnRole::Sex};
  const SourceLine* line = cursor.Next();
  // Locus names: one word a line that is not a location's count.
  int32_t count = 0;
  // A lone word that is not a number starts the name list. A lone number is a location's count
  // without a name, so it leads to the generated names L1, L2 and so on.
  if (line && Words(line->text).size() == 1 && !TryStrToInt(Words(line->text)[0], count)) {
    for (int l = 1; l <= loci; ++l) {
      if (!line) throw EInvalidInt("File " + path + ": the file ends inside the locus names");
      table.locusNames.push_back(TrimBlanks(line->text));
      // Leaves line on the first location once the last name is taken, where the location loop
      // expects it.
      line = cursor.Next();
    }
  } else {
    for (int l = 1; l <= loci; ++l) table.locusNames.push_back("L" + IntToStr(l));
  }
  for (const std::string& name : table.locusNames) {
    table.header.push_back(name);
    table.roles.push_back(ColumnRole::Genotype);
  }
  table.header.push_back("location");
  table.roles.push_back(ColumnRole::Group);
  // Five leading columns, the loci and the location: 10 loci give 16. An individual's line holds
  // one field fewer, 15, because the location comes from the line above the group.
  const size_t width = 6 + static_cast<size_t>(loci);
  long long cells = 0;
  for (int location = 1; location <= locations; ++location) {
    if (!line)
      throw EInvalidInt("File " + path + ": the file ends before location " + IntToStr(location) + " of " +
                        IntToStr(locations));
    const StringArray w = Words(line->text);
    const int members = PositiveCount(path, line->number, 1, "individuals of the location", w.empty() ? "" : w[0]);
    // The trimmed text starts with the count, so cutting its length leaves the name with its inner
    // blanks: "12 North Bay" gives "North Bay". A location without a name gets its number.
    std::string name = TrimBlanks(line->text).substr(w[0].size());
    name = TrimBlanks(name);
    if (name.empty()) name = IntToStr(location);
    for (int k = 0; k < members; ++k) {
      line = cursor.Next();
      if (!line)
        throw EInvalidInt("File " + path + ": the file ends after " + IntToStr(k) + " of the " + IntToStr(members) +
                          " individuals of location " + name);
      const std::string& t = line->text;
      // The ID is cut by position from the untrimmed line, so it may hold blanks. "Fish 1", four
      // blanks and "1 2001 ? F 120/122" give the ID "Fish 1" and five more fields, six in all for
      // one locus.
      StringArray fields{TrimBlanks(t.substr(0, std::min(kIdWidth, t.size())))};
      for (std::string& f : Words(t.size() > kIdWidth ? std::string_view(t).substr(kIdWidth) : std::string_view()))
        fields.push_back(std::move(f));
      if (fields.size() != width - 1)
        FailAtLine(path, line->number,
                   IntToStr(static_cast<long long>(fields.size())) + " fields where an individual has " +
                       IntToStr(static_cast<long long>(width - 1)) +
                       " (a 10-character ID, count, birth, death, sex and " + IntToStr(loci) + " genotypes)");
      fields.push_back(name);
      CountCells(path, line->number, fields.size(), cells);
      table.rows.push_back(std::move(fields));
      table.lines.push_back(line->number);
    }
    // Moves to the next location's line. After the last location it must be null, or the check
    // below refuses the leftover line.
    line = cursor.Next();
  }
  if (line) FailAtLine(path, line->number, "a line after the last of the " + IntToStr(locations) + " locations");
  return table;
}

}  // namespace tav::formats
