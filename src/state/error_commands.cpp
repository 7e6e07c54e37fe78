// "Estimate Error Rates": dropout and miscall per locus from the confident
// assignments of the last job, written as a table and offered to the job.
#include <algorithm>
#include <cmath>

#include "core/files.h"
#include "inputs/inputs.h"
#include "state/state.h"

namespace tav {

namespace {

// A rate as the job's field takes it: four decimals, at least 0.001 (a rate
// of 0 would make every mismatch impossible).
std::string RateText(double rate) { return FloatToStr(std::max(0.001, std::round(rate * 10000) / 10000)); }

}  // namespace

std::string EstimateErrorRatesCommand(AppState& state, const std::string& path, bool apply) {
  const ResultTable* last = state.results.get();
  if (!last || static_cast<int>(last->rows.size()) != state.data.RowCount())
    throw EInvalidInt(
        "Estimate error rates: run a job with \"Result tables by ID\" on this table first (with an error tolerance "
        "of at least 1, so that assignments with a mismatch are kept)");
  if (!state.layout.useGenotypes) throw EInvalidInt("No Genetic Data indicated");
  const dna_type raw = ReadGenotypes(state.data, state.layout);
  const ErrorRateTable t =
      EstimateErrorRates(*last, raw, StrToInt(state.layout.missingAlleleCode), state.layout.useMissingAlleleCode);
  if (t.confident < kConfidentNeeded)
    throw EInvalidInt("Estimate error rates: " + IntToStr(t.confident) + " confident assignments (pair frequency " +
                      FloatToStr(kConfidentFrequency) + " or more and LOD " + FloatToStr(kConfidentLod) +
                      " or more) found, at least " + IntToStr(kConfidentNeeded) +
                      " needed: more loci or more sampled parents give more");
  std::string content;
  for (const std::string& line : ErrorRateTableLines(t, state.locusNames)) content += line + "\r\n";
  WriteFileAtomically(path, content);
  state.wroteFiles.push_back(FullPath(path));
  std::string text = "Estimated error rates from " + IntToStr(t.confident) + " confident assignments: dropout " +
                     RateText(t.dropoutRate) + ", miscall " + RateText(t.miscallRate);
  if (apply) {
    state.job.dropoutRate = RateText(t.dropoutRate);
    state.job.miscallRate = RateText(t.miscallRate);
    text += "; set as the job's rates (Suggest then sets the tolerance from them)";
  }
  return text;
}

}  // namespace tav
