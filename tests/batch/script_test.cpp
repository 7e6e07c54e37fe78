#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "batch/batch.h"
#include "core/files.h"

namespace tav {
namespace {

TEST(SplitWords, QuotesAndEscapes) {
  using V = std::vector<std::string>;
  const struct {
    const char* line;
    V words;
  } cases[] = {
      {"set jobName \"  JOB  \"", {"set", "jobName", "  JOB  "}},
      {"  open-data\ta.dat  ", {"open-data", "a.dat"}},
      {"set maleCode \"say \\\"m\\\" \\\\ ok\"", {"set", "maleCode", "say \"m\" \\ ok"}},
      {"set jobName \"\"", {"set", "jobName", ""}},
      {"a\\b", {"a\\b"}},
  };
  for (const auto& c : cases) {
    V words;
    std::string error;
    ASSERT_TRUE(SplitWords(c.line, words, error)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
  V words;
  std::string error;
  EXPECT_FALSE(SplitWords("set jobName \"open", words, error));
}

TEST(SplitCommandText, SemicolonsOutsideQuotes) {
  EXPECT_EQ(SplitCommandText("show model; set jobName \"a;b\";show jobName"),
            (std::vector<std::string>{"show model", " set jobName \"a;b\"", "show jobName"}));
}

struct RunResult {
  std::string out, err;
  int status;
};

RunResult RunLines(const std::vector<std::string>& lines) {
  std::ostringstream out, err;
  BatchRunner runner(out, err, false);
  int status = runner.Run(lines);
  return {out.str(), err.str(), status};
}

TEST(BatchRunner, RefusalsNameTheLineAndTheScriptGoesOn) {
  RunResult r = RunLines({"# comment", "", "frobnicate", "set nope 1", "set model", "show-cell data x 0",
                    "set jobName \"  J  \"", "show jobName", "show currentDirectory"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Error: line 3: unknown command 'frobnicate'\n"
            "Error: line 4: unknown key 'nope'\n"
            "Error: line 5: usage: set KEY VALUE\n"
            "Error: line 6: usage: show-cell data|frequencies COL ROW\n");
  EXPECT_EQ(r.out, "  J  \n" + CurrentDirectory() + "\n");
}

TEST(BatchRunner, FailingCommandShowsItsMessage) {
  RunResult r = RunLines({"open-data /nonexistent/file.dat", "show recordCount"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Cannot open file \"/nonexistent/file.dat\": No such file or directory\n");
  EXPECT_EQ(r.out, "0\n");
}

TEST(BatchRunner, HelpListsEveryKeyWithItsDefault) {
  const std::string help = BatchHelp();
  for (const auto& key : SettingKeys()) EXPECT_NE(help.find("  " + key.key + "  ("), std::string::npos) << key.key;
  EXPECT_NE(help.find("totalTransitions  (Form2.Edit7): \"10000\""), std::string::npos);
  EXPECT_NE(help.find("model  (Form2.RadioGroup2): Likelihood [Likelihood, MDL]"), std::string::npos);
}

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BatchExecutable, ScriptSourcesAndExitStatuses) {
  const std::string exe = TAVOLIN_BATCH_EXE;
  EXPECT_EQ(Shell(exe + " /nonexistent/script.tav 2>/dev/null"), 2);
  EXPECT_EQ(Shell("printf 'show model\\n' | " + exe + " - >/dev/null"), 0);
  EXPECT_EQ(Shell("printf 'show model\\r\\nbogus\\r\\n' | " + exe + " >/dev/null 2>&1"), 1);
  EXPECT_EQ(Shell(exe + " -c 'set useAge true; show useAge' >/dev/null"), 0);
  EXPECT_EQ(Shell(exe + " --help >/dev/null"), 0);
}

}  // namespace
}  // namespace tav
