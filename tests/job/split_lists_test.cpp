// The split screen: candidate lists built for offspring ranges, written as
// list files, merged, and the job run on them.
#include <gtest/gtest.h>

#include <fstream>

#include "candidates/candidates.h"
#include "tests/job/job_fixture.h"
#include "tests/state/study_population.h"

namespace tav {
namespace {

// The helpers pass the fixture's own state and frontEnd to the list-file functions, so lists
// built, merged and run within one test share data and settings unless the test changes them
// between calls.
class SplitLists : public testing_job::JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    testing::PrepareStudyPopulation(state, {{"unsampledParents", "0.2"}, {"prior", "EdgeCode"}, {"agePrior", "true"}});
    Set("resultTables", "true");
    Set("maxDropout", "1");
    Set("maxCombined", "1");
  }
  void Build(const std::string& path, const std::string& range) { BuildListsFile(state, frontEnd, path, range); }
  void Merge(const std::string& out, const std::vector<std::string>& parts) {
    MergeListsFiles(state, frontEnd, out, parts);
  }
  // The job's result files, by name.
  std::vector<std::string> Results() {
    // The order of the names is fixed, so the vectors of two runs can be compared entry by entry
    // with ==.
    std::vector<std::string> files;
    for (const char* name : {"JOBNAME_COM.txt", "JOBNAME_SCO.txt", "JOBNAME_pedigree.csv", "JOBNAME_assignments.csv",
                             "JOBNAME_pedigree.dot"})
      files.push_back(File(name));
    return files;
  }
  // The message of what throws, "" when nothing does.
  template <class F>
  static std::string Refusal(F&& f) {
    // Only exceptions derived from std::exception become text; anything else leaves the helper and
    // fails the test.
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(SplitLists, MergedRangesGiveTheFilesOfOneProcess) {
  Set("seed", "7");
  ASSERT_EQ(Go(), "");
  const std::vector<std::string> whole = Results();
  // The comma operator runs Build first, drops its void result and hands the name to ReadListFile.
  // An empty range builds the lists of all 48 offspring.
  const ListPart all = ReadListFile((Build("all.lst", ""), "all.lst"));
  // Ranges of one offspring, at either end, and given out of order.
  Build("c.lst", "48..48");
  Build("a.lst", "1..1");
  Build("b.lst", "2..47");
  // The parts arrive as 48, 1 and 2..47, so the merge itself has to put them in offspring order.
  Merge("merged.lst", {"c.lst", "a.lst", "b.lst"});
  const ListPart merged = ReadListFile("merged.lst");
  EXPECT_EQ(merged.first, 1);
  EXPECT_EQ(merged.last, 48);
  EXPECT_EQ(merged.fingerprint, all.fingerprint);
  // Lists are indexed by offspring number from 1, so slot 0 is not compared.
  for (int i = 1; i <= 48; ++i) {
    EXPECT_EQ(merged.lists[i].pairs, all.lists[i].pairs) << i;
    EXPECT_EQ(merged.lists[i].adjustedLogLik, all.lists[i].adjustedLogLik) << i;
  }
  // The seed is set again so that both runs start from the same one; otherwise differing files
  // would say nothing about the lists.
  Set("seed", "7");
  GoOnListFile(state, frontEnd, "merged.lst");
  EXPECT_EQ(Results(), whole);
}

TEST_F(SplitLists, BadRangesAndFilesAreRefusedByName) {
  Build("a.lst", "1..20");
  Build("b.lst", "21..48");
  // This range shares 15..20 with a.lst and 21..30 with b.lst; the merge below is expected to name
  // offspring 15, the first shared one.
  Build("over.lst", "15..30");
  {
    std::ifstream in("b.lst", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream("short.lst", std::ios::binary) << bytes.substr(0, bytes.size() - 5);
    // One flipped bit leaves the length unchanged, so the damage shows in the checksum and not as
    // truncation.
    bytes[bytes.size() / 2] ^= 1;
    std::ofstream("flipped.lst", std::ios::binary) << bytes;
    // The flipped bit is still in these bytes, so the expected message also shows that the version
    // is judged before the checksum.
    bytes.replace(8, 1, "\x07");
    std::ofstream("v7.lst", std::ios::binary) << bytes;
    std::ofstream("text.lst") << "not lists\n";
  }
  const struct {
    std::vector<std::string> parts;
    std::string message;
  } merges[] = {
      {{"a.lst"}, "The list files hold no lists for offspring 21..48 of 48"},
      {{"a.lst", "b.lst", "over.lst"}, "List files a.lst and over.lst both hold offspring 15 (ranges overlap)"},
      {{"a.lst", "short.lst"}, "List file short.lst is truncated"},
      {{"a.lst", "flipped.lst"}, "List file flipped.lst is damaged: its checksum does not match"},
      {{"a.lst", "v7.lst"}, "List file v7.lst is of version 7; this program reads version 1"},
      {{"text.lst", "a.lst"}, "File text.lst is not a list file"},
      {{"a.lst", "gone.lst"}, "Cannot open list file gone.lst"},
  };
  for (const auto& c : merges) {
    // Only the start of the message is compared, so the real text may go on after it.
    EXPECT_EQ(Refusal([&] { Merge("out.lst", c.parts); }).substr(0, c.message.size()), c.message) << c.message;
    EXPECT_FALSE(Exists("out.lst"));
  }
  // In turn: a start below 1, an end past 48, a reversed range, and a number without "..".
  for (const std::string range : {"0..5", "40..49", "9..8", "7"})
    EXPECT_EQ(Refusal([&] { Build("r.lst", range); }).rfind("The offspring range", 0), 0u) << range;
  EXPECT_FALSE(Exists("r.lst"));
  EXPECT_EQ(Refusal([&] { GoOnListFile(state, frontEnd, "a.lst"); }),
            "List file a.lst holds the lists of offspring 1..20 only, not 1..48: merge the ranges first (merge-lists)");

  // Other settings, other data: refused at the merge and by the job.
  Set("maxMiscall", "1");
  Build("s.lst", "21..48");
  EXPECT_EQ(Refusal([&] {
              Merge("out.lst", {"a.lst", "s.lst"});
            }),
            "List file s.lst was built with other settings than a.lst");
  // This merge succeeds although maxMiscall is now 1: parts are compared with each other, while
  // the job compares the file with its current settings.
  Merge("ab.lst", {"a.lst", "b.lst"});
  EXPECT_EQ(Refusal([&] { GoOnListFile(state, frontEnd, "ab.lst"); }),
            "List file ab.lst was built with other settings (age range, sex use, error tolerance)");
  // With the setting put back, the newly simulated genotypes are what sets d.lst apart from a.lst.
  Set("maxMiscall", "0");
  SimulateGeneticData(state);
  Build("d.lst", "21..48");
  EXPECT_EQ(Refusal([&] {
              Merge("out.lst", {"a.lst", "d.lst"});
            }),
            "List file d.lst was built from other data than a.lst");
  EXPECT_EQ(Refusal([&] { GoOnListFile(state, frontEnd, "ab.lst"); }), "List file ab.lst was built from other data");
  EXPECT_FALSE(Exists("out.lst"));
}

}  // namespace
}  // namespace tav
