#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <memory>
#include <mutex>
#include <span>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "core/threads.h"
#include "sampling/sampling.h"
#include "sampling/statistics_writer.h"

namespace tav {

namespace {

// A flush appends to the files the job created; it never creates one.
const std::string& ExistingFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) ThrowFileError("Cannot open file", path, errno);
  return path;
}

// The line of an integer in text (a CRLF line, as every statistics file has).
std::string_view IntegerLine(long long v, char (&text)[24]) {
  char* end = std::to_chars(text, text + 20, v).ptr;
  *end++ = '\r';
  *end++ = '\n';
  return std::string_view(text, static_cast<size_t>(end - text));
}

// Writes integers and reals one per line, without a text per value.
class LineOut {
 public:
  LineOut(const std::string& path, ProgressMeter* meter)
      : file_(ExistingFile(path), TextFileWriter::Mode::Append), meter_(meter) {}
  void Integer(long long v) {
    Tick();
    char text[24];
    file_.Write(IntegerLine(v, text));
  }
  // Whole lines, a sample's worth.
  void Lines(std::string_view lines) {
    file_.Write(lines);
    if (meter_) meter_->Poll();
  }
  void Text(const std::string& v) {
    Tick();
    file_.WriteLine(v);
  }
  void Close() { file_.Close(); }

 private:
  // A heartbeat for the front end every few thousand lines.
  void Tick() {
    if (meter_ && ++lines_ % 4096 == 0) meter_->Poll();
  }
  TextFileWriter file_;
  ProgressMeter* meter_;
  uint32_t lines_ = 0;
};

long long IdOf(const DemographicObj& demographic, int32_t individual) {
  return individual > 0 && individual <= Count(demographic.ids) ? demographic.ids[individual] : individual;
}

// The offspring lists of buffered sample s, rebuilt from its pedigree as the
// sampler built them.
void SampleOffspring(const StatisticsType& b, int s, FlatOffspring& offspring) {
  const int n = Count(b.pedigrees) / b.samples;
  BuildFlatOffspring(b.pedigrees.data() + static_cast<size_t>(s) * static_cast<size_t>(n), n, offspring);
}

// Integer lines (as IntegerLine makes them) formed in a block on the
// stack and appended to lines a block at a time; the rest goes at the end.
class IntegerLines {
 public:
  explicit IntegerLines(std::string& lines) : lines_(lines) {}
  ~IntegerLines() { Flush(); }
  IntegerLines(const IntegerLines&) = delete;
  IntegerLines& operator=(const IntegerLines&) = delete;
  void Add(long long v) {
    if (static_cast<size_t>(at_ - block_) > sizeof block_ - kLine) Flush();
    at_ = std::to_chars(at_, at_ + 20, v).ptr;
    *at_++ = '\r';
    *at_++ = '\n';
  }

 private:
  static constexpr size_t kLine = 24;  // room for one line: 20 characters and CR LF
  void Flush() {
    lines_.append(block_, static_cast<size_t>(at_ - block_));
    at_ = block_;
  }
  std::string& lines_;
  char block_[16384];
  char* at_ = block_;
};

// The lines of buffered sample s for a statistic written sample by sample:
// COM from its pedigree, FIT, DES and OFF of the listed individuals from its
// offspring lists (not read for COM); DES on up to desThreads threads.
void SampleLines(const std::string& code, const StatisticsType& b, int s, const FlatOffspring& offspring,
                 const IntegerArray& listed, const DemographicObj& demographic, int desThreads, std::string& lines) {
  lines.clear();
  IntegerLines out(lines);
  if (code == "COM") {
    const int n = Count(b.pedigrees) / b.samples;
    const ParentPair* pairs = b.pedigrees.data() + 1 + static_cast<size_t>(s) * static_cast<size_t>(n);
    for (int k = 0; k < n; ++k) {
      out.Add(IdOf(demographic, pairs[k].parent1));
      out.Add(IdOf(demographic, pairs[k].parent2));
    }
  }
  if (code == "FIT")
    for (int j = 1; j <= Count(listed); ++j)
      out.Add(static_cast<long long>(offspring.Of(static_cast<size_t>(listed[j])).size()));
  if (code == "DES") {
    thread_local IntegerArray counts;
    counts.assign(listed.size(), 0);
    CountDescendants(offspring, listed, counts, desThreads);
    for (int j = 1; j <= Count(listed); ++j) out.Add(counts[j]);
  }
  if (code == "OFF")
    for (int j = 1; j <= Count(listed); ++j) {
      const std::span<const int32_t> children = offspring.Of(static_cast<size_t>(listed[j]));
      out.Add(static_cast<long long>(children.size()));
      for (const int32_t child : children) out.Add(IdOf(demographic, child));
    }
}

// The threads a flush counts on: after the first full buffer the job flushes
// every sample, at most four files of one sample, so more threads would only
// hold more offspring lists and lines. A thread takes tens of microseconds to
// start, some thousand lines' worth, so a small flush (a few hundred
// individuals a sample) counts on the calling thread alone.
constexpr int64_t kLinesPerThread = 1 << 14;
int FlushThreads(const TraceObj& trace, const DemographicObj& demographic, int64_t tasks) {
  const int64_t lines = tasks * std::max<int64_t>(1, static_cast<int64_t>(demographic.ages.size()) - 1);
  const int paying = static_cast<int>(std::clamp<int64_t>(lines / kLinesPerThread, 1, 4));
  return std::min(paying, ThreadCount(trace.threads, tasks));
}

bool BySample(const std::string& code) { return code == "FIT" || code == "DES" || code == "OFF" || code == "COM"; }

// Every sample is counted on its own: the lines of samples for each of codes,
// each file's sample a task of its own on up to `threads` threads;
// scratch.lines[c * count + k] for codes[c] and samples[k]. A sample's
// offspring lists are built once, by the first of its tasks that reads them,
// and shared by the others. DES takes longest by far, so when there are fewer
// of its tasks than threads they share their walks among the rest. The lines
// are the same for any thread count. beside (may be empty) runs as one more
// task, the first taken.
void CountLines(const TraceObj& trace, const DemographicObj& demographic, const std::vector<std::string>& codes,
                std::span<const SampleRef> samples, int threads, FlushScratch& scratch,
                const std::function<void()>& beside = {}) {
  const int count = static_cast<int>(samples.size());
  const size_t tasks = codes.size() * samples.size();
  if (scratch.lines.size() < tasks) scratch.lines.resize(tasks);
  if (scratch.offspring.size() < samples.size()) scratch.offspring.resize(samples.size());
  const int desThreads = std::max(1, threads / std::max(count, 1));
  const std::unique_ptr<std::once_flag[]> built(new std::once_flag[samples.size()]);
  const int64_t extra = beside ? 1 : 0;
  ParallelChunks(static_cast<int64_t>(tasks) + extra, threads, [&](int64_t begin, int64_t end) {
    for (int64_t slot = begin; slot < end; ++slot) {
      if (slot < extra) {
        beside();
        continue;
      }
      const int64_t task = slot - extra;
      const std::string& code = codes[static_cast<size_t>(task / count)];
      const size_t k = static_cast<size_t>(task % count);
      const SampleRef& at = samples[k];
      FlatOffspring& lists = scratch.offspring[k];
      if (code != "COM") std::call_once(built[k], [&] { SampleOffspring(*at.b, at.s, lists); });
      SampleLines(code, *at.b, at.s, lists, trace.outputList, demographic, desThreads,
                  scratch.lines[static_cast<size_t>(task)]);
    }
  });
}

// A few samples at a time, written in sample order. ahead: the lines of
// every sample of b, when they were counted before any file.
void WriteBySample(LineOut& out, const TraceObj& trace, const StatisticsType& b, const DemographicObj& demographic,
                   const std::string& code, const std::string* const* ahead, FlushScratch& scratch) {
  const int samples = b.samples;
  if (ahead) {
    for (int k = 0; k < samples; ++k) out.Lines(*ahead[k]);
    return;
  }
  const int threads = FlushThreads(trace, demographic, samples);
  const int group = 2 * threads;
  for (int first = 0; first < samples; first += group) {
    const int count = std::min(group, samples - first);
    scratch.samples.clear();
    for (int k = 0; k < count; ++k) scratch.samples.push_back({&b, first + k});
    CountLines(trace, demographic, {code}, scratch.samples, threads, scratch);
    for (int k = 0; k < count; ++k) out.Lines(scratch.lines[static_cast<size_t>(k)]);
  }
}

void WriteBuffered(LineOut& out, const TraceObj& trace, const StatisticsType& b, const DemographicObj& demographic,
                   const std::string& code, const std::string* const* ahead, FlushScratch& scratch) {
  if (BySample(code)) WriteBySample(out, trace, b, demographic, code, ahead, scratch);
  if (code == "DIS")
    for (int k = 1; k <= Count(b.distances); ++k) out.Integer(b.distances[k]);
  if (code == "SCO")
    for (int k = 1; k <= Count(b.scores); ++k) out.Text(FloatToStr(b.scores[k]));
}

void WriteStatistic(const TraceObj& trace, const StatisticsType& b, const DemographicObj& demographic, const char* code,
                    const std::string* const* ahead, FlushScratch& scratch) {
  RefreshOnceOpened(trace.filesWritten, [&](bool& opened) {
    LineOut out(trace.jobName + "_" + code + ".txt", trace.meter);
    opened = true;
    WriteBuffered(out, trace, b, demographic, code, ahead, scratch);
    out.Close();
  });
}

struct FileCode {
  bool selected;
  const char* code;
};

// The files in the order a flush writes them.
std::array<FileCode, 6> FileOrder(const StatisticFlags& s) {
  return {{{s.fitness, "FIT"},
           {s.descendants, "DES"},
           {s.distance, "DIS"},
           {s.completePedigree, "COM"},
           {s.score, "SCO"},
           {s.offspring, "OFF"}}};
}

std::vector<std::string> BySampleCodes(const StatisticFlags& s) {
  std::vector<std::string> codes;
  for (const auto& [selected, code] : FileOrder(s))
    if (selected && BySample(code)) codes.emplace_back(code);
  return codes;
}

// One flush of b: every selected file in order. ahead[c][k]: the lines of
// sample k for the c-th by-sample file, or null for a flush that counts
// file by file (in scratch).
void WriteFlush(const TraceObj& trace, const StatisticsType& b, const DemographicObj& demographic,
                const std::vector<const std::string*>* ahead, FlushScratch& scratch) {
  // Every file gets the whole buffer or the flush fails: no stop in between.
  const ProgressMeter::StopHold hold(trace.meter);
  size_t next = 0;
  for (const auto& [selected, code] : FileOrder(trace.statistics)) {
    if (!selected) continue;
    const std::string* const* lines = ahead && BySample(code) ? ahead[next++].data() : nullptr;
    WriteStatistic(trace, b, demographic, code, lines, scratch);
  }
}

// The buffered pedigrees of a flush to sampleCounted, in order.
void CountSamples(const TraceObj& trace, const StatisticsType& b) {
  if (!trace.sampleCounted || !BuffersPedigrees(trace.statistics) || b.samples <= 0) return;
  const int n = Count(b.pedigrees) / b.samples;
  for (int k = 0; k < b.samples; ++k)
    trace.sampleCounted(b.pedigrees.data() + static_cast<size_t>(k) * static_cast<size_t>(n), n);
}

// A flush of a few samples (after the first full buffer the job flushes at
// every sample) counts the lines of every file at once, so the files keep
// the threads busy together; a larger one counts file by file.
bool CountsTogether(const TraceObj& trace, const DemographicObj& demographic, int64_t tasks) {
  return tasks > 1 && tasks <= 4 * FlushThreads(trace, demographic, tasks);
}

}  // namespace

void WriteStatisticsFlushes(const TraceObj& trace, std::span<const StatisticsType* const> flushes,
                            const DemographicObj& demographic, FlushScratch& scratch) {
  const std::vector<std::string> codes = BySampleCodes(trace.statistics);
  std::vector<const std::string*>* ahead = scratch.ahead;
  for (size_t first = 0; first < flushes.size();) {
    // The flushes from first on that count together, their lines counted at once.
    size_t last = first;
    int64_t samples = 0;
    while (last < flushes.size()) {
      const int64_t more = samples + flushes[last]->samples;
      if (!CountsTogether(trace, demographic, static_cast<int64_t>(codes.size()) * more) && last > first) break;
      samples = more;
      ++last;
    }
    const int64_t tasks = static_cast<int64_t>(codes.size()) * samples;
    if (!CountsTogether(trace, demographic, tasks)) {
      CountSamples(trace, *flushes[first]);
      WriteFlush(trace, *flushes[first], demographic, nullptr, scratch);
      first = last;
      continue;
    }
    scratch.samples.clear();
    for (size_t f = first; f < last; ++f)
      for (int k = 0; k < flushes[f]->samples; ++k) scratch.samples.push_back({flushes[f], k});
    // The pedigrees are counted while the lines are.
    CountLines(trace, demographic, codes, scratch.samples, FlushThreads(trace, demographic, tasks), scratch, [&] {
      for (size_t f = first; f < last; ++f) CountSamples(trace, *flushes[f]);
    });
    size_t at = 0;
    for (size_t f = first; f < last; ++f) {
      for (size_t c = 0; c < codes.size(); ++c) {
        ahead[c].clear();
        for (int k = 0; k < flushes[f]->samples; ++k)
          ahead[c].push_back(&scratch.lines[c * static_cast<size_t>(samples) + at + static_cast<size_t>(k)]);
      }
      at += static_cast<size_t>(flushes[f]->samples);
      WriteFlush(trace, *flushes[f], demographic, ahead, scratch);
    }
    first = last;
  }
}

void WriteStatisticsFiles(const TraceObj& trace, const DemographicObj& demographic) {
  WaitForStatisticsWriter(trace);
  if (trace.recordedCount <= 0) return;
  const StatisticsType* buffer = &trace.buffer;
  FlushScratch local;
  WriteStatisticsFlushes(trace, {&buffer, 1}, demographic, trace.flushScratch ? *trace.flushScratch : local);
}

}  // namespace tav
