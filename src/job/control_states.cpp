#include "job/job_settings.h"

namespace tav {

bool UsesIndependentSampler(const JobSettings& job) {
  return job.model == ModelType::Likelihood && job.prior != PriorType::BlockCode;
}

void UpdateControlStates(JobSettings& job, ControlStates& controls) {
  const bool estimateFromData = job.frequencySource == FrequencySource::EstimateFromData;
  const bool likelihood = job.model == ModelType::Likelihood;
  const bool independent = UsesIndependentSampler(job);

  if (!likelihood) job.frequencySource = FrequencySource::FrequencyTable;
  if (!independent) job.inference = InferenceType::SampleFromPosterior;

  // A forced selection starts a nested update through the group's click; the
  // outer update applies its own decisions last, so only these stand.
  controls.inferenceEnabled = independent;
  controls.frequencySourceEnabled = likelihood;
  controls.sampleSizeLabelEnabled = independent && job.inference == InferenceType::SampleFromPosterior;
  controls.mcmcLabelsEnabled = !independent;
  controls.statisticsEnabled = true;
  controls.frequencyEstimationEnabled = estimateFromData;
}

}  // namespace tav
