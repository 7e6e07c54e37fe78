#include <unistd.h>

#include <cstring>
#include <iostream>

#include "batch/batch.h"

int main(int argc, char** argv) {
  using namespace tav;
  std::ios::sync_with_stdio(false);
  std::vector<std::string> lines;
  bool warningsAsErrors = false;
  if (argc >= 2 && std::strcmp(argv[1], "--warnings-as-errors") == 0) {
    warningsAsErrors = true;
    --argc;
    ++argv;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << BatchHelp();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "-c") == 0) {
    lines = SplitCommandText(argv[2]);
  } else if (argc == 1 || (argc == 2 && std::strcmp(argv[1], "-") == 0)) {
    std::string content((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    lines = SplitTextLines(content);
  } else if (argc == 2) {
    try {
      lines = ReadTextFileLines(argv[1]);
    } catch (const std::exception& e) {
      std::cerr << "Error: " << e.what() << "\n";
      return 2;
    }
  } else {
    std::cerr << BatchHelp();
    return 2;
  }
  BatchRunner runner(std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
  runner.SetWarningsAsErrors(warningsAsErrors);
  return runner.Run(lines);
}
