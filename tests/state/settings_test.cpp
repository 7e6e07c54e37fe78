#include <gtest/gtest.h>

#include "state/state.h"

namespace tav {
namespace {

void Set(AppState& s, const char* key, const char* value) { SetSetting(s, *FindSetting(key), value); }
std::string Show(const AppState& s, const char* key) { return SettingValue(s, *FindSetting(key)); }

TEST(Settings, DesignedDefaults) {
  AppState s;
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"model", "Likelihood"}, {"prior", "Uniform"}, {"inference", "SampleFromPosterior"},
      {"frequencySource", "EstimateFromData"}, {"posteriorSampleSize", "1000"}, {"totalTransitions", "10000"},
      {"ageDifferenceMax", "1"}, {"dropoutRate", "0.01"}, {"completePedigree", "true"}, {"distance", "false"},
      {"statisticsRange", "OutputAllIndividuals"}, {"jobName", "JOBNAME"}, {"completion", "0"},
      {"siblingsMissingGenes", "Permit"}, {"siblingsMinimumSize", "3"}, {"maleCode", "m"},
      {"missingAgeCode", "999"}, {"simulatedMissingRate", "0.0"}, {"frequencyFormat", "None"},
      {"syntheticLoci", "10"}, {"syntheticAlleles", "8"}, {"recordCount", "0"}, {"secondParentColumn", "0"},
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
      {"useAge", "yes"}, {"model", "likelihood"}, {"frequencyFormat", "None"}, {"recordCount", "5"},
      {"completion", "50"},
  };
  for (const auto& c : cases) {
    const std::string before = Show(s, c.key);
    EXPECT_THROW(Set(s, c.key, c.value), std::invalid_argument) << c.key;
    EXPECT_EQ(Show(s, c.key), before);
  }
  Set(s, "jobName", "  JOB  ");
  EXPECT_EQ(s.job.jobName, "  JOB  ");
}

TEST(Settings, EnablingRulesForceAndDisable) {
  AppState s;
  EXPECT_TRUE(s.controls.frequencySourceEnabled);  // designed disabled, enabled at start-up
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
  Set(s, "restrictFrequencyRange", "true");
  Set(s, "prior", "EdgeCode");
  EXPECT_FALSE(s.controls.frequencyEstimationEnabled);
  EXPECT_THROW(Set(s, "restrictFrequencyRange", "false"), std::invalid_argument);
  Set(s, "model", "Likelihood");
  EXPECT_TRUE(s.controls.inferenceEnabled);
  EXPECT_TRUE(s.controls.frequencySourceEnabled);
  EXPECT_EQ(Show(s, "frequencySource"), "FrequencyTable");  // forced selections stay
  EXPECT_FALSE(s.controls.mcmcLabelsEnabled);
  Set(s, "prior", "BlockCode");
  EXPECT_FALSE(s.controls.inferenceEnabled);
  EXPECT_TRUE(s.controls.frequencySourceEnabled);
  EXPECT_TRUE(s.controls.mcmcLabelsEnabled);
  Set(s, "prior", "Uniform");
  Set(s, "inference", "SingleEstimate");
  EXPECT_FALSE(s.controls.sampleSizeLabelEnabled);
}

}  // namespace
}  // namespace tav
