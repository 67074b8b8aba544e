// A query that fails: the message names what the cube does not know, and the state and
// history go back to the last query a view showed.
#include <gtest/gtest.h>

#include "browser/document/QueryWorker.h"
#include "browser/document/tests/browser_test_support.h"
#include "platform/core/wnd_ref.h"

namespace {

using browser_test::BrowserTest;

// A calculated measure whose formula names a measure the cube does not have.
constexpr char16_t kBrokenMeasure[] =
    u",COMMAND (CREATE MEMBER [Sales].Measures.[Marża] AS '[Measures].[Sales]-[Measures].[Vypručka]')";

class FailedQueryTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    pelmaris::core::GetHeadlessMessageLoop().Clear();
    doc_ = OpenDocument(browser_test::BuildSalesCube(folder_, "sales.cub", kBrokenMeasure));
    ASSERT_EQ(doc_->m_MeasureNames.GetSize(), 3);
    ASSERT_EQ(doc_->m_MeasureNames[2], CString(u"Marża"));
  }

  // What a view does on an update: the query of rows, then what it shows or reports.
  CellsetQueryResult Show() {
    const CString mdx = doc_->BuildOneAxisQuery(doc_->GetRowsDimension(), doc_->GetRowsAxis(), true);
    CellsetQueryResult query = RunCellsetQuery(*doc_, mdx);
    if (query.Succeeded()) {
      doc_->NoteStateShown();
    } else {
      doc_->ReportFailedQuery(mdx, query.error);
    }
    return query;
  }
  std::vector<int> HistoryMeasures() const {
    std::vector<int> measures;
    for (int entry = 0; entry < doc_->GetHistoryCount(); ++entry) measures.push_back(doc_->GetHistoryEntry(entry).m_nMeasure);
    return measures;
  }

  browser_test::TempFolder folder_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
};

TEST_F(FailedQueryTest, TheMessageNamesTheUnknownMemberAndTheStateAndHistoryGoBack) {
  doc_->SetRowsAxis(u"[Time].[All Time]", true);
  ASSERT_TRUE(Show().Succeeded());
  doc_->SetMeasureIndex(1, true);
  ASSERT_TRUE(Show().Succeeded());
  ASSERT_EQ(HistoryMeasures(), (std::vector<int>{0, 0, 1}));

  struct Case {
    const char* what;
    bool previous_first;     // the failing change comes after Previous (its redo part dropped)
    int measure;             // shown before the change
    int history_index;
  };
  for (const Case& each : {Case{"a measure clicked", false, 1, -1}, Case{"after Previous", true, 0, 1}}) {
    SCOPED_TRACE(each.what);
    if (each.previous_first) {
      doc_->OnHistoryPrevious();
      ASSERT_TRUE(Show().Succeeded());
    }
    ui().ClearMessages();
    doc_->SetMeasureIndex(2, true);
    EXPECT_FALSE(Show().Succeeded());
    ASSERT_EQ(MessageTexts().size(), 1u);
    const CString text = MessageTexts()[0];
    EXPECT_EQ(text.Left(16), CString(u"Invalid query:\r\n"));
    EXPECT_NE(text.Find(u"Vypručka"), -1) << text.ToUtf8();
    EXPECT_NE(text.Find(doc_->m_strLastMdx), -1) << text.ToUtf8();

    // Put back once the failed update has ended.
    EXPECT_EQ(doc_->GetMeasureIndex(), 2);
    pelmaris::core::GetHeadlessMessageLoop().PumpMessages();
    EXPECT_EQ(doc_->GetMeasureIndex(), each.measure);
    EXPECT_EQ(HistoryMeasures(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(doc_->GetHistoryIndex(), each.history_index);
    EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Time].[All Time]"));
  }
}

// The last state shown belongs to the cube that showed it.
TEST_F(FailedQueryTest, NothingOfAnotherCubeIsPutBack) {
  doc_->SetRowsAxis(u"[Store].[All Stores]", true);
  ASSERT_TRUE(Show().Succeeded());
  ASSERT_TRUE(doc_->OnOpenDocument(doc_->GetPathName()));
  doc_->SetMeasureIndex(2, true);
  EXPECT_FALSE(Show().Succeeded());
  pelmaris::core::GetHeadlessMessageLoop().PumpMessages();
  EXPECT_EQ(doc_->GetMeasureIndex(), 2);
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Time].[All Time]"));
}

}  // namespace
