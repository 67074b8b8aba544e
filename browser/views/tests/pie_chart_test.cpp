// The pie chart: label placement with fixed metrics, hit tests and loads from real cubes.
#include <gtest/gtest.h>

#include <cmath>

#include "browser/document/tests/browser_test_support.h"
#include "browser/views/PieChart.h"
#include "browser/views/tests/chart_test_support.h"
#include "platform/core/text_codec.h"

namespace {

using browser_test::BrowserTest;

constexpr double kRadius = 200;

TEST(PieChartLayout, LabelsNeverOverlapAndSitOnTheirSide) {
  chart_test::FixedMetrics metrics;
  CPieChart pie(kRadius);
  // Many thin slices crowd their labels: each must move outward until clear.
  for (int slice_idx = 0; slice_idx < 40; ++slice_idx) {
    pie.AddSlice(slice_idx % 3 == 0 ? 50 : 1, u"1", 1, 0, u"[D].[m]", CString(u"Member number ") + CString(std::to_string(slice_idx)));
  }
  pie.ComputeAngles();
  pie.LayoutLabels(metrics.Measure());
  pie.ComputeBounds();
  double sweep_sum = 0;
  for (std::size_t slice_idx = 0; slice_idx < pie.m_Slices.size(); ++slice_idx) {
    const CPieSlice& slice = *pie.m_Slices[slice_idx];
    SCOPED_TRACE(slice_idx);
    sweep_sum += slice.m_dSweepAngle;
    for (std::size_t earlier = 0; earlier < slice_idx; ++earlier) {
      EXPECT_FALSE(slice.m_rcLabel.Intersects(pie.m_Slices[earlier]->m_rcLabel));
    }
    const double mid = slice.m_dStartAngle + slice.m_dSweepAngle / 2;
    const bool right = mid <= 90 || mid >= 270;
    EXPECT_EQ(slice.m_bLabelOnRight, right ? 1 : 0);
    EXPECT_EQ(right ? slice.m_rcLabel.left : slice.m_rcLabel.right,
              right ? slice.m_ptLeaderEnd.x - 5 : slice.m_ptLeaderEnd.x + 5);
    EXPECT_EQ(slice.m_rcLabel.Width(), slice.m_strCaption.GetLength() * 7 + 10);
    // The leader leaves the circle and ends at least 20 pixels beyond it.
    EXPECT_NEAR(std::hypot(slice.m_ptEdge.x, slice.m_ptEdge.y), kRadius, 1.5);
    EXPECT_GE(std::hypot(slice.m_ptLeaderEnd.x, slice.m_ptLeaderEnd.y), kRadius + 20 - 1.5);
    // Bounds hold every label, symmetric about the centre.
    EXPECT_EQ(slice.m_rcLabel.United(pie.m_rcBounds), pie.m_rcBounds);
  }
  EXPECT_NEAR(sweep_sum, 360, 1e-9);
  EXPECT_EQ(pie.m_rcBounds.left, -pie.m_rcBounds.right);
  EXPECT_EQ(pie.m_rcBounds.top, -pie.m_rcBounds.bottom);
  EXPECT_EQ(pie.m_Slices.front()->m_dStartAngle, -90);
}

TEST(PieChartLayout, HitTestsAndTheFortyPixelDisc) {
  chart_test::FixedMetrics metrics;
  CPieChart pie(kRadius);
  pie.AddSlice(-1, u"-1", 0, 0, u"[Measures].[a]", u"right half");  // negative values count by size
  pie.AddSlice(0, u"0", 1, 0, u"[D].[zero]", u"nothing");          // no slice
  pie.AddSlice(1, u"1", 1, 0, u"[D].[left]", u"left half");
  pie.ComputeAngles();
  pie.LayoutLabels(metrics.Measure());
  ASSERT_EQ(pie.m_Slices.size(), 2u);
  EXPECT_EQ(pie.CountVisibleSlices(), 2);
  const CPieSlice& right = *pie.m_Slices[0];
  const CPieSlice& left = *pie.m_Slices[1];
  EXPECT_EQ(pie.HitSliceByAngle({100, 0}), &right);
  EXPECT_EQ(pie.HitSliceByAngle({-100, 5}), &left);
  EXPECT_EQ(pie.HitSliceByAngle({0, -100}), &right);  // 12 o'clock starts the first slice
  EXPECT_EQ(pie.HitSliceByAngle({150, 150}), nullptr);  // inside the square, outside the circle
  EXPECT_EQ(right.m_bLabelOnRight, 1);
  EXPECT_EQ(left.m_bLabelOnRight, 0);
  const CRect& label = left.m_rcLabel;
  EXPECT_EQ(pie.HitLeaderEnd({label.right - 1, label.top}), &left);
  EXPECT_EQ(pie.HitLabel({label.right - 1, label.top}), nullptr);
  EXPECT_EQ(pie.HitLabel({label.left, label.top}), &left);
  EXPECT_EQ(pie.HitAny({label.left, label.top}), &left);

  const CBrowserServices services = browser_test::HeadlessServices();
  CPelmarisReaderDoc doc(services);
  pie.m_strRowsValue = u"[D].[All].[x]";
  pie.m_nDrillUpLevels = 0;
  EXPECT_FALSE(pie.IsHandAt({10, 0}));  // no disc; the slice there is a measure
  pie.m_nDrillUpLevels = 1;
  EXPECT_TRUE(pie.IsHandAt({40, 0}));
  EXPECT_TRUE(pie.IsHandAt({0, -40}));
  EXPECT_FALSE(pie.IsHandAt({41, 0}));
  EXPECT_FALSE(pie.DrillAt(doc, {40, 0}));  // the edge shows the hand but does not drill
  EXPECT_TRUE(pie.DrillAt(doc, {39, 0}));
  EXPECT_EQ(doc.GetRowsAxis(), CString(u"[D].[All]"));
  EXPECT_TRUE(pie.DrillAt(doc, {-100, 0}));
  EXPECT_EQ(doc.GetRowsAxis(), CString(u"[D].[left]"));
}

TEST(PieChartLayout, MemberDepth) {
  const std::pair<const char16_t*, int> cases[] = {
      {u"", -1}, {u"[Store]", 0}, {u"[Store].[All Stores]", 1}, {u"[Store].[All Stores].[USA]", 2},
      {u"[x]]y].[a]]]]b]", 1}, {u"plain", -1}};
  for (const auto& [member, depth] : cases) {
    SCOPED_TRACE(CString(member).ToUtf8());
    EXPECT_EQ(CPieChart::GetMemberDepth(member), depth);
  }
}

class PieChartLoadTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    doc_ = OpenDocument(browser_test::BuildSalesCube(folder_));
    doc_->SetViewType(2, false);
  }
  browser_test::TempFolder folder_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
  chart_test::FixedMetrics metrics_;
  CPieChart pie_{kRadius};
};

TEST_F(PieChartLoadTest, SlicesTooltipsAndTheDisc) {
  doc_->SetRowsAxis(u"[Store].[All Stores]", false);
  doc_->m_strDecimalSeparator = u",";
  ASSERT_TRUE(pie_.LoadData(*doc_, metrics_.Measure()));
  ASSERT_EQ(pie_.m_Slices.size(), 3u);
  EXPECT_EQ(pie_.m_nDrillUpLevels, 0);  // the top of a dimension with an All member
  EXPECT_DOUBLE_EQ(pie_.m_dSumOfAbsValues, 82);
  for (const auto& slice : pie_.m_Slices) {
    EXPECT_EQ(slice->m_strTitle, slice->m_strCaption);
    EXPECT_EQ(slice->m_strTooltipText.Left(7), CString(u"Sales: "));
    EXPECT_EQ(slice->m_strTooltipText.Right(21), CString(u"\n\nClick to drill down"));
  }
  const auto usa = std::find_if(pie_.m_Slices.begin(), pie_.m_Slices.end(),
                                [](const auto& slice) { return slice->m_strCaption == u"USA"; });
  ASSERT_NE(usa, pie_.m_Slices.end());
  EXPECT_GE((*usa)->m_strTooltipText.Find(u"(85,37%)"), 0) << (*usa)->m_strTooltipText.ToUtf8();
  EXPECT_EQ(pie_.m_Slices[0]->m_crColor, 0xFF9999u);

  doc_->SetRowsAxis(u"[Store].[All Stores].[USA]", false);
  ASSERT_TRUE(pie_.LoadData(*doc_, metrics_.Measure()));
  EXPECT_EQ(pie_.m_nDrillUpLevels, 1);
  EXPECT_TRUE(pie_.DrillAt(*doc_, {0, 0}));
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Store].[All Stores]"));
}

TEST_F(PieChartLoadTest, TooManyPiesThenAnEmptyRowsAxisClearsTheMessage) {
  std::vector<std::vector<std::u16string>> rows;
  for (int member_idx = 0; member_idx < 1001; ++member_idx) {
    rows.push_back({u"m" + CString(std::to_string(member_idx)).Str(), u"1"});
  }
  browser_test::VectorSource source({u"name", u"value"}, rows);
  pelmaris::olap::testing::BuildAndOpen(
      folder_, u"CREATE CUBE [Big] ( DIMENSION [Item],LEVEL [All Items] TYPE ALL ,LEVEL [Name] "
               u",MEASURE [Value] FUNCTION SUM TYPE DBTYPE_R8)",
      u"INSERT INTO [Big]([Item].[Name],Measures.[Value]) SELECT name,value FROM [t]", source, "big.cub");
  doc_ = OpenDocument(CString((folder_ / "big.cub").string()));
  doc_->SetRowsAxis(u"[Item].[All Items]", false);
  EXPECT_FALSE(pie_.LoadData(*doc_, metrics_.Measure()));
  EXPECT_EQ(pie_.m_strMessage, CString(u"Sorry, this pie chart cannot be displayed: too many pies."));
  EXPECT_TRUE(pie_.m_Slices.empty());
  const std::string script = browser_test::ReadBytes(browser_test::PathOf(doc_->GetExportScriptPath()));
  EXPECT_NE(script.find(pelmaris::core::Utf16ToUtf16LeBytes(u"line=1\r\n")), std::string::npos);
  EXPECT_EQ(script.find(pelmaris::core::Utf16ToUtf16LeBytes(u"objXL.Cells")), std::string::npos);

  doc_->SetRowsAxis(kAxisEmpty, false);
  EXPECT_FALSE(pie_.LoadData(*doc_, metrics_.Measure()));
  EXPECT_TRUE(pie_.m_strMessage.IsEmpty());
}

TEST_F(PieChartLoadTest, ExportScriptHoldsEveryNumericPosition) {
  doc_->SetRowsAxis(u"[Product].[All Products]", false);
  ASSERT_TRUE(pie_.LoadData(*doc_, metrics_.Measure()));
  const std::string bytes = browser_test::ReadBytes(browser_test::PathOf(doc_->GetExportScriptPath()));
  const CString text(pelmaris::core::Utf16LeBytesToUtf16(std::string_view(bytes).substr(2)));
  EXPECT_EQ(text.Left(17), CString(u"Const xlPie = 5\r\n"));
  EXPECT_GE(text.Find(u"objXL.Cells(line,1)=\"Drink\"\r\nobjXL.Cells(line,2)=15\r\nline = line + 1\r\n"), 0);
  EXPECT_GE(text.Find(u"objChart.ChartWizard objWorkSheet.Range(\"A1:B\"& line-1),xlPie,1,2,1\r\n"), 0);
  EXPECT_EQ(text.Right(22), CString(u"objXL.Visible = True\r\n"));
}

}  // namespace
