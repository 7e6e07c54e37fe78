// The effect each registry entry states against what the code does with it:
// the study fingerprint's lines come from the registry and are the ones the
// fingerprint always had, a setting changes the fingerprint exactly when it
// is said to change a study, and the job listing shows exactly the settings
// said to be listed.
#include <gtest/gtest.h>

#include <set>

#include "state/state.h"
#include "tests/state/study_population.h"

namespace tav {
namespace {

// Gives a setting another value the way its control would take one, past
// the enabling rules; a text gains a digit, or with `small` becomes "1" ("0"
// when it was "1").
void ChangeSetting(AppState& state, const SettingKey& key, bool small = false) {
  if (std::string* text = TextField(state, key)) {
    *text = !small ? *text + "1" : *text == "1" ? "0" : "1";
  } else if (bool* box = BoxField(state, key)) {
    *box = !*box;
  } else {
    const int items = static_cast<int>(key.items.size());
    SelectRadio(state, key, (RadioIndex(state, key) + 1) % items);
  }
}

// The fingerprint of a 2-replicate study of the state, or "refused" when the
// changed setting makes the study refuse to start.
std::vector<std::string> Fingerprint(const AppState& state) {
  try {
    return StudyFingerprint(ReadStudyInputs(state, {"2", "", ""}));
  } catch (const std::exception&) {
    return {"refused"};
  }
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

// The lines as the settings.txt files of earlier studies hold them (the
// order, a radio item as its index), of the designed window and of the
// window with every fingerprinted setting changed.
const char* kDesignedLines =
    "job.model=0 job.prior=0 job.inference=1 job.frequencySource=0 job.restrictFrequencyRange=false "
    "job.frequencyAgeMin=0 job.frequencyAgeMax=0 job.posteriorSampleSize=1000 job.totalTransitions=10000 "
    "job.burnInTransitions=100 job.totalInSample=1000 job.ageDifferenceMin=1 job.ageDifferenceMax=1 "
    "job.useSexData=false job.maxDropout=0 job.maxMiscall=0 job.maxCombined=0 job.dropoutRate=0.01 "
    "job.miscallRate=0.01 job.optimalBlockEstimate=true job.unsampledParents=";
const char* kChangedLines =
    "job.model=1 job.prior=1 job.inference=1 job.frequencySource=1 job.restrictFrequencyRange=true "
    "job.frequencyAgeMin=01 job.frequencyAgeMax=01 job.posteriorSampleSize=10001 "
    "job.totalTransitions=100001 job.burnInTransitions=1001 job.totalInSample=10001 "
    "job.ageDifferenceMin=11 job.ageDifferenceMax=11 job.useSexData=true job.maxDropout=01 "
    "job.maxMiscall=01 job.maxCombined=01 job.dropoutRate=0.011 job.miscallRate=0.011 "
    "job.optimalBlockEstimate=false job.unsampledParents=1 simulation.simulateErrors=true "
    "simulation.dropoutRate=0.011 simulation.miscallRate=0.011 simulation.missingRate=0.01";

TEST(SettingEffects, FingerprintLinesKeepTheFormsOfEarlierStudies) {
  AppState state;
  EXPECT_EQ(Joined(FingerprintLines(state, "job")), kDesignedLines);
  for (const SettingKey& key : SettingKeys())
    if (!key.effect.fingerprint.empty()) ChangeSetting(state, key);
  EXPECT_EQ(Joined(FingerprintLines(state, "job")) + " " + Joined(FingerprintLines(state, "simulation")),
            kChangedLines);

  std::set<std::string> names;
  for (const SettingKey& key : SettingKeys()) {
    const std::string& name = key.effect.fingerprint;
    if (name.empty()) continue;
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    EXPECT_TRUE(name.rfind("job.", 0) == 0 || name.rfind("simulation.", 0) == 0) << name;
    EXPECT_FALSE(key.effect.derived) << key.key << ": a line of its own and derived";
  }
}

TEST(SettingEffects, ASettingChangesTheStudyFingerprintExactlyWhenItChangesOutput) {
  AppState base;
  testing::PrepareStudyPopulation(base, {{"useOutputFlag", "true"},
                                         {"outputFlagColumn", "5"},
                                         {"useGroup", "true"},
                                         {"groupColumn", "4"},
                                         {"useMissingAlleleCode", "true"}});
  const std::vector<std::string> before = Fingerprint(base);
  ASSERT_NE(before, std::vector<std::string>{"refused"});
  for (const SettingKey& key : SettingKeys()) {
    bool changed = false;
    for (const bool small : {false, true}) {
      AppState state = base;
      ChangeSetting(state, key, small);
      const std::vector<std::string> after = Fingerprint(state);
      changed = changed || after != before;
      if (!key.effect.fingerprint.empty()) {
        EXPECT_NE(after, std::vector<std::string>{"refused"}) << key.key;
      }
    }
    EXPECT_EQ(changed, key.effect.ChangesOutput()) << key.key;
  }
}

// The scores of every replicate as one text, or "refused".
std::string Scores(const AppState& state) {
  try {
    std::string text;
    for (const ReplicateScore& r : RunStudyReplicates(ReadStudyInputs(state, {"2", "", ""}))) {
      for (const int64_t v : {r.individuals, r.samples, r.exactlyRight, r.trueLinks, r.assignedLinks, r.correctLinks})
        text += IntToStr(v) + " ";
      for (const CalibrationBin& b : r.bins)
        text += IntToStr(b.assignments) + "/" + IntToStr(b.right) + "/" + IntToStr(b.countSum) + " ";
      text += "|";
    }
    return text;
  } catch (const std::exception&) {
    return "refused";
  }
}

// A setting said to leave the study alone must leave its results alone: one
// that changes them without a fingerprint line would let studies of
// different results merge.
TEST(SettingEffects, ASettingApartFromTheStudyLeavesItsScoresAlone) {
  AppState base;
  testing::PrepareStudyPopulation(base);
  SetSetting(base, *FindSetting("seed"), "7");
  const std::string before = Scores(base);
  ASSERT_NE(before, "refused");
  for (const SettingKey& key : SettingKeys()) {
    if (key.effect.ChangesOutput()) continue;
    for (const bool small : {false, true}) {
      AppState state = base;
      ChangeSetting(state, key, small);
      const std::string after = Scores(state);
      EXPECT_TRUE(after == before || after == "refused") << key.key << (small ? " small" : "");
    }
  }
}

// States in which every part of the job page shows in turn: the single
// estimate (posterior sample size hidden), the posterior sample of the
// independent sampler, the chain, frequencies estimated in a restricted range.
std::vector<AppState> ListingStates() {
  std::vector<AppState> states(4);
  auto set = [](AppState& s, const char* key, const char* value) { SetSetting(s, *FindSetting(key), value); };
  set(states[1], "inference", "SampleFromPosterior");
  set(states[2], "model", "MDL");
  set(states[2], "prior", "BlockCode");
  set(states[3], "frequencySource", "EstimateFromData");
  set(states[3], "restrictFrequencyRange", "true");
  return states;
}

StringArray Listing(const AppState& state) {
  StringArray lines;
  WriteJobDefinition(state.job, state.currentDirectory, lines);
  return lines;
}

TEST(SettingEffects, TheJobListingShowsExactlyTheListedSettings) {
  for (const SettingKey& key : SettingKeys()) {
    bool shown = false;
    for (const AppState& base : ListingStates()) {
      AppState state = base;
      ChangeSetting(state, key);
      shown = shown || Listing(state) != Listing(base);
    }
    EXPECT_EQ(shown, key.effect.listed) << key.key;
  }
}

}  // namespace
}  // namespace tav
