/*
 * Runs the batch runner through a shell on input that never ends, is too large for memory or holds
 * control characters. RunShell starts each command and collects its standard error and exit
 * status, which the tests compare with the expected messages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tav {
namespace {

struct Outcome {
  std::string err;
  int status;
};

// Runs a shell command with the batch runner as $B, capturing standard error.
Outcome RunShell(const std::string& command) {
  // Standard error is pointed at the pipe before standard output is discarded; the other order
  // would discard both. The parentheses make the redirection cover the whole command.
  const std::string full = "B='" + std::string(TAVOLIN_BATCH_EXE) + "'; (" + command + ") 2>&1 >/dev/null";
  std::FILE* pipe = ::popen(full.c_str(), "r");
  Outcome o{"", -1};
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) o.err.append(chunk, got);
  const int status = ::pclose(pipe);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

TEST(EndlessInput, EveryReaderStopsWithTheFileAndTheLimit) {
  const struct {
    const char* command;
    int status;
    const char* err;
  } cases[] = {
      {"$B < /dev/zero", 2,
       "Error: Cannot read file \"standard input\": it holds more than 16777216 bytes, the largest text file this "
       "program reads\n"},
      {"$B /dev/urandom", 2,
       "Error: Cannot read file \"/dev/urandom\": it holds more than 16777216 bytes, the largest text file this "
       "program reads\n"},
      {"$B -c 'open-data /dev/zero'", 1,
       "Error: Cannot read file \"/dev/zero\": it holds more than 268435456 bytes, the largest text file this "
       "program reads\n"},
      {"$B -c 'import-data /dev/zero'", 1,
       "Error: Cannot read file \"/dev/zero\": line 1 is longer than 16777216 bytes, the longest line this program "
       "reads\n"},
      {"yes 1,2,3 | head -n 8388609 > many.csv; $B -c 'import-data many.csv'; s=$?; rm many.csv; exit $s", 1,
       "Error: Cannot read file \"many.csv\": it has more than 8388608 lines, the most this program reads from one "
       "file\n"},
      {"$B -c 'open-frequencies /dev/zero'", 1,
       "Error: Cannot read file \"/dev/zero\": it holds more than 268435456 bytes, the largest text file this "
       "program reads\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunShell(c.command);
    EXPECT_EQ(o.status, c.status) << c.command;
    // Compares the first line with its newline. Without a newline, npos + 1 wraps to 0 and the
    // empty text fails the comparison.
    EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), c.err) << c.command;
  }
}

TEST(EndlessInput, MemoryRunningOutEndsWithAMessageNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  // 30 million cells, within the limits, cannot be held under a 600 MB
  // address-space limit.
  std::string line;
  for (int k = 0; k < 40; ++k) line += k ? " 1" : "1";
  // Each row is 79 characters and a newline, so 750000 rows take 60 MB, under the 268435456 byte
  // limit on the file. The memory limit is set after the file is made, and s keeps the runner's
  // status past rm; an abort would show as 134.
  const Outcome o = RunShell("yes '" + line +
                             "' | head -n 750000 > big.dat; ulimit -v 600000; "
                             "$B -c 'open-data big.dat'; s=$?; rm -f big.dat; exit $s");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err.rfind("Error: Cannot read file \"big.dat\": ", 0), 0u) << o.err;
}

TEST(ControlCharacters, AreShownEscapedInMessages) {
  // The shell's printf turns \000 into a zero byte and \033 into escape. The command name ends at
  // the space, so only the zero byte appears in the expected message.
  const Outcome o = RunShell("printf 'fo\\000o \\033x\\n' | $B");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), "Error: line 1: unknown command 'fo\\x00o'\n");
}

}  // namespace
}  // namespace tav
