/*
 * Converts a job's text settings into the numbers its algorithms take, with the error tolerances
 * going through helpers that also refuse negative values.
 */
#include <string>

#include "core/text.h"
#include "job/job.h"

namespace tav {

namespace {

int32_t NonNegativeInt(const std::string& text, const char* caption) {
  const int32_t v = StrToInt(text);
  // The caption tells the user which field was refused; zero is accepted.
  if (v < 0) throw ECandidateError(std::string(caption) + " must not be negative");
  return v;
}

double NonNegativeReal(const std::string& text, const char* caption) {
  const double v = StrToFloat(text);
  if (v < 0) throw ECandidateError(std::string(caption) + " must not be negative");
  return v;
}

}  // namespace

ErrorSettings ReadErrorSettings(const JobSettings& job) {
  ErrorSettings e;
  // Fields are converted in this order, so when several are bad the first one decides the error.
  e.maxDropout = NonNegativeInt(job.maxDropout, "Max dropout per individual");
  e.maxMiscall = NonNegativeInt(job.maxMiscall, "Max miscall per individual");
  e.maxCombined = NonNegativeInt(job.maxCombined, "Max combined per individual");
  e.dropoutRate = NonNegativeReal(job.dropoutRate, "Dropout rate");
  e.miscallRate = NonNegativeReal(job.miscallRate, "Miscall rate");
  return e;
}

FrequencyAgeRange ReadFrequencyAgeRange(const JobSettings& job) {
  FrequencyAgeRange range;
  range.restricted = job.restrictFrequencyRange;
  // With the restriction off, lo and hi keep their defaults and unusable text in the age fields
  // does not stop the job here.
  if (range.restricted) {
    range.lo = StrToInt(job.frequencyAgeMin);
    range.hi = StrToInt(job.frequencyAgeMax);
  }
  return range;
}

}  // namespace tav
