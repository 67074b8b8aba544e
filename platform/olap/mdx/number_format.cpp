#include "platform/olap/mdx/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

std::string GroupDigits(const std::string& digits, const std::string& separator) {
  std::string out;
  const size_t count = digits.size();
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

// Digits of a non-negative value with the section's decimals: integer and fraction text.
// Works on the value's 15 significant decimal digits and rounds half away from zero, so
// 2.5 gives 3 and 1.005 gives 1.01 as users expect from a format, not as binary doubles round.
void SplitDigits(double value, int decimals, std::string& int_part, std::string& fraction) {
  // to_chars gives printf's digits, correctly rounded, without printf's cost; the digits are
  // laid out in `fraction` and cut there, so a cell's number needs no allocation.
  char buffer[64];
  char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
  char* const exp_at = std::find(buffer, end, 'e');
  int exponent = 0;
  std::from_chars(exp_at + (exp_at[1] == '+' ? 2 : 1), end, exponent);
  int point = exponent + 1;  // digits before the decimal point
  std::string& digits = fraction;
  digits.clear();
  if (point < 0) {
    digits.append(static_cast<size_t>(-point), '0');
    point = 0;
  }
  digits += buffer[0];
  digits.append(buffer + 2, exp_at);  // 15 digits in all
  if (static_cast<int>(digits.size()) < point + decimals) digits.append(point + decimals - digits.size(), '0');
  const size_t keep = static_cast<size_t>(point + decimals);
  const bool round_up = keep < digits.size() && digits[keep] >= '5';
  digits.resize(keep);
  if (round_up) {
    int at = static_cast<int>(keep) - 1;
    while (at >= 0 && digits[at] == '9') digits[at--] = '0';
    if (at >= 0) {
      ++digits[at];
    } else {
      digits.insert(0, "1");
      ++point;
    }
  }
  const size_t first = std::min(digits.find_first_not_of('0'), static_cast<size_t>(point));
  int_part.assign(digits, first, static_cast<size_t>(point) - first);
  if (int_part.empty()) int_part = "0";
  digits.erase(0, static_cast<size_t>(point));
}

std::string FormatMantissa(double value, const Section& section, const NumberSymbols& symbols,
                           bool& all_zero) {
  std::string int_part, fraction;
  SplitDigits(value, section.decimals, int_part, fraction);
  while (static_cast<int>(fraction.size()) > section.required_decimals && !fraction.empty() &&
         fraction.back() == '0') {
    fraction.pop_back();
  }
  all_zero = int_part.find_first_not_of('0') == std::string::npos &&
             fraction.find_first_not_of('0') == std::string::npos;
  if (int_part == "0" && section.min_int_digits == 0) int_part.clear();
  while (static_cast<int>(int_part.size()) < section.min_int_digits) int_part.insert(0, "0");
  std::string out = section.group ? GroupDigits(int_part, symbols.thousands) : int_part;
  if (section.has_point) {
    out += symbols.decimal;
    out += fraction;
  }
  return out;
}

std::string FormatScientific(double value, const Section& section, const NumberSymbols& symbols,
                             bool& all_zero) {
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
  std::string out = FormatMantissa(value, section, symbols, all_zero);
  std::string digits = std::to_string(std::abs(exponent));
  while (static_cast<int>(digits.size()) < section.exponent_digits) digits.insert(0, "0");
  out += "E";
  if (exponent < 0) {
    out += "-";
  } else if (section.exponent_plus) {
    out += "+";
  }
  return out + digits;
}

std::string FormatWithSection(double value, const Section& section, const NumberSymbols& symbols,
                              bool minus) {
  if (!section.has_digits) return (minus ? "-" : "") + section.prefix + section.suffix;
  double scaled = std::fabs(value);
  if (section.percent) scaled *= 100;
  for (int i = 0; i < section.scale_thousands; ++i) scaled /= 1000;
  bool all_zero = false;
  const std::string number = section.scientific ? FormatScientific(scaled, section, symbols, all_zero)
                                                : FormatMantissa(scaled, section, symbols, all_zero);
  // A value that rounds to zero shows no minus sign.
  return (minus && !all_zero ? "-" : "") + section.prefix + number + section.suffix;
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
