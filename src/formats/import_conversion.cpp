// A source table converted into the data table's own form: columns ID, the two
// parents, age, sex, flag, group and two allele columns a locus, every value
// in the form the job reads, and one memo line for each conversion made.
#include <unordered_map>

#include "formats/source_lines.h"

namespace tav {

namespace {

using formats::FailAtCell;
using formats::Lower;
using formats::TrimBlanks;

// Column indexes count from 0. ConvertGenotypes looks at b: a negative one sends the cell through
// SplitGenotype, otherwise a and b are read as two separate cells.
struct Locus {
  int a = -1, b = -1;  // source columns; b = -1 for a one-column genotype
  std::string name;
};

// Which source column has each role.
struct Plan {
  // The value -1 means that no source column has the role. Assign relies on it to notice a second
  // claim, and Convert gives an output column only to roles that are 0 or more, except for age,
  // which always gets one.
  int id = -1, parent1 = -1, parent2 = -1, birth = -1, age = -1, sex = -1, group = -1, flag = -1;
  std::vector<Locus> loci;
  StringArray ignored;
};

[[noreturn]] void Fail(const SourceTable& t, const std::string& text) {
  throw EInvalidInt("File " + t.path + ": " + text);
}

// The index c counts from 0 but is printed counting from 1, so index 2 with header sex reads
// "column 3 (sex)".
std::string ColumnName(const SourceTable& t, int c) {
  return "column " + IntToStr(c + 1) + " (" + t.header[static_cast<size_t>(c)] + ")";
}

// The locus of two allele columns: their common stem (L1_a/L1_b, L1.1/L1.2,
// L1a/L1b, or one name twice), else the first column's name.
std::string StemOf(const std::string& header) {
  const std::string h = Lower(header);
  if (h.size() >= 2) {
    const char last = h.back(), before = h[h.size() - 2];
    const bool separated = before == '_' || before == '.' || before == '-';
    // Only letters may follow the stem directly. L1a gives L1, while L11 and L12 keep their last
    // digit, which may be part of the locus number.
    if ((last == 'a' || last == 'b') && !separated) return header.substr(0, header.size() - 1);
    if (separated && (last == 'a' || last == 'b' || last == '1' || last == '2'))
      return header.substr(0, header.size() - 2);
  }
  return header;
}

std::string LocusName(const std::string& first, const std::string& second) {
  if (Lower(first) == Lower(second)) return first;
  const std::string stem = StemOf(first);
  // Both stems must agree before one is used: Loc3_a and Loc3_b give Loc3, but alpha and beta give
  // alph and bet, so the name stays alpha. A header such as _a has an empty stem and also falls
  // back to the first name.
  return Lower(stem) == Lower(StemOf(second)) && !stem.empty() ? stem : first;
}

// Takes a role for column c, or fails and names both claimants, so that a later column never
// silently replaces an earlier one.
void Assign(const SourceTable& t, int& slot, int c, ColumnRole role) {
  if (slot >= 0)
    Fail(t, ColumnName(t, slot) + " and " + ColumnName(t, c) + " both have the role " + ColumnRoleName(role) +
                "; give one of them the role ignore");
  slot = c;
}

// Walks the columns once from left to right, so loci come out in source order. With panel set, a
// table without genotype columns is accepted, because the genotypes are held elsewhere.
Plan MakePlan(const SourceTable& t, bool panel) {
  Plan p;
  int pending = -1;  // an allele column waiting for its partner
  size_t named = 0;  // the next of the format's own locus names
  // Uses up one of the format's names for each locus. When there are fewer names than loci, the
  // remaining loci take the fallback made from their headers.
  auto nextName = [&](const std::string& fallback) {
    return named < t.locusNames.size() ? t.locusNames[named++] : fallback;
  };
  for (int c = 0; c < static_cast<int>(t.roles.size()); ++c) {
    const ColumnRole role = t.roles[static_cast<size_t>(c)];
    // The two allele columns of a locus must be neighbours. Any other role between them fails
    // here, even an ignored column, so alleles of different loci cannot be paired across a gap.
    if (pending >= 0 && role != ColumnRole::Allele)
      Fail(t, ColumnName(t, pending) +
                  " is an allele column without its partner; give it the role ignore or "
                  "genotype");
    switch (role) {
      case ColumnRole::Ignore: p.ignored.push_back(t.header[static_cast<size_t>(c)]); break;
      case ColumnRole::Id: Assign(t, p.id, c, role); break;
      case ColumnRole::Parent1: Assign(t, p.parent1, c, role); break;
      case ColumnRole::Parent2: Assign(t, p.parent2, c, role); break;
      case ColumnRole::BirthYear: Assign(t, p.birth, c, role); break;
      case ColumnRole::Age: Assign(t, p.age, c, role); break;
      case ColumnRole::Sex: Assign(t, p.sex, c, role); break;
      case ColumnRole::Group: Assign(t, p.group, c, role); break;
      case ColumnRole::Flag: Assign(t, p.flag, c, role); break;
      case ColumnRole::Genotype: p.loci.push_back({c, -1, nextName(t.header[static_cast<size_t>(c)])}); break;
      case ColumnRole::Allele:
        if (pending < 0) {
          pending = c;
        } else {
          const std::string& first = t.header[static_cast<size_t>(pending)];
          p.loci.push_back({pending, c, nextName(LocusName(first, t.header[static_cast<size_t>(c)]))});
          pending = -1;
        }
        break;
    }
  }
  // The check inside the loop runs only when a further column follows, so an unpaired allele
  // column at the very end has to be caught here.
  if (pending >= 0)
    Fail(t, ColumnName(t, pending) + " is an allele column without its partner; give it the role ignore or genotype");
  // ConvertAges fills one output column from one source, so two sources would leave it unclear
  // which one counts.
  if (p.birth >= 0 && p.age >= 0)
    Fail(t, ColumnName(t, p.birth) + " holds birth years and " + ColumnName(t, p.age) +
                " ages; give one of them the role ignore");
  if (p.loci.empty() && !panel)
    Fail(t, "no genotype columns (every column that is not named as another role holds alleles)");
  return p;
}

// The conversion under way: the source, the plan, the output rows and memo.
struct Converter {
  // The plan is made during construction, so a table with conflicting roles throws before any
  // output is allocated. The table and the options are held by reference and must outlive the
  // converter.
  Converter(SourceTable& table, const ImportOptions& opts, bool panel)
      : t(table), options(opts), plan(MakePlan(table, panel)) {}
  SourceTable& t;
  const ImportOptions& options;
  Plan plan;
  // Convert sets this right after construction; every conversion loops over 1..n and depends on
  // it.
  int n = 0;
  std::vector<StringArray> out;  // rows 1..n, cells from column 0
  ImportedData result;
  // ConvertIds fills this map and integerIds, and ConvertParents reads both, so the IDs have to be
  // converted first. Keys must be built with IdKey on both sides.
  std::unordered_map<std::string, int> recordOfId;  // the first record of each ID
  bool integerIds = true;                           // IDs compared by value: all integers, or record numbers

  // Records count from 1 here, while the source rows count from 0. Output rows keep the record
  // number as their index.
  const std::string& Cell(int r, int c) const { return t.rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c)]; }
  // The cell, trimmed, taken out of the source (read once).
  std::string TakeCell(int r, int c) {
    std::string& cell = t.rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c)];
    // The usual cell has no blank at either end and can be moved without a copy. The cast keeps
    // bytes above 127 from comparing as negative and being taken for blanks.
    const bool clean = cell.empty() ||
                       (static_cast<unsigned char>(cell.front()) > 32 && static_cast<unsigned char>(cell.back()) > 32);
    return clean ? std::move(cell) : Trim(cell);
  }
  int Line(int r) const { return t.lines[static_cast<size_t>(r - 1)]; }
  [[noreturn]] void FailCell(int r, int c, const std::string& text) const {
    FailAtCell(t.path, Line(r), c + 1, t.header[static_cast<size_t>(c)], text);
  }
  void Put(int r, int col, std::string text) {
    out[static_cast<size_t>(r)][static_cast<size_t>(col)] = std::move(text);
  }
  // Lines keep the order of the calls. Convert writes the general line first, and ImportPanel
  // inserts the sample sheet's line directly after it.
  void Memo(std::string line) { result.memoLines.push_back(std::move(line)); }
};

// With integers set, different spellings of one number share a key, so 007 and 7 both give 7. Text
// that does not parse is returned unchanged, so a parent name that is no number simply finds no
// record.
std::string IdKey(const std::string& text, bool integers) {
  int32_t v = 0;
  return integers && TryStrToInt(text, v) ? IntToStr(v) : text;
}

void ConvertIds(Converter& k, int col) {
  StringArray& names = k.result.originalIds;
  // Entry 0 stays empty so that entry r is the original name of record r.
  names.assign(static_cast<size_t>(k.n) + 1, std::string());
  bool integers = k.plan.id >= 0;
  for (int r = 1; r <= k.n; ++r) {
    names[static_cast<size_t>(r)] = k.plan.id >= 0 ? Trim(k.Cell(r, k.plan.id)) : IntToStr(r);
    int32_t v = 0;
    // A single ID that is no integer makes the whole column text, and then every record is
    // numbered; the two forms are never mixed.
    if (!TryStrToInt(names[static_cast<size_t>(r)], v)) integers = false;
  }
  // Without an ID column the names are the record numbers themselves, so parents given as numbers
  // can still be matched by value.
  k.integerIds = integers || k.plan.id < 0;
  int repeated = 0;
  // The emplace call leaves an existing entry alone, so the earliest record keeps the ID. For A7,
  // A9, A7 the map holds A7=1 and A9=2, and repeated becomes 1.
  for (int r = 1; r <= k.n; ++r)
    if (!k.recordOfId.emplace(IdKey(names[static_cast<size_t>(r)], k.integerIds), r).second) ++repeated;
  // Without an ID column there is no output column to write; the names and the map above are still
  // needed.
  if (k.plan.id < 0) return;
  for (int r = 1; r <= k.n; ++r) k.Put(r, col, integers ? IdKey(names[static_cast<size_t>(r)], true) : IntToStr(r));
  std::string memo = integers ? "IDs: kept as they are (all integers)"
                              : "IDs: the text IDs numbered 1 to " + IntToStr(k.n) +
                                    " in file order, their names kept for the results and Export Data";
  if (repeated) memo += "; " + IntToStr(repeated) + " IDs repeat an earlier one, and parents name its first record";
  k.Memo(memo + ".");
}

// Tested before the ID lookup, so these words mean "no parent" even if some record carries one of
// them as its ID.
bool IsUnknownParent(const std::string& text) {
  const std::string l = Lower(text);
  return l.empty() || l == "0" || l == "-1" || l == "na" || l == "?" || l == "-" || l == "." || l == "unknown";
}

// Returns the parent cells that name a record: none leaves Pedigree unticked,
// so a study then takes the last job's assigned pedigree as its reference.
int ConvertParents(Converter& k, int col) {
  const bool integers = k.integerIds;
  int unknown = 0, absent = 0, links = 0;
  std::string example;
  for (int r = 1; r <= k.n; ++r) {
    for (int side = 0; side < 2; ++side) {
      const int source = side == 0 ? k.plan.parent1 : k.plan.parent2;
      // Record numbers start at 1, so 0 can stand for no parent. Integer IDs are translated as
      // well: if ID 105 is on record 3, a parent cell of 105 becomes 3.
      int record = 0;
      const std::string name = source >= 0 ? Trim(k.Cell(r, source)) : std::string();
      if (source >= 0 && !IsUnknownParent(name)) {
        auto it = k.recordOfId.find(IdKey(name, integers));
        if (it != k.recordOfId.end()) record = it->second, ++links;
        else if (++absent == 1) example = name;
      } else if (source >= 0) {
        ++unknown;
      }
      // Both parent columns are written even when the source has only one. The absent side gets 0
      // and is not counted as unknown.
      k.Put(r, col + side, IntToStr(record));
    }
  }
  std::string memo = "Parents: dam and sire names turned into record numbers in columns " + IntToStr(col) + " and " +
                     IntToStr(col + 1) + "; " + IntToStr(unknown) + " unknown set to 0";
  if (absent) memo += ", " + IntToStr(absent) + " not in the table (such as '" + example + "') set to 0";
  // Convert unticks Pedigree when the returned count is 0, and the memo tells the user so.
  if (!links) memo += "; no dam or sire names a record, so Pedigree is left unticked";
  k.Memo(memo + ".");
  return links;
}

// An integer cell or -1 for a missing one; COUNT counts the missing.
int32_t IntegerOrUnknown(const Converter& k, int r, int c, const char* what, int& missing) {
  const std::string text = Trim(k.Cell(r, c));
  // Zero is exempt from the missing codes because it is a real age, that of an individual born in
  // the reference year.
  if (formats::IsMissingCode(text, k.options.missingCodes) && text != "0") {
    ++missing;
    return -1;
  }
  int32_t v = 0;
  if (!TryStrToInt(text, v)) k.FailCell(r, c, "'" + text + "' is not " + what);
  return v;
}

void ConvertAges(Converter& k, int col) {
  int missing = 0;
  if (k.plan.birth < 0 && k.plan.age < 0) {
    for (int r = 1; r <= k.n; ++r) k.Put(r, col, "-1");
    k.Memo("Ages: the file has none, so every age is unknown (-1) and any individual may be a parent of any other.");
    return;
  }
  if (k.plan.age >= 0) {
    for (int r = 1; r <= k.n; ++r) {
      const int32_t age = IntegerOrUnknown(k, r, k.plan.age, "an age in whole years", missing);
      // Negative ages have no meaning in the output, so they all collapse into -1, the value for
      // unknown.
      k.Put(r, col, IntToStr(age < 0 ? -1 : age));
    }
    if (missing) k.Memo("Ages: " + IntToStr(missing) + " unknown ages written -1.");
    return;
  }
  IntegerArray years = NewArray<IntegerArray>(k.n);
  // The value latestRecord stays 0 until a year of 0 or more is found, and so doubles as the sign
  // that no birth year is known.
  int latest = INT32_MIN, latestRecord = 0;
  for (int r = 1; r <= k.n; ++r) {
    years[r] = IntegerOrUnknown(k, r, k.plan.birth, "a birth year", missing);
    if (years[r] >= 0 && years[r] > latest) latest = years[r], latestRecord = r;
  }
  if (latestRecord == 0 && k.t.format == ImportFormat::Franz) {
    // The format always has the field; "?" throughout means the ages are unknown.
    for (int r = 1; r <= k.n; ++r) k.Put(r, col, "-1");
    k.Memo(
        "Ages: no record has a birth year, so every age is unknown (-1) and any individual may be a parent of "
        "any other.");
    return;
  }
  if (latestRecord == 0) k.FailCell(1, k.plan.birth, "no record has a birth year");
  // A year set in the options wins over the latest one found. Birth years 2015, 2018 and unknown
  // give ages 3, 0 and -1 by default, or 5, 2 and -1 with a reference year of 2020.
  const int reference = k.options.referenceYear.value_or(latest);
  // An earlier reference year would give the youngest records negative ages, which would be
  // mistaken for unknown. The error points at the record with the latest birth year.
  if (reference < latest)
    k.FailCell(latestRecord, k.plan.birth,
               "the reference year " + IntToStr(reference) + " is before the birth year " + IntToStr(latest));
  for (int r = 1; r <= k.n; ++r) k.Put(r, col, IntToStr(years[r] < 0 ? -1 : reference - years[r]));
  k.Memo("Ages: birth years turned into ages as " + IntToStr(reference) + " - birth year (reference year " +
         IntToStr(reference) + (k.options.referenceYear ? ", as set" : ", the latest birth year") + "); " +
         IntToStr(missing) + " unknown written -1.");
}

void ConvertSexes(Converter& k, int col) {
  int male = 0, female = 0, unknown = 0, other = 0;
  std::string example;
  for (int r = 1; r <= k.n; ++r) {
    const std::string raw = Trim(k.Cell(r, k.plan.sex));
    const std::string s = Lower(raw);
    // The code starts as u, so both the known words for unknown and unrecognised codes keep it. An
    // unrecognised code does not stop the import; it is counted apart, and the first one is quoted
    // in the memo as it was written.
    const char* code = "u";
    if (s == "m" || s == "male" || s == "1") code = "m", ++male;
    else if (s == "f" || s == "female" || s == "2") code = "f", ++female;
    else if (s.empty() || s == "?" || s == "u" || s == "unknown" || s == "na" || s == "0" || s == "-") ++unknown;
    else if (++other == 1) example = raw;
    k.Put(r, col, code);
  }
  std::string memo = "Sex: M, male, 1 written m; F, female, 2 written f; ?, U, NA, empty written u (" + IntToStr(male) +
                     " male, " + IntToStr(female) + " female, " + IntToStr(unknown + other) + " unknown)";
  if (other) memo += "; " + IntToStr(other) + " other codes such as '" + example + "' counted unknown";
  k.Memo(memo + ".");
}

// A text cell kept as one token of the data table (blanks and other
// separators become _); empty cells become 0.
std::string Token(const std::string& text, bool& changed) {
  std::string t = Trim(text);
  // An empty cell would vanish in a table whose cells are separated by blanks and shift the cells
  // after it.
  if (t.empty()) return "0";
  for (char& c : t)
    if (!IsDataTokenChar(static_cast<unsigned char>(c))) c = '_', changed = true;
  return t;
}

void ConvertTextColumn(Converter& k, int source, int col, const char* what) {
  bool changed = false;
  for (int r = 1; r <= k.n; ++r) k.Put(r, col, Token(k.Cell(r, source), changed));
  if (changed)
    k.Memo(std::string(what) + ": blanks and other separators inside the values written _ so each stays one cell.");
}

// The two alleles of a one-column genotype.
void SplitGenotype(const Converter& k, int r, int c, std::string& a, std::string& b) {
  const std::string text = Trim(k.Cell(r, c));
  // Tested on the whole cell before any split, because a code for a missing genotype need not
  // contain a separator. Both alleles become empty, and ConvertAllele then handles them.
  if (formats::IsMissingCode(text, k.options.missingCodes)) {
    a = b = "";
    return;
  }
  size_t at = std::string::npos;
  // A separator fixed by the format is the only one accepted. Otherwise /, | and - are tried in
  // that order, from the second character on, so a leading minus sign is not taken for a
  // separator: 12-14 splits at index 2 into 12 and 14, and -9/-9 splits at the slash.
  if (k.t.alleleSeparator) at = text.find(k.t.alleleSeparator);
  else
    for (const char sep : {'/', '|', '-'})
      if ((at = text.find(sep, 1)) != std::string::npos) break;
  // Both sides need at least one character; a cell such as 12/ or one without a separator stops
  // the import at that cell.
  if (at == std::string::npos || at == 0 || at + 1 == text.size())
    k.FailCell(r, c,
               "'" + text + "' is not a genotype of two alleles joined by " +
                   (k.t.alleleSeparator ? std::string(1, k.t.alleleSeparator) : std::string("/, | or -")));
  a = TrimBlanks(text.substr(0, at));
  b = TrimBlanks(text.substr(at + 1));
}

// An integer as IntToStr writes it: no sign but "-", no leading zero.
bool IsCanonical(const std::string& s) {
  const size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
  // Expects text that TryStrToInt has already accepted. The length test lets a lone 0 pass while
  // 012 fails.
  return s.size() > start && (s[start] != '0' || s.size() == start + 1) && s[0] != '+' && s[0] != ' ';
}

struct AlleleTally {
  int missing = 0;
  StringArray recodedLoci;  // "L3 (A=1, C=2)"
};

// One allele in place: a missing code becomes 0, an integer its plain form;
// false when it is no integer.
bool ConvertAllele(const Converter& k, std::string& x, int& missing) {
  // Missing codes come before the integer test, since a code may itself be a number and would
  // otherwise be kept as an allele.
  if (formats::IsMissingCode(x, k.options.missingCodes)) {
    x.assign("0");
    ++missing;
    return true;
  }
  int32_t v = 0;
  if (!TryStrToInt(x, v)) return false;
  // Rewriting 012 as 12 makes two spellings of one allele equal. Text already in plain form is
  // left as it is, which saves building a string for each cell.
  if (!IsCanonical(x)) x.assign(IntToStr(v));
  return true;
}

// The labels of a locus that is not all integers numbered 1.. in order of
// first appearance (0 stays missing), listed in the tally.
void RecodeLocus(Converter& k, const Locus& locus, int col, AlleleTally& tally) {
  // Runs after ConvertAllele has gone through both columns for every record, so missing alleles
  // are already 0 here. Integers at such a locus are renumbered like the other labels: 120, A, 0,
  // 120 becomes 1, 2, 0, 1 with the listing 120=1, A=2.
  std::unordered_map<std::string, int> code;
  std::string listing;
  for (int r = 1; r <= k.n; ++r)
    for (const int c : {col, col + 1}) {
      std::string& x = k.out[static_cast<size_t>(r)][static_cast<size_t>(c)];
      if (x == "0") continue;
      // The size is read before the insertion, so the first label gets 1 and code 0 is never given
      // out.
      auto [it, added] = code.emplace(x, static_cast<int>(code.size()) + 1);
      if (added) listing += (listing.empty() ? "" : ", ") + x + "=" + IntToStr(it->second);
      x = IntToStr(it->second);
    }
  tally.recodedLoci.push_back(locus.name + " (" + listing + ")");
}

void ConvertGenotypes(Converter& k, int first) {
  AlleleTally tally;
  const size_t loci = k.plan.loci.size();
  // One flag per locus, cleared by the first allele that is no integer. Whether a locus needs
  // recoding is known only after the last record, hence the separate pass below.
  std::vector<uint8_t> integers(loci, 1);
  // Record by record, so the source and the table are read and written in
  // their order; each allele cell is read here only and taken out of the source.
  for (int r = 1; r <= k.n; ++r) {
    StringArray& row = k.out[static_cast<size_t>(r)];
    for (size_t l = 0; l < loci; ++l) {
      const Locus& locus = k.plan.loci[l];
      std::string& a = row[static_cast<size_t>(first) + 2 * l];
      std::string& b = row[static_cast<size_t>(first) + 2 * l + 1];
      if (locus.b < 0) {
        SplitGenotype(k, r, locus.a, a, b);
      } else {
        a = k.TakeCell(r, locus.a);
        b = k.TakeCell(r, locus.b);
      }
      // A label that fails the test stays in its output cell, where RecodeLocus later finds it.
      if (!ConvertAllele(k, a, tally.missing)) integers[l] = 0;
      if (!ConvertAllele(k, b, tally.missing)) integers[l] = 0;
    }
  }
  for (size_t l = 0; l < loci; ++l) {
    if (!integers[l]) RecodeLocus(k, k.plan.loci[l], first + 2 * static_cast<int>(l), tally);
    k.result.locusNames.push_back(k.plan.loci[l].name);
  }
  if (tally.missing) {
    std::string codes = "NA, ?, empty, 0, -9";
    for (const std::string& c : k.options.missingCodes) codes += ", " + c;
    k.Memo("Missing alleles: " + codes + " written 0 with \"Use Missing Allele Code\" ticked (" +
           IntToStr(tally.missing) + " alleles).");
  }
  if (!tally.recodedLoci.empty()) {
    std::string memo = "Allele labels recoded to integers at " +
                       IntToStr(static_cast<long long>(tally.recodedLoci.size())) + " loci:";
    for (size_t i = 0; i < tally.recodedLoci.size(); ++i) memo += (i ? "; " : " ") + tally.recodedLoci[i];
    k.Memo(memo + ".");
  }
  // The option is ticked only when some allele was written 0.
  k.result.layout.useMissingAlleleCode = tally.missing > 0;
}

// Output columns count from 1, so column 0 means that the role is absent and its option is off.
void SetColumn(bool& use, std::string& field, int column) {
  use = column > 0;
  field = IntToStr(column);
}

// The conversion of ConvertSourceTable; with PANEL the table holds the sample
// columns of a panel of PANELLOCI loci, whose genotype columns lie past the grid.
ImportedData Convert(SourceTable& table, const ImportOptions& options, const std::string& formatName, bool panel,
                     int32_t panelLoci) {
  Converter k(table, options, panel);
  const Plan& p = k.plan;
  k.n = static_cast<int>(table.rows.size());
  // Output columns in the data table's order.
  int next = 1;
  // Hands out output columns from left to right, so the order of the calls below is the order of
  // the table. With an ID, parents, sex and two loci: ID 1, parents 2 and 3, age 4, sex 5,
  // genotypes 6 to 9.
  auto take = [&](bool present, int width = 1) {
    if (!present) return 0;
    const int c = next;
    next += width;
    return c;
  };
  const int idCol = take(p.id >= 0);
  const int parentCol = take(p.parent1 >= 0 || p.parent2 >= 0, 2);
  const int ageCol = take(true);
  const int sexCol = take(p.sex >= 0);
  const int flagCol = take(p.flag >= 0);
  const int groupCol = take(p.group >= 0);
  const int firstGenotype = take(!panel, 2 * static_cast<int>(p.loci.size()));
  const int columns = next - 1;  // of the grid
  const long long loci = panel ? panelLoci : static_cast<long long>(p.loci.size());
  const int panelFirst = panel ? columns + 1 : 0;
  // For a panel the genotype columns are numbered as if they followed the grid: 5 grid columns and
  // 100 loci give columns 6 to 205, though the grid itself ends at 5.
  const long long lastColumn = panel ? columns + 2 * loci : columns;
  // The size is checked before the rows are allocated, and in 64 bits so that adding 1 cannot
  // overflow.
  TextGrid::CheckSize(columns + 1LL, k.n + 1LL);
  k.out.assign(static_cast<size_t>(k.n) + 1, StringArray(static_cast<size_t>(columns) + 1));

  k.Memo("Data Table file " + FullPath(table.path) + " imported as " + formatName + ": " + IntToStr(k.n) +
         " records, " + IntToStr(loci) + " loci.");
  if (!p.ignored.empty()) {
    std::string memo = "Columns not imported:";
    for (size_t i = 0; i < p.ignored.size(); ++i) memo += (i ? ", " : " ") + p.ignored[i];
    k.Memo(memo + ".");
  }
  ConvertIds(k, idCol);
  const int parentLinks = parentCol ? ConvertParents(k, parentCol) : 0;
  ConvertAges(k, ageCol);
  if (sexCol) ConvertSexes(k, sexCol);
  if (flagCol) ConvertTextColumn(k, p.flag, flagCol, "Output flags");
  if (groupCol) ConvertTextColumn(k, p.group, groupCol, "Groups");
  if (!panel) ConvertGenotypes(k, firstGenotype);

  DataLayout& layout = k.result.layout;
  SetColumn(layout.useId, layout.idColumn, idCol);
  SetColumn(layout.usePedigree, layout.pedigreeColumn, parentCol);
  // Overrides what SetColumn derived from the column number: the parent columns exist, but the
  // option is ticked only if a parent was found.
  layout.usePedigree = parentLinks > 0;
  SetColumn(layout.useAge, layout.ageColumn, ageCol);
  SetColumn(layout.useSex, layout.sexColumn, sexCol);
  SetColumn(layout.useOutputFlag, layout.outputFlagColumn, flagCol);
  SetColumn(layout.useGroup, layout.groupColumn, groupCol);
  layout.useGenotypes = true;
  layout.firstGenotypeColumn = IntToStr(panel ? panelFirst : firstGenotype);
  layout.lastGenotypeColumn = IntToStr(lastColumn);
  layout.missingAlleleCode = "0";
  layout.recordCount = IntToStr(k.n);
  layout.columnCount = IntToStr(lastColumn);
  layout.dataFileName = FullPath(table.path);

  TextGrid& grid = k.result.grid;
  grid.Resize(columns + 1, k.n + 1);
  for (int r = 1; r <= k.n; ++r) {
    // Column 0 of the grid shows the record number; data columns start at 1.
    k.out[static_cast<size_t>(r)][0] = IntToStr(r);
    grid.SetRow(r, std::move(k.out[static_cast<size_t>(r)]));
  }
  // An empty entry in front makes locusNames count from 1. For a panel it is the only entry, and
  // ImportPanel appends the names after it.
  k.result.locusNames.insert(k.result.locusNames.begin(), std::string());
  // A member of a local object is not moved by a plain return, so without std::move the whole grid
  // would be copied.
  return std::move(k.result);
}

}  // namespace

// The table is taken by value because the conversion moves allele cells out of it.
ImportedData ConvertSourceTable(SourceTable table, const ImportOptions& options) {
  return Convert(table, options, table.FormatName(), false, 0);
}

namespace formats {

// Passes the locus count separately, since the table has only sample columns and its plan contains
// no loci.
ImportedData ConvertSampleTable(SourceTable table, const ImportOptions& options, const std::string& formatName,
                                int32_t loci) {
  return Convert(table, options, formatName, true, loci);
}

}  // namespace formats

}  // namespace tav
