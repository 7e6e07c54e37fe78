/*
 * Pins exact results of the core helpers for one-based lists, random draws, number and text
 * conversion, line splitting and CSV cells. Most tests walk a table of literal inputs and
 * outcomes, and their loops stream the input into the failure message so that a broken row can be
 * found. The number parsers are checked in two forms, one that reports failure through its return
 * value and one that throws with a fixed message. The tests share no state, so a row can be added
 * to one table without touching the others.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/arrays.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/generator.h"
#include "core/text.h"

namespace tav {
namespace {

// Lists are one-based: slot 0 exists even when the list is empty, so Count is the size less one.
// Append returns the index of the new element, here 1.
TEST(Arrays, EmptyListHasLengthOneAndCountZero) {
  IntegerArray a = NewArray<IntegerArray>(0);
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(Count(a), 0);
  EXPECT_EQ(Append(a, 7), 1);
  EXPECT_EQ(a[1], 7);
  EXPECT_EQ(Count(a), 1);
}

// The draws fit a 32-bit state stepped as seed * 134775813 + 1 and divided by 2^32: from 0 it goes
// to 1, then to 134775814. The first two are compared exactly because any change of the sequence
// would change every seeded result.
TEST(UniformGenerator, FirstDrawsFromSeedZero) {
  UniformGenerator g;
  EXPECT_EQ(g.Draw(), 1.0 / 4294967296.0);
  EXPECT_EQ(g.Draw(), (134775813.0 + 1.0) / 4294967296.0);
  EXPECT_NEAR(g.Draw(), 0.86105, 1e-5);
}

// Blanks inside the text stay; a text of blanks alone becomes empty.
TEST(Trim, RemovesBlanksAndControlCharacters) {
  EXPECT_EQ(Trim(" \t\x01 ab c\r\n "), "ab c");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
}

struct IntCase {
  const char* text;
  bool ok;
  int32_t value;
};

// Leading blanks pass but a trailing one is refused, and so is a value one past the 32-bit
// maximum.
TEST(StrToInt, AcceptsLeadingBlanksAndSignOnly) {
  const IntCase cases[] = {
      {"12", true, 12},
      {"  -7", true, -7},
      {"+5", true, 5},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"9 ", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1.0", false, 0},
      {"0x10", false, 0},
      {"99999999999999999999", false, 0},
      {"1 2", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    // The value column means something only for accepted rows; the 0 in refused rows is not
    // compared.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // The message quotes the text as given, with its trailing blank.
  try {
    StrToInt("9 ");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'9 ' is not a valid integer value");
  }
}

// Unlike the integer parser, this one accepts a trailing blank. A point needs a digit on at least
// one side, an exponent needs digits, and a value too large for a double is refused.
TEST(StrToFloat, DecimalPointExponentAndBlanks) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {" 2 ", true, 2},    {"0.01", true, 0.01},  {".5", true, 0.5},   {"5.", true, 5},     {"-1.5", true, -1.5},
      {"1e3", true, 1000}, {"1E-3", true, 0.001}, {".", false, 0},     {"1,5", false, 0},   {"1e", false, 0},
      {"abc", false, 0},   {"", false, 0},        {"1.5.5", false, 0}, {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      // No tolerance: the parsed value must be the very double the compiler makes of the literal.
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  try {
    StrToFloat("1,5");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1,5' is not a valid floating point value");
  }
}

// Fifteen significant digits with trailing zeros dropped. Fixed notation runs from 0.0001 to below
// 1E15, and rounding comes before that choice: 999999999999999.5 rounds up to 1E15 and so takes an
// exponent, while 0.00009999999999999999 rounds to 0.0001 and takes none.
TEST(FloatToStr, GeneralFormat) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1.5, "1.5"},
      {1.0 / 60000.0, "1.66666666666667E-5"},
      {0.0001, "0.0001"},
      {0.3334, "0.3334"},
      {-123.456, "-123.456"},
      {0.1 + 0.2, "0.3"},
      {2.0 / 3.0, "0.666666666666667"},
      {100, "100"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {-0.00001, "-1E-5"},
      {0.00009999999999999999, "0.0001"},
      {1.0 / 3.0 * 1e-7, "3.33333333333333E-8"},
      // Exact ties at the 16th digit round to even, as the C library's
      // "%.14E" does; a carry can move the notation.
      {1234567890123455.0, "1.23456789012346E15"},
      {1234567890123445.0, "1.23456789012344E15"},
      {999999999999999.5, "1E15"},
      {99999.99999999995, "100000"},
      {5e-324, "4.94065645841247E-324"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {-HUGE_VAL, "-INF"},
      {std::nan(""), "NAN"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST(SplitTextLines, CarriageReturnEndsLinesWhenPresent) {
  using V = std::vector<std::string>;
  // A lone carriage return ends a line just as the pair with a line feed does.
  EXPECT_EQ(SplitTextLines("a\r\nb\rc"), (V{"a", "b", "c"}));
  EXPECT_EQ(SplitTextLines("a\r\n\r\nb\r\n"), (V{"a", "", "b"}));
  // With a carriage return anywhere, a lone line feed stays inside its line.
  EXPECT_EQ(SplitTextLines("a\nb\r\nc"), (V{"a\nb", "c"}));
  // The text ends at the 0x1A byte, so "b" is dropped. The literal is in two pieces because \x1ab
  // would be read as a single escape.
  EXPECT_EQ(SplitTextLines("a\r\x1a"
                           "b\r\n"),
            (V{"a"}));
  EXPECT_EQ(SplitTextLines(""), V{});
}

TEST(SplitTextLines, FileWithoutCarriageReturnSplitsAtLineFeeds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitTextLines("a b\nc d\n\ne"), (V{"a b", "c d", "", "e"}));
  EXPECT_EQ(SplitTextLines("x\n"), (V{"x"}));
  // The carriage return stands behind the 0x1A byte, so it does not switch the splitting away from
  // line feeds.
  EXPECT_EQ(SplitTextLines("x\ny\x1a\r\nz"), (V{"x", "y"}));
}

TEST(WithDefaultExtension, AddsOnlyWhenMissing) {
  EXPECT_EQ(WithDefaultExtension("out", "dat"), "out.dat");
  // A dot in a directory name does not count as an extension.
  EXPECT_EQ(WithDefaultExtension("dir.d/out", "txt"), "dir.d/out.txt");
  EXPECT_EQ(WithDefaultExtension("out.csv", "dat"), "out.csv");
}

// Only a failure before anything was opened skips the refresh; a run that succeeds without setting
// the flag still refreshes once.
TEST(RefreshOnceOpened, RefreshesAfterSuccessAndAfterAFailureOnceOpened) {
  const struct {
    bool opens, fails;
    int refreshes;
  } cases[] = {{true, false, 1}, {false, false, 1}, {true, true, 1}, {false, true, 0}};
  for (const auto& c : cases) {
    int refreshes = 0;
    const auto run = [&] {
      RefreshOnceOpened([&] { ++refreshes; },
                        [&](bool& opened) {
                          opened = c.opens;
                          if (c.fails) throw EInOutError("failed");
                        });
    };
    if (c.fails) EXPECT_THROW(run(), EInOutError);
    else EXPECT_NO_THROW(run());
    EXPECT_EQ(refreshes, c.refreshes) << c.opens << c.fails;
  }
  // An empty refresh callback is allowed even when the flag is set.
  EXPECT_NO_THROW(RefreshOnceOpened({}, [](bool& opened) { opened = true; }));
}

// These tests judge the shape of the text and accept no sign. Real text is looser than the parser:
// "." passes here but TryStrToFloat refuses it.
TEST(TextTests, IntegerPositiveAndReal) {
  const struct {
    const char* text;
    bool integer, positive, real;
  } cases[] = {
      {"12", true, true, true},    {" 12 ", true, true, true},     {"007", true, true, true},
      {"000", true, false, true},  {"-1", false, false, false},    {"+1", false, false, false},
      {"1.5", false, false, true}, {"1.5.5", false, false, false}, {".", false, false, true},
      {"5.", false, false, true},  {".5", false, false, true},     {"", false, false, false},
      {"  ", false, false, false}, {"1 2", false, false, false},   {"1e3", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsIntegerText(c.text), c.integer) << c.text;
    EXPECT_EQ(IsPositiveIntegerText(c.text), c.positive) << c.text;
    EXPECT_EQ(IsRealText(c.text), c.real) << c.text;
  }
  // All digits, but beyond 32 bits: the conversion throws instead of the test answering false.
  EXPECT_THROW(IsPositiveIntegerText("99999999999"), EConvertError);
}

TEST(CsvField, QuotesWhatRfc4180Asks) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"Smith, J.", "\"Smith, J.\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {" padded", "\" padded\""},
      {"Ærø-7 ñ", "Ærø-7 ñ"},  // UTF-8 bytes pass unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
  EXPECT_EQ(CsvLine({"a,b", "", "c"}), "\"a,b\",,c");
}

// The content of a quoted CSV field, quotes undoubled.
std::string Unquoted(std::string_view field) {
  std::string out;
  // Starts after the opening quote and stops before the closing one; on an inner quote the extra
  // step skips its double.
  for (size_t k = 1; k + 1 < field.size(); ++k) {
    out += field[k];
    if (field[k] == '"') ++k;
  }
  return out;
}

// Text a spreadsheet would evaluate gets an apostrophe; numbers keep their
// sign; CsvCellText gives every written cell back.
TEST(CsvField, NeutralisesFormulasButNotNumbers) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"=1+2", "'=1+2"},
      {"+A1", "'+A1"},
      {"-B2", "'-B2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"=HYPERLINK(\"a\",b)", "\"'=HYPERLINK(\"\"a\"\",b)\""},
      {"-", "'-"},
      {"+", "'+"},
      {"-3", "-3"},
      {"-0.5", "-0.5"},
      {"+7", "+7"},
      {"-1E5", "-1E5"},
      {"-3x", "'-3x"},
      {"a=b", "a=b"},
      {"'=x", "''=x"},
      {"'-3", "'-3"},
      {"'", "'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CsvField(c.in), c.out) << c.in;
    const std::string cell = c.out[0] == '"' ? Unquoted(c.out) : c.out;
    // The round trip explains two rows: "'=x" gains a second apostrophe, or it would read back as
    // "=x", while "'-3" needs none because -3 is a number and is written without one.
    EXPECT_EQ(CsvCellText(cell), c.in) << c.in;
  }
}
}  // namespace
}  // namespace tav
