// PLINK panels: the binary .bed with its .bim and .fam, the text .ped with its
// .map, the .raw table of allele counts and a 0/1/2 matrix with an ID column.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "formats/panel_source.h"
#include "formats/source_lines.h"

namespace tav::formats {

namespace {

// Turns PLINK text and binary panels and 0/1/2 tables into a PanelSource: sample IDs, sample
// columns and a genotype store. Each reader gathers the IDs and columns, checks that no ID
// repeats, and builds the store once samples and loci are counted, since the store is created from
// both. A two-allele genotype is coded as the count of its second allele, 0 to 2, with 3 for
// missing. Samples and loci are numbered from 1 in the store but from 0 in the vectors here. The
// .bed reader fills packed words locus by locus, while the text readers hold the whole file first.
std::string WithExtension(const std::string& path, const std::string& extension) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot counts only after the last slash: "run.v2/panel" becomes "run.v2/panel.bim", and
  // "run.v2/panel.bed" becomes the same.
  const bool has = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has ? path.substr(0, dot) : path) + extension;
}

// The non-empty lines of a whitespace-separated file, each of at least MINWORDS words.
std::vector<std::pair<int, StringArray>> ReadWordLines(const std::string& path, size_t minWords, const char* what) {
  // The int is the line number in the file. Blank lines are skipped, so an index into this vector
  // cannot stand in for it.
  std::vector<std::pair<int, StringArray>> out;
  for (const SourceLine& line : ReadSourceLines(path)) {
    StringArray words = Words(line.text);
    if (words.empty()) continue;
    // Only too few words fail here; extra ones pass. ReadPedPanel, whose width depends on the
    // locus count, makes its own exact check.
    if (words.size() < minWords)
      FailAtLine(path, line.number,
                 "has " + IntToStr(static_cast<long long>(words.size())) + " fields where " + what + " has " +
                     IntToStr(static_cast<long long>(minWords)));
    out.emplace_back(line.number, std::move(words));
  }
  return out;
}

// PLINK's parent and sex codes as the sample columns of the sheet take them.
std::string PlinkParent(const std::string& text) { return text == "0" ? std::string() : text; }

// The first six columns of .fam and .ped: family, ID, sire, dam, sex, phenotype.
void AddFamColumns(PanelSource& source, const StringArray& words) {
  // Only the second column becomes the ID. The family in words[0] is not kept, so the same ID used
  // in two families fails in CheckUniqueIds.
  source.ids.push_back(words[1]);
  // Sire and dam swap places here, because the header has the dam first. The phenotype in words[5]
  // is not kept.
  source.rows.push_back({PlinkParent(words[3]), PlinkParent(words[2]), words[4]});
}

void SetFamHeader(PanelSource& source) {
  // This order must match the cells AddFamColumns pushes and the column numbers 0, 1 and 2 in
  // DropEmptyFamColumns.
  source.header = {"dam", "sire", "sex"};
  source.roles = {ColumnRole::Parent1, ColumnRole::Parent2, ColumnRole::Sex};
}

// The .fam columns that say nothing (every parent 0, every sex 0) are left
// out: the parents together, the sex alone.
void DropEmptyFamColumns(PanelSource& source) {
  // An unknown parent is already empty here, through PlinkParent, while an unknown sex is still
  // "0"; hence both tests.
  auto known = [&](size_t c) {
    for (const StringArray& row : source.rows)
      if (!row[c].empty() && row[c] != "0") return true;
    return false;
  };
  // One known parent keeps both columns, so a file that names only sires still has an empty dam
  // column.
  const bool parents = known(0) || known(1), sex = known(2);
  std::vector<size_t> keep;
  if (parents) keep = {0, 1};
  if (sex) keep.push_back(2);
  StringArray header;
  std::vector<ColumnRole> roles;
  for (const size_t c : keep) header.push_back(source.header[c]), roles.push_back(source.roles[c]);
  for (StringArray& row : source.rows) {
    StringArray kept;
    // Moving cells out is fine because keep holds no column twice and the old row is replaced
    // right after.
    for (const size_t c : keep) kept.push_back(std::move(row[c]));
    row = std::move(kept);
  }
  // Header, roles and rows shrink together, so cell c of a row still belongs to header c. With
  // nothing to keep, the rows become empty but there is still one a sample.
  source.header = std::move(header);
  source.roles = std::move(roles);
}

PanelLocus BimLocus(const StringArray& w) {
  PanelLocus locus;
  locus.chromosome = w[0];
  locus.name = w[1];
  int32_t position = 0;
  // A position that does not parse, or is 0 or negative, leaves the locus with its default
  // position instead of failing.
  if (TryStrToInt(w[3], position) && position > 0) locus.position = position;
  // Allele 1 is A2 (the reference-like allele), allele 2 is A1: the code
  // counts copies of A1, as PLINK's own counts do.
  locus.alleles = {w[5], w[4]};
  return locus;
}

// A .bed byte (four samples, two bits each: 00 A1/A1, 01 missing, 10 het,
// 11 A2/A2) as eight bits of packed codes.
uint8_t PackedByte(uint8_t bed) {
  // Indexed by the two .bed bits. Samples run from the low bits up on both sides, so only the
  // values change: byte 0xE4 holds 00, 01, 10, 11 for samples 1 to 4 and becomes codes 2, 3, 1, 0,
  // which is 0x1E.
  static const uint8_t kCode[4] = {2, 3, 1, 0};
  uint8_t out = 0;
  for (int k = 0; k < 4; ++k) out = static_cast<uint8_t>(out | (kCode[(bed >> (2 * k)) & 3] << (2 * k)));
  return out;
}

std::string Bytes(long long n) { return IntToStr(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

void StorePackedWords(PanelSource& source, int32_t samples, std::vector<PanelLocus> loci,
                      const std::vector<uint64_t>& words) {
  source.store = std::make_unique<GenotypeStore>(samples, std::move(loci));
  PackedGenotypes& packed = source.store->Packed();
  // The gathered words must use this same width for each locus. With 2 words a locus, locus 3
  // takes words 4 and 5; a locus left out while reading would shift all the ones after it.
  const size_t wpl = static_cast<size_t>(packed.WordsPerLocus());
  for (int32_t l = 1; l <= packed.Loci(); ++l)
    std::copy(words.begin() + static_cast<std::ptrdiff_t>((l - 1) * wpl),
              words.begin() + static_cast<std::ptrdiff_t>(l * wpl), packed.LocusWords(l));
}

void CheckUniqueIds(const std::string& path, const StringArray& ids, const std::string& where) {
  // Maps an ID to the index where it first appeared. A failed emplace leaves that entry alone, so
  // the message can give both places; they are sample numbers from 1, not file lines. Empty IDs
  // are compared like others, so two of them fail.
  std::unordered_map<std::string, size_t> seen;
  for (size_t i = 0; i < ids.size(); ++i) {
    auto [it, added] = seen.emplace(ids[i], i);
    if (!added)
      throw EInvalidInt("File " + path + ": the sample '" + ids[i] + "' is named twice in " + where + " (samples " +
                        IntToStr(static_cast<long long>(it->second) + 1) + " and " +
                        IntToStr(static_cast<long long>(i) + 1) + ")");
  }
}

PanelSource ReadBedPanel(const std::string& path) {
  // The .bed itself holds no counts: the .fam gives the number of samples and the .bim the number
  // of loci. Both are therefore read before the genotypes.
  const std::string bim = WithExtension(path, ".bim"), fam = WithExtension(path, ".fam");
  PanelSource source;
  source.path = path;
  source.formatName = "PLINK .bed";
  SetFamHeader(source);
  for (const auto& [line, words] : ReadWordLines(fam, 6, "a .fam line")) AddFamColumns(source, words);
  if (source.ids.empty()) throw EInvalidInt("File " + fam + ": holds no samples");
  CheckUniqueIds(fam, source.ids, "the .fam file");
  DropEmptyFamColumns(source);
  std::vector<PanelLocus> loci;
  for (const auto& [line, words] : ReadWordLines(bim, 6, "a .bim line")) loci.push_back(BimLocus(words));
  if (loci.empty()) throw EInvalidInt("File " + bim + ": holds no loci");

  const long long n = static_cast<long long>(source.ids.size()), L = static_cast<long long>(loci.size());
  // Each locus starts on a new byte: 5 samples need (5 + 3) / 4 = 2 bytes, so 10 loci make 3 + 20
  // = 23 bytes with the three header bytes.
  const long long perLocus = (n + 3) / 4, expected = 3 + perLocus * L;
  // The deleter closes the file on each throw below as well as on return.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) ThrowFileError("Cannot open file", path, errno);
  std::fseek(file.get(), 0, SEEK_END);
  const long long size = std::ftell(file.get());
  std::fseek(file.get(), 0, SEEK_SET);
  uint8_t magic[3] = {0, 0, 0};
  // These three bytes leave the file position at the first locus, where the loop below goes on
  // reading. A seek in between would break it.
  const size_t got = std::fread(magic, 1, 3, file.get());
  if (got < 3 || magic[0] != 0x6c || magic[1] != 0x1b)
    throw EInvalidInt("File " + path + ": is not a PLINK .bed file (its first two bytes are not 6c 1b)");
  // In the sample-major layout a row of bytes belongs to a sample, so reading it locus by locus
  // would give wrong genotypes without an error.
  if (magic[2] != 1)
    throw EInvalidInt("File " + path +
                      ": is in the old sample-major layout (SNP-minor, mode byte 00); write it again with "
                      "plink --bfile NAME --make-bed to get the SNP-major layout");
  // The size must match exactly, so a cut file, or a .bim or .fam that gives another size, stops
  // here before the store is allocated.
  if (size != expected)
    throw EInvalidInt("File " + path + ": holds " + Bytes(size) + " where " + IntToStr(L) + " loci of " + bim +
                      " and " + IntToStr(n) + " samples of " + fam + " need " + Bytes(expected) +
                      " (3 + loci x ceil(samples / 4))");

  source.store = std::make_unique<GenotypeStore>(static_cast<int32_t>(n), std::move(loci));
  PackedGenotypes& packed = source.store->Packed();
  std::vector<uint8_t> bytes(static_cast<size_t>(perLocus));
  for (int32_t l = 1; l <= packed.Loci(); ++l) {
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
      ThrowFileError("Cannot read file", path, errno);
    uint64_t* words = packed.LocusWords(l);
    for (size_t w = 0; w < static_cast<size_t>(packed.WordsPerLocus()); ++w) {
      // All ones means 32 missing genotypes. Bed bytes then replace eight bits at a time, and
      // slots past the last byte stay missing.
      uint64_t word = ~uint64_t{0};
      for (size_t k = 0; k < 8 && 8 * w + k < bytes.size(); ++k) {
        word &= ~(uint64_t{0xff} << (8 * k));
        // Bed byte 8w + k lands in bits 8k to 8k + 7 of word w. Sample index 36 is in byte 9, so
        // in word 1 at bit 8. Building the word by shifts keeps this independent of the machine's
        // byte order.
        word |= static_cast<uint64_t>(PackedByte(bytes[8 * w + k])) << (8 * k);
      }
      words[w] = word;
    }
    // The padding bits of the last byte, and the word's bits past it, are missing.
    for (long long i = n; i < packed.WordsPerLocus() * PackedGenotypes::kPerWord; ++i) {
      // Zero padding bits come out of PackedByte as code 2, a real genotype, so they must be
      // overwritten. With 5 samples, slots 5 to 31 are set to 3, starting at bit 10.
      const int bit = static_cast<int>(2 * (i % 32));
      words[i / 32] |= uint64_t{3} << bit;
    }
  }
  return source;
}

PanelSource ReadPedPanel(const std::string& path) {
  const std::string map = WithExtension(path, ".map");
  std::vector<PanelLocus> loci;
  // The .map names no alleles; they are added from the .ped below. The label met first in sample
  // order becomes allele 1.
  for (const auto& [line, w] : ReadWordLines(map, 4, "a .map line")) {
    PanelLocus locus;
    locus.chromosome = w[0];
    locus.name = w[1];
    int32_t position = 0;
    if (TryStrToInt(w[3], position) && position > 0) locus.position = position;
    loci.push_back(std::move(locus));
  }
  if (loci.empty()) throw EInvalidInt("File " + map + ": holds no loci");
  const size_t L = loci.size();
  PanelSource source;
  source.path = path;
  source.formatName = "PLINK .ped";
  SetFamHeader(source);
  // Alleles as read: per locus its labels in order of first appearance, per
  // sample two codes a locus (0 missing).
  std::vector<std::vector<uint8_t>> codes;  // a byte an allele: files of this kind are read whole
  // Codes start at 1 and follow loci[l].alleles: code c is the label alleles[c - 1]. The two must
  // grow together.
  std::vector<std::unordered_map<std::string, int32_t>> labelCode(L);
  for (const auto& [line, w] : ReadWordLines(path, 6, "a .ped line")) {
    // Three loci need exactly 12 fields. The check also keeps the allele index below within the
    // line.
    if (w.size() != 6 + 2 * L)
      FailAtLine(path, line,
                 "has " + IntToStr(static_cast<long long>(w.size())) +
                     " fields where 6 and two alleles for each of the " + IntToStr(static_cast<long long>(L)) +
                     " loci of " + map + " make " + IntToStr(static_cast<long long>(6 + 2 * L)));
    AddFamColumns(source, w);
    std::vector<uint8_t> row(2 * L, 0);
    for (size_t l = 0; l < L; ++l)
      for (size_t k = 0; k < 2; ++k) {
        const std::string& a = w[6 + 2 * l + k];
        // These texts mean missing and leave the 0 already in the row, so they never become allele
        // labels.
        if (a == "0" || a == "-9" || a == "N" || a == ".") continue;
        // The size is taken before the insertion, so the first label gets code 1. A known label
        // keeps its old code.
        auto [it, added] = labelCode[l].emplace(a, static_cast<int32_t>(labelCode[l].size()) + 1);
        // 255 is the largest code that fits the byte it is stored in below.
        if (added && it->second > 255) FailAtLine(path, line, "locus " + loci[l].name + " has more than 255 alleles");
        if (added) loci[l].alleles.push_back(a);
        row[2 * l + k] = static_cast<uint8_t>(it->second);
      }
    codes.push_back(std::move(row));
  }
  if (source.ids.empty()) throw EInvalidInt("File " + path + ": holds no samples");
  CheckUniqueIds(path, source.ids, "the .ped file");
  DropEmptyFamColumns(source);
  const int32_t n = static_cast<int32_t>(source.ids.size());
  source.store = std::make_unique<GenotypeStore>(n, std::move(loci));
  GenotypeStore& store = *source.store;
  for (int32_t l = 1; l <= static_cast<int32_t>(L); ++l) {
    // The count is final only after the last sample, so the form of each locus is chosen in this
    // second pass. Loci with one label or none also count as two-allele loci. The labels come from
    // the store because loci has been moved into it.
    const bool two = store.Locus(l).alleles.size() <= 2;
    if (!two) store.MakeMultiAllelic(l);
    for (int32_t i = 1; i <= n; ++i) {
      // The codes lie by sample, two a locus, while this loop runs by locus.
      const int32_t a = codes[static_cast<size_t>(i - 1)][2 * static_cast<size_t>(l - 1)];
      const int32_t b = codes[static_cast<size_t>(i - 1)][2 * static_cast<size_t>(l - 1) + 1];
      // With two alleles the code is a + b - 2: 1 and 1 give 0, 1 and 2 give 1, 2 and 2 give 2. If
      // either allele is 0 no code is set, whereas the multi-allelic form is given the 0 itself.
      if (!two) store.SetAlleles(i, l, a, b);
      else if (a > 0 && b > 0) store.SetCode(i, l, static_cast<uint8_t>(a + b - 2));
    }
  }
  return source;
}

namespace {

// A 0/1/2 count of the second allele, or 3 for a missing one; -1 otherwise.
int CountCode(const std::string& text) {
  // The match is on exact text, so "01" and "1.0" are not counts and end in -1.
  if (text == "0") return 0;
  if (text == "1") return 1;
  if (text == "2") return 2;
  const std::string l = Lower(text);
  if (l.empty() || l == "na" || l == "-9" || l == "." || l == "?" || l == "nan" || l == "-") return 3;
  return -1;
}

// Loci of allele counts: rows of cells (one a locus) into the store.
void StoreCounts(PanelSource& source, std::vector<PanelLocus> loci, const std::vector<StringArray>& cells,
                 const std::vector<int>& lines, size_t firstCell, const StringArray& header) {
  const int32_t n = static_cast<int32_t>(cells.size());
  source.store = std::make_unique<GenotypeStore>(n, std::move(loci));
  GenotypeStore& store = *source.store;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t l = 1; l <= store.Loci(); ++l) {
      // The same index serves the cell and its header. With firstCell 6, locus 1 is cell 6 and is
      // reported as column 7.
      const size_t c = firstCell + static_cast<size_t>(l - 1);
      const std::string& text = cells[static_cast<size_t>(i - 1)][c];
      const int code = CountCode(text);
      if (code < 0)
        FailAtCell(source.path, lines[static_cast<size_t>(i - 1)], static_cast<int>(c) + 1, header[c],
                   "'" + text + "' is not an allele count (0, 1, 2, or NA for missing)");
      store.SetCode(i, l, static_cast<uint8_t>(code));
    }
}

}  // namespace

PanelSource ReadRawPanel(const std::string& path) {
  const std::vector<SourceLine> lines = ReadSourceLines(path);
  PanelSource source;
  source.path = path;
  source.formatName = "PLINK .raw";
  SetFamHeader(source);
  StringArray header;
  std::vector<StringArray> cells;
  std::vector<int> numbers;
  for (const SourceLine& line : lines) {
    StringArray w = Words(line.text);
    if (w.empty()) continue;
    // The first non-empty line must be the header. Seven words are the six sample columns and at
    // least one locus.
    if (header.empty()) {
      if (w.size() < 7 || Lower(w[0]) != "fid" || Lower(w[1]) != "iid")
        FailAtLine(path, line.number, "is not the header of a .raw file (FID IID PAT MAT SEX PHENOTYPE and loci)");
      header = std::move(w);
      continue;
    }
    // Equal width lets StoreCounts index each row by header column without a check of its own.
    if (w.size() != header.size())
      FailAtLine(path, line.number,
                 "has " + IntToStr(static_cast<long long>(w.size())) + " fields where the header has " +
                     IntToStr(static_cast<long long>(header.size())));
    // The six leading columns have the order of a .fam line, so the same function serves. It must
    // run before the words are moved away below.
    AddFamColumns(source, w);
    cells.push_back(std::move(w));
    numbers.push_back(line.number);
  }
  if (header.empty() || cells.empty()) throw EInvalidInt("File " + path + ": holds no samples");
  CheckUniqueIds(path, source.ids, "the .raw file");
  DropEmptyFamColumns(source);
  std::vector<PanelLocus> loci;
  for (size_t c = 6; c < header.size(); ++c) {
    // NAME_A: the counted allele A after the last underscore.
    PanelLocus locus;
    const size_t under = header[c].find_last_of('_');
    // "rs1_2_T" gives the name rs1_2 and the allele T. "_T" and "rs1_" have no usable split, so
    // they stay whole and the allele is called "counted".
    const bool counted = under != std::string::npos && under > 0 && under + 1 < header[c].size();
    locus.name = counted ? header[c].substr(0, under) : header[c];
    // The counted allele goes second, because a code is the number of copies of the second allele.
    locus.alleles = {"other", counted ? header[c].substr(under + 1) : "counted"};
    loci.push_back(std::move(locus));
  }
  StoreCounts(source, std::move(loci), cells, numbers, 6, header);
  return source;
}

PanelSource ReadMatrixPanel(const std::string& path, const ImportOptions& options) {
  // Only the delimiter and the column roles are passed on; the format is fixed to a delimited
  // table.
  ImportOptions plain;
  plain.format = ImportFormat::Delimited;
  plain.delimiter = options.delimiter;
  plain.roles = options.roles;
  SourceTable table = ReadSourceTable(path, plain);
  PanelSource source;
  source.path = path;
  source.formatName = "0/1/2 matrix (" + DelimiterName(table.delimiter) + ")";
  int id = -1;
  std::vector<size_t> locusColumns;
  for (size_t c = 0; c < table.roles.size(); ++c) {
    const ColumnRole role = table.roles[c];
    // Only the first ID column names the samples. A further one falls through to the last branch
    // and is kept as a sample column.
    if (role == ColumnRole::Id && id < 0) id = static_cast<int>(c);
    else if (role == ColumnRole::Allele || role == ColumnRole::Genotype) locusColumns.push_back(c);
    else if (role != ColumnRole::Ignore) source.header.push_back(table.header[c]), source.roles.push_back(role);
  }
  if (id < 0)
    throw EInvalidInt("File " + path + ": no ID column (a header named id, individual or sample, or --role COLUMN=id)");
  if (locusColumns.empty()) throw EInvalidInt("File " + path + ": no locus columns of 0/1/2 counts");
  for (size_t r = 0; r < table.rows.size(); ++r) {
    StringArray& row = table.rows[r];
    // Blanks are trimmed first, so IDs that differ only by them count as the same in
    // CheckUniqueIds.
    source.ids.push_back(TrimBlanks(row[static_cast<size_t>(id)]));
    StringArray own;
    for (size_t c = 0; c < table.roles.size(); ++c) {
      const ColumnRole role = table.roles[c];
      // This picks the same columns as the loop that filled source.header, in the same order.
      // Change both together, or cells end up under the wrong header.
      if (static_cast<int>(c) != id && role != ColumnRole::Ignore && role != ColumnRole::Allele &&
          role != ColumnRole::Genotype)
        own.push_back(row[c]);
    }
    source.rows.push_back(std::move(own));
  }
  if (source.ids.empty()) throw EInvalidInt("File " + path + ": holds no samples");
  CheckUniqueIds(path, source.ids, "its ID column");
  std::vector<PanelLocus> loci;
  StringArray header;
  std::vector<StringArray> cells;
  for (const size_t c : locusColumns) {
    PanelLocus locus;
    locus.name = table.header[c];
    locus.alleles = {"A", "B"};
    loci.push_back(std::move(locus));
    header.push_back(table.header[c]);
  }
  for (StringArray& row : table.rows) {
    StringArray counts;
    counts.reserve(locusColumns.size());
    // The cells are cut down to locus columns, so cell k belongs to locus k and StoreCounts can
    // start at 0.
    for (const size_t c : locusColumns) counts.push_back(TrimBlanks(row[c]));
    cells.push_back(std::move(counts));
  }
  // Cells name their column in the file: map the header back for messages.
  std::vector<int> lines = table.lines;
  try {
    // StoreCounts knows only the cut-down cells. If the loci are the file's columns 3 and 5, it
    // would report a bad cell of the second as column 2; the handler finds the cell again in the
    // same row order and reports 5.
    StoreCounts(source, std::move(loci), cells, lines, 0, header);
  } catch (const EInvalidInt&) {
    // Name the file's own column number.
    for (size_t r = 0; r < cells.size(); ++r)
      for (size_t k = 0; k < locusColumns.size(); ++k)
        if (CountCode(cells[r][k]) < 0)
          FailAtCell(path, lines[r], static_cast<int>(locusColumns[k]) + 1, header[k],
                     "'" + cells[r][k] + "' is not an allele count (0, 1, 2, or NA for missing)");
    // Reached only when no cell is a bad count, so the error came from something else and goes on
    // unchanged.
    throw;
  }
  return source;
}

}  // namespace tav::formats
