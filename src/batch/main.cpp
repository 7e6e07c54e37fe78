#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "batch/batch.h"
#include "core/files.h"
#include "core/text.h"

namespace {

int RunBatch(int argc, char** argv) {
  using namespace tav;
  std::ios::sync_with_stdio(false);
  std::vector<std::string> lines;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << BatchHelp();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "-c") == 0) {
    lines = SplitCommandText(argv[2]);
  } else if (argc == 1 || (argc == 2 && std::strcmp(argv[1], "-") == 0)) {
    try {
      lines = FileLines(ReadWholeStream(stdin, "standard input", kMaxScriptBytes), "standard input");
    } catch (const std::exception& e) {
      std::cerr << "Error: " << EscapeControlCharacters(e.what()) << "\n";
      return 2;
    }
  } else if (argc == 2) {
    try {
      lines = ReadTextFileLines(argv[1], kMaxScriptBytes);
    } catch (const std::exception& e) {
      std::cerr << "Error: " << EscapeControlCharacters(e.what()) << "\n";
      return 2;
    }
  } else {
    std::cerr << BatchHelp();
    return 2;
  }
  BatchRunner runner(std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
  return runner.Run(lines);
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
  return 1;
}
