// Shared by the panel readers of formats/: what a reader gives the join with
// the sample sheet.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/formats.h"

namespace tav::formats {

// A panel as read: the samples in file order with the file's own sample
// columns (PLINK: dam, sire, sex) and the genotypes.
struct PanelSource {
  std::string path;
  std::string formatName;  // "VCF", "BCF", "PLINK .bed", ...
  StringArray ids;         // 0-based, one a sample
  StringArray header;      // the file's own sample columns besides the ID
  std::vector<ColumnRole> roles;
  std::vector<StringArray> rows;  // one a sample, the cells of header
  std::unique_ptr<GenotypeStore> store;
};

// Each throws EInvalidInt "File P, record R (...): TEXT" or "File P, line L: TEXT".
PanelSource ReadVcfPanel(const std::string& path, int threads);
PanelSource ReadBedPanel(const std::string& path);
PanelSource ReadPedPanel(const std::string& path);
PanelSource ReadRawPanel(const std::string& path);
PanelSource ReadMatrixPanel(const std::string& path, const ImportOptions& options);

// Fills the store of SOURCE from locus-major packed words gathered while
// reading (WordsPerLocus words a locus, in locus order).
void StorePackedWords(PanelSource& source, int32_t samples, std::vector<PanelLocus> loci,
                      const std::vector<uint64_t>& words);
// A sample named twice: fails naming both places (WHERE names the list, such
// as "the #CHROM line").
void CheckUniqueIds(const std::string& path, const StringArray& ids, const std::string& where);

}  // namespace tav::formats
