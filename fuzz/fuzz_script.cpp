// The script runner on whole scripts: the input's part up to a line "---" is
// the data table it opens, the rest its commands. Commands that name a path,
// change the folder or run a job are left out: the runner works in a folder
// of its own and every input must end quickly.
#include <set>
#include <sstream>

#include "batch/batch.h"
#include "fuzz_support.h"

using namespace tav;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/tavolin-fuzz-script-XXXXXX";
  if (::mkdtemp(folder) && ::chdir(folder) == 0) return 0;
  std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<std::string> kAllowed = {
      "set", "show", "show-cell", "relabel-data", "relabel-frequencies", "add-synthetic", "check-data", "siblings"};
  const std::string input = fuzz::Text(data, size);
  const size_t split = input.find("\n---\n");
  const std::string table = fuzz::TempFile("table.dat", input.substr(0, split));
  std::vector<std::string> lines = {"open-data " + table};
  if (split != std::string::npos)
    for (const std::string& line : SplitTextLines(input.substr(split + 5), 10000)) {
      std::vector<std::string> words;
      std::string error;
      const bool split = SplitWords(line, words, error);
      if (split && !words.empty() && !kAllowed.count(words[0])) continue;
      if (split && words.size() > 1 && words[0] == "siblings") continue;  // a path
      // Settings that name files: the job's name prefixes them, the boxes write them.
      static const std::set<std::string> kFileKeys = {"jobName", "siblingsToFile", "resultTables"};
      if (split && words.size() > 1 && words[0] == "set" && kFileKeys.count(words[1])) continue;
      lines.push_back(line);
    }
  std::ostringstream out, err;
  RunnerOptions options;
  options.keepGoing = true;
  BatchRunner runner(out, err, options);
  runner.Run(lines);
  return 0;
}
