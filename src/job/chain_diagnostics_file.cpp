// The diagnostics table of a run of several chains.
#include <cmath>

#include "core/files.h"
#include "job/job.h"

namespace tav {

namespace {

const char* kHeader =
    "chain,seed,transitions,accepted,acceptance_rate,samples,score_mean,score_sd,score_ess,split_rhat";

// The general real format; an empty cell for a value that is not defined.
std::string Real(double v) {
  if (std::isnan(v)) return "";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return FloatToStr(v);
}

std::string Row(const std::string& chain, const std::string& seed, const ChainSummary& s, const std::string& rhat) {
  return CsvLine({chain, seed, IntToStr(s.transitions), IntToStr(s.acceptedTransitions), Real(s.acceptanceRate),
                  IntToStr(s.samples), Real(s.scoreMean), Real(s.scoreSd), Real(s.scoreEss), rhat});
}

}  // namespace

std::string ChainDiagnosticsFileName(const std::string& jobName) { return jobName + "_diagnostics.csv"; }

void WriteChainDiagnostics(const ChainDiagnostics& diagnostics, const std::string& path) {
  TextFileWriter file(path, TextFileWriter::Mode::Replace);
  file.WriteLine(kHeader);
  for (const ChainSummary& c : diagnostics.chains)
    file.WriteLine(Row(IntToStr(c.chain), IntToStr(static_cast<long long>(c.seed)), c, ""));
  file.WriteLine(Row("all", "", diagnostics.all, Real(diagnostics.splitRHat)));
  file.Close();
}

}  // namespace tav
