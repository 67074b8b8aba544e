// The dashboard's main window on a FoodMart table report: the grid's MDX button opens the MDX
// dialog, the query is changed by typing, Refresh All renders it, and the saved file opens again
// with the new query and the same page.
#include <gtest/gtest.h>

#include <filesystem>

#include "dashboard/editor/ui/MyEditor.h"
#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/ReportQuery.h"
#include "dashboard/engine/tests/foodmart_cube.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/DocumentCommands.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/open_cubes.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/wx_text.h"

namespace {

using namespace pelmaris::ui::testing;
using pelmaris::ui::ToWx;

// The fixture builds and saves a document without a window, then opens that file in the main
// window, so the test starts from disk state. The test edits the query inside the modal dialog and
// follows the text outwards: report value, grid item, rendered page, saved file. Expected captions
// and numbers come from running the same query directly on the cube, not from constants.
constexpr const char16_t* kCountries =
    u"SELECT {[Measures].[Unit Sales]} ON COLUMNS, [Store].[Country].Members ON ROWS FROM [sales]";
// Must occur verbatim in kCountries: its index there, 45, gives the click position, and its
// length, 25, gives the number of Shift+Right presses.
constexpr const char16_t* kOldRows = u"[Store].[Country].Members";
constexpr const char* kNewRows = "[Time].[All Time].[1997].Children";

class EditorDashboardE2E : public DashboardWindowTest {
 protected:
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
    OpenOnTheReport();
  }

  // As the program starts on the file, then the report selected.
  void OpenOnTheReport() {
    Open();
    // A fatal assertion inside Open() returns only from Open(), so the failure is checked here
    // before the report is selected.
    if (HasFatalFailure()) return;
    SelectReport(0);
  }

  wxPGProperty* MdxItem() const { return Grid().GetPropertyByLabel("MDX Query"); }

  // Refreshes the data before the views are updated, then asks for the preview text containing Q4,
  // one of the 1997 quarters the new query puts on the rows.
  wxString RenderedText() {
    OnRefreshAll(Doc());
    Doc().UpdateAllViews(nullptr);
    return PreviewTextWith("Q4");
  }

  CString cube_;
};

TEST_F(EditorDashboardE2E, MdxButtonEditsTheQueryThatRefreshSaveAndReopenKeep) {
  wxPGProperty* item = MdxItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetValueAsString(), ToWx(kCountries));
  Grid().SelectProperty(item, true);
  Pump(100);
  wxWindow* button = Grid().GetEditorControlSecondary();
  ASSERT_NE(button, nullptr) << "the MDX item shows its button";

  // Set up before the click on the button below, because the dialog has to be worked and closed
  // while it is modal.
  WhenModal([&](wxWindow* dialog) {
    auto* editor = dynamic_cast<CMyEditor*>(dialog->FindWindow(CMyEditor::kEditorId));
    ASSERT_TRUE(editor);
    CEditorCore& core = editor->Core();
    const int start = CString(kCountries).Find(kOldRows);
    int x = 0, y = 0;
    core.PointFromPosition({start, 0}, x, y);
    // One pixel right of the position and half a line down lands inside the character at column
    // 45, so the caret goes in front of the old rows expression.
    Click(editor, wxPoint(x + 1, y + core.Metrics().line_height / 2));
    Pump(50);
    for (int step = 0; step < CString(kOldRows).GetLength(); ++step) PressKey(editor, WXK_RIGHT, wxMOD_SHIFT);
    TypeText(editor, kNewRows);
    // The typed text directly followed by the untouched " ON ROWS" shows that the whole selection
    // was replaced and the last key has arrived.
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

  // The engine runs the edited query on its own, giving the four row captions and values the page
  // must show.
  const auto cube = pelmaris::olap::mdx::OpenCubeOfConnection(pelmaris::olap::mdx::CubeConnectionString(cube_));
  const auto cellset = pelmaris::olap::mdx::ExecuteQuery(*cube, query.ToUtf8());
  ASSERT_EQ(cellset.Axes().size(), 2u);
  ASSERT_EQ(cellset.Axes()[1].positions.size(), 4u);

  const wxString page = RenderedText();
  Screenshot("e2e_dashboard_quarters");
  for (int row = 0; row < 4; ++row) {
    EXPECT_TRUE(page.Contains(ToWx(cellset.Axes()[1].positions[row].members.front().caption))) << page;
    // Axis 0 holds one measure, so the cell ordinal equals the row: row 3 is 0 + 3 * 1 = 3.
    EXPECT_TRUE(page.Contains(ToWx(cellset.Item(row)->formatted_value))) << page;
  }
  EXPECT_FALSE(page.Contains("USA")) << "the old rows are gone";

  ASSERT_TRUE(Frame().RouteCommand(ID_FILE_SAVE));
  Pump(100);
  EXPECT_FALSE(Doc().IsModified());
  OpenOnTheReport();
  ASSERT_NE(MdxItem(), nullptr);
  EXPECT_EQ(MdxItem()->GetValueAsString(), ToWx(query));
  // Renders again from the reopened file and compares the whole text with the page taken before
  // saving.
  EXPECT_EQ(RenderedText(), page);
}

}  // namespace
