/*
 * Splits text into commands at semicolons, and a line into words at blanks, both under the same
 * double-quote rules. SplitCommandText leaves quotes and backslashes in its pieces; SplitWords is
 * what removes them.
 */
#include "batch/batch.h"

namespace tav {

bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
    if (i >= line.size()) break;
    std::string word;
    bool quoted = false;
    while (i < line.size()) {
      char c = line[i];
      if (quoted) {
        // Any other backslash stays literal, so "a\b" keeps all three characters.
        if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          word += line[i + 1];
          i += 2;
          continue;
        }
        if (c == '"') quoted = false;
        else word += c;
        ++i;
      } else {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
        // Quotes may open mid-word: a"b c"d gives ab cd, and "" an empty word.
        if (c == '"') quoted = true;
        else word += c;
        ++i;
      }
    }
    if (quoted) {
      // Words completed before the open quote remain in words.
      error = "unterminated quote";
      return false;
    }
    words.push_back(std::move(word));
  }
  return true;
}

std::vector<std::string> SplitCommandText(const std::string& text) {
  std::vector<std::string> commands;
  std::string current;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Copied as a pair so that an escaped quote does not toggle quoted.
    if (quoted && c == '\\' && i + 1 < text.size()) {
      current += c;
      current += text[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      commands.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // Added even when empty: "a;" yields "a" and "".
  commands.push_back(current);
  return commands;
}

}  // namespace tav
