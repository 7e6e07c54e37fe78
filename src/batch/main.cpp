/*
 * Turns the process arguments into one run of a script and its exit status. The arguments are
 * parsed first, then help or version is answered, then the script's lines are read in full, and
 * only then is a BatchRunner built and run with signal handling around it. Wrong arguments and an
 * unreadable script both end with kExitWrongUsage before any command runs.
 */
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "batch/batch.h"
#include "core/files.h"
#include "core/text.h"

namespace {

int RunBatch(int argc, char** argv) {
  using namespace tav;
  // Must come before any output. Input is read through C's stdin alone, so the streams need not
  // share its buffer.
  std::ios::sync_with_stdio(false);
  const ArgumentsResult parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "tavolin-batch: " << parsed.error << "\n" << ArgumentsHint();
    return kExitWrongUsage;
  }
  const BatchOptions& options = parsed.options;
  // Answered before the source is read, so --help does not wait on standard input.
  if (options.action == BatchOptions::Action::Help) {
    std::cout << BatchHelp();
    return kExitSuccess;
  }
  if (options.action == BatchOptions::Action::Version) {
    std::cout << BatchVersion();
    return kExitSuccess;
  }
  std::vector<std::string> lines;
  switch (options.source) {
    case BatchOptions::Source::Commands: lines = SplitCommandText(options.sourceText); break;
    case BatchOptions::Source::StandardInput: {
      try {
        lines = FileLines(ReadWholeStream(stdin, "standard input", kMaxScriptBytes), "standard input");
      } catch (const std::exception& e) {
        std::cerr << "Error: " << EscapeControlCharacters(e.what()) << "\n";
        return kExitWrongUsage;
      }
      break;
    }
    case BatchOptions::Source::File: try { lines = ReadTextFileLines(options.sourceText, kMaxScriptBytes);
      } catch (const std::exception& e) {
        std::cerr << "Error: " << EscapeControlCharacters(e.what()) << "\n";
        return kExitWrongUsage;
      }
      break;
  }
  RunnerOptions runner;
  runner.keepGoing = options.keepGoing;
  runner.threads = options.threads;
  runner.warningsAsErrors = options.warningsAsErrors;
  // --progress wins over the terminal check, so plain lines appear even on a terminal.
  runner.progress = options.progress             ? ProgressDisplay::Lines
                    : isatty(STDERR_FILENO) == 1 ? ProgressDisplay::Bar
                                                 : ProgressDisplay::None;
  BatchRunner batch(std::cout, std::cerr, runner);
  StopOnSignals(&batch.State());
  const int status = batch.Run(lines);
  // The handlers refer to the state inside batch, so they are removed before batch is destroyed on
  // return.
  StopOnSignals(nullptr);
  return status;
}

}  // namespace

// No failure leaves main as an exception: memory running out outside any
// command's own handling still ends with a message and a status.
int main(int argc, char** argv) {
  try {
    return RunBatch(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("Error: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", tav::EscapeControlCharacters(e.what()).c_str());
  }
  // The same value as kExitCommandFailed, reached only after one of the handlers above.
  return 1;
}
