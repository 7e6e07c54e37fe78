// The writer thread of the statistics files (TraceObj::writeBehind): the
// flushes of the recording thread are handed over in recording order and
// written there, each exactly as WriteStatisticsFiles writes it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "sampling/sampling.h"

namespace tav {

// One buffered sample: sample s of buffer b.
struct SampleRef {
  const StatisticsType* b = nullptr;
  int s = 0;
};

// What writing keeps from flush to flush: the lines, the offspring lists and
// the lists of them only grow, so a flush no larger than an earlier one
// allocates nothing for them.
struct FlushScratch {
  std::vector<std::string> lines;
  std::vector<FlatOffspring> offspring;
  std::vector<SampleRef> samples;
  std::vector<const std::string*> ahead[4];  // per file written by sample
};

class StatisticsWriter {
 public:
  // Copies what the files need from trace and demographic (no hook, no
  // meter: those stay with the recording thread) and starts the thread.
  // Throws std::system_error when no thread can be started.
  StatisticsWriter(const TraceObj& trace, const DemographicObj& demographic, int n);
  // Writes what was handed over (a failure ends that) and joins.
  ~StatisticsWriter();
  StatisticsWriter(const StatisticsWriter&) = delete;
  StatisticsWriter& operator=(const StatisticsWriter&) = delete;

  // Takes the samples of buffer as one flush and gives back an emptied buffer
  // in exchange (no allocation); waits while the pending flushes fill every
  // slot, calling heartbeat (may be empty) every few tens of milliseconds.
  // Throws the failure of an earlier flush instead.
  void Hand(StatisticsType& buffer, const std::function<void()>& heartbeat);
  // Waits until every flush handed over is written, with heartbeats as Hand;
  // throws the failure of one instead (the flushes after it are dropped).
  void Finish(const std::function<void()>& heartbeat);
  // The number of files closed since the last call.
  int TakeClosedFiles() {
    const int closed = closed_.exchange(0);
    refreshed_ = refreshed_ || closed > 0;
    return closed;
  }
  // Whether TakeClosedFiles has given a file yet.
  bool Refreshed() const { return refreshed_; }

 private:
  void Run();
  // Waits with the lock held until done() or a failure, which it throws.
  template <class Done>
  void WaitUntil(std::unique_lock<std::mutex>& lock, Done done, const std::function<void()>& heartbeat);

  TraceObj own_;  // the trace's settings; its buffer is the flush being written
  DemographicObj demographic_;
  FlushScratch scratch_;
  // A ring of flushes: slots_[(head_ + k) % size] for k < pending_ await the
  // writer (k = 0 is the one it writes), the others are empty buffers.
  std::vector<StatisticsType> slots_;
  size_t head_ = 0;
  size_t pending_ = 0;
  bool closing_ = false;
  std::exception_ptr failure_;
  std::atomic<int> closed_{0};
  bool refreshed_ = false;  // read and set by the recording thread only
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};

// Writes each of flushes in turn as WriteStatisticsFiles writes the trace's
// buffer, the lines of the small ones counted several flushes at a time.
// Throws at the first failure, the flushes after it unwritten.
void WriteStatisticsFlushes(const TraceObj& trace, std::span<const StatisticsType* const> flushes,
                            const DemographicObj& demographic, FlushScratch& scratch);

// Hands the trace's buffer to its writer thread (starting it on the first
// flush) and passes the files closed so far on to filesWritten. False, with
// nothing handed, when no thread could be started.
bool HandToStatisticsWriter(TraceObj& trace, const DemographicObj& demographic);
// Waits until the writer (if any) has written every flush handed to it,
// passes the files it closed on to filesWritten and throws its failure.
void WaitForStatisticsWriter(const TraceObj& trace);

}  // namespace tav
