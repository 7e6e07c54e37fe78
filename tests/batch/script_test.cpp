/*
 * Tests the batch runner from its smallest parts up to the built program: the splitters that turn
 * text into commands and words, a BatchRunner fed lines inside this process, the argument parser,
 * and then the executable started through a shell. The in-process tests read two string streams,
 * while the executable tests use Shell for an exit status and Capture for printed text. The help
 * text and the man page are checked against SettingKeys() and BatchHelp(), so a new key needs its
 * entry in both. The current directory is shared by the whole test process, so a test that moves
 * it has to put it back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "batch/batch.h"
#include "core/files.h"
#include "core/generator.h"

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
  // An unclosed quote has to fail instead of passing the rest of the line on as a word.
  // BatchRunner reports the same mistake as "unterminated quote".
  EXPECT_FALSE(SplitWords("set jobName \"open", words, error));
}

TEST(SplitCommandText, SemicolonsOutsideQuotes) {
  // The pieces are raw text: the second keeps its leading space and its quotes. Splitting into
  // words comes later, and SplitWords drops leading blanks, so the space does no harm.
  EXPECT_EQ(SplitCommandText("show model; set jobName \"a;b\";show jobName"),
            (std::vector<std::string>{"show model", " set jobName \"a;b\"", "show jobName"}));
}

struct RunResult {
  std::string out, err;
  int status;
};

// Each call has a runner and streams of its own, so two scripts never share output. The current
// directory is not restored here; a caller whose script runs cd has to do that.
RunResult RunLines(const std::vector<std::string>& lines, bool keepGoing = false) {
  std::ostringstream out, err;
  RunnerOptions options;
  options.keepGoing = keepGoing;
  BatchRunner runner(out, err, options);
  // Run needs a statement of its own before the result is built. The members of a braced list are
  // evaluated from left to right, so a call to Run in third place would come after both strings
  // had been copied, still empty.
  int status = runner.Run(lines);
  return {out.str(), err.str(), status};
}

TEST(BatchRunner, RefusalsNameTheLineAndKeepGoingRunsTheRest) {
  RunResult r = RunLines({"# comment", "", "frobnicate", "set nope 1", "set model", "show-cell data x 0",
                          "set jobName \"  J  \"", "show jobName", "show currentDirectory"},
                         true);
  EXPECT_EQ(r.status, 1);
  // The whole error text is compared, so this also shows that no "Stopped:" line is written when
  // the runner keeps going.
  EXPECT_EQ(r.err,
            "Error: line 3: unknown command 'frobnicate'\n"
            "Error: line 4: unknown key 'nope'\n"
            "Error: line 5: usage: set KEY VALUE\n"
            "Error: line 6: usage: show-cell data|frequencies COL ROW\n");
  EXPECT_EQ(r.out, "  J  \n" + CurrentDirectory() + "\n");
}

// By default the first failure ends the script: a go after a failed open-data
// must not run on the old table.
TEST(BatchRunner, AFailedCommandEndsTheScript) {
  const struct {
    std::vector<std::string> lines;
    std::string err;
  } cases[] = {
      {{"show model", "open-data /nonexistent/file.dat", "go", "show recordCount"},
       "Error: Cannot open file \"/nonexistent/file.dat\": No such file or directory\n"
       "Stopped: line 2 failed, the rest of the script was not run (--keep-going runs every line).\n"},
      {{"show model", "", "set jobName \"open", "show jobName"},
       "Error: line 3: unterminated quote\n"
       "Stopped: line 3 failed, the rest of the script was not run (--keep-going runs every line).\n"},
      {{"show model", "set useAge maybe", "show useAge"},
       "Error: line 2: 'useAge' takes true or false, not 'maybe'\n"
       "Stopped: line 2 failed, the rest of the script was not run (--keep-going runs every line).\n"},
  };
  for (const auto& c : cases) {
    RunResult r = RunLines(c.lines);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    // Every script starts with "show model" and ends with another show. Exactly one line of output
    // therefore proves that the commands before the failure ran and the last one did not.
    EXPECT_EQ(r.out, "Likelihood\n");
    // Keeping going changes which lines run, not the verdict: one failed command is enough for
    // status 1.
    EXPECT_EQ(RunLines(c.lines, true).status, 1);
  }
}

// cd changes the folder the result files go to and the "Current Directory"
// field a job lists, as the window's "Change..." does.
TEST(BatchRunner, CdRefreshesTheCurrentDirectory) {
  // The runner works inside this process, so its cd moves the test program too. The old folder is
  // saved here and restored as soon as the script has ended.
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  RunResult r = RunLines({"cd " + folder.string(), "show currentDirectory"});
  std::filesystem::current_path(before);
  EXPECT_EQ(r.status, 0) << r.err;
  // The temporary folder may be reached through a symbolic link or be written with a trailing
  // slash, whereas the current directory is reported resolved. The expected path is made canonical
  // so that the two can be equal.
  EXPECT_EQ(r.out, std::filesystem::canonical(folder).string() + "\n");
}

TEST(BatchRunner, FailingCommandShowsItsMessageAndKeepGoingGoesOn) {
  RunResult r = RunLines({"open-data /nonexistent/file.dat", "show recordCount"}, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Cannot open file \"/nonexistent/file.dat\": No such file or directory\n");
  // With keepGoing the second line still runs, and the record count of 0 shows that the failed
  // open left no table behind.
  EXPECT_EQ(r.out, "0\n");
}

TEST(BatchRunner, HelpListsEveryKeyWithItsDefaultAndMeaning) {
  const std::string help = BatchHelp();
  // The blanks before the key and the bracket after it belong to the searched text, so a key that
  // is merely part of a longer name does not count as listed.
  for (const auto& key : SettingKeys()) EXPECT_NE(help.find("  " + key.key + "  ("), std::string::npos) << key.key;
  EXPECT_NE(help.find("totalTransitions  (Form2.Edit7): \"10000\"\n      \"Total Transitions (1,000s)\": "),
            std::string::npos);
  EXPECT_NE(help.find("Unit: thousands of transitions."), std::string::npos);
  EXPECT_NE(help.find("model  (Form2.RadioGroup2): Likelihood [Likelihood, MDL]"), std::string::npos);
  for (const char* flag : {"--keep-going", "--progress", "--version", "--help"})
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  for (const char* status : {"  0  every", "  1  a command failed", "  2  the script could not be read"})
    EXPECT_NE(help.find(status), std::string::npos) << status;
}

// The man page keeps up with the program: every key, every command and every
// flag of --help has its entry.
TEST(ManPage, NamesEverythingHelpLists) {
  std::ifstream in(std::string(TAVOLIN_SOURCE_DIR) + "/docs/tavolin-batch.1", std::ios::binary);
  // Stops the test at once, since an unreadable page would otherwise report every key and command
  // as missing.
  ASSERT_TRUE(in) << "docs/tavolin-batch.1 is missing";
  std::ostringstream text;
  text << in.rdbuf();
  const std::string page = text.str();
  auto roff = [](std::string word) {  // hyphens are written \- in the page
    // The step of 2 passes the new backslash and the hyphen it pushed along; a smaller step would
    // find the same hyphen without end. In show-cell the hyphen is at 4, moves to 5 after the
    // insertion, and the search goes on from 6.
    for (size_t at = 0; (at = word.find('-', at)) != std::string::npos; at += 2) word.insert(at, "\\");
    return word;
  };
  // A key must fill a .B line of its own. The line break in the searched text keeps a longer key
  // with the same beginning from standing in for it.
  for (const auto& key : SettingKeys())
    EXPECT_NE(page.find(".B " + key.key + "\n"), std::string::npos) << "add " << key.key << " to docs/tavolin-batch.1";
  const std::string help = BatchHelp();
  // The added 1 skips the line break in front of the heading, so the section starts at "commands:"
  // itself. It ends at the next blank line, which therefore must not appear between two commands
  // in the help.
  const size_t commands = help.find("\ncommands:\n") + 1;
  std::istringstream lines(help.substr(commands, help.find("\n\n", commands) - commands));
  for (std::string line; std::getline(lines, line);) {
    // Command entries are indented by two blanks; the heading is not and is passed over here.
    if (line.rfind("  ", 0) != 0) continue;
    // The name runs from column 2 to the next blank. For "  show-cell data" that blank is at 11,
    // which gives a length of 9. Without a further blank the length becomes huge and substr takes
    // the rest of the line.
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    EXPECT_NE(page.find(roff(name)), std::string::npos) << "add the command " << name << " to docs/tavolin-batch.1";
  }
  for (const char* flag : {"--keep-going", "--progress", "--threads", "--warnings-as-errors", "--version", "--help"})
    EXPECT_NE(page.find(roff(flag)), std::string::npos) << flag;
  EXPECT_NE(page.find(".SH EXIT STATUS"), std::string::npos);
}

TEST(ParseArguments, FlagsAndSources) {
  using S = BatchOptions::Source;
  using A = BatchOptions::Action;
  // Flags may stand before or after the script, and "--" ends them, so "-odd.tav" is read as a
  // file name. The last row shows that a request for help does not discard a script already named.
  const struct {
    std::vector<std::string> args;
    A action;
    S source;
    std::string text;
    bool keepGoing, progress;
  } cases[] = {
      {{}, A::Run, S::StandardInput, "", false, false},
      {{"-"}, A::Run, S::StandardInput, "-", false, false},
      {{"--keep-going", "run.tav", "--progress"}, A::Run, S::File, "run.tav", true, true},
      {{"-c", "show model; go", "--keep-going"}, A::Run, S::Commands, "show model; go", true, false},
      {{"--", "-odd.tav"}, A::Run, S::File, "-odd.tav", false, false},
      {{"--version"}, A::Version, S::StandardInput, "", false, false},
      {{"run.tav", "--help"}, A::Help, S::File, "run.tav", false, false},
  };
  for (const auto& c : cases) {
    const ArgumentsResult r = ParseArguments(c.args);
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.error, "") << label;
    EXPECT_EQ(r.options.action, c.action) << label;
    EXPECT_EQ(r.options.source, c.source) << label;
    // The source text is compared only where it names a file or holds commands. For standard input
    // it is left open, whatever the row says.
    if (c.source != S::StandardInput) {
      EXPECT_EQ(r.options.sourceText, c.text) << label;
    }
    EXPECT_EQ(r.options.keepGoing, c.keepGoing) << label;
    EXPECT_EQ(r.options.progress, c.progress) << label;
  }
}

TEST(ParseArguments, MistakesAreNamed) {
  // Commands after -c count as a script, which is why "-c go a.tav" is refused like two files. A
  // row needs at least one argument, because the failure label below reads the first one.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-k"}, "unknown option '-k'"},
      {{"--progress=yes"}, "option '--progress' takes no value"},
      {{"--keep-going=1", "a.tav"}, "option '--keep-going' takes no value"},
      {{"-c"}, "option '-c' needs the commands as its argument"},
      {{"a.tav", "b.tav"}, "more than one script given"},
      {{"-c", "go", "a.tav"}, "more than one script given"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseArguments(c.args).error, c.error) << c.args[0];
}

TEST(ParseArguments, ThreadsTakeAWholeNumberOfOneOrMore) {
  // The count is kept as text, in both the separate and the "=" spelling. An empty string means
  // that the option was not given.
  EXPECT_EQ(ParseArguments({"--threads", "4", "a.tav"}).options.threads, "4");
  EXPECT_EQ(ParseArguments({"a.tav", "--threads=12"}).options.threads, "12");
  EXPECT_EQ(ParseArguments({"a.tav"}).options.threads, "");
  const std::string wrong = "option '--threads' needs a whole number of 1 or more, not ";
  // A missing value and an empty one get different messages: "--threads" at the end lacks its
  // number, while "--threads=" is quoted back as ''. The last row is a whole number but exceeds
  // the 2,147,483,647 of a 32-bit int, and is refused like the others.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--threads"}, "option '--threads' needs a number of threads"},
      {{"--threads", "0"}, wrong + "'0'"},
      {{"--threads", "-2"}, wrong + "'-2'"},
      {{"--threads=1.5"}, wrong + "'1.5'"},
      {{"--threads="}, wrong + "''"},
      {{"--threads", "all"}, wrong + "'all'"},
      {{"--threads", "99999999999"}, wrong + "'99999999999'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseArguments(c.args).error, c.error) << c.args.back();
}

// std::system returns a wait status, not the exit code: on Linux a command that exits with 2 gives
// 512, which WEXITSTATUS turns back into 2. Anything that did not end by exiting becomes -1, a
// value no test expects.
int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns only what the command writes to standard output, so callers add redirections to choose
// the stream. The exit status is dropped, and a pipe that cannot be opened gives an empty string.
std::string Capture(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    // The block has no terminating zero and the last one is usually short, so the count from fread
    // decides how much is appended.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

TEST(BatchExecutable, ScriptSourcesAndExitStatuses) {
  const std::string exe = TAVOLIN_BATCH_EXE;
  // Status 2 stands for a script that cannot be read or a wrong argument, 1 for a failed command.
  // A pipeline reports its last command, so the printf rows give the runner's status. In
  // "--threads -c 'show model'" the option takes -c as its value and is refused.
  const struct {
    std::string command;
    int status;
  } cases[] = {
      {exe + " /nonexistent/script.tav 2>/dev/null", 2},
      {"printf 'show model\\n' | " + exe + " - >/dev/null", 0},
      {"printf 'show model\\r\\nbogus\\r\\n' | " + exe + " >/dev/null 2>&1", 1},
      {exe + " -c 'set useAge true; show useAge' >/dev/null", 0},
      {exe + " -c 'bogus; show model' >/dev/null 2>&1", 1},
      {exe + " --keep-going -c 'bogus; show model' >/dev/null 2>&1", 1},
      {exe + " --help >/dev/null", 0},
      {exe + " --version >/dev/null", 0},
      {exe + " --frobnicate -c 'show model' >/dev/null 2>&1", 2},
      {exe + " --progress=1 -c 'show model' >/dev/null 2>&1", 2},
      {exe + " a.tav b.tav >/dev/null 2>&1", 2},
      {exe + " -c >/dev/null 2>&1", 2},
      {exe + " --threads -c 'show model' >/dev/null 2>&1", 2},
      {exe + " --threads=0 -c 'show model' >/dev/null 2>&1", 2},
      {exe + " --threads 2 -c 'show threads' >/dev/null 2>&1", 0},
      {exe + " --threads 0 -c 'show model' >/dev/null 2>&1", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Shell(c.command), c.status) << c.command;
  // A wrong argument is named, with the way to the help, and nothing runs.
  EXPECT_EQ(Capture(exe + " --frobnicate -c 'show model' 2>&1"),
            "tavolin-batch: unknown option '--frobnicate'\nTry 'tavolin-batch --help' for the options and commands.\n");
  EXPECT_EQ(Capture(exe + " --version"), std::string("tavolin-batch ") + ProgramVersion() + "\n");
  // Reads the setting back to show that the flag reached the runner and was not merely accepted.
  EXPECT_EQ(Capture(exe + " --threads 3 -c 'show threads'"), "3\n");
}

// The memory guard under an address-space limit: 2,500 individuals of one
// age range at 2 loci of 3 alleles, every age a candidate and three errors
// tolerated, would need gigabytes of lists. At each limit the job is refused
// with the guard's message within a second, never by running out of memory.
TEST(BatchExecutable, MemoryGuardUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#endif
  // The process id in the name keeps test programs that run at the same time out of each other's
  // folder.
  const auto dir = std::filesystem::temp_directory_path() / ("tavolin-wide-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string data = (dir / "wide.dat").string();
  {
    UniformGenerator g;
    TextFileWriter file(data, TextFileWriter::Mode::Truncate);
    // Each line holds an ID, an age from 0 to 10 and four alleles from 1 to 3, matching columns 1,
    // 2 and 3 to 6 in the script below. With ages up to 10, the maximum difference of 20 shuts
    // nobody out.
    for (int i = 1; i <= 2500; ++i) {
      std::string line = std::to_string(i) + " " + std::to_string(static_cast<int>(g.Draw() * 11));
      for (int a = 0; a < 4; ++a) line += " " + std::to_string(1 + static_cast<int>(g.Draw() * 3));
      file.WriteLine(line);
    }
    // Closed before any job starts, so that the child processes read a complete file.
    file.Close();
  }
  const std::string script = " -c 'open-data " + data +
                             "; set useId true; set idColumn 1; set useAge true; set ageColumn 2; set useGenotypes "
                             "true; set firstGenotypeColumn 3; set lastGenotypeColumn 6; set ageDifferenceMin 0; set "
                             "ageDifferenceMax 20; set maxMiscall 3; set maxDropout 3; set maxCombined 3; set "
                             "inference SingleEstimate; set jobName WIDE; cd " +
                             dir.string() + "; go'";
  // The shell counts this limit in KiB: about 244 MiB and 977 MiB.
  for (const char* limit : {"250000", "1000000"}) {
    const std::string command = std::string("(ulimit -v ") + limit + "; " + TAVOLIN_BATCH_EXE + script + ")";
    // The order of the redirections matters: standard error is sent to the pipe first, and only
    // then is standard output thrown away. The other way round both would end in /dev/null and the
    // text would be empty.
    const std::string err = Capture(command + " 2>&1 >/dev/null");
    EXPECT_NE(err.find("Error: The candidate parent lists would hold more than "), std::string::npos) << limit << err;
    EXPECT_EQ(err.find("Out of memory"), std::string::npos) << limit << err;
    // The job is run a second time because Capture gives no exit status. A 1 means an ordinary
    // failed command, not a process killed for lack of memory.
    EXPECT_EQ(Shell(command + " >/dev/null 2>&1"), 1) << limit;
  }
  std::filesystem::remove_all(dir);
}

// The sibling search under an address-space limit: one cohort of 300 at one
// locus holds millions of compatible triples. It is refused with the
// search's memory message, never by running out of memory.
TEST(BatchExecutable, SiblingSearchUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#endif
  // Columns 7 and 8 are the two alleles of a single locus, which excludes few combinations. A
  // cohort of 300 has 300 x 299 x 298 / 6 = 4,455,100 triples in all.
  const std::string script = " -c 'open-data " + std::string(TAVOLIN_FIXTURES) +
                             "/population_genotypes.dat; set useGenotypes true; set firstGenotypeColumn 7; set "
                             "lastGenotypeColumn 8; set threads 1; set siblingsToMemo true; siblings'";
  const std::string command = std::string("(ulimit -v 250000; ") + TAVOLIN_BATCH_EXE + script + ")";
  const std::string err = Capture(command + " 2>&1 >/dev/null");
  // The message is checked in two pieces, before and after the amount of memory, so the test does
  // not depend on the number itself.
  EXPECT_NE(err.find("Error: The sibling search of a cohort of 300 members needs more than "), std::string::npos)
      << err;
  EXPECT_NE(err.find(" MiB of memory: search smaller cohorts"), std::string::npos) << err;
  EXPECT_EQ(err.find("Out of memory"), std::string::npos) << err;
}

// Stop-on-failure against --keep-going through the executable: the memo
// lines of the go after the failure appear only with --keep-going.
TEST(BatchExecutable, KeepGoingRunsTheLinesAfterAFailure) {
  const std::string exe = TAVOLIN_BATCH_EXE;
  const std::string script = " -c 'open-data /nonexistent.dat; go; show jobName'";
  const std::string stopped = Capture(exe + script + " 2>&1");
  EXPECT_NE(stopped.find("Stopped: line 1 failed"), std::string::npos) << stopped;
  EXPECT_EQ(stopped.find("Begin job at"), std::string::npos) << stopped;
  // Here the go does run and fails for want of records, and the show after it prints the job name,
  // which the script never set.
  const std::string kept = Capture(exe + " --keep-going" + script + " 2>&1");
  EXPECT_EQ(kept.find("Stopped:"), std::string::npos) << kept;
  EXPECT_NE(kept.find("There must be at least 2 records in Data Table"), std::string::npos) << kept;
  EXPECT_NE(kept.find("JOBNAME\n"), std::string::npos) << kept;
}

// A terminal without --progress gets the redrawn bar with the stage, ended by
// a line break when the command ends.
TEST(BatchRunner, ProgressBarForATerminal) {
  // The job's tables by ID land in a folder of the test's own.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("tavolin-progress-bar-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  std::ostringstream out, err;
  RunnerOptions options;
  // The display is chosen directly because the error stream is a string here and no terminal is
  // involved.
  options.progress = ProgressDisplay::Bar;
  BatchRunner runner(out, err, options);
  const int status =
      runner.Run({std::string("open-data ") + TAVOLIN_FIXTURES + "/population_genotypes.dat", "set useAge true",
                  "set ageColumn 4", "set useGenotypes true", "set firstGenotypeColumn 7", "set lastGenotypeColumn 18",
                  "set posteriorSampleSize 20", "set jobName BAR", "go"});
  EXPECT_EQ(status, 0) << err.str();
  const std::string bar = err.str();
  // The carriage return redraws the bar in place, and the closing escape sequence clears what a
  // longer earlier text left on the line. At 100% the bar is filled with 50 marks.
  EXPECT_NE(bar.find("\r[" + std::string(50, '#') + "] Sampling 100%\033[K"), std::string::npos) << bar;
  EXPECT_EQ(bar.back(), '\n');
  EXPECT_EQ(bar.find("Progress:"), std::string::npos);
  // The process leaves the folder before it is deleted; otherwise later tests would ask for a
  // current directory that no longer exists.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}

// --progress gives plain lines on standard error even into a pipe, the memo
// on standard output stays as it is.
TEST(BatchExecutable, ProgressLinesIntoAPipe) {
  const std::string exe = TAVOLIN_BATCH_EXE;
  const std::string script = std::string(" -c 'open-data ") + TAVOLIN_FIXTURES +
                             "/population_genotypes.dat; set useId true; set idColumn 1; set useAge true; "
                             "set ageColumn 4; set useGenotypes true; set firstGenotypeColumn 7; "
                             "set lastGenotypeColumn 18; set posteriorSampleSize 20; set jobName PROGRESS; "
                             "set resultTables false; go'";
  const std::string withLines = Capture(exe + " --progress" + script + " 2>&1 >/dev/null");
  EXPECT_NE(withLines.find("Progress: Sampling 100%"), std::string::npos) << withLines;
  // A carriage return would betray the redrawn bar, which has no place in a pipe.
  EXPECT_EQ(withLines.find('\r'), std::string::npos);
  // Without the flag a successful job leaves standard error empty when it is not a terminal.
  EXPECT_EQ(Capture(exe + script + " 2>&1 >/dev/null"), "");
  const std::string memo = Capture(exe + " --progress" + script + " 2>/dev/null");
  EXPECT_NE(memo.find("Job completed at"), std::string::npos);
  EXPECT_EQ(memo.find("Progress"), std::string::npos);
}

}  // namespace
}  // namespace tav
