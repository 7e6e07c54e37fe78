// VCF and BCF panels read through htslib: the GT field of every record, one
// locus a record, the samples' names as IDs.
#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/kseq.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "core/threads.h"
#include "formats/panel_source.h"
#include "formats/source_lines.h"

namespace tav::formats {

namespace {

// Reads the genotypes of VCF and BCF files into a PanelSource. VCF text is taken in batches of
// lines parsed side by side, BCF one record at a time through htslib. Both routes append to the
// same lists: the loci, a fixed number of packed words for each locus, and the allele codes of
// loci with more than two alleles. Loci and words must grow together, or later loci would get the
// wrong genotypes. The store is built when all records are read, and the multi-allelic loci are
// set in it last.
[[noreturn]] void Fail(const std::string& path, const std::string& text) {
  throw EInvalidInt("File " + path + ": " + text);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // Only the end of s is lowered, so the tail must be given in lower case.
  return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == tail;
}

// htslib's handles, released on every path.
struct VcfHandles {
  // Members are filled one after another and any step may throw, so the destructor tests those
  // whose release needs it. htslib grows gt with the C allocator, hence free.
  htsFile* file = nullptr;
  bcf_hdr_t* header = nullptr;
  bcf1_t* record = nullptr;
  int32_t* gt = nullptr;
  int gtSize = 0;
  ~VcfHandles() {
    std::free(gt);
    if (record) bcf_destroy(record);
    if (header) bcf_hdr_destroy(header);
    if (file) hts_close(file);
  }
};

// The header could not be read: names a sample given twice on the #CHROM
// line when that is the cause (the usual one), else the header as damaged.
[[noreturn]] void FailHeader(const std::string& path) {
  // The first handle has already read past the header lines, so the file is opened anew.
  htsFile* again = hts_open(path.c_str(), "r");
  kstring_t line{0, 0, nullptr};
  int number = 0;
  std::string found;
  // Only text can be searched line by line; a BCF file gets the general message.
  if (again && hts_get_format(again)->format == vcf) {
    while (hts_getline(again, KS_SEP_LINE, &line) >= 0) {
      ++number;
      const std::string text(line.s, line.l);
      if (text.rfind("#CHROM", 0) != 0) continue;
      std::unordered_map<std::string, int> seen;
      StringArray fields;
      size_t start = 0;
      for (size_t at = 0; at <= text.size(); ++at)
        if (at == text.size() || text[at] == '\t') fields.push_back(text.substr(start, at - start)), start = at + 1;
      // Samples start at the tenth column, after FORMAT. The map keeps column numbers from 1, and
      // the search ends at the first repeat.
      for (size_t c = 9; c < fields.size() && found.empty(); ++c)
        if (!seen.emplace(fields[c], static_cast<int>(c) + 1).second)
          found = "line " + IntToStr(number) + ": the sample '" + fields[c] + "' is named twice (columns " +
                  IntToStr(seen[fields[c]]) + " and " + IntToStr(static_cast<long long>(c) + 1) + ")";
      break;
    }
  }
  // Freed before Fail, which throws and would skip it.
  std::free(line.s);
  if (again) hts_close(again);
  if (!found.empty()) Fail(path, found);
  Fail(path, "its VCF header cannot be read (a malformed header line, a sample named twice or a damaged file)");
}

void CheckCompression(const std::string& path, htsFile* file) {
  const htsFormat* format = hts_get_format(file);
  if (format->format != vcf && format->format != bcf) Fail(path, "is neither a VCF nor a BCF file");
  if (EndsWith(path, ".gz") && format->compression != bgzf)
    Fail(path, std::string("is named .gz but is ") +
                   (format->compression == gzip ? "compressed with gzip, not bgzip" : "not compressed") +
                   "; compress it with bgzip, or name it .vcf");
  // Only a definite 0 means the marker is absent. Other results, such as for a stream that cannot
  // seek, let the file through.
  if (format->compression == bgzf && bgzf_check_EOF(file->fp.bgzf) == 0)
    Fail(path, "is truncated: its bgzip end-of-file marker is missing");
}

std::string RecordPlace(const VcfHandles& h, long long number) {
  // htslib counts positions from 0 and the file from 1, hence the + 1.
  const bcf1_t* r = h.record;
  return "record " + IntToStr(number) + " (" + bcf_hdr_id2name(h.header, r->rid) + ":" +
         IntToStr(static_cast<long long>(r->pos) + 1) + ")";
}

// Reads the decoded part r->d, so the record must have been unpacked first, as ReadBcfRecords
// does.
PanelLocus LocusOf(const VcfHandles& h) {
  bcf1_t* r = h.record;
  PanelLocus locus;
  locus.chromosome = bcf_hdr_id2name(h.header, r->rid);
  locus.position = static_cast<int64_t>(r->pos) + 1;
  const std::string id = r->d.id ? r->d.id : ".";
  // A record without an ID is named by its place, such as "1:5000".
  locus.name = id == "." ? locus.chromosome + ":" + IntToStr(static_cast<long long>(locus.position)) : id;
  for (int a = 0; a < r->n_allele; ++a) locus.alleles.emplace_back(r->d.allele[a]);
  // A lone "." as second allele means there is none. Dropping it leaves one allele, as ParseRecord
  // does for text.
  if (locus.alleles.size() == 2 && locus.alleles[1] == ".") locus.alleles.pop_back();
  return locus;
}

// ---- VCF text, parsed in parallel --------------------------------------------
// htslib decompresses (with its threads) and splits the lines; the records of
// a batch are parsed side by side, GT only, and taken in file order.

constexpr size_t kBatchLines = 512;

// One record as parsed: its locus, its packed words (two alleles) or codes
// (more alleles), or the problem found.
struct ParsedRecord {
  PanelLocus locus;
  std::vector<uint64_t> words;
  // Empty for a record of at most two alleles, which is how ReadVcfText tells the two kinds apart.
  // With at least one sample, a record of more alleles is never empty here.
  std::vector<int32_t> codes;
  std::string problem;  // "record ... " text without the file
};

std::string_view Field(std::string_view line, size_t& at) {
  const size_t tab = line.find('\t', at);
  const size_t end = tab == std::string_view::npos ? line.size() : tab;
  const std::string_view field = line.substr(at, end - at);
  // npos marks the end of the line, and callers must test for it, since substr would throw on it.
  // A trailing tab leaves at on the line's size, so it yields one more empty field.
  at = end == line.size() ? std::string_view::npos : end + 1;
  return field;
}

// The alleles of one GT text ("0/1", "1|0", "./.", "."), -1 missing; the
// count of alleles, or -1 for a text that is no genotype.
int ParseGt(std::string_view gt, int32_t alleles[3]) {
  int count = 0;
  size_t i = 0;
  while (i < gt.size()) {
    int32_t value = -1;
    if (gt[i] == '.') {
      ++i;
    } else if (gt[i] >= '0' && gt[i] <= '9') {
      value = 0;
      // Saturates: an index past INT32_MAX names no allele any record has.
      // Inline rather than TryStrToInt: this runs for every allele of the file.
      for (; i < gt.size() && gt[i] >= '0' && gt[i] <= '9'; ++i)
        value = value > (INT32_MAX - 9) / 10 ? INT32_MAX : value * 10 + (gt[i] - '0');
    } else {
      return -1;
    }
    // Alleles past the third are counted but not stored, so "0/1/1/0" still reports 4. The caller
    // fills the array with -1 beforehand.
    if (count < 3) alleles[count] = value;
    ++count;
    if (i == gt.size()) break;
    if (gt[i] != '/' && gt[i] != '|') return -1;
    ++i;
  }
  return count;
}

// Runs on worker threads, so it writes only to its own record. A problem is returned as text, not
// thrown, so that ReadVcfText can report the first one in file order.
void ParseRecord(std::string_view line, long long number, const StringArray& ids, ParsedRecord& out) {
  const int n = static_cast<int>(ids.size());
  size_t at = 0;
  std::string_view fixed[9];
  for (int f = 0; f < 9; ++f) {
    // The line ran out before field f, so f is also the number of columns it has.
    if (at == std::string_view::npos) {
      out.problem = "record " + IntToStr(number) + " has " + IntToStr(f) +
                    " columns where a record has 9 and one a sample (a truncated or damaged line)";
      return;
    }
    fixed[f] = Field(line, at);
  }
  PanelLocus& locus = out.locus;
  locus.chromosome = std::string(fixed[0]);
  locus.position = std::atoll(std::string(fixed[1]).c_str());
  const std::string place = "record " + IntToStr(number) + " (" + locus.chromosome + ":" + std::string(fixed[1]) + ")";
  locus.name = fixed[2] == "." ? locus.chromosome + ":" + std::string(fixed[1]) : std::string(fixed[2]);
  locus.alleles.emplace_back(fixed[3]);
  if (fixed[4] != ".") {
    size_t from = 0;
    for (;;) {
      const size_t comma = fixed[4].find(',', from);
      // With npos as the length, substr takes the rest. REF A and ALT "C,T" give the three alleles
      // A, C, T, numbered 0, 1, 2 as GT counts them.
      locus.alleles.emplace_back(fixed[4].substr(from, comma == std::string_view::npos ? comma : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
  }
  // The place of GT among the FORMAT keys.
  int gtKey = -1, key = 0;
  // For "DP:GT:GQ" gtKey becomes 1, the number of colons to pass in each sample's text.
  for (size_t from = 0;; ++key) {
    const size_t colon = fixed[8].find(':', from);
    if (fixed[8].substr(from, colon == std::string_view::npos ? colon : colon - from) == "GT") gtKey = key;
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  if (gtKey < 0) {
    out.problem = place + " has no GT field";
    return;
  }
  const int32_t alleleCount = static_cast<int32_t>(locus.alleles.size());
  const bool two = alleleCount <= 2;
  const size_t wpl = (static_cast<size_t>(n) + PackedGenotypes::kPerWord - 1) / PackedGenotypes::kPerWord;
  // Both forms start as missing: all ones is code 3 in each slot, including those after the last
  // sample, and 0 is the missing allele code.
  if (two) out.words.assign(wpl, ~uint64_t{0});
  else out.codes.assign(2 * static_cast<size_t>(n), 0);
  int i = 0;
  for (; i < n && at != std::string_view::npos; ++i) {
    std::string_view sample = Field(line, at);
    // A sample may leave out its trailing fields. If GT is among them the text becomes empty, and
    // that is taken below as a missing diploid genotype.
    for (int k = 0; k < gtKey && !sample.empty(); ++k) {
      const size_t colon = sample.find(':');
      sample = colon == std::string_view::npos ? std::string_view() : sample.substr(colon + 1);
    }
    sample = sample.substr(0, sample.find(':'));
    int32_t a[3] = {-1, -1, -1};
    const int ploidy = sample.empty() ? 2 : ParseGt(sample, a);
    const std::string who = "the sample '" + ids[static_cast<size_t>(i)] + "'";
    if (ploidy < 0) {
      out.problem = place + ": " + who + " has the genotype '" + std::string(sample) + "', which is no GT value";
      return;
    }
    // A lone "." is accepted as a missing genotype. The text is compared as well, because "./"
    // also yields one missing allele.
    if (ploidy != 2 && !(ploidy == 1 && a[0] < 0 && sample == ".")) {
      out.problem = place + ": " + who + " has a genotype of ploidy " + IntToStr(ploidy) + " ('" + std::string(sample) +
                    "'); only diploid genotypes (two alleles) can be read";
      return;
    }
    if (ploidy == 1) a[1] = -1;
    if (a[0] >= alleleCount || a[1] >= alleleCount) {
      out.problem = place + ": " + who + " has an allele index beyond the record's " + IntToStr(alleleCount) +
                    " alleles";
      return;
    }
    if (!two) {
      // Codes are one above the GT index, so that 0 can mean missing: "0/2" is stored as 1 and 3,
      // "./1" as 0 and 2.
      out.codes[2 * static_cast<size_t>(i)] = a[0] + 1;
      out.codes[2 * static_cast<size_t>(i) + 1] = a[1] + 1;
    } else if (a[0] >= 0 && a[1] >= 0) {
      // Sample index 37 has slot 5 of word 1, so bit 10. Its two bits are cleared from 3 and set
      // to the sum of the indexes: "0/1" gives 1, "1/1" gives 2. A half-missing genotype does not
      // get here and stays 3.
      const int bit = 2 * (i % PackedGenotypes::kPerWord);
      uint64_t& w = out.words[static_cast<size_t>(i / PackedGenotypes::kPerWord)];
      w = (w & ~(uint64_t{3} << bit)) | (static_cast<uint64_t>(a[0] + a[1]) << bit);
    }
  }
  // Either samples are lacking or fields are left over; the rest is counted so that the message
  // gives the line's true width.
  if (i < n || at != std::string_view::npos) {
    int columns = i;
    while (at != std::string_view::npos) Field(line, at), ++columns;
    out.problem = place + " has " + IntToStr(columns) + " sample columns where the #CHROM line names " + IntToStr(n) +
                  (columns < n ? " (a truncated or damaged line)" : "");
  }
}

// Reads the records after the header into LOCI, WORDS and MULTI; returns the
// number of records read.
long long ReadVcfText(VcfHandles& h, const std::string& path, const StringArray& ids, int threads,
                      std::vector<PanelLocus>& loci, std::vector<uint64_t>& words,
                      std::vector<std::pair<int32_t, std::vector<int32_t>>>& multi) {
  const int n = static_cast<int>(ids.size());
  const size_t wpl = (static_cast<size_t>(n) + PackedGenotypes::kPerWord - 1) / PackedGenotypes::kPerWord;
  kstring_t line{0, 0, nullptr};
  std::vector<std::string> batch;
  std::vector<ParsedRecord> parsed;
  long long number = 0;
  int status = 0;
  for (bool more = true; more;) {
    batch.clear();
    // A full batch stops before another line is read, so none is lost between batches. Blank lines
    // are skipped and do not count as records.
    while (batch.size() < kBatchLines && (status = hts_getline(h.file, KS_SEP_LINE, &line)) >= 0)
      if (line.l > 0) batch.emplace_back(line.s, line.l);
    // A short batch means that reading stopped; status tells below whether by the end of the file
    // or by an error. A file ending on a full batch takes one more, empty pass.
    more = batch.size() == kBatchLines;
    parsed.assign(batch.size(), ParsedRecord{});
    // Each task writes only its own entry of parsed, and number stays still until all are done:
    // after 512 records, k = 0 is record 513.
    ParallelChunks(static_cast<int64_t>(batch.size()), threads, [&](int64_t begin, int64_t end) {
      for (int64_t k = begin; k < end; ++k)
        ParseRecord(batch[static_cast<size_t>(k)], number + k + 1, ids, parsed[static_cast<size_t>(k)]);
    });
    for (ParsedRecord& record : parsed) {
      ++number;
      // Results are taken in file order, so the same record is reported whatever the number of
      // threads. The line buffer has no destructor and must be freed before the throw.
      if (!record.problem.empty()) {
        std::free(line.s);
        Fail(path, record.problem);
      }
      // Growth is done by hand so that the memory check sees the size before it is allocated. With
      // 1000 words held and 4 to add, 2008 words or 16064 bytes are checked and reserved.
      if (words.size() + wpl > words.capacity()) {
        CheckPanelMemory(static_cast<int64_t>(2 * (words.size() + wpl) * sizeof(uint64_t)),
                         "the genotypes of " + IntToStr(n) + " samples at " + IntToStr(number) + " loci");
        words.reserve(2 * (words.size() + wpl));
      }
      if (record.codes.empty()) words.insert(words.end(), record.words.begin(), record.words.end());
      else {
        // A multi-allelic locus still takes its words, all missing, to keep later loci in place.
        // Its number counts from 1 and is taken before the locus is appended.
        words.resize(words.size() + wpl, ~uint64_t{0});
        multi.emplace_back(static_cast<int32_t>(loci.size()) + 1, std::move(record.codes));
      }
      loci.push_back(std::move(record.locus));
    }
  }
  std::free(line.s);
  // -1 is the plain end of the file and lower values are errors. The test comes after the last
  // batch is taken in, so the message can name the last good record.
  if (status < -1)
    Fail(path, "is truncated or damaged after record " + IntToStr(number) + " (" +
                   (number ? "the last one read" : "none could be read") + ")");
  return number;
}

// Reads the records of a BCF file through htslib, as ReadVcfText does.
void ReadBcfRecords(VcfHandles& h, const std::string& path, const StringArray& ids, std::vector<PanelLocus>& loci,
                    std::vector<uint64_t>& words, std::vector<std::pair<int32_t, std::vector<int32_t>>>& multi) {
  const int n = static_cast<int>(ids.size());
  const size_t wpl = (static_cast<size_t>(n) + PackedGenotypes::kPerWord - 1) / PackedGenotypes::kPerWord;
  // Owned by the handles, so it is released when Fail throws.
  h.record = bcf_init();
  long long number = 0;
  int status = 0;
  while ((status = bcf_read(h.file, h.header, h.record)) == 0) {
    ++number;
    // Decodes the alleles and ID, which LocusOf needs, and the FORMAT fields, which hold GT.
    if (bcf_unpack(h.record, BCF_UN_STR | BCF_UN_FMT) < 0) Fail(path, RecordPlace(h, number) + " cannot be read");
    PanelLocus locus = LocusOf(h);
    const int values = bcf_get_genotypes(h.header, h.record, &h.gt, &h.gtSize);
    if (values < 0) Fail(path, RecordPlace(h, number) + " has no GT field");
    // The count covers all samples at the widest ploidy in the record: 3n values mean that some
    // sample is triploid. Shorter genotypes are padded, which is why the loop looks for haploid
    // ones again.
    if (values != 2 * n) {
      Fail(path, RecordPlace(h, number) + " has genotypes of ploidy " + IntToStr(values / n) +
                     "; only diploid genotypes (two alleles) can be read");
    }
    const int32_t alleles = h.record->n_allele;
    const bool two = locus.alleles.size() <= 2;
    if (words.size() + wpl > words.capacity()) {
      CheckPanelMemory(static_cast<int64_t>(2 * (words.size() + wpl) * sizeof(uint64_t)),
                       "the genotypes of " + IntToStr(n) + " samples at " + IntToStr(number) + " loci");
      words.reserve(2 * (words.size() + wpl));
    }
    words.resize(words.size() + wpl, ~uint64_t{0});
    // Taken after the resize and used only until the next one, which may move the words.
    uint64_t* locusWords = words.data() + words.size() - wpl;
    std::vector<int32_t> codes;
    if (!two) codes.assign(2 * static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
      const int32_t a = h.gt[2 * i], b = h.gt[2 * i + 1];
      // The padding value is no allele and must be caught before it is decoded as one.
      if (b == bcf_int32_vector_end)
        Fail(path, RecordPlace(h, number) + ": the sample '" + ids[static_cast<size_t>(i)] +
                       "' has a haploid genotype; only diploid genotypes (two alleles) can be read");
      const bool missA = bcf_gt_is_missing(a), missB = bcf_gt_is_missing(b);
      const int32_t x = missA ? -1 : bcf_gt_allele(a), y = missB ? -1 : bcf_gt_allele(b);
      // A missing allele is -1 and passes. With two alleles the valid indexes are 0 and 1.
      if (x >= alleles || y >= alleles)
        Fail(path, RecordPlace(h, number) + ": the sample '" + ids[static_cast<size_t>(i)] +
                       "' has an allele index beyond the record's " + IntToStr(alleles) + " alleles");
      if (!two) {
        codes[2 * static_cast<size_t>(i)] = x + 1;
        codes[2 * static_cast<size_t>(i) + 1] = y + 1;
        continue;
      }
      if (missA || missB) continue;  // a half-missing genotype of a two-allele locus is missing
      const uint64_t code = static_cast<uint64_t>(x + y);
      const int bit = 2 * (i % PackedGenotypes::kPerWord);
      uint64_t& w = locusWords[static_cast<size_t>(i / PackedGenotypes::kPerWord)];
      w = (w & ~(uint64_t{3} << bit)) | (code << bit);
    }
    if (!two) multi.emplace_back(static_cast<int32_t>(loci.size()) + 1, std::move(codes));
    loci.push_back(std::move(locus));
  }
  if (status < -1)
    Fail(path, "is truncated or damaged after record " + IntToStr(number) + " (" +
                   (number ? "the last one read" : "none could be read") + ")");
}

}  // namespace

PanelSource ReadVcfPanel(const std::string& path, int threads) {
  // This setting holds for the whole process. Problems are reported through the exceptions thrown
  // here instead.
  hts_set_log_level(HTS_LOG_OFF);
  VcfHandles h;
  h.file = hts_open(path.c_str(), "r");
  if (!h.file) ThrowFileError("Cannot open file", path, errno);
  CheckCompression(path, h.file);
  if (threads > 1) hts_set_threads(h.file, threads);
  h.header = bcf_hdr_read(h.file);
  if (!h.header) FailHeader(path);
  const int n = bcf_hdr_nsamples(h.header);
  // Later steps rely on at least one sample, such as the division by n in ReadBcfRecords.
  if (n < 1) Fail(path, "holds no samples (no columns after FORMAT on the #CHROM line)");
  // The name may be known to the header only as an INFO or FILTER entry, so its FORMAT declaration
  // is tested too. The lookup comes first because the second test needs a valid number.
  if (bcf_hdr_id2int(h.header, BCF_DT_ID, "GT") < 0 ||
      !bcf_hdr_idinfo_exists(h.header, BCF_HL_FMT, bcf_hdr_id2int(h.header, BCF_DT_ID, "GT")))
    Fail(path, "its header declares no GT field (##FORMAT=<ID=GT,...>), so it holds no genotypes");

  PanelSource source;
  source.path = path;
  source.formatName = hts_get_format(h.file)->format == bcf ? "BCF" : "VCF";
  for (int i = 0; i < n; ++i) source.ids.emplace_back(h.header->samples[i]);
  CheckUniqueIds(path, source.ids, "the #CHROM line");
  // These files bring no sample columns, but rows must still have one entry a sample.
  source.rows.assign(static_cast<size_t>(n), StringArray());

  std::vector<uint64_t> words;
  std::vector<PanelLocus> loci;
  std::vector<std::pair<int32_t, std::vector<int32_t>>> multi;  // loci of more alleles: locus, 2n codes
  if (source.formatName == "VCF") ReadVcfText(h, path, source.ids, threads, loci, words, multi);
  else ReadBcfRecords(h, path, source.ids, loci, words, multi);
  if (loci.empty()) Fail(path, "holds no records, so no loci");
  // The store keeps the order of the loci, so the numbers noted in multi still hold after the
  // move.
  StorePackedWords(source, n, std::move(loci), words);
  for (auto& [l, codes] : multi) {
    // The locus changes its form before its alleles are set, replacing the all-missing words kept
    // for it.
    source.store->MakeMultiAllelic(l);
    for (int32_t i = 1; i <= n; ++i)
      source.store->SetAlleles(i, l, codes[2 * static_cast<size_t>(i - 1)], codes[2 * static_cast<size_t>(i - 1) + 1]);
  }
  return source;
}

}  // namespace tav::formats
