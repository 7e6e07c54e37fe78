/*
 * Writes the pedigree of the latest job in one of four text formats chosen by name. ExportPedigree
 * checks the format and the results, builds one PedigreeExport and passes it to the formatter. The
 * two formats that carry genotypes go through AddGenotypes first, which takes the alleles from the
 * current data table. The text is complete before the file is written, so a refused export leaves
 * an existing file as it was.
 */
#include <algorithm>

#include "core/files.h"
#include "inputs/inputs.h"
#include "job/job.h"
#include "state/state.h"

namespace tav {

namespace {

// The data table's allele labels of records 1..n, as typed ("" for the missing code).
void AddGenotypes(const AppState& state, int n, PedigreeExport& p) {
  const DataLayout& layout = state.layout;
  int32_t first = 0, last = 0;
  // Unreadable or reversed column settings do not fail the export: it goes on without genotypes.
  if (!layout.useGenotypes || !TryStrToInt(Trim(layout.firstGenotypeColumn), first) ||
      !TryStrToInt(Trim(layout.lastGenotypeColumn), last) || first < 1 || last < first)
    return;
  // The pedigree is the latest job's, the alleles the data table's: they
  // describe the same individuals only while the table holds the job's
  // records by the same names.
  int32_t records = 0;
  if (!TryStrToInt(Trim(layout.recordCount), records) || records != n ||
      IndividualNamesOf(layout, state.data, n, state.originalIds) != state.results->names)
    throw EInvalidInt(
        "The data table no longer holds the records of the latest job: run the job again to export "
        "its pedigree with genotypes");
  // Two columns make a locus: columns 5 to 10 give (10 - 5 + 1) / 2 = 3 loci. With 5 to 11 the
  // division still gives 3, and the loop below stops before column 11.
  p.loci = (last - first + 1) / 2;
  p.alleles.assign(static_cast<size_t>(n) + 1, StringArray());
  const std::string missing = Trim(layout.missingAlleleCode);
  for (int r = 1; r <= n; ++r)
    for (int c = first; c < first + 2 * p.loci; ++c) {
      std::string allele = Trim(state.data.Cell(c, r));
      if (layout.useMissingAlleleCode && allele == missing) allele.clear();
      p.alleles[static_cast<size_t>(r)].push_back(allele);
    }
  // Element 0 is unused, hence the + 1; a list of another length would put names on the wrong
  // loci.
  if (static_cast<int>(state.locusNames.size()) == p.loci + 1) p.locusNames = state.locusNames;
}

}  // namespace

void ExportPedigree(AppState& state, const std::string& path, const std::string& format) {
  const std::vector<std::string>& formats = PedigreeExportFormats();
  if (std::find(formats.begin(), formats.end(), format) == formats.end())
    throw EInvalidInt("Unknown pedigree format '" + format + "': use plink-fam, three-column, colony or franz");
  if (!state.results || !state.results->relativeInputs)
    throw EInvalidInt("No job has left results by ID: run a job with Result tables by ID first");
  const RelativeInputs& in = *state.results->relativeInputs;
  PedigreeExport p = MakePedigreeExport(*state.results, in.demographic.sexes);
  std::string text;
  if (format == "plink-fam") text = PlinkFamText(p);
  else if (format == "three-column") text = ThreeColumnText(p);
  else {
    AddGenotypes(state, static_cast<int>(state.results->rows.size()) - 1, p);
    text = format == "franz" ? FranzText(p) : ColonyText(p, in.dropoutRate, in.miscallRate);
  }
  WriteFileAtomically(path, text);
  state.wroteFiles.push_back(FullPath(path));
}

}  // namespace tav
