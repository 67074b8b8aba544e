#pragma once
// VB-style number format strings as cube measures and FORMAT_STRING use them:
// "#,##0.00", "0.000", "#,##0", "0", "0.0%", "$#,##0.00", "\"EUR\" 0.00", sections
// "pos;neg;zero", and the named formats General Number, Currency, Fixed, Standard,
// Percent, Scientific, Yes/No, True/False, On/Off.
#include <string>
#include <string_view>
#include <vector>

namespace pelmaris::olap::mdx {

struct NumberSymbols {
  std::string decimal = ".";
  std::string thousands = ",";
  std::string currency = "$";
};

// Symbols of the locale in use (the locale service's).
NumberSymbols LocaleNumberSymbols();

// A format read once, for the many values of a result. '.' and ',' in the format stand for the
// decimal and thousands symbols; quoted text and characters after '\' are copied. An empty
// format gives the general number form.
class NumberFormat {
 public:
  NumberFormat(std::string_view format, const NumberSymbols& symbols);
  ~NumberFormat();
  NumberFormat(NumberFormat&&) noexcept;
  NumberFormat& operator=(NumberFormat&&) noexcept;

  std::string Apply(double value) const;

  struct Section;  // one of "pos;neg;zero", as read

 private:
  NumberSymbols symbols_;
  bool general_ = false;
  std::vector<Section> sections_;  // empty for the general form
};

std::string FormatNumber(double value, std::string_view format, const NumberSymbols& symbols);

}  // namespace pelmaris::olap::mdx
