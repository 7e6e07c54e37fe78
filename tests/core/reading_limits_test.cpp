/*
 * Checks that reads stop at a given limit and that the error names the file and the limit.
 * ThrownMessage turns an expected error into text for comparison. Temporary files cover the exact
 * boundary, and /dev/zero stands for input that never ends. The last test covers how control bytes
 * are spelled out.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>

#include "core/core.h"
#include "core/text_reader.h"

namespace tav {
namespace {

// Catches EInOutError alone; any other exception escapes and fails the test. If nothing is thrown,
// the fixed text makes the comparison fail visibly.
std::string ThrownMessage(const std::function<void()>& body) {
  try {
    body();
  } catch (const EInOutError& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST(ReadingLimits, WholeReadsStopAtTheLimitNamingFileAndLimit) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tavolin-limit-" + std::to_string(::getpid()) + ".txt")).string();
  {
    // The process number in the path keeps parallel runs apart. The writer is closed before the
    // file is read, so all 100 bytes are there.
    TextFileWriter out(path, TextFileWriter::Mode::Truncate);
    out.Write(std::string(100, 'x'));
    out.Close();
  }
  // The limit is inclusive: 100 bytes pass at 100 and fail at 99.
  EXPECT_EQ(ReadWholeFile(path, {}, 100).size(), 100u);
  EXPECT_EQ(ThrownMessage([&] { ReadWholeFile(path, {}, 99); }),
            "Cannot read file \"" + path + "\": it holds more than 99 bytes, the largest text file this program reads");
  std::filesystem::remove(path);
  // An endless device ends at the limit too.
  EXPECT_EQ(
      ThrownMessage([] { ReadTextFileLines("/dev/zero", 1 << 20); }),
      "Cannot read file \"/dev/zero\": it holds more than 1048576 bytes, the largest text file this program reads");
  EXPECT_THROW(SplitTextLines("a\nb\nc\n", 2), ELimitExceeded);
  EXPECT_EQ(SplitTextLines("a\nb\n", 2).size(), 2u);
}

TEST(ReadingLimits, StreamedLinesStopAtTheLineLimit) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tavolin-long-line-" + std::to_string(::getpid()) + ".txt")).string();
  {
    TextFileWriter out(path, TextFileWriter::Mode::Truncate);
    out.Write("short\r\n" + std::string(200000, 'y') + "\r\nend\r\n");
    out.Close();
  }
  std::string line;
  TextLineReader reader(path, 100000);
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "short");
  EXPECT_EQ(
      ThrownMessage([&] { reader.ReadLine(line); }),
      "Cannot read file \"" + path + "\": line 2 is longer than 100000 bytes, the longest line this program reads");
  TextLineReader exact(path, 200000);
  int count = 0;
  while (exact.ReadLine(line)) ++count;
  EXPECT_EQ(count, 3);
  std::filesystem::remove(path);
  // A device is never read whole to pick the line end.
  TextLineReader zero("/dev/zero", 1 << 16);
  EXPECT_EQ(ThrownMessage([&] { zero.ReadLine(line); }),
            "Cannot read file \"/dev/zero\": line 1 is longer than 65536 bytes, the longest line this program reads");
}

TEST(EscapeControlCharacters, ControlBytesAreWrittenOut) {
  // The explicit length of 3 is needed, since a plain literal would end at the zero byte.
  EXPECT_EQ(EscapeControlCharacters(std::string("a\0b", 3)), "a\\x00b");
  EXPECT_EQ(EscapeControlCharacters("t\tn\nr\r\x1b\x7f"), "t\\tn\\nr\\r\\x1b\\x7f");
  // Backslashes and bytes above 0x7f pass unchanged, so UTF-8 text stays readable, but the result
  // cannot always be turned back into the input.
  EXPECT_EQ(EscapeControlCharacters("plain \\ text \xc3\xa9"), "plain \\ text \xc3\xa9");
}

}  // namespace
}  // namespace tav
