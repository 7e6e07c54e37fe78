/*
 * Tests the simulation of dropouts, miscalls and missing values in genotypes, the summary of the
 * changes and the writing of the result into a table. Each change is a one-based row of
 * individual, locus, old pair, new pair and kind, and the summary reads these same rows. The
 * generator is passed in and keeps its seed, so comparing seeds shows whether and how often the
 * simulation drew. The central test replays the events with a copy of the generator, which makes
 * the order of draws part of what is fixed here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors.h"
#include "core/text.h"
#include "data/frequencies.h"

namespace tav {
namespace {

// Slot 0 is padding in both tables, and allele n has its frequency and its label at the same
// index.
const RealMatrix kFreqs = {{0}, {0, 0.25, 0.25, 0.25, 0.25}};
const IntegerMatrix kLabels = {{0}, {0, 152, 154, 156, 158}};

// Locus l of an individual has its alleles at 2l - 1 and 2l, with index 0 unused.
dna_type OneGenotype(int32_t a, int32_t b) { return {1, 1, {{0, 0, 0}, {0, a, b}}, nullptr}; }

// Rates are passed as text, so a test can also give one that does not convert.
SimulationSettings Rates(const char* dropout, const char* miscall, const char* missing) {
  SimulationSettings s;
  s.simulateErrors = true;
  s.simulatedDropoutRate = dropout;
  s.simulatedMiscallRate = miscall;
  s.simulatedMissingRate = missing;
  return s;
}

DataLayout MissingCode(std::string code) {
  DataLayout layout;
  layout.useMissingAlleleCode = true;
  layout.missingAlleleCode = std::move(code);
  return layout;
}

// Several rows hold more than one fault to fix which is reported first: "1" and "2" are out of
// range, yet the unconvertible "x" wins. The last row shows that the missing code is converted
// even when the missing rate is 0.
TEST(SimulateGenotypingErrors, RefusalsInTheirOrder) {
  struct Case {
    const char *dropout, *miscall, *missing;
    bool useMissingCode;
    const char* code;
    const char* message;
  } cases[] = {
      {"1", "2", "x", true, "0", "'x' is not a valid floating point value"},  // all converted first
      {"-0.1", "2", "0", true, "0", "Dropout rate should be in interval [0,1)."},
      {"0", "1", "-1", true, "0", "Miscall rate should be in interval [0,1)."},
      {"0", "0", "1", true, "0", "Missing value rate should be in interval [0,1)."},
      {"0", "0", "0.0", true, "0", "At least one rate should be positive."},
      {"0", "0", "0.1", false, "0", "Missing code box not checked"},
      {"0.1", "0", "0", false, "none", "'none' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    DataLayout layout = MissingCode(c.code);
    layout.useMissingAlleleCode = c.useMissingCode;
    dna_type dna = OneGenotype(152, 154);
    SimulatedErrorList errors;
    UniformGenerator g;
    try {
      SimulateGenotypingErrors(kFreqs, kLabels, dna, errors, Rates(c.dropout, c.miscall, c.missing), layout, g);
      ADD_FAILURE() << c.message;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // A refusal comes before the first draw, so the generator is left where it was.
    EXPECT_EQ(g.seed, 0u);
  }
}

// The events of one individual at one locus, replayed from the generator's
// own sequence in the documented order of draws.
struct Replay {
  int32_t a, b;
  std::vector<IntegerArray> entries;
  // Side 0 replaces the second allele and side 1 the first. The old pair is stored before the
  // change and the new one after it: Change(0, 152, 1) on 152/156 records {0, 1, 1, 152, 156, 152,
  // 152, 1}.
  void Change(int s, int32_t allele, int kind) {
    IntegerArray e = {0, 1, 1, a, b, 0, 0, kind};
    (s == 0 ? b : a) = allele;
    e[5] = a;
    e[6] = b;
    entries.push_back(e);
  }
};

TEST(SimulateGenotypingErrors, DrawOrderOfTheThreeEvents) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    // Every third seed starts from 152/152, where a dropout can change nothing.
    const int32_t start1 = 152, start2 = seed % 3 == 0 ? 152 : 156;  // some homozygotes
    // The copy is taken before the simulation runs, so both generators start from the same seed.
    UniformGenerator g{seed * 2654435761u}, ref = g;
    dna_type dna = OneGenotype(start1, start2);
    SimulatedErrorList errors;
    SimulateGenotypingErrors(kFreqs, kLabels, dna, errors, Rates("0.5", "0.5", "0.5"), MissingCode("0"), g);

    Replay r{start1, start2, {}};
    if (ref.Draw() < 0.5) {
      // The side is drawn for a homozygote too, though nothing is then changed or listed. Drawing
      // only for heterozygotes would shift every later draw.
      const int s = ref.Draw() < 0.5 ? 0 : 1;
      if (r.a != r.b) r.Change(s, s == 0 ? r.a : r.b, 1);
    }
    if (ref.Draw() < 0.5) {
      const int s = ref.Draw() < 0.5 ? 0 : 1;
      // Four equally frequent alleles map a draw to index 1..4: 0.6 * 4 = 2.4 gives index 3, label
      // 156. Drawing the label already there leaves no entry. The comparison uses the pair as the
      // dropout left it, so the events build on each other.
      const int32_t label = kLabels[1][static_cast<int>(ref.Draw() * 4) + 1];
      if ((s == 0 ? r.b : r.a) != label) r.Change(s, label, 2);
    }
    // The side is drawn only if the event happens, and one allele of the pair becomes the missing
    // code 0.
    if (ref.Draw() < 0.5) r.Change(ref.Draw() < 0.5 ? 0 : 1, 0, 3);

    ASSERT_EQ(Count(errors), static_cast<int>(r.entries.size())) << seed;
    // The simulated list starts at 1 and the replayed one at 0.
    for (size_t k = 0; k < r.entries.size(); ++k) EXPECT_EQ(errors[k + 1], r.entries[k]) << seed;
    EXPECT_EQ(dna.genotypes[1], (IntegerArray{0, r.a, r.b})) << seed;
    // Equal seeds show that the simulation made no draw more or less than the replay.
    EXPECT_EQ(g.seed, ref.seed) << seed;
  }
}

// All 120 genotypes start heterozygous, so a dropout rate of 0.2 gives about 24 changes. With the
// other rates at 0 a genotype can be listed only once, which is why the order below is strict.
TEST(SimulateGenotypingErrors, EventsListedByIndividualThenLocus) {
  dna_type dna{30, 4, dna_table(31, IntegerArray{0, 152, 154, 156, 158, 152, 156, 154, 158}), nullptr};
  const RealMatrix f(5, kFreqs[1]);
  const IntegerMatrix l(5, kLabels[1]);
  SimulatedErrorList errors;
  UniformGenerator g;
  SimulateGenotypingErrors(f, l, dna, errors, Rates("0.2", "0", "0"), MissingCode("0"), g);
  ASSERT_GT(Count(errors), 5);
  for (int k = 1; k <= Count(errors); ++k) {
    const IntegerArray& e = errors[k];
    EXPECT_EQ(e[7], kDropoutError);
    // A dropout leaves two copies of one of the old alleles.
    EXPECT_TRUE(e[5] == e[6] && (e[5] == e[3] || e[5] == e[4]));
    EXPECT_EQ(dna.genotypes[e[1]][2 * e[2] - 1], e[5]);
    if (k > 1) {
      EXPECT_LT(std::make_pair(errors[k - 1][1], errors[k - 1][2]), std::make_pair(e[1], e[2]));
    }
  }
}

// Totals come in the order dropout, miscall, missing value, whatever the order of the list, and a
// kind that did not occur gets no line. A list with only its padding slot gives no text at all,
// not even the heading.
TEST(SimulatedErrorSummary, LinesAndTotals) {
  const SimulatedErrorList errors = {{},
                                     {0, 12, 3, 152, 156, 152, 152, 1},
                                     {0, 12, 4, 150, 150, 150, 0, 3},
                                     {0, 40, 1, 7, 9, 11, 9, 2},
                                     {0, 41, 1, 7, 9, 7, 7, 1}};
  EXPECT_EQ(
      SimulatedErrorSummary(errors),
      (StringArray{"Simulated error summary:", "Ind 12 Locus 3 GT 152-156 changed to 152-152 (dropout)",
                   "Ind 12 Locus 4 GT 150-150 changed to 150-0 (missing value)",
                   "Ind 40 Locus 1 GT 7-9 changed to 11-9 (miscall)", "Ind 41 Locus 1 GT 7-9 changed to 7-7 (dropout)",
                   "2 drouput(s) in total.", "1 miscall(s) in total.", "1 missing value(s) in total."}));
  EXPECT_EQ(SimulatedErrorSummary({{}, {0, 1, 1, 1, 2, 1, 3, 2}}),
            (StringArray{"Simulated error summary:", "Ind 1 Locus 1 GT 1-2 changed to 1-3 (miscall)",
                         "1 miscall(s) in total."}));
  EXPECT_TRUE(SimulatedErrorSummary({{}}).empty());
}

// Genotypes start one column after the last ticked one. The pedigree fills columns 2 and 3, age 4
// and sex 5, so they start at 6; a group in 30 moves them to 31, but only if it is ticked.
TEST(WriteSimulatedGenotypes, PlacementAfterTheTickedColumns) {
  struct Case {
    const char* name;
    bool group;
    const char* groupColumn;
    bool flag;
    const char* flagColumn;
    int first;
  } cases[] = {
      {"PedigreeAgeSex", false, "0", false, "0", 6},
      {"GroupFar", true, "30", false, "0", 31},
      {"UntickedGroupIgnored", false, "30", false, "0", 6},
      {"FlagBeforePedigree", false, "0", true, "1", 6},
  };
  for (const auto& c : cases) {
    DataLayout layout;
    layout.usePedigree = true;
    layout.pedigreeColumn = "2";
    layout.useAge = true;
    layout.ageColumn = "4";
    layout.useSex = true;
    layout.sexColumn = "5";
    layout.useGroup = c.group;
    layout.groupColumn = c.groupColumn;
    layout.useOutputFlag = c.flag;
    layout.outputFlagColumn = c.flagColumn;
    layout.useId = true;
    layout.idColumn = "99";  // the identifier takes no part
    // Wider than most cases need and narrower than GroupFar needs, so the grid must both shrink
    // and grow.
    TextGrid grid(40, 3);
    grid.SetCell(39, 1, "beyond");
    grid.SetCell(0, 0, "header");
    dna_type dna{2, 10, dna_table(3, IntegerArray(21, 150)), nullptr};
    // The second allele of locus 10 of individual 2, which must land in the last column of row 2.
    dna.genotypes[2][20] = 7;
    WriteSimulatedGenotypes(grid, layout, dna);
    const int last = c.first + 19;
    EXPECT_EQ(layout.firstGenotypeColumn, IntToStr(c.first)) << c.name;
    EXPECT_EQ(layout.lastGenotypeColumn, IntToStr(last)) << c.name;
    EXPECT_EQ(layout.columnCount, IntToStr(last)) << c.name;
    EXPECT_TRUE(layout.useGenotypes);
    EXPECT_EQ(grid.ColCount(), last + 1) << c.name;
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(c.first, 1), "150");
    EXPECT_EQ(grid.Cell(last, 2), "7");
    EXPECT_EQ(grid.Cell(0, 0), "header");
  }
}

// The column fails to convert before anything is written: layout and grid stay as they were.
TEST(WriteSimulatedGenotypes, UnconvertibleTickedColumn) {
  DataLayout layout;
  layout.useAge = true;
  layout.ageColumn = "four";
  TextGrid grid(5, 2);
  dna_type dna{1, 1, dna_table(2, IntegerArray(3, 1)), nullptr};
  EXPECT_THROW(WriteSimulatedGenotypes(grid, layout, dna), EConvertError);
  EXPECT_EQ(layout.useGenotypes, false);
  EXPECT_EQ(grid.ColCount(), 5);
}

}  // namespace
}  // namespace tav
