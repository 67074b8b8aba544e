#include "platform/core/plain_decimal.h"

#include <cstddef>
#include <cstdint>

namespace pelmaris::core {

// Most numbers in files and scripts look so, and the general parser costs several times
// more. Such an integer (below 2^53) and a power of ten up to 10^15 are exact doubles, so
// their quotient is rounded once, to the double the general parser gives.
std::optional<double> PlainDecimal(std::u16string_view text) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr std::size_t kMaxDigits = 15;
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  const bool negative = p != end && *p == u'-';
  if (negative) ++p;
  std::uint64_t digits = 0;  // wraps past 19 digits, which are refused below
  const auto read_digits = [&] {
    const char16_t* const start = p;
    for (; p != end && static_cast<unsigned>(*p - u'0') <= 9; ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - u'0');
    return static_cast<std::size_t>(p - start);
  };
  const std::size_t whole = read_digits();
  std::size_t decimals = 0;
  if (whole > 0 && p != end && *p == u'.') {
    ++p;
    decimals = read_digits();
    if (decimals == 0) return std::nullopt;
  }
  if (p != end || whole == 0 || whole + decimals > kMaxDigits) return std::nullopt;
  const double value = static_cast<double>(digits) / kPowersOfTen[decimals];
  return negative ? -value : value;
}

}  // namespace pelmaris::core
