// The writer thread of the statistics files.
#include "sampling/statistics_writer.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace tav {

namespace {

// Flushes may wait for the writer up to about this many bytes of samples
// (at least two flushes): after the first full buffer every sample is a
// flush of its own, and the recording thread goes on with those while the
// writer works through the first one, which takes as long as some hundred
// of them.
constexpr int64_t kPendingBytes = int64_t{64} << 20;
constexpr int64_t kMaxSlots = 512;

size_t SlotCount(const TraceObj& trace, int n) {
  const int64_t perSample = std::max<int64_t>(1, StatisticsBufferBytes(trace, n, 1));
  return static_cast<size_t>(std::clamp<int64_t>(kPendingBytes / perSample, 2, kMaxSlots));
}

// Room for one sample in each selected array, so that a buffer given back
// holds a sample without an allocation.
void ReserveOneSample(const StatisticFlags& s, int n, StatisticsType& b) {
  if (s.distance) b.distances.reserve(2);
  if (BuffersPedigrees(s)) b.pedigrees.reserve(static_cast<size_t>(n) + 1);
  if (s.score) b.scores.reserve(2);
}

void Empty(StatisticsType& b) {
  b.samples = 0;
  b.distances.resize(1);
  b.pedigrees.resize(1);
  b.scores.resize(1);
}

// The individuals per sample of a buffer (0 when it keeps no pedigrees).
int BufferedIndividuals(const StatisticsType& b) {
  return b.samples > 0 ? static_cast<int>(Count(b.pedigrees) / b.samples) : 0;
}

// The field the refresh updates shows the job's directory, which a running
// job does not change: it is refreshed once the writer has closed its first
// files, then at the end or a failure (with a refresh per flush the
// recording thread would ask for the directory at every sample).
void PassClosedFiles(const TraceObj& trace) {
  if (trace.writer->TakeClosedFiles() > 0 && trace.filesWritten) trace.filesWritten();
}

// Heartbeats for the front end while the recording thread waits; no stop
// can cut in (the files would not hold the same samples).
std::function<void()> Heartbeat(ProgressMeter* meter) {
  if (!meter) return {};
  return [meter] {
    const ProgressMeter::StopHold hold(meter);
    meter->Poll();
  };
}

}  // namespace

StatisticsWriter::StatisticsWriter(const TraceObj& trace, const DemographicObj& demographic, int n)
    : demographic_(demographic), slots_(SlotCount(trace, n)) {
  own_.recordedCount = 1;  // every flush handed over writes
  own_.threads = std::max(1, trace.threads - 1);
  own_.jobName = trace.jobName;
  own_.statistics = trace.statistics;
  own_.outputAll = trace.outputAll;
  own_.outputList = trace.outputList;
  own_.filesWritten = [this] { closed_.fetch_add(1); };
  own_.sampleCounted = trace.sampleCounted;
  for (StatisticsType& slot : slots_) ReserveOneSample(trace.statistics, n, slot);
  thread_ = std::thread([this] { Run(); });
}

StatisticsWriter::~StatisticsWriter() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

template <class Done>
void StatisticsWriter::WaitUntil(std::unique_lock<std::mutex>& lock, Done done,
                                 const std::function<void()>& heartbeat) {
  constexpr std::chrono::milliseconds kBeat{20};
  while (!failure_ && !done()) {
    if (changed_.wait_for(lock, kBeat) == std::cv_status::timeout && heartbeat) {
      lock.unlock();
      heartbeat();
      lock.lock();
    }
  }
  if (failure_) std::rethrow_exception(failure_);
}

void StatisticsWriter::Hand(StatisticsType& buffer, const std::function<void()>& heartbeat) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitUntil(
        lock, [this] { return pending_ < slots_.size(); }, heartbeat);
    std::swap(buffer, slots_[(head_ + pending_) % slots_.size()]);
    ++pending_;
  }
  changed_.notify_all();
}

void StatisticsWriter::Finish(const std::function<void()>& heartbeat) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitUntil(
      lock, [this] { return pending_ == 0; }, heartbeat);
}

void StatisticsWriter::Run() {
  std::vector<const StatisticsType*> batch;
  batch.reserve(slots_.size());
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ > 0 || closing_; });
    if (pending_ == 0) return;
    // Every flush pending now, written together; the recording thread
    // touches no pending slot, so they are written without the lock.
    const size_t taken = pending_;
    batch.clear();
    for (size_t k = 0; k < taken; ++k) batch.push_back(&slots_[(head_ + k) % slots_.size()]);
    lock.unlock();
    std::exception_ptr failed;
    try {
      WriteStatisticsFlushes(own_, batch, demographic_, scratch_);
    } catch (...) {
      failed = std::current_exception();
    }
    lock.lock();
    // After a failure the flushes handed since are dropped too.
    const size_t done = failed ? pending_ : taken;
    for (size_t k = 0; k < done; ++k) Empty(slots_[(head_ + k) % slots_.size()]);
    head_ = (head_ + done) % slots_.size();
    pending_ -= done;
    if (failed) failure_ = failed;
    changed_.notify_all();
  }
}

bool HandToStatisticsWriter(TraceObj& trace, const DemographicObj& demographic) {
  if (!trace.writer) {
    try {
      trace.writer = std::make_shared<StatisticsWriter>(trace, demographic, BufferedIndividuals(trace.buffer));
    } catch (const std::system_error&) {
      return false;
    }
  }
  try {
    trace.writer->Hand(trace.buffer, Heartbeat(trace.meter));
  } catch (...) {
    PassClosedFiles(trace);
    throw;
  }
  if (!trace.writer->Refreshed()) PassClosedFiles(trace);
  return true;
}

void WaitForStatisticsWriter(const TraceObj& trace) {
  if (!trace.writer) return;
  try {
    trace.writer->Finish(Heartbeat(trace.meter));
  } catch (...) {
    PassClosedFiles(trace);
    throw;
  }
  PassClosedFiles(trace);
}

}  // namespace tav
