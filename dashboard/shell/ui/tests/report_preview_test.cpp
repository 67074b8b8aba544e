// The report preview shows what the last render left on disk: a picture rewritten under the same
// name, also while the previous load is still under way, and the dashboard page without the
// portlet of a report deleted since.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <filesystem>
#include <fstream>

#include "dashboard/engine/Dashboard.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

class ReportPreviewTest : public DashboardWindowTest {
 protected:
  void SetUp() override {
    const std::string folder = ui_testing::TestHome() + "/preview";
    std::filesystem::create_directories(folder);
    path_ = CString(folder + "/preview.dashboard");
    CDashboardDoc doc;
    doc.OnNewDocument();
    for (const char16_t* name : {u"Sales", u"Stores"}) {
      auto report = std::make_unique<CMyReport>();
      report->SetValue(IDS_NAME, name);
      report->SetValue(IDS_REPORT_TYPE, LoadDashboardString(IDS_TABLE_REPORT));
      doc.m_arrReports.Add(std::move(report));
    }
    ASSERT_TRUE(doc.OnSaveDocument(path_));
    Open();
  }

  // A render's output: the dashboard's page and the first report's, both showing one picture
  // of the given width.
  void RenderPicture(int width) {
    wxImage picture(width, 8);
    picture.SetRGB(wxRect(0, 0, width, 8), 200, 40, 40);
    ASSERT_TRUE(picture.SaveFile(pelmaris::ui::ToWx(Doc().m_strTempFolder + u"/chart.png"), wxBITMAP_TYPE_PNG));
    Doc().m_dashboard.m_strPagePath = Doc().m_strTempFolder + u"/result.htm";
    Doc().m_arrReports[0]->m_strPagePath = Doc().m_strTempFolder + u"/sales.htm";
    for (const CString& page : {Doc().m_dashboard.m_strPagePath, Doc().m_arrReports[0]->m_strPagePath}) {
      std::ofstream(page.ToUtf8()) << "<html><body><img id=chart src=\"chart.png\"></body></html>";
    }
  }
  // The width of the picture the preview shows once it is `width` (the last one seen else).
  int ShownWidth(int width) {
    const wxString answer = PreviewScript(
        "(function(){var i=document.getElementById('chart');return i&&i.complete?String(i.naturalWidth):'';})()",
        [width](const wxString& shown) { return shown == wxString::Format("%d", width); });
    long shown = -1;
    answer.ToLong(&shown);
    return static_cast<int>(shown);
  }
};

TEST_F(ReportPreviewTest, APictureRewrittenUnderTheSameNameShowsAsOnDisk) {
  for (const int width : {10, 20}) {
    SCOPED_TRACE(width);
    RenderPicture(width);
    Doc().UpdateAllViews(nullptr);
    EXPECT_EQ(ShownWidth(width), width);
  }
  // Another page showing the rewritten picture.
  RenderPicture(25);
  SelectReport(0);
  EXPECT_EQ(ShownWidth(25), 25);
  // A render that ends while the previous update still loads.
  RenderPicture(30);
  Doc().UpdateAllViews(nullptr);
  ASSERT_TRUE(ui_testing::PumpUntil([&] { return Frame().GetReportView().GetPane().IsLoading(); }, 5000));
  RenderPicture(40);
  Doc().UpdateAllViews(nullptr);
  EXPECT_EQ(ShownWidth(40), 40);
}

TEST_F(ReportPreviewTest, ADeletedReportsPortletLeavesTheDashboardPageAtOnce) {
  CStringArray positions;
  ListPortletPositions(positions, Doc().m_dashboard);
  ASSERT_GT(positions.GetSize(), 0);
  for (int report_idx = 0; report_idx < 2; ++report_idx) {
    CMyReport& report = *Doc().m_arrReports[report_idx];
    report.SetValue(IDS_POSITION, positions[0]);
    report.m_strPortletHtml = u"<p>portlet of " + report.GetValue(IDS_NAME) + u"</p>";  // what the last render made
  }
  VariableMap variables;
  Doc().BuildVariableMap(variables);
  Doc().GenerateDashboardPage(variables);
  Doc().UpdateAllViews(nullptr);
  ASSERT_TRUE(PreviewTextWith("portlet of Sales").Contains("portlet of Stores"));

  SelectReport(0);
  app_->GetUiServices().QueueAnswer(IDYES);
  ui_testing::PressKey(&Tree(), WXK_DELETE);
  ui_testing::Pump(100);
  ASSERT_EQ(Doc().m_arrReports.GetSize(), 1);
  const wxString text = PreviewScript("document.body ? document.body.innerText : ''",
                                      [](const wxString& shown) { return !shown.Contains("portlet of Sales"); });
  EXPECT_FALSE(text.Contains("portlet of Sales"));
  EXPECT_TRUE(text.Contains("portlet of Stores"));
}

}  // namespace
