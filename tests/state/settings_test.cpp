/*
 * Checks keyed access to the settings, the help table that goes with the key registry, and the
 * clock that estimates the time left of a job stage. The settings cases start from a new AppState,
 * write through SetSetting and mostly read back through SettingValue, so they cover the text form
 * of a field as well as the rule behind it. Control flags are read directly because they decide
 * which later writes are refused. The clock case passes in its own time points, so its results are
 * exact and nothing waits.
 */
#include <gtest/gtest.h>

#include "state/state.h"

namespace tav {
namespace {

// FindSetting returns null for an unknown key and both helpers dereference the result, so they
// take registered keys only.
void Set(AppState& s, const char* key, const char* value) { SetSetting(s, *FindSetting(key), value); }
std::string Show(const AppState& s, const char* key) { return SettingValue(s, *FindSetting(key)); }

TEST(Settings, DesignedDefaults) {
  AppState s;
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"model", "Likelihood"},
      {"prior", "Uniform"},
      {"inference", "SampleFromPosterior"},
      {"frequencySource", "EstimateFromData"},
      {"posteriorSampleSize", "1000"},
      {"totalTransitions", "10000"},
      {"ageDifferenceMax", "1"},
      {"dropoutRate", "0.01"},
      {"completePedigree", "true"},
      {"distance", "false"},
      {"statisticsRange", "OutputAllIndividuals"},
      {"jobName", "JOBNAME"},
      {"completion", "0"},
      {"siblingsMissingGenes", "Permit"},
      {"siblingsMinimumSize", "3"},
      {"maleCode", "m"},
      {"missingAgeCode", "999"},
      {"simulatedMissingRate", "0.0"},
      {"frequencyFormat", "None"},
      {"syntheticLoci", "10"},
      {"syntheticAlleles", "8"},
      {"recordCount", "0"},
      {"secondParentColumn", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(s, c.key), c.value) << c.key;
  EXPECT_EQ(FindSetting("parents"), nullptr);
  EXPECT_EQ(FindSetting("nope"), nullptr);
  EXPECT_EQ(s.memo.Lines(), StringArray{""});
}

TEST(Settings, RefusedValuesChangeNothing) {
  AppState s;
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"useAge", "yes"},    {"model", "likelihood"}, {"frequencyFormat", "None"},
      {"recordCount", "5"}, {"completion", "50"},
  };
  // The rows are refused for different reasons: "yes" is no boolean text and "likelihood" differs
  // from the accepted name in case, while "None" is refused for frequencyFormat although it is the
  // value already shown.
  for (const auto& c : cases) {
    const std::string before = Show(s, c.key);
    EXPECT_THROW(Set(s, c.key, c.value), std::invalid_argument) << c.key;
    EXPECT_EQ(Show(s, c.key), before);
  }
  // Free text is stored as given, surrounding blanks included.
  Set(s, "jobName", "  JOB  ");
  EXPECT_EQ(s.job.jobName, "  JOB  ");
}

// The steps build on one another: each write leaves selections and control flags that decide
// whether the next write is accepted, so they can't be reordered freely.
TEST(Settings, EnablingRulesForceAndDisable) {
  AppState s;
  EXPECT_TRUE(s.controls.frequencySourceEnabled);  // designed disabled, enabled at start-up
  // MDL forces the frequency source and disables both selectors, which is why the two writes
  // further down throw.
  Set(s, "model", "MDL");
  EXPECT_EQ(Show(s, "frequencySource"), "FrequencyTable");
  EXPECT_EQ(Show(s, "inference"), "SampleFromPosterior");
  EXPECT_FALSE(s.controls.inferenceEnabled);
  EXPECT_FALSE(s.controls.frequencySourceEnabled);
  EXPECT_TRUE(s.controls.mcmcLabelsEnabled);
  // Decided from the source before forcing: still enabled until the next update.
  EXPECT_TRUE(s.controls.frequencyEstimationEnabled);
  EXPECT_THROW(Set(s, "inference", "SingleEstimate"), std::invalid_argument);
  EXPECT_THROW(Set(s, "frequencySource", "EstimateFromData"), std::invalid_argument);
  // This has to be written while the estimation control is still enabled. After the prior changes,
  // the control is off and the same key is refused.
  Set(s, "restrictFrequencyRange", "true");
  Set(s, "prior", "EdgeCode");
  EXPECT_FALSE(s.controls.frequencyEstimationEnabled);
  EXPECT_THROW(Set(s, "restrictFrequencyRange", "false"), std::invalid_argument);
  // Going back to Likelihood enables the selectors again, but it doesn't restore the source that
  // was chosen before MDL.
  Set(s, "model", "Likelihood");
  EXPECT_TRUE(s.controls.inferenceEnabled);
  EXPECT_TRUE(s.controls.frequencySourceEnabled);
  EXPECT_EQ(Show(s, "frequencySource"), "FrequencyTable");  // forced selections stay
  EXPECT_FALSE(s.controls.mcmcLabelsEnabled);
  // Unlike MDL, BlockCode locks only the inference selector and leaves the frequency source open.
  Set(s, "prior", "BlockCode");
  EXPECT_FALSE(s.controls.inferenceEnabled);
  EXPECT_TRUE(s.controls.frequencySourceEnabled);
  EXPECT_TRUE(s.controls.mcmcLabelsEnabled);
  // Uniform has to come first, since SingleEstimate would be refused while BlockCode keeps the
  // inference selector disabled.
  Set(s, "prior", "Uniform");
  Set(s, "inference", "SingleEstimate");
  EXPECT_FALSE(s.controls.sampleSizeLabelEnabled);
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// The help table follows the registry: a new setting without its row fails here.
TEST(SettingHelp, OneRowForEveryKeyInRegistryOrder) {
  const auto& keys = SettingKeys();
  const auto& rows = SettingHelpRows();
  // The loop indexes rows by the number of keys, so a length mismatch must end the test here.
  ASSERT_EQ(rows.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(rows[i].key, keys[i].key);
    EXPECT_FALSE(rows[i].caption.empty()) << keys[i].key;
    EXPECT_FALSE(rows[i].meaning.empty()) << keys[i].key;
    EXPECT_FALSE(rows[i].range.empty()) << keys[i].key;
    // Addresses are compared, so the lookup must return the table's own row and not an equal copy.
    EXPECT_EQ(FindSettingHelp(keys[i].key), &rows[i]);
  }
  EXPECT_EQ(FindSettingHelp("nope"), nullptr);
  // The designed captions stay as they are, misspellings included.
  EXPECT_EQ(FindSettingHelp("dropoutRate")->caption, "Droupout rate");
  EXPECT_EQ(SettingHelpText(*FindSettingHelp("bufferSize")),
            "Samples kept in memory before they are appended to the statistics files. Unit: samples. "
            "Values: whole number; 0 or less writes everything at the end of the job.");
}

TEST(ProgressClock, EstimatesTheTimeLeftOfEachStage) {
  using namespace std::chrono_literals;
  const ProgressClock::Clock::time_point t0{};
  ProgressClock clock;
  clock.Step("Sampling", 0, t0);
  EXPECT_EQ(clock.Text(), "Sampling 0%");
  clock.Step("Sampling", 0.25, t0 + 30s);  // 30 s for a quarter: 90 s to go
  EXPECT_DOUBLE_EQ(clock.SecondsLeft(), 90);
  EXPECT_EQ(clock.Text(), "Sampling 25%, about 1 min 30 s left");
  clock.Step("Sampling", 0.004, t0 + 40s);  // went back: a new run of the stage, too early to tell
  EXPECT_EQ(clock.SecondsLeft(), -1);
  // Half the work is reported at the very first step of this stage, so there is no elapsed time to
  // extrapolate from and the text has the percentage only.
  clock.Step("Writing", 0.5, t0 + 41s);  // a new stage restarts the clock
  EXPECT_EQ(clock.Text(), "Writing 50%");
  clock.Step("Writing", 1, t0 + 50s);
  EXPECT_EQ(clock.Text(), "Writing 100%");
  // A negative time means no estimate and gives no text. From one hour on the seconds are dropped:
  // 7805 s is 2 h 10 min 5 s and shows as "2 h 10 min".
  const struct {
    double seconds;
    const char* text;
  } times[] = {{-1, ""},           {0.4, "0 s"},          {59.4, "59 s"},
               {61, "1 min 01 s"}, {3599, "59 min 59 s"}, {3600 * 2 + 60 * 10 + 5, "2 h 10 min"}};
  for (const auto& t : times) EXPECT_EQ(TimeLeftText(t.seconds), t.text) << t.seconds;
}

}  // namespace
}  // namespace tav
