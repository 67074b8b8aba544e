#include "platform/olap/mdx/number_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/locale.h"
#include "platform/olap/mdx/parser.h"

namespace pelmaris::olap::mdx {

NumberSymbols LocaleNumberSymbols() {
  const core::Locale& locale = core::Locale::Current();
  return {locale.decimal_symbol.ToUtf8(), locale.thousands_symbol.ToUtf8(), locale.currency_symbol.ToUtf8()};
}

// One section of a custom format, cut into the literal text around the number and the
// description of the digits.
struct NumberFormat::Section {
  bool given = false;  // the format had text for it
  std::string prefix;
  std::string suffix;
  int min_int_digits = 0;
  int required_decimals = 0;
  int decimals = 0;
  bool has_point = false;
  bool group = false;
  int scale_thousands = 0;  // commas right before the point: each divides by 1000
  bool percent = false;
  bool scientific = false;
  bool exponent_plus = false;
  int exponent_digits = 0;
  bool has_digits = false;
};

namespace {

using Section = NumberFormat::Section;

std::vector<std::string> SplitSections(std::string_view format) {
  std::vector<std::string> sections(1);
  for (size_t i = 0; i < format.size(); ++i) {
    const char ch = format[i];
    if (ch == '"') {
      const size_t end = format.find('"', i + 1);
      const size_t stop = end == std::string_view::npos ? format.size() : end + 1;
      sections.back() += format.substr(i, stop - i);
      i = stop - 1;
    } else if (ch == '\\' && i + 1 < format.size()) {
      sections.back() += format.substr(i, 2);
      ++i;
    } else if (ch == ';') {
      sections.emplace_back();
    } else {
      sections.back() += ch;
    }
  }
  return sections;
}

bool IsPlaceholder(char ch) { return ch == '0' || ch == '#'; }

Section ParseSection(std::string_view text) {
  Section section;
  section.given = !text.empty();
  bool after_point = false;
  bool in_exponent = false;
  int pending_commas = 0;  // commas seen since the last integer placeholder
  auto literal = [&](std::string_view piece) {
    (section.has_digits ? section.suffix : section.prefix) += piece;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '"') {
      const size_t end = text.find('"', i + 1);
      const size_t stop = end == std::string_view::npos ? text.size() : end;
      literal(text.substr(i + 1, stop - i - 1));
      i = stop;
    } else if (ch == '\\' && i + 1 < text.size()) {
      literal(text.substr(++i, 1));
    } else if (IsPlaceholder(ch) && in_exponent) {
      ++section.exponent_digits;
    } else if (IsPlaceholder(ch) && !section.suffix.empty()) {
      literal(text.substr(i, 1));  // digits after trailing literal text stay literal
    } else if (IsPlaceholder(ch)) {
      section.has_digits = true;
      if (after_point) {
        ++section.decimals;
        if (ch == '0') section.required_decimals = section.decimals;
      } else {
        if (pending_commas > 0) section.group = true;
        pending_commas = 0;
        if (ch == '0') ++section.min_int_digits;
      }
    } else if (ch == '.' && !after_point && !in_exponent) {
      after_point = true;
      section.has_point = true;
      section.has_digits = true;
      section.scale_thousands += pending_commas;
      pending_commas = 0;
    } else if (ch == ',' && section.has_digits && !after_point) {
      ++pending_commas;
    } else if ((ch == 'E' || ch == 'e') && section.has_digits && i + 1 < text.size() &&
               (text[i + 1] == '+' || text[i + 1] == '-')) {
      section.scientific = true;
      in_exponent = true;
      section.exponent_plus = text[i + 1] == '+';
      ++i;
    } else {
      if (ch == '%') section.percent = true;
      literal(text.substr(i, 1));
    }
  }
  if (!after_point) section.scale_thousands += pending_commas;
  return section;
}

// The 15 significant digits of a value in [1e-3, 1e15), correctly rounded (half to even, as
// to_chars rounds), into `digits`; returns the decimal exponent of the first, or false when
// the value is outside that range. The value times a power of ten is exact in 128 bits.
bool SignificantDigitsExactly(double value, char (&digits)[15], int& exponent) {
  static constexpr auto kPowers = [] {
    std::array<std::uint64_t, 19> powers{1};
    for (std::size_t at = 1; at < powers.size(); ++at) powers[at] = powers[at - 1] * 10;
    return powers;
  }();
  if (!(value >= 1e-3 && value < 1e15)) return false;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int shift = 1075 - static_cast<int>(bits >> 52);  // value = mantissa / 2^shift
  if (shift <= 0) return false;
  // floor(log10(2) * binary exponent) is the decimal exponent or one below it.
  int guess = (static_cast<int>(bits >> 52) - 1023) * 78913 >> 18;
  for (int tries = 0; tries < 2; ++tries) {
    const int scale = 14 - guess;  // 0 to 18 in the range above
    if (scale < 0 || scale >= static_cast<int>(kPowers.size())) return false;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowers[scale];
    auto rounded = static_cast<std::uint64_t>(scaled >> shift);
    const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (rounded & 1) != 0)) ++rounded;
    if (rounded >= kPowers[15]) {
      if (scaled >> shift >= kPowers[15]) {  // the guess was one too low
        ++guess;
        continue;
      }
      rounded = kPowers[14];  // 999...9.5 rounded up to the next power
      ++guess;
    }
    // Two halves of the digits, each its own chain of divisions.
    std::uint64_t high = rounded / kPowers[8], low = rounded % kPowers[8];
    for (int at = 14; at >= 7; --at, low /= 10) digits[at] = static_cast<char>('0' + low % 10);
    for (int at = 6; at >= 0; --at, high /= 10) digits[at] = static_cast<char>('0' + high % 10);
    exponent = guess;
    return true;
  }
  return false;
}

// The 15 significant digits of a non-negative finite value, correctly rounded, into `digits`;
// returns the decimal exponent of the first.
int SignificantDigits(double value, char (&digits)[15]) {
  int exponent = 0;
  if (SignificantDigitsExactly(value, digits, exponent)) return exponent;
  char buffer[64];
  char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
  char* const exp_at = std::find(buffer, end, 'e');
  digits[0] = buffer[0];
  std::copy(buffer + 2, exp_at, digits + 1);
  std::from_chars(exp_at + (exp_at[1] == '+' ? 2 : 1), end, exponent);
  return exponent;
}

// Appends a non-negative value's digits as the section lays them out; `all_zero` tells whether
// every digit shown is 0. Works on the value's 15 significant decimal digits and rounds half
// away from zero, so 2.5 gives 3 and 1.005 gives 1.01 as users expect from a format, not as
// binary doubles round.
void AppendMantissa(double value, const Section& section, const NumberSymbols& symbols, bool& all_zero,
                    std::string& out) {
  char significant[15];
  int point = SignificantDigits(value, significant) + 1;  // digits before the decimal point
  const int zeros = std::max(0, -point);                 // after the point, before the first digit
  point = std::max(point, 0);
  const std::size_t keep = static_cast<std::size_t>(point + section.decimals);
  // The digits laid out after a place for a carry: zeros, the significant ones, zeros up to
  // the last one shown. A cell's number fits the buffer on the stack.
  const std::size_t length = 1 + std::max<std::size_t>(keep, zeros + sizeof significant);
  char small[64];
  std::string large;
  if (length > sizeof small) large.resize(length);
  char* const digits = length > sizeof small ? large.data() : small;
  std::fill(digits, digits + length, '0');
  std::copy(std::begin(significant), std::end(significant), digits + 1 + zeros);
  if (1 + keep < length && digits[1 + keep] >= '5') {
    std::size_t at = keep;
    while (digits[at] == '9') digits[at--] = '0';
    ++digits[at];
  }
  const char* const int_end = digits + 1 + point;
  const char* const int_begin = std::find_if(static_cast<const char*>(digits), int_end, [](char ch) { return ch != '0'; });
  const std::string_view int_part(int_begin, static_cast<std::size_t>(int_end - int_begin));  // no leading zeros
  std::string_view fraction(int_end, static_cast<std::size_t>(section.decimals));
  while (fraction.size() > static_cast<std::size_t>(section.required_decimals) && fraction.back() == '0') {
    fraction.remove_suffix(1);
  }
  all_zero = int_part.empty() && fraction.find_first_not_of('0') == std::string_view::npos;
  const std::size_t padding = static_cast<std::size_t>(std::max(0, section.min_int_digits - static_cast<int>(int_part.size())));
  const std::size_t shown = padding + int_part.size();
  for (std::size_t i = 0; i < shown; ++i) {
    if (section.group && i > 0 && (shown - i) % 3 == 0) out += symbols.thousands;
    out += i < padding ? '0' : int_part[i - padding];
  }
  if (section.has_point) {
    out += symbols.decimal;
    out += fraction;
  }
}

void AppendScientific(double value, const Section& section, const NumberSymbols& symbols, bool& all_zero,
                      std::string& out) {
  int exponent = 0;
  if (value != 0) {
    exponent = static_cast<int>(std::floor(std::log10(value)));
    const int int_digits = std::max(1, section.min_int_digits);
    exponent -= int_digits - 1;
    value /= std::pow(10.0, exponent);
    // Rounding may carry into one more digit (9.996 -> 10.00).
    if (value + 0.5 * std::pow(10.0, -section.decimals) >= std::pow(10.0, int_digits)) {
      value /= 10;
      ++exponent;
    }
  }
  AppendMantissa(value, section, symbols, all_zero, out);
  std::string digits = std::to_string(std::abs(exponent));
  if (static_cast<int>(digits.size()) < section.exponent_digits) digits.insert(0, section.exponent_digits - digits.size(), '0');
  out += "E";
  if (exponent < 0) {
    out += "-";
  } else if (section.exponent_plus) {
    out += "+";
  }
  out += digits;
}

std::string FormatWithSection(double value, const Section& section, const NumberSymbols& symbols,
                              bool minus) {
  std::string out(minus ? "-" : "");
  out += section.prefix;
  if (section.has_digits) {
    double scaled = std::fabs(value);
    if (section.percent) scaled *= 100;
    for (int i = 0; i < section.scale_thousands; ++i) scaled /= 1000;
    bool all_zero = false;
    if (section.scientific) {
      AppendScientific(scaled, section, symbols, all_zero, out);
    } else {
      AppendMantissa(scaled, section, symbols, all_zero, out);
    }
    if (minus && all_zero) out.erase(0, 1);  // a value that rounds to zero shows no minus sign
  }
  out += section.suffix;
  return out;
}

std::string FormatGeneral(double value, const NumberSymbols& symbols) {
  char buffer[64];
  std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr);
  std::transform(text.begin(), text.end(), text.begin(), [](char ch) { return ch == 'e' ? 'E' : ch; });  // as %G
  const size_t exp = text.find('E');
  std::string mantissa = text.substr(0, exp);
  std::string exponent = exp == std::string::npos ? "" : text.substr(exp);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  const size_t point = mantissa.find('.');
  if (point != std::string::npos) mantissa.replace(point, 1, symbols.decimal);
  return mantissa + exponent;
}

// Named formats, compared without regard to case; empty when the name is not one of them.
std::string NamedFormat(std::string_view format, const NumberSymbols& symbols) {
  if (EqualsNoCase(format, "Currency")) {
    return "\"" + symbols.currency + "\"#,##0.00;(\"" + symbols.currency + "\"#,##0.00)";
  }
  if (EqualsNoCase(format, "Fixed")) return "0.00";
  if (EqualsNoCase(format, "Standard")) return "#,##0.00";
  if (EqualsNoCase(format, "Percent")) return "0.00%";
  if (EqualsNoCase(format, "Scientific")) return "0.00E+00";
  if (EqualsNoCase(format, "Yes/No")) return "\"Yes\";\"Yes\";\"No\"";
  if (EqualsNoCase(format, "True/False")) return "\"True\";\"True\";\"False\"";
  if (EqualsNoCase(format, "On/Off")) return "\"On\";\"On\";\"Off\"";
  return {};
}

}  // namespace

NumberFormat::NumberFormat(std::string_view format, const NumberSymbols& symbols) : symbols_(symbols) {
  general_ = format.empty() || EqualsNoCase(format, "General Number");
  if (general_) return;
  const std::string named = NamedFormat(format, symbols);
  for (const std::string& text : SplitSections(named.empty() ? format : named)) sections_.push_back(ParseSection(text));
}

NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

std::string NumberFormat::Apply(double value) const {
  if (std::isnan(value) || std::isinf(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
  if (general_) return FormatGeneral(value, symbols_);
  if (value < 0 && sections_.size() >= 2 && sections_[1].given) return FormatWithSection(value, sections_[1], symbols_, false);
  if (value == 0 && sections_.size() >= 3 && sections_[2].given) return FormatWithSection(value, sections_[2], symbols_, false);
  return FormatWithSection(value, sections_[0], symbols_, value < 0);
}

std::string FormatNumber(double value, std::string_view format, const NumberSymbols& symbols) {
  return NumberFormat(format, symbols).Apply(value);
}

}  // namespace pelmaris::olap::mdx
