#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "core/threads.h"
#include "data/frequencies.h"
#include "job/job.h"
#include "study/study.h"

namespace tav {

namespace {

// Genes dropped through the reference completed with unsampled parents; the
// job sees the sampled records 1..n only, untyped where the table is. The
// alleles are drawn (and miscalled) without the missing code's label: the
// untyped genotypes come from the locus rates alone.
// Returns the replicate's sampled links, the truth its job is scored against.
PedigreeType SimulateSampledGenotypes(const StudyInputs& in, const AlleleTables& alleles, dna_type& genotypes,
                                      UniformGenerator& generator) {
  const int n = Count(in.reference);
  const PedigreeType extended = WithUnsampledParents(
      in.reference, in.ages, in.sexes, static_cast<int>(std::ceil(StrToFloat(in.job.ageDifferenceMin))),
      static_cast<int>(std::floor(StrToFloat(in.job.ageDifferenceMax))), in.sampledFraction, generator);
  SimulateGenotypes(extended, alleles.frequencies, alleles.labels, genotypes, generator);
  genotypes.individuals = n;
  genotypes.genotypes.resize(static_cast<size_t>(n) + 1);
  if (in.layout.useMissingAlleleCode)
    BlankMissingGenotypes(genotypes, in.missingRates, StrToInt(in.layout.missingAlleleCode), generator);
  PedigreeType sampled(extended.begin(), extended.begin() + n + 1);
  for (ParentPair& p : sampled) {
    if (p.parent1 > n) p.parent1 = 0;
    if (p.parent2 > n) p.parent2 = 0;
  }
  return sampled;
}

// One replicate on its own copies of the table and layout.
ReplicateScore RunReplicate(const StudyInputs& in, int r) {
  UniformGenerator generator = ReplicateGenerator(in.seed, r, in.replicates);
  TextGrid data = in.data;
  DataLayout layout = in.layout;
  dna_type genotypes;
  const bool mimic = in.sampledFraction > 0;
  const AlleleTables alleles = mimic && in.layout.useMissingAlleleCode
                                   ? WithoutLabel(in.frequencies, in.labels, StrToInt(in.layout.missingAlleleCode))
                                   : AlleleTables{in.frequencies, in.labels};
  PedigreeType truth;
  if (mimic) truth = SimulateSampledGenotypes(in, alleles, genotypes, generator);
  else SimulateGenotypes(in.reference, in.frequencies, in.labels, genotypes, generator);
  if (in.simulation.simulateErrors) {
    SimulatedErrorList errors;
    SimulateGenotypingErrors(alleles.frequencies, alleles.labels, genotypes, errors, in.simulation, layout, generator);
  }
  WriteSimulatedGenotypes(data, layout, genotypes);

  JobSettings job = in.job;
  job.statistics.distance = false;  // the study compares with the reference itself
  Memo memo;
  const std::string directory;
  JobContext context(job, layout, data, in.frequencyTable, in.frequencyLayout, directory, memo, generator);
  context.threads = 1;  // the replicates fill the cores
  const std::shared_ptr<const ResultTable> table = CountJobResults(context);
  if (!table) throw EInvalidInt("the job recorded no sample");
  ReplicateScore score = ScoreAssignments(*table, mimic ? truth : in.reference);
  score.replicate = r;
  return score;
}

// Replicate numbers start at 1, so 0 marks a slot without a failure.
struct Failure {
  int replicate = 0;
  std::string message, cause;
};

}  // namespace

void CheckStudyInputs(const StudyInputs& in) {
  if (in.replicates < 1) throw EInvalidInt("Study: the number of replicates must be at least 1");
  if (in.first < 1 || in.last > in.replicates || in.first > in.last)
    throw EInvalidInt("Study: the replicate range " + IntToStr(in.first) + ".." + IntToStr(in.last) +
                      " is outside 1.." + IntToStr(in.replicates));
  CheckSimulationFrequencies(in.frequencyLayout.format, in.frequencies, in.labels);
  // Row 0 of the table is not a record, hence the minus one. Scoring later indexes the reference
  // by record number, which needs equal sizes.
  if (Count(in.reference) != in.data.RowCount() - 1)
    throw EInvalidInt("Study: the reference pedigree has " + IntToStr(Count(in.reference)) +
                      " individuals, the Data Table " + IntToStr(in.data.RowCount() - 1) + " records");
  // Called for its checks alone; the order it works out is not kept.
  GeneDroppingOrder(in.reference);
}

std::vector<ReplicateScore> RunStudyReplicates(const StudyInputs& in, const std::function<void(int, int)>& progress) {
  // Inputs may come from callers other than ReadStudyInputs. Once this passes, total is at least
  // 1.
  CheckStudyInputs(in);
  const int total = in.last - in.first + 1;
  const int threads = ThreadCount(in.threads, total);
  std::vector<ReplicateScore> scores(static_cast<size_t>(total));
  std::vector<Failure> failures(static_cast<size_t>(total));
  // Replicates are handed out in ascending order, so when one fails every
  // lower one has run: the failure reported is the same for any thread count.
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::mutex mutex;
  std::condition_variable finished;
  int running = threads;
  auto work = [&] {
    // For first = 11, index 0 is replicate 11. After a failure or a stop the counter is set to
    // total, so each worker leaves at its next turn.
    for (int k; (k = next.fetch_add(1)) < total;) {
      Failure& f = failures[static_cast<size_t>(k)];
      try {
        scores[static_cast<size_t>(k)] = RunReplicate(in, in.first + k);
      } catch (const JobError& e) {
        f = {in.first + k, e.what(), e.cause()};
      } catch (const std::exception& e) {
        f = {in.first + k, e.what(), ""};
      }
      if (f.replicate) next = total;
      // Failed replicates are counted as done too.
      ++done;
    }
    // The count changes under the mutex so that the waiting thread cannot miss the change between
    // testing it and going to sleep.
    std::lock_guard lock(mutex);
    --running;
    finished.notify_one();
  };
  // A progress hook that throws (a stop request) stops handing out
  // replicates; the running ones finish before the failure goes on.
  std::exception_ptr stopped;
  auto report = [&] {
    // Once the hook has thrown it is not called again.
    if (!progress || stopped) return;
    try {
      progress(done, total);
    } catch (...) {
      stopped = std::current_exception();
      next = total;
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work);
  {
    std::unique_lock lock(mutex);
    while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
      // The lock is released while the hook runs, so a slow hook does not hold up workers that are
      // finishing.
      lock.unlock();
      report();
      lock.lock();
    }
  }
  for (auto& t : pool) t.join();
  // Reports the final count, which the loop above may not have shown. A stop request raised here
  // still discards the scores.
  report();
  // A stop request takes precedence over a failed replicate.
  if (stopped) std::rethrow_exception(stopped);
  for (const Failure& f : failures)
    if (f.replicate) throw JobError("Study replicate " + IntToStr(f.replicate) + ": " + f.message, f.cause);
  return scores;
}

}  // namespace tav
