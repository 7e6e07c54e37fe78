// CSV column names in words, for the headers of the windows.
#include <cctype>

#include "results/results.h"

namespace tav {

std::string ColumnInWords(const std::string& csvName) {
  if (csvName == "lod") return "LOD";
  if (csvName == "id") return "ID";
  std::string words;
  for (size_t k = 0; k < csvName.size(); ++k) {
    const char c = csvName[k];
    if (c == '_') {
      words += ' ';
      continue;
    }
    // A number joined to its word ("parent1") stands apart.
    if (std::isdigit(static_cast<unsigned char>(c)) && k > 0 &&
        std::isalpha(static_cast<unsigned char>(csvName[k - 1])))
      words += ' ';
    words += c;
  }
  if (!words.empty()) words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
  return words;
}

}  // namespace tav
