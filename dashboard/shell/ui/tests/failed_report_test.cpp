// A report whose query fails: the preview shows the reason in the report's place, on its own
// page and on the dashboard page, and publishing stops with a message naming the report and
// the reason instead of failing on a picture that was never drawn.
#include <gtest/gtest.h>

#include <wx/stc/stc.h>

#include <filesystem>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/CopyToFolderDlg.h"
#include "dashboard/shell/PublishCommands.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

// Fixture that saves a dashboard whose only added report points at a cube file that does not
// exist, then opens it. Rendering on opening fails, so a test starts with the error already stored
// in the report.
class FailedReportTest : public DashboardWindowTest {
 protected:
  void SetUp() override {
    folder_ = ui_testing::TestHome() + "/failed";
    std::filesystem::create_directories(folder_);
    path_ = CString(folder_ + "/failed.dashboard");
    CDashboardDoc doc;
    doc.OnNewDocument();
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_NAME, u"Broken");
    report->SetValue(IDS_REPORT_TYPE, LoadDashboardString(IDS_BAR_REPORT));
    report->SetValue(IDS_CUBE_PATH, CString(folder_ + "/missing.cub"));
    report->SetValue(IDS_MDX_QUERY, u"SELECT {[Measures].[Unit Sales]} ON COLUMNS FROM [sales]");
    CStringArray positions;
    ListPortletPositions(positions, doc.m_dashboard);
    // Fatal, because positions[0] is read next. A report needs one of the dashboard's own places
    // to appear on its page.
    ASSERT_FALSE(positions.IsEmpty());
    report->SetValue(IDS_POSITION, positions[0]);
    doc.m_arrReports.Add(std::move(report));
    ASSERT_TRUE(doc.OnSaveDocument(path_));
    // Cleared before opening, so that the messages read later come from the opening or from
    // publishing.
    pelmaris::ui::CWinAppEx::Get()->GetUiServices().ClearMessages();
    Open();  // opening renders
  }

  std::string folder_;
};

TEST_F(FailedReportTest, PreviewShowsTheReasonAndPublishingNamesTheReport) {
  // Copied, so that the publishing message can be compared with the same text later. Find returns
  // -1 when nothing is found, so "not -1" means that the missing file is named.
  const CString reason = Doc().m_arrReports[0]->m_strError;
  ASSERT_NE(reason.Find(u"missing.cub"), -1) << reason.ToUtf8();

  SelectReport(0);
  const wxString report_page = PreviewTextWith("could not be shown");
  EXPECT_TRUE(report_page.Contains("Broken")) << report_page;
  EXPECT_TRUE(report_page.Contains("missing.cub")) << report_page;
  ui_testing::Screenshot("dashboard_failed_report_preview");

  // The root item stands for the whole dashboard, whose page must show the reason in the report's
  // place too.
  ClickItem(Tree().GetRootItem());
  const wxString dashboard_page = PreviewTextWith("could not be shown");
  EXPECT_TRUE(dashboard_page.Contains("missing.cub")) << dashboard_page;

  const std::string destination = folder_ + "/published/page.htm";
  // The folder is made in advance, so that a missing page at the end cannot be put down to a
  // missing folder.
  std::filesystem::create_directories(folder_ + "/published");
  // Registered before the ribbon click, which opens the dialog.
  ui_testing::WhenModalWith(CCopyToFolderDlg::IDC_DEST_FILE, [&](wxDialog* dialog) {
    static_cast<wxStyledTextCtrl*>(dialog->FindWindow(CCopyToFolderDlg::IDC_DEST_FILE))->SetText(destination);
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ClickRibbon(ID_COPY_TO_FOLDER);
  ui_testing::Pump(300);
  // A copy, so the reference taken from its last entry stays valid through the checks.
  const auto messages = app_->GetUiServices().GetMessages();
  ASSERT_FALSE(messages.empty());
  const CString& shown = messages.back().text;
  EXPECT_NE(shown.Find(u"\"Broken\""), -1) << shown.ToUtf8();
  EXPECT_NE(shown.Find(reason), -1) << shown.ToUtf8();
  // Publishing must stop at the failed report, before copying is tried, so no copy error may
  // appear in its place.
  EXPECT_EQ(shown.Find(u"Could not copy"), -1) << shown.ToUtf8();
  EXPECT_FALSE(std::filesystem::exists(destination));
}

}  // namespace
