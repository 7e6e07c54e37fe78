/*
 * Checks the generator of made-up allele frequency tables by the cells it writes, the layout it
 * leaves behind and its refusals. The settings go in as text through a FrequencyLayout, and the
 * results come back in both the grid and that same layout. One test hands the two on to
 * ReadFrequencyTable, so the writer and the reader must agree on the table's form.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "data/frequencies.h"

namespace tav {
namespace {

struct SyntheticCase {
  const char* alleles;
  SyntheticDistribution distribution;
  std::vector<std::string> row;
};

TEST(AddSyntheticFrequencies, RowsByDistribution) {
  using D = SyntheticDistribution;
  // Cells are rounded to four decimals, yet each row sums to 1: three shares of 0.3333 would give
  // 0.9999, so the first becomes 0.3334. Under Zipf, share a is proportional to 1/a: 8 alleles
  // start at 1 / (1 + 1/2 + ... + 1/8) = 0.3679, and the second is half of that, 0.184.
  const SyntheticCase cases[] = {
      {"8", D::Uniform, {"0.125", "0.125", "0.125", "0.125", "0.125", "0.125", "0.125", "0.125"}},
      {"3", D::Uniform, {"0.3334", "0.3333", "0.3333"}},
      {"8", D::Zipf, {"0.3679", "0.184", "0.1226", "0.092", "0.0736", "0.0613", "0.0526", "0.046"}},
      {"10",
       D::Zipf,
       {"0.3414", "0.1707", "0.1138", "0.0854", "0.0683", "0.0569", "0.0488", "0.0427", "0.0379", "0.0341"}},
      {"1", D::Uniform, {"1"}},
      {"1", D::Zipf, {"1"}},
  };
  for (const auto& c : cases) {
    TextGrid grid(5, 5);
    FrequencyLayout layout;
    layout.syntheticLoci = "3";
    layout.syntheticAlleles = c.alleles;
    layout.syntheticDistribution = c.distribution;
    AddSyntheticFrequencies(grid, layout);
    const int k = static_cast<int>(c.row.size());
    // Column 0 and row 0 hold headings, so the 5 by 5 grid must grow to 9 columns for 8 alleles
    // and shrink to 4 for 3.
    ASSERT_EQ(grid.ColCount(), k + 1);
    ASSERT_EQ(grid.RowCount(), 4);
    for (int r = 1; r <= 3; ++r)
      for (int a = 1; a <= k; ++a) EXPECT_EQ(grid.Cell(a, r), c.row[a - 1]) << c.alleles << " r" << r << " a" << a;
  }
}

TEST(AddSyntheticFrequencies, DefaultsSelectNoLabelsAndReadBack) {
  TextGrid grid(5, 5);
  FrequencyLayout layout;
  layout.format = FrequencyTableFormat::LabelsBelow;
  layout.fileName = "kept";
  AddSyntheticFrequencies(grid, layout);
  EXPECT_EQ(layout.format, FrequencyTableFormat::NoLabels);
  EXPECT_EQ(layout.recordCount, "10");
  EXPECT_EQ(layout.columnCount, "8");
  EXPECT_EQ(layout.fileName, "kept");
  EXPECT_EQ(grid.Cell(8, 0), "8");
  EXPECT_EQ(grid.Cell(0, 10), "L10 Freq");

  RealMatrix f;
  IntegerMatrix l;
  ReadFrequencyTable(grid, layout, f, l);
  ASSERT_EQ(Count(f), 10);
  // With no labels in the table the reader numbers the alleles 1 to 8; element 0 is padding.
  EXPECT_EQ(l[10], (IntegerArray{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_DOUBLE_EQ(f[10][8], 0.125);
}

TEST(AddSyntheticFrequencies, RefusalsChangeNothing) {
  struct Case {
    const char* loci;
    const char* alleles;
    const char* message;
  } cases[] = {
      {"0", "8", "Number of loci should be positive integer."},
      {"", "8", "Number of loci should be positive integer."},
      {"-2", "0", "Number of loci should be positive integer."},  // loci tested first
      {"10", "0", "Number of alleles should be positive integer."},
      {"10", " ", "Number of alleles should be positive integer."},
  };
  for (const auto& c : cases) {
    TextGrid grid(3, 3);
    grid.SetCell(1, 1, "0.5");
    FrequencyLayout layout;
    layout.syntheticLoci = c.loci;
    layout.syntheticAlleles = c.alleles;
    try {
      AddSyntheticFrequencies(grid, layout);
      ADD_FAILURE() << c.loci << "/" << c.alleles;
    } catch (const EInvalidInt& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Size, cell and format must be as before the call, so both counts have to be checked before
    // anything is written.
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.Cell(1, 1), "0.5");
    EXPECT_EQ(layout.format, FrequencyTableFormat::None);
  }
}

}  // namespace
}  // namespace tav
