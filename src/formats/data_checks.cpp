// The checks before a job: each problem one text naming its record, column or
// locus. They read the tables as the job would and change nothing.
#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "data/frequencies.h"
#include "formats/formats.h"

namespace tav {

namespace {

constexpr int kExamples = 3;  // places named for one kind of problem
// Ages above this are taken for calendar years.
constexpr int kAgeLooksLikeYear = 200;
constexpr double kMostlyMissing = 0.5;
// Allows for rounded frequencies: a locus summing to 0.96 passes, one summing to 0.94 is reported.
constexpr double kSumTolerance = 0.05;

// Problems of one kind: the first few places named, the rest counted.
class Tally {
 public:
  explicit Tally(std::string head) : head_(std::move(head)) {}
  void Add(const std::string& place) {
    // The count rises even when the place is no longer named. Five places give the first three
    // joined by semicolons, then "; and 2 more".
    if (count_++ < kExamples) places_ += (places_.empty() ? "" : "; ") + place;
  }
  void Flush(StringArray& out, const std::string& tail = "") const {
    // Writes nothing when nothing was added, so the checks can flush without asking first.
    if (!count_) return;
    std::string text = head_ + ": " + places_;
    if (count_ > kExamples) text += "; and " + IntToStr(count_ - kExamples) + " more";
    out.push_back(text + tail);
  }
  int Count() const { return count_; }

 private:
  std::string head_;
  std::string places_;
  int count_ = 0;
};

// State shared by the checks of one run. It keeps references, so the grid and layout must outlive
// it. CheckData sets the record count, last column and missing code before the first check;
// CheckGenotypeRange sets the genotype columns that later checks rely on.
struct Checker {
  Checker(const TextGrid& g, const DataLayout& l) : grid(g), layout(l) {}
  const TextGrid& grid;
  const DataLayout& layout;
  StringArray out;
  int n = 0;
  int last = 0;             // the last data column
  int first = 0, loci = 0;  // genotype columns, 0 when none usable
  bool useMissing = false;
  int32_t missingCode = 0;

  void Warn(std::string text) { out.push_back(std::move(text)); }
  // A ticked column field as a column of the table, or 0 with a warning.
  int Column(bool use, const std::string& field, const char* caption) {
    // An unticked field gives 0 without a warning, and the checks take 0 as a sign to skip the
    // column.
    if (!use) return 0;
    int32_t c = 0;
    if (!TryStrToInt(Trim(field), c)) {
      Warn(std::string("The \"") + caption + "\" column '" + field + "' is not a column number");
      return 0;
    }
    if (c < 1 || c > last) {
      Warn(std::string("The \"") + caption + "\" column " + IntToStr(c) + " is outside the table's columns 1 to " +
           IntToStr(last));
      return 0;
    }
    return c;
  }
  // With the code in use only that code is missing, so with code -1 an allele 0 is typed. Without
  // it, 0 and below are missing.
  bool IsMissing(int32_t allele) const { return useMissing ? allele == missingCode : allele <= 0; }
  // Records with a cell that is no integer in the age or genetic columns.
  std::vector<int> badRecords;
  void Bad(int r) {
    // Compares with the last entry only. A record bad in several columns can be listed again,
    // which the header test in CheckData allows for.
    if (badRecords.empty() || badRecords.back() != r) badRecords.push_back(r);
  }
};

std::string At(int r, int c) { return "record " + IntToStr(r) + ", column " + IntToStr(c); }

// Integers of column C, with the cells that are none named; unknown cells are kMissing.
constexpr int32_t kNotInteger = INT32_MIN;
IntegerArray IntegerColumn(Checker& k, int c, const char* caption) {
  IntegerArray values = NewArray<IntegerArray>(k.n);
  Tally bad(std::string("The \"") + caption + "\" column " + IntToStr(c) + " holds cells that are not integers, " +
            "where a job stops");
  for (int r = 1; r <= k.n; ++r) {
    const std::string& text = k.grid.Cell(c, r);
    if (!TryStrToInt(text, values[r])) {
      // Replaces whatever the failed conversion left, so later checks can recognise and skip the
      // cell.
      values[r] = kNotInteger;
      bad.Add(At(r, c) + " '" + text + "'");
      k.Bad(r);
    }
  }
  bad.Flush(k.out);
  return values;
}

// Each early return leaves the first column and the locus count at 0, and CheckData then skips the
// genotype checks.
void CheckGenotypeRange(Checker& k) {
  if (!k.layout.useGenotypes) return;
  int32_t first = 0, last = 0;
  if (!TryStrToInt(Trim(k.layout.firstGenotypeColumn), first) ||
      !TryStrToInt(Trim(k.layout.lastGenotypeColumn), last)) {
    k.Warn("The \"Genetic Data\" columns '" + k.layout.firstGenotypeColumn + "' to '" + k.layout.lastGenotypeColumn +
           "' are not column numbers");
    return;
  }
  const std::string range = "The \"Genetic Data\" columns " + IntToStr(first) + " to " + IntToStr(last);
  if (first < 1 || last > k.last) {
    k.Warn(range + " reach past the table's columns 1 to " + IntToStr(k.last));
    return;
  }
  // In 64 bits, because the last column may be far below zero and the difference would overflow an
  // int.
  const long long width = static_cast<long long>(last) - first + 1;
  // An odd width is reported but its whole loci are still checked: columns 5 to 11 are 7 columns,
  // giving 3 loci in columns 5 to 10. A width below 2, as when the last column precedes the first,
  // ends the check.
  if (width < 2 || width % 2 != 0) {
    k.Warn(range + " are " + IntToStr(width) + " columns, not a whole number of loci (two columns a locus)");
    if (width < 2) return;
  }
  k.first = first;
  k.loci = static_cast<int>(width / 2);
}

void CheckIds(Checker& k, const StringArray& originalIds) {
  const int c = k.Column(k.layout.useId, k.layout.idColumn, "ID");
  Tally repeats("Duplicate IDs");
  if (c) {
    const IntegerArray ids = IntegerColumn(k, c, "ID");
    std::unordered_map<int32_t, int> seen;
    for (int r = 1; r <= k.n; ++r) {
      if (ids[r] == kNotInteger) continue;
      // The map keeps the first record with an ID, so if records 2, 5 and 9 share one, both 5 and
      // 9 are reported against 2.
      auto [it, added] = seen.emplace(ids[r], r);
      if (!added)
        repeats.Add("record " + IntToStr(r) + " has the ID " + IntToStr(ids[r]) + " of record " + IntToStr(it->second));
    }
  }
  // The original texts are compared only when the numeric IDs showed no repeat, so one duplicate
  // is not reported twice, and only when there is one text for each record.
  if (!repeats.Count() && Count(originalIds) == k.n) {
    std::unordered_map<std::string, int> seen;
    for (int r = 1; r <= k.n; ++r) {
      auto [it, added] = seen.emplace(originalIds[static_cast<size_t>(r)], r);
      if (!added)
        repeats.Add("record " + IntToStr(r) + " has the ID '" + originalIds[static_cast<size_t>(r)] + "' of record " +
                    IntToStr(it->second));
    }
  }
  repeats.Flush(k.out);
}

void CheckSexes(Checker& k) {
  const int c = k.Column(k.layout.useSex, k.layout.sexColumn, "Sex");
  if (!c) return;
  const std::string male = Trim(k.layout.maleCode), female = Trim(k.layout.femaleCode);
  const std::string unknown = Trim(k.layout.unknownSexCode);
  Tally other("Sex codes that are neither the male code '" + male + "' nor the female code '" + female +
              "' in column " + IntToStr(c));
  for (int r = 1; r <= k.n; ++r) {
    const std::string s = Trim(k.grid.Cell(c, r));
    // Codes are compared as trimmed text, not as numbers: "01" does not match the code "1". The
    // unknown code is accepted without a warning.
    if (s != male && s != female && s != unknown) other.Add("record " + IntToStr(r) + " '" + s + "'");
  }
  other.Flush(k.out, "; they count as unknown");
}

void CheckAges(Checker& k) {
  const int c = k.Column(k.layout.useAge, k.layout.ageColumn, "Age");
  if (!c) return;
  const IntegerArray ages = IntegerColumn(k, c, "Age");
  int known = 0, years = 0, example = 0;
  for (int r = 1; r <= k.n; ++r) {
    // Negative ages count as unknown, and so do cells that are no integer.
    if (ages[r] == kNotInteger || ages[r] < 0) continue;
    ++known;
    if (ages[r] > kAgeLooksLikeYear && ++years == 1) example = r;
  }
  // Warns only if all known ages exceed the limit; a single ordinary age is enough to hold it
  // back. The example is the first such record.
  if (known && years == known)
    k.Warn("The \"Age\" column " + IntToStr(c) + " holds only values above " + IntToStr(kAgeLooksLikeYear) +
           " (record " + IntToStr(example) + ": " + IntToStr(ages[example]) +
           "): these look like birth years, not ages; import the file with the column as birthyear");
  const int p = k.Column(k.layout.usePedigree, k.layout.pedigreeColumn, "Pedigree");
  // The parents stand in two adjacent columns, so without room for the second there is nothing to
  // compare.
  if (!p || p + 1 > k.last) return;
  Tally younger("Reference pedigree parents not older than their offspring");
  for (int r = 1; r <= k.n; ++r) {
    for (const int side : {p, p + 1}) {
      int32_t parent = 0;
      // Parents are record numbers. A value outside 1 to n names no record and is passed over,
      // which also keeps the age lookup in range.
      if (!TryStrToInt(k.grid.Cell(side, r), parent) || parent < 1 || parent > k.n) continue;
      const int32_t a = ages[r], b = ages[parent];
      // Equal ages are reported as well: a parent aged 5 with offspring aged 5 does not pass, a
      // parent aged 6 does.
      if (a == kNotInteger || b == kNotInteger || a < 0 || b < 0 || b > a) continue;
      younger.Add("record " + IntToStr(r) + " (age " + IntToStr(a) + ") has the parent " + IntToStr(parent) + " (age " +
                  IntToStr(b) + ")");
    }
  }
  younger.Flush(k.out);
}

// The genotype table as integers (kNotInteger where a cell is none).
std::vector<IntegerArray> GenotypeColumns(Checker& k) {
  // Columns count from 0 and records from 1 in the result. The first locus is in columns 0 and 1,
  // the second in 2 and 3, whatever the grid column they came from.
  std::vector<IntegerArray> columns;
  Tally bad("Genetic data cells that are not integers, where a job stops");
  for (int c = k.first; c < k.first + 2 * k.loci; ++c) {
    IntegerArray values = NewArray<IntegerArray>(k.n);
    for (int r = 1; r <= k.n; ++r)
      if (!TryStrToInt(k.grid.Cell(c, r), values[r])) {
        values[r] = kNotInteger;
        bad.Add(At(r, c) + " '" + k.grid.Cell(c, r) + "'");
        k.Bad(r);
      }
    columns.push_back(std::move(values));
  }
  bad.Flush(k.out);
  return columns;
}

void CheckGenotypes(Checker& k, const std::vector<IntegerArray>& g) {
  Tally zeros("Alleles of 0 or below while \"Use Missing Allele Code\" is off");
  std::vector<int> typedLoci(static_cast<size_t>(k.n) + 1, 0);
  for (int l = 0; l < k.loci; ++l) {
    const IntegerArray& a = g[2 * static_cast<size_t>(l)];
    const IntegerArray& b = g[2 * static_cast<size_t>(l) + 1];
    int missing = 0;
    // Holds the first typed allele of the locus; a later different one sets the flag beside it.
    int32_t only = kNotInteger;
    bool several = false;
    for (int r = 1; r <= k.n; ++r) {
      bool typed = true;
      for (const IntegerArray* column : {&a, &b}) {
        const int32_t x = (*column)[r];
        // An individual counts as typed only with both alleles known. With one missing it adds to
        // the missing count, yet the known allele still takes part in the monomorphic test.
        if (x == kNotInteger || k.IsMissing(x)) typed = false;
        // The comparison adds 1 for the second column of the locus: with genotypes from column 5,
        // the third locus gives 9 for the first allele and 10 for the second.
        if (!k.useMissing && x != kNotInteger && x <= 0)
          zeros.Add(At(r, k.first + 2 * l + (column == &b)) + " '" + IntToStr(x) + "'");
        if (x == kNotInteger || k.IsMissing(x)) continue;
        if (only == kNotInteger) only = x;
        else if (x != only) several = true;
      }
      if (typed) ++typedLoci[static_cast<size_t>(r)];
      else ++missing;
    }
    const std::string locus = "Locus " + IntToStr(l + 1) + " (columns " + IntToStr(k.first + 2 * l) + ", " +
                              IntToStr(k.first + 2 * l + 1) + ")";
    // A locus without a typed allele leaves the marker unset and is not called monomorphic.
    if (only != kNotInteger && !several) k.Warn(locus + " is monomorphic: every typed allele is " + IntToStr(only));
    // Strictly more than half: 5 untyped of 10 pass, 6 are reported.
    if (missing > kMostlyMissing * k.n)
      k.Warn(locus + " is mostly missing: " + IntToStr(missing) + " of " + IntToStr(k.n) + " individuals untyped");
  }
  zeros.Flush(k.out, "; they count as alleles (tick the box with the code 0, or use -1, for missing alleles)");
  Tally untyped("Individuals with no typed locus");
  // Needs at least one locus, or each individual would be listed; CheckData calls this function
  // only then.
  for (int r = 1; r <= k.n; ++r)
    if (typedLoci[static_cast<size_t>(r)] == 0) untyped.Add("record " + IntToStr(r));
  untyped.Flush(k.out);
}

const char* FormatCaption(FrequencyTableFormat f) {
  switch (f) {
    case FrequencyTableFormat::LabelsBelow: return "Labels below frequencies";
    case FrequencyTableFormat::LabelsAbove: return "Labels above frequencies";
    case FrequencyTableFormat::NoLabels: return "No labels (for simulations only)";
    default: return "none";
  }
}

// Why the table does not read as a frequency table in FORMAT: empty when it does.
std::string LayoutProblem(const TextGrid& table, const FrequencyLayout& layout, RealMatrix& freq,
                          IntegerMatrix& labels) {
  // Cleared first because ReadFrequencyTable may leave them untouched, and old loci would then
  // pass for new ones. When no problem is found, the caller goes on to use the filled matrices.
  freq.clear();
  labels.clear();
  // The reader reports bad counts and odd records by exception; here the text becomes the answer,
  // so that other formats can be tried.
  try {
    ReadFrequencyTable(table, layout, freq, labels);
  } catch (const std::exception& e) {
    return e.what();
  }
  if (Count(freq) < 1) return "no locus";
  for (int l = 1; l <= Count(freq); ++l) {
    // Typical of swapped rows: a frequency such as 0.5 read as a label is no integer, so the
    // column is skipped and the locus stays empty.
    if (Count(freq[static_cast<size_t>(l)]) < 1) return "locus " + IntToStr(l) + " has no allele";
    double sum = 0;
    for (int a = 1; a <= Count(freq[static_cast<size_t>(l)]); ++a)
      sum += freq[static_cast<size_t>(l)][static_cast<size_t>(a)];
    if (std::fabs(sum - 1.0) > kSumTolerance)
      return "the frequencies of locus " + IntToStr(l) + " sum to " + FloatToStr(sum);
  }
  return "";
}

void CheckFrequencies(Checker& k, const TextGrid& table, const FrequencyLayout& layout,
                      const std::vector<IntegerArray>& g) {
  if (layout.format == FrequencyTableFormat::None) {
    k.Warn("The Allele Frequency Table has no \"Frequency Distribution Format\" selected");
    return;
  }
  RealMatrix freq;
  IntegerMatrix labels;
  const std::string problem = LayoutProblem(table, layout, freq, labels);
  if (!problem.empty()) {
    std::string text = "The Allele Frequency Table looks read with the wrong layout (\"" +
                       std::string(FormatCaption(layout.format)) + "\" selected): " + problem;
    for (const FrequencyTableFormat other : {FrequencyTableFormat::LabelsBelow, FrequencyTableFormat::LabelsAbove}) {
      // Only the format changes in the copy; the counts stay the same. The unlabelled format is
      // not among those suggested.
      FrequencyLayout tried = layout;
      tried.format = other;
      RealMatrix f;
      IntegerMatrix l;
      if (other != layout.format && LayoutProblem(table, tried, f, l).empty())
        text += "; it reads well as \"" + std::string(FormatCaption(other)) + "\"";
    }
    k.Warn(text);
    // Labels from a table that did not read well would make the comparisons below meaningless.
    return;
  }
  if (k.loci && Count(labels) != k.loci)
    k.Warn("The Allele Frequency Table has " + IntToStr(Count(labels)) + " loci and the data " + IntToStr(k.loci));
  Tally lacking("Alleles of the data missing from the Allele Frequency Table");
  // The smaller count keeps both the labels and the genotype columns in range, and is 0 when the
  // data has no usable genotypes.
  for (int l = 1; l <= std::min(k.loci, Count(labels)); ++l) {
    const IntegerArray& listed = labels[static_cast<size_t>(l)];
    // Skips the placeholder at index 0, which holds 0 and would make an allele 0 seem listed.
    std::unordered_set<int32_t> known(listed.begin() + 1, listed.end()), reported;
    for (const IntegerArray* column : {&g[2 * static_cast<size_t>(l) - 2], &g[2 * static_cast<size_t>(l) - 1]})
      for (int r = 1; r <= k.n; ++r) {
        const int32_t x = (*column)[r];
        // The insertion comes last so that only unlisted alleles enter the set. Each is named once
        // per locus, with the first record met going down the first column, then the second.
        if (x == kNotInteger || k.IsMissing(x) || known.count(x) || !reported.insert(x).second) continue;
        lacking.Add("locus " + IntToStr(l) + " allele " + IntToStr(x) + " (record " + IntToStr(r) + ")");
      }
  }
  lacking.Flush(k.out, "; such alleles count as missing");
}

}  // namespace

// Runs the checks in a fixed order and gathers their warnings in one array. The frequency table
// and its layout are optional: if either pointer is null, that check is left out.
StringArray CheckData(const TextGrid& data, const DataLayout& layout, const TextGrid* frequencies,
                      const FrequencyLayout* frequencyLayout, const StringArray& originalIds) {
  Checker k(data, layout);
  if (!TryStrToInt(Trim(layout.recordCount), k.n) || k.n < 1) {
    k.Warn("The Data Table holds no records");
    return k.out;
  }
  k.last = data.ColCount() - 1;
  // A missing code that is no integer counts as not in use for the checks.
  k.useMissing = layout.useMissingAlleleCode && TryStrToInt(Trim(layout.missingAlleleCode), k.missingCode);
  CheckGenotypeRange(k);
  CheckIds(k, originalIds);
  CheckSexes(k);
  CheckAges(k);
  for (const auto& [use, field, caption] : {std::tuple{layout.useOutputFlag, layout.outputFlagColumn, "Output Flag"},
                                            std::tuple{layout.useGroup, layout.groupColumn, "Group"}})
    k.Column(use, field, caption);
  const std::vector<IntegerArray> genotypes = k.loci ? GenotypeColumns(k) : std::vector<IntegerArray>();
  if (k.loci) CheckGenotypes(k, genotypes);
  if (frequencies && frequencyLayout) CheckFrequencies(k, *frequencies, *frequencyLayout, genotypes);
  // The records were collected column by column, so they need sorting before the ends and
  // neighbours say anything.
  std::sort(k.badRecords.begin(), k.badRecords.end());
  // True when record 1 is the only bad one: the list 1, 1, 1 gives the warning, 1, 1, 4 does not.
  // A table of one record is exempt, as nothing there sets the first row apart.
  if (k.n > 1 && !k.badRecords.empty() && k.badRecords.front() == 1 &&
      std::adjacent_find(k.badRecords.begin(), k.badRecords.end(), std::not_equal_to<>()) == k.badRecords.end())
    k.Warn("Record 1 looks like a header row of column names: a table with a header is read by \"Import Data\"");
  return k.out;
}

}  // namespace tav
