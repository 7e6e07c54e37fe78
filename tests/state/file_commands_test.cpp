/*
 * Drives the commands that load a data table, save the grid and save the memo, and the check for
 * result files a job would replace. A test front end supplies the chosen path, or none for a
 * cancelled dialog, and records the title and extension it was asked for. The tests then compare
 * the state and the bytes on disk. Failure cases also check that the memo and the current
 * directory stay as they were, except that saving the memo adds its line before writing.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/files.h"
#include "tests/state/test_front_end.h"

namespace tav {
namespace {

using testing::TempDir;
using testing::TestFrontEnd;

TEST(LoadDataTableFile, ReadsCellsCountsPathAndMemoLine) {
  TempDir t("load");
  AppState s;
  TestFrontEnd fe;
  // The first record mixes commas and spaces: a comma with blanks around it separates once, so the
  // line has seven cells, not more.
  fe.path = t.Write("a.dat", "1, 0,0 ,25,m,152,156\r\n2 1 0 3 f 1 2\r\n");
  LoadDataTableFile(s, fe);
  EXPECT_EQ(s.layout.recordCount, "2");
  EXPECT_EQ(s.layout.columnCount, "7");
  EXPECT_EQ(s.layout.dataFileName, *fe.path);
  EXPECT_EQ(s.data.Cell(7, 1), "156");
  EXPECT_EQ(s.memo.Lines().back(), "Data Table file " + *fe.path + " read.");
  EXPECT_EQ(s.currentDirectory, CurrentDirectory());
}

TEST(LoadDataTableFile, LinesOfLineFeedsOnlyAreRecords) {
  TempDir t("lf");
  AppState s;
  TestFrontEnd fe;
  fe.path = t.Write("unix.dat", "1 0 0\n2 0 0\n3 1 2\n");
  LoadDataTableFile(s, fe);
  EXPECT_EQ(s.layout.recordCount, "3");
  EXPECT_EQ(s.layout.columnCount, "3");
  // A file with a carriage return keeps a lone line feed inside its line.
  fe.path = t.Write("mixed.dat", "1 0 0\n2 0 0\r\n");
  LoadDataTableFile(s, fe);
  EXPECT_EQ(s.layout.recordCount, "1");
  // The lone line feed separates cells like a blank: three cells before it and three after give
  // six. Were it part of a cell, "0" and "2" would join and leave five.
  EXPECT_EQ(s.layout.columnCount, "6");
}

TEST(LoadDataTableFile, CancelAndUnopenableFilesChangeNothing) {
  TempDir t("bad");
  AppState s;
  TestFrontEnd fe;
  fe.path = t.Write("ok.dat", "1 2 3\r\n");
  LoadDataTableFile(s, fe);
  const size_t memoLines = s.memo.Lines().size();
  // A marker no command would set, so that any write to the field shows up below.
  s.currentDirectory = "before";
  fe.path.reset();
  LoadDataTableFile(s, fe);
  // A folder is tried besides a missing file because POSIX systems can open a folder for reading
  // and fail only at the read.
  for (const std::string& bad : {t.Path("missing.dat"), t.dir.string()}) {
    fe.path = bad;
    // Caught by hand instead of with EXPECT_THROW, since the message must also name the path.
    try {
      LoadDataTableFile(s, fe);
      ADD_FAILURE() << bad;
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(s.data.Cell(3, 1), "3");
  EXPECT_EQ(s.layout.recordCount, "1");
  EXPECT_EQ(s.memo.Lines().size(), memoLines);
  EXPECT_EQ(s.currentDirectory, "before");
}

TEST(LoadDataTableFile, HostileContentLoadsWithoutCrashing) {
  TempDir t("hostile");
  AppState s;
  TestFrontEnd fe;
  // The first content gives its length, 12, because it holds zero bytes, at which a plain C string
  // would end.
  const struct {
    std::string content;
    const char* records;
    const char* columns;
    std::string firstCell;
  } cases[] = {
      {std::string("\0\1\2\xff\xfe 7\0 8\r\n", 12), "1", "2", "7"},
      {std::string(1 << 20, 'x') + "\r\n", "1", "1", std::string(1 << 20, 'x')},
      {",,, \t ;\"\r\n ,, \r\n", "2", "0", ""},  // the last record has no cell
      {" ;\"\r\n", "1", "1", ";"},
      {"", "0", "0", ""},
  };
  // All cases load into the same state, so each load must replace the one before: the empty file
  // has to clear the ";" left in cell (1, 1) and set both counts to 0.
  for (const auto& c : cases) {
    fe.path = t.Write("h.dat", c.content);
    LoadDataTableFile(s, fe);
    EXPECT_EQ(s.layout.recordCount, c.records);
    EXPECT_EQ(s.layout.columnCount, c.columns);
    EXPECT_EQ(s.data.Cell(1, 1), c.firstCell);
  }
}

TEST(SaveDataGrid, WritesRowsWithCommasAndDefaultExtension) {
  TempDir t("save");
  AppState s;
  TestFrontEnd fe;
  // Column 0 and row 0 are headings, which leaves five data columns and two data rows.
  s.data.Resize(6, 3);
  s.data.SetCell(1, 1, "12"), s.data.SetCell(2, 1, "0"), s.data.SetCell(3, 1, " "), s.data.SetCell(4, 1, "7");
  s.data.SetCell(1, 0, "header"), s.data.SetCell(0, 1, "1");
  fe.path = t.Path("grid");
  SaveDataGrid(s, fe);
  EXPECT_EQ(fe.lastTitle, "Save Data Grid");
  EXPECT_EQ(fe.lastExtension, "dat");
  // Row 1 ends before its first blank cell, so the " " in column 3 also keeps the "7" in column 4
  // out. Row 2 is empty but still gets its line end, and neither heading is written.
  EXPECT_EQ(TempDir::Read(t.Path("grid.dat")), "12,0\r\n\r\n");
  EXPECT_EQ(s.memo.Lines().back(), "Save Data Grid to file " + t.Path("grid.dat"));
}

TEST(SaveDataGrid, UnwritablePathFailsWithoutMemoLine) {
  TempDir t("save-bad");
  AppState s;
  TestFrontEnd fe;
  t.Write("file", "x");
  // The three paths fail in different ways: a folder that does not exist, a regular file used as a
  // folder, and a path without a file name.
  for (const std::string& bad : {t.Path("no/such/dir/out.dat"), t.Path("file/out.dat"), t.dir.string() + "/"}) {
    fe.path = bad;
    s.currentDirectory = "before";
    EXPECT_THROW(SaveDataGrid(s, fe), EInOutError) << bad;
    EXPECT_EQ(s.memo.Lines().size(), 1u);
    EXPECT_EQ(s.currentDirectory, "before");
  }
}

TEST(SaveMemoForm, TwoSavesToOneFileHoldBothLines) {
  TempDir t("memo");
  AppState s;
  TestFrontEnd fe;
  fe.path = t.Path("memo");
  SaveMemoForm(s, fe);
  SaveMemoForm(s, fe);
  EXPECT_EQ(fe.lastTitle, "Save Output Text");
  const std::string line = "Save output to file " + t.Path("memo.txt");
  // The second save replaces the file; appending would repeat the first save's text. Each save's
  // own line is in its file because the memo gets it before being written.
  EXPECT_EQ(TempDir::Read(t.Path("memo.txt")), "\r\n" + line + "\r\n" + line + "\r\n");
  fe.path.reset();
  SaveMemoForm(s, fe);
  // Cancelling adds nothing: the initial empty line and two save lines remain.
  EXPECT_EQ(s.memo.Lines().size(), 3u);
  fe.path = t.Path("missing/memo.txt");
  EXPECT_THROW(SaveMemoForm(s, fe), EInOutError);
  EXPECT_EQ(s.memo.Lines().size(), 4u);  // the line comes before the write
}

// The files Go would replace: the statistics files, the result tables and,
// for several MCMC chains, their diagnostics.
TEST(ExistingResultFiles, ListsWhatTheNextJobWouldReplace) {
  TempDir folder("replace");
  const std::filesystem::path before = std::filesystem::current_path();
  // The names are looked up relative to the current directory, so the test has to move into its
  // folder.
  std::filesystem::current_path(folder.dir);
  for (const char* name : {"JOBNAME_COM.txt", "JOBNAME_pedigree.csv", "JOBNAME_diagnostics.csv", "OTHER_COM.txt"})
    folder.Write(name, "x");
  AppState state;
  // The diagnostics file exists but is not listed under the default settings, and OTHER_COM.txt
  // belongs to another job name.
  EXPECT_EQ(ExistingResultFiles(state), (StringArray{"JOBNAME_COM.txt", "JOBNAME_pedigree.csv"}));
  SetSetting(state, *FindSetting("prior"), "BlockCode");
  SetSetting(state, *FindSetting("chains"), "3");
  EXPECT_EQ(ExistingResultFiles(state),
            (StringArray{"JOBNAME_COM.txt", "JOBNAME_pedigree.csv", "JOBNAME_diagnostics.csv"}));
  // EXPECT_EQ does not end the test, so a failed comparison still reaches this line and later
  // tests start in the original directory.
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace tav
