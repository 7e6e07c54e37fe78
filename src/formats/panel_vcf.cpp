// VCF and BCF panels read through htslib: the GT field of every record, one
// locus a record, the samples' names as IDs.
#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/kseq.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <cerrno>
#include <cstdlib>
#include <unordered_map>

#include "formats/panel_source.h"
#include "formats/source_lines.h"

namespace tav::formats {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& text) {
  throw EInvalidInt("File " + path + ": " + text);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == tail;
}

// htslib's handles, released on every path.
struct VcfHandles {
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
  htsFile* again = hts_open(path.c_str(), "r");
  kstring_t line{0, 0, nullptr};
  int number = 0;
  std::string found;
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
      for (size_t c = 9; c < fields.size() && found.empty(); ++c)
        if (!seen.emplace(fields[c], static_cast<int>(c) + 1).second)
          found = "line " + IntToStr(number) + ": the sample '" + fields[c] + "' is named twice (columns " +
                  IntToStr(seen[fields[c]]) + " and " + IntToStr(static_cast<long long>(c) + 1) + ")";
      break;
    }
  }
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
  if (format->compression == bgzf && bgzf_check_EOF(file->fp.bgzf) == 0)
    Fail(path, "is truncated: its bgzip end-of-file marker is missing");
}

std::string RecordPlace(const VcfHandles& h, long long number) {
  const bcf1_t* r = h.record;
  return "record " + IntToStr(number) + " (" + bcf_hdr_id2name(h.header, r->rid) + ":" +
         IntToStr(static_cast<long long>(r->pos) + 1) + ")";
}

PanelLocus LocusOf(const VcfHandles& h) {
  bcf1_t* r = h.record;
  PanelLocus locus;
  locus.chromosome = bcf_hdr_id2name(h.header, r->rid);
  locus.position = static_cast<int64_t>(r->pos) + 1;
  const std::string id = r->d.id ? r->d.id : ".";
  locus.name = id == "." ? locus.chromosome + ":" + IntToStr(static_cast<long long>(locus.position)) : id;
  for (int a = 0; a < r->n_allele; ++a) locus.alleles.emplace_back(r->d.allele[a]);
  if (locus.alleles.size() == 2 && locus.alleles[1] == ".") locus.alleles.pop_back();
  return locus;
}

}  // namespace

PanelSource ReadVcfPanel(const std::string& path, int threads) {
  hts_set_log_level(HTS_LOG_OFF);
  VcfHandles h;
  h.file = hts_open(path.c_str(), "r");
  if (!h.file) ThrowFileError("Cannot open file", path, errno);
  CheckCompression(path, h.file);
  if (threads > 1) hts_set_threads(h.file, threads);
  h.header = bcf_hdr_read(h.file);
  if (!h.header) FailHeader(path);
  const int n = bcf_hdr_nsamples(h.header);
  if (n < 1) Fail(path, "holds no samples (no columns after FORMAT on the #CHROM line)");
  if (bcf_hdr_id2int(h.header, BCF_DT_ID, "GT") < 0 ||
      !bcf_hdr_idinfo_exists(h.header, BCF_HL_FMT, bcf_hdr_id2int(h.header, BCF_DT_ID, "GT")))
    Fail(path, "its header declares no GT field (##FORMAT=<ID=GT,...>), so it holds no genotypes");

  PanelSource source;
  source.path = path;
  source.formatName = hts_get_format(h.file)->format == bcf ? "BCF" : "VCF";
  for (int i = 0; i < n; ++i) source.ids.emplace_back(h.header->samples[i]);
  CheckUniqueIds(path, source.ids, "the #CHROM line");
  source.rows.assign(static_cast<size_t>(n), StringArray());

  const size_t wpl = (static_cast<size_t>(n) + PackedGenotypes::kPerWord - 1) / PackedGenotypes::kPerWord;
  std::vector<uint64_t> words;
  std::vector<PanelLocus> loci;
  std::vector<std::pair<int32_t, std::vector<int32_t>>> multi;  // loci of more alleles: locus, 2n codes
  h.record = bcf_init();
  long long number = 0;
  int status = 0;
  while ((status = bcf_read(h.file, h.header, h.record)) == 0) {
    ++number;
    if (bcf_unpack(h.record, BCF_UN_STR | BCF_UN_FMT) < 0) Fail(path, RecordPlace(h, number) + " cannot be read");
    PanelLocus locus = LocusOf(h);
    const int values = bcf_get_genotypes(h.header, h.record, &h.gt, &h.gtSize);
    if (values < 0) Fail(path, RecordPlace(h, number) + " has no GT field");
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
    uint64_t* locusWords = words.data() + words.size() - wpl;
    std::vector<int32_t> codes;
    if (!two) codes.assign(2 * static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
      const int32_t a = h.gt[2 * i], b = h.gt[2 * i + 1];
      if (b == bcf_int32_vector_end)
        Fail(path, RecordPlace(h, number) + ": the sample '" + source.ids[static_cast<size_t>(i)] +
                       "' has a haploid genotype; only diploid genotypes (two alleles) can be read");
      const bool missA = bcf_gt_is_missing(a), missB = bcf_gt_is_missing(b);
      const int32_t x = missA ? -1 : bcf_gt_allele(a), y = missB ? -1 : bcf_gt_allele(b);
      if (x >= alleles || y >= alleles)
        Fail(path, RecordPlace(h, number) + ": the sample '" + source.ids[static_cast<size_t>(i)] +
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
  if (loci.empty()) Fail(path, "holds no records, so no loci");
  StorePackedWords(source, n, std::move(loci), words);
  for (auto& [l, codes] : multi) {
    source.store->MakeMultiAllelic(l);
    for (int32_t i = 1; i <= n; ++i)
      source.store->SetAlleles(i, l, codes[2 * static_cast<size_t>(i - 1)], codes[2 * static_cast<size_t>(i - 1) + 1]);
  }
  return source;
}

}  // namespace tav::formats
