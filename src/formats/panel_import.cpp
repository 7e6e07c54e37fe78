// A panel imported: its reader by format, the sample sheet joined by ID, and
// the sample columns converted as every import converts them.
#include <unordered_map>

#include "formats/panel_source.h"
#include "formats/source_lines.h"

namespace tav {

namespace {

// Only s is turned to lower case, so tail has to be given in lower case.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && formats::Lower(s.substr(s.size() - tail.size())) == tail;
}

// Anything that is neither VCF nor PLINK falls through to the last line, so the caller must first
// have checked the format with IsPanelFormat.
formats::PanelSource ReadPanel(const std::string& path, ImportFormat format, const ImportOptions& options) {
  if (format == ImportFormat::Vcf) return formats::ReadVcfPanel(path, options.threads);
  if (format == ImportFormat::Plink)
    return EndsWith(path, ".ped") ? formats::ReadPedPanel(path) : formats::ReadBedPanel(path);
  return EndsWith(path, ".raw") ? formats::ReadRawPanel(path) : formats::ReadMatrixPanel(path, options);
}

// "3 (such as A, B, C)": the count and the first few names.
std::string CountWithNames(const StringArray& names) {
  std::string text = IntToStr(static_cast<long long>(names.size()));
  if (names.empty()) return text;
  text += " (such as ";
  // At most three names are listed, and the dots appear only when more exist: five names give "5
  // (such as A, B, C, ...)", none gives just "0".
  for (size_t i = 0; i < names.size() && i < 3; ++i) text += (i ? ", " : "") + names[i];
  return text + (names.size() > 3 ? ", ...)" : ")");
}

// The sample columns: the panel's own, replaced or joined by the sheet's
// columns of the same role; returns the join's memo line.
std::string JoinSheet(formats::PanelSource& source, const std::string& sheetPath, const ImportOptions& options) {
  ImportOptions sheetOptions;
  sheetOptions.format = ImportFormat::Delimited;
  // The roles chosen by the user apply to the sheet's columns here; the panel's own columns
  // already carry theirs.
  sheetOptions.roles = options.roles;
  SourceTable sheet = ReadSourceTable(sheetPath, sheetOptions);
  int id = -1;
  for (size_t c = 0; c < sheet.roles.size(); ++c)
    if (sheet.roles[c] == ColumnRole::Id) {
      id = static_cast<int>(c);
      break;
    }
  if (id < 0)
    throw EInvalidInt("File " + sheetPath +
                      ": the sample sheet has no ID column (a header named id, individual or sample, or "
                      "--role COLUMN=id)");
  std::unordered_map<std::string, size_t> rowOf;
  for (size_t r = 0; r < sheet.rows.size(); ++r) {
    const std::string key = formats::TrimBlanks(sheet.rows[r][static_cast<size_t>(id)]);
    // A sample must match one sheet row at most, so a repeated ID is an error here, whereas
    // ConvertIds only counts repeats.
    if (!rowOf.emplace(key, r).second)
      formats::FailAtCell(sheetPath, sheet.lines[r], id + 1, sheet.header[static_cast<size_t>(id)],
                          "the ID '" + key + "' is given twice in the sample sheet");
  }
  // Sheet columns that describe samples; unknown names (Allele) are left out.
  std::vector<size_t> taken;
  StringArray leftOut;
  for (size_t c = 0; c < sheet.roles.size(); ++c) {
    const ColumnRole role = sheet.roles[c];
    if (static_cast<int>(c) == id) continue;
    // If allele or genotype columns were let through, MakePlan would treat them as loci, while a
    // panel's genotypes come from its store.
    if (role == ColumnRole::Allele || role == ColumnRole::Genotype || role == ColumnRole::Ignore) {
      leftOut.push_back(sheet.header[c]);
      continue;
    }
    taken.push_back(c);
  }
  // Ages come from one column: a sheet's birth year or age replaces the other.
  auto sheetHas = [&](ColumnRole role) {
    for (const size_t c : taken)
      if (sheet.roles[c] == role) return true;
    return false;
  };
  // If the panel has birth years and the sheet has ages, keeping both would make MakePlan refuse
  // the table, so either one in the sheet drops both kinds from the panel.
  const bool sheetAge = sheetHas(ColumnRole::Age) || sheetHas(ColumnRole::BirthYear);
  std::vector<size_t> keep;  // the panel's own columns that stay
  for (size_t c = 0; c < source.roles.size(); ++c) {
    const ColumnRole role = source.roles[c];
    const bool age = role == ColumnRole::Age || role == ColumnRole::BirthYear;
    if (!sheetHas(role) && !(age && sheetAge)) keep.push_back(c);
  }
  StringArray header;
  std::vector<ColumnRole> roles;
  // The kept panel columns come first, then the sheet's. The row loop below must append its cells
  // in the same order, or values would land under the wrong header.
  for (const size_t c : keep) header.push_back(source.header[c]), roles.push_back(source.roles[c]);
  for (const size_t c : taken) header.push_back(sheet.header[c]), roles.push_back(sheet.roles[c]);

  StringArray unsheeted, matchedRows;
  std::vector<uint8_t> used(sheet.rows.size(), 0);
  size_t matched = 0;
  for (size_t i = 0; i < source.ids.size(); ++i) {
    StringArray row;
    for (const size_t c : keep) row.push_back(source.rows[i][c]);
    // The panel's ID is looked up as it stands and case matters, so s1 does not find S1.
    auto it = rowOf.find(source.ids[i]);
    if (it == rowOf.end()) unsheeted.push_back(source.ids[i]);
    else used[it->second] = 1, ++matched;
    // A sample without a sheet row gets empty cells, which keeps every row as long as the header
    // and is later read as unknown.
    for (const size_t c : taken) row.push_back(it == rowOf.end() ? std::string() : sheet.rows[it->second][c]);
    // The new row is built aside, because the kept cells are still being read from the old one.
    source.rows[i] = std::move(row);
  }
  source.header = std::move(header);
  source.roles = std::move(roles);
  if (matched == 0)
    throw EInvalidInt(
        "File " + sheetPath + ": none of the " + IntToStr(static_cast<long long>(sheet.rows.size())) +
        " IDs of the sample sheet names one of the " + IntToStr(static_cast<long long>(source.ids.size())) +
        " samples of " + source.path + " (sheet IDs such as '" +
        (sheet.rows.empty() ? std::string() : formats::TrimBlanks(sheet.rows[0][static_cast<size_t>(id)])) +
        "', samples such as '" + source.ids[0] + "')");
  StringArray genotypeless;
  // Rows never marked as used describe individuals without genotypes; they add no record and are
  // only reported.
  for (size_t r = 0; r < sheet.rows.size(); ++r)
    if (!used[r]) genotypeless.push_back(formats::TrimBlanks(sheet.rows[r][static_cast<size_t>(id)]));
  std::string memo = "Sample sheet " + FullPath(sheetPath) +
                     " joined by ID: " + IntToStr(static_cast<long long>(matched)) + " samples matched; " +
                     CountWithNames(unsheeted) + " genotyped samples not in the sheet (unknown sex and age); " +
                     CountWithNames(genotypeless) + " sheet IDs without genotypes, left out";
  if (!leftOut.empty()) {
    memo += "; sheet columns not imported:";
    for (size_t i = 0; i < leftOut.size(); ++i) memo += (i ? ", " : " ") + leftOut[i];
  }
  return memo + ".";
}

}  // namespace

// Auto gives false, so the result of PanelFormatOf can be tested directly to learn whether a path
// is a panel.
bool IsPanelFormat(ImportFormat format) {
  return format == ImportFormat::Vcf || format == ImportFormat::Plink || format == ImportFormat::Raw;
}

ImportFormat PanelFormatOf(const std::string& path, const ImportOptions& options) {
  // A format set by the user wins over the file name, even when it is no panel format. Auto is
  // returned only when the ending is not recognised.
  if (options.format != ImportFormat::Auto) return options.format;
  if (EndsWith(path, ".vcf") || EndsWith(path, ".vcf.gz") || EndsWith(path, ".bcf") || EndsWith(path, ".vcf.bgz"))
    return ImportFormat::Vcf;
  if (EndsWith(path, ".bed") || EndsWith(path, ".ped")) return ImportFormat::Plink;
  if (EndsWith(path, ".raw")) return ImportFormat::Raw;
  return ImportFormat::Auto;
}

ImportedData ImportPanel(const std::string& path, const ImportOptions& options) {
  const ImportFormat format = PanelFormatOf(path, options);
  if (!IsPanelFormat(format)) throw EInvalidInt("File " + path + ": not a VCF, BCF or PLINK file");
  formats::PanelSource source = ReadPanel(path, format, options);
  std::string joined;
  // The sheet has to be joined before the table is built, since the join replaces the headers,
  // roles and rows that are copied below.
  if (!options.samples.empty()) joined = JoinSheet(source, options.samples, options);

  SourceTable table;
  table.path = path;
  // The sample IDs become the first column, so each header, role and row below is one entry longer
  // than in the source.
  table.header.push_back("id");
  table.roles.push_back(ColumnRole::Id);
  for (size_t c = 0; c < source.header.size(); ++c) {
    table.header.push_back(source.header[c]);
    table.roles.push_back(source.roles[c]);
  }
  for (size_t i = 0; i < source.ids.size(); ++i) {
    StringArray row{source.ids[i]};
    for (std::string& cell : source.rows[i]) row.push_back(std::move(cell));
    table.rows.push_back(std::move(row));
    // The sample's position stands in for a line number, so a bad cell is reported by its sample's
    // place in the panel.
    table.lines.push_back(static_cast<int>(i) + 1);
  }
  ImportOptions sampleOptions = options;
  // The column roles are already settled in table.roles, so the list from the options is not
  // passed on.
  sampleOptions.roles.clear();
  const int32_t loci = source.store->Loci();
  ImportedData data = formats::ConvertSampleTable(std::move(table), sampleOptions, source.formatName, loci);
  // Position 1 puts the join right after the general line, which Convert always writes first.
  if (!joined.empty()) data.memoLines.insert(data.memoLines.begin() + 1, joined);
  const GenotypeStore& store = *source.store;
  bool missing = false;
  // The scan stops at the first missing genotype, since one is enough to tick the option. Convert
  // skips the genotypes of a panel and so cannot set it.
  for (int32_t l = 1; l <= loci && !missing; ++l) {
    const uint64_t* words = store.Packed().LocusWords(l);
    const int32_t n = store.Individuals();
    for (int32_t i = 1; i <= n && !missing; ++i)
      missing = store.IsMultiAllelic(l) ? store.Alleles(i, l).first == 0
                                        : ((words[(i - 1) / 32] >> (2 * ((i - 1) % 32))) & 3) == 3;
  }
  data.layout.useMissingAlleleCode = missing;
  // Convert left one empty entry in the list, so the name of locus l lands at index l.
  for (int32_t l = 1; l <= loci; ++l) data.locusNames.push_back(store.Locus(l).name);
  // The store is handed over last, after its genotypes and locus names have been read.
  data.panel = std::move(source.store);
  return data;
}

}  // namespace tav
