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

// The runner: one application state, started as the program starts.
class BatchRunner {
 public:
  BatchRunner(std::ostream& out, std::ostream& err, bool progressBar);
  // Runs every line; returns 0 when all commands succeeded, else 1.
  int Run(const std::vector<std::string>& lines);
  AppState& State() { return state_; }
  // go checks the data first, and any warning of check-data or go ends the
  // script with status 1 (before the job).
  void SetWarningsAsErrors(bool on) { warningsAsErrors_ = on; }

 private:
  struct Command;
  bool Execute(const std::vector<std::string>& words, int lineNumber);
  void Refuse(int lineNumber, const std::string& reason);
  void Fail(const std::string& message, const std::string& cause = {});
  // The checks of the data as Warning lines; false when they end the script.
  bool WarnAboutData();

  AppState state_;
  std::ostream& out_;
  std::ostream& err_;
  bool progressBar_;
  bool failed_ = false;
  bool warningsAsErrors_ = false;
  bool stopped_ = false;
};

// The --help text: commands and every key with its designed default.
std::string BatchHelp();

}  // namespace tav
