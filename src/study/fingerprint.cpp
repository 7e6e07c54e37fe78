/*
 * Describes a study as "key=value" text lines that can be compared for equality, with bulky inputs
 * reduced to 64-bit hashes. StudyFingerprint lists the study and simulation lines, then appends
 * what JobCalibrationKey builds. CalibrationKey later picks those job and table lines out of a
 * finished fingerprint by prefix, keeping their order, so the line order and the prefixes on both
 * sides have to stay in step.
 */
#include <cstdio>

#include "study/study.h"

namespace tav {

namespace {

// FNV-1a over texts, each followed by a separator byte.
struct Digest {
  uint64_t h = 1469598103934665603ull;
  void Add(std::string_view text) {
    for (const unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    // Without the separator "1","23" and "12","3" would hash alike.
    h = (h ^ 0x1f) * 1099511628211ull;
  }
  void Add(long long v) { Add(IntToStr(v)); }
  std::string Hex() const {
    // Sixteen padded hex digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
  }
};

std::string Flag(bool b) { return b ? "true" : "false"; }
std::string Line(const std::string& key, const std::string& value) { return key + "=" + value; }

// The structure a job reads besides the genotypes: the ticked identifier,
// age, sex, output-flag and group columns, the codes and the record count.
std::string StructureDigest(const DataLayout& layout, const TextGrid& data) {
  Digest d;
  const std::pair<bool, const std::string*> columns[] = {{layout.useId, &layout.idColumn},
                                                         {layout.useAge, &layout.ageColumn},
                                                         {layout.useSex, &layout.sexColumn},
                                                         {layout.useOutputFlag, &layout.outputFlagColumn},
                                                         {layout.useGroup, &layout.groupColumn}};
  for (const auto& [ticked, text] : columns) {
    // The flag goes in before any skip, so ticking a column changes the digest even when its
    // number is unusable.
    d.Add(Flag(ticked));
    int32_t c = 0;
    // The column number itself is not hashed: the same cells in another column give the same
    // digest.
    if (!ticked || !TryStrToInt(*text, c) || c < 1 || c >= data.ColCount()) continue;
    for (int row = 1; row < data.RowCount(); ++row) d.Add(data.Cell(c, row));
  }
  // Codes count whether or not their column is ticked.
  for (const std::string* code : {&layout.maleCode, &layout.femaleCode, &layout.unknownSexCode, &layout.missingAgeCode,
                                  &layout.includeCode, &layout.missingAlleleCode})
    d.Add(*code);
  d.Add(Flag(layout.useMissingAlleleCode));
  return d.Hex();
}

const char* kKeyPrefixes[] = {"job.", "data."};

}  // namespace

std::vector<std::string> JobCalibrationKey(const std::vector<std::string>& jobLines, const DataLayout& layout,
                                           const TextGrid& data) {
  std::vector<std::string> lines = jobLines;
  // Row 0 holds no record, hence the minus one.
  lines.push_back(Line("data.records", IntToStr(data.RowCount() - 1)));
  lines.push_back(Line("data.structure", StructureDigest(layout, data)));
  return lines;
}

std::vector<std::string> StudyFingerprint(const StudyInputs& in) {
  std::vector<std::string> lines = {Line("study.replicates", IntToStr(in.replicates)),
                                    Line("study.seed", IntToStr(in.seed))};
  Digest reference;
  // Parents are hashed in slot order, so swapping parent1 and parent2 changes this line although
  // scoring ignores the order.
  for (int i = 1; i <= Count(in.reference); ++i) {
    reference.Add(in.reference[i].parent1);
    reference.Add(in.reference[i].parent2);
  }
  lines.push_back(Line("study.reference", reference.Hex()));
  Digest frequencies;
  for (int j = 1; j <= Count(in.labels); ++j)
    for (int a = 1; a <= Count(in.labels[j]); ++a) {
      frequencies.Add(in.labels[j][a]);
      frequencies.Add(FloatToStr(in.frequencies[j][a]));
    }
  lines.push_back(Line("study.frequencies", frequencies.Hex()));
  lines.insert(lines.end(), in.simulationLines.begin(), in.simulationLines.end());
  // A designed study gets no such line at all, which by itself sets it apart from a mimicking one.
  if (in.sampledFraction > 0) lines.push_back(Line("study.sampledFraction", FloatToStr(in.sampledFraction)));
  for (std::string& line : JobCalibrationKey(in.jobLines, in.layout, in.data)) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> CalibrationKey(const std::vector<std::string>& fingerprint) {
  std::vector<std::string> key;
  // rfind from position 0 matches only at the start of the line; neither prefix begins the other,
  // so no line is taken twice.
  for (const std::string& line : fingerprint)
    for (const char* prefix : kKeyPrefixes)
      if (line.rfind(prefix, 0) == 0) key.push_back(line);
  return key;
}

int FingerprintReplicates(const std::vector<std::string>& fingerprint) {
  const std::string prefix = "study.replicates=";
  int32_t k = 0;
  // A matching line whose value does not parse is passed over and the search goes on.
  for (const std::string& line : fingerprint)
    if (line.rfind(prefix, 0) == 0 && TryStrToInt(line.substr(prefix.size()), k)) return k;
  return 0;
}

}  // namespace tav
