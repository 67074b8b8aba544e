#include "platform/olap/mdx/number_format.h"

#include <gtest/gtest.h>

namespace pelmaris::olap::mdx {
namespace {

TEST(NumberFormat, Patterns) {
  const NumberSymbols us;
  struct Case {
    double value;
    const char* format;
    const char* text;
  } cases[] = {
      {565238.13, "#,##0.00", "565,238.13"},
      {-1234567.891, "#,##0.00", "-1,234,567.89"},
      {0.004, "#,##0.00", "0.00"},
      {-0.004, "#,##0.00", "0.00"},  // rounds to zero: no minus sign
      {999.999, "#,##0.00", "1,000.00"},
      {266773, "#,##0", "266,773"},
      {1.23456, "0.000", "1.235"},
      {2.5, "0", "3"},
      {1.005, "0.00", "1.01"},
      {0.0004, "0.000", "0.000"},
      {0.0005, "0.000", "0.001"},
      {99.5, "0", "100"},
      {12, "0", "12"},
      {0.256, "0%", "26%"},
      {0.256, "0.0%", "25.6%"},
      {1234.5, "$#,##0.00", "$1,234.50"},
      {-1234.5, "$#,##0.00", "-$1,234.50"},
      {1234.5, "Currency", "$1,234.50"},
      {-1234.5, "Currency", "($1,234.50)"},
      {0.5, "Percent", "50.00%"},
      {1234.5, "Standard", "1,234.50"},
      {1234.5, "Fixed", "1234.50"},
      {5, "\"EUR \"0.00", "EUR 5.00"},
      {5, "0.00\\ \\k\\g", "5.00 kg"},
      {5, "#.##", "5."},
      {0.5, "#.##", ".5"},
      {1.5, "0.0#", "1.5"},
      {1.567, "0.0#", "1.57"},
      {-3, "0;(0)", "(3)"},
      {0, "0.00;(0.00);\"zero\"", "zero"},
      {1234567, "#,##0,", "1,235"},
      {1234.5, "", "1234.5"},
      {0.1 + 0.2, "General Number", "0.3"},
      {1e20, "", "1E+20"},
      {12345, "0.00E+00", "1.23E+04"},
      {0.000123, "0.00E+00", "1.23E-04"},
      // Values whose shortest text has more than 15 digits show 15 of them.
      {0.1 + 0.2, "0.0000000000000000", "0.3000000000000000"},
      {1.0 / 3, "0.00000000000000000", "0.33333333333333300"},
      {123456789012345.67, "#,##0.00", "123,456,789,012,346.00"},
      {999.9999999999999, "0.00", "1000.00"},
      {9.9996, "0.000", "10.000"},
      {0.000123456, "0.00000000", "0.00012346"},
      {1e15, "#,##0", "1,000,000,000,000,000"},
      {5, "000", "005"},
      {1, "Yes/No", "Yes"},
      {0, "Yes/No", "No"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatNumber(c.value, c.format, us), c.text);
  }
}

TEST(NumberFormat, LocaleSymbols) {
  const NumberSymbols german{",", ".", "EUR"};
  EXPECT_EQ(FormatNumber(1234567.891, "#,##0.00", german), "1.234.567,89");
  EXPECT_EQ(FormatNumber(0.5, "0.0%", german), "50,0%");
  EXPECT_EQ(FormatNumber(1234.5, "", german), "1234,5");
  EXPECT_EQ(FormatNumber(1234.5, "Currency", german), "EUR1.234,50");
}

}  // namespace
}  // namespace pelmaris::olap::mdx
