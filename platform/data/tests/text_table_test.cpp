#include "platform/data/text_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>

#include "platform/data/ado_types.h"

namespace pelmaris::data {
namespace {

// Number fields as the text driver reads them, whether the usual forms read directly or the
// rest by the general parser: the same double to the bit (-0 included), Null for no number.
TEST(TextTableTest, NumberFields) {
  struct Case {
    const char16_t* text;
    std::optional<double> real;
    std::optional<int> integer;
  };
  const Case cases[] = {
      {u"0", 0.0, 0},
      {u"-0", -0.0, 0},
      {u"007", 7.0, 7},
      {u"-2147483648", -2147483648.0, -2147483647 - 1},
      {u"2147483648", 2147483648.0, std::nullopt},  // past a Long: no value, not a wrapped one
      {u"-2147483649", -2147483649.0, std::nullopt},
      {u"45.67", 45.67, std::nullopt},
      {u"-0.05", -0.05, std::nullopt},
      {u"0.123456789012345", 0.123456789012345, std::nullopt},            // 15 digits: read directly
      {u"12345678.90123456", 12345678.90123456, std::nullopt},            // 16: the general parser
      {u"123456789012345678901", 123456789012345678901.0, std::nullopt},  // past 64 bits
      {u"5.", 5.0, std::nullopt},
      {u".5", 0.5, std::nullopt},
      {u" +5 ", 5.0, 5},
      {u"1e3", 1000.0, std::nullopt},
      {u"1e400", std::nullopt, std::nullopt},
      {u"1.2.3", std::nullopt, std::nullopt},
      {u"-", std::nullopt, std::nullopt},
      {u"--5", std::nullopt, std::nullopt},
      {u"5-", std::nullopt, std::nullopt},
      {u"\u0665", std::nullopt, std::nullopt},  // a digit, but not an ASCII one
      {u"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.text).ToUtf8());
    const auto real = ParseTextReal(c.text);
    ASSERT_EQ(real.has_value(), c.real.has_value());
    if (real) { EXPECT_EQ(std::bit_cast<std::uint64_t>(*real), std::bit_cast<std::uint64_t>(*c.real)) << *real; }
    core::Variant value;
    ConvertTextValue(c.text, adInteger, value, u"n");
    if (c.integer) {
      ASSERT_EQ(value.Type(), core::VarType::I4);
      EXPECT_EQ(value.GetI4(), *c.integer);
    } else {
      EXPECT_TRUE(value.IsNull());
    }
  }
}

}  // namespace
}  // namespace pelmaris::data
