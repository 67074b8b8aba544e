// The result views in the window on a real cube: what their queries keep, where their strips
// react, the chart font's size, and no chart query while the wait dialog runs.
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <functional>
#include <thread>
#include <wx/treectrl.h>

#include "browser/document/PelmarisReaderApp.h"
#include "browser/document/QueryWorker.h"
#include "browser/views/ui/ColumnView.h"
#include "browser/views/ui/tests/browser_window_test_support.h"

namespace {

using browser_window_test::BrowserWindowTest;
using browser_window_test::Href;
using browser_window_test::PageText;
using browser_window_test::TimedWaitable;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;

class PivotViewsTest : public BrowserWindowTest {
 protected:
  void SetUp() override {
    BrowserWindowTest::SetUp();
    doc_path_ = browser_test::BuildSalesCube(folder_);
  }
  // Shows the state in the grid and waits until the grid shows `text`.
  bool GridShows(const std::string& text) {
    doc_->UpdateAllViews(nullptr);
    return PumpUntil([&] { return PageText(Grid()).find(text) != std::string::npos; }, 15000);
  }

  browser_test::TempFolder folder_;
  CString doc_path_;
};

// Sales and Cost under the USA filter: 10 + 20 + 40 and 4 + 8 + 30; without it 82 and 45.
TEST_F(PivotViewsTest, MeasuresAloneOnAnAxisKeepTheFilters) {
  struct Case {
    const char16_t* rows;
    const char16_t* columns;
  };
  for (const Case& layout : {Case{kAxisMeasures, kAxisEmpty}, Case{kAxisEmpty, kAxisMeasures}}) {
    SCOPED_TRACE(CString(layout.rows).ToUtf8());
    CMainFrame& frame = Open(doc_path_);
    frame.RouteCommand(ID_VIEW_TABLE);
    doc_->SetFilter(u"[Store].[All Stores].[USA]", true, true);
    doc_->SetRowsAxis(layout.rows, true);
    doc_->SetColumnsAxis(layout.columns, true);
    EXPECT_TRUE(GridShows("70")) << PageText(Grid());
    const std::string text = PageText(Grid());
    EXPECT_NE(text.find("42"), std::string::npos) << text;
    EXPECT_EQ(text.find("82"), std::string::npos) << text;
    EXPECT_EQ(text.find("45"), std::string::npos) << text;
    EXPECT_NE(doc_->m_strLastMdx.Find(u"WHERE\r\n([Store].[All Stores].[USA])"), -1) << doc_->m_strLastMdx.ToUtf8();
    Close();
  }
}

// The orange strip left of the rows spans them all; a click near its foot drills up too.
TEST_F(PivotViewsTest, RowDrillUpStripReactsOverItsWholeHeight) {
  CMainFrame& frame = Open(doc_path_);
  frame.RouteCommand(ID_VIEW_TABLE);
  doc_->SetRowsAxis(u"[Store].[All Stores].[USA]", true);
  doc_->SetColumnsAxis(kAxisEmpty, true);
  ASSERT_TRUE(GridShows("Seattle"));
  ASSERT_TRUE(browser_window_test::ImagesLoaded(Grid()));
  const std::optional<wxString> place = Grid().RunScript(
      "(function(){var c=document.querySelector('td[rowspan][title=\"click to drill up\"]');"
      "if(!c)return '';var r=c.getBoundingClientRect();"
      "return Math.round(r.left+r.width/2)+','+Math.round(r.bottom-4)+','+Math.round(r.height);})()");
  ASSERT_TRUE(place && !place->empty());
  long x = 0;
  long y = 0;
  long height = 0;
  const wxArrayString parts = wxSplit(*place, ',');
  ASSERT_EQ(parts.size(), 3u);
  ASSERT_TRUE(parts[0].ToLong(&x) && parts[1].ToLong(&y) && parts[2].ToLong(&height));
  ASSERT_GT(height, 40) << "three rows";
  pelmaris::ui::testing::Click(Grid().GetWebView(), wxPoint(static_cast<int>(x), static_cast<int>(y)));
  EXPECT_TRUE(PumpUntil([&] { return doc_->GetRowsAxis() == CString(u"[Store].[All Stores]"); }, 10000))
      << doc_->GetRowsAxis().ToUtf8();
}

// A cube named with "]": the member dialog lists the children instead of a failed query.
TEST_F(PivotViewsTest, FilterDialogListsChildrenOfACubeNamedWithABracket) {
  browser_test::VectorSource rows({u"family", u"sales"}, {{u"Drink", u"3"}, {u"Food", u"4"}});
  pelmaris::olap::testing::BuildAndOpen(
      folder_,
      u"CREATE CUBE [Odd]]Cube] ( DIMENSION [Product],LEVEL [All Products] TYPE ALL ,LEVEL [Family] "
      u",DIMENSION [Other],LEVEL [All Other] TYPE ALL ,LEVEL [Family] "
      u",MEASURE [Sales] FUNCTION SUM TYPE DBTYPE_R8)",
      u"INSERT INTO [Odd]]Cube]([Product].[Family],[Other].[Family],Measures.[Sales]) "
      u"SELECT family,family,sales FROM [t]",
      rows, "odd.cub");
  Open(CString((folder_ / "odd.cub").string()));
  ASSERT_EQ(doc_->m_strCubeName, CString(u"Odd]Cube"));
  const wxString href = Href(u"HOME.HTM", u"filter", u"[Product].[All Products]");
  ASSERT_TRUE(PumpUntil([&] { return FieldList().RunScript("document.body.innerHTML").value_or("").Contains(href); }));
  std::vector<wxString> children;
  bool seen = false;
  pelmaris::ui::testing::WhenModal([&](wxWindow* dialog) {
    seen = true;
    auto* tree = dynamic_cast<wxTreeCtrl*>(dialog->FindWindow(1001));
    if (tree) {
      wxTreeItemIdValue cookie;
      const wxTreeItemId root = tree->GetRootItem();
      for (wxTreeItemId child = tree->GetFirstChild(root, cookie); child.IsOk(); child = tree->GetNextChild(root, cookie)) {
        children.push_back(tree->GetItemText(child));
      }
    }
    pelmaris::ui::testing::Click(dialog->FindWindow(IDCANCEL));
  });
  ASSERT_TRUE(pelmaris::ui::testing::ClickLink(FieldList(), href));
  PumpUntil([&] { return seen || !Messages().empty(); }, 10000);
  Pump(100);
  EXPECT_TRUE(Messages().empty()) << Messages().front().ToUtf8();
  EXPECT_EQ(children, (std::vector<wxString>{"Drink", "Food"}));
}

// The chart font's pixel height follows the desktop's font resolution, as the toolkit's own
// text does: 10 points at 120 pixels per inch are 17 pixels, not the 13 of 96.
TEST_F(PivotViewsTest, ChartFontTakesTheScreensPixelsPerInch) {
  GdkScreen* screen = gdk_screen_get_default();
  ASSERT_NE(screen, nullptr);
  const double before = gdk_screen_get_resolution(screen);
  gdk_screen_set_resolution(screen, 120);
  Open(doc_path_);
  const int pixels_per_inch = doc_->GetServices().screenLogPixelsY();
  gdk_screen_set_resolution(screen, before);
  EXPECT_EQ(pixels_per_inch, 120);
  ASSERT_EQ(CPelmarisReaderApp::GetFontSizeSetting(), CString(u"10"));
  EXPECT_EQ(doc_->m_LogFont.lfHeight, -17);
}

// A refresh asked while the wait dialog runs starts no second chart query; it runs after.
TEST_F(PivotViewsTest, ChartsHoldTheirRefreshWhileTheWaitDialogRuns) {
  for (const UINT view : {ID_VIEW_COLUMNS, ID_VIEW_PIE}) {
    SCOPED_TRACE(view);
    CMainFrame& frame = Open(doc_path_);
    frame.RouteCommand(view);
    Pump(200);
    const CString marker = u"no query since";
    doc_->m_strLastMdx = marker;
    CString during;
    pelmaris::ui::testing::WhenModal([&](wxWindow*) {
      doc_->SetRowsAxis(u"[Time].[All Time]", true);
      doc_->UpdateAllViews(nullptr);
      during = doc_->m_strLastMdx;
    });
    TimedWaitable handle(std::chrono::milliseconds(2600));
    WaitForWorkerThread(doc_->GetServices(), handle);
    EXPECT_EQ(during, marker);
    EXPECT_TRUE(PumpUntil([&] { return doc_->m_strLastMdx.Find(u"[Time].[All Time].Children") >= 0; }, 10000))
        << doc_->m_strLastMdx.ToUtf8();
    Close();
  }
}

// A calculated measure that cannot be evaluated, clicked in the field list: after the message
// that names the measure the cube lacks, the field list marks again the measure whose figures
// the grid still shows.
TEST_F(PivotViewsTest, AFailedMeasureLeavesTheFieldListOnTheFiguresShown) {
  const CString cube = browser_test::BuildSalesCube(
      folder_, "broken.cub", u",COMMAND (CREATE MEMBER [Sales].Measures.[Ratio] AS '[Measures].[Sales]/[Measures].[Units]')");
  CMainFrame& frame = Open(cube);
  frame.RouteCommand(ID_VIEW_TABLE);
  const auto field_list_html = [&] { return FieldList().RunScript("document.body.innerHTML").value_or("").utf8_string(); };
  ASSERT_TRUE(PageHas(FieldList(), "Ratio"));
  ASSERT_TRUE(pelmaris::ui::testing::ClickLink(FieldList(), Href(u"HOME.HTM", u"rows", u"[Store].[All Stores]")));
  ASSERT_TRUE(PumpUntil([&] { return PageText(Grid()).find("70") != std::string::npos; }, 15000)) << PageText(Grid());
  ASSERT_TRUE(PumpUntil([&] { return pelmaris::ui::testing::ClickLink(FieldList(), Href(u"HOME.HTM", u"measure", u"1")); }));
  ASSERT_TRUE(PumpUntil([&] { return PageText(Grid()).find("42") != std::string::npos; }, 15000)) << PageText(Grid());
  const int history = doc_->GetHistoryCount();

  ASSERT_TRUE(PumpUntil([&] { return pelmaris::ui::testing::ClickLink(FieldList(), Href(u"HOME.HTM", u"measure", u"2")); }));
  ASSERT_TRUE(PumpUntil([&] { return !Messages().empty(); }, 15000));
  EXPECT_EQ(Messages()[0].Left(16), CString(u"Invalid query:\r\n"));
  EXPECT_NE(Messages()[0].Find(u"[Measures].[Units]"), -1) << Messages()[0].ToUtf8();
  const std::string cost_marked = "bgcolor=\"FCEE9D\">Cost</td>";
  EXPECT_TRUE(PumpUntil([&] { return field_list_html().find(cost_marked) != std::string::npos; }, 15000)) << field_list_html();
  EXPECT_NE(field_list_html().find(Href(u"HOME.HTM", u"measure", u"2").utf8_string()), std::string::npos);
  EXPECT_EQ(doc_->GetMeasureIndex(), 1);
  EXPECT_EQ(doc_->GetHistoryCount(), history);
  const std::string grid = PageText(Grid());
  EXPECT_NE(grid.find("42"), std::string::npos) << grid;
  EXPECT_EQ(grid.find("70"), std::string::npos) << grid;
  EXPECT_EQ(Messages().size(), 1u);
  pelmaris::ui::testing::Screenshot("browser_failed_measure");
}

// The cube rebuilt under the open window without the measure on show: a click says so once,
// the field list goes on naming the rows and measure of the figures in the grid, and Previous
// goes past the entries that can no longer be shown.
TEST_F(PivotViewsTest, AMeasureGoneByARebuildSaysSoOnceAndPreviousGoesPast) {
  const std::u16string margin = u",COMMAND (CREATE MEMBER [Sales].Measures.[Margin] AS '[Measures].[Sales]-[Measures].[Cost]')";
  const CString cube = browser_test::BuildSalesCube(folder_, "rebuilt.cub", margin);
  CMainFrame& frame = Open(cube);
  frame.RouteCommand(ID_VIEW_TABLE);
  const auto field_list_html = [&] { return FieldList().RunScript("document.body.innerHTML").value_or("").utf8_string(); };
  const auto click = [&](const char16_t* command, const CString& value) {
    ASSERT_TRUE(PumpUntil([&] { return pelmaris::ui::testing::ClickLink(FieldList(), Href(u"HOME.HTM", command, value)); }));
  };
  click(u"measure", u"2");
  click(u"rows", u"[Store].[All Stores]");
  ASSERT_TRUE(PumpUntil([&] { return PageText(Grid()).find("Mexico") != std::string::npos; }, 15000)) << PageText(Grid());
  const std::string margins = PageText(Grid());
  const int history = doc_->GetHistoryCount();

  browser_test::BuildSalesCube(folder_, "rebuilt.cub");
  const std::string margin_marked = "bgcolor=\"FCEE9D\">Margin</td>";
  const std::string store_on_rows = Href(u"HOME.HTM", u"removerows", u"[Store].[All Stores]").utf8_string();
  struct Step {
    const char* what;
    std::function<void()> act;
    int history_count;
  };
  const Step steps[] = {
      {"rows clicked", [&] { click(u"rows", u"[Product].[All Products]"); }, history},
      {"Previous", [&] { frame.RouteCommand(ID_HISTORY_PREVIOUS); }, history - 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Services().ClearMessages();
    step.act();
    ASSERT_TRUE(PumpUntil([&] { return !Messages().empty(); }, 15000));
    EXPECT_NE(Messages()[0].Find(u"[Measures].[Margin]"), -1) << Messages()[0].ToUtf8();
    EXPECT_TRUE(PumpUntil([&] {
      const std::string html = field_list_html();
      return html.find(margin_marked) != std::string::npos && html.find(store_on_rows) != std::string::npos;
    }, 15000)) << field_list_html();
    Pump(300);
    EXPECT_EQ(Messages().size(), 1u) << Messages().back().ToUtf8();
    EXPECT_EQ(PageText(Grid()), margins);
    EXPECT_EQ(doc_->GetHistoryCount(), step.history_count);
  }
  pelmaris::ui::testing::Screenshot("browser_rebuilt_without_measure");

  Services().ClearMessages();
  frame.RouteCommand(ID_HISTORY_PREVIOUS);
  // Sales by year, as shown at the open: 1998 sold 40 + 7.
  EXPECT_TRUE(PumpUntil([&] { return PageText(Grid()).find("47") != std::string::npos; }, 15000)) << PageText(Grid());
  Pump(300);
  EXPECT_TRUE(Messages().empty()) << Messages()[0].ToUtf8();
  EXPECT_EQ(doc_->GetMeasureIndex(), 0);
}

}  // namespace

namespace {

// The cube "Cities": City (All Cities, City) and Kind (All Kinds, Kind), the measure Sales; the
// first city is read as "Ko", NUL, "šice" and sold 5, Praha sold 7, both of the kind given.
CString BuildCitiesCube(const browser_test::TempFolder& folder, const std::u16string& kind) {
  const std::u16string city(u"Ko\0\u0161ice", 7);
  browser_test::VectorSource rows({u"city", u"kind", u"sales"}, {{city, kind, u"5"}, {u"Praha", kind, u"7"}});
  pelmaris::olap::testing::BuildAndOpen(
      folder,
      u"CREATE CUBE [Cities] ( DIMENSION [City],LEVEL [All Cities] TYPE ALL ,LEVEL [City] "
      u",DIMENSION [Kind],LEVEL [All Kinds] TYPE ALL ,LEVEL [Kind] ,MEASURE [Sales] FUNCTION SUM TYPE DBTYPE_R8)",
      u"INSERT INTO [Cities]([City].[City],[Kind].[Kind],Measures.[Sales]) SELECT city,kind,sales FROM [t]", rows,
      "cities.cub");
  return CString((folder.Path() / "cities.cub").string());
}

// The window's table shows the city marked where the NUL stood, and every row and figure
// after it.
TEST_F(PivotViewsTest, ANulInACaptionKeepsEveryRowOnScreen) {
  CMainFrame& frame = Open(BuildCitiesCube(folder_, u"Shop"));
  frame.RouteCommand(ID_VIEW_TABLE);
  ASSERT_TRUE(PumpUntil([&] { return PageText(Grid()).find("Praha") != std::string::npos; }, 15000)) << PageText(Grid());
  const std::string text = PageText(Grid());
  for (const char* shown : {"Ko\uFFFD\u0161ice", "Praha", "5", "7", "12"}) EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  EXPECT_TRUE(PumpUntil([&] { return PageText(FieldList()).find("Kind") != std::string::npos; }, 15000)) << PageText(FieldList());
  pelmaris::ui::testing::Screenshot("browser_nul_in_caption");
}

// The cube rebuilt under the open window with the filter's member renamed: one click says so
// once, in the result view's words; the field list adds no message with the raw query.
TEST_F(PivotViewsTest, AFilterMemberRenamedByARebuildSaysSoOnce) {
  const CString cube = BuildCitiesCube(folder_, u"Shop");
  CMainFrame& frame = Open(cube);
  frame.RouteCommand(ID_VIEW_TABLE);
  doc_->SetFilter(u"[Kind].[All Kinds].[Shop]", true, true);
  ASSERT_TRUE(GridShows("Praha"));
  ASSERT_TRUE(PumpUntil([&] { return PageText(FieldList()).find("Shop") != std::string::npos; }, 15000)) << PageText(FieldList());
  BuildCitiesCube(folder_, u"Store");
  Services().ClearMessages();
  frame.RouteCommand(ID_SORT_DESC);
  ASSERT_TRUE(PumpUntil([&] { return !Messages().empty(); }, 15000));
  Pump(1000);
  ASSERT_EQ(Messages().size(), 1u) << Messages().back().ToUtf8();
  EXPECT_EQ(Messages()[0].Left(16), CString(u"Invalid query:\r\n")) << Messages()[0].ToUtf8();
  EXPECT_NE(Messages()[0].Find(u"[Shop]"), -1) << Messages()[0].ToUtf8();
}

}  // namespace
