#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "core/files.h"
#include "core/text.h"
#include "core/text_reader.h"
#include "core/threads.h"
#include "job/job.h"

namespace tav {

namespace {

// The distinct parent pairs of one individual, in order of first occurrence.
struct PairCounts {
  PairArray pairs{IntPair{}};
  IntegerArray counts{0};
  void Add(int32_t a, int32_t b, int32_t times = 1) {
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    for (int k = 1; k <= Count(pairs); ++k) {
      if (pairs[k].first == lo && pairs[k].second == hi) {
        counts[k] += times;
        return;
      }
    }
    Append(pairs, IntPair{lo, hi});
    Append(counts, times);
  }
};

int32_t ReadInteger(TextLineReader& reader, std::string& line, const std::string& path) {
  if (!reader.ReadLine(line)) throw EInvalidInt("The file " + path + " ends before all samples were read");
  return StrToInt(line);
}

// The counts of the pairs of every individual; opened is set once the file is open.
std::vector<PairCounts> CountAssignments(const std::string& path, int N, int S, bool& opened, ProgressMeter* meter) {
  TextLineReader reader(path);
  // Reached only when the constructor did not throw, so the caller can tell a failed open from a
  // failed read.
  opened = true;
  std::vector<PairCounts> counts(static_cast<size_t>(N > 0 ? N : 0) + 1);
  std::string line;
  for (int s = 1; s <= S; ++s) {
    for (int k = 1; k <= N; ++k) {
      const int32_t a = ReadInteger(reader, line, path);
      const int32_t b = ReadInteger(reader, line, path);
      counts[static_cast<size_t>(k)].Add(a, b);
    }
    // S is at least 1 inside this loop, so the fraction is defined and ends at 1.
    if (meter) meter->Update(static_cast<double>(s) / S);
  }
  reader.Close();
  return counts;
}

// ---- the same counts on several threads --------------------------------------
//
// The file as the statistics writer makes it: every line an integer (a minus
// sign and 1 to 10 digits within the int range) ended by CR LF. Such lines
// read as the line reader and StrToInt read them, so samples can be counted
// apart, each range of samples on its own thread, and the counts joined in
// sample order (a pair first met in an earlier range stays first). Anything
// else in the lines the summary reads (another line end, a blank, code 26, a
// short file) and the file is read line by line as before, which gives the
// same counts or the same error.

// The file's bytes, mapped read-only; empty when that fails.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<const char*>(p);
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const char* data_ = nullptr;
  size_t size_ = 0;
};

// One line at at (before end) as the writer makes it: its integer into v and
// at past the line. False for any other line.
inline bool WrittenInteger(const char*& at, const char* end, int32_t& v) {
  const char* p = at;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  long long x = 0;
  const char* digits = p;
  while (p < end && *p >= '0' && *p <= '9' && p - digits < 11) x = x * 10 + (*p++ - '0');
  const long long digitCount = p - digits;
  if (digitCount == 0 || digitCount > 10 || end - p < 2 || p[0] != '\r' || p[1] != '\n') return false;
  if (negative) x = -x;
  if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) return false;
  v = static_cast<int32_t>(x);
  at = p + 2;
  return true;
}

// The byte offsets where lines first, first + step, ... begin (count of
// them), found by counting LFs in pieces on `threads` threads; false when the
// file holds fewer lines.
bool LineStarts(const char* data, size_t size, int64_t step, int count, int threads, std::vector<size_t>& starts) {
  const int64_t pieces = std::max<int64_t>(
      1, std::min<int64_t>(static_cast<int64_t>(threads) * 8, static_cast<int64_t>(size / 65536) + 1));
  std::vector<int64_t> lfs(static_cast<size_t>(pieces), 0);
  const auto pieceBegin = [&](int64_t p) { return p == pieces ? size : size / static_cast<size_t>(pieces) * p; };
  ParallelChunks(pieces, threads, [&](int64_t begin, int64_t end) {
    for (int64_t p = begin; p < end; ++p)
      lfs[static_cast<size_t>(p)] = std::count(data + pieceBegin(p), data + pieceBegin(p + 1), '\n');
  });
  starts.assign(static_cast<size_t>(count), 0);
  int64_t linesBefore = 0;  // LFs before the current piece
  int64_t piece = 0;
  for (int k = 0; k < count; ++k) {
    const int64_t line = step * k;  // the line starts after `line` LFs
    if (line == 0) continue;
    while (piece < pieces && linesBefore + lfs[static_cast<size_t>(piece)] < line)
      linesBefore += lfs[static_cast<size_t>(piece++)];
    if (piece == pieces) return false;
    const char* p = data + pieceBegin(piece);
    for (int64_t seen = linesBefore; seen < line; ++seen)
      p = static_cast<const char*>(std::memchr(p, '\n', data + size - p)) + 1;
    starts[static_cast<size_t>(k)] = static_cast<size_t>(p - data);
  }
  return true;
}

// The counts of the written file on `threads` threads; false when the file
// is not as the writer makes it (then nothing is known of it).
bool CountWrittenAssignments(const std::string& path, int N, int S, int threads, std::vector<PairCounts>& counts,
                             ProgressMeter* meter) {
  if (threads <= 1 || N <= 0 || S <= 1) return false;
  const MappedFile file(path);
  if (!file.data()) return false;
  // Each range holds counts for every individual: a few ranges keep that
  // memory a small multiple of the single reading's.
  constexpr int kMostRanges = 8;
  const int perRange = (S + std::min(threads, kMostRanges) - 1) / std::min(threads, kMostRanges);
  const int ranges = (S + perRange - 1) / perRange;
  std::vector<size_t> starts;
  if (!LineStarts(file.data(), file.size(), 2 * static_cast<int64_t>(N) * perRange, ranges, threads, starts))
    return false;
  std::vector<std::vector<PairCounts>> partial(static_cast<size_t>(ranges));
  std::atomic<bool> written{true};
  ParallelChunks(ranges, threads, [&](int64_t begin, int64_t end) {
    for (int64_t r = begin; r < end && written; ++r) {
      std::vector<PairCounts>& mine = partial[static_cast<size_t>(r)];
      mine.resize(static_cast<size_t>(N) + 1);
      const char* at = file.data() + starts[static_cast<size_t>(r)];
      const char* stop = file.data() + file.size();
      const int first = static_cast<int>(r) * perRange, last = std::min(S, first + perRange);
      for (int s = first; s < last && written; ++s) {
        for (int k = 1; k <= N; ++k) {
          int32_t a = 0, b = 0;
          if (!WrittenInteger(at, stop, a) || !WrittenInteger(at, stop, b)) {
            written = false;
            break;
          }
          mine[static_cast<size_t>(k)].Add(a, b);
        }
      }
    }
  });
  if (!written) return false;
  counts = std::move(partial[0]);
  for (size_t r = 1; r < partial.size(); ++r)
    for (size_t k = 1; k < counts.size(); ++k) {
      const PairCounts& more = partial[r][k];
      for (int j = 1; j <= Count(more.pairs); ++j)
        counts[k].Add(more.pairs[static_cast<size_t>(j)].first, more.pairs[static_cast<size_t>(j)].second,
                      more.counts[static_cast<size_t>(j)]);
    }
  if (meter) meter->Update(1.0);
  return true;
}

void AppendSummary(const std::vector<PairCounts>& counts, int S, Memo& memo) {
  memo.Append("");
  memo.Append("Marginal probabilities of parent assignment:");
  memo.Append("");
  const std::string total = IntToStr(S);
  for (size_t j = 1; j < counts.size(); ++j) {
    memo.Append("Offspring " + IntToStr(static_cast<long long>(j)) + " - ");
    const PairCounts& c = counts[j];
    // The count is shown over the number of samples without reduction, such as 5/10.
    for (int k = 1; k <= Count(c.pairs); ++k)
      memo.Append("   " + IntToStr(c.pairs[k].first) + " - " + IntToStr(c.pairs[k].second) + " Freq " +
                  IntToStr(c.counts[k]) + "/" + total);
  }
  memo.Append("");
}

}  // namespace

void WriteParentAssignmentSummary(const std::string& jobName, int N, int S, Memo& memo,
                                  const std::function<void()>& refreshCurrentDirectory, ProgressMeter* meter,
                                  int threads) {
  RefreshOnceOpened(refreshCurrentDirectory, [&](bool& opened) {
    const std::string path = jobName + "_COM" + ".txt";
    std::vector<PairCounts> counts;
    if (CountWrittenAssignments(path, N, S, threads, counts, meter)) opened = true;
    else counts = CountAssignments(path, N, S, opened, meter);
    AppendSummary(counts, S, memo);
  });
}

}  // namespace tav
