#pragma once
// The Automation Decimal: a 96-bit whole number, a sign and a power-of-ten scale. Holds 28
// to 29 significant digits exactly, which data sources' DECIMAL and NUMERIC columns need.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmaris::core {

// value = (negative ? -1 : 1) * (hi * 2^64 + lo) / 10^scale.
struct Decimal {
  static constexpr int kMaxScale = 28;
  // Largest magnitude, 2^96 - 1: doubles at or beyond it have no Decimal form.
  static constexpr double kLimit = 79228162514264337593543950335.0;

  std::uint8_t scale = 0;  // 0..28
  bool negative = false;
  std::uint32_t hi = 0;
  std::uint64_t lo = 0;

  // The nearest double.
  double ToDouble() const;
  // Rounds to at most 15 significant digits; |value| must be below kLimit.
  static Decimal FromDouble(double value);
  static Decimal FromInteger(std::int64_t value);
  // An integer count of 10^-scale units (Currency is one with scale 4).
  static Decimal FromScaled(std::int64_t units, int scale);

  // "-123.4500": a sign, digits and one decimal point, nothing else. Digits beyond what 96
  // bits hold are rounded off half to even as far as the fraction reaches; nullopt for any
  // other text and for a whole part beyond 96 bits.
  static std::optional<Decimal> Parse(std::u16string_view text, char16_t point = u'.');
  static std::optional<Decimal> Parse(std::string_view text, char point = '.');
  // Every digit in fixed notation with "." as the point and no trailing zeros: "-1234.5".
  std::string ToText() const;

  bool IsZero() const { return hi == 0 && lo == 0; }
  Decimal Negated() const;
  // Exact results rounded half to even to the scale where they fit; nullopt on overflow.
  static std::optional<Decimal> Add(const Decimal& a, const Decimal& b);
  static std::optional<Decimal> Subtract(const Decimal& a, const Decimal& b);
  static std::optional<Decimal> Multiply(const Decimal& a, const Decimal& b);
  // a / b rounded half to even to the 28 or 29 significant digits 96 bits hold, without
  // trailing zeros; nullopt when b is zero or the whole part does not fit.
  static std::optional<Decimal> Divide(const Decimal& a, const Decimal& b);
  // Rounded half to even to `places` decimals; the same value when it has no more.
  Decimal Rounded(int places) const;
  // The whole number below (down) or toward zero.
  Decimal Whole(bool down) const;
  // The value in units of 10^-scale (Currency is scale 4), rounded half to even; nullopt when
  // that count does not fit 64 signed bits.
  std::optional<std::int64_t> ToScaled(int scale) const;
  // -1, 0 or 1 by value: 1.5 and 1.50 are equal.
  static int Compare(const Decimal& a, const Decimal& b);

  // The same stored form (1.5 and 1.50 differ); Compare compares values.
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

}  // namespace pelmaris::core
