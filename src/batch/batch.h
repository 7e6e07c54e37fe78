// tavolin-batch: runs the desktop program's commands from a script, through
// the same application state and commands as the windows.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "state/state.h"

namespace tav {

// Splits one script line into words: blanks separate, a double-quoted word
// keeps its blanks, \" and \\ inside quotes stand for " and \. Returns false
// with a reason for an unterminated quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

// Splits the text of -c at each ";" outside double quotes.
std::vector<std::string> SplitCommandText(const std::string& text);

// The command line of tavolin-batch.
struct BatchOptions {
  enum class Action { Run, Help, Version };
  enum class Source { StandardInput, File, Commands };
  Action action = Action::Run;
  Source source = Source::StandardInput;
  std::string sourceText;         // the script's path, or the text of -c
  bool keepGoing = false;         // --keep-going: run every command whatever fails
  bool progress = false;          // --progress: plain progress lines on standard error
  std::string threads;            // --threads N: the "threads" setting before the script runs
  bool warningsAsErrors = false;  // --warnings-as-errors: a warning about the data ends the script
};
struct ArgumentsResult {
  BatchOptions options;
  std::string error;  // non-empty: the arguments are wrong (exit status 2)
};
// Reads the arguments after the program's name. Flags may come before or
// after the script; "--" ends the flags; "-" is standard input.
ArgumentsResult ParseArguments(const std::vector<std::string>& args);
// The line after a wrong-arguments message.
std::string ArgumentsHint();

// Exit statuses of tavolin-batch.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitCommandFailed = 1;
inline constexpr int kExitWrongUsage = 2;  // unreadable script or wrong arguments
// 128 + the signal's number (130 SIGINT, 143 SIGTERM): interrupted by a signal.

// How the runner shows a sampler's progress on standard error.
enum class ProgressDisplay {
  None,   // not at all (standard error is no terminal)
  Bar,    // a redrawn bar (standard error is a terminal)
  Lines,  // one plain line per step (--progress)
};

struct RunnerOptions {
  bool keepGoing = false;
  // go checks the data first, and any warning of check-data or go ends the
  // script with status 1 (before the job), --keep-going or not.
  bool warningsAsErrors = false;
  ProgressDisplay progress = ProgressDisplay::None;
  std::string threads;  // non-empty: the "threads" setting at start
};

// The runner: one application state, started as the program starts.
class BatchRunner {
 public:
  BatchRunner(std::ostream& out, std::ostream& err, RunnerOptions options = {});
  // Runs the lines until a command fails (then says on standard error which
  // line failed and that the rest was not run), or every line with keepGoing.
  // Returns kExitSuccess when all commands succeeded, else kExitCommandFailed;
  // a stop request (a signal) ends the script after the command it came in,
  // with 128 + the signal's number.
  int Run(const std::vector<std::string>& lines);
  AppState& State() { return state_; }

 private:
  struct Command;
  bool Execute(const std::vector<std::string>& words, int lineNumber);
  void Refuse(int lineNumber, const std::string& reason);
  void Fail(const std::string& message, const std::string& cause = {});
  int Interrupted(int lineNumber);  // says so; returns 128 + the signal
  // The checks of the data as Warning lines; false when they end the script.
  bool WarnAboutData(const std::string& command);
  // "Wrote PATH" on standard error for each file the command added.
  void ReportWrittenFiles();

  AppState state_;
  std::ostream& out_;
  std::ostream& err_;
  RunnerOptions options_;
  bool failed_ = false;
  bool stopped_ = false;  // a warning with warningsAsErrors ended the script
};

// SIGINT and SIGTERM ask the state's job to stop at its next sample
// boundary (the runner then ends the script with 128 + the signal's number);
// a second one too (a burst of signals still leaves the memo line and no
// lock), a third ends the process at once. A command blocked opening a named
// pipe ends at the first. nullptr restores the defaults.
void StopOnSignals(AppState* state);

// The --help text: usage, flags, exit statuses, commands, and every key with
// its caption, meaning, unit, range and designed default.
std::string BatchHelp();
// The --version text: "tavolin-batch VERSION".
std::string BatchVersion();

}  // namespace tav
