/*
 * Produces the texts of a job's report: the indented listing of its options, and its times, dates
 * and elapsed minutes. The listing is built by small closures that append one line each, so the
 * order of the calls is the order of the output. Settings kept as text are listed as they stand,
 * without conversion, so a field that is not a number still appears. Times of day, dates and
 * elapsed times share one conversion to local time.
 */
#include <ctime>

#include "core/text.h"
#include "job/job.h"

namespace tav {

namespace {

const char* kIndent = "- ";

// Repeats the mark once per level: level 2 gives "- - ", level 0 an empty string.
std::string Indent(int level) {
  std::string s;
  for (int k = 0; k < level; ++k) s += kIndent;
  return s;
}

std::string State(bool checked) { return checked ? "True" : "False"; }

// The caption of the selected item of a radio group.
template <size_t N, class Enum>
std::string Item(const std::array<const char*, N>& captions, Enum selected) {
  // The enumerator's value is the index, so the captions must stand in the order of the
  // enumerators.
  return captions[static_cast<size_t>(selected)];
}

std::tm LocalTime(JobClock::time_point t) {
  const std::time_t seconds = JobClock::to_time_t(t);
  std::tm local{};
  // Fills the caller's own struct, where plain localtime would return a shared buffer.
  localtime_r(&seconds, &local);
  return local;
}

// Days since 1970-01-01 of a civil date.
int64_t DayNumber(int y, unsigned m, unsigned d) {
  // Years are taken to start in March, so January and February belong to the year before and a
  // leap day falls at the year's end.
  y -= m <= 2;
  // Integer division truncates toward zero; subtracting 399 first makes it round down for negative
  // years.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The fraction gives the days before the month, counted from March: for April it is (153 * 1 +
  // 2) / 5 = 31.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days. For 1970-01-01 the era is 4 and doe is 135080, so 584388 +
  // 135080 - 719468 = 0.
  return static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

void WriteJobDefinition(const JobSettings& job, const std::string& currentDirectory, StringArray& lines) {
  lines.assign(1, std::string());
  auto line = [&](int level, const std::string& text) { lines.push_back(Indent(level) + text); };
  auto box = [&](int level, const char* caption, bool checked) {
    line(level, std::string(caption) + " = " + State(checked));
  };
  auto field = [&](int level, const char* label, const std::string& text) {
    line(level, std::string(label) + " " + text);
  };
  const bool independent = UsesIndependentSampler(job);
  const bool mcmc = !independent;

  line(0, "Start Job Definition");
  line(1, "");
  field(1, "Job Name", job.jobName);
  field(2, "Current Directory", currentDirectory);
  line(1, "Model Type");
  line(2, Item(kModelCaptions, job.model));
  line(1, "Structural Pedigree Prior ");
  line(2, Item(kPriorCaptions, job.prior));
  line(1, "Inference Type");
  line(2, Item(kInferenceCaptions, job.inference));
  line(1, "Allele Frequency Source");
  line(2, Item(kFrequencySourceCaptions, job.frequencySource));
  if (job.frequencySource == FrequencySource::EstimateFromData) {
    box(2, "Restrict Frequency Estimation Range", job.restrictFrequencyRange);
    if (job.restrictFrequencyRange) {
      field(3, "Age GE", job.frequencyAgeMin);
      field(3, "Age LE", job.frequencyAgeMax);
    }
  }
  line(1, "Permissible parent-offspring age difference:");
  field(2, "GE", job.ageDifferenceMin);
  field(2, "LE", job.ageDifferenceMax);
  box(2, "Use available sex data", job.useSexData);
  if (independent && job.inference == InferenceType::SampleFromPosterior)
    field(1, "Sample Size for Posterior", job.posteriorSampleSize);
  // mcmc is the negation of independent, so these options and the posterior sample size never
  // appear in the same listing.
  if (mcmc) {
    line(1, "MCMC Options");
    field(2, "Total Transitions (1,000s)", job.totalTransitions);
    field(2, "Burn-in Transition (1,000s)", job.burnInTransitions);
    field(2, "Total in Sample", job.totalInSample);
  }
  line(1, "Error Tolerance");
  field(2, "Max dropout per individual", job.maxDropout);
  field(2, "Max miscall per individual", job.maxMiscall);
  field(2, "Max combined per individual", job.maxCombined);
  field(2, "Droupout rate", job.dropoutRate);
  field(2, "Miscall rate", job.miscallRate);
  line(1, "Select Output Statistics");
  line(2, "Individual Statistics:");
  box(3, "Fitness (numerical)", job.statistics.fitness);
  box(3, "Descendants (numerical)", job.statistics.descendants);
  box(3, "Offspring", job.statistics.offspring);
  box(3, "Parents", job.statistics.parents);
  line(2, "Pedigree Level Statistics:");
  box(3, "Distance", job.statistics.distance);
  box(3, "Complete pedigree", job.statistics.completePedigree);
  box(3, "Score", job.statistics.score);
  box(3, "Memo Summary", job.memoSummary);
  box(3, "Optimal Block Estimate", job.optimalBlockEstimate);
  line(2, "Individual Statistics Range");
  line(3, Item(kStatisticsRangeCaptions, job.statisticsRange));
  field(2, "Buffer", job.bufferSize);
  line(1, "");
  line(0, "End Job Definition");
}

IntegerArray FlagsToIndexList(const BooleanArray& flags) {
  // Starts with the unused entry 0, so a list without set flags still has one element.
  IntegerArray list(1, 0);
  for (int k = 1; k <= Count(flags); ++k)
    if (flags[k]) list.push_back(k);
  return list;
}

std::string JobTimeOfDay(JobClock::time_point t) {
  const std::tm local = LocalTime(t);
  // %02d sets a minimum width only; 48 characters hold even three ints of full length with their
  // separators.
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string JobDate(JobClock::time_point t) {
  const std::tm local = LocalTime(t);
  char text[48];
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

int32_t ElapsedMilliseconds(JobClock::time_point start, JobClock::time_point end) {
  auto split = [](JobClock::time_point t, int64_t& day, int64_t& millisecond) {
    const std::tm local = LocalTime(t);
    day =
        DayNumber(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    // The remainder is negative for a time before 1970; adding 1000 and reducing again turns -250
    // into 750.
    millisecond = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * int64_t{1000} + (ms + 1000) % 1000;
  };
  int64_t startDay, startMs, endDay, endMs;
  split(start, startDay, startMs);
  split(end, endDay, endMs);
  // The day term carries the difference over midnight: from 23:59:59.500 to 00:00:00.250 the next
  // day is 86400000 + (250 - 86399500) = 750.
  return static_cast<int32_t>((endDay - startDay) * 86400000 + (endMs - startMs));
}

std::string ElapsedTimeLine(int32_t milliseconds) {
  // The real divisor keeps fractions of a minute: 90000 gives 1.5.
  return "Elapsed time = " + FloatToStr(milliseconds / 60000.0) + " minutes.";
}

}  // namespace tav
