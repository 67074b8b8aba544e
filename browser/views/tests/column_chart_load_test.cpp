// The bar chart filled from a real cube: axes, colours, drill commands and the export script.
#include <gtest/gtest.h>

#include "browser/document/tests/browser_test_support.h"
#include "browser/views/ColumnChartLayout.h"
#include "browser/views/ColumnChartLoad.h"
#include "browser/views/tests/chart_test_support.h"
#include "platform/core/split_array.h"
#include "platform/core/text_codec.h"

namespace {

using browser_test::BrowserTest;

// An axis set to a member's path shows the members beneath it: with [All Stores] on an axis the
// categories are USA, Mexico and Canada, not the total itself.
constexpr const char16_t* kStores = u"[Store].[All Stores]";
constexpr const char16_t* kProducts = u"[Product].[All Products]";

// The script is UTF-16LE with a two-byte mark in front, which is cut off before decoding. Only
// text closed by CR LF becomes a line, so anything after the last CR LF is left out of the result.
std::vector<CString> ScriptLines(const CPelmarisReaderDoc& doc) {
  const std::string bytes = browser_test::ReadBytes(browser_test::PathOf(doc.GetExportScriptPath()));
  std::vector<CString> lines;
  // substr(2) throws on fewer than two bytes, so an empty script file gives an empty list instead.
  if (bytes.size() < 2) return lines;
  const CString text(pelmaris::core::Utf16LeBytesToUtf16(std::string_view(bytes).substr(2)));
  int start = 0;
  // The step must move start before it searches again. For "a\r\nb\r\n" the ends are 1 and 4,
  // start goes 0, 3, 6, and the search from 6 gives -1, which stops the loop.
  for (int end = text.Find(u"\r\n"); end >= 0; start = end + 2, end = text.Find(u"\r\n", start)) {
    lines.push_back(text.Mid(start, end - start));
  }
  return lines;
}

// The whole line has to match, leading spaces included.
bool HasLine(const std::vector<CString>& lines, const CString& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ColumnChartLoadTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    doc_ = OpenDocument(browser_test::BuildSalesCube(folder_));
    doc_->SetViewType(3, false);
  }
  // The label and strip rectangles that the click test aims at are read only after this call, so
  // it has to follow every load.
  void Layout() {
    LayoutChart(chart_, metrics_.Measure(), {800, 600}, [](double value) { return CString(std::to_string(value)); });
  }

  // Members are destroyed in reverse order, so the document goes before the folder that holds its
  // cube file.
  browser_test::TempFolder folder_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
  chart_test::FixedMetrics metrics_;
  CColumnChart chart_;
};

TEST_F(ColumnChartLoadTest, TwoAxesGiveSeriesInPaletteOrderAndTheirScript) {
  doc_->SetRowsAxis(kStores, false);
  doc_->SetColumnsAxis(kProducts, false);
  ASSERT_TRUE(LoadColumnChart(*doc_, chart_));
  EXPECT_EQ(chart_.m_bHasSeries, 1);
  ASSERT_EQ(chart_.m_Categories.size(), 3u);  // in the cube's member order: USA, Mexico, Canada
  const CCategory& usa = *chart_.m_Categories[0];
  EXPECT_EQ(usa.m_strCaption, CString(u"USA"));
  EXPECT_EQ(usa.m_strUniqueName, CString(u"[Store].[All Stores].[USA]"));
  EXPECT_EQ(usa.m_bDrillable, 1);
  ASSERT_EQ(usa.m_Series.size(), 3u);  // Drink, Food, Non-Consumable
  EXPECT_EQ(usa.m_Series[0]->m_strTooltipTitle, CString(u"USA / Drink"));
  EXPECT_EQ(usa.m_Series[0]->m_dValue, 10);
  EXPECT_EQ(usa.m_Series[1]->m_dValue, 60);
  EXPECT_EQ(usa.m_Series[2]->m_dValue, 0);  // an empty cell is a bar of 0
  EXPECT_EQ(usa.m_Series[1]->m_strTooltipText.Left(7), CString(u"Sales: "));
  for (const auto& category : chart_.m_Categories) {
    // Each category restarts the palette: 9999FF, 993366, FFFFCC with red in the low byte.
    EXPECT_EQ(category->m_Series[0]->m_crColor, 0xFF9999u);
    // 993366 is red 99, green 33, blue 66; with red lowest that reads 0x663399.
    EXPECT_EQ(category->m_Series[1]->m_crColor, 0x663399u);
    EXPECT_EQ(category->m_Series[2]->m_crColor, 0xCCFFFFu);
  }
  const auto lines = ScriptLines(*doc_);
  // The checks below read up to index 12, so at least 13 lines are needed.
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[0], CString(u"Const xlBarClustered = 57"));
  EXPECT_EQ(lines[2], CString(u"Set objXL = CreateObject(\"Excel.Application\")"));
  // Row 1 takes the series captions and column 1 the category captions, so the figures start at
  // cell (2,2).
  EXPECT_EQ(lines[9], CString(u"line=2"));
  EXPECT_EQ(lines[10], CString(u"col=2"));
  EXPECT_EQ(lines[11], CString(u"objXL.Cells(line,1)=\"USA\""));
  EXPECT_EQ(lines[12], CString(u"objXL.Cells(1,col)=\"Drink\""));
  EXPECT_TRUE(HasLine(lines, u"objXL.Cells(line,col)=60"));
  // Column 1 holds captions, so sheet column c feeds series c-1: the heading in column 2 names
  // series 1.
  EXPECT_TRUE(HasLine(lines, u"  objChart.SeriesCollection(c-1).Name =  \"=\" & objWorkSheet.Name & \"!R1C\" & c"));
  EXPECT_EQ(lines.back(), CString(u"objXL.Visible = True"));
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ColumnChartLoadTest, OneAxisAndMeasuresMovedOff) {
  doc_->SetRowsAxis(kAxisMeasures, false);
  doc_->SetColumnsAxis(kStores, false);
  ASSERT_TRUE(LoadColumnChart(*doc_, chart_));
  // The load itself rewrites the document's axes: the stores move from columns to rows and the
  // columns become empty.
  EXPECT_EQ(doc_->GetRowsAxis(), CString(kStores));
  EXPECT_EQ(doc_->GetColumnsAxis(), CString(kAxisEmpty));
  EXPECT_EQ(chart_.m_bHasSeries, 0);
  ASSERT_EQ(chart_.m_Categories.size(), 3u);
  for (const auto& category : chart_.m_Categories) {
    ASSERT_EQ(category->m_Series.size(), 1u);
    // A lone series takes the colour that comes third in the two-axis palette.
    EXPECT_EQ(category->m_Series[0]->m_crColor, 0xCCFFFFu);
    EXPECT_TRUE(category->m_Series[0]->m_strCaption.IsEmpty());
    EXPECT_EQ(category->m_Series[0]->m_strTooltipTitle, category->m_strCaption);
  }
  const auto lines = ScriptLines(*doc_);
  // With no series captions there is no heading row, so the figures start in row 1.
  EXPECT_TRUE(HasLine(lines, u"line=1"));
  EXPECT_TRUE(HasLine(lines, u"objXL.Cells(line,1)=\"USA\""));
  // 70 is the USA total, the 10, 60 and 0 of its three product groups in the test above.
  EXPECT_TRUE(HasLine(lines, u"objXL.Cells(line,2)=70"));
  // Doubled quotes stand for one inside a VBScript string, so the name assigned is ="Sales".
  EXPECT_TRUE(HasLine(lines, u"objChart.SeriesCollection(1).Name = \"=\"\"Sales\"\"\""));
}

TEST_F(ColumnChartLoadTest, EmptyAxesShowNothingWithoutAMessage) {
  const std::pair<CString, CString> cases[] = {{kAxisEmpty, kAxisEmpty}, {u"", kAxisEmpty}, {u"", u""}};
  for (const auto& [rows, columns] : cases) {
    // Each case starts from a cleared state, so no axis carries over from the case before.
    doc_->ClearState();
    doc_->SetRowsAxis(rows, false);
    doc_->SetColumnsAxis(columns, false);
    EXPECT_FALSE(LoadColumnChart(*doc_, chart_));
    EXPECT_TRUE(chart_.m_Categories.empty());
  }
  // An empty rows text with columns: the columns become the categories, no "Invalid query:".
  doc_->ClearState();
  doc_->SetColumnsAxis(kProducts, false);
  doc_->SetRowsAxis(u"", false);
  EXPECT_TRUE(LoadColumnChart(*doc_, chart_));
  EXPECT_EQ(chart_.m_Categories.size(), 3u);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ColumnChartLoadTest, ClicksDrillDownAndTheStripsDrillUp) {
  doc_->SetRowsAxis(kStores, false);
  doc_->SetColumnsAxis(u"[Time].[All Time]", false);
  ASSERT_TRUE(LoadColumnChart(*doc_, chart_));
  Layout();
  EXPECT_TRUE(chart_.m_rcRowsStrip.IsRectEmpty());
  // The rectangle is copied because the chart is loaded again further down.
  const CRect usa = chart_.m_Categories[0]->m_rcLabel;
  const int history = doc_->GetHistoryCount();
  ASSERT_TRUE(chart_.DrillAt(*doc_, {usa.left + 1, usa.top + 1}));
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Store].[All Stores].[USA]"));
  EXPECT_EQ(doc_->GetHistoryCount(), history + 1);

  // A drill changes the axis in the document; the chart has to be loaded and laid out again before
  // its path, labels and strips match it.
  ASSERT_TRUE(LoadColumnChart(*doc_, chart_));
  Layout();
  // The path now has two steps, All Stores and USA, which gives the strip something to drill up
  // to.
  ASSERT_EQ(chart_.m_RowsPath.GetSize(), 2);
  ASSERT_FALSE(chart_.m_rcRowsStrip.IsRectEmpty());
  // Leaf members (here the cities) are not drillable; years are.
  EXPECT_EQ(chart_.m_Categories[0]->m_bDrillable, 0);
  // A series label drills the columns axis, where a category label drills the rows.
  const CRect year = chart_.m_Categories[0]->m_Series[0]->m_rcLabel;
  ASSERT_TRUE(chart_.DrillAt(*doc_, {year.left, year.top}));
  EXPECT_EQ(doc_->GetColumnsAxis(), CString(u"[Time].[All Time].[1997]"));

  ASSERT_TRUE(LoadColumnChart(*doc_, chart_));
  Layout();
  ASSERT_FALSE(chart_.m_rcColumnsStrip.IsRectEmpty());
  // The left end of the strip stands for the top of the path, so this click goes from USA back to
  // All Stores.
  ASSERT_TRUE(chart_.DrillAt(*doc_, {chart_.m_rcRowsStrip.left, chart_.m_rcRowsStrip.top}));
  EXPECT_EQ(doc_->GetRowsAxis(), CString(kStores));
  ASSERT_TRUE(LoadColumnChart(*doc_, chart_));
  Layout();
  ASSERT_TRUE(chart_.DrillAt(*doc_, {chart_.m_rcColumnsStrip.left, chart_.m_rcColumnsStrip.top}));
  EXPECT_EQ(doc_->GetColumnsAxis(), CString(u"[Time].[All Time]"));
  // A point that hits no label or strip returns false.
  EXPECT_FALSE(chart_.DrillAt(*doc_, {1, 1}));
}

}  // namespace
