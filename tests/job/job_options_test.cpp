/*
 * Converts the text settings of a job into numbers and checks which exception each bad value
 * raises: text that is not a number gives EConvertError, a negative tolerance ECandidateError.
 */
#include <gtest/gtest.h>

#include "job/job.h"

namespace tav {
namespace {

TEST(ReadErrorSettings, ConvertsAndRefusesNegatives) {
  JobSettings job;
  job.maxMiscall = "2";
  job.miscallRate = "0.05";
  const ErrorSettings e = ReadErrorSettings(job);
  EXPECT_EQ(e.maxMiscall, 2);
  EXPECT_EQ(e.miscallRate, 0.05);
  job.maxDropout = "-1";
  EXPECT_THROW(ReadErrorSettings(job), ECandidateError);
  job.maxDropout = "x";
  EXPECT_THROW(ReadErrorSettings(job), EConvertError);
  // Dropout count must be valid again, or the next throw could come from it and not from the rate.
  job.maxDropout = "0";
  job.dropoutRate = "-0.1";
  EXPECT_THROW(ReadErrorSettings(job), ECandidateError);
}

TEST(ReadFrequencyAgeRange, ReadsTheLimitsOnlyWhenRestricted) {
  JobSettings job;
  job.frequencyAgeMin = "x";
  EXPECT_FALSE(ReadFrequencyAgeRange(job).restricted);  // the limits are not read then
  job.restrictFrequencyRange = true;
  EXPECT_THROW(ReadFrequencyAgeRange(job), EConvertError);
  // A leading blank is accepted in a number.
  job.frequencyAgeMin = " 2";
  job.frequencyAgeMax = "7";
  const FrequencyAgeRange range = ReadFrequencyAgeRange(job);
  EXPECT_TRUE(range.restricted);
  EXPECT_EQ(range.lo, 2);
  EXPECT_EQ(range.hi, 7);
}

}  // namespace
}  // namespace tav
