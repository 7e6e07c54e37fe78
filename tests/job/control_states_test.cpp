/*
 * Checks the rules that tie the selections of a job to the controls the user may change.
 * UpdateControlStates takes the job by reference: it may overwrite the inference and the frequency
 * source, and it fills a ControlStates with the enabled flags. Each case sets four selections,
 * runs one update and compares both results, so a state that settles only after a second update is
 * given as two cases.
 */
#include <gtest/gtest.h>

#include "job/job_settings.h"

namespace tav {
namespace {

// The first four settings are the input; the rest is what one update must leave. An input and its
// After field differ only where the rules force a selection.
struct Case {
  const char* name;
  ModelType model;
  PriorType prior;
  InferenceType inference;
  FrequencySource source;
  // expected after the update
  InferenceType inferenceAfter;
  FrequencySource sourceAfter;
  // The order matters because the cases fill these flags by position.
  bool inferenceEnabled, sourceEnabled, sampleSizeLabel, mcmcLabels, estimation;
};

class Rules : public testing::TestWithParam<Case> {};

TEST_P(Rules, EnabledStatesAndForcedSelections) {
  const Case& c = GetParam();
  JobSettings job;
  job.model = c.model;
  job.prior = c.prior;
  job.inference = c.inference;
  job.frequencySource = c.source;
  ControlStates s;
  UpdateControlStates(job, s);
  EXPECT_EQ(job.inference, c.inferenceAfter);
  EXPECT_EQ(job.frequencySource, c.sourceAfter);
  EXPECT_EQ(s.inferenceEnabled, c.inferenceEnabled);
  EXPECT_EQ(s.frequencySourceEnabled, c.sourceEnabled);
  EXPECT_EQ(s.sampleSizeLabelEnabled, c.sampleSizeLabel);
  EXPECT_EQ(s.mcmcLabelsEnabled, c.mcmcLabels);
  EXPECT_EQ(s.frequencyEstimationEnabled, c.estimation);
  // This flag has no field in the cases, as it must be on for all of them.
  EXPECT_TRUE(s.statisticsEnabled);
}

using M = ModelType;
using P = PriorType;
using I = InferenceType;
using F = FrequencySource;
// The sample size label needs posterior sampling without a chain; MDL or the prior BlockCode turns
// on the MCMC labels instead and locks the inference. Only MDL also locks the source. Going back
// to Likelihood unlocks the controls but does not restore the earlier selections, as the last case
// shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rules,
    testing::Values(Case{"Designed", M::Likelihood, P::Uniform, I::SampleFromPosterior, F::EstimateFromData,
                         I::SampleFromPosterior, F::EstimateFromData, true, true, true, false, true},
                    Case{"SingleEstimate", M::Likelihood, P::EdgeCode, I::SingleEstimate, F::EstimateFromData,
                         I::SingleEstimate, F::EstimateFromData, true, true, false, false, true},
                    // MDL forces both selections; the estimation controls follow the source as it stood.
                    Case{"MdlForcesBoth", M::MDL, P::Uniform, I::SingleEstimate, F::EstimateFromData,
                         I::SampleFromPosterior, F::FrequencyTable, false, false, false, true, true},
                    Case{"MdlNextUpdate", M::MDL, P::Uniform, I::SampleFromPosterior, F::FrequencyTable,
                         I::SampleFromPosterior, F::FrequencyTable, false, false, false, true, false},
                    Case{"BlockCodeKeepsTheSource", M::Likelihood, P::BlockCode, I::SingleEstimate, F::EstimateFromData,
                         I::SampleFromPosterior, F::EstimateFromData, false, true, false, true, true},
                    Case{"LikelihoodAgainKeepsForcedSelections", M::Likelihood, P::Uniform, I::SampleFromPosterior,
                         F::FrequencyTable, I::SampleFromPosterior, F::FrequencyTable, true, true, true, false, false}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace tav
