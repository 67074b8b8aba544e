// The dashboard's main window on the FoodMart cube: Refresh All from the ribbon renders the
// table that the preview shows, the bar report's palette is changed in its dialog, the ribbon's
// Save writes the file, and the window opened again on it shows the palette and renders.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/vlbox.h>

#include <filesystem>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/tests/foodmart_cube.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/ColorPalette.h"
#include "dashboard/shell/ColorPaletteDlg.h"
#include "dashboard/shell/DocumentCommands.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/wx_text.h"

namespace {

using namespace pelmaris::ui::testing;
using pelmaris::ui::KindOf;
using pelmaris::ui::ToCString;

// One measure by country, so the table has a row for each country, and USA's figure can be looked
// for in the preview.
constexpr const char16_t* kCountries =
    u"SELECT {[Measures].[Unit Sales]} ON COLUMNS, [Store].[Country].Members ON ROWS FROM [sales]";

// Fixture that saves a dashboard with a table and a bar report on the sample cube and opens the
// window on that file. The test then works through the window, and calls Open again to read back
// what Save wrote.
class FrameE2E : public DashboardWindowTest {
 protected:
  void SetUp() override {
    const CString cube = FoodMartCubePath();
    // An empty path means that the cube could not be built, and nothing below can work without it.
    ASSERT_FALSE(cube.IsEmpty()) << "the designer could not build the sample cube";
    std::filesystem::create_directories(TestHome() + "/dashboards");
    path_ = CString(TestHome() + "/dashboards/countries.dashboard");
    CDashboardDoc doc;
    doc.OnNewDocument();
    // This order fixes the indexes used throughout: report 0 is the table, report 1 the bars.
    for (const UINT type : {IDS_TABLE_REPORT, IDS_BAR_REPORT}) {
      auto report = std::make_unique<CMyReport>();
      report->SetValue(IDS_REPORT_TYPE, LoadDashboardString(type));
      report->SetValue(IDS_NAME, LoadDashboardString(type));
      report->SetValue(IDS_CUBE_PATH, cube);
      report->SetValue(IDS_MDX_QUERY, kCountries);
      // Both reports are given the same place on the dashboard.
      report->SetValue(IDS_POSITION, u"main_row1");
      report->RefreshProperties();
      doc.m_arrReports.Add(std::move(report));
    }
    ASSERT_TRUE(doc.OnSaveDocument(path_));
    Open();
  }

  // The empty check comes first: file_size throws for a file that does not exist, so a report with
  // no picture path must give false before it is reached.
  bool BarPictureRendered() const {
    const CMyReport& bars = *Doc().m_arrReports[1];
    return !bars.m_strImagePath.IsEmpty() && std::filesystem::exists(bars.m_strPagePath.ToUtf8()) &&
           std::filesystem::file_size(bars.m_strImagePath.ToUtf8()) > 0;
  }
};

TEST_F(FrameE2E, RefreshPaletteSaveAndReopen) {
  ClickRibbon(ID_REFRESH_ALL);
  SelectReport(0);
  // The text passed in is USA's unit sales, which appear only once the query has run and the page
  // has been drawn.
  const wxString table = PreviewTextWith("266,773");
  EXPECT_TRUE(table.Contains("USA")) << table;
  EXPECT_TRUE(table.Contains("266,773")) << table;
  Screenshot("dashboard_e2e_table");

  // The bar report's palette: its first colour moved down one place in the dialog.
  SelectReport(1);
  wxPGProperty* palette = Grid().GetPropertyByLabel("Color Palette");
  ASSERT_NE(palette, nullptr);
  CArray<unsigned> colors;
  ParsePalette(Doc().m_arrReports[1]->GetValue(IDS_BARS_PALETTE), colors);
  // The swap needs at least two colours.
  ASSERT_GT(colors.GetSize(), 1);
  // The expected result is worked out apart from the dialog: moving the first of A, B, C down one
  // place gives B, A, C, the same as swapping the first two.
  std::swap(colors[0], colors[1]);
  const CString moved = JoinPalette(colors);
  // The grid creates the editor and its button only for the selected property, so it must be
  // selected before the button is fetched.
  Grid().SelectProperty(palette, true);
  Pump(100);
  wxWindow* button = KindOf<wxButton>(Grid().GetEditorControlSecondary());
  ASSERT_NE(button, nullptr);
  WhenModal([](wxWindow* dialog) {
    auto* list = KindOf<wxVListBox>(dialog->FindWindow(IDC_COLOR_LIST));
    ASSERT_NE(list, nullptr);
    // The point lies in the first row, so "move down" acts on the first colour.
    Click(list, wxPoint(10, 13));
    Pump(100);
    Click(dialog->FindWindow(IDC_MOVE_COLOR_DOWN));
    Pump(100);
    Click(dialog->FindWindow(IDOK));
  });
  Click(button);
  Pump(200);
  EXPECT_EQ(Doc().m_arrReports[1]->GetValue(IDS_BARS_PALETTE), moved);
  // The dialog's change must mark the document as modified, or the check after saving would prove
  // nothing.
  ASSERT_TRUE(Doc().IsModified());

  ClickRibbon(ID_FILE_SAVE);
  EXPECT_FALSE(Doc().IsModified());

  // Loads the file again, so from here Doc() shows what was saved and not what was left in memory.
  Open();
  ASSERT_EQ(Doc().m_arrReports.GetSize(), 2);
  EXPECT_EQ(Doc().m_arrReports[1]->GetValue(IDS_BARS_PALETTE), moved);
  // Rendered again from the reloaded reports, so both the picture and the table must work after
  // saving.
  ClickRibbon(ID_REFRESH_ALL);
  SelectReport(1);
  EXPECT_TRUE(BarPictureRendered());
  Screenshot("dashboard_e2e_bars_reopened");
  SelectReport(0);
  EXPECT_TRUE(PreviewTextWith("266,773").Contains("266,773"));
}

}  // namespace
