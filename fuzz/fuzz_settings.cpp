// Settings: lines "KEY VALUE" set through the batch runner's registry, then
// every typed reading of the job's settings and the option listing.
#include "batch/batch.h"
#include "fuzz_support.h"
#include "job/job.h"

using namespace tav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AppState state;
  for (const std::string& line : SplitTextLines(fuzz::Text(data, size), 10000)) {
    std::vector<std::string> words;
    std::string error;
    if (!SplitWords(line, words, error) || words.size() != 2) continue;
    if (const SettingKey* key = FindSetting(words[0])) fuzz::Expecting([&] { SetSetting(state, *key, words[1]); });
  }
  for (const SettingKey& key : SettingKeys()) SettingValue(state, key);
  UpdateControlStates(state.job, state.controls);
  fuzz::Expecting([&] { ReadErrorSettings(state.job); });
  fuzz::Expecting([&] { ReadFrequencyAgeRange(state.job); });
  StringArray listing;
  WriteJobDefinition(state.job, state.currentDirectory, listing);
  return 0;
}
