// Delimited text with a header row: comma, semicolon, tab or runs of blanks,
// fields quoted as RFC 4180 says (a quoted field may hold the delimiter, a
// doubled quote and line ends).
#include <algorithm>

#include "formats/source_lines.h"

namespace tav::formats {

namespace {

constexpr char kCandidates[] = {'\t', ';', ','};
constexpr size_t kSampleRecords = 50;

bool IsSeparator(char c, char delimiter) { return delimiter == ' ' ? c == ' ' || c == '\t' : c == delimiter; }

// The lines of one record as its fields are scanned: text is lines[i], k the
// next character.
struct RecordText {
  const std::vector<SourceLine>& lines;
  size_t& i;
  std::string_view text;
  size_t k = 0;
};

enum class FieldEnd { Separator, Record, OpenQuote };

// The fast path: a field without a quote, up to the next delimiter, trimmed.
// False, reading nothing, when a quote comes before the delimiter or the
// delimiter is blanks.
bool PlainField(RecordText& r, char delimiter, StringArray& out, FieldEnd& end) {
  if (delimiter == ' ') return false;
  const size_t stop = std::min(r.text.find(delimiter, r.k), r.text.size());
  const std::string_view plain = r.text.substr(r.k, stop - r.k);
  if (plain.find('"') != std::string_view::npos) return false;
  out.emplace_back(BlankTrimmed(plain));
  r.k = stop;
  end = FieldEnd::Record;
  if (stop < r.text.size()) ++r.k, end = FieldEnd::Separator;
  return true;
}

// One field that may be quoted: blanks before the opening quote are dropped;
// inside the quotes the delimiter, a doubled quote and line ends are text;
// blanks after the closing quote are dropped and other text joins the field.
// A quote after other text is text. With blanks as the delimiter a run of
// them is one separator and ends no field before any text.
FieldEnd QuotedField(RecordText& r, char delimiter, StringArray& out) {
  std::string field;
  bool quoted = false, inQuotes = false, any = false;
  for (;;) {
    if (r.k == r.text.size()) {
      if (!inQuotes) break;
      if (++r.i == r.lines.size()) return FieldEnd::OpenQuote;
      field += '\n';
      r.text = r.lines[r.i].text;
      r.k = 0;
      continue;
    }
    const char c = r.text[r.k++];
    if (inQuotes) {
      if (c != '"') field += c;
      else if (r.k < r.text.size() && r.text[r.k] == '"') field += '"', ++r.k;
      else inQuotes = false;
    } else if (quoted && (c == ' ' || c == '\t') && delimiter != ' ') {
      continue;  // blanks after a closing quote
    } else if (c == '"' && TrimBlanks(field).empty()) {
      inQuotes = quoted = true;
      field.clear();
    } else if (IsSeparator(c, delimiter)) {
      if (delimiter == ' ' && !any && !quoted) continue;  // runs of blanks are one separator
      out.push_back(quoted ? field : TrimBlanks(field));
      return FieldEnd::Separator;
    } else {
      field += c;
      any = true;
    }
  }
  if (delimiter != ' ' || any || quoted) out.push_back(quoted ? field : TrimBlanks(field));
  return FieldEnd::Record;
}

// One record starting at lines[i]: fields into out; i moves past the lines it
// used (a quoted field may go on over several). Returns false when a quote is
// still open at the end of the file.
bool SplitRecord(const std::vector<SourceLine>& lines, size_t& i, char delimiter, StringArray& out) {
  out.clear();
  RecordText r{lines, i, lines[i].text};
  FieldEnd end = FieldEnd::Separator;
  while (end == FieldEnd::Separator)
    if (!PlainField(r, delimiter, out, end)) end = QuotedField(r, delimiter, out);
  if (end == FieldEnd::OpenQuote) return false;
  ++i;
  return true;
}

bool IsBlankLine(const std::string& text) { return TrimBlanks(text).empty(); }

// The first delimiter that splits the header line into several fields and
// gives most sampled records as many; else the one that splits the header
// most; blanks when none splits it.
char DetectDelimiter(const std::vector<SourceLine>& lines) {
  char widest = ' ';
  size_t widestCount = 1;
  for (const char d : kCandidates) {
    size_t i = 0, records = 0, matching = 0, width = 0;
    StringArray fields;
    while (i < lines.size() && records < kSampleRecords) {
      if (IsBlankLine(lines[i].text)) {
        ++i;
        continue;
      }
      if (!SplitRecord(lines, i, d, fields)) break;
      if (records++ == 0) width = fields.size();
      else if (fields.size() == width) ++matching;
    }
    if (width > 1 && (records == 1 || 2 * matching >= records - 1)) return d;
    if (width > widestCount) widest = d, widestCount = width;
  }
  return widest;
}

bool AllNumbers(const StringArray& fields) {
  for (const std::string& f : fields) {
    double v;
    if (!TryStrToFloat(f, v)) return false;
  }
  return true;
}

}  // namespace

SourceTable ReadDelimited(const std::string& path, const std::vector<SourceLine>& lines, char delimiter) {
  SourceTable table;
  table.path = path;
  table.format = ImportFormat::Delimited;
  table.delimiter = delimiter ? delimiter : DetectDelimiter(lines);
  size_t i = 0;
  while (i < lines.size() && IsBlankLine(lines[i].text)) ++i;
  if (i == lines.size()) throw EInvalidInt("File " + path + " holds no header line and no records");
  const int headerLine = lines[i].number;
  if (!SplitRecord(lines, i, table.delimiter, table.header))
    FailAtLine(path, headerLine, "a quoted field is not closed before the end of the file");
  for (std::string& f : table.header)
    if (!f.empty() && f.front() == '\'') f = CsvCellText(f);
  if (table.header.size() < 2)
    FailAtLine(path, headerLine,
               "one column only: not a table with a header row (comma, semicolon, tab or blanks), a FRANz input "
               "file or a Genepop file");
  if (AllNumbers(table.header))
    FailAtLine(path, headerLine,
               "the first line holds no column names; a table without a header is read by \"Open Data File\"");
  StringArray fields;
  long long cells = 0;
  while (i < lines.size()) {
    if (IsBlankLine(lines[i].text)) {
      ++i;
      continue;
    }
    const int line = lines[i].number;
    if (!SplitRecord(lines, i, table.delimiter, fields))
      FailAtLine(path, line, "a quoted field is not closed before the end of the file");
    if (fields.size() != table.header.size())
      FailAtLine(path, line,
                 IntToStr(static_cast<long long>(fields.size())) + " fields where the header line " +
                     IntToStr(headerLine) + " has " + IntToStr(static_cast<long long>(table.header.size())) + " (" +
                     DelimiterName(table.delimiter) + " separated)");
    CountCells(path, line, fields.size(), cells);
    // A cell this program's CSV writer neutralised reads back as the text it was.
    for (std::string& f : fields)
      if (!f.empty() && f.front() == '\'') f = CsvCellText(f);
    table.rows.push_back(std::move(fields));
    table.lines.push_back(line);
    fields = StringArray();
    fields.reserve(table.header.size());
  }
  if (table.rows.empty()) FailAtLine(path, headerLine, "a header line without any record below it");
  table.roles = DetectRoles(table.header, table.rows);
  return table;
}

}  // namespace tav::formats
