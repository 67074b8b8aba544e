#pragma once
// VB-style number format strings as cube measures and FORMAT_STRING use them:
// "#,##0.00", "0.000", "#,##0", "0", "0.0%", "$#,##0.00", "\"EUR\" 0.00", sections
// "pos;neg;zero", and the named formats General Number, Currency, Fixed, Standard,
// Percent, Scientific, Yes/No, True/False, On/Off.
#include <string>
#include <string_view>

namespace pelmaris::olap::mdx {

struct NumberSymbols {
  std::string decimal = ".";
  std::string thousands = ",";
  std::string currency = "$";
};

// Symbols of the locale in use (the locale service's).
NumberSymbols LocaleNumberSymbols();

// '.' and ',' in the format stand for the decimal and thousands symbols; quoted text and
// characters after '\' are copied. An empty format gives the general number form.
std::string FormatNumber(double value, std::string_view format, const NumberSymbols& symbols);

}  // namespace pelmaris::olap::mdx
