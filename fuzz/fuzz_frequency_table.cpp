// The allele frequency reader in its three layouts (the first byte picks one):
// the table, its labels and the frequencies the job reads from it.
#include "data/data.h"
#include "data/frequencies.h"
#include "fuzz_support.h"

using namespace tav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const FrequencyTableFormat kFormats[] = {FrequencyTableFormat::LabelsBelow, FrequencyTableFormat::LabelsAbove,
                                                  FrequencyTableFormat::NoLabels};
  FrequencyLayout layout;
  layout.format = kFormats[data[0] % 3];
  const std::string content = fuzz::Text(data + 1, size - 1);
  fuzz::Expecting([&] {
    TextGrid grid(5, 5);
    const DataTableCounts counts = FillFrequencyTable(grid, SplitTextLines(content, kMaxTextFileLines));
    layout.recordCount = std::to_string(counts.records);
    layout.columnCount = std::to_string(counts.columns);
    RelabelFrequencyTable(grid, layout);
    RealMatrix frequencies;
    IntegerMatrix labels;
    ReadFrequencyTable(grid, layout, frequencies, labels);
  });
  return 0;
}
