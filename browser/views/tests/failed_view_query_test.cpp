// Each result view over a calculated measure that cannot be evaluated: the message names the
// unknown measure, and once the update has ended the measure shown before is back.
#include <gtest/gtest.h>

#include <functional>

#include "browser/document/tests/browser_test_support.h"
#include "browser/views/ColumnChartLoad.h"
#include "browser/views/GridPage.h"
#include "browser/views/PieChart.h"
#include "browser/views/tests/chart_test_support.h"
#include "platform/core/wnd_ref.h"

namespace {

using browser_test::BrowserTest;

class FailedViewQueryTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    pelmaris::core::GetHeadlessMessageLoop().Clear();
    doc_ = OpenDocument(browser_test::BuildSalesCube(
        folder_, "sales.cub", u",COMMAND (CREATE MEMBER [Sales].Measures.[Ratio] AS '[Measures].[Sales]/[Measures].[Units]')"));
  }

  browser_test::TempFolder folder_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
};

TEST_F(FailedViewQueryTest, EveryViewNamesTheUnknownMeasureAndShowsTheLastStateAgain) {
  const chart_test::FixedMetrics metrics;
  CPieChart pie(100);
  CColumnChart bar;
  struct Case {
    int view_type;
    std::function<bool()> load;
  };
  const Case cases[] = {
      {1, [&] { return RefreshGridPage(*doc_).has_value(); }},
      {2, [&] { return pie.LoadData(*doc_, metrics.Measure()); }},
      {3, [&] { return LoadColumnChart(*doc_, bar); }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.view_type);
    doc_->SetViewType(each.view_type, true);
    doc_->SetRowsAxis(u"[Store].[All Stores]", true);
    doc_->SetMeasureIndex(1, true);
    ASSERT_TRUE(each.load());
    const int history = doc_->GetHistoryCount();
    ui().ClearMessages();

    doc_->SetMeasureIndex(2, true);  // Ratio, clicked in the field list
    EXPECT_FALSE(each.load());
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0].Left(16), CString(u"Invalid query:\r\n"));
    EXPECT_NE(MessageTexts()[0].Find(u"[Measures].[Units]"), -1) << MessageTexts()[0].ToUtf8();
    pelmaris::core::GetHeadlessMessageLoop().PumpMessages();
    EXPECT_EQ(doc_->GetMeasureIndex(), 1);
    EXPECT_EQ(doc_->GetHistoryCount(), history);
    EXPECT_TRUE(each.load());
  }
}

}  // namespace
