// Shared arrays and records, the uniform generator, the text rules and the
// exception classes used by every computation.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// ---- one-based arrays -------------------------------------------------------
// An array of n items has length n + 1 and uses indices 1..n; element 0 is
// allocated, zero and ignored unless a record gives it a role.
using RealArray = std::vector<double>;
using IntegerArray = std::vector<int32_t>;
using BooleanArray = std::vector<uint8_t>;  // one byte per flag, no bit packing
using StringArray = std::vector<std::string>;
using IntegerMatrix = std::vector<IntegerArray>;
using RealMatrix = std::vector<RealArray>;
using IntegerArrayList = std::vector<IntegerArray>;

struct IntPair {
  int32_t first = 0;
  int32_t second = 0;
};
using PairArray = std::vector<IntPair>;

// The count of a one-based array: its last index.
template <class A>
inline int Count(const A& a) { return a.empty() ? 0 : static_cast<int>(a.size()) - 1; }

// A fresh one-based array of n items, all zero.
template <class A>
inline A NewArray(int n) { return A(static_cast<size_t>(n < 0 ? 0 : n) + 1); }

// Appends one item and returns its index.
template <class A, class T>
inline int Append(A& a, const T& item) {
  if (a.empty()) a.resize(1);
  a.push_back(item);
  return Count(a);
}

// ---- shared records ---------------------------------------------------------
struct ParentPair {
  int32_t parent1 = 0;  // record number, 0 = unknown
  int32_t parent2 = 0;
  friend bool operator==(const ParentPair&, const ParentPair&) = default;
};
using PedigreeType = std::vector<ParentPair>;        // one pair per individual 1..n
using PedigreeTypeList = std::vector<PedigreeType>;
using InversePedigreeType = std::vector<IntegerArray>;  // offspring of each individual

using dna_table = std::vector<IntegerArray>;  // n + 1 rows of 2L + 1 integers
struct dna_type {
  int32_t individuals = 0;
  int32_t loci = 0;
  dna_table genotypes;
};

struct DemographicObj {
  bool hasAges = false;
  bool hasSexes = false;
  bool hasIds = false;
  IntegerArray ages;   // negative = unknown
  IntegerArray sexes;  // 2 male, 1 female, 0 unknown
  IntegerArray ids;
  bool auxFlag = false;
  int32_t auxCode = 0;
  double ageDifferenceMin = 0;
  double ageDifferenceMax = 0;
  int32_t missingAlleleCode = -1;
};

using frequency_type = RealArray;                      // one value per allele index
using frequency_list = std::vector<frequency_type>;    // per locus (or per individual)
using frequency_list_list = std::vector<frequency_list>;  // per locus: transmission table

// The candidate parent list of one individual: parallel columns 1..m.
struct LikList {
  std::vector<ParentPair> pairs;
  RealArray logLik;
  RealArray adjustedLogLik;
  RealArray logChoices;
  RealArray codeLength;
  BooleanArray enabled;
  double spareReal = 0;
  IntegerArray missingOffspringLoci;
  IntegerArray missingParentLoci;
  IntegerArray dropouts;
  IntegerArray miscalls;
};
using LikListList = std::vector<LikList>;

// Declared for the job; no operation fills or reads it.
struct MCMCSummaryType {
  RealArray a1, a2, a3, a4, a5, a6;
  int32_t samples = 0;
};

// ---- the uniform generator --------------------------------------------------
// 32-bit linear congruential generator; the one random source of the program.
struct UniformGenerator {
  uint32_t seed = 0;
  double Draw() {
    seed = seed * 134775813u + 1u;
    return static_cast<double>(seed) / 4294967296.0;
  }
};

// ---- exceptions -------------------------------------------------------------
// A failed check of typed options or table contents.
class EInvalidInt : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A text that does not convert to a number.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A file that cannot be opened, read, written or closed; names the file.
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A reading limit passed by the content of a file (too many lines or cells);
// what() names the limit, the command that read the file adds its name.
class ELimitExceeded : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

// ---- reading limits ---------------------------------------------------------
// Past these a read stops with a message naming the file and the limit, long
// before memory runs short: an endless input (/dev/zero, a pipe) or a file far
// larger than any table of this program ends as a failure of its command.
inline constexpr size_t kMaxTextFileBytes = size_t{256} << 20;  // a table read whole
inline constexpr size_t kMaxScriptBytes = size_t{16} << 20;     // a batch script
inline constexpr size_t kMaxTextFileLines = size_t{8} << 20;    // lines of a file read whole
inline constexpr size_t kMaxLineBytes = size_t{16} << 20;       // one line of a streamed file
inline constexpr long long kMaxReadCells = 32'000'000;          // cells of a table read from a file

// ---- text rules -------------------------------------------------------------
// The text with control characters (codes 0..31 and 127) written as \t, \n,
// \r or \xHH, so a message never carries them raw; other bytes unchanged.
std::string EscapeControlCharacters(std::string_view s);
// Removes leading and trailing blanks and control characters (codes 0..32).
std::string Trim(std::string_view s);
// Integer conversion: leading blanks, optional sign, digits, 32-bit range.
// Throws EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view s);
// Real conversion: blanks skipped on both sides, full stop as decimal mark,
// optional exponent. Throws EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view s);
// The same conversions without throwing.
bool TryStrToInt(std::string_view s, int32_t& out);
bool TryStrToFloat(std::string_view s, double& out);
// General real format: 15 significant digits, no trailing zeros, fixed from
// 0.0001 upwards, scientific ("E" and exponent) below and from 1E15.
std::string FloatToStr(double v);
std::string IntToStr(long long v);

// Splits file content into lines. A line ends at CR, an LF right after it
// belongs to the same line end; code 26 ends the content. Content without any
// CR has its lines end at each LF instead. A trailing partial line counts.
// Past maxLines lines it throws ELimitExceeded naming the limit.
std::vector<std::string> SplitTextLines(std::string_view content, size_t maxLines = SIZE_MAX);

// The one place of the line rules, for whole content and for streamed reads:
// the line that starts at pos of text (code 26 already cut off). Line: line is
// set and pos moved past its line end. NeedMore: the line may go on in text
// not read yet (only when complete is false). End: nothing is left.
enum class LineStep { Line, NeedMore, End };
LineStep NextTextLine(std::string_view text, size_t& pos, char terminator, bool complete, std::string_view& line);

// ---- files ------------------------------------------------------------------
// Whole file content, binary. Throws EInOutError naming the file and reason,
// also when the file holds more than limit bytes (the limit is named) or its
// content cannot be held in memory. onOpened, when given, runs once the file
// is open and before it is read.
std::string ReadWholeFile(const std::string& path, const std::function<void()>& onOpened = {},
                          size_t limit = kMaxTextFileBytes);
// The same for an open stream (standard input), NAME naming it in messages.
std::string ReadWholeStream(std::FILE* stream, const std::string& name, size_t limit);
// SplitTextLines of the content of file PATH; EInOutError naming PATH past
// kMaxTextFileLines lines.
std::vector<std::string> FileLines(std::string_view content, const std::string& path);
// FileLines of ReadWholeFile(path, {}, limit).
std::vector<std::string> ReadTextFileLines(const std::string& path, size_t limit = kMaxTextFileBytes);
// "Cannot read file "P": " + the limit's text, for an ELimitExceeded of file P.
[[noreturn]] void ThrowLimitError(const std::string& path, const ELimitExceeded& e);
// Absolute form of a path (no symlink resolution), as shown to the user.
std::string FullPath(const std::string& path);
// The process's current directory.
std::string CurrentDirectory();
// PATH with ".EXT" added when its file name has no extension.
std::string WithDefaultExtension(const std::string& path, const std::string& ext);

// Buffered text file writer: lines end with CR LF. Every failure throws
// EInOutError naming the file; the destructor closes without throwing.
class TextFileWriter {
 public:
  enum class Mode { Truncate, Append };
  TextFileWriter(const std::string& path, Mode mode);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  void Close();

 private:
  void FlushBuffer();
  std::string path_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

// "Cannot open file "P": reason" style messages, in one place.
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path, int err);

}  // namespace tav

namespace tav {

// A job that ended through its catch-all: what() is the job's own message (the
// text of the "Error" box), cause the failure's own text, empty when it had none.
class JobError : public std::runtime_error {
 public:
  JobError(const std::string& message, std::string cause)
      : std::runtime_error(message), cause_(std::move(cause)) {}
  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

// The memo: an append-only list of lines, one empty line at start. The listener,
// when set, sees every appended line (the batch runner prints them).
class Memo {
 public:
  void Append(std::string line);
  const StringArray& Lines() const { return lines_; }
  void SetListener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }

 private:
  StringArray lines_{std::string()};
  std::function<void(const std::string&)> listener_;
};

// Progress of a long command: the "Completion" text, then a chance for the
// front end to process pending events. Kept free of any toolkit.
using ProgressCallback = std::function<void(const std::string& completion)>;

}  // namespace tav
