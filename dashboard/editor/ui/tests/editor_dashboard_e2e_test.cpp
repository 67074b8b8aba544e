// The dashboard's main window on a FoodMart table report: the grid's MDX button opens the MDX
// dialog, the query is changed by typing, Refresh All renders it, and the saved file opens again
// with the new query and the same page.
#include <gtest/gtest.h>

#include <wx/propgrid/propgrid.h>

#include <filesystem>

#include "dashboard/editor/ui/MyEditor.h"
#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/ReportQuery.h"
#include "dashboard/engine/tests/foodmart_cube.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/DocumentCommands.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "dashboard/shell/ui/MainFrame.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/open_cubes.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

namespace {

using namespace pelmaris::ui::testing;
using pelmaris::ui::ToWx;

constexpr const char16_t* kCountries =
    u"SELECT {[Measures].[Unit Sales]} ON COLUMNS, [Store].[Country].Members ON ROWS FROM [sales]";
constexpr const char16_t* kOldRows = u"[Store].[Country].Members";
constexpr const char* kNewRows = "[Time].[All Time].[1997].Children";

class EditorDashboardE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallDashboardWindows(); }

  void SetUp() override {
    cube_ = FoodMartCubePath();
    ASSERT_FALSE(cube_.IsEmpty()) << "the designer could not build the sample cube";
    std::filesystem::create_directories(TestHome() + "/dashboards");
    path_ = CString(TestHome() + "/dashboards/quarters.dashboard");
    CDashboardDoc doc;
    doc.OnNewDocument();
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_NAME, u"Sales");
    report->SetValue(IDS_REPORT_TYPE, LoadDashboardString(IDS_TABLE_REPORT));
    report->SetValue(IDS_CUBE_PATH, cube_);
    report->SetValue(IDS_MDX_QUERY, kCountries);
    report->RefreshProperties();
    doc.m_arrReports.Add(std::move(report));
    ASSERT_TRUE(doc.OnSaveDocument(path_));
    app_ = pelmaris::ui::CWinAppEx::Get();
    Open();
  }
  void TearDown() override {
    Doc().SetModifiedFlag(false);
    app_->AddDocTemplate(nullptr);
    Pump(50);
  }

  // As the program starts on a file: a fresh template, the file, the report selected.
  void Open() {
    app_->AddDocTemplate(nullptr);
    app_->AddDocTemplate(CDashboardApp::MakeDocTemplate());
    ASSERT_NE(app_->OpenDocumentFile(path_), nullptr);
    ShowAndWait(&Frame());
    Pump(200);
    CMyTreeCtrl& tree = View().GetTree();
    wxTreeItemIdValue cookie;
    const wxTreeItemId report = tree.GetFirstChild(tree.GetRootItem(), cookie);
    wxRect rect;
    ASSERT_TRUE(tree.GetBoundingRect(report, rect, true));
    Click(&tree, rect.GetPosition() + wxPoint(4, rect.height / 2));
    Pump(200);
    ASSERT_EQ(Doc().m_pShownItem, Doc().m_arrReports[0]);
  }

  CMainFrame& Frame() const { return *static_cast<CMainFrame*>(app_->GetMainFrame()); }
  CDashboardDoc& Doc() const { return *static_cast<CDashboardDoc*>(app_->GetDocTemplate()->GetDocument()); }
  CDashboardView& View() const { return Frame().GetDashboardView(); }
  wxPropertyGrid& Grid() const { return *View().GetPropertyGrid().GetGrid(); }
  wxPGProperty* MdxItem() const { return Grid().GetPropertyByLabel("MDX Query"); }

  wxString RenderedText() {
    OnRefreshAll(Doc());
    Doc().UpdateAllViews(nullptr);
    auto& pane = Frame().GetReportView().GetPane();
    wxString text;
    PumpUntil(
        [&] {
          WaitLoaded(pane);
          text = pane.RunScript("document.body ? document.body.innerText : ''").value_or("");
          return text.Contains("Q4");
        },
        20000);
    return text;
  }

  pelmaris::ui::CWinAppEx* app_ = nullptr;
  CString cube_;
  CString path_;
};

TEST_F(EditorDashboardE2E, MdxButtonEditsTheQueryThatRefreshSaveAndReopenKeep) {
  wxPGProperty* item = MdxItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetValueAsString(), ToWx(kCountries));
  Grid().SelectProperty(item, true);
  Pump(100);
  wxWindow* button = Grid().GetEditorControlSecondary();
  ASSERT_NE(button, nullptr) << "the MDX item shows its button";

  WhenModal([&](wxWindow* dialog) {
    auto* editor = dynamic_cast<CMyEditor*>(dialog->FindWindow(CMyEditor::kEditorId));
    ASSERT_TRUE(editor);
    CEditorCore& core = editor->Core();
    const int start = CString(kCountries).Find(kOldRows);
    int x = 0, y = 0;
    core.PointFromPosition({start, 0}, x, y);
    Click(editor, wxPoint(x + 1, y + core.Metrics().line_height / 2));
    Pump(50);
    for (int step = 0; step < CString(kOldRows).GetLength(); ++step) PressKey(editor, WXK_RIGHT, wxMOD_SHIFT);
    TypeText(editor, kNewRows);
    PumpUntil([&] { return core.GetWholeText().Find(u"Children ON ROWS") >= 0; }, 5000);
    Screenshot("e2e_mdx_dialog_edited");
    PressKey(editor, WXK_ESCAPE);
  });
  Click(button);
  PumpUntil([&] { return Doc().m_arrReports[0]->GetValue(IDS_MDX_QUERY).Find(u"[1997].Children") >= 0; }, 10000);
  CString query(kCountries);
  query.Replace(kOldRows, CString(kNewRows));
  ASSERT_EQ(Doc().m_arrReports[0]->GetValue(IDS_MDX_QUERY), query);
  EXPECT_EQ(MdxItem()->GetValueAsString(), ToWx(query));
  EXPECT_TRUE(Doc().IsModified());

  const auto cube = pelmaris::olap::mdx::OpenCubeOfConnection(CubeConnectionString(cube_));
  const auto cellset = pelmaris::olap::mdx::ExecuteQuery(*cube, query.ToUtf8());
  ASSERT_EQ(cellset.Axes().size(), 2u);
  ASSERT_EQ(cellset.Axes()[1].positions.size(), 4u);

  const wxString page = RenderedText();
  Screenshot("e2e_dashboard_quarters");
  for (int row = 0; row < 4; ++row) {
    EXPECT_TRUE(page.Contains(ToWx(cellset.Axes()[1].positions[row].members.front().caption))) << page;
    EXPECT_TRUE(page.Contains(ToWx(cellset.Item(row)->formatted_value))) << page;
  }
  EXPECT_FALSE(page.Contains("USA")) << "the old rows are gone";

  ASSERT_TRUE(Frame().RouteCommand(ID_FILE_SAVE));
  Pump(100);
  EXPECT_FALSE(Doc().IsModified());
  Open();
  ASSERT_NE(MdxItem(), nullptr);
  EXPECT_EQ(MdxItem()->GetValueAsString(), ToWx(query));
  EXPECT_EQ(RenderedText(), page);
}

}  // namespace
