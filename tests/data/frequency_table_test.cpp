/*
 * Loads allele frequency text into a grid, labels its rows and reads it back as a matrix of
 * frequencies and a matching matrix of integer allele labels. Loading fixes the record and column
 * counts, the layout carries them as text together with the chosen format, and reading relies on
 * both. With labels, two neighbouring rows make one locus; without them each row is a locus. The
 * matrices count from 1, with element 0 as a placeholder that Count leaves out.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/errors.h"
#include "core/text.h"
#include "data/frequencies.h"

namespace tav {
namespace {

// A frequency grid as the file command leaves it, with the chosen format.
struct Table {
  TextGrid grid{5, 5};
  FrequencyLayout layout;
  // The counts have to be copied into the layout after the fill, because ReadFrequencyTable takes
  // the table's extent from there. The default format None makes reading a no-op.
  explicit Table(const std::vector<std::string>& lines, FrequencyTableFormat format = FrequencyTableFormat::None) {
    DataTableCounts counts = FillFrequencyTable(grid, lines);
    layout.recordCount = IntToStr(counts.records);
    layout.columnCount = IntToStr(counts.columns);
    layout.format = format;
  }
};

struct FillCase {
  const char* name;
  std::vector<std::string> lines;
  // Both leave out the header row and the record number column, so the grid is one larger each
  // way.
  int records, columns;                                            // as the counts show them
  std::vector<std::pair<std::pair<int, int>, std::string>> cells;  // (col,row) -> text
};

class FillFrequencyTableTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillFrequencyTableTest, CellsAndCounts) {
  const FillCase& c = GetParam();
  TextGrid grid(7, 9);
  // Old content and a larger starting size show that a fill resets the grid instead of writing
  // over it.
  grid.SetCell(3, 3, "old");
  DataTableCounts counts = FillFrequencyTable(grid, c.lines);
  EXPECT_EQ(counts.records, c.records);
  EXPECT_EQ(counts.columns, c.columns);
  EXPECT_EQ(grid.RowCount(), c.records + 1);
  EXPECT_EQ(grid.ColCount(), c.columns + 1);
  for (const auto& [at, text] : c.cells)
    EXPECT_EQ(grid.Cell(at.first, at.second), text) << at.first << "," << at.second;
}

// The width is that of the widest record, where separators at the end of a line can add to it:
// "0.5,0.5," gives 2 columns, but "0.5,0.5,," gives 3. In the same way the blank and the \x7f
// closing " 0.5 0.5 \x7f" reserve a third column. Doubled separators between values add nothing. A
// line of commas counts as a record, while lines of blanks or control characters are skipped. An
// empty file still reports one record and one column.
INSTANTIATE_TEST_SUITE_P(
    Files, FillFrequencyTableTest,
    ::testing::Values(
        FillCase{"TwoLines", {"0.25 0.25 0.5", "152 154 160"}, 2, 3, {{{1, 1}, "0.25"}, {{3, 2}, "160"}}},
        FillCase{"EmptyFileKeepsResetSize", {}, 1, 1, {{{1, 1}, ""}, {{3, 3}, ""}}},
        FillCase{"WidestRecordNotLast", {"1 2 3 4", "5"}, 2, 4, {{{4, 1}, "4"}, {{1, 2}, "5"}, {{2, 2}, ""}}},
        FillCase{"OneTrailingSeparatorReservesNothing", {"0.5,0.5,"}, 1, 2, {{{2, 1}, "0.5"}}},
        FillCase{"TwoTrailingSeparatorsReserveAColumn", {"0.5,0.5,,", "1 2"}, 2, 3, {{{3, 1}, ""}}},
        FillCase{"DoubleSeparatorsInsideReserveNothing", {"1,,2,,3"}, 1, 3, {{{3, 1}, "3"}}},
        FillCase{"HyphenSeparates", {"1e-3 -0.5"}, 1, 3, {{{1, 1}, "1e"}, {{2, 1}, "3"}, {{3, 1}, "0.5"}}},
        FillCase{"BlankAndControlLinesSkipped",
                 {"", "   ", "\t\x01", " 0.5 0.5 \x7f"},
                 1,
                 3,
                 {{{1, 1}, "0.5"}, {{2, 1}, "0.5"}}},
        FillCase{"OnlySeparatorsIsARecord", {",,,", "0.1"}, 2, 1, {{{1, 2}, "0.1"}}},
        FillCase{"HighBytesSeparate",
                 {"0.2\xe9\xff"
                  "0.8"},
                 1,
                 2,
                 {{{2, 1}, "0.8"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Random bytes, digits and separators load and then either read or fail with
// one of the table's own exceptions, in every format.
TEST(FillFrequencyTable, BinaryContentLoadsAndReadsOrFails) {
  // A fixed seed makes the 50 rounds repeat the same bytes on each run, so a failure can be
  // reproduced.
  std::mt19937 random(7);
  const std::string alphabet = "0123456789.e-, \r\n\t\x1a\xff\x01";
  for (int round = 0; round < 50; ++round) {
    std::string bytes(2000, '\0');
    // Odd rounds use the full byte range; even rounds draw from the alphabet of digits, separators
    // and line ends, which produces text much closer to a real table.
    for (auto& b : bytes) b = round % 2 ? static_cast<char>(random() & 0xff) : alphabet[random() % alphabet.size()];
    Table t(SplitTextLines(bytes));
    EXPECT_EQ(t.grid.ColCount(), StrToInt(t.layout.columnCount) + 1);
    for (auto format :
         {FrequencyTableFormat::LabelsBelow, FrequencyTableFormat::LabelsAbove, FrequencyTableFormat::NoLabels}) {
      t.layout.format = format;
      RealMatrix f;
      IntegerMatrix l;
      try {
        ReadFrequencyTable(t.grid, t.layout, f, l);
        // A successful read must pair each frequency with a label, so both rows of a locus have
        // the same length.
        for (int i = 1; i <= Count(f); ++i) EXPECT_EQ(Count(f[i]), Count(l[i]));
      } catch (const EInvalidInt&) {
      } catch (const EConvertError&) {}
    }
  }
}

TEST(RelabelFrequencyTable, LabelsByFormat) {
  struct Case {
    FrequencyTableFormat format;
    std::vector<std::string> labels;  // cells (0, 1..4)
  } cases[] = {
      {FrequencyTableFormat::LabelsAbove, {"L1 Allele", "L1Freq", "L2 Allele", "L2Freq"}},
      {FrequencyTableFormat::LabelsBelow, {"L1 Freq", "L1 Allele", "L2 Freq", "L2 Allele"}},
      {FrequencyTableFormat::NoLabels, {"L1 Freq", "L2 Freq", "L3 Freq", "L4 Freq"}},
      {FrequencyTableFormat::None, {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    Table t({"1 2", "3 4", "5 6", "7 8"}, c.format);
    // Old text in the label column has to go even with format None, which writes no labels of its
    // own.
    t.grid.SetCell(0, 1, "stale");
    RelabelFrequencyTable(t.grid, t.layout);
    // Formats with labels number the loci by pairs of rows, so rows 3 and 4 belong to L2; without
    // labels row 3 is L3.
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(t.grid.Cell(0, r), c.labels[r - 1]) << static_cast<int>(c.format);
    EXPECT_EQ(t.grid.Cell(1, 0), "1");
    EXPECT_EQ(t.grid.Cell(2, 0), "2");
  }
}

TEST(ReadFrequencyTable, LabelsBelowAndAbove) {
  // Rows 1 and 2 form the first locus, rows 3 and 4 the second. The second has two alleles in a
  // grid three columns wide, which leaves its third cells empty.
  Table below({"0.25 0.25 0.5", "152 154 160", "0.7 0.3", "152 156"}, FrequencyTableFormat::LabelsBelow);
  RealMatrix f;
  IntegerMatrix l;
  ReadFrequencyTable(below.grid, below.layout, f, l);
  ASSERT_EQ(Count(f), 2);
  EXPECT_EQ(f[1], (RealArray{0, 0.25, 0.25, 0.5}));
  EXPECT_EQ(l[1], (IntegerArray{0, 152, 154, 160}));
  EXPECT_EQ(f[2], (RealArray{0, 0.7, 0.3}));  // the empty third label cell is skipped
  EXPECT_EQ(l[2], (IntegerArray{0, 152, 156}));

  // The same grid read with the labels above: no label cell holds an integer.
  below.layout.format = FrequencyTableFormat::LabelsAbove;
  ReadFrequencyTable(below.grid, below.layout, f, l);
  ASSERT_EQ(Count(f), 2);
  // Row 1 is now taken for the labels, and 0.25 and 0.5 are not integers, so no column counts as
  // an allele. The locus itself stays, with an empty row, and the values of the earlier read are
  // gone.
  EXPECT_EQ(Count(f[1]), 0);
  EXPECT_EQ(Count(l[1]), 0);
}

TEST(ReadFrequencyTable, NoLabelsNumbersTheColumns) {
  Table t({"0.2 0.3 0.5", "0.6 0.4"}, FrequencyTableFormat::NoLabels);
  RealMatrix f;
  IntegerMatrix l;
  ReadFrequencyTable(t.grid, t.layout, f, l);
  ASSERT_EQ(Count(f), 2);
  // Each allele's label is its column number. The second row has only two values, so its empty
  // third cell gets neither a frequency nor a label.
  EXPECT_EQ(l[1], (IntegerArray{0, 1, 2, 3}));
  EXPECT_EQ(l[2], (IntegerArray{0, 1, 2}));
  EXPECT_EQ(f[2], (RealArray{0, 0.6, 0.4}));
}

TEST(ReadFrequencyTable, NoFormatLeavesTheOutputs) {
  Table t({"0.5 0.5"});
  // The 9s are marker values: they would disappear if the call cleared or resized its outputs.
  RealMatrix f{{9}};
  IntegerMatrix l{{9}};
  ReadFrequencyTable(t.grid, t.layout, f, l);
  EXPECT_EQ(f, (RealMatrix{{9}}));
  EXPECT_EQ(l, (IntegerMatrix{{9}}));
}

// Covers both kinds of refusal: EInvalidInt for counts that can't make a table, and EConvertError
// for a cell that doesn't convert. An empty cell is an error only where its label exists: "0.5"
// over "152 154" fails on the frequency missing above 154, while an empty label cell is passed
// over.
TEST(ReadFrequencyTable, Failures) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    FrequencyTableFormat format;
    // Loading no lines still counts one record and one column, so counts of 0 can only be reached
    // by setting these by hand.
    const char* recordCount;  // nullptr: as loaded
    const char* columnCount;
    std::string message;
    // True when an EConvertError is expected, false for an EInvalidInt.
    bool conversion;
  } cases[] = {
      {"NothingLoaded",
       {},
       FrequencyTableFormat::NoLabels,
       "0",
       "0",
       "Number of records in Allele Frequency Table should be positive integer.",
       false},
      {"NoColumns",
       {},
       FrequencyTableFormat::NoLabels,
       "1",
       "0",
       "Number of columns in Allele Frequency Table should be positive integer.",
       false},
      {"OddRecords",
       {"0.5", "1", "0.5"},
       FrequencyTableFormat::LabelsBelow,
       nullptr,
       nullptr,
       "Number of records in Allele Frequency Table should be even.",
       false},
      {"OddRecordsAbove",
       {"1", "0.5", "2"},
       FrequencyTableFormat::LabelsAbove,
       nullptr,
       nullptr,
       "Number of records in Allele Frequency Table should be even.",
       false},
      {"NegativeExponent",
       {"1e-3"},
       FrequencyTableFormat::NoLabels,
       nullptr,
       nullptr,
       "'1e' is not a valid floating point value",
       true},
      {"LabelTooLong",
       {"0.5 0.5", "152 99999999999"},
       FrequencyTableFormat::LabelsBelow,
       nullptr,
       nullptr,
       "'99999999999' is not a valid integer value",
       true},
      {"FrequencyNotANumber",
       {"0.5 x", "152 154"},
       FrequencyTableFormat::LabelsBelow,
       nullptr,
       nullptr,
       "'x' is not a valid floating point value",
       true},
      {"FrequencyMissingUnderLabel",
       {"0.5", "152 154"},
       FrequencyTableFormat::LabelsBelow,
       nullptr,
       nullptr,
       "'' is not a valid floating point value",
       true},
      {"ExponentTooLarge",
       {"1e999"},
       FrequencyTableFormat::NoLabels,
       nullptr,
       nullptr,
       "'1e999' is not a valid floating point value",
       true},
  };
  for (const auto& c : cases) {
    Table t(c.lines, c.format);
    if (c.recordCount) t.layout.recordCount = c.recordCount;
    if (c.columnCount) t.layout.columnCount = c.columnCount;
    RealMatrix f;
    IntegerMatrix l;
    try {
      ReadFrequencyTable(t.grid, t.layout, f, l);
      // Reached only when the read returns normally, which for these cases is itself the failure.
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const EInvalidInt& e) {
      EXPECT_FALSE(c.conversion) << c.name;
      EXPECT_EQ(e.what(), c.message) << c.name;
    } catch (const EConvertError& e) {
      EXPECT_TRUE(c.conversion) << c.name;
      EXPECT_EQ(e.what(), c.message) << c.name;
    }
  }
}

// An exponent without a hyphen stays in one token and converts as a whole, unlike "1e-3", which is
// split into "1e" and "3" while loading.
TEST(ReadFrequencyTable, PositiveExponentReads) {
  Table t({"1e3 2E1"}, FrequencyTableFormat::NoLabels);
  RealMatrix f;
  IntegerMatrix l;
  ReadFrequencyTable(t.grid, t.layout, f, l);
  EXPECT_EQ(f[1], (RealArray{0, 1000, 20}));
}

}  // namespace
}  // namespace tav
