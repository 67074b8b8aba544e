/*
 * Checks printf-style formatting of UTF-16 text, from ordinary patterns to mismatched arguments
 * and broken directives. Most cases go through Fmt, which formats into a fresh CString and returns
 * UTF-8 to compare with the expected bytes. The last two tests cover the process locale, which
 * must not affect numbers, and appending and oversized widths.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <cmath>
#include <limits>

#include "platform/core/cstring.h"
#include "platform/core/tests/comma_locale.h"
#include "platform/core/tests/missing_peer.h"

namespace {

// Arguments keep their own types on the way to Format, so a row can pass a double to %d on purpose
// and see how it is handled.
template <class... Args>
std::string Fmt(const char16_t* format, const Args&... args) {
  CString text;
  text.Format(format, args...);
  return text.ToUtf8();
}

TEST(StringFormatTest, PatternsInUse) {
  struct Row {
    std::string actual;
    std::string expected;
  };
  // Zero padding counts the sign, so -7 in %04d gives -007. The %lld value is 2^53 + 1, which a
  // double cannot hold, so a detour through floating point would change its last digit.
  const std::vector<Row> rows = {
      {Fmt(u"Query%d", 12), "Query12"},
      {Fmt(u"%d", -2147483647 - 1), "-2147483648"},
      {Fmt(u"%s=%s", CString(u"key"), u"välue"), "key=välue"},
      {Fmt(u"%g", 0.1), "0.1"},
      {Fmt(u"%g", 1e20), "1e+20"},
      {Fmt(u"%g", 123456789.0), "1.23457e+08"},
      {Fmt(u"%04d", 7), "0007"},
      {Fmt(u"%04d", -7), "-007"},
      {Fmt(u"%c%c%c%05X", u'T', u'a', u'b', 0x1F3), "Tab001F3"},
      {Fmt(u"%%.%df", 3), "%.3f"},
      {Fmt(u"%.2f", 2.675), "2.67"},  // the double just below 2.675
      {Fmt(u"%.2f", -0.004), "-0.00"},
      {Fmt(u"%08u", 4294967295u), "4294967295"},
      {Fmt(u"%08u", 42u), "00000042"},
      {Fmt(u"#%02X%02X%02X", 255, 8, 0), "#FF0800"},
      {Fmt(u"%x", -1), "ffffffff"},  // an int reinterpreted at 32 bits, as C does
      {Fmt(u"%I64x", int64_t{-1}), "ffffffffffffffff"},
      {Fmt(u"%lld", int64_t{9007199254740993}), "9007199254740993"},
  };
  // Every Fmt call has already run while the table was built; the loop only compares, and the
  // trace gives the zero-based row.
  for (std::size_t idx = 0; idx < rows.size(); ++idx) {
    SCOPED_TRACE(idx);
    EXPECT_EQ(rows[idx].actual, rows[idx].expected);
  }
}

TEST(StringFormatTest, FlagsWidthPrecisionStar) {
  struct Row {
    std::string actual;
    std::string expected;
  };
  // Width is a minimum and never cuts: 1.235e+04 has nine characters and stays whole in %8.3e.
  // Precision does cut strings, so %.2s of xyz gives xy.
  const std::vector<Row> rows = {
      {Fmt(u"[%-5d]", 42), "[42   ]"},
      {Fmt(u"[%+d|% d]", 5, 5), "[+5| 5]"},
      {Fmt(u"[%#x|%#o]", 255, 8), "[0xff|010]"},
      {Fmt(u"[%*d]", 6, 42), "[    42]"},
      {Fmt(u"[%*d]", -6, 42), "[42    ]"},  // negative "*" width left-justifies
      {Fmt(u"[%.*f]", 1, 3.14159), "[3.1]"},
      {Fmt(u"[%.*f]", -1, 0.5), "[0.500000]"},  // negative "*" precision is none
      {Fmt(u"[%8.3e]", 12345.678), "[1.235e+04]"},
      {Fmt(u"[%10s|%-4s|%.2s]", u"abc", u"d", u"xyz"), "[       abc|d   |xy]"},
      {Fmt(u"[%.1s]", u"\U0001D11E"), "[]"},  // never half a surrogate pair
      {Fmt(u"[%3c]", u'z'), "[  z]"},
      {Fmt(u"[%c]", 0x1D11E), "[\xF0\x9D\x84\x9E]"},
      {Fmt(u"%5.1f%%", 99.44), " 99.4%"},
      {Fmt(u"%G|%E", 1e-10, 2.0), "1E-10|2.000000E+00"},
      {Fmt(u"%f|%f", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()), "inf|-inf"},
  };
  for (std::size_t idx = 0; idx < rows.size(); ++idx) {
    SCOPED_TRACE(idx);
    EXPECT_EQ(rows[idx].actual, rows[idx].expected);
  }
}

// Arguments of another type than the directive asks for, missing arguments and broken
// directives all give text, never garbage or a crash.
TEST(StringFormatTest, MismatchesAndMalformedFormats) {
  struct Row {
    std::string actual;
    std::string expected;
  };
  // The argument's own type decides the result: 4000000000u under %d stays positive instead of
  // wrapping at 32 bits, and text under %d is printed as text. A double too large for a 64-bit
  // integer gives a fixed limit, and NaN gives 0.
  const std::vector<Row> rows = {
      {Fmt(u"%d", 3.99), "3"},
      {Fmt(u"%d", 1e300), "9200000000000000000"},
      {Fmt(u"%d", std::nan("")), "0"},
      {Fmt(u"%d", 4000000000u), "4000000000"},
      {Fmt(u"%f", 3), "3.000000"},
      {Fmt(u"%s", 42), "42"},
      {Fmt(u"%s|%s", 2.5, u'x'), "2.5|x"},
      {Fmt(u"%5s", 7), "    7"},
      {Fmt(u"%d", u"text"), "text"},
      {Fmt(u"%c", u"xyz"), "x"},
      {Fmt(u"%d and %s"), " and "},  // missing arguments format as nothing
      {Fmt(u"%d", 1, 2, 3), "1"},
      {Fmt(u"100%"), "100%"},
      {Fmt(u"%q5"), "%q5"},  // a length prefix with no conversion stays as written
      {Fmt(u"%y", 5), "%y"},
      {Fmt(u"%ld %lu %hd %ls", 1, 2u, 3, u"w"), "1 2 3 w"},
      {Fmt(u"%s", static_cast<const char16_t*>(nullptr)), ""},
      {Fmt(u"%d", true), "1"},
  };
  for (std::size_t idx = 0; idx < rows.size(); ++idx) {
    SCOPED_TRACE(idx);
    EXPECT_EQ(rows[idx].actual, rows[idx].expected);
  }
}


TEST(StringFormatTest, NumbersIgnoreProcessLocale) {
  if (!pelmaris::testing::SelectCommaLocale()) PELMARIS_MISSING_PEER("a locale with a decimal comma (locales)");
  // Proves the comma locale is in force; under a point locale the expectations below would pass
  // without testing anything.
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  EXPECT_EQ(Fmt(u"%.2f|%g|%e", 1.5, 0.25, 2.0), "1.50|0.25|2.000000e+00");
  // The locale belongs to the whole process, so later tests would otherwise inherit the comma.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(StringFormatTest, AppendFormatAndHugeWidth) {
  CString text(u"a");
  text.AppendFormat(u"-%d", 1);
  EXPECT_EQ(text, CString(u"a-1"));
  // The width asked for does not even fit a 32-bit int. The result may have at most 1048576 units,
  // and its last one must still be the digit, so the cap shortens the padding and not the number.
  text.Format(u"%99999999999d", 1);  // width is capped instead of allocating gigabytes
  EXPECT_LE(text.GetLength(), 1 << 20);
  EXPECT_EQ(text.Right(1), CString(u"1"));
}

}  // namespace
