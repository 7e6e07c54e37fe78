// The packed genotype store as a file (layout in docs/scaling.md): written by
// save-genotypes, opened memory-mapped read-only by import-data, so the
// processes of one node share one copy of the genotypes in the page cache.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/digest.h"
#include "formats/panel_source.h"

namespace tav {

namespace {

// Saves a two-allele genotype store as one file and opens it again as a PanelSource without
// copying the genotypes. The file is a fixed header, the length-prefixed tables, zero padding, and
// the packed words as they lie in memory. The writer digests tables and words first and the header
// last, because the header's sum covers the other two. The reader checks header, sizes and both
// digests before it parses a table. The mapping is then handed to the store's view along with the
// pointer into it.
constexpr char kMagic[8] = {'T', 'A', 'V', 'G', 'E', 'N', 'O', '\0'};
constexpr uint32_t kVersion = 1;
// The file is mapped from offset 0, so this also aligns the words for the uint64_t pointer the
// reader makes.
constexpr uint64_t kAlignment = 4096;  // the words start on a page

// Written and read as raw bytes, so the order and size of the fields are the file format, in the
// machine's own byte order. A change here needs a new kVersion, and headerSum must stay last
// because its digest covers what comes before it.
struct Header {
  char magic[8];
  uint32_t version;
  uint32_t headerBytes;
  int32_t samples, loci;
  int64_t wordsPerLocus;
  uint64_t tablesBytes;  // the sample and locus tables, from the end of the header
  uint64_t wordsOffset;  // from the start of the file
  uint64_t tablesSum, wordsSum;
  uint64_t headerSum;  // over the bytes before it
};

uint64_t Digest(const void* data, size_t size) { return DigestOf(data, size); }

void PutText(std::string& out, const std::string& text) {
  // Four bytes of length, then the text without a terminator: "rs1" takes 7 bytes.
  const uint32_t size = static_cast<uint32_t>(text.size());
  out.append(reinterpret_cast<const char*>(&size), 4);
  out += text;
}

// Sample IDs, then per locus its name, chromosome, position and two alleles.
std::string Tables(const StringArray& ids, const GenotypeStore& store) {
  std::string out;
  for (const std::string& id : ids) PutText(out, id);
  for (int32_t l = 1; l <= store.Loci(); ++l) {
    const PanelLocus& locus = store.Locus(l);
    PutText(out, locus.name);
    PutText(out, locus.chromosome);
    out.append(reinterpret_cast<const char*>(&locus.position), 8);
    // An absent allele is written as empty text, so each locus has the same five fields and the
    // reader needs no count. Such a locus comes back with two labels, the absent one empty.
    PutText(out, locus.alleles.size() > 0 ? locus.alleles[0] : "");
    PutText(out, locus.alleles.size() > 1 ? locus.alleles[1] : "");
  }
  return out;
}

// A cursor over the tables that checks the bytes left before each read and throws instead of
// running past the end. It keeps a reference to the path, so the caller's string must outlive it.
class TableReader {
 public:
  TableReader(const std::string& path, const char* p, size_t size) : path_(path), p_(p), end_(p + size) {}
  std::string Text() {
    uint32_t size = 0;
    Take(&size, 4);
    // The size is compared with what is left, not added to p_, since a damaged length could point
    // far beyond the mapping.
    if (static_cast<size_t>(end_ - p_) < size) Fail();
    std::string text(p_, size);
    p_ += size;
    return text;
  }
  void Take(void* to, size_t bytes) {
    if (static_cast<size_t>(end_ - p_) < bytes) Fail();
    std::memcpy(to, p_, bytes);
    p_ += bytes;
  }
  bool AtEnd() const { return p_ == end_; }
  [[noreturn]] void Fail() const {
    throw EInvalidInt("File " + path_ + ": the genotype store is damaged: its sample and locus tables do not parse");
  }

 private:
  const std::string& path_;
  const char* p_;
  const char* end_;
};

// A read-only mapping, unmapped with its last user.
struct Mapping {
  // MAP_FAILED stands for no mapping, so an empty file or a failed mmap is never unmapped.
  void* address = MAP_FAILED;
  size_t size = 0;
  ~Mapping() {
    if (address != MAP_FAILED) ::munmap(address, size);
  }
};

}  // namespace

void WriteGenotypeStoreFile(const std::string& path, const StringArray& ids, const GenotypeStore& store) {
  if (store.HasMultiAllelic())
    throw EInvalidInt(
        "save-genotypes: the panel holds loci of more than two alleles; a genotype store holds "
        "two-allele panels only (save-data writes any panel as a data table)");
  const PackedGenotypes& packed = store.Packed();
  Header h{};
  std::memcpy(h.magic, kMagic, 8);
  h.version = kVersion;
  h.headerBytes = sizeof(Header);
  h.samples = store.Individuals();
  h.loci = store.Loci();
  h.wordsPerLocus = packed.WordsPerLocus();
  const std::string tables = Tables(ids, store);
  h.tablesBytes = tables.size();
  // Rounds up to the next page: the 72-byte header and 5000 bytes of tables end at 5072, so the
  // words start at 8192 after 3120 bytes of padding.
  h.wordsOffset = (sizeof(Header) + tables.size() + kAlignment - 1) / kAlignment * kAlignment;
  h.tablesSum = Digest(tables.data(), tables.size());
  const size_t wordBytes = static_cast<size_t>(packed.Bytes());
  // Without loci there is no first locus to point at, so the digest gets a valid pointer of
  // another kind.
  const void* first = packed.Loci() > 0 ? static_cast<const void*>(packed.LocusWords(1)) : "";
  h.wordsSum = Digest(first, wordBytes);
  // Must come after all the other fields are set, or the reader's digest will differ.
  h.headerSum = Digest(&h, offsetof(Header, headerSum));
  // Writing beside the target and renaming at the end means a failed write leaves an existing
  // store untouched. Processes that have the old file mapped keep its pages.
  const std::string temporary = path + ".part";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&h), sizeof h);
  out.write(tables.data(), static_cast<std::streamsize>(tables.size()));
  const std::string padding(h.wordsOffset - sizeof h - tables.size(), '\0');
  out.write(padding.data(), static_cast<std::streamsize>(padding.size()));
  if (wordBytes > 0)
    out.write(reinterpret_cast<const char*>(packed.LocusWords(1)), static_cast<std::streamsize>(wordBytes));
  // Closing flushes the last bytes, so the stream is tested only afterwards; a full disk may show
  // up only here.
  out.close();
  if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw EInOutError("Could not write genotype store " + path);
  }
}

namespace formats {

PanelSource ReadStorePanel(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EInOutError("Cannot open file " + path);
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  // Created before the mmap, so each throw below unmaps the file.
  auto mapping = std::make_shared<Mapping>();
  mapping->size = stated ? static_cast<size_t>(st.st_size) : 0;
  // mmap refuses a length of 0, so an empty file stays unmapped and is turned away by the size
  // test below, before bytes is read.
  if (mapping->size > 0) mapping->address = ::mmap(nullptr, mapping->size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (!stated || (mapping->size > 0 && mapping->address == MAP_FAILED)) throw EInOutError("Cannot read file " + path);
  const char* bytes = static_cast<const char*>(mapping->address);
  const size_t size = mapping->size;
  Header h{};
  if (size < 8 || std::memcmp(bytes, kMagic, 8) != 0)
    throw EInvalidInt("File " + path + ": is not a genotype store (written by save-genotypes)");
  if (size < sizeof h) throw EInvalidInt("File " + path + ": the genotype store is truncated: its header ends early");
  std::memcpy(&h, bytes, sizeof h);
  // Tested before the checksum, because another version may lay its header out differently and
  // would otherwise be called damaged.
  if (h.version != kVersion)
    throw EInvalidInt("File " + path + ": the genotype store is of version " + IntToStr(h.version) +
                      "; this program reads version " + IntToStr(kVersion));
  // The width must also follow from the sample count: at 32 genotypes a word, 100 samples need
  // (100 + 31) / 32 = 4 words.
  if (h.headerBytes != sizeof h || Digest(&h, offsetof(Header, headerSum)) != h.headerSum || h.samples < 0 ||
      h.loci < 0 ||
      h.wordsPerLocus != (static_cast<int64_t>(h.samples) + PackedGenotypes::kPerWord - 1) / PackedGenotypes::kPerWord)
    throw EInvalidInt("File " + path + ": the genotype store is damaged: its header checksum does not match");
  const uint64_t wordBytes = static_cast<uint64_t>(h.wordsPerLocus) * static_cast<uint64_t>(h.loci) * 8;
  // The tables must end before the words begin; only then does the digest of the tables stay in
  // its own region.
  if (sizeof h + h.tablesBytes > h.wordsOffset || h.wordsOffset % kAlignment != 0)
    throw EInvalidInt("File " + path + ": the genotype store is damaged: its header checksum does not match");
  // An exact match, checked before the tables and words are touched, since reading a mapping past
  // the end of its file would kill the process.
  if (size != h.wordsOffset + wordBytes)
    throw EInvalidInt("File " + path + ": the genotype store is " +
                      (size < h.wordsOffset + wordBytes ? "truncated" : "damaged") + ": " +
                      IntToStr(static_cast<int64_t>(size)) + " bytes where its header gives " +
                      IntToStr(static_cast<int64_t>(h.wordsOffset + wordBytes)));
  const char* tables = bytes + sizeof h;
  if (Digest(tables, h.tablesBytes) != h.tablesSum)
    throw EInvalidInt("File " + path + ": the genotype store is damaged: the checksum of its tables does not match");
  const auto* words = reinterpret_cast<const uint64_t*>(bytes + h.wordsOffset);
  // This reads each word once, so opening a store takes time in proportion to its size even though
  // nothing is copied.
  if (Digest(words, wordBytes) != h.wordsSum)
    throw EInvalidInt("File " + path + ": the genotype store is damaged: the checksum of its genotypes does not match");
  PanelSource source;
  source.path = path;
  source.formatName = "genotype store";
  TableReader reader(path, tables, h.tablesBytes);
  for (int32_t i = 0; i < h.samples; ++i) source.ids.push_back(reader.Text());
  std::vector<PanelLocus> loci(static_cast<size_t>(h.loci));
  for (PanelLocus& locus : loci) {
    locus.name = reader.Text();
    locus.chromosome = reader.Text();
    reader.Take(&locus.position, 8);
    // A braced list is evaluated from left to right, so the first text read is allele 1. Arguments
    // of a plain function call would not promise that order.
    locus.alleles = {reader.Text(), reader.Text()};
  }
  // Bytes left over mean that the counts in the header and the tables disagree.
  if (!reader.AtEnd()) reader.Fail();
  CheckUniqueIds(path, source.ids, "its sample table");
  source.rows.assign(source.ids.size(), StringArray());  // no sample columns of its own: the sheet gives them
  // The view's words lie inside the mapping, so the shared pointer goes with them.
  source.store = std::make_unique<GenotypeStore>(std::move(loci),
                                                 PackedGenotypes::View(h.samples, h.loci, words, std::move(mapping)));
  return source;
}

}  // namespace formats

}  // namespace tav
