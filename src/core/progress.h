// Progress of long work: the stage a job is in and how far it has come.
// Algorithms receive a ProgressMeter and call Update often (it is cheap);
// the meter passes a report on to the front end's hook at most once per
// interval, so the hook can repaint and let pending events run. The hook may
// throw (a stop request); the exception ends the work that called Update.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>

namespace tav {

struct ProgressReport {
  std::string stage;      // a short text: "Candidate lists", "Sampling", ...
  double fraction = 0;    // of the stage's work done, 0..1
  bool stoppable = true;  // false while work that must not be cut runs (a statistics flush)
};

using ProgressHook = std::function<void(const ProgressReport&)>;

// The stage of the samplers, whose progress also has texts of its own.
inline constexpr const char* kSamplingStage = "Sampling";

// "Candidate lists 40%": the stage and its whole percentage.
inline std::string StageText(const ProgressReport& report) {
  return report.stage + " " + std::to_string(static_cast<int>(report.fraction * 100)) + "%";
}

// Not thread-safe: only the thread that owns the hook calls the meter.
class ProgressMeter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{40};

  ProgressMeter() = default;
  explicit ProgressMeter(ProgressHook hook) : hook_(std::move(hook)) {}

  // Starts a stage and reports it at once with fraction 0.
  void Begin(std::string stage) {
    report_.stage = std::move(stage);
    Report(0);
  }
  // Reports when the interval has passed since the last report.
  void Update(double fraction) {
    if (hook_ && Clock::now() - last_ >= kInterval) Report(fraction);
  }
  // Update with the last fraction: a heartbeat from work that cannot tell
  // how far its stage has come.
  void Poll() { Update(report_.fraction); }
  // Reports now.
  void Report(double fraction) {
    if (!hook_) return;
    report_.fraction = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    last_ = Clock::now();
    hook_(report_);
  }
  const std::string& Stage() const { return report_.stage; }

  // While one lives the reports say they may not be stopped: a hook that
  // ends the work on a stop request waits for the next report without it.
  class StopHold {
   public:
    explicit StopHold(ProgressMeter* meter) : meter_(meter) {
      if (meter_ && meter_->holds_++ == 0) meter_->report_.stoppable = false;
    }
    ~StopHold() {
      if (meter_ && --meter_->holds_ == 0) meter_->report_.stoppable = true;
    }
    StopHold(const StopHold&) = delete;
    StopHold& operator=(const StopHold&) = delete;

   private:
    ProgressMeter* meter_;
  };

 private:
  ProgressHook hook_;
  ProgressReport report_;
  Clock::time_point last_{};
  int holds_ = 0;
};

}  // namespace tav
