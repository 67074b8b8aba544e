// The bar and pie chart panes in the browser's main window, driven by real pointer events
// under Xvfb on a small cube.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "browser/document/tests/browser_test_support.h"
#include "browser/views/ui/ColumnView.h"
#include "browser/views/ui/MainFrame.h"
#include "browser/views/ui/PieView.h"
#include "browser/views/ui/TableView.h"
#include "browser/views/ui/tests/browser_window_test_support.h"
#include "platform/ui/testing/gui_test.h"

namespace {

using pelmaris::ui::testing::Click;
using pelmaris::ui::testing::MoveInto;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;

constexpr const char16_t* kStores = u"[Store].[All Stores]";
constexpr const char16_t* kTime = u"[Time].[All Time]";

// The colours (RRGGBB) of a screenshot inside the window's screen rectangle.
std::set<unsigned> ColoursOf(const std::string& png, const wxRect& area) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image(png, wxBITMAP_TYPE_PNG);
  std::set<unsigned> colours;
  if (!image.IsOk()) return colours;
  const wxRect inside = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
  for (int y = inside.y; y < inside.GetBottom(); ++y) {
    for (int x = inside.x; x < inside.GetRight(); ++x) {
      colours.insert(unsigned(image.GetRed(x, y)) << 16 | unsigned(image.GetGreen(x, y)) << 8 | image.GetBlue(x, y));
    }
  }
  return colours;
}

wxPoint Centre(const CRect& rect) { return wxPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2); }

class ChartViewsTest : public ::testing::Test {
 protected:
  void TearDown() override { browser_window_test::StopBrowser(); }
  void Open(const CString& cube) {
    frame_ = &browser_window_test::StartBrowserWindow(cube);
    doc_ = browser_window_test::StartedDocument();
  }
  CColumnView& Bar() { return *static_cast<CColumnView*>(frame_->GetResultView(3)); }
  CPieView& Pie() { return *static_cast<CPieView*>(frame_->GetResultView(2)); }
  // A point of the bar chart's model in client coordinates.
  wxPoint BarClient(wxPoint logical) { return Bar().CalcScrolledPosition(logical); }
  wxPoint PieClient(CPoint relative) {
    return Pie().CalcScrolledPosition(Pie().GetCentre() + wxPoint(relative.x, relative.y));
  }
  // Clicks and waits until the state's axis changed and the chart was loaded again.
  template <typename Loaded>
  bool ClickAndReload(wxWindow& view, wxPoint at, const std::function<CString()>& axis, const CString& expected,
                      Loaded loaded) {
    Click(&view, at);
    return PumpUntil([&] { return axis() == expected && loaded(); }, 10000);
  }

  browser_test::TempFolder folder_;
  CPelmarisReaderDoc* doc_ = nullptr;
  CMainFrame* frame_ = nullptr;
};

TEST_F(ChartViewsTest, BarChartDrawsDrillsAndShowsTooltips) {
  Open(browser_test::BuildSalesCube(folder_));
  doc_->SetRowsAxis(kStores, false);
  doc_->SetColumnsAxis(kTime, false);
  doc_->OnViewColumns();
  CColumnView& bar = Bar();
  ASSERT_TRUE(PumpUntil([&] { return bar.IsShownOnScreen() && bar.IsInteractive(); }));
  Pump(300);
  const auto colours = ColoursOf(pelmaris::ui::testing::Screenshot("browser_bar_chart"), bar.GetScreenRect());
  EXPECT_GT(colours.size(), 8u);
  EXPECT_TRUE(colours.count(0x9999FF));  // the first year's bars
  EXPECT_TRUE(colours.count(0x993366));  // the second year's
  EXPECT_TRUE(colours.count(0xF0F0F0));  // the category boxes

  // The tooltip follows the dot at the end of USA's first bar, also in a scrolled chart.
  const wxSize full = frame_->GetSize();
  frame_->SetSize(600, 420);
  Pump(300);
  bar.SetScrollSizes(wxSize(2000, 2000));
  bar.Scroll(60, 60);
  Pump(300);
  const CCategory& usa = *bar.GetChart().m_Categories[0];
  ASSERT_EQ(usa.m_strCaption, CString(u"USA"));
  const CSerie& first = *usa.m_Series[0];
  MoveInto(&bar, BarClient(Centre(first.m_rcDot)));
  ASSERT_TRUE(PumpUntil([&] { return bar.GetTooltip().IsShown(); }, 5000));
  EXPECT_EQ(bar.GetTooltip().GetTooltip().GetTitleText(), "USA / 1997");
  EXPECT_TRUE(bar.GetTooltip().GetTooltip().GetBodyText().StartsWith("Sales: ")) << bar.GetTooltip().GetTooltip().GetBodyText();
  pelmaris::ui::testing::Screenshot("browser_bar_tooltip");
  MoveInto(&bar, BarClient({5, 5}));
  EXPECT_TRUE(PumpUntil([&] { return !bar.GetTooltip().IsShown(); }, 5000));
  frame_->SetSize(full);
  ASSERT_TRUE(PumpUntil([&] { return bar.GetViewStart() == wxPoint(0, 0); }, 5000));

  // A category caption drills the rows, a series caption the columns; the strips go back up.
  const auto rows = [&] { return doc_->GetRowsAxis(); };
  const auto columns = [&] { return doc_->GetColumnsAxis(); };
  const auto ready = [&] { return bar.IsInteractive(); };
  const int history = doc_->GetHistoryCount();
  ASSERT_TRUE(ClickAndReload(bar, BarClient(Centre(usa.m_rcLabel)), rows, u"[Store].[All Stores].[USA]", ready));
  ASSERT_FALSE(bar.GetChart().m_rcRowsStrip.IsRectEmpty());
  const CSerie& year = *bar.GetChart().m_Categories[0]->m_Series[1];
  ASSERT_TRUE(ClickAndReload(bar, BarClient(Centre(year.m_rcLabel)), columns, u"[Time].[All Time].[1998]", ready));
  ASSERT_FALSE(bar.GetChart().m_rcColumnsStrip.IsRectEmpty());
  Pump(200);
  const auto drilled = ColoursOf(pelmaris::ui::testing::Screenshot("browser_bar_drilled"), bar.GetScreenRect());
  EXPECT_TRUE(drilled.count(0xFFB700));  // the strips
  ASSERT_TRUE(ClickAndReload(bar, BarClient(Centre(bar.GetChart().m_rcRowsStrip)), rows, kStores, ready));
  ASSERT_TRUE(ClickAndReload(bar, BarClient(Centre(bar.GetChart().m_rcColumnsStrip)), columns, kTime, ready));
  EXPECT_EQ(doc_->GetHistoryCount(), history + 4);  // each drill is one step back
}

TEST_F(ChartViewsTest, PieChartDrawsDrillsAndShowsTooltips) {
  Open(browser_test::BuildSalesCube(folder_));
  doc_->SetRowsAxis(kStores, false);
  doc_->OnViewPie();
  CPieView& pie = Pie();
  ASSERT_TRUE(PumpUntil([&] { return pie.IsShownOnScreen() && pie.IsValid(); }));
  EXPECT_EQ(pie.GetPie().m_dRadius, wxGetDisplaySize().GetHeight() / 5);
  Pump(300);
  const auto colours = ColoursOf(pelmaris::ui::testing::Screenshot("browser_pie_chart"), pie.GetScreenRect());
  EXPECT_GT(colours.size(), 8u);
  EXPECT_TRUE(colours.count(0x9999FF));
  EXPECT_TRUE(colours.count(0x993366));

  const CPieSlice& usa = *pie.GetPie().m_Slices[0];
  ASSERT_EQ(usa.m_strCaption, CString(u"USA"));
  MoveInto(&pie, PieClient(usa.m_ptLeaderEnd));
  ASSERT_TRUE(PumpUntil([&] { return pie.GetTooltip().IsShown(); }, 5000));
  EXPECT_EQ(pie.GetTooltip().GetTooltip().GetTitleText(), "USA");
  const wxString text = pie.GetTooltip().GetTooltip().GetBodyText();
  EXPECT_TRUE(text.StartsWith("Sales: ")) << text;
  EXPECT_TRUE(text.Contains("85.37%")) << text;
  EXPECT_TRUE(text.EndsWith("Click to drill down")) << text;
  pelmaris::ui::testing::Screenshot("browser_pie_tooltip");

  // Clicking inside USA's slice drills; the disc then drills up, but not from its very edge.
  const auto rows = [&] { return doc_->GetRowsAxis(); };
  const auto ready = [&] { return pie.IsValid(); };
  const double mid = (usa.m_dStartAngle + usa.m_dSweepAngle / 2) / 180 * pie.GetPie().pi;
  const CPoint inside{int(std::cos(mid) * 100), int(std::sin(mid) * 100)};
  ASSERT_TRUE(ClickAndReload(pie, PieClient(inside), rows, u"[Store].[All Stores].[USA]", ready));
  ASSERT_EQ(pie.GetPie().m_nDrillUpLevels, 1);
  Pump(200);
  EXPECT_TRUE(ColoursOf(pelmaris::ui::testing::Screenshot("browser_pie_disc"), pie.GetScreenRect()).count(0xFFB700));
  Click(&pie, PieClient({40, 0}));  // the cities there are leaves: nothing to drill into either
  Pump(300);
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Store].[All Stores].[USA]"));
  ASSERT_TRUE(ClickAndReload(pie, PieClient({39, 0}), rows, kStores, ready));
}

TEST_F(ChartViewsTest, PieRefusesMoreThanAThousandSlices) {
  std::vector<std::vector<std::u16string>> rows;
  for (int member_idx = 0; member_idx < 1001; ++member_idx) {
    rows.push_back({u"m" + CString(std::to_string(member_idx)).Str(), u"1"});
  }
  browser_test::VectorSource source({u"name", u"value"}, rows);
  pelmaris::olap::testing::BuildAndOpen(
      folder_, u"CREATE CUBE [Big] ( DIMENSION [Item],LEVEL [All Items] TYPE ALL ,LEVEL [Name] "
               u",MEASURE [Value] FUNCTION SUM TYPE DBTYPE_R8)",
      u"INSERT INTO [Big]([Item].[Name],Measures.[Value]) SELECT name,value FROM [t]", source, "big.cub");
  Open(CString((folder_ / "big.cub").string()));
  doc_->SetRowsAxis(u"[Item].[All Items]", false);
  doc_->OnViewPie();
  CPieView& pie = Pie();
  ASSERT_TRUE(PumpUntil([&] { return pie.IsShownOnScreen() && !pie.GetPie().m_strMessage.IsEmpty(); }));
  EXPECT_FALSE(pie.IsValid());
  EXPECT_EQ(pie.GetPie().m_strMessage, CString(u"Sorry, this pie chart cannot be displayed: too many pies."));
  Pump(200);
  const auto colours = ColoursOf(pelmaris::ui::testing::Screenshot("browser_pie_too_many"), pie.GetScreenRect());
  EXPECT_GT(colours.size(), 2u);  // the message's text on the background
}

// A cube of names as sources give them: one of 300 characters without a blank, one with a NUL,
// one with other control characters.
class NamesTest : public ChartViewsTest {
 protected:
  static std::u16string LongName() {
    std::u16string name = u"Long";
    while (name.size() < 300) name += u"abcdefghij";
    return name.substr(0, 300);
  }
  static inline const std::u16string kNulName{u"A\0B nul", 7};
  static constexpr const char16_t* kControlName = u"bel\a esc\x1B del\x7F nel\x85";
  void OpenNames() {
    browser_test::VectorSource source({u"name", u"kind", u"value"},
                                      {{LongName(), u"Shop", u"40"}, {kNulName, u"Shop", u"25"},
                                       {kControlName, u"Web", u"20"}, {u"Short", u"Web", u"15"}});
    pelmaris::olap::testing::BuildAndOpen(
        folder_,
        u"CREATE CUBE [Names] ( DIMENSION [Item],LEVEL [All Items] TYPE ALL ,LEVEL [Name] "
        u",DIMENSION [Kind],LEVEL [All Kinds] TYPE ALL ,LEVEL [Kind] ,MEASURE [Value] FUNCTION SUM TYPE DBTYPE_R8)",
        u"INSERT INTO [Names]([Item].[Name],[Kind].[Kind],Measures.[Value]) SELECT name,kind,value FROM [t]", source,
        "names.cub");
    Open(CString((folder_ / "names.cub").string()));
    doc_->SetRowsAxis(u"[Item].[All Items]", false);
  }
  pelmaris::ui::HtmlPane& Grid() { return static_cast<CTableView*>(frame_->GetResultView(1))->GetPane(); }
  // Pictures are taken once the field list beside the chart or table shows the cube's fields.
  bool FieldListShown() {
    auto& pane = frame_->GetProjectView().GetPane();
    return !pane.IsLoading() && pane.RunScript("document.body?document.body.innerText:''").value_or("").Contains("Measures");
  }
};

// The long name wraps in its row header, whole on hover, and its figure stays in the pane.
TEST_F(NamesTest, TheTableWrapsALongNameAndKeepsItsFigureInView) {
  OpenNames();
  doc_->OnViewTable();
  const wxString probe =
      "var s=document.querySelector('span.n');var c=s?s.closest('tr').querySelector('td.v'):null;"
      "s&&c?s.title.length+'|'+c.innerText+'|'+Math.round(c.getBoundingClientRect().left)+'|'+"
      "Math.round(c.getBoundingClientRect().right)+'|'+document.documentElement.clientWidth:''";
  std::string shown;
  ASSERT_TRUE(PumpUntil([&] {
    shown = Grid().RunScript(probe).value_or("").utf8_string();
    return !shown.empty() && !Grid().IsLoading();
  }, 20000)) << shown;
  int title = 0, left = 0, right = 0, width = 0;
  char value[32] = {};
  ASSERT_EQ(std::sscanf(shown.c_str(), "%d|%31[^|]|%d|%d|%d", &title, value, &left, &right, &width), 5) << shown;
  EXPECT_EQ(title, 300);
  EXPECT_STREQ(value, "40");
  EXPECT_GT(left, 0);
  EXPECT_LE(right, width) << shown;
  ASSERT_TRUE(PumpUntil([&] { return FieldListShown(); }));
  pelmaris::ui::testing::Screenshot("browser_table_long_name");
}

// A long caption on the pie's left, in a window narrower than the pie's bounds: the pie starts
// scrolled no further than where that caption begins, and the scroll bar shows at once.
TEST_F(NamesTest, AnUnwrappedLongCaptionOnTheLeftStaysInTheDrawing) {
  browser_test::VectorSource source({u"name", u"kind", u"value"},
                                    {{u"a", u"Shop", u"60"},
                                     {u"b very long caption of a member that runs on and on well beyond the pie itself", u"Shop", u"40"}});
  pelmaris::olap::testing::BuildAndOpen(
      folder_,
      u"CREATE CUBE [Left] ( DIMENSION [Item],LEVEL [All Items] TYPE ALL ,LEVEL [Name] "
      u",DIMENSION [Kind],LEVEL [All Kinds] TYPE ALL ,LEVEL [Kind] ,MEASURE [Value] FUNCTION SUM TYPE DBTYPE_R8)",
      u"INSERT INTO [Left]([Item].[Name],[Kind].[Kind],Measures.[Value]) SELECT name,kind,value FROM [t]", source, "left.cub");
  Open(CString((folder_ / "left.cub").string()));
  doc_->SetRowsAxis(u"[Item].[All Items]", false);
  doc_->OnViewPie();
  CPieView& pie = Pie();
  ASSERT_TRUE(PumpUntil([&] { return pie.IsShownOnScreen() && pie.IsValid(); }));
  ASSERT_TRUE(PumpUntil([&] { return FieldListShown(); }));
  const CPieSlice& left = *pie.GetPie().m_Slices[1];
  ASSERT_FALSE(left.m_bLabelOnRight);
  ASSERT_GT(pie.GetPie().m_rcBounds.Width(), pie.GetClientSize().x);
  EXPECT_GE(pie.CalcScrolledPosition(pie.GetCentre() + wxPoint(left.m_rcLabel.left, 0)).x, 0);
  EXPECT_TRUE(pie.HasScrollbar(wxHORIZONTAL));
  pelmaris::ui::testing::Screenshot("browser_pie_long_left_caption");
}

// The pie of the long name scrolls over its bounds and starts centred; captions with control
// characters show them as U+FFFD, whole after a NUL.
TEST_F(NamesTest, ThePieScrollsOverALongNameAndShowsControlCharactersReplaced) {
  OpenNames();
  doc_->OnViewPie();
  CPieView& pie = Pie();
  ASSERT_TRUE(PumpUntil([&] { return pie.IsShownOnScreen() && pie.IsValid(); }));
  Pump(300);
  const CRect& bounds = pie.GetPie().m_rcBounds;
  const wxSize client = pie.GetClientSize();
  ASSERT_GT(bounds.Width(), client.x);
  // The window's virtual size is never below its client size.
  EXPECT_EQ(pie.GetVirtualSize(), wxSize(bounds.Width(), std::max(bounds.Height(), client.y)));
  EXPECT_EQ(pie.GetCentre().x, bounds.Width() / 2);
  EXPECT_EQ(pie.GetViewStart().x, (bounds.Width() - client.x) / 2);
  EXPECT_TRUE(pie.HasScrollbar(wxHORIZONTAL));
  ASSERT_TRUE(PumpUntil([&] { return FieldListShown(); }));
  pelmaris::ui::testing::Screenshot("browser_pie_long_name");
  // A narrower window keeps the pie in its middle.
  frame_->SetSize(frame_->GetSize() - wxSize(200, 100));
  ASSERT_TRUE(PumpUntil([&] { return pie.GetClientSize().x < client.x; }, 5000));
  Pump(300);
  const wxSize narrower = pie.GetClientSize();
  EXPECT_NEAR(pie.GetViewStart().x, (bounds.Width() - narrower.x) / 2, 1);
  EXPECT_NEAR(pie.GetViewStart().y, std::max(0, (bounds.Height() - narrower.y) / 2), 1);

  const CPieSlice* nul = nullptr;
  for (const auto& slice : pie.GetPie().m_Slices) {
    if (slice->m_strCaption.Str() == kNulName) nul = slice.get();
  }
  ASSERT_NE(nul, nullptr);
  pie.Scroll(std::max(0, pie.GetCentre().x + nul->m_ptLeaderEnd.x - client.x / 2),
             std::max(0, pie.GetCentre().y + nul->m_ptLeaderEnd.y - client.y / 2));
  Pump(200);
  MoveInto(&pie, PieClient(nul->m_ptLeaderEnd));
  ASSERT_TRUE(PumpUntil([&] { return pie.GetTooltip().IsShown(); }, 5000));
  EXPECT_EQ(pie.GetTooltip().GetTooltip().GetTitleText(), wxString::FromUTF8("A\xEF\xBF\xBD" "B nul"));
  pelmaris::ui::testing::Screenshot("browser_pie_control_characters");
  MoveInto(&pie, wxPoint(2, 2));
  EXPECT_TRUE(PumpUntil([&] { return !pie.GetTooltip().IsShown(); }, 5000));
}

// The bars' captions: measured and drawn whole, control characters as U+FFFD, a long name
// broken so that the bars stay in view.
TEST_F(NamesTest, TheBarsShowControlCharactersReplaced) {
  OpenNames();
  doc_->OnViewColumns();
  CColumnView& bar = Bar();
  ASSERT_TRUE(PumpUntil([&] { return bar.IsShownOnScreen() && bar.IsInteractive() && FieldListShown(); }));
  Pump(300);
  wxClientDC dc(&bar);
  dc.SetFont(MakeChartFont(doc_->m_LogFont, true));
  for (const auto& category : bar.GetChart().m_Categories) {
    if (category->m_strCaption.Str() == kNulName) {
      EXPECT_EQ(category->m_rcLabel.Width(), dc.GetTextExtent(wxString::FromUTF8("A\xEF\xBF\xBD" "B nul")).x);
    }
    // The long name wraps between characters in a box of a third of the window, so the bars
    // beside it stay in view.
    if (category->m_strCaption.Str() == LongName()) {
      EXPECT_LE(category->m_rcLabel.Width(), bar.GetClientSize().x / 3);
      EXPECT_GT(category->m_rcLabel.Height(), 3 * dc.GetTextExtent("X").y);
      EXPECT_LT(category->m_Series[0]->m_rcBar.right, bar.GetClientSize().x);
    }
    if (category->m_strCaption == CString(kControlName)) {
      EXPECT_EQ(category->m_rcLabel.Width(),
                dc.GetTextExtent(wxString::FromUTF8("bel\xEF\xBF\xBD esc\xEF\xBF\xBD del\xEF\xBF\xBD nel\xEF\xBF\xBD")).x);
    }
  }
  pelmaris::ui::testing::Screenshot("browser_bars_control_characters");
}

}  // namespace
