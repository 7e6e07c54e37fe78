#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/batch/job_process.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

using testing::Content;

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder of its own per test, with a data table of 600 records (about 8 KB saved).
class AtomicSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() /
           ("atomic_save_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string table;
    for (int r = 1; r <= 600; ++r) table += std::to_string(r) + " A 1 2 3 4 5 6\r\n";
    Put(dir_ / "table.dat", table);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Runs the batch runner in the folder; prefix runs in the same shell first.
  int Batch(const std::string& prefix, const std::string& commands) {
    return Shell("cd '" + dir_.string() + "' && " + prefix + " '" + TAVOLIN_BATCH_EXE + "' --keep-going -c '" +
                 commands + "' >/dev/null 2>err.txt");
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

// The file-size limit fails every write past 1 KB as a full disk does.
TEST_F(AtomicSave, AFailedSaveLeavesTheOldFileAndItsPermissions) {
  const char* kFull = "trap \"\" XFSZ; ulimit -f 1;";
  std::string memoLines;  // over 1 KB of memo
  for (int k = 0; k < 12; ++k) memoLines += "open-data table.dat; ";
  const struct {
    const char* file;
    std::string commands;
  } cases[] = {
      {"saved.dat", "open-data table.dat; save-data saved.dat"},
      {"memo.txt", memoLines + "save-memo memo.txt"},
      // the search fails after its file was chosen
      {"groups.txt",
       "open-data table.dat; set useGroup true; set siblingsByGroup true; set groupColumn two; set siblingsToFile true; "
       "siblings groups.txt"},
  };
  for (const auto& c : cases) {
    Put(dir_ / c.file, "old content\r\n");
    fs::permissions(dir_ / c.file, fs::perms(0640));
    const bool sibling = std::string(c.file) == "groups.txt";
    EXPECT_EQ(Batch(sibling ? "" : kFull, c.commands), 1) << c.commands;
    EXPECT_EQ(Content(dir_ / c.file), "old content\r\n") << c.commands << "\n" << Content(dir_ / "err.txt");
    EXPECT_EQ(fs::status(dir_ / c.file).permissions(), fs::perms(0640)) << c.commands;
    if (!sibling) {
      EXPECT_NE(Content(dir_ / "err.txt").find("Error: Cannot write file \"" + std::string(c.file) + "\": "),
                std::string::npos)
          << Content(dir_ / "err.txt");
    }
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"err.txt", "groups.txt", "memo.txt", "saved.dat", "table.dat"}));
}

TEST_F(AtomicSave, ASaveReplacesTheContentKeepingPermissionsAndLinks) {
  Put(dir_ / "target.dat", "old\r\n");
  fs::permissions(dir_ / "target.dat", fs::perms(0604));
  fs::create_symlink("target.dat", dir_ / "link.dat");
  EXPECT_EQ(Batch("", "open-data table.dat; save-data link.dat; save-data new.dat"), 0) << Content(dir_ / "err.txt");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.dat"));
  EXPECT_EQ(Content(dir_ / "target.dat").substr(0, 15), "1,A,1,2,3,4,5,6");
  EXPECT_EQ(fs::status(dir_ / "target.dat").permissions(), fs::perms(0604));
  EXPECT_EQ(Content(dir_ / "new.dat"), Content(dir_ / "target.dat"));
  // A link to a file not made yet, through a second link into a folder:
  // the save creates the file at the end of the chain.
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("sub/inner.txt", dir_ / "outer.txt");
  fs::create_symlink("made.txt", dir_ / "sub" / "inner.txt");
  EXPECT_EQ(Batch("", "save-memo outer.txt"), 0) << Content(dir_ / "err.txt");
  EXPECT_TRUE(fs::is_symlink(dir_ / "outer.txt"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "sub" / "inner.txt"));
  EXPECT_NE(Content(dir_ / "sub" / "made.txt").find("Save output to file "), std::string::npos);
  // A file that may not be written is refused, not replaced.
  fs::permissions(dir_ / "new.dat", fs::perms(0444));
  if (::geteuid() != 0) {
    EXPECT_EQ(Batch("", "save-data new.dat"), 1);
    EXPECT_EQ(Content(dir_ / "err.txt").rfind("Error: Cannot create file \"new.dat\": Permission denied", 0), 0u);
  }
}

// A real full disk where this machine lets the test mount a small filesystem.
TEST_F(AtomicSave, OntoAFullFilesystem) {
  const fs::path disk = dir_ / "disk";
  fs::create_directories(disk);
  if (::mount("tavolin", disk.c_str(), "tmpfs", 0, "size=8k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  Put(disk / "saved.dat", "old content\r\n");
  const int status = Batch("", "open-data table.dat; save-data disk/saved.dat");
  const std::string saved = Content(disk / "saved.dat");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(disk)) names.push_back(e.path().filename().string());
  ::umount(disk.c_str());
  EXPECT_EQ(status, 1);
  EXPECT_EQ(saved, "old content\r\n");
  EXPECT_EQ(names, std::vector<std::string>{"saved.dat"});
}

// A save killed between writing and renaming leaves ".NAME.XXXXXX": the next
// save of NAME removes such files when they are older than it, and leaves
// the temporary files of other names and of the present alone.
TEST_F(AtomicSave, StaleTemporaryFilesOfASaveAreRemovedAtTheNextSave) {
  const char* stale[] = {".saved.dat.Ab3xYz", ".saved.dat.000000"};
  const char* kept[] = {".other.dat.Ab3xYz", ".saved.dat.toolong7", ".saved.dat.ab-cde"};
  for (const char* name : stale) Put(dir_ / name, "half");
  for (const char* name : kept) Put(dir_ / name, "half");
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& e : fs::directory_iterator(dir_)) fs::last_write_time(e.path(), past);
  Put(dir_ / ".saved.dat.Newer1", "being written");  // changed after the saving process began
  fs::last_write_time(dir_ / ".saved.dat.Newer1", fs::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_EQ(Batch("", "open-data table.dat; save-data saved.dat"), 0) << Content(dir_ / "err.txt");
  EXPECT_EQ(Names(), (std::vector<std::string>{".other.dat.Ab3xYz", ".saved.dat.Newer1", ".saved.dat.ab-cde",
                                               ".saved.dat.toolong7", "err.txt", "saved.dat", "table.dat"}));
}

}  // namespace
}  // namespace tav
