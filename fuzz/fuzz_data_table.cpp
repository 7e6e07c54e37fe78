// The data table reader: lines, tokens, the column labels and every column
// reader of the job. The input's first line holds the layout's column fields
// as typed ("ID PEDIGREE AGE SEX FIRST LAST", any text), the rest is the file.
#include "data/data.h"
#include "fuzz_support.h"
#include "inputs/inputs.h"

using namespace tav;

namespace {

void SetLayout(DataLayout& layout, const std::string& line) {
  std::string* fields[] = {&layout.idColumn,  &layout.pedigreeColumn,      &layout.ageColumn,
                           &layout.sexColumn, &layout.firstGenotypeColumn, &layout.lastGenotypeColumn};
  size_t pos = 0;
  for (std::string* field : fields) {
    const size_t end = line.find(' ', pos);
    *field = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? line.size() : end + 1;
  }
  layout.useId = layout.usePedigree = layout.useAge = layout.useSex = layout.useGenotypes = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = fuzz::Text(data, size);
  const size_t newline = input.find('\n');
  if (newline == std::string::npos) return 0;
  DataLayout layout;
  SetLayout(layout, input.substr(0, newline));
  fuzz::Expecting([&] {
    TextGrid grid(5, 2);
    const DataTableCounts counts = FillDataTable(grid, SplitTextLines(input.substr(newline + 1), kMaxTextFileLines));
    layout.recordCount = std::to_string(counts.records);
    layout.columnCount = std::to_string(counts.columns);
    fuzz::Expecting([&] { RelabelDataColumns(grid, layout); });
    for (int r = 1; r < grid.RowCount(); ++r) DataGridLine(grid, r);
    fuzz::Expecting([&] { ReadIdentifiers(grid, layout); });
    fuzz::Expecting([&] { ReadPedigreeColumns(grid, layout); });
    fuzz::Expecting([&] { ReadAges(grid, layout); });
    fuzz::Expecting([&] { ReadSexes(grid, layout); });
    fuzz::Expecting([&] { ReadGenotypes(grid, layout); });
  });
  return 0;
}
