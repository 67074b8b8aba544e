#include "platform/olap/exact_sum.h"

#include <bit>
#include <limits>

namespace pelmaris::olap {

namespace {

constexpr std::uint64_t kFractionBits = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kDigitMask = 0xFFFFFFFFu;

// The Double of `top`'s leading bits, where bit 63 of `top` is the leading one of a whole number
// whose highest bit is `highest` units of 2^-1074 up; `sticky`: some bit below `top` is set.
double RoundToDouble(std::uint64_t top, bool sticky, int highest) {
  // Below 2^-1021 every multiple of 2^-1074 is a Double (subnormal, or normal with exponent 1):
  // its bits are the whole number itself.
  if (highest < 53) return std::bit_cast<double>(top >> (63 - highest));
  std::uint64_t mantissa = top >> 11;
  const std::uint64_t rest = top & 0x7FF;
  if (rest > 0x400 || (rest == 0x400 && (sticky || (mantissa & 1)))) ++mantissa;
  if (mantissa >> 53) {
    mantissa >>= 1;
    ++highest;
  }
  const auto exponent = static_cast<std::uint64_t>(highest - 51);
  if (exponent >= 0x7FF) return std::numeric_limits<double>::infinity();
  return std::bit_cast<double>(exponent << 52 | (mantissa & kFractionBits));
}

}  // namespace

void ExactSum::Add(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto exponent = static_cast<int>(bits >> 52 & 0x7FF);
  const std::uint64_t fraction = bits & kFractionBits;
  const bool negative = bits >> 63;
  if (exponent == 0x7FF) {
    if (fraction != 0) nan_ = true;
    else (negative ? minus_infinity_ : plus_infinity_) = true;
    return;
  }
  if (exponent == 0 && fraction == 0) return;
  // A subnormal is its fraction times 2^-1074, a normal number its mantissa times
  // 2^(exponent - 1075): bit `at` units of 2^-1074 up holds the mantissa's lowest bit.
  const std::uint64_t mantissa = exponent == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int at = exponent == 0 ? 0 : exponent - 1;
  const int chunk = at >> 5;
  const int shift = at & 31;
  auto low = static_cast<std::int64_t>((mantissa << shift) & kDigitMask);
  auto high = static_cast<std::int64_t>(mantissa >> (32 - shift));
  if (negative) {
    low = -low;
    high = -high;
  }
  Reach(chunk, chunk + 1);
  chunks_[chunk - first_] += low;
  chunks_[chunk + 1 - first_] += high;
  if (++adds_ == kAddsBetweenCarries) Carry();
}

void ExactSum::Reach(int low, int high) {
  if (chunks_.empty()) {
    first_ = low;
    chunks_.assign(static_cast<std::size_t>(high - low + 1), 0);
    return;
  }
  if (low < first_) {
    chunks_.insert(chunks_.begin(), static_cast<std::size_t>(first_ - low), 0);
    first_ = low;
  }
  const int end = first_ + static_cast<int>(chunks_.size());
  if (high >= end) chunks_.resize(chunks_.size() + static_cast<std::size_t>(high + 1 - end), 0);
}

// Moves every chunk's carry up: each chunk then holds one digit (0 to 2^32 - 1) but the top,
// which holds the sign and stays within 2^32 in size.
void ExactSum::Carry() {
  adds_ = 0;
  if (chunks_.empty()) return;
  for (std::size_t at = 0; at + 1 < chunks_.size(); ++at) {
    const std::int64_t carry = chunks_[at] >> 32;
    chunks_[at] &= static_cast<std::int64_t>(kDigitMask);
    chunks_[at + 1] += carry;
  }
  for (std::int64_t carry = chunks_.back() >> 32; carry != 0 && carry != -1; carry = chunks_.back() >> 32) {
    chunks_.back() &= static_cast<std::int64_t>(kDigitMask);
    chunks_.push_back(carry);
  }
}

double ExactSum::Value() const {
  if (nan_ || (plus_infinity_ && minus_infinity_)) return std::numeric_limits<double>::quiet_NaN();
  if (plus_infinity_) return std::numeric_limits<double>::infinity();
  if (minus_infinity_) return -std::numeric_limits<double>::infinity();
  ExactSum magnitude = *this;
  magnitude.Carry();
  std::vector<std::int64_t>& digits = magnitude.chunks_;
  const bool negative = !digits.empty() && digits.back() < 0;
  if (negative) {
    for (std::int64_t& digit : digits) digit = -digit;
    magnitude.Carry();
  }
  std::size_t top_digit = digits.size();
  while (top_digit > 0 && digits[top_digit - 1] == 0) --top_digit;
  if (top_digit == 0) return 0.0;
  const std::size_t h = top_digit - 1;
  // The top four digits, the leading one moved to bit 63; any bit below them is sticky.
  unsigned __int128 window = 0;
  for (std::size_t j = 0; j < 4; ++j) {
    window = window << 32 | static_cast<std::uint64_t>(h >= j ? digits[h - j] : 0);
  }
  const int lead = 63 - std::countl_zero(static_cast<std::uint64_t>(digits[h]));
  const int drop = 33 + lead;
  bool sticky = (window & ((static_cast<unsigned __int128>(1) << drop) - 1)) != 0;
  for (std::size_t j = 4; j <= h && !sticky; ++j) sticky = digits[h - j] != 0;
  const int highest = 32 * (magnitude.first_ + static_cast<int>(h)) + lead;
  const double value = RoundToDouble(static_cast<std::uint64_t>(window >> drop), sticky, highest);
  return negative ? -value : value;
}

}  // namespace pelmaris::olap
