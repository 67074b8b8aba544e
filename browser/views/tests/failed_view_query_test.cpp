// Each result view over a calculated measure that cannot be evaluated: the message names the
// unknown measure, and once the update has ended the measure shown before is back. Likewise
// after the cube was rebuilt without the measure on show.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>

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

// The grid pane's refresh without its window, kept on the document as the pane is: what the
// grid shows after each update.
class GridWithoutWindow : public pelmaris::core::DocumentView {
 public:
  explicit GridWithoutWindow(CPelmarisReaderDoc& doc) : doc_(doc) { doc_.AddView(this); }
  ~GridWithoutWindow() override { doc_.RemoveView(this); }
  void OnUpdate(CCmdTarget*, LPARAM, void*) override {
    if (std::optional<CString> body = RefreshGridPage(doc_)) shown_ = *body;
  }
  std::string_view GetViewClassName() const override { return "CTableView"; }
  CWndRef GetWndRef() const override { return {}; }
  const CString& Shown() const { return shown_; }

 private:
  CPelmarisReaderDoc& doc_;
  CString shown_;
};

// The cube rebuilt without the measure the grid shows: each click that fails says so once, the
// state goes back to the figures on show, and Previous goes past the entries that fail.
TEST_F(FailedViewQueryTest, ARebuildWithoutTheMeasureShownSaysSoOnceAndPreviousGoesPast) {
  const CString path = browser_test::BuildSalesCube(
      folder_, "rebuilt.cub", u",COMMAND (CREATE MEMBER [Sales].Measures.[Margin] AS '[Measures].[Sales]-[Measures].[Cost]')");
  doc_ = OpenDocument(path);
  GridWithoutWindow grid(*doc_);
  doc_->SetViewType(1, true);
  doc_->SetMeasureIndex(2, true);  // Margin
  doc_->UpdateAllViews(nullptr);
  doc_->SetRowsAxis(u"[Store].[All Stores]", true);
  doc_->UpdateAllViews(nullptr);
  const CString margins_by_store = grid.Shown();
  ASSERT_NE(margins_by_store.Find(u"Mexico"), -1) << margins_by_store.ToUtf8();
  const int history = doc_->GetHistoryCount();
  ASSERT_EQ(doc_->GetHistoryEntry(history - 2).m_nMeasure, 2);

  browser_test::BuildSalesCube(folder_, "rebuilt.cub");  // without Margin
  struct Step {
    const char* what;
    std::function<void()> click;
    int history_count;  // after the step
  };
  const Step steps[] = {
      {"rows clicked",
       [&] {
         doc_->SetRowsAxis(u"[Product].[All Products]", true);
         doc_->UpdateAllViews(nullptr);
       },
       history},
      {"Previous onto an entry of Margin", [&] { doc_->OnHistoryPrevious(); }, history - 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ui().ClearMessages();
    step.click();
    pelmaris::core::GetHeadlessMessageLoop().PumpMessages();
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_NE(MessageTexts()[0].Find(u"[Measures].[Margin]"), -1) << MessageTexts()[0].ToUtf8();
    EXPECT_EQ(grid.Shown(), margins_by_store);
    EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Store].[All Stores]"));
    EXPECT_EQ(doc_->GetMeasureIndex(), 2);
    EXPECT_EQ(doc_->GetHistoryCount(), step.history_count);
  }
  ui().ClearMessages();
  doc_->OnHistoryPrevious();  // past the entry that failed, to the sales shown at the open
  pelmaris::core::GetHeadlessMessageLoop().PumpMessages();
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].ToUtf8();
  EXPECT_EQ(doc_->GetMeasureIndex(), 0);
  EXPECT_NE(grid.Shown(), margins_by_store);
}

}  // namespace
