#include "platform/core/decimal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelmaris::core {
namespace {

// An unsigned whole number of 320 bits in 32-bit limbs, least significant first: room for
// the product of two 96-bit numbers and for a 96-bit number scaled up by 10^57 (a quotient's
// dividend).
class Wide {
 public:
  static Wide Of(const Decimal& value) {
    Wide wide;
    wide.limbs_[0] = static_cast<std::uint32_t>(value.lo);
    wide.limbs_[1] = static_cast<std::uint32_t>(value.lo >> 32);
    wide.limbs_[2] = value.hi;
    return wide;
  }

  bool IsOdd() const { return (limbs_[0] & 1u) != 0; }
  bool FitsIn96Bits() const { return FitsInLimbs(3); }
  bool FitsIn64Bits() const { return FitsInLimbs(2); }
  std::uint32_t Hi() const { return limbs_[2]; }
  std::uint64_t Lo() const { return (static_cast<std::uint64_t>(limbs_[1]) << 32) | limbs_[0]; }

  // this = this * factor + addend; false when the result needs more than 320 bits.
  bool MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    return carry == 0;
  }
  void ScaleUp(int digits) {
    for (int idx = 0; idx < digits; ++idx) MultiplyAdd(10, 0);
  }
  // Divides by divisor; the remainder.
  std::uint32_t Divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t idx = limbs_.size(); idx-- > 0;) {
      const std::uint64_t current = (remainder << 32) | limbs_[idx];
      limbs_[idx] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    return static_cast<std::uint32_t>(remainder);
  }

  void Add(const Wide& other) {
    std::uint64_t carry = 0;
    for (std::size_t idx = 0; idx < limbs_.size(); ++idx) {
      const std::uint64_t sum = static_cast<std::uint64_t>(limbs_[idx]) + other.limbs_[idx] + carry;
      limbs_[idx] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
  }
  // this - other, which must not be larger.
  void Subtract(const Wide& other) {
    std::int64_t borrow = 0;
    for (std::size_t idx = 0; idx < limbs_.size(); ++idx) {
      std::int64_t difference = static_cast<std::int64_t>(limbs_[idx]) - other.limbs_[idx] - borrow;
      borrow = difference < 0 ? 1 : 0;
      if (difference < 0) difference += std::int64_t{1} << 32;
      limbs_[idx] = static_cast<std::uint32_t>(difference);
    }
  }
  // Both factors hold at most 96 bits.
  static Wide Product(const Wide& a, const Wide& b) {
    Wide product;
    for (std::size_t i = 0; i < 3; ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < 3; ++j) {
        const std::uint64_t current = static_cast<std::uint64_t>(a.limbs_[i]) * b.limbs_[j] + product.limbs_[i + j] + carry;
        product.limbs_[i + j] = static_cast<std::uint32_t>(current);
        carry = current >> 32;
      }
      product.limbs_[i + 3] = static_cast<std::uint32_t>(carry);
    }
    return product;
  }
  // Divides by a divisor of at most 96 bits, bit by bit; true when a remainder is left.
  bool DivideLong(const Wide& divisor) {
    const unsigned __int128 by = (static_cast<unsigned __int128>(divisor.Hi()) << 64) | divisor.Lo();
    unsigned __int128 remainder = 0;  // below the divisor, so one bit more fits
    for (std::size_t idx = limbs_.size(); idx-- > 0;) {
      std::uint32_t quotient = 0;
      for (int bit = 31; bit >= 0; --bit) {
        remainder = (remainder << 1) | ((limbs_[idx] >> bit) & 1u);
        quotient <<= 1;
        if (remainder >= by) {
          remainder -= by;
          quotient |= 1u;
        }
      }
      limbs_[idx] = quotient;
    }
    return remainder != 0;
  }
  static int Compare(const Wide& a, const Wide& b) {
    for (std::size_t idx = a.limbs_.size(); idx-- > 0;) {
      if (a.limbs_[idx] != b.limbs_[idx]) return a.limbs_[idx] < b.limbs_[idx] ? -1 : 1;
    }
    return 0;
  }

 private:
  bool FitsInLimbs(std::size_t count) const {
    return std::all_of(limbs_.begin() + static_cast<std::ptrdiff_t>(count), limbs_.end(), [](std::uint32_t limb) { return limb == 0; });
  }

  std::array<std::uint32_t, 10> limbs_{};
};

// The digits that were cut off a number, as far as rounding needs them.
struct Dropped {
  int last = 0;         // the first digit below the kept ones
  bool below = false;   // any non-zero digit further down
  bool RoundsUp(bool odd) const { return last > 5 || (last == 5 && (below || odd)); }
  bool Any() const { return last != 0 || below; }
};

// Cuts the last `count` digits off magnitude, noting them in dropped.
void DropDigits(Wide& magnitude, int count, Dropped& dropped) {
  for (int idx = 0; idx < count; ++idx) {
    dropped.below = dropped.Any();
    dropped.last = static_cast<int>(magnitude.Divide(10));
  }
}

// magnitude / 10^scale as a Decimal: digits are dropped, rounding half to even, until the
// scale is at most 28 and the magnitude fits 96 bits; nullopt when even the whole number
// does not fit.
std::optional<Decimal> Fit(Wide magnitude, int scale, bool negative, Dropped dropped = {}) {
  for (;;) {
    bool cut = false;
    while (scale > Decimal::kMaxScale || !magnitude.FitsIn96Bits()) {
      if (scale == 0) return std::nullopt;
      DropDigits(magnitude, 1, dropped);
      --scale;
      cut = true;
    }
    if (!cut || !dropped.RoundsUp(magnitude.IsOdd())) break;
    magnitude.MultiplyAdd(1, 1);
    dropped = {};
    if (magnitude.FitsIn96Bits()) break;  // else 2^96 exactly: one digit more goes
  }
  Decimal result;
  result.scale = static_cast<std::uint8_t>(scale);
  result.hi = magnitude.Hi();
  result.lo = magnitude.Lo();
  result.negative = negative && !result.IsZero();
  return result;
}

// Both magnitudes at the larger of the two scales, which is returned.
int Align(const Decimal& a, const Decimal& b, Wide& wide_a, Wide& wide_b) {
  wide_a = Wide::Of(a);
  wide_b = Wide::Of(b);
  const int scale = std::max(a.scale, b.scale);
  wide_a.ScaleUp(scale - a.scale);
  wide_b.ScaleUp(scale - b.scale);
  return scale;
}

// Digits kept from a text before the rest only decides the rounding: more than 29 whole
// digits and 28 decimals, fewer than 256 bits hold.
constexpr int kParsedDigits = 72;

template <class Char>
std::optional<Decimal> ParseText(std::basic_string_view<Char> text, Char point) {
  std::size_t pos = 0;
  const bool negative = !text.empty() && text[0] == Char('-');
  if (!text.empty() && (text[0] == Char('-') || text[0] == Char('+'))) ++pos;
  Wide magnitude;
  Dropped dropped;
  int kept = 0, scale = 0, digits = 0;
  bool in_fraction = false;
  for (; pos < text.size(); ++pos) {
    const Char ch = text[pos];
    if (ch == point && !in_fraction) {
      in_fraction = true;
      continue;
    }
    if (ch < Char('0') || ch > Char('9')) return std::nullopt;
    ++digits;
    const int digit = static_cast<int>(ch - Char('0'));
    if (kept < kParsedDigits) {
      if (kept > 0 || digit != 0) ++kept;
      magnitude.MultiplyAdd(10, static_cast<std::uint32_t>(digit));
      scale += in_fraction ? 1 : 0;
    } else if (!in_fraction) {
      return std::nullopt;  // a whole part of more than 72 digits
    } else {
      dropped.below = dropped.below || digit != 0;
    }
  }
  if (digits == 0) return std::nullopt;
  // Digits past kParsedDigits lie below every digit Fit drops: they count as further down.
  return Fit(magnitude, scale, negative, {0, dropped.below});
}

}  // namespace

double Decimal::ToDouble() const { return std::strtod(ToText().c_str(), nullptr); }

// Works from the 15 significant digits of "%.14e", so small magnitudes keep their digits
// instead of rounding to zero in fixed notation.
Decimal Decimal::FromDouble(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.14e", std::fabs(value));
  unsigned __int128 digits = 0;
  for (const char* p = text; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits = digits * 10 + static_cast<unsigned>(*p - '0');
  }
  int scale = 14 - std::atoi(std::strchr(text, 'e') + 1);
  while (scale > 0 && digits % 10 == 0) {
    digits /= 10;
    --scale;
  }
  for (; scale > kMaxScale + 1; --scale) digits /= 10;
  if (scale > kMaxScale) {
    digits = (digits + 5) / 10;  // the first dropped digit alone decides
    --scale;
  }
  for (; scale < 0; ++scale) digits *= 10;
  Decimal result;
  result.negative = std::signbit(value) && digits != 0;
  result.scale = static_cast<std::uint8_t>(scale);
  result.lo = static_cast<std::uint64_t>(digits);
  result.hi = static_cast<std::uint32_t>(digits >> 64);
  return result;
}

Decimal Decimal::FromInteger(std::int64_t value) { return FromScaled(value, 0); }

Decimal Decimal::FromScaled(std::int64_t units, int scale) {
  Decimal result;
  result.negative = units < 0;
  result.lo = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  result.scale = static_cast<std::uint8_t>(scale);
  return result;
}

std::optional<Decimal> Decimal::Parse(std::u16string_view text, char16_t point) { return ParseText(text, point); }
std::optional<Decimal> Decimal::Parse(std::string_view text, char point) { return ParseText(text, point); }

// Scripts print Decimals once per value of a column: the magnitude's digits, least
// significant first, come from 128-bit division, which 96 bits fit.
std::string Decimal::ToText() const {
  unsigned __int128 magnitude = (static_cast<unsigned __int128>(hi) << 64) | lo;
  std::string digits;
  while (magnitude != 0 || static_cast<int>(digits.size()) <= scale) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  std::size_t trailing = 0;  // zeros at the fraction's end
  while (trailing < static_cast<std::size_t>(scale) && digits[trailing] == '0') ++trailing;
  std::string text = negative && !IsZero() ? "-" : "";
  for (std::size_t idx = digits.size(); idx-- > trailing;) {
    text.push_back(digits[idx]);
    if (idx == static_cast<std::size_t>(scale) && idx > trailing) text.push_back('.');
  }
  return text;
}

Decimal Decimal::Negated() const {
  Decimal result = *this;
  result.negative = !negative && !IsZero();
  return result;
}

std::optional<Decimal> Decimal::Add(const Decimal& a, const Decimal& b) {
  Wide wide_a, wide_b;
  const int scale = Align(a, b, wide_a, wide_b);
  if (a.negative == b.negative) {
    wide_a.Add(wide_b);
    return Fit(wide_a, scale, a.negative);
  }
  if (Wide::Compare(wide_a, wide_b) >= 0) {
    wide_a.Subtract(wide_b);
    return Fit(wide_a, scale, a.negative);
  }
  wide_b.Subtract(wide_a);
  return Fit(wide_b, scale, b.negative);
}

std::optional<Decimal> Decimal::Subtract(const Decimal& a, const Decimal& b) {
  Decimal negated_b = b;
  negated_b.negative = !b.negative;
  return Add(a, negated_b);
}

std::optional<Decimal> Decimal::Multiply(const Decimal& a, const Decimal& b) {
  return Fit(Wide::Product(Wide::Of(a), Wide::Of(b)), a.scale + b.scale, a.negative != b.negative);
}

std::optional<Decimal> Decimal::Divide(const Decimal& a, const Decimal& b) {
  if (b.IsZero()) return std::nullopt;
  // The quotient to one decimal more than a Decimal keeps, so that Fit rounds it.
  constexpr int kScale = kMaxScale + 1;
  Wide quotient = Wide::Of(a);
  quotient.ScaleUp(kScale + b.scale - a.scale);
  const bool remainder = quotient.DivideLong(Wide::Of(b));
  std::optional<Decimal> result = Fit(quotient, kScale, a.negative != b.negative, {0, remainder});
  if (!result || remainder) return result;
  // An exact quotient keeps the decimals it needs: 10 / 4 is 2.5.
  Wide magnitude = Wide::Of(*result);
  int scale = result->scale;
  for (Wide shorter = magnitude; scale > 0 && shorter.Divide(10) == 0; shorter = magnitude) {
    magnitude = shorter;
    --scale;
  }
  return Fit(magnitude, scale, result->negative);
}

Decimal Decimal::Rounded(int places) const {
  if (places >= scale) return *this;
  Wide magnitude = Wide::Of(*this);
  Dropped dropped;
  DropDigits(magnitude, scale - places, dropped);
  if (dropped.RoundsUp(magnitude.IsOdd())) magnitude.MultiplyAdd(1, 1);
  return *Fit(magnitude, places, negative);  // a digit fewer leaves room for the carry
}

Decimal Decimal::Whole(bool down) const {
  Wide magnitude = Wide::Of(*this);
  Dropped dropped;
  DropDigits(magnitude, scale, dropped);
  if (down && negative && dropped.Any()) magnitude.MultiplyAdd(1, 1);
  return *Fit(magnitude, 0, negative);
}

std::optional<std::int64_t> Decimal::ToScaled(int units_scale) const {
  const Decimal rounded = Rounded(units_scale);
  Wide magnitude = Wide::Of(rounded);
  magnitude.ScaleUp(units_scale - rounded.scale);
  if (!magnitude.FitsIn64Bits()) return std::nullopt;
  const std::uint64_t units = magnitude.Lo();
  const std::uint64_t limit = (std::uint64_t{1} << 63) - (rounded.negative ? 0 : 1);
  if (units > limit) return std::nullopt;
  return static_cast<std::int64_t>(rounded.negative ? 0 - units : units);
}

int Decimal::Compare(const Decimal& a, const Decimal& b) {
  const bool a_negative = a.negative && !a.IsZero(), b_negative = b.negative && !b.IsZero();
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  Wide wide_a, wide_b;
  Align(a, b, wide_a, wide_b);
  const int magnitude = Wide::Compare(wide_a, wide_b);
  return a_negative ? -magnitude : magnitude;
}

}  // namespace pelmaris::core
