/*
 * Compares two ways of splitting text: each sample is written to a temporary file, read line by
 * line with TextLineReader, and checked against SplitTextLines on the same content in memory. The
 * samples mix line ends, an end mark and lines around 64 KiB long.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "core/text_reader.h"

namespace tav {
namespace {

// The streaming reader gives the lines SplitTextLines gives for the whole content.
TEST(TextLineReader, SameLinesAsSplitTextLines) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tavolin-text-reader-" + std::to_string(::getpid()) + ".txt"))
          .string();
  std::string longLine(70000, 'x');
  // After 65535 letters the carriage return is byte 65536 and the line feed the next one, so the
  // two fall on either side of a 64 KiB boundary. The literal with \x1a is split because the digit
  // 3 would otherwise join the hex escape.
  const std::vector<std::string> contents = {"",
                                             "a",
                                             "a\r\nb\r\n",
                                             "a\rb\r\nc",
                                             "a\nb\n",
                                             "a\nb\rc\n",
                                             "1\r\n2\x1a"
                                             "3\r\n",
                                             "\r\n\r\n",
                                             longLine + "\r" + "\n" + "tail",
                                             std::string(65535, 'y') + "\r\n" + "z",
                                             std::string(65535, 'y') + "\r" + "z"};
  for (const std::string& content : contents) {
    {
      // The same path is truncated for each sample, and the writer is closed before the reader
      // opens it.
      TextFileWriter out(path, TextFileWriter::Mode::Truncate);
      out.Write(content);
      out.Close();
    }
    TextLineReader reader(path);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, SplitTextLines(content)) << content.substr(0, 20);
  }
  std::filesystem::remove(path);
  // A missing file is reported by the constructor, before any line is read.
  EXPECT_THROW(TextLineReader("/nonexistent/tavolin/file.txt"), EInOutError);
}

}  // namespace
}  // namespace tav
