/*
 * Turns lines of text into tokens, loads them into a TextGrid, labels its header row from a
 * DataLayout and joins a row back into text. Column 0 holds record numbers and row 0 the labels,
 * so data starts at cell (1,1), with the column given first. Column positions in the layout are
 * kept as text and converted when labels are written, which is why a bad one shows up as an
 * EConvertError. The last test checks that a refused resize leaves the grid as it was.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "data/data.h"

namespace tav {
namespace {

// Starts at column 1 to leave out the record number.
std::vector<std::string> Row(const TextGrid& g, int r) {
  std::vector<std::string> cells;
  for (int c = 1; c < g.ColCount(); ++c) cells.push_back(g.Cell(c, r));
  return cells;
}

TEST(Tokenizer, TokenCharactersAndSeparators) {
  using V = std::vector<std::string>;
  const struct {
    const char* line;
    V tokens;
  } cases[] = {
      {"1, 0,0 ,25,m,152,156", {"1", "0", "0", "25", "m", "152", "156"}},
      {"-3 1.5e-3 A_12 C:\\x 12;7", {"-3", "1.5e-3", "A_12", "C:\\x", "12;7"}},
      {"a+b x/y", {"a", "b", "x", "y"}},
      {"\"abc def\"", {"abc", "def"}},
      {"  ,,\t ", {}},
      {"a\nb\x01"
       "c\xe9"
       "d",
       {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TokenizeLine(c.line, IsDataTokenChar), c.tokens) << c.line;
  // The hyphen is the difference here: it belongs to a data token, as in -3, but separates
  // frequencies.
  EXPECT_EQ(TokenizeLine("0.2-0.3", IsFrequencyTokenChar), (V{"0.2", "0.3"}));
}

TEST(FillDataTable, RecordsCountsAndLabels) {
  TextGrid g(5, 2);
  // An empty line takes no record number; a line of blanks is a record without cells.
  DataTableCounts n = FillDataTable(g, {"1 2 3 4 5 6 7 8 9", "", "   ", "a b c d e f g h i", "x y z 1 2 3 4"});
  EXPECT_EQ(n.records, 4);
  EXPECT_EQ(n.columns, 7);  // the last record decides
  EXPECT_EQ(g.RowCount(), 5);
  EXPECT_EQ(g.ColCount(), 8);
  EXPECT_EQ(g.Cell(0, 2), "2");
  EXPECT_EQ(g.Cell(1, 2), "");
  EXPECT_EQ(g.Cell(0, 0), "");
  EXPECT_EQ(Row(g, 4), (std::vector<std::string>{"x", "y", "z", "1", "2", "3", "4"}));
  // The first record has nine values, but the last one sets the width to 7, so its eighth value is
  // gone and the read gives empty text.
  EXPECT_EQ(g.Cell(8, 1), "");  // beyond the column count
}

TEST(FillDataTable, LastLineOfBlanksGivesNoDataColumn) {
  TextGrid g;
  DataTableCounts n = FillDataTable(g, {"1 2", "  "});
  EXPECT_EQ(n.records, 2);
  EXPECT_EQ(n.columns, 0);
  EXPECT_EQ(g.ColCount(), 1);
  // Record numbers are still written when no data column is left.
  EXPECT_EQ(g.Cell(0, 2), "2");
}

TEST(FillDataTable, NoRecordLeavesOnlyTheHeaderRow) {
  TextGrid g(5, 7);
  g.SetCell(2, 3, "old");
  DataTableCounts n = FillDataTable(g, {"", ""});
  EXPECT_EQ(n.records, 0);
  EXPECT_EQ(g.RowCount(), 1);
  EXPECT_EQ(g.ColCount(), 1);
}

// Builds one record of the given width, so the grid has dataColumns + 1 columns and an unlabelled
// header row.
TextGrid Table(int dataColumns) {
  TextGrid g;
  std::string line;
  for (int c = 1; c <= dataColumns; ++c) line += "1 ";
  FillDataTable(g, {line});
  return g;
}

TEST(RelabelDataColumns, LabelsInOrderLaterWins) {
  TextGrid g = Table(10);
  DataLayout l;
  l.useId = true, l.idColumn = "1";
  l.usePedigree = true, l.pedigreeColumn = "2";
  l.useAge = true, l.ageColumn = "4";
  // Age and sex share column 4 on purpose: sex is labelled after age, so " Sex" is what remains.
  l.useSex = true, l.sexColumn = "4";
  l.useOutputFlag = true, l.outputFlagColumn = "11";  // outside: skipped
  l.useGenotypes = true, l.firstGenotypeColumn = "6", l.lastGenotypeColumn = "9";
  RelabelDataColumns(g, l);
  std::vector<std::string> header;
  for (int c = 1; c < g.ColCount(); ++c) header.push_back(g.Cell(c, 0));
  EXPECT_EQ(header, (std::vector<std::string>{" ID", " P1", " P2", " Sex", "", " L1a", " L1b", " L2a", " L2b", ""}));
  // The second parent's column is derived from the first, 2 + 1 = 3, and written back into the
  // layout.
  EXPECT_EQ(l.secondParentColumn, "3");
}

TEST(RelabelDataColumns, RangesThatAreNotLabelled) {
  TextGrid g = Table(8);
  DataLayout l;
  l.usePedigree = true, l.pedigreeColumn = "8";  // second parent would be past the last column
  l.useGenotypes = true, l.firstGenotypeColumn = "6", l.lastGenotypeColumn = "8";  // odd width
  RelabelDataColumns(g, l);
  for (int c = 1; c < g.ColCount(); ++c) EXPECT_EQ(g.Cell(c, 0), "") << c;
  EXPECT_EQ(l.secondParentColumn, "0");
  l.pedigreeColumn = "2147483647";  // the largest integer: no overflow into a column in range
  RelabelDataColumns(g, l);
  EXPECT_EQ(l.secondParentColumn, "0");
}

// Labels are written one at a time as each column is converted: the identifier is already in place
// when 'x' throws, and sex in column 3 is never reached.
TEST(RelabelDataColumns, BadColumnTextStopsAfterEarlierLabels) {
  TextGrid g = Table(5);
  DataLayout l;
  l.useId = true, l.idColumn = "1";
  l.useAge = true, l.ageColumn = "x";
  l.useSex = true, l.sexColumn = "3";
  try {
    RelabelDataColumns(g, l);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
  }
  EXPECT_EQ(g.Cell(1, 0), " ID");
  EXPECT_EQ(g.Cell(3, 0), "");
}

TEST(DataGridLine, BlankCellEndsTheLine) {
  TextGrid g(6, 3);
  // The 7 in column 4 is lost because the blank in column 3 ends the line first.
  g.SetCell(1, 1, "12"), g.SetCell(2, 1, "0"), g.SetCell(3, 1, " "), g.SetCell(4, 1, "7");
  EXPECT_EQ(DataGridLine(g, 1), "12,0");
  EXPECT_EQ(DataGridLine(g, 2), "");
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

TEST(TextGrid, RefusesTablesTooLargeToHold) {
  TextGrid g(3, 3);
  g.SetCell(1, 1, "kept");
  // The size is checked before anything changes, so the old dimensions and cells survive the
  // exception.
  EXPECT_THROW(g.Resize(TextGrid::kMaxColumns + 1, 2), EInvalidInt);
  EXPECT_THROW(g.Resize(100000, 100000), EInvalidInt);
  EXPECT_EQ(g.ColCount(), 3);
  EXPECT_EQ(g.Cell(1, 1), "kept");
}

}  // namespace
}  // namespace tav
