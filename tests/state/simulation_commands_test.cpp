/*
 * Runs the commands that load a frequency table, simulate genotypes into the data grid and add
 * synthetic frequencies, with file dialogs answered by a fixed path. The fixture writes two small
 * files, loads them through the commands themselves and then sets the layout, so each case starts
 * from a state that is ready to simulate and changes just what it is about. Refusals go through
 * one helper that compares the grid, the memo and the generator's seed before and after, which
 * separates a refusal made before the first random draw from one made after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/errors.h"
#include "core/files.h"
#include "state/state.h"

namespace tav {
namespace {

// Gives the same answer to the open and the save dialog; an empty optional stands for a dialog the
// user cancelled.
class FixedFile : public FrontEnd {
 public:
  explicit FixedFile(std::optional<std::string> path) : path_(std::move(path)) {}
  std::optional<std::string> ChooseOpenFile() override { return path_; }
  std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override { return path_; }

 private:
  std::optional<std::string> path_;
};

// Per process: CTest runs the cases of this file side by side.
std::string PathOf(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("tavolin_state_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

std::string WriteFile(const std::string& name, const std::string& content) {
  const std::string path = PathOf(name);
  // Binary mode keeps the "\r\n" endings as written on every platform. The stream is a temporary,
  // so the file is flushed and closed before the path is returned.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Three records (ID, parent1, parent2, age) and a frequency table of two loci.
struct Fixture : ::testing::Test {
  AppState state;
  void SetUp() override {
    FixedFile data(WriteFile("data.dat", "1 0 0 5\r\n2 0 0 5\r\n3 1 2 4\r\n"));
    LoadDataTableFile(state, data);
    FixedFile freq(WriteFile("freq.txt", "0.5 0.5\r\n152 154\r\n0.2 0.8\r\n160 162\r\n"));
    LoadFrequencyTableFile(state, freq);
    state.layout.usePedigree = true;
    // The pedigree takes two columns from here on, 2 and 3, which puts the age in column 4.
    state.layout.pedigreeColumn = "2";
    state.layout.useAge = true;
    state.layout.ageColumn = "4";
    // Matches the file just loaded: each row of frequencies is followed by the row with its allele
    // labels.
    state.frequencyLayout.format = FrequencyTableFormat::LabelsBelow;
  }
  void TearDown() override {
    for (const char* name : {"data.dat", "freq.txt"}) std::filesystem::remove(PathOf(name));
  }
  // Runs the command expecting MESSAGE; the grid, the layout and the memo stay.
  void ExpectRefused(const std::string& message, bool drawsTaken = false) {
    const TextGrid before = state.data;
    const size_t memoLines = state.memo.Lines().size();
    // A draw moves the seed, so comparing it afterwards shows whether random numbers were used up
    // before the refusal.
    const uint32_t seed = state.generator.seed;
    try {
      SimulateGeneticData(state);
      // This records a failure without leaving the function, so the comparisons below still run.
      ADD_FAILURE() << "not refused: " << message;
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(state.data.ColCount(), before.ColCount());
    for (int c = 0; c < before.ColCount(); ++c)
      for (int r = 0; r < before.RowCount(); ++r) EXPECT_EQ(state.data.Cell(c, r), before.Cell(c, r));
    // A successful run switches this on, so false shows that the layout was not updated.
    EXPECT_FALSE(state.layout.useGenotypes);
    EXPECT_EQ(state.memo.Lines().size(), memoLines);
    EXPECT_EQ(state.generator.seed != seed, drawsTaken) << message;
  }
};

TEST_F(Fixture, LoadFrequencyTableFileReportsTheFile) {
  const std::string path = PathOf("freq.txt");
  EXPECT_EQ(state.memo.Lines().back(), "Allele Frequency Table file " + path + " read.");
  EXPECT_EQ(state.frequencyLayout.fileName, path);
  // The count is of table rows, not loci: two loci with a frequency row and a label row each make
  // 4.
  EXPECT_EQ(state.frequencyLayout.recordCount, "4");
  EXPECT_EQ(state.frequencyLayout.columnCount, "2");
  EXPECT_EQ(state.currentDirectory, CurrentDirectory());
}

TEST_F(Fixture, LoadFrequencyTableFileFailuresKeepTheTable) {
  const size_t lines = state.memo.Lines().size();
  // A cancelled dialog is not an error: the command returns without throwing and adds no memo
  // line.
  FixedFile cancelled(std::nullopt);
  LoadFrequencyTableFile(state, cancelled);
  FixedFile missing(PathOf("absent.txt"));
  // A successful load overwrites this field, so the marker survives only if the command fails
  // before it gets that far.
  state.currentDirectory = "stale";
  EXPECT_THROW(LoadFrequencyTableFile(state, missing), EInOutError);
  EXPECT_EQ(state.currentDirectory, "stale");  // never opened
  EXPECT_EQ(state.memo.Lines().size(), lines);
  EXPECT_EQ(state.frequencies.Cell(2, 4), "162");
  EXPECT_EQ(state.frequencyLayout.recordCount, "4");
}

TEST_F(Fixture, SimulatesIntoTheColumnsAfterTheLayout) {
  // Two loci of two alleles each need four columns. The layout ends at column 4, so the genotypes
  // fill columns 5 to 8, with locus 1 in 5 and 6 and locus 2 in 7 and 8.
  SimulateGeneticData(state);
  EXPECT_EQ(state.layout.firstGenotypeColumn, "5");
  EXPECT_EQ(state.layout.lastGenotypeColumn, "8");
  EXPECT_EQ(state.layout.columnCount, "8");
  EXPECT_TRUE(state.layout.useGenotypes);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_TRUE(state.data.Cell(5, r) == "152" || state.data.Cell(5, r) == "154");
    EXPECT_TRUE(state.data.Cell(8, r) == "160" || state.data.Cell(8, r) == "162");
  }
  // Record 3 has record 1 as its first parent, so its first allele at locus 1 must be one of the
  // two that record 1 holds in columns 5 and 6.
  const std::string child = state.data.Cell(5, 3);
  EXPECT_TRUE(child == state.data.Cell(5, 1) || child == state.data.Cell(6, 1));
}

TEST_F(Fixture, RefusalsBeforeAnyDraw) {
  state.frequencyLayout.format = FrequencyTableFormat::None;
  ExpectRefused("No Frequency Distribution Format selected for the Allele Frequency Table.");
  state.frequencyLayout.format = FrequencyTableFormat::LabelsAbove;  // label rows hold 0.5, 0.2
  ExpectRefused("Locus 1 of the Allele Frequency Table has no alleles.");
  state.frequencyLayout.format = FrequencyTableFormat::LabelsBelow;
  state.layout.usePedigree = false;
  ExpectRefused("Pedigree columns not checked.");
  state.layout.usePedigree = true;
  // Record 3 already names record 1 as a parent, so this closes the loop 1, 3, 1.
  state.data.SetCell(2, 1, "3");
  ExpectRefused("Reference pedigree: record 1 is its own ancestor.");
  // The table has three records and 0 stands for no parent, so 4 is the first number out of range.
  state.data.SetCell(2, 1, "4");
  ExpectRefused("Reference pedigree: parent 4 of record 1 is outside 0 to 3.");
}

TEST_F(Fixture, RateFailuresComeAfterTheDraws) {
  state.simulation.simulateErrors = true;
  state.simulation.simulatedDropoutRate = "0";
  state.simulation.simulatedMiscallRate = "0";
  // The rates are checked once the genotypes have been drawn: the seed has moved on, yet the grid
  // must still be unchanged.
  ExpectRefused("At least one rate should be positive.", true);
}

TEST_F(Fixture, WithoutErrorsTheRatesAreNotRead) {
  // This text would fail to convert if it were read, so a run without an exception shows that the
  // field was ignored.
  state.simulation.simulatedDropoutRate = "abc";
  const size_t lines = state.memo.Lines().size();
  SimulateGeneticData(state);
  EXPECT_EQ(state.memo.Lines().size(), lines);
}

TEST_F(Fixture, MissingValuesShowTheCode) {
  state.simulation.simulateErrors = true;
  state.simulation.simulatedDropoutRate = "0";
  state.simulation.simulatedMiscallRate = "0";
  state.simulation.simulatedMissingRate = "0.9";
  state.layout.useMissingAlleleCode = true;
  // No allele label of the fixture is "0", so every zero counted below is a missing value.
  state.layout.missingAlleleCode = "0";
  SimulateGeneticData(state);
  const StringArray& memo = state.memo.Lines();
  // Position 1 leaves exactly one character in front of the text, so the total must have a single
  // digit.
  ASSERT_EQ(memo.back().find(" missing value(s) in total."), 1u);
  int zeros = 0;
  for (int r = 1; r <= 3; ++r)
    for (int c = 5; c <= 8; ++c) zeros += state.data.Cell(c, r) == "0";
  EXPECT_GT(zeros, 0);
  EXPECT_NE(std::find(memo.begin(), memo.end(), "Simulated error summary:"), memo.end());
}

TEST_F(Fixture, SameStartSameGenotypes) {
  // The copy has to be made before the first run, while both states still hold the same seed.
  AppState other = state;
  SimulateGeneticData(state);
  SimulateGeneticData(other);
  for (int r = 1; r <= 3; ++r)
    for (int c = 5; c <= 8; ++c) EXPECT_EQ(state.data.Cell(c, r), other.data.Cell(c, r));
}

TEST(SyntheticCommand, AddsAndRelabels) {
  AppState state;
  state.frequencyLayout.syntheticDistribution = SyntheticDistribution::Zipf;
  AddSyntheticFrequencies(state);
  // Zipf weights 1, 1/2, ... 1/8 for the default eight alleles add up to 2.7179, so the most
  // frequent allele gets 1 / 2.7179 = 0.3679.
  EXPECT_EQ(state.frequencies.Cell(1, 10), "0.3679");
  EXPECT_EQ(state.frequencies.Cell(0, 1), "L1 Freq");
  // Changing the format leaves the row captions as they were; the relabel command brings them in
  // line, and row 2 becomes the label row of locus 1.
  state.frequencyLayout.format = FrequencyTableFormat::LabelsBelow;
  RelabelFrequencyTable(state);
  EXPECT_EQ(state.frequencies.Cell(0, 2), "L1 Allele");
  EXPECT_EQ(state.memo.Lines().size(), 1u);
}

}  // namespace
}  // namespace tav
