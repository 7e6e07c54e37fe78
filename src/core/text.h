// Text rules: trimming, the number conversions with their messages, the text
// tests, the general real format and the line rules of every text file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// Removes leading and trailing blanks and control characters (codes 0..32).
std::string Trim(std::string_view s);
// The text with control characters (codes 0..31 and 127) written as \t, \n,
// \r or \xHH, so a message never carries them raw; other bytes unchanged.
std::string EscapeControlCharacters(std::string_view s);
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

// Trimmed, non-empty, decimal digits only (no sign).
bool IsIntegerText(std::string_view s);
// IsIntegerText and a value other than 0; throws EConvertError beyond 32 bits.
bool IsPositiveIntegerText(std::string_view s);
// Trimmed, non-empty, digits and at most one full stop.
bool IsRealText(std::string_view s);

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

// One CSV field as RFC 4180 asks: quoted (quotes doubled) when it holds a
// comma, a quote, CR or LF, or starts or ends with a blank; else as it is.
// A text a spreadsheet would evaluate (starting with = + - @, tab or CR, and
// not a number such as "-3" or "+0.5") gets a leading apostrophe first.
std::string CsvField(std::string_view text);
// The text CsvField wrote, apostrophe of a neutralised cell removed; any
// other cell as it is.
std::string CsvCellText(std::string_view cell);
// Fields joined by commas, each by CsvField.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace tav
