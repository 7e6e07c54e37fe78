/*
 * Checks the sibling report from its small helpers up to the whole command. The first tests call
 * the group column reader, the line formatter and the file name builders directly. The later ones
 * fill an AppState, let FixedDialog answer the save dialog, run Button2Click, and then compare the
 * memo and the exact bytes of the files. Tests on the InTemporaryFolder fixture work in a fresh
 * current directory, because the command places its files relative to it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "siblings/siblings.h"
#include "state/state.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

// Puts a 0 in front because these arrays count from 1: List({1, 3}) is {0, 1, 3}. Whole arrays are
// compared, so element 0 has to match too.
IntegerArray List(std::vector<int32_t> items) {
  items.insert(items.begin(), 0);
  return items;
}

TEST(SiblingReport, ReadGroupColumnKeepsFirstAppearanceOrder) {
  TextGrid grid(4, 8);
  // Blanks and tabs around a label do not count but case does: records 1 and 3 are both "b",
  // record 5 is a separate "B", and the empty record 4 joins the blank record 7.
  const std::vector<std::string> cells = {" b", "a", "b\t", "", "B", "a", "  "};
  for (size_t r = 0; r < cells.size(); ++r) grid.SetCell(2, static_cast<int>(r) + 1, cells[r]);
  DataLayout layout;
  layout.recordCount = "7";
  layout.groupColumn = "2";
  IntegerMatrix cohorts;
  StringArray labels;
  ReadGroupColumn(grid, layout, cohorts, labels);
  // Element 0 is a placeholder in both results, so labels[k] names cohorts[k]: the empty label at
  // 3 belongs to records 4 and 7.
  EXPECT_EQ(labels, (StringArray{"", "b", "a", "", "B"}));
  EXPECT_EQ(cohorts, (IntegerMatrix{{}, List({1, 3}), List({2, 6}), List({4, 7}), List({5})}));

  // The text must be a number as a whole; it is not read as 2 up to the first bad character.
  layout.groupColumn = "2x";
  EXPECT_THROW(ReadGroupColumn(grid, layout, cohorts, labels), EConvertError);
}

TEST(SiblingReport, CohortLinesInBothPunctuationStyles) {
  const IntegerArrayList groups = {{}, List({3, 7, 12}), List({1, 2, 4, 5}), List({2, 9, 10})};
  EXPECT_EQ(SiblingGroupLine(groups[1], false), "3 7 12 ");
  EXPECT_EQ(SiblingGroupLine(groups[1], true), "3 7 12 0");
  using Lines = std::vector<std::string>;
  EXPECT_EQ(CohortReportLines("A", groups, 0, {}), (Lines{"A", "3 7 12 ", "1 2 4 5 ", "2 9 10 "}));
  // The flags act separately. The first ends each group with 0 instead of a blank; the second
  // leaves out the cohort's name and closes the list with a line "0".
  EXPECT_EQ(CohortReportLines("A", groups, 0, {true, true}), (Lines{"3 7 12 0", "1 2 4 5 0", "2 9 10 0", "0"}));
  // The cohort's own line or "0" stays when no group is large enough.
  EXPECT_EQ(CohortReportLines("A", groups, 5, {false, false}), (Lines{"A"}));
  // The minimum size is inclusive: the group of exactly four stays and both groups of three go.
  EXPECT_EQ(CohortReportLines("A", groups, 4, {false, true}), (Lines{"1 2 4 5 ", "0"}));
  EXPECT_EQ(CohortReportLines("", IntegerArrayList(), 0, {}), (Lines{""}));
}

TEST(SiblingReport, DerivedFileNameIsAPlainNameInTheFolder) {
  std::tm when{};
  // std::tm counts years from 1900 and months from 0, so month 0 is printed as 01.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 5;
  when.tm_hour = 9;
  when.tm_min = 3;
  when.tm_sec = 7;
  EXPECT_EQ(DerivedSiblingFileName("/home/ann/field data", when), "field_data_2026-01-05_09-03-07.txt");
  // A closing slash does not hide the folder's name, and a dot inside the name is kept.
  EXPECT_EQ(DerivedSiblingFileName("/home/ann/run.2/", when), "run.2_2026-01-05_09-03-07.txt");
  // The root has no name of its own, so a fixed word takes its place.
  EXPECT_EQ(DerivedSiblingFileName("/", when), "siblings_2026-01-05_09-03-07.txt");
  EXPECT_EQ(DerivedSiblingFileName("C:\\x:y", when), "C__x_y_2026-01-05_09-03-07.txt");
}

// A temporary folder that is the current directory while the test runs.
class InTemporaryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folder.
    folder_ = fs::temp_directory_path() / ("tavolin_siblings_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(folder_);
  }
  void TearDown() override {
    // The folder is left before it is removed; otherwise the process would stand in a directory
    // that no longer exists.
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  static void Touch(const fs::path& p) { std::ofstream(p) << "keep"; }
  static std::string Content(const fs::path& p) {
    // Binary mode leaves "\r\n" untouched on every platform, so the tests can check the line ends.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path previous_, folder_;
};

TEST_F(InTemporaryFolder, UnusedFilePathNeverNamesAnExistingFile) {
  const std::string dir = folder_.string();
  EXPECT_EQ(UnusedFilePath(dir, "out.txt"), (folder_ / "out.txt").string());
  Touch(folder_ / "out.txt");
  Touch(folder_ / "out_2.txt");
  EXPECT_EQ(UnusedFilePath(dir, "out.txt"), (folder_ / "out_3.txt").string());
}

// A dialog that answers with a fixed choice and remembers how it was asked.
class FixedDialog : public FrontEnd {
 public:
  explicit FixedDialog(std::optional<std::string> choice) : choice_(std::move(choice)) {}
  std::optional<std::string> ChooseOpenFile() override { return std::nullopt; }
  std::optional<std::string> ChooseSaveFile(const std::string& title, const std::string& extension) override {
    asked = title + "|" + extension;
    return choice_;
  }
  std::string asked;

 private:
  std::optional<std::string> choice_;
};

// Three records that are full sibs at one locus, written to a file only.
void ThreeSiblings(AppState& state) {
  // Parents 1/2 and 3/4 can have all three of these children, so the search finds the one group 1
  // 2 3.
  const std::vector<std::vector<std::string>> rows = {{"1", "3"}, {"1", "4"}, {"2", "3"}};
  state.data.Resize(3, 4);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) state.data.SetCell(c, r, rows[r - 1][c - 1]);
  state.layout.recordCount = "3";
  state.layout.firstGenotypeColumn = "1";
  state.layout.lastGenotypeColumn = "2";
  state.siblings.toFile = true;
}

TEST_F(InTemporaryFolder, ChosenFileGetsTheDefaultExtension) {
  AppState state;
  ThreeSiblings(state);
  FixedDialog dialog(std::string("groups"));
  Button2Click(state, dialog);
  EXPECT_EQ(dialog.asked, "Save Output Text|txt");
  EXPECT_EQ(Content(folder_ / "groups.txt"), "All\r\n1 2 3 \r\n");
  // The memo starts with one empty line. With output to the file only, it still gets the cohort's
  // name, and a blank in place of the group.
  EXPECT_EQ(state.memo.Lines(), (StringArray{"", "All", " "}));
  EXPECT_EQ(state.currentDirectory, folder_.string());
}

TEST_F(InTemporaryFolder, CancelledDialogWritesAFreshFileInTheCurrentDirectory) {
  AppState state;
  ThreeSiblings(state);
  state.job.resultTables = false;  // only the two text files in the folder
  FixedDialog cancelled(std::nullopt);
  Button2Click(state, cancelled);
  Button2Click(state, cancelled);  // within the same second: a second name
  std::vector<fs::path> written;
  for (const auto& entry : fs::directory_iterator(folder_)) written.push_back(entry.path());
  // Two files result even if the clock moves on between the clicks: then the time stamps differ
  // instead of the added number.
  ASSERT_EQ(written.size(), 2u);
  for (const fs::path& p : written) {
    EXPECT_EQ(p.extension(), ".txt");
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(p.filename().string().rfind(folder_.filename().string() + "_", 0), 0u) << p;
    EXPECT_EQ(Content(p), "All\r\n1 2 3 \r\n");
  }
}

TEST_F(InTemporaryFolder, FileThatCannotBeCreatedStopsBeforeAnyOutput) {
  AppState state;
  ThreeSiblings(state);
  state.siblings.toMemo = true;
  // A directory of that name makes creating the file fail even for a user whom permissions would
  // not stop.
  fs::create_directory(folder_ / "taken.txt");
  FixedDialog dialog(std::string("taken.txt"));
  EXPECT_THROW(Button2Click(state, dialog), EInOutError);
  EXPECT_EQ(state.memo.Lines(), StringArray{""});
}

// Without records no cell is read, so even a genotype range of two thousand
// million columns needs no table: the one cohort "All" is listed without groups.
TEST_F(InTemporaryFolder, NoRecordsWithAWideGenotypeRange) {
  AppState state;
  state.layout.firstGenotypeColumn = "1";
  state.layout.lastGenotypeColumn = "2000000000";
  state.siblings.toMemo = true;
  FixedDialog unused(std::nullopt);
  Button2Click(state, unused);
  EXPECT_EQ(state.memo.Lines(), (StringArray{"", "All"}));
  // The threads setting is read as a job reads it: a malformed one refuses
  // the search before anything is written.
  state.job.threads = "two";
  EXPECT_THROW(Button2Click(state, unused), EInvalidInt);
  EXPECT_EQ(state.memo.Lines(), (StringArray{"", "All"}));
}

}  // namespace
}  // namespace tav
