#include <unistd.h>

#include <iostream>

#include "batch/batch.h"
#include "core/files.h"
#include "core/text.h"

int main(int argc, char** argv) {
  using namespace tav;
  std::ios::sync_with_stdio(false);
  const ArgumentsResult parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "tavolin-batch: " << parsed.error << "\n" << ArgumentsHint();
    return kExitWrongUsage;
  }
  const BatchOptions& options = parsed.options;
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
    case BatchOptions::Source::Commands:
      lines = SplitCommandText(options.sourceText);
      break;
    case BatchOptions::Source::StandardInput: {
      std::string content((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
      lines = SplitTextLines(content);
      break;
    }
    case BatchOptions::Source::File:
      try {
        lines = ReadTextFileLines(options.sourceText);
      } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << "\n";
        return kExitWrongUsage;
      }
      break;
  }
  RunnerOptions runner;
  runner.keepGoing = options.keepGoing;
  runner.progress = options.progress                 ? ProgressDisplay::Lines
                    : isatty(STDERR_FILENO) == 1 ? ProgressDisplay::Bar
                                                 : ProgressDisplay::None;
  return BatchRunner(std::cout, std::cerr, runner).Run(lines);
}
