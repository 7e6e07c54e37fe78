#include <gtest/gtest.h>

#include "core/errors.h"
#include "inputs/inputs.h"

namespace tav {
namespace {

// Records: id, p1, p2, age, sex, flag, then two loci.
struct Fixture {
  TextGrid grid;
  DataLayout layout;
  Fixture() {
    FillDataTable(grid, {"11 0 0 25 m 1 152 156 7 7", "12 1 0 -1 M 0 152 152 0 8", "13 1 2 999 \" f \" 1 156 154 9 7"});
    layout.recordCount = "3";
    layout.idColumn = "1";
    layout.usePedigree = true;
    layout.pedigreeColumn = "2";
    layout.ageColumn = "4";
    layout.sexColumn = "5";
    layout.outputFlagColumn = "6";
    layout.firstGenotypeColumn = "7";
    layout.lastGenotypeColumn = "10";
  }
};

TEST(Readers, ColumnsOfTheTable) {
  Fixture f;
  EXPECT_EQ(ReadAges(f.grid, f.layout), (IntegerArray{0, 25, -1, 999}));
  EXPECT_EQ(ReadIdentifiers(f.grid, f.layout), (IntegerArray{0, 11, 12, 13}));
  EXPECT_EQ(ReadSexes(f.grid, f.layout), (IntegerArray{0, 2, 0, 1}));  // "M" is not "m"
  EXPECT_EQ(ReadOutputFlags(f.grid, f.layout), (BooleanArray{0, 1, 0, 1}));
  PedigreeType p = ReadPedigreeColumns(f.grid, f.layout);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[3], (ParentPair{1, 2}));
  dna_type raw = ReadGenotypes(f.grid, f.layout);
  EXPECT_EQ(raw.individuals, 3);
  EXPECT_EQ(raw.loci, 2);
  EXPECT_EQ(raw.genotypes[3], (IntegerArray{0, 156, 154, 9, 7}));
}

TEST(Readers, EqualSexCodesMeanMale) {
  Fixture f;
  f.layout.maleCode = " f ";
  f.layout.femaleCode = "f";
  EXPECT_EQ(ReadSexes(f.grid, f.layout)[3], 2);
}

TEST(Readers, OddGenotypeRangeIgnoresTheSpareColumn) {
  Fixture f;
  f.layout.lastGenotypeColumn = "9";
  dna_type raw = ReadGenotypes(f.grid, f.layout);
  EXPECT_EQ(raw.loci, 1);
  EXPECT_EQ(raw.genotypes[1].size(), 3u);
}

// A genotype range that leaves the table fails at the first cell of record 1
// that does not convert, however wide the typed range (no table of that width
// is allocated, no column arithmetic overflows).
TEST(Readers, GenotypeRangeBeyondTheTableFailsInReadingOrder) {
  const struct {
    const char *first, *last, *message;
  } cases[] = {
      {"7", "12", "'' is not a valid integer value"},
      {"7", "2000000000", "'' is not a valid integer value"},
      {"-2147483648", "2147483647", "'' is not a valid integer value"},
      {"5", "2000000000", "'m' is not a valid integer value"},
      {"-500601001", "0", "'' is not a valid integer value"},  // 250 million loci, left of the table
  };
  for (const auto& c : cases) {
    Fixture f;
    f.layout.firstGenotypeColumn = c.first;
    f.layout.lastGenotypeColumn = c.last;
    try {
      ReadGenotypes(f.grid, f.layout);
      ADD_FAILURE() << c.first << " to " << c.last;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.first << " to " << c.last;
    }
  }
}

// Without records no cell is read, yet a range no table can have was
// allocated in full (2000000000 columns: 8 GB for row 0).
TEST(Readers, GenotypeRangeWithoutRecords) {
  Fixture f;
  f.layout.recordCount = "0";
  f.layout.firstGenotypeColumn = "7";
  f.layout.lastGenotypeColumn = "16";
  EXPECT_EQ(ReadGenotypes(f.grid, f.layout).loci, 5);
  f.layout.lastGenotypeColumn = "2000000000";
  try {
    ReadGenotypes(f.grid, f.layout);
    ADD_FAILURE();
  } catch (const EInvalidInt& e) {
    EXPECT_STREQ(e.what(), "The genotype columns 7 to 2000000000 lie beyond the largest table of 1048576 columns");
  }
  f.layout.firstGenotypeColumn = "-500601001";
  f.layout.lastGenotypeColumn = "0";
  EXPECT_THROW(ReadGenotypes(f.grid, f.layout), EInvalidInt);
}

TEST(Readers, FailuresCarryTheirMessages) {
  const struct {
    void (*change)(DataLayout&);
    const char* message;
  } cases[] = {
      {[](DataLayout& l) { l.usePedigree = false; }, "Pedigree columns not checked."},
      {[](DataLayout& l) { l.pedigreeColumn = "0"; }, "Invalid pedigree column."},
      {[](DataLayout& l) { l.pedigreeColumn = "-2"; }, "Invalid pedigree column."},
      {[](DataLayout& l) { l.recordCount = "0"; }, "Invalid number of records."},
  };
  for (const auto& c : cases) {
    Fixture f;
    c.change(f.layout);
    try {
      ReadPedigreeColumns(f.grid, f.layout);
      ADD_FAILURE() << c.message;
    } catch (const EInvalidInt& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  Fixture f;
  f.layout.ageColumn = "5";  // sex letters in the age column
  try {
    ReadAges(f.grid, f.layout);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'m' is not a valid integer value");
  }
  f.layout.recordCount = "4";  // a record beyond the table reads empty cells
  EXPECT_THROW(ReadIdentifiers(f.grid, f.layout), EConvertError);
}

TEST(RecodeAlleles, IndicesMissingAndUnlisted) {
  dna_type raw;
  raw.individuals = 2;
  raw.loci = 2;
  raw.genotypes = {{}, {0, 152, 156, 0, 7}, {0, 160, 152, -1, 9}};
  IntegerArrayList labels = {{}, {0, 152, 156, 152}, {0, 7, 0, 9}};
  dna_type coded = RecodeAlleles(labels, raw, 0);
  EXPECT_EQ(coded.genotypes[1], (IntegerArray{0, 3, 2, 0, 1}));  // last index of a repeated label; code 0 missing
  EXPECT_EQ(coded.genotypes[2], (IntegerArray{0, 0, 3, 0, 3}));  // 160 unlisted; -1 unlisted
  dna_type unchecked = RecodeAlleles(labels, raw, -1);
  EXPECT_EQ(unchecked.genotypes[1][3], 2);  // 0 is a label when no missing code is in force
  EXPECT_EQ(unchecked.genotypes[2][3], 0);  // -1 is the code then
  IntegerArrayList oneLocus = {{}, {0, 152}};
  EXPECT_EQ(RecodeAlleles(oneLocus, raw, -1).genotypes[1], (IntegerArray{0, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace tav
