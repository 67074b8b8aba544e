// The window-free halves of the main window: the Apply Style menu's listing, the report
// tree's height, deleting and moving reports, and which page the preview shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/ApplyStyleMenu.h"
#include "dashboard/shell/ReportPreview.h"
#include "dashboard/shell/ReportTreeLogic.h"

namespace {

class FrameLogic : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test runs on a
  // half-built document.
  void SetUp() override { ASSERT_TRUE(doc_.OnNewDocument()); }
  // The raw pointer is taken before the move, since report is null afterwards. The document owns
  // the report, so the pointer is good for as long as the report stays alive.
  CMyReport* AddReport(const char16_t* name, unsigned type) {
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_NAME, name);
    report->SetValue(IDS_REPORT_TYPE, LoadDashboardString(type));
    CMyReport* added = report.get();
    doc_.m_arrReports.Add(std::move(report));
    return added;
  }
  void Touch(const std::string& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name) << "x";
  }
  // Style folders are named after the type's string from the resources, the same text AddReport
  // stores in the report.
  std::string TypeFolder(unsigned type) { return GetStylesFolder().ToUtf8() + "/" + LoadDashboardString(type).ToUtf8(); }

  // Members are built in this order and destroyed in reverse, so the home is there before the
  // document and outlasts it.
  TempHome home_;
  CDashboardDoc doc_;
  CMapStringToString map_;
};

TEST_F(FrameLogic, ApplyStyleMenuListsTheShownItemsTypeFolder) {
  CMyReport* bars = AddReport(u"Bars", IDS_BAR_REPORT);
  Touch(TypeFolder(IDS_BAR_REPORT), "zebra.dashboardstyle");
  Touch(TypeFolder(IDS_BAR_REPORT), "Blue.DashboardStyle");
  Touch(TypeFolder(IDS_BAR_REPORT), "amber.dashboardstyle");
  Touch(TypeFolder(IDS_BAR_REPORT), "notes.txt");
  // A folder with the right ending must not be listed as a style.
  std::filesystem::create_directories(TypeFolder(IDS_BAR_REPORT) + "/folder.dashboardstyle");
  Touch(TypeFolder(IDS_DASHBOARD), "Night.dashboardstyle");

  doc_.m_pShownItem = bars;
  auto items = BuildApplyStyleMenu(&doc_, map_);
  ASSERT_EQ(items.size(), 3u);
  const char16_t* names[] = {u"amber", u"Blue", u"zebra"};
  for (std::size_t item_idx = 0; item_idx < items.size(); ++item_idx) {
    EXPECT_EQ(items[item_idx].name, CString(names[item_idx]));
    EXPECT_EQ(items[item_idx].id, ID_APPLY_STYLE_FIRST + item_idx);
  }
  CString path;
  // The map's keys are the menu ids written as decimal text. Blue is the second item, so 32801 is
  // ID_APPLY_STYLE_FIRST plus 1.
  ASSERT_TRUE(map_.Lookup(u"32801", path));
  EXPECT_EQ(path, CString(TypeFolder(IDS_BAR_REPORT) + "/Blue.DashboardStyle"));
  EXPECT_EQ(map_.GetCount(), 3);

  doc_.m_pShownItem = &doc_.m_dashboard;
  // Building again empties the map first; otherwise the three bar styles would still be counted
  // next to Night.
  items = BuildApplyStyleMenu(&doc_, map_);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, CString(u"Night"));
  EXPECT_EQ(map_.GetCount(), 1);
}

TEST_F(FrameLogic, ApplyStyleMenuPlaceholderCapAndOddNames) {
  doc_.m_pShownItem = AddReport(u"Pies", IDS_PIE_REPORT);
  // A missing folder, then an empty one.
  auto items = BuildApplyStyleMenu(&doc_, map_);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, ID_NO_STYLE_AVAILABLE);
  EXPECT_EQ(items[0].name, CString(u"<no style available>"));
  EXPECT_TRUE(map_.IsEmpty());

  // A style with an empty name is still a style: it gets the first style id and not the
  // placeholder's.
  Touch(TypeFolder(IDS_PIE_REPORT), ".dashboardstyle");
  items = BuildApplyStyleMenu(&doc_, map_);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, CString());
  EXPECT_EQ(items[0].id, ID_APPLY_STYLE_FIRST);

  // Together with the unnamed file this makes 206 styles, of which 199 are listed. The last one's
  // id is 32800 + 198 = 32998. Counting from 1000 keeps the numbers at four digits, so they sort
  // by text as they do by value.
  for (int style_idx = 0; style_idx < 205; ++style_idx) Touch(TypeFolder(IDS_PIE_REPORT), "s" + std::to_string(1000 + style_idx) + ".dashboardstyle");
  items = BuildApplyStyleMenu(&doc_, map_);
  ASSERT_EQ(items.size(), 199u);
  EXPECT_EQ(items.back().id, ID_APPLY_STYLE_LAST);
  EXPECT_EQ(map_.GetCount(), 199);

  // Without a document there is not even the placeholder, and the map is emptied as well.
  EXPECT_TRUE(BuildApplyStyleMenu(nullptr, map_).empty());
  EXPECT_TRUE(map_.IsEmpty());
}

TEST(ReportTree, HeightIsItsItemsAndAHalfAtMostAThird) {
  EXPECT_EQ(ReportTreeHeight(20, 3, 900), 70);    // two reports: 3.5 items
  EXPECT_EQ(ReportTreeHeight(20, 61, 900), 300);  // many: a third of the view
  // One and a half items of 17 are 25.5, cut to 25. A third of the view would be 33, so the limit
  // does not apply.
  EXPECT_EQ(ReportTreeHeight(17, 1, 100), 25);
}

TEST_F(FrameLogic, SelectionAfterAnUpdate) {
  CMyReport* first = AddReport(u"A", IDS_TABLE_REPORT);
  CMyReport* second = AddReport(u"B", IDS_TABLE_REPORT);
  EXPECT_EQ(ReportToSelectAfterUpdate(doc_), nullptr);
  doc_.m_pShownItem = second;
  EXPECT_EQ(ReportToSelectAfterUpdate(doc_), second);
  // An explicit request wins over the report being shown.
  doc_.m_pReportToSelect = first;
  EXPECT_EQ(ReportToSelectAfterUpdate(doc_), first);
  // The dashboard is not a report, so showing it selects none once the request is cleared.
  doc_.m_pShownItem = &doc_.m_dashboard;
  doc_.m_pReportToSelect = nullptr;
  EXPECT_EQ(ReportToSelectAfterUpdate(doc_), nullptr);
}

TEST_F(FrameLogic, DeletingAndMovingReportsMarkTheDocument) {
  CMyReport* a = AddReport(u"A", IDS_TABLE_REPORT);
  CMyReport* b = AddReport(u"B", IDS_TABLE_REPORT);
  CMyReport* c = AddReport(u"C", IDS_TABLE_REPORT);
  doc_.SetModifiedFlag(false);

  // Three refusals that must leave the document unmarked: the dashboard is not in the report list,
  // the first report cannot go up and the last cannot go down.
  EXPECT_EQ(DeleteReport(doc_, &doc_.m_dashboard), nullptr);
  EXPECT_FALSE(MoveReport(doc_, a, -1));
  EXPECT_FALSE(MoveReport(doc_, c, 1));
  EXPECT_FALSE(doc_.IsModified());

  // The order goes from A, B, C to A, C, B here, and to C, A, B after A moves down.
  EXPECT_TRUE(MoveReport(doc_, c, -1));
  EXPECT_EQ(doc_.m_arrReports[1], c);
  EXPECT_EQ(doc_.m_arrReports[2], b);
  EXPECT_TRUE(doc_.IsModified());

  doc_.SetModifiedFlag(false);
  EXPECT_TRUE(MoveReport(doc_, a, 1));
  EXPECT_EQ(doc_.m_arrReports[0], c);
  EXPECT_TRUE(doc_.IsModified());

  doc_.SetModifiedFlag(false);
  doc_.m_pShownItem = b;
  // The report passes to the caller instead of being destroyed. The shown item is reset, because
  // it would point to freed memory once the caller lets go of the report.
  const auto removed = DeleteReport(doc_, b);
  EXPECT_EQ(removed.get(), b);
  EXPECT_EQ(doc_.m_arrReports.GetSize(), 2);
  EXPECT_EQ(doc_.m_pShownItem, nullptr);
  EXPECT_TRUE(doc_.IsModified());
}

TEST_F(FrameLogic, PreviewShowsExistingPagesOnly) {
  CMyReport* report = AddReport(u"A", IDS_TABLE_REPORT);
  doc_.m_dashboard.m_strPagePath = doc_.m_strTempFolder + u"/result.htm";
  // The space and the # show that a plain file path is returned, not one encoded as a URL.
  report->m_strPagePath = doc_.m_strTempFolder + u"/a b#1.htm";
  std::filesystem::remove(doc_.m_dashboard.m_strPagePath.ToUtf8());
  EXPECT_FALSE(PreviewPagePath(doc_));  // nothing rendered yet
  std::ofstream(doc_.m_dashboard.m_strPagePath.ToUtf8()) << "page";
  EXPECT_EQ(PreviewPagePath(doc_), doc_.m_dashboard.m_strPagePath);
  doc_.m_pShownItem = report;
  EXPECT_FALSE(PreviewPagePath(doc_));  // the previous page stays
  std::ofstream(report->m_strPagePath.ToUtf8()) << "page";
  EXPECT_EQ(PreviewPagePath(doc_), report->m_strPagePath);
}

}  // namespace
