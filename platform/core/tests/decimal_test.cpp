// Decimal keeps every digit a DECIMAL or NUMERIC column gives it, up to 96 bits, and rounds
// half to even beyond that, as the Automation type does.
#include "platform/core/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pelmaris::core {
namespace {

Decimal Dec(const char* text) {
  const auto value = Decimal::Parse(std::string_view(text));
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(Decimal{});
}

std::string TextOf(const std::optional<Decimal>& value) { return value ? value->ToText() : "overflow"; }

TEST(DecimalTest, TextGoesInAndOutDigitForDigit) {
  struct Row {
    const char* text;
    const char* expected;  // nullptr: not a Decimal
  };
  const Row rows[] = {
      {"900000000000000.1234", "900000000000000.1234"},
      {"-922337203685477.5808", "-922337203685477.5808"},
      {"12.5000", "12.5"},
      {"-0.0000", "0"},
      {"+007", "7"},
      {".5", "0.5"},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      {"79228162514264337593543950335", "79228162514264337593543950335"},
      {"-7922816251426433759354395033.5", "-7922816251426433759354395033.5"},
      // Thirty-eight digits: the fraction is rounded to the 29 digits 96 bits hold.
      {"1234567890123456789012345678.0123456789", "1234567890123456789012345678"},
      {"12345678901234567890.123456789012345678", "12345678901234567890.123456789"},
      {"12345678901234567890.123456789500000000", "12345678901234567890.12345679"},
      {"12345678901234567890.123456788500000000", "12345678901234567890.123456788"},
      {"12345678901234567890.123456788500000001", "12345678901234567890.123456789"},
      {"0.00000000000000000000000000005", "0"},
      {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
      {"0.000000000000000000000000000050000000000000000000000000000000000000000000000000000001",
       "0.0000000000000000000000000001"},
      {"79228162514264337593543950335.4", "79228162514264337593543950335"},
      {"79228162514264337593543950336", nullptr},
      {"123456789012345678901234567890", nullptr},
      {"", nullptr}, {"-", nullptr}, {".", nullptr}, {"1e5", nullptr}, {"NaN", nullptr},
      {"1.2.3", nullptr}, {"1,5", nullptr}, {" 1", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto value = Decimal::Parse(std::string_view(row.text));
    ASSERT_EQ(value.has_value(), row.expected != nullptr);
    if (value) {
      EXPECT_EQ(value->ToText(), row.expected);
    }
  }
  EXPECT_EQ(TextOf(Decimal::Parse(u"-123456789012345,6789", u',')), "-123456789012345.6789");
  EXPECT_EQ(Dec("0.1").ToDouble(), 0.1);
  EXPECT_EQ(Dec("-900000000000000.1234").ToDouble(), -900000000000000.1234);
  EXPECT_EQ(Decimal::FromScaled(-1234567, 4).ToText(), "-123.4567");
}

TEST(DecimalTest, ArithmeticIsExactWhileItFitsAndRoundsHalfToEvenBeyond) {
  enum Op { kAdd, kSub, kMul };
  struct Row {
    Op op;
    const char* a;
    const char* b;
    const char* expected;
  };
  const Row rows[] = {
      {kAdd, "0.1", "0.2", "0.3"},
      {kAdd, "900000000000000.1234", "0.0001", "900000000000000.1235"},
      {kAdd, "-5", "3.25", "-1.75"},
      {kAdd, "5", "-5.00", "0"},
      {kSub, "900000000000000.1234", "900000000000000.1233", "0.0001"},
      {kSub, "-0.5", "0.5", "-1"},
      {kMul, "900000000000000.1234", "2", "1800000000000000.2468"},
      {kMul, "-1.5", "-1.5", "2.25"},
      {kMul, "1.0000000000000000000000000001", "1.0000000000000000000000000001", "1.0000000000000000000000000002"},
      {kMul, "0.0000000000001", "0.00000000000000001", "0"},
      {kAdd, "79228162514264337593543950335", "0.4", "79228162514264337593543950335"},
      {kAdd, "79228162514264337593543950335", "1", "overflow"},
      {kAdd, "7922816251426433759354395033.5", "0.5", "7922816251426433759354395034"},
      {kMul, "79228162514264337593543950335", "1.5", "overflow"},
      {kSub, "-79228162514264337593543950335", "1", "overflow"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " " + "+-*"[row.op] + " " + row.b);
    const Decimal a = Dec(row.a), b = Dec(row.b);
    const auto result = row.op == kAdd ? Decimal::Add(a, b) : row.op == kSub ? Decimal::Subtract(a, b) : Decimal::Multiply(a, b);
    EXPECT_EQ(TextOf(result), row.expected);
  }
}

TEST(DecimalTest, CompareOrdersByValueWhateverTheScale) {
  struct Row {
    const char* a;
    const char* b;
    int expected;
  };
  const Row rows[] = {
      {"1.5", "1.50", 0}, {"-0", "0.000", 0}, {"-1", "0.5", -1}, {"-1", "-2", 1},
      {"123456789012345678901234567.8", "123456789012345678901234567.9", -1},
      {"79228162514264337593543950335", "0.0000000000000000000000000001", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
    EXPECT_EQ(Decimal::Compare(Dec(row.a), Dec(row.b)), row.expected);
    EXPECT_EQ(Decimal::Compare(Dec(row.b), Dec(row.a)), -row.expected);
  }
}

// Quotients as python's decimal module gives them at the precision 96 bits allow.
TEST(DecimalTest, DivideKeepsTwentyEightOrTwentyNineDigits) {
  struct Row {
    const char* a;
    const char* b;
    const char* expected;
  };
  const Row rows[] = {
      {"1", "3", "0.3333333333333333333333333333"},
      {"2", "3", "0.6666666666666666666666666667"},
      {"100", "3", "33.333333333333333333333333333"},
      {"-1", "7", "-0.1428571428571428571428571429"},
      {"123456789012345678.0123456789", "7", "17636684144620811.144620811271"},
      {"79228162514264337593543950335", "3", "26409387504754779197847983445"},
      {"1", "0.0000000000000000000000000003", "3333333333333333333333333333.3"},
      {"0.0000000000000000000000000001", "3", "0"},
      {"-10", "-4", "2.5"},
      {"900000000000000.1234", "0.0001", "9000000000000001234"},
      {"79228162514264337593543950335", "0.1", "overflow"},
      {"1", "0", "overflow"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " / " + row.b);
    EXPECT_EQ(TextOf(Decimal::Divide(Dec(row.a), Dec(row.b))), row.expected);
  }
  EXPECT_EQ(Decimal::Divide(Dec("10"), Dec("4"))->scale, 1);  // no trailing zeros
}

TEST(DecimalTest, RoundingToPlacesAndWholeNumbers) {
  struct Row {
    const char* value;
    int places;
    const char* rounded;  // half to even
    const char* floor;
    const char* truncated;
  };
  const Row rows[] = {
      {"123456789012345678.0123456789", 2, "123456789012345678.01", "123456789012345678", "123456789012345678"},
      {"2.675", 2, "2.68", "2", "2"},
      {"2.665", 2, "2.66", "2", "2"},
      {"-2.5", 0, "-2", "-3", "-2"},
      {"-0.5", 0, "0", "-1", "0"},
      {"0.5", 0, "0", "0", "0"},
      {"-123456789012345678.5", 0, "-123456789012345678", "-123456789012345679", "-123456789012345678"},
      {"7922816251426433759354395033.5", 0, "7922816251426433759354395034", "7922816251426433759354395033",
       "7922816251426433759354395033"},
      {"1.25", 5, "1.25", "1", "1"},
      {"-7", 0, "-7", "-7", "-7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const Decimal value = Dec(row.value);
    EXPECT_EQ(value.Rounded(row.places).ToText(), row.rounded);
    EXPECT_EQ(value.Whole(true).ToText(), row.floor);
    EXPECT_EQ(value.Whole(false).ToText(), row.truncated);
  }
  // Units of a smaller scale (Currency's ten-thousandths), half to even, within 64 bits.
  EXPECT_EQ(Dec("123456789012.34565").ToScaled(4), 1234567890123456);
  EXPECT_EQ(Dec("123456789012.34575").ToScaled(4), 1234567890123458);
  EXPECT_EQ(Dec("-922337203685477.5808").ToScaled(4), INT64_MIN);
  EXPECT_EQ(Dec("922337203685477.58075").ToScaled(4), std::nullopt);
  EXPECT_EQ(Dec("922337203685477.5807").ToScaled(4), INT64_MAX);
  EXPECT_EQ(Dec("12").ToScaled(4), 120000);
}

}  // namespace
}  // namespace pelmaris::core
