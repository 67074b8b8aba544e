// Number text against the C library's %G, which it must give digit for digit.
#include "platform/script/value_ops.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "platform/core/locale.h"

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

}  // namespace
}  // namespace pelmaris::script
