// Several independent chains of one run, side by side on threads.
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

#include "core/threads.h"
#include "sampling/mcmc.h"

namespace tav {

namespace {

// Thrown from a chain's progress point once the run is given up.
struct Abandoned {};

// Shared state for chains 2 to count; chain 1 goes through runFirst instead. The inputs are held
// by reference and must outlive the pool, while settings is a copy, so RunChains can replace a
// callback in it without touching the caller's.
struct ChainPool {
  ChainPool(const LikListList& l, const dna_type& g, const frequency_list& f, const MCMCSettings& s, uint32_t st, int c)
      : lists(l), genotypes(g), frequencies(f), settings(s), start(st), count(c) {}
  const LikListList& lists;
  const dna_type& genotypes;
  const frequency_list& frequencies;
  MCMCSettings settings;
  uint32_t start = 0;
  int count = 0;
  // Taken at construction, so the pool must be built on the thread that is to receive heartbeats.
  std::thread::id caller = std::this_thread::get_id();
  std::function<void(double)> heartbeat;
  std::vector<ChainTrace> traces;
  std::atomic<int> next{2};
  std::atomic<int> done{0};
  std::atomic<bool> abandon{false};
  std::mutex mutex;
  std::exception_ptr failure;

  // Chain 1 is not counted: with count 5 and done 2 this gives 0.5. A count of 1 would divide by
  // zero, hence the fixed 1.0.
  double Fraction() const { return count > 1 ? done.load() / static_cast<double>(count - 1) : 1.0; }

  void RunOne(int c) {
    UniformGenerator generator = StreamGenerator(start, c, count);
    ChainTrace trace;
    trace.chain = c;
    trace.seed = generator.seed;
    const SampleRecorder record = [&trace](const PedigreeType&, double score) { trace.scores.push_back(score); };
    const ProgressCallback progress = [this](const std::string&) {
      // Unwinds out of the sampler into Work, which ends that thread's loop without recording a
      // failure.
      if (abandon.load()) throw Abandoned{};
      if (std::this_thread::get_id() == caller && heartbeat) heartbeat(Fraction());
    };
    const MCMCResult result = RunPedigreeMCMC(lists, genotypes, frequencies, settings, generator, record, progress);
    trace.scores.resize(static_cast<size_t>(result.recordedSamples));
    trace.transitions = result.transitions;
    trace.acceptedTransitions = result.acceptedTransitions;
    // Each chain number is handed out once and traces is sized before the threads start, so the
    // slots need no lock.
    traces[static_cast<size_t>(c - 1)] = std::move(trace);
  }

  // Takes chains until none is left; a failure gives up the others.
  void Work() {
    for (int c = next++; c <= count; c = next++) {
      try {
        RunOne(c);
        // Counted only after the trace is stored, so done == count - 1 means every pool slot is
        // filled.
        ++done;
      } catch (const Abandoned&) {
        return;
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
    }
  }

  void Fail(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(mutex);
    // The first failure is kept; later ones are dropped.
    if (!failure) failure = e;
    abandon.store(true);
  }
};

// Joins the threads whichever way the run is left; an early leave abandons
// the chains still running.
struct Joined {
  ChainPool& pool;
  std::vector<std::thread> threads;
  ~Joined() {
    // Must precede the joins, which would otherwise wait for the remaining chains to run to their
    // end.
    if (pool.done.load() < pool.count - 1) pool.abandon.store(true);
    for (std::thread& t : threads) t.join();
  }
};

}  // namespace

std::vector<ChainTrace> RunChains(const LikListList& lists, const dna_type& genotypes,
                                  const frequency_list& frequencies, const MCMCSettings& settings, uint32_t start,
                                  int count, int threads, const std::function<ChainTrace()>& runFirst,
                                  const std::function<void(double)>& heartbeat) {
  ChainPool pool(lists, genotypes, frequencies, settings, start, count);
  pool.settings.optimalBlockEstimate = [] { return false; };
  pool.heartbeat = heartbeat;
  pool.traces.resize(static_cast<size_t>(count));
  {
    Joined joined{pool, {}};
    StartThreads(joined.threads, ThreadCount(threads, count), [&pool] { pool.Work(); });
    pool.traces[0] = runFirst();
    // The calling thread helps with the chains still waiting.
    pool.Work();
    // Also stops on abandon, since done then may never reach count - 1.
    while (pool.done.load() < count - 1 && !pool.abandon.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (heartbeat) heartbeat(pool.Fraction());
    }
  }
  // Read without the lock, as leaving the scope above has joined all threads.
  if (pool.failure) std::rethrow_exception(pool.failure);
  return std::move(pool.traces);
}

}  // namespace tav
