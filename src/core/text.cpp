/*
 * Parses and formats numbers, splits text into lines and writes CSV fields. The Try functions do
 * the parsing and leave out untouched on failure; StrToInt and StrToFloat turn a false into an
 * EConvertError. SplitTextLines picks the line terminator once and then calls NextTextLine until
 * nothing is left. CsvLine passes each field to CsvField, which adds the apostrophe before it
 * decides on quotes, and CsvCellText takes off just that apostrophe.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/errors.h"
#include "core/text.h"

namespace tav {

namespace {

// Taking an unsigned char keeps bytes from 128 up, such as those of UTF-8 text, from comparing as
// negative and being trimmed.
bool IsTrimmed(unsigned char c) { return c <= 32; }

std::string IntegerMessage(std::string_view s) { return "'" + std::string(s) + "' is not a valid integer value"; }
std::string FloatMessage(std::string_view s) { return "'" + std::string(s) + "' is not a valid floating point value"; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsTrimmed(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsTrimmed(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool TryStrToInt(std::string_view s, int32_t& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Rejects empty text, blanks alone and a lone sign; a trailing blank fails at the digit test
  // below.
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    // One past the int32 maximum is let through here so that -2147483648 parses; the check after
    // the sign rejects it when positive. Testing at each digit also keeps v far from overflow on
    // long input.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(std::string_view s) {
  int32_t v = 0;
  if (!TryStrToInt(s, v)) throw EConvertError(IntegerMessage(s));
  return v;
}

bool TryStrToFloat(std::string_view s, double& out) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  std::string_view t = s.substr(b, e - b);
  // Grammar: [sign] digits [. digits] [(E|e) [sign] digits], one mantissa digit at least.
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t mantissaDigits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++mantissaDigits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  // The grammar must match the whole text before strtod sees it, since strtod alone would also
  // take "inf", "nan" and hexadecimal such as "0x1A".
  if (i != t.size()) return false;
  std::string text(t);
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // Overflow such as "1e999" comes back infinite and is refused.
  if (end != text.c_str() + text.size() || std::isinf(v)) return false;
  out = v;
  return true;
}

double StrToFloat(std::string_view s) {
  double v = 0;
  if (!TryStrToFloat(s, v)) throw EConvertError(FloatMessage(s));
  return v;
}

std::string FloatToStr(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  // Negative zero also compares equal to 0, so it loses its sign.
  if (v == 0) return "0";
  // 15 significant digits, rounded once (to nearest, ties to even, as the C
  // library's "%.14E" rounds); the notation is chosen on the rounded value.
  // Formed without the locale: "d.ddddddddddddddde[+-]XX".
  char buf[32];
  const char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14).ptr;
  const char* ePos = std::find(static_cast<const char*>(buf), end, 'e');
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a plus is stepped over.
  std::from_chars(ePos + (ePos[1] == '+' ? 2 : 1), end, exponent);
  const bool negative = buf[0] == '-';
  char digits[16];
  size_t count = 0;
  for (const char* c = buf + (negative ? 1 : 0); c < ePos; ++c)
    if (IsDigit(*c)) digits[count++] = *c;
  while (count > 1 && digits[count - 1] == '0') --count;
  const std::string_view d(digits, count);
  std::string out = negative ? "-" : "";
  // 999999999999999.9 has already been rounded to 1.00000000000000e+15 here, so it is written
  // 1E15.
  if (exponent < -4 || exponent >= 15) {
    out += d[0];
    if (count > 1) out.append(".").append(d.substr(1));
    out += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    // 0.00012 has digits 12 and exponent -4, so three zeros go in after the point.
    out.append("0.").append(static_cast<size_t>(-exponent - 1), '0').append(d);
  } else {
    // 1234.5 has digits 12345 and exponent 3, so four go before the point; 1200 has just 12 and
    // gets two zeros appended.
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (count <= intDigits) out.append(d).append(intDigits - count, '0');
    else out.append(d.substr(0, intDigits)).append(".").append(d.substr(intDigits));
  }
  return out;
}

std::string IntToStr(long long v) { return std::to_string(v); }

LineStep NextTextLine(std::string_view text, size_t& pos, char terminator, bool complete, std::string_view& line) {
  // pos moves only when a Line is returned, so after NeedMore the caller can retry from the same
  // pos with more text. Complete text that ends in a terminator gives End here, not an extra empty
  // line.
  if (pos >= text.size()) return complete ? LineStep::End : LineStep::NeedMore;
  const size_t stop = text.find(terminator, pos);
  if (stop == std::string_view::npos) {
    if (!complete) return LineStep::NeedMore;
    line = text.substr(pos);
    pos = text.size();
    return LineStep::Line;
  }
  // A CR at the end of what was read may be followed by an LF not read yet.
  if (terminator == '\r' && stop + 1 == text.size() && !complete) return LineStep::NeedMore;
  line = text.substr(pos, stop - pos);
  pos = stop + 1;
  if (terminator == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  return LineStep::Line;
}

std::string EscapeControlCharacters(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u != 127) {
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::vector<std::string> SplitTextLines(std::string_view content, size_t maxLines) {
  content = content.substr(0, content.find('\x1a'));
  // Chosen after the cut at code 26, so a CR beyond it has no say. Once a CR is found, a lone LF
  // is ordinary text: "a\nb\rc" gives two lines, the first holding the LF.
  const char terminator = content.find('\r') == std::string_view::npos ? '\n' : '\r';
  std::vector<std::string> lines;
  size_t pos = 0;
  std::string_view line;
  while (NextTextLine(content, pos, terminator, true, line) == LineStep::Line) {
    // Tested before adding, so exactly maxLines lines pass and the next one throws.
    if (lines.size() == maxLines)
      throw ELimitExceeded("it has more than " + IntToStr(static_cast<long long>(maxLines)) +
                           " lines, the most this program reads from one file");
    lines.emplace_back(line);
  }
  return lines;
}

namespace {

// A cell a spreadsheet reads as a formula: = + - @ first (but a number, whose
// sign is harmless), or a tab or CR first.
bool EvaluatedBySpreadsheet(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r': return true;
    case '+':
    case '-': {
      // "-3" parses as a number and is left alone; "-3+A1" does not and counts as a formula, as
      // does a lone sign.
      double value = 0;
      return text.size() < 2 || !(std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.') ||
             !TryStrToFloat(text, value);
    }
    default: return false;
  }
}

// Apostrophes already in front count as part of the text: "'=x" is written
// "''=x" so that reading back removes exactly the one added.
bool NeedsApostrophe(std::string_view text) {
  const size_t k = text.find_first_not_of('\'');
  return k != std::string_view::npos && EvaluatedBySpreadsheet(text.substr(k));
}

std::string Neutralised(std::string_view text) {
  return NeedsApostrophe(text) ? "'" + std::string(text) : std::string(text);
}

}  // namespace

std::string CsvCellText(std::string_view cell) {
  // The same test as in writing decides: "'=x" loses its apostrophe, while "'abc" and "'-3" keep
  // theirs.
  if (!cell.empty() && cell.front() == '\'' && NeedsApostrophe(cell.substr(1))) return std::string(cell.substr(1));
  return std::string(cell);
}

std::string CsvField(std::string_view raw) {
  // The apostrophe is added before quoting so that it ends up inside the quotes: =A,B is written
  // "'=A,B".
  const std::string safe = Neutralised(raw);
  const std::string_view text = safe;
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k) line += ',';
    line += CsvField(fields[k]);
  }
  return line;
}

}  // namespace tav
