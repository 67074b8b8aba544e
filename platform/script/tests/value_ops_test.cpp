// Number text against the C library's %G, which it must give digit for digit; reading number
// text as the language does, the usual plain decimals read as the C library reads them.
#include "platform/script/value_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "platform/core/locale.h"
#include "platform/script/decimal_ops.h"
#include "platform/script/script_error.h"

namespace pelmaris::script {
namespace {

CString PrintfText(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*G", digits, value);
  CString result;
  for (const char* ch = text; *ch; ++ch) {
    if (*ch == '.') result += core::Locale::Current().decimal_symbol;
    else result += static_cast<char16_t>(*ch);
  }
  return result;
}

TEST(ValueOpsTest, NumberTextIsPrintfGeneral) {
  const double edges[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 2.675, 10.5, 100, 1e14, 1e15, 1e16, 123456789012345.0,
                          1234567890123456.0, 999999999999999.4, 999999999999999.5, 0.0001, 0.00001, 0.000123456,
                          1.0 / 3, 2.0 / 3, 1e-300, 4.9e-324, 1.7976931348623157e308, 3.14159e-5, 7.0e22, 1e100,
                          -12.25, 9.5, 99.99, 0.30000000000000004, 5e-5, 123456.7, 4294967296.0, 0.1 + 0.2, 1e-4, 0.00015,
                          0.000099999, 123456789.123456, 12345678901234.5, 1234567.5, 9999999.5, -0.0625, 58.71,
                          1e-7, 0.1234567, 3.0000001, 1e7, 1.005, 2.5e-4};
  for (const double value : edges) {
    for (const int digits : {7, 15, 17}) {
      EXPECT_EQ(FormatNumberText(value, digits), value == 0 ? CString(u"0") : PrintfText(value, digits))
          << value << " at " << digits;
    }
  }
  // Random bit patterns cover every magnitude; values with few digits cover the short path.
  std::mt19937_64 random(12345);
  for (int round = 0; round < 200000; ++round) {
    std::uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (round % 2) {
      const double scales[] = {1, 10, 100, 1e4, 1e6, 1e9};
      value = static_cast<double>(static_cast<std::int64_t>(bits % 2000000000) - 1000000000) / scales[(round / 2) % 6];
    }
    if (!std::isfinite(value) || value == 0) continue;
    ASSERT_EQ(FormatNumberText(value, 15), PrintfText(value, 15)) << value;
    ASSERT_EQ(FormatNumberText(value, 7), PrintfText(value, 7)) << value;
  }
}

struct NumberTextCase {
  const char16_t* text;
  std::optional<double> number;
};

void ExpectNumberTexts(std::initializer_list<NumberTextCase> cases) {
  for (const auto& c : cases) {
    const std::optional<double> read = ParseNumberText(CString(c.text));
    ASSERT_EQ(read.has_value(), c.number.has_value()) << CString(c.text).ToUtf8();
    if (!read) continue;
    EXPECT_EQ(*read, *c.number) << CString(c.text).ToUtf8();
    EXPECT_EQ(std::signbit(*read), std::signbit(*c.number)) << CString(c.text).ToUtf8();
  }
}

// Numbers written for other programs read back as the very same value, with a point in a
// comma locale: as CStr writes them where that suffices, else with the digits a Double needs.
TEST(ValueOpsTest, RoundTripTextKeepsTheValue) {
  core::Locale polish = core::Locale::Posix();
  polish.decimal_symbol = u",";
  polish.thousands_symbol = u"\u00A0";
  core::ScopedLocale scoped(polish);
  const std::pair<Variant, const char16_t*> cases[] = {
      {Variant(123456789012345.67), u"123456789012345.67"},
      {Variant(0.1 + 0.2), u"0.30000000000000004"},
      {Variant(1.0 / 3), u"0.3333333333333333"},
      {Variant(-2.5), u"-2.5"},
      {Variant(1234567890123456789.0), u"1.2345678901234568E+18"},
      {Variant(1e300), u"1E+300"},
      {Variant(std::nan("")), u"NaN"},
      {Variant(HUGE_VAL), u"Infinity"},
      {Variant(-HUGE_VAL), u"-Infinity"},
      {Variant(1.0f / 3), u"0.33333334"},
      {Variant(1234567890123456789LL), u"1234567890123456789"},
      {Variant::Currency(125000), u"12.5"},
      {Variant(*core::Decimal::Parse(std::string_view("900000000000000.1234"))), u"900000000000000.1234"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(RoundTripText(value), CString(expected));
  std::mt19937_64 random(70);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = RoundTripText(Variant(value)).ToUtf8();
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
}

TEST(ValueOpsTest, NumberTextReadsAsTheLanguageDoes) {
  core::Locale english = core::Locale::Posix();
  english.decimal_symbol = u".";
  english.thousands_symbol = u",";
  core::ScopedLocale scoped(english);
  ExpectNumberTexts({
      {u"12", 12}, {u" 12 ", 12}, {u"\t-7.5\r\n", -7.5}, {u"+3", 3}, {u"-0", -0.0}, {u"-0.0", -0.0},
      {u"0.1", 0.1}, {u"007.50", 7.5}, {u".5", 0.5}, {u"5.", 5}, {u"-.25", -0.25}, {u"1,234.5", 1234.5},
      {u"1e3", 1000}, {u"1.5E-2", 0.015}, {u"2d2", 200}, {u"-4D+1", -40}, {u"123456789012345", 123456789012345.0},
      {u"0.12345678901234", 0.12345678901234}, {u"1234567890123456", 1234567890123456.0},
      {u"9007199254740993", 9007199254740992.0}, {u"0.1234567890123456789", 0.1234567890123456789},
      {u"&hFF", 255}, {u"&HFFFF", -1}, {u"&H10000", 65536}, {u"&HFFFFFFFF", -1}, {u"&o17", 15}, {u" &h1F ", 31},
      {u"1e308", 1e308}, {u"1e309", std::nullopt}, {u"-1e400", std::nullopt}, {u"&H100000000", std::nullopt},
      {u"", std::nullopt}, {u"  ", std::nullopt}, {u"-", std::nullopt}, {u".", std::nullopt}, {u"1e", std::nullopt},
      {u"1 2", std::nullopt}, {u"12abc", std::nullopt}, {u"--1", std::nullopt}, {u"1.2.3", std::nullopt},
      {u"&h", std::nullopt}, {u"&o8", std::nullopt}, {u"&x1", std::nullopt}, {u"1,5", 15},
  });
  // Plain decimals of up to 17 digits with the point anywhere: the double strtod gives.
  std::mt19937_64 random(99);
  for (int round = 0; round < 100000; ++round) {
    std::string text = round % 3 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 17);
    const int point = static_cast<int>(random() % static_cast<std::uint64_t>(digits + 1));
    for (int digit = 0; digit < digits; ++digit) {
      if (digit == point && digit > 0) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    const std::optional<double> read = ParseNumberText(CString(text));
    ASSERT_TRUE(read.has_value()) << text;
    ASSERT_EQ(*read, std::strtod(text.c_str(), nullptr)) << text;
  }
}

TEST(ValueOpsTest, NumberTextReadsTheLocalesDecimalSymbol) {
  core::Locale german = core::Locale::Posix();
  german.decimal_symbol = u",";
  german.thousands_symbol = u".";
  core::ScopedLocale scoped(german);
  ExpectNumberTexts({
      {u"1,25", 1.25}, {u"-0,5", -0.5}, {u"1.234,5", 1234.5}, {u"1.5", 15}, {u"12", 12}, {u" 7 ", 7},
      {u"2,5e1", 25}, {u".5", std::nullopt}, {u"1,2,3", std::nullopt},
  });
}

// Where the locale groups digits with a narrow no-break space (French, Polish, Russian in the C
// library), a blank or a no-break space typed between digits groups them too, and nothing else.
TEST(ValueOpsTest, NumberTextTakesEveryBlankWhereTheLocaleGroupsWithOne) {
  core::Locale french = core::Locale::Posix();
  french.decimal_symbol = u",";
  french.thousands_symbol = u"\u202F";
  {
    core::ScopedLocale scoped(french);
    ExpectNumberTexts({
        {u"1 234,56", 1234.56}, {u"1\u00A0234", 1234}, {u"-1\u202F234\u202F567,5", -1234567.5}, {u" 12 345 ", 12345},
        {u"1  234", std::nullopt}, {u"1 ,5", std::nullopt}, {u"\u00A01", std::nullopt}, {u"1 e3", std::nullopt},
        {u"1,5 0", std::nullopt},
    });
    EXPECT_EQ(ToCurrency(Variant(u"1 234 567,8912")), 12345678912);
    EXPECT_EQ(ToDecimal(Variant(u"-12 345 678 901 234 567,891")).ToText(), "-12345678901234567.891");
  }
  core::Locale english = core::Locale::Posix();
  core::ScopedLocale scoped(english);
  ExpectNumberTexts({{u"1 234", std::nullopt}, {u"1\u00A0234", std::nullopt}, {u"1,234", 1234}});
}

// A Decimal (as DECIMAL and NUMERIC columns give it) keeps every digit through text, sums,
// differences, products and comparisons, and so does a number text beside it.
TEST(ValueOpsTest, DecimalKeepsEveryDigit) {
  core::Locale polish = core::Locale::Posix();
  polish.decimal_symbol = u",";
  polish.thousands_symbol = u"\u00A0";
  core::ScopedLocale scoped(polish);
  const auto dec = [](const char* text) { return Variant(*core::Decimal::Parse(std::string_view(text))); };
  const Variant big = dec("900000000000000.1234");
  EXPECT_EQ(ToStr(big), CString(u"900000000000000,1234"));
  EXPECT_EQ(ToStr(Negate(big)), CString(u"-900000000000000,1234"));
  EXPECT_EQ(ToStr(dec("12345678901234567890.123456789")), CString(u"12345678901234567890,123456789"));
  struct Row {
    BinaryOp op;
    Variant left;
    Variant right;
    const char16_t* expected;
  };
  const Row rows[] = {
      {BinaryOp::Add, big, dec("0.0001"), u"900000000000000,1235"},
      {BinaryOp::Sub, big, Variant(1), u"899999999999999,1234"},
      {BinaryOp::Mul, big, Variant(std::int16_t{3}), u"2700000000000000,3702"},
      {BinaryOp::Add, big, Variant::Currency(12345), u"900000000000001,3579"},
      {BinaryOp::Add, big, Variant(u"0,0002"), u"900000000000000,1236"},
      {BinaryOp::Add, Variant(0.5), big, u"900000000000000,6234"},
      {BinaryOp::Sub, Variant(), big, u"-900000000000000,1234"},
      {BinaryOp::Mul, dec("-1.5"), Variant(true), u"1,5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.expected).ToUtf8());
    const Variant result = Arithmetic(row.op, row.left, row.right);
    EXPECT_EQ(result.Type(), VarType::Decimal);
    EXPECT_EQ(ToStr(result), CString(row.expected));
  }
  EXPECT_EQ(Compare(big, dec("900000000000000.1235"), false), -1);
  EXPECT_EQ(Compare(dec("900000000000000.12340"), big, false), 0);
  EXPECT_EQ(Compare(big, Variant(900000000000000.0), false), 1);
  EXPECT_EQ(Compare(Variant(0.1 + 0.2), dec("0.3"), false), 0);
  EXPECT_EQ(Compare(big, Variant(1e300), false), -1);
  EXPECT_EQ(ToDecimal(Variant(u"-123456789012345,6789")).ToText(), "-123456789012345.6789");
  const Variant largest = dec("79228162514264337593543950335");
  for (const BinaryOp op : {BinaryOp::Add, BinaryOp::Mul}) {
    try {
      Arithmetic(op, largest, Variant(2));
      ADD_FAILURE() << "no overflow";
    } catch (const ScriptError& error) {
      EXPECT_EQ(error.number, errors::kOverflow);
    }
  }
}

// Unsigned 64-bit whole numbers (MariaDB's BIGINT UNSIGNED) past the signed range keep their
// value through text, sums, comparisons and conversions instead of wrapping around to negative.
TEST(ValueOpsTest, UnsignedWholeNumbersPastTheSignedRangeKeepTheirValue) {
  const Variant largest(18446744073709551615ull);
  const Variant half(9223372036854775808ull);
  EXPECT_EQ(ToStr(largest), CString(u"18446744073709551615"));
  EXPECT_EQ(ToDouble(largest), 18446744073709551615.0);
  struct Row {
    BinaryOp op;
    Variant left;
    Variant right;
    Variant expected;
  };
  const Row rows[] = {
      {BinaryOp::Sub, largest, Variant(1), Variant(18446744073709551614ull)},
      {BinaryOp::Add, half, Variant(std::int16_t{-1}), Variant(9223372036854775807ll)},
      {BinaryOp::Sub, Variant(), half, Variant(static_cast<long long>(INT64_MIN))},
      {BinaryOp::Add, half, half, Variant(18446744073709551616.0)},
      {BinaryOp::Mul, largest, largest, Variant(18446744073709551615.0 * 18446744073709551615.0)},
      {BinaryOp::Add, Variant(9223372036854775807ll), Variant(1), Variant(9223372036854775808.0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToStr(row.expected).ToUtf8());
    EXPECT_EQ(Arithmetic(row.op, row.left, row.right), row.expected);
  }
  EXPECT_EQ(Negate(half), Variant(static_cast<long long>(INT64_MIN)));
  EXPECT_EQ(Compare(largest, Variant(0), false), 1);
  EXPECT_EQ(Compare(half, Variant(9223372036854775807ll), false), 1);
  EXPECT_EQ(Compare(half, largest, false), -1);
  EXPECT_EQ(Compare(Variant::Currency(INT64_MAX), half, false), -1);
  for (const auto& convert : {+[](const Variant& v) { ToLong(v); }, +[](const Variant& v) { ToCurrency(v); }}) {
    try {
      convert(largest);
      ADD_FAILURE() << "no overflow";
    } catch (const ScriptError& error) {
      EXPECT_EQ(error.number, errors::kOverflow);
    }
  }
}

}  // namespace
}  // namespace pelmaris::script
