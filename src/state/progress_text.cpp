// The progress text both front ends show: the stage, the percentage and an
// estimate of the time left, measured from the start of the stage.
#include <cmath>
#include <cstdio>

#include "state/state.h"

namespace tav {

namespace {

// Too early an estimate swings wildly: wait for a little work and a little time.
constexpr double kMinimumFraction = 0.01;
constexpr double kMinimumSeconds = 0.5;

}  // namespace

std::string TimeLeftText(double seconds) {
  if (!(seconds >= 0)) return "";
  const long s = std::lround(seconds);
  char text[64];
  if (s < 60) std::snprintf(text, sizeof text, "%ld s", s);
  else if (s < 3600) std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
  else std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
  return text;
}

void ProgressClock::Step(const std::string& stage, double fraction, Clock::time_point now) {
  if (!started_ || stage != stage_ || fraction < fraction_) {
    started_ = true;
    stage_ = stage;
    stageStart_ = now;
  }
  fraction_ = std::max(0.0, std::min(1.0, fraction));
  const double elapsed = std::chrono::duration<double>(now - stageStart_).count();
  secondsLeft_ = fraction_ >= kMinimumFraction && elapsed >= kMinimumSeconds ? elapsed * (1 - fraction_) / fraction_
                                                                             : -1;
}

int ProgressClock::Percent() const { return static_cast<int>(std::floor(fraction_ * 100 + 1e-9)); }

std::string ProgressClock::Text() const {
  std::string text = stage_ + " " + std::to_string(Percent()) + "%";
  if (secondsLeft_ >= 0 && fraction_ < 1) text += ", about " + TimeLeftText(secondsLeft_) + " left";
  return text;
}

}  // namespace tav
