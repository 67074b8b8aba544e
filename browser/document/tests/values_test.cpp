// Cell values, number texts, link values, the chart palette and axis step, colour texts and
// the Excel version check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "browser/document/CommandIds.h"
#include "browser/document/PelmarisReaderApp.h"
#include "browser/document/tests/browser_test_support.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/registry.h"

namespace {

using browser_test::BrowserTest;
using pelmaris::core::Variant;

class ValuesTest : public BrowserTest {};

TEST_F(ValuesTest, NumericVariants) {
  struct Case {
    Variant value;
    bool numeric;
    double number;
  };
  const Case cases[] = {
      {Variant(std::uint8_t{200}), true, 200},
      {Variant(std::int16_t{-7}), true, -7},
      {Variant(std::uint16_t{65535}), true, 65535},
      {Variant(-123456), true, -123456},
      {Variant(4000000000u), true, 4000000000.0},
      {Variant(0x8000000000000001ull), true, 9223372036854775808.0 + 1},
      {Variant(1.5f), true, 1.5},
      {Variant(2.25), true, 2.25},
      {Variant::I1(-3), true, -3},
      {Variant(5LL), false, 0},  // I8
      {Variant::Currency(12345), false, 0},
      {Variant(pelmaris::core::Decimal::FromDouble(1.5)), false, 0},
      {Variant(), false, 0},
      {Variant::Null(), false, 0},
      {Variant(u"12"), false, 0},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(static_cast<int>(each.value.Type()));
    EXPECT_EQ(CPelmarisReaderDoc::IsNumericVariant(each.value), each.numeric);
    EXPECT_EQ(CPelmarisReaderDoc::VariantToDouble(each.value), each.number);
  }
  EXPECT_GE(CPelmarisReaderDoc::VariantToDouble(Variant(0xFFFFFFFFFFFFFFFFull)), std::ldexp(1.0, 63));
}

TEST_F(ValuesTest, FormatNumber) {
  CPelmarisReaderDoc doc(services_);
  doc.m_strDecimalSeparator = u".";
  doc.m_strThousandsSeparator = u",";
  struct Case {
    double value;
    int decimals;
    bool trim;
    bool group;
    const char16_t* text;
  };
  const Case cases[] = {
      {1234567.891, 2, false, true, u"1,234,567.89"},
      {-1234, 0, false, true, u"-1,234"},
      {-123.4, 1, false, true, u"-123.4"},
      {-123456, 0, false, true, u"-123,456"},
      {1000, 2, true, true, u"1,000"},
      {0, 3, true, true, u"0"},
      {12.5, 2, true, false, u"12.5"},
      {1234.5, 2, false, false, u"1234.50"},
      {999, 0, false, true, u"999"},
      // No digit beyond the 17 a Double holds, nor one made up by rounding in binary.
      {1.2345678901234567e18, 2, true, true, u"1,234,567,890,123,456,800"},
      {1e18, 2, true, true, u"1,000,000,000,000,000,000"},
      {2.675, 2, true, true, u"2.68"},
      {-0.001, 2, true, true, u"0"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.value);
    EXPECT_EQ(doc.FormatNumber(each.value, each.decimals, each.trim, each.group), CString(each.text));
  }
  doc.m_strDecimalSeparator = u",";
  doc.m_strThousandsSeparator = u"\u00a0";
  EXPECT_EQ(doc.FormatNumber(-9876543.21, 2, false, true), CString(u"-9\u00a0876\u00a0543,21"));
}

TEST_F(ValuesTest, LinkValues) {
  EXPECT_EQ(CPelmarisReaderDoc::EncodeLinkValue(u"[Time].[All Time]"), CString(u"%5bTime%5d.%5bAll%20Time%5d"));
  EXPECT_EQ(CPelmarisReaderDoc::EncodeLinkValue(u"\u00e9"), CString(u"%c3%a9"));
  EXPECT_EQ(CPelmarisReaderDoc::EncodeLinkValue(u"a-b_c.d&#%"), CString(u"a-b_c.d%26%23%25"));
  // Half a surrogate pair goes as its WTF-8 bytes and decodes back to itself.
  for (const char16_t half : {char16_t{0xD800}, char16_t{0xDFFF}}) {
    const char16_t lone[] = {u'a', half, u'b', 0};
    const CString encoded = CPelmarisReaderDoc::EncodeLinkValue(lone);
    EXPECT_EQ(encoded, CString(half == 0xD800 ? u"a%ed%a0%80b" : u"a%ed%bf%bfb"));
    EXPECT_EQ(pelmaris::core::PercentDecode(encoded), CString(lone));
  }
  EXPECT_TRUE(MessageTexts().empty());
}

// Added to a link in place: encoded as the whole value, up to a NUL; half a surrogate pair as its
// WTF-8 bytes.
TEST_F(ValuesTest, LinkValuesAddedToALink) {
  const char16_t nul_inside[] = {u'[', u'x', 0, u'y', u']'};
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  const struct {
    CString value;
    bool valid;
    const char16_t* link;
  } cases[] = {{u"[Customer].[C 1]", true, u"#rows=%5bCustomer%5d.%5bC%201%5d"},
               {u"[Caf\u00e9 \U0001F600]", true, u"#rows=%5bCaf%c3%a9%20%f0%9f%98%80%5d"},
               {CString(nul_inside, 5), true, u"#rows=%5bx"},
               {lone, true, u"#rows=a%ed%a0%80b"}};
  for (const auto& each : cases) {
    std::u16string link = u"#rows=";
    EXPECT_EQ(CPelmarisReaderDoc::AppendEncodedLinkValue(link, each.value), each.valid) << each.value.ToUtf8();
    EXPECT_EQ(CString(link), CString(each.link)) << each.value.ToUtf8();
  }
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ValuesTest, PaletteAndAxisStep) {
  unsigned first = CPelmarisReaderDoc::GetFirstColorIndex();
  unsigned second = CPelmarisReaderDoc::GetFirstColorIndex();
  COLORREF last = 0;
  for (int color = 0; color < 55; ++color) {
    last = CPelmarisReaderDoc::NextChartColor(first);
    EXPECT_EQ(CPelmarisReaderDoc::NextChartColor(second), last);
  }
  EXPECT_EQ(last, 0xC0C0C0u);
  EXPECT_EQ(first, 55u);
  std::srand(1);
  const COLORREF random = CPelmarisReaderDoc::NextChartColor(first);
  std::srand(1);
  const unsigned red = std::rand() % 256, green = std::rand() % 256, blue = std::rand() % 256;
  EXPECT_EQ(random, red | green << 8 | blue << 16);
  EXPECT_EQ(first, 55u);
  unsigned start = 0;
  EXPECT_EQ(CPelmarisReaderDoc::NextChartColor(start), 0xFF9999u);  // 9999FF with red in the low byte

  const std::pair<double, int> steps[] = {{1.0, 1}, {1.74, 2}, {2.5, 2},  {2.51, 2}, {3.6, 5},  {6.4, 5},
                                          {7.5, 5}, {7.6, 10}, {9.9, 10}, {0.4, 1},  {12.0, 12}};
  for (const auto& [x, step] : steps) EXPECT_EQ(CPelmarisReaderDoc::RoundToNiceStep(x), step) << x;
}

TEST_F(ValuesTest, ColoursAndExcelVersion) {
  EXPECT_EQ(CPelmarisReaderApp::ParseHexColor(u"FFB700"), 0x0000B7FFu);
  EXPECT_EQ(CPelmarisReaderApp::ParseHexColor(CPelmarisReaderApp::GetColorLightBlue()), 0x00E9DCCEu);
  CPelmarisReaderDoc doc(services_);
  const std::pair<const char16_t*, int> versions[] = {{u"Excel.Application.9", 9},
                                                      {u"excel.application.11", 11},
                                                      {u"Excel.Application.12", 12},
                                                      {u"Excel.Sheet.12", 0}};
  for (const auto& [cur_ver, version] : versions) {
    SCOPED_TRACE(CString(cur_ver).ToUtf8());
    pelmaris::core::RegisterClassesRootValue(u"Excel.Application\\CurVer", u"",
                                             pelmaris::core::RegistryValue::String(cur_ver));
    EXPECT_EQ(CPelmarisReaderApp::GetExcelVersion(), version);
    ui().ClearMessages();
    doc.OnCommand(ID_EXCEL);
    EXPECT_EQ(MessageTexts().size(), version <= 9 ? 1u : 0u);
  }
  pelmaris::core::RegisterClassesRootValue(u"Excel.Application\\CurVer", u"",
                                           pelmaris::core::RegistryValue::String(u"Excel.Application.9"));
  ui().ClearMessages();
  doc.OnCommand(ID_EXCEL);
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0], CString(u"This feature requires Excel 2002 or later."));
}

}  // namespace
