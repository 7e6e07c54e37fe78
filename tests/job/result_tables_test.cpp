/*
 * Runs jobs and a sibling search, then reads the CSV tables back and compares them with the memo,
 * the state and the files on disk. ReadCsv parses the text independently of the code that writes
 * it, and Column finds cells by header name, so most checks do not depend on column order. The
 * tests also follow the life of the tables: when they are written, removed, withheld and copied.
 */
#include <map>

#include <algorithm>

#include "job/job.h"
#include "job_fixture.h"

namespace tav::testing_job {
namespace {

// A plain RFC 4180 reader, as a user's script would read the table: fields
// split at commas outside quotes, "" inside quotes a quote, CR LF ends a record.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  // Starts with one open row. Each CR LF opens another, so the one left empty after the final
  // record is removed at the end.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (quoted) {
      // A doubled quote must be tested before a closing one. The cell "say ""2""" is read as say
      // "2", and the extra step skips the second quote of the pair.
      if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') {
        field += '"';
        ++k;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++k;
    } else {
      // A CR or LF on its own, outside quotes, is ordinary text here.
      field += c;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// Column index by header name.
size_t Column(const std::vector<std::string>& header, const std::string& name) {
  // A name that is missing gives header.size(), one past the last cell, so callers must ask for
  // columns that exist.
  return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

class ResultTablesTest : public JobTest {};

TEST_F(ResultTablesTest, PedigreeTableReadBackAgreesWithTheMemoSummary) {
  Load(SmallTable());
  // Comma, quotes, line break and non-ASCII letters each test the quoting. Element 0 is unused,
  // since records count from 1.
  state.originalIds = {"", "Ærø, 1", "say \"2\"", "three", "four", "fünf", "six\nlines"};
  const size_t first = state.memo.Lines().size();
  ASSERT_EQ(Go(), "");
  EXPECT_EQ(state.wroteFiles.size(), 3u);
  const auto rows = ReadCsv(File("JOBNAME_pedigree.csv"));
  ASSERT_EQ(rows.size(), 7u);
  const auto& h = rows[0];
  // The memo: "Offspring j - " then "   lo - hi Freq c/S" lines of identifiers.
  std::map<std::string, int> idOfName;
  // The memo prints the numeric ids 11 to 16 and the tables print the original ones; this map
  // joins the two.
  for (int r = 1; r <= 6; ++r) idOfName[state.originalIds[static_cast<size_t>(r)]] = 10 + r;
  const std::vector<std::string> memo = MemoFrom(first);
  for (int j = 1; j <= 6; ++j) {
    const auto& row = rows[static_cast<size_t>(j)];
    ASSERT_EQ(row.size(), h.size());
    EXPECT_EQ(row[Column(h, "individual")], state.originalIds[static_cast<size_t>(j)]);
    EXPECT_EQ(row[Column(h, "record")], IntToStr(j));
    auto block = std::find(memo.begin(), memo.end(), "Offspring " + IntToStr(j) + " - ");
    ASSERT_NE(block, memo.end());
    int bestCount = -1;
    std::string bestPair;
    for (auto line = block + 1; line != memo.end() && line->rfind("   ", 0) == 0; ++line) {
      const size_t freq = line->find(" Freq ");
      // Skips the six characters of " Freq " and reads up to the slash: in "   3 - 7 Freq 2/2"
      // freq is 8, so the count is at 14 with length 1 and the pair is "3 - 7".
      const int count = StrToInt(line->substr(freq + 6, line->find('/') - freq - 6));
      // The strict comparison keeps the first of several equally frequent pairs, so the table must
      // settle ties in the memo's order.
      if (count > bestCount) bestCount = count, bestPair = line->substr(3, freq - 3);
    }
    const std::string p1 = row.at(Column(h, "parent1")), p2 = row.at(Column(h, "parent2"));
    // An empty cell means no parent, which the memo writes as 0.
    const int a = p1.empty() ? 0 : idOfName.at(p1), b = p2.empty() ? 0 : idOfName.at(p2);
    // The memo puts the lower id first, while the table may hold the parents in either order.
    EXPECT_EQ(bestPair, IntToStr(std::min(a, b)) + " - " + IntToStr(std::max(a, b))) << j;
    EXPECT_EQ(row[Column(h, "pair_frequency")], FloatToStr(bestCount / 1000.0)) << j;
  }
  const auto assignments = ReadCsv(File("JOBNAME_assignments.csv"));
  EXPECT_EQ(assignments[0],
            (std::vector<std::string>{"individual", "parent1", "parent2", "count", "samples", "frequency"}));
  EXPECT_EQ(assignments[1][0], "Ærø, 1");
}

TEST_F(ResultTablesTest, FailedStoppedAndSwitchedOffJobsLeaveNoTable) {
  Load(SmallTable());
  Set("inference", "SingleEstimate");
  ASSERT_EQ(Go(), "");
  // Makes sure there is a table to remove; otherwise the checks after the failed run would prove
  // nothing.
  ASSERT_TRUE(Exists("JOBNAME_pedigree.csv"));
  // A failure after the first phase: the earlier run's tables go with its files.
  Set("inference", "SampleFromPosterior");
  Set("posteriorSampleSize", "0");
  EXPECT_EQ(Go(), "Sample Size for Posterior should be positive integer");
  for (const char* name : {"JOBNAME_pedigree.csv", "JOBNAME_assignments.csv", "JOBNAME_pedigree.dot"})
    EXPECT_FALSE(Exists(name)) << name;
  EXPECT_TRUE(state.resultFiles.empty());
  EXPECT_EQ(state.results, nullptr);
  // With no results held, there is nothing to copy and saving is refused.
  EXPECT_THROW(SaveResults(state, "copies"), EInvalidInt);
  Set("posteriorSampleSize", "10");
  Set("resultTables", "false");
  ASSERT_EQ(Go(), "");
  EXPECT_FALSE(Exists("JOBNAME_pedigree.csv"));
  // An interrupted job: the designed files, no table.
  Set("resultTables", "true");
  // Runs the job without the button, because the interruption hook is set on the context.
  JobContext context(state.job, state.layout, state.data, state.frequencies, state.frequencyLayout,
                     state.currentDirectory, state.memo, state.generator);
  context.interrupted = [] { return true; };
  RunJob(context);
  EXPECT_TRUE(Exists("JOBNAME_COM.txt"));
  EXPECT_FALSE(Exists("JOBNAME_pedigree.csv"));
  EXPECT_TRUE(context.resultFiles.empty());
}

TEST_F(ResultTablesTest, ChainWritesItsOptimalPairAndSaveResultsCopiesTheTables) {
  Load(SmallTable());
  Set("prior", "BlockCode");
  Set("totalTransitions", "3");
  Set("burnInTransitions", "1");
  Set("totalInSample", "2");  // one sample per block after the burn-in
  ASSERT_EQ(Go(), "");
  ASSERT_NE(state.results, nullptr);
  EXPECT_TRUE(state.results->chain);
  EXPECT_EQ(state.results->samples, 3);  // 2 and the optimal estimate, as the memo counts them
  const auto rows = ReadCsv(File("JOBNAME_pedigree.csv"));
  EXPECT_EQ(rows[0].back(), "optimal_parent2");
  // Cleared so that the list afterwards names just the copies.
  state.wroteFiles.clear();
  // Neither folder exists yet, so saving has to create both levels.
  SaveResults(state, "copies/deeper");
  ASSERT_EQ(state.wroteFiles.size(), 3u);
  EXPECT_EQ(File("copies/deeper/JOBNAME_pedigree.csv"), File("JOBNAME_pedigree.csv"));
  EXPECT_EQ(state.wroteFiles[0], FullPath("copies/deeper/JOBNAME_pedigree.csv"));
}

TEST_F(ResultTablesTest, SiblingSearchWritesItsGroupsById) {
  Load(SmallTable());
  state.originalIds = {"", "a", "b", "c", "d", "e", "f"};
  NoDialogs dialogs;
  Button2Click(state, dialogs);
  const auto rows = ReadCsv(File("JOBNAME_siblings.csv"));
  // The memo's groups "2 3 5", "3 5 6", "1 3 4 6", "1 2 4 5 6": one row per member.
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"cohort", "group", "individual"}));
  // Group members are record numbers in the memo and original ids here: record 2, first in group
  // 1, is b, and record 6, last in group 4, is f. The groups have 3 + 3 + 4 + 5 = 15 members, plus
  // the header row.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"All", "1", "b"}));
  EXPECT_EQ(rows[15], (std::vector<std::string>{"All", "4", "f"}));
  for (size_t k = 1; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k][0], "All");
    EXPECT_NE(std::string("abcdef").find(rows[k][2]), std::string::npos) << rows[k][2];
  }
  EXPECT_EQ(state.wroteFiles.back(), FullPath("JOBNAME_siblings.csv"));
}

}  // namespace
}  // namespace tav::testing_job
