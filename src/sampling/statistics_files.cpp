#include <sys/stat.h>

#include <cerrno>
#include <charconv>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "sampling/sampling.h"

namespace tav {

namespace {

// A flush appends to the files the job created; it never creates one.
const std::string& ExistingFile(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) ThrowFileError("Cannot open file", path, errno);
  return path;
}

// Writes integers and reals one per line, without a text per value.
class LineOut {
 public:
  LineOut(const std::string& path, ProgressMeter* meter)
      : file_(ExistingFile(path), TextFileWriter::Mode::Append), meter_(meter) {}
  void Integer(long long v) {
    Tick();
    char text[24];
    char* end = std::to_chars(text, text + 20, v).ptr;
    *end++ = '\r';
    *end++ = '\n';
    file_.Write(std::string_view(text, static_cast<size_t>(end - text)));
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
void SampleOffspring(const StatisticsType& b, int s, InversePedigreeType& offspring) {
  const int n = Count(b.pedigrees) / b.samples;
  PrepareOffspringLists(offspring, n);
  BuildInversePedigree(b.pedigrees.data() + static_cast<size_t>(s) * static_cast<size_t>(n), n, offspring);
}

// Visits the offspring lists of each buffered sample in turn; `built` holds
// those of a buffer of one sample, made once for all the files of a flush.
template <class Visit>
void ForEachSampleOffspring(const StatisticsType& b, const InversePedigreeType* built, Visit visit) {
  if (built) {
    visit(*built);
    return;
  }
  thread_local InversePedigreeType offspring;
  for (int s = 0; s < b.samples; ++s) {
    SampleOffspring(b, s, offspring);
    visit(offspring);
  }
}

void WriteBuffered(LineOut& out, const TraceObj& trace, const DemographicObj& demographic, const std::string& code,
                   const InversePedigreeType* built) {
  const StatisticsType& b = trace.buffer;
  const IntegerArray& listed = trace.outputList;
  if (code == "FIT")
    ForEachSampleOffspring(b, built, [&](const InversePedigreeType& offspring) {
      for (int j = 1; j <= Count(listed); ++j) out.Integer(Count(offspring[static_cast<size_t>(listed[j])]));
    });
  if (code == "DES") {
    IntegerArray counts(listed.size(), 0);
    ForEachSampleOffspring(b, built, [&](const InversePedigreeType& offspring) {
      CountDescendants(offspring, listed, counts);
      for (int j = 1; j <= Count(listed); ++j) out.Integer(counts[j]);
    });
  }
  if (code == "DIS")
    for (int k = 1; k <= Count(b.distances); ++k) out.Integer(b.distances[k]);
  if (code == "COM")
    for (int k = 1; k <= Count(b.pedigrees); ++k) {
      out.Integer(IdOf(demographic, b.pedigrees[k].parent1));
      out.Integer(IdOf(demographic, b.pedigrees[k].parent2));
    }
  if (code == "SCO")
    for (int k = 1; k <= Count(b.scores); ++k) out.Text(FloatToStr(b.scores[k]));
  if (code == "OFF")
    ForEachSampleOffspring(b, built, [&](const InversePedigreeType& offspring) {
      for (int j = 1; j <= Count(listed); ++j) {
        const IntegerArray& children = offspring[static_cast<size_t>(listed[j])];
        out.Integer(Count(children));
        for (int k = 1; k <= Count(children); ++k) out.Integer(IdOf(demographic, children[k]));
      }
    });
}

void WriteStatistic(const TraceObj& trace, const DemographicObj& demographic, const char* code,
                    const InversePedigreeType* built) {
  RefreshOnceOpened(trace.filesWritten, [&](bool& opened) {
    LineOut out(trace.jobName + "_" + code + ".txt", trace.meter);
    opened = true;
    WriteBuffered(out, trace, demographic, code, built);
    out.Close();
  });
}

}  // namespace

void WriteStatisticsFiles(const TraceObj& trace, const DemographicObj& demographic) {
  if (trace.recordedCount <= 0) return;
  // Every file gets the whole buffer or the flush fails: no stop in between.
  const ProgressMeter::StopHold hold(trace.meter);
  const StatisticFlags& s = trace.statistics;
  const std::pair<bool, const char*> order[] = {{s.fitness, "FIT"},         {s.descendants, "DES"},
                                                {s.distance, "DIS"},        {s.completePedigree, "COM"},
                                                {s.score, "SCO"},           {s.offspring, "OFF"}};
  thread_local InversePedigreeType single;
  const bool one = trace.buffer.samples == 1 && (s.fitness || s.descendants || s.offspring);
  if (one) SampleOffspring(trace.buffer, 0, single);
  for (const auto& [selected, code] : order)
    if (selected) WriteStatistic(trace, demographic, code, one ? &single : nullptr);
}

}  // namespace tav
