/*
 * Runs the data checks on small tables and compares the problems they report, joined into one text
 * in which an empty string means that nothing was found. The first test covers the table and its
 * column layout, the second an allele frequency table against the data, the third the reference
 * pedigree and the age window. Faulty tables are mostly small variations of a sound family, so the
 * expected message can be traced to the changed cell.
 */
#include <gtest/gtest.h>

#include "data/frequencies.h"
#include "formats/formats.h"

namespace tav {
namespace {

// A designed table: ID, P1, P2, age, sex, two loci.
TextGrid Table(const std::vector<std::string>& rows) {
  // One row more than the records, since row 0 is the header, and ten columns, since the data use
  // 1 to 9.
  TextGrid grid(10, static_cast<int>(rows.size()) + 1);
  FillDataTable(grid, rows);
  return grid;
}

// Only the first pedigree column is named; the second parent is in the column after it, which is
// why age comes at 4. Column numbers and counts are text, as the layout holds them.
DataLayout Layout(int records) {
  DataLayout l;
  l.useId = true, l.idColumn = "1";
  l.usePedigree = true, l.pedigreeColumn = "2";
  l.useAge = true, l.ageColumn = "4";
  l.useSex = true, l.sexColumn = "5";
  l.useGenotypes = true, l.firstGenotypeColumn = "6", l.lastGenotypeColumn = "9";
  l.useMissingAlleleCode = true;
  l.recordCount = IntToStr(records);
  return l;
}

// Each finding ends with a line feed, so a text compared whole also fixes the number and order of
// findings.
std::string All(const StringArray& found) {
  std::string text;
  for (const auto& f : found) text += f + "\n";
  return text;
}

TEST(CheckData, EachProblemIsNamedWithItsPlace) {
  const std::vector<std::string> clean = {"1 0 0 3 m 120 122 130 132", "2 0 0 3 f 124 126 134 130",
                                          "3 1 2 1 m 120 124 130 134", "4 1 2 1 f 122 126 132 130"};
  EXPECT_EQ(All(CheckData(Table(clean), Layout(4), nullptr, nullptr, {})), "");
  const struct {
    std::vector<std::string> rows;
    // Alters the standard layout for one case; null leaves it as it is.
    void (*change)(DataLayout&);
    std::string found;
  } cases[] = {
      {clean, [](DataLayout& l) { l.lastGenotypeColumn = "8"; }, "columns 6 to 8 are 3 columns, not a whole number"},
      {clean, [](DataLayout& l) { l.lastGenotypeColumn = "11"; },
       "columns 6 to 11 reach past the table's columns 1 to 9"},
      {{"1 0 0 3 m 120 122 130 132", "1 0 0 3 f 124 126 134 130"},
       nullptr,
       "Duplicate IDs: record 2 has the ID 1 of record 1"},
      {{"1 0 0 3 M 120 122 130 132", "2 0 0 3 f 124 126 134 130"},
       nullptr,
       "neither the male code 'm' nor the female code 'f' in column 5: record 1 'M'"},
      {clean, [](DataLayout& l) { l.useMissingAlleleCode = false; }, ""},
      {{"1 0 0 3 m 0 0 130 132", "2 0 0 3 f 124 126 134 130"},
       [](DataLayout& l) { l.useMissingAlleleCode = false; },
       "Alleles of 0 or below while \"Use Missing Allele Code\" is off: record 1, column 6 '0'"},
      {{"1 0 0 2015 m 120 122 130 132", "2 0 0 2016 f 124 126 134 130"},
       nullptr,
       "holds only values above 200 (record 1: 2015)"},
      {{"1 0 0 3 m 120 122 130 132", "2 1 0 3 f 124 126 134 130"},
       nullptr,
       "not older than their offspring: record 2 (age 3) has the parent 1 (age 3)"},
      {{"1 0 0 3 m 0 0 0 0", "2 0 0 3 f 124 126 134 130", "3 0 0 3 f 124 126 134 130"},
       nullptr,
       "Individuals with no typed locus: record 1"},
      {{"1 0 0 3 m 120 120 130 132", "2 0 0 3 f 120 120 134 130"},
       nullptr,
       "Locus 1 (columns 6, 7) is monomorphic: every typed allele is 120"},
      {{"1 0 0 3 m 0 0 130 132", "2 0 0 3 f 0 0 134 130", "3 0 0 3 f 120 122 134 130"},
       nullptr,
       "Locus 1 (columns 6, 7) is mostly missing: 2 of 3 individuals untyped"},
      {{"1 0 0 3 m 120 NA 130 132", "2 0 0 x f 120 122 134 130"}, nullptr, "record 1, column 7 'NA'"},
      {{"id dam sire age sex a b c d", "2 0 0 3 f 120 122 134 130"},
       nullptr,
       "Record 1 looks like a header row of column names"},
      {{"1 0 0 3 m 120 NA 130 132", "2 0 0 x f 120 122 134 130"},
       nullptr,
       "The \"Age\" column 4 holds cells that are not integers, where a job stops: record 2, column 4 'x'"},
  };
  for (const auto& c : cases) {
    // The record count must follow the rows of the case, as the cases differ in length.
    DataLayout layout = Layout(static_cast<int>(c.rows.size()));
    if (c.change) c.change(layout);
    const std::string found = All(CheckData(Table(c.rows), layout, nullptr, nullptr, {}));
    // An empty expectation demands no finding at all, any other only that its text occurs. One
    // table can raise several: the rows with "NA" and age "x" are listed twice, once for each
    // message.
    if (c.found.empty()) EXPECT_EQ(found, "");
    else EXPECT_NE(found.find(c.found), std::string::npos) << c.found << "\n--- found:\n" << found;
  }
  // The IDs in the table are distinct here. The duplicate comes from the separate list of original
  // IDs, which starts at index 1, so "a" belongs to records 1 and 3.
  EXPECT_NE(All(CheckData(Table(clean), Layout(4), nullptr, nullptr, {"", "a", "b", "a", "c"}))
                .find("Duplicate IDs: record 3 has the ID 'a' of record 1"),
            std::string::npos);
}

TEST(CheckData, FrequencyTableOfOtherLociWrongLayoutOrMissingAlleles) {
  const TextGrid data = Table({"1 0 0 3 m 120 122 130 132", "2 0 0 3 f 124 126 134 130"});
  // Fills the table from the lines and passes on the counts it found, so the layout agrees with
  // the table and only the chosen format or the content can be at fault.
  auto check = [&](const std::vector<std::string>& lines, FrequencyTableFormat format) {
    TextGrid table;
    FrequencyLayout layout;
    const DataTableCounts counts = FillFrequencyTable(table, lines);
    layout.recordCount = IntToStr(counts.records);
    layout.columnCount = IntToStr(counts.columns);
    layout.format = format;
    return All(CheckData(data, Layout(2), &table, &layout, {}));
  };
  // Two lines a locus, frequencies and then labels; the labels cover every allele in the data.
  const std::vector<std::string> two = {"0.25 0.25 0.25 0.25", "120 122 124 126", "0.25 0.25 0.25 0.25",
                                        "130 132 134 136"};
  EXPECT_EQ(check(two, FrequencyTableFormat::LabelsBelow), "");
  // Two lines make one locus where the data have two.
  EXPECT_NE(check({two[0], two[1]}, FrequencyTableFormat::LabelsBelow).find("has 1 loci and the data 2"),
            std::string::npos);
  // The same lines under the wrong format: the message also names the format under which they read
  // well.
  EXPECT_NE(check(two, FrequencyTableFormat::LabelsAbove)
                .find("wrong layout (\"Labels above frequencies\" selected): locus 1 has no allele; it reads well as "
                      "\"Labels below frequencies\""),
            std::string::npos);
  // Without labels each line is a locus, so the first label line becomes locus 2 and sums to 120 +
  // 122 + 124 + 126 = 492.
  EXPECT_NE(check(two, FrequencyTableFormat::NoLabels).find("the frequencies of locus 2 sum to 492"),
            std::string::npos);
  // Label 128 stands in place of 126, which record 2 carries.
  EXPECT_NE(check({two[0], "120 122 124 128", two[2], two[3]}, FrequencyTableFormat::LabelsBelow)
                .find("missing from the Allele Frequency Table: locus 1 allele 126 (record 2)"),
            std::string::npos);
}

// The reference pedigree against the sexes (with the sex rule) and against
// itself, and the age window against the ages.
TEST(CheckPedigreeAndAges, DamsAsMalesCyclesAndANarrowAgeWindow) {
  // Record 3 has the female 2 as first parent and the male 1 as second, so the sex rule finds
  // nothing. The cases below swap the two parents; the swap is reported with the rule on and
  // passes with it off.
  const std::vector<std::string> family = {"1 0 0 3 m 120 122 130 132", "2 0 0 3 f 124 126 134 130",
                                           "3 2 1 1 m 120 124 130 134"};
  PedigreeCheckSettings sexRule;
  sexRule.useSexData = true;
  // 30 records of ages 0..29: 435 pairs of which the window 1..1 admits 29.
  std::vector<std::string> spread;
  // Sex "u" and equal alleles throughout: only the ages differ between these records.
  for (int r = 1; r <= 30; ++r) spread.push_back(IntToStr(r) + " 0 0 " + IntToStr(r - 1) + " u 1 1 1 1");
  std::vector<std::string> spreadFamily = spread;
  // With a parent in the pedigree the suggested window comes from the pedigree, 28 to 29, instead
  // of from the whole spread of ages, 1 to 29.
  spreadFamily[0] = "1 30 29 0 u 1 1 1 1";  // parents 29 and 28 years older
  // The window cases turn on a tenth of the possible pairs. Differences of 1 alone give 29 of 435,
  // about 7 percent, and are reported. The last row widens the window to 1..3, which admits 29 +
  // 28 + 27 = 84 pairs, about 19 percent, and is silent. In the cycle case record 2 is a parent of
  // 3 but has no parents itself, so it is on no cycle.
  const struct {
    std::vector<std::string> rows;
    PedigreeCheckSettings settings;
    std::string found;
  } cases[] = {
      {family, sexRule, ""},
      {family, {}, ""},
      {{"1 0 0 3 m 1 1 1 1", "2 0 0 3 f 1 1 1 1", "3 1 2 1 m 1 1 1 1"},
       sexRule,
       "Reference pedigree dams (first parent) recorded as male: record 3 has the dam 1 ('m'); with \"Use available "
       "sex data\" ticked a job never pairs two parents of one sex: correct the \"Sex\" column or untick the box\n"
       "Reference pedigree sires (second parent) recorded as female: record 3 has the sire 2 ('f'); with \"Use "
       "available sex data\" ticked a job never pairs two parents of one sex: correct the \"Sex\" column or untick "
       "the box\n"},
      {{"1 0 0 3 m 1 1 1 1", "2 0 0 3 f 1 1 1 1", "3 1 2 1 m 1 1 1 1"}, {}, ""},
      {{"1 3 0 -1 m 1 1 1 1", "2 0 0 -1 f 1 1 1 1", "3 2 1 -1 m 1 1 1 1", "4 4 0 -1 f 1 1 1 1"},
       {},
       "Reference pedigree cycles, an individual its own ancestor (offspring -> parent): record 1 -> 3 -> 1; record 4 "
       "-> 4; correct the \"Pedigree\" columns\n"},
      {spread,
       {},
       "The permissible parent-offspring age difference GE 1 LE 1 admits 29 of the 435 offspring-parent "
       "pairs the ages allow (fewer than a tenth); the ages suggest GE 1 LE 29 (set ageDifferenceMin and "
       "ageDifferenceMax)\n"},
      {spreadFamily,
       {},
       "The permissible parent-offspring age difference GE 1 LE 1 admits 29 of the 435 offspring-parent pairs the ages allow (fewer than a tenth); the reference pedigree suggests GE 28 LE 29 (set ageDifferenceMin and ageDifferenceMax)\n"},
      {spread, {false, "1", "3"}, ""},
  };
  for (const auto& c : cases) {
    const std::string found =
        All(CheckPedigreeAndAges(Table(c.rows), Layout(static_cast<int>(c.rows.size())), c.settings));
    // Compared whole, unlike in the first test, so an extra finding fails the case too.
    EXPECT_EQ(found, c.found) << c.rows[0];
  }
}

}  // namespace
}  // namespace tav
