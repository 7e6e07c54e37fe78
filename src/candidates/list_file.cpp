/*
 * Saves the candidate lists of a range of offspring to a binary file, reads such files back and
 * joins several into one full set. A file is a fixed header followed by a body of raw columns,
 * each covered by its own checksum. The writer builds the body first, because the header records
 * its size, digest and entry count. The reader proves header, size and body digest before it
 * parses a list. A digest of the input data and one of the settings travel in the header, and
 * merging relies on them to refuse parts that were built differently.
 */
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <type_traits>

#include "candidates/candidates.h"
#include "core/digest.h"
#include "core/packed_genotypes.h"
#include "core/text.h"

namespace tav {

namespace {

constexpr char kMagic[8] = {'T', 'A', 'V', 'L', 'I', 'S', 'T', '\0'};
// The reader accepts this number alone, so any change to the header or body layout needs a new
// one.
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHeaderBytes = 80;

// The digest with the vectors and reals the fingerprints take.
struct Digest : WordDigest {
  template <class T>
  void Add(const std::vector<T>& values) {
    // Elements are hashed as raw memory, which is meaningful only for types without pointers or
    // owned storage.
    static_assert(std::is_trivially_copyable_v<T>);
    // Hashing the length first keeps neighbouring vectors apart: {1, 2} then {3} gives other input
    // than {1} then {2, 3}.
    AddWord(values.size());
    if (!values.empty()) AddBytes(values.data(), values.size() * sizeof(T));
  }
  void AddDouble(double v) {
    // The bit pattern is hashed, so no rounding enters, but values that compare equal can still
    // differ here, such as 0.0 and -0.0.
    uint64_t w;
    std::memcpy(&w, &v, 8);
    AddWord(w);
  }
};

// Packed and row genotypes feed different words, so parts built from the two forms of the same
// data do not count as matching. Row 0 is left out because records start at 1.
void AddGenotypes(Digest& d, const dna_type& recoded) {
  d.AddWord(static_cast<uint64_t>(recoded.individuals));
  d.AddWord(static_cast<uint64_t>(recoded.loci));
  if (recoded.IsPacked()) {
    const PackedGenotypes& p = *recoded.packed;
    d.AddWord(0x7061636b);  // packed words
    for (int l = 1; l <= p.Loci(); ++l) d.AddBytes(p.LocusWords(l), static_cast<size_t>(p.WordsPerLocus()) * 8);
    return;
  }
  for (int i = 1; i <= recoded.individuals; ++i) d.Add(recoded.genotypes[static_cast<size_t>(i)]);
}

// ---- the file's header and body -----------------------------------------------

struct Header {
  char magic[8];
  uint32_t version;
  uint32_t headerBytes;
  int32_t n, first, last;
  uint32_t reserved;
  uint64_t dataPrint, settingsPrint;
  uint64_t entries;  // over the lists of the range, entry 0 of each not counted
  uint64_t bodyBytes;
  uint64_t bodySum;
  uint64_t headerSum;  // over the bytes before it
};
// The fields add up to 8 + 2*4 + 4*4 + 6*8 = 80 bytes, so this also proves there is no padding
// whose content could upset the checksum. The struct goes to disk as it lies in memory, in the
// machine's own byte order.
static_assert(sizeof(Header) == kHeaderBytes);

uint64_t HeaderSum(const Header& h) {
  Digest d;
  // Stops at byte 72, just before headerSum, so the stored sum is not part of its own input.
  d.AddBytes(&h, offsetof(Header, headerSum));
  return d.h;
}

template <class T>
void PutColumn(std::string& out, const std::vector<T>& column) {
  out.append(reinterpret_cast<const char*>(column.data()), column.size() * sizeof(T));
}

// Each list: its entry count m (entries 1..m), spareReal, then the ten
// columns of m + 1 elements each (element 0 included) in declaration order.
std::string Body(const ListPart& part, uint64_t& entries) {
  std::string out;
  entries = 0;
  for (int i = part.first; i <= part.last; ++i) {
    const LikList& list = part.lists[static_cast<size_t>(i)];
    // Element 0 of a column is not an entry: columns of 4 elements give m = 3.
    const uint64_t m = list.pairs.empty() ? 0 : list.pairs.size() - 1;
    entries += m;
    out.append(reinterpret_cast<const char*>(&m), 8);
    out.append(reinterpret_cast<const char*>(&list.spareReal), 8);
    if (list.pairs.empty()) continue;
    list.ForEachColumn([&out](const auto& column) { PutColumn(out, column); });
  }
  return out;
}

// A bounds-checked cursor over the body. It keeps a reference to the path and bare pointers into
// the bytes, so both must outlive it.
class BodyReader {
 public:
  BodyReader(const std::string& path, const char* data, size_t size) : path_(path), p_(data), end_(data + size) {}
  void Take(void* to, size_t bytes) {
    // Compares with the bytes left instead of advancing first, so no pointer is formed beyond the
    // end of the buffer.
    if (static_cast<size_t>(end_ - p_) < bytes) Fail("its lists end early");
    std::memcpy(to, p_, bytes);
    p_ += bytes;
  }
  template <class T>
  void Column(std::vector<T>& column, uint64_t elements) {
    // Memory is allocated before Take checks the length, so the caller must have bounded the
    // element count.
    column.resize(elements);
    Take(column.data(), elements * sizeof(T));
  }
  bool AtEnd() const { return p_ == end_; }
  [[noreturn]] void Fail(const std::string& why) const {
    throw EInOutError("List file " + path_ + " is damaged: " + why);
  }

 private:
  const std::string& path_;
  const char* p_;
  const char* end_;
};

std::string Range(int first, int last) { return IntToStr(first) + ".." + IntToStr(last); }

}  // namespace

// Thread count, entry limit, panel screening and the offspring range stay out of the digests.
// Parts for 1..50 and 51..100 of the same job therefore carry equal fingerprints and can be
// merged.
ListFingerprint FingerprintListInputs(const dna_type& recoded, const DemographicObj& demographic, bool useSex,
                                      const frequency_list& freq, const CandidateOptions& options) {
  ListFingerprint print;
  Digest data;
  AddGenotypes(data, recoded);
  data.AddWord(freq.size());
  for (const frequency_type& locus : freq) data.Add(locus);
  data.Add(demographic.ages);
  data.Add(demographic.sexes);
  print.data = data.h;
  Digest settings;
  settings.AddDouble(demographic.ageDifferenceMin);
  settings.AddDouble(demographic.ageDifferenceMax);
  settings.AddWord(useSex);
  settings.AddWord(static_cast<uint64_t>(options.errors.maxDropout));
  settings.AddWord(static_cast<uint64_t>(options.errors.maxMiscall));
  settings.AddWord(static_cast<uint64_t>(options.errors.maxCombined));
  settings.AddDouble(options.errors.dropoutRate);
  settings.AddDouble(options.errors.miscallRate);
  settings.AddWord(options.useMissingAlleleCode);
  if (options.marginalMissingParents) settings.AddWord(0x6d617267);  // only when on: designed digests stay
  if (options.excludeRelatives) settings.AddWord(0x72656c61);        // likewise
  print.settings = settings.h;
  return print;
}

void WriteListFile(const std::string& path, const ListPart& part) {
  Header h{};
  std::memcpy(h.magic, kMagic, 8);
  h.version = kVersion;
  h.headerBytes = kHeaderBytes;
  h.n = part.n;
  h.first = part.first;
  h.last = part.last;
  h.dataPrint = part.fingerprint.data;
  h.settingsPrint = part.fingerprint.settings;
  // Body also fills h.entries, so it must run before HeaderSum, which has to come after every
  // other header field is set.
  const std::string body = Body(part, h.entries);
  h.bodyBytes = body.size();
  Digest sum;
  sum.AddBytes(body.data(), body.size());
  h.bodySum = sum.h;
  h.headerSum = HeaderSum(h);
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    // Closing flushes the buffer, so the test below also catches a write that fails only at that
    // point, such as on a full disk.
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      throw EInOutError("Could not write list file " + path);
    }
  }
  // The final name is taken only once the file is complete, so an interrupted write leaves at most
  // the temporary file.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw EInOutError("Could not write list file " + path);
  }
}

ListPart ReadListFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError("Cannot open list file " + path);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Header h{};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 8) != 0)
    throw EInOutError("File " + path + " is not a list file (written by build-lists)");
  if (bytes.size() < sizeof h) throw EInOutError("List file " + path + " is truncated: its header ends early");
  std::memcpy(&h, bytes.data(), sizeof h);
  // Tested before the checksum, so that a file of another version is reported as such and not as
  // damaged.
  if (h.version != kVersion)
    throw EInOutError("List file " + path + " is of version " + IntToStr(h.version) + "; this program reads version " +
                      IntToStr(kVersion));
  if (h.headerBytes != kHeaderBytes || HeaderSum(h) != h.headerSum)
    throw EInOutError("List file " + path + " is damaged: its header checksum does not match");
  // The header length was checked above, so the subtraction cannot wrap, whereas adding bodyBytes
  // to the header size could for a huge value.
  if (bytes.size() - sizeof h < h.bodyBytes)
    throw EInOutError("List file " + path + " is truncated: " + IntToStr(static_cast<int64_t>(bytes.size())) +
                      " bytes of " + IntToStr(static_cast<int64_t>(sizeof h + h.bodyBytes)));
  if (bytes.size() - sizeof h > h.bodyBytes)
    throw EInOutError("List file " + path + " is damaged: bytes follow its lists");
  Digest sum;
  sum.AddBytes(bytes.data() + sizeof h, h.bodyBytes);
  if (sum.h != h.bodySum) throw EInOutError("List file " + path + " is damaged: its checksum does not match");
  // The range indexes part.lists, which has n + 1 elements, so it must lie within 1..n before the
  // loop below.
  if (h.n < 1 || h.first < 1 || h.last > h.n || h.first > h.last)
    throw EInOutError("List file " + path + " is damaged: the range " + Range(h.first, h.last) + " of " +
                      IntToStr(h.n));
  ListPart part;
  part.fingerprint = {h.dataPrint, h.settingsPrint};
  part.n = h.n;
  part.first = h.first;
  part.last = h.last;
  part.lists.assign(static_cast<size_t>(h.n) + 1, LikList());
  BodyReader reader(path, bytes.data() + sizeof h, h.bodyBytes);
  uint64_t entries = 0;
  for (int i = h.first; i <= h.last; ++i) {
    LikList& list = part.lists[static_cast<size_t>(i)];
    uint64_t m = 0;
    reader.Take(&m, 8);
    reader.Take(&list.spareReal, 8);
    if (m == 0) continue;
    // Each entry takes at least one byte per column, so a count above the body size cannot be
    // real. The bound also keeps m + 1 from wrapping to 0 and limits what Column allocates.
    if (m > h.bodyBytes) reader.Fail("a list of " + IntToStr(static_cast<int64_t>(m)) + " entries");
    list.ForEachColumn([&](auto& column) { reader.Column(column, m + 1); });
    entries += m;
  }
  // The lists must use up the body exactly and add up to the header's total.
  if (!reader.AtEnd() || entries != h.entries) reader.Fail("its entry count does not match");
  return part;
}

// Reads and checks every file before moving any list, so all parts are in memory at once. The
// first file sets the n and fingerprint that the others must match.
ListPart MergeListFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) throw EInOutError("No list file to merge");
  std::vector<ListPart> parts;
  std::vector<std::string> owner;  // per offspring: the file holding its list
  for (const std::string& path : paths) {
    ListPart part = ReadListFile(path);
    if (!parts.empty()) {
      const ListPart& first = parts.front();
      // Equal n also keeps the later indexing of owner within bounds, as its size comes from the
      // first file.
      if (part.n != first.n)
        throw EInOutError("List file " + path + " holds lists of " + IntToStr(part.n) + " individuals; " + paths[0] +
                          " of " + IntToStr(first.n));
      if (part.fingerprint.data != first.fingerprint.data)
        throw EInOutError("List file " + path + " was built from other data than " + paths[0]);
      if (part.fingerprint.settings != first.fingerprint.settings)
        throw EInOutError("List file " + path + " was built with other settings than " + paths[0]);
    } else {
      owner.assign(static_cast<size_t>(part.n) + 1, std::string());
    }
    for (int i = part.first; i <= part.last; ++i) {
      std::string& holder = owner[static_cast<size_t>(i)];
      // A file named twice is caught here too, at the first offspring of its range.
      if (!holder.empty())
        throw EInOutError("List files " + holder + " and " + path + " both hold offspring " + IntToStr(i) +
                          " (ranges overlap)");
      holder = path;
    }
    parts.push_back(std::move(part));
  }
  for (size_t i = 1; i < owner.size(); ++i) {
    if (!owner[i].empty()) continue;
    // Extends the gap to its last offspring so that one message names it whole: with 1..3 and
    // 8..10 of 10 present, i = 4 and j reaches 7, giving "4..7 of 10".
    size_t j = i;
    while (j + 1 < owner.size() && owner[j + 1].empty()) ++j;
    throw EInOutError("The list files hold no lists for offspring " + Range(static_cast<int>(i), static_cast<int>(j)) +
                      " of " + IntToStr(parts.front().n));
  }
  ListPart merged;
  merged.fingerprint = parts.front().fingerprint;
  merged.n = parts.front().n;
  merged.first = 1;
  merged.last = merged.n;
  merged.lists.assign(static_cast<size_t>(merged.n) + 1, LikList());
  // Coverage was proved above, so each offspring is assigned once and no list overwrites another.
  // Moving avoids copying the columns.
  for (ListPart& part : parts)
    for (int i = part.first; i <= part.last; ++i)
      merged.lists[static_cast<size_t>(i)] = std::move(part.lists[static_cast<size_t>(i)]);
  return merged;
}

}  // namespace tav
