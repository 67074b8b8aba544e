// A cube with a dimension of 60,000 members in the window: it is read and queried off the
// window's thread with the commands held meanwhile, and the table always shows the figures of
// the cube open and the measure chosen, also when another cube was asked for while it loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/timer.h>

#include "browser/document/CommandIds.h"
#include "browser/document/QueryWorker.h"
#include "browser/views/GridPage.h"
#include "browser/views/ui/tests/browser_window_test_support.h"
#include "platform/olap/cube_file.h"
#include "platform/olap/olap_text.h"
#include "platform/ui/testing/ribbon_menu.h"

namespace {

using browser_window_test::BrowserWindowTest;
using browser_window_test::Href;
using browser_window_test::PageText;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;

constexpr int kCustomers = 60'000;

// The cube "Large": Customer (All Customer, then "Customer 1" ... one level), Region (All
// Region, North, South) and the measures Amount (SUM) and Lines (COUNT); customer n bought n.
CString BuildLargeCube(const browser_test::TempFolder& folder, int customers = kCustomers) {
  using namespace pelmaris::olap;
  CubeContent content;
  content.name = u"Large";
  auto dimension = [](const std::u16string& name, const std::u16string& level, int members) {
    CubeContent::DimensionContent dim;
    dim.name = name;
    dim.has_all_level = true;
    dim.levels = {{u"(All)", LevelType::kAll, false, {}}, {level, LevelType::kRegular, false, {}}};
    dim.members.push_back({u"All " + name, u"All " + name, kNoMember, 0, 0, static_cast<std::uint32_t>(members + 1), {}});
    for (int member = 1; member <= members; ++member) {
      const std::u16string member_name = level + u" " + FromUtf8(std::to_string(member));
      dim.members.push_back({member_name, member_name, 0, 1, static_cast<std::uint32_t>(member - 1),
                             static_cast<std::uint32_t>(member + 1), {}});
    }
    return dim;
  };
  content.dimensions = {dimension(u"Customer", u"Customer", customers), dimension(u"Region", u"Region", 2)};
  content.measures = {{u"Amount", AggregateFunction::kSum, MeasureType::kR8, u"", false},
                      {u"Lines", AggregateFunction::kCount, MeasureType::kI4, u"", false}};
  content.member_columns.resize(2);
  content.measure_columns.resize(2);
  for (int customer = 1; customer <= customers; ++customer) {
    content.member_columns[0].push_back(static_cast<MemberId>(customer));
    content.member_columns[1].push_back(static_cast<MemberId>(1 + customer % 2));
    content.measure_columns[0].push_back(customer);
    content.measure_columns[1].push_back(1);
  }
  const auto path = folder.Path() / "large.cub";
  WriteCubeFile(content, path);
  return CString(path.string());
}

class LargeCubeTest : public BrowserWindowTest {
 protected:
  void SetUp() override {
    BrowserWindowTest::SetUp();
    small_ = browser_test::BuildSalesCube(folder_);
    large_ = BuildLargeCube(folder_);
  }
  bool GridHas(const std::string& text) {
    return PumpUntil([&] { return PageText(Grid()).find(text) != std::string::npos; }, 60000);
  }
  // The grid's rows as text, a row a line, its cells apart by "|"; only the count of a long
  // table.
  std::string ShownTable() {
    return Grid()
        .RunScript("var r=document.getElementsByTagName('tr');if(r.length>50)'rows: '+r.length;else "
                   "Array.from(r,function(row){return Array.from(row.cells,function(c){"
                   "return c.innerText.replace(/\\u00a0/g,' ').trim();}).join('|');}).join('\\n')")
        .value_or("")
        .utf8_string();
  }
  // The text of the grid's first row (the page may still be loading further down).
  std::string FirstRow() {
    return Grid().RunScript("var r=document.getElementsByTagName('tr');r.length?r[0].innerText:''").value_or("").utf8_string();
  }
  // Waits until the large cube's query and table are done, and its page has loaded.
  bool LargeTableShown() {
    return PumpUntil(
        [&] { return !IsWaitingForWorker() && !Grid().IsLoading() && FirstRow().find("Customer 1") != std::string::npos; },
        600000);
  }
  // Waits until the pane has loaded the table's newest page (its title is the page's number).
  bool NewestPageShown() {
    auto& table = static_cast<CTableView&>(*frame_->GetResultView(1));
    return PumpUntil([&] {
      return !IsWaitingForWorker() && !Grid().IsLoading() &&
             Grid().GetWebView()->GetCurrentTitle() == wxString::Format("%d", table.GetPageNumber());
    }, 120000);
  }
  // The small cube's table, both cubes in Recent Cubes.
  CMainFrame& OpenSmallWithRecent(const CString& large) {
    CMainFrame& frame = Open(small_);
    browser_window_test::StartedApp()->AddToRecentFileList(large);
    browser_window_test::StartedApp()->AddToRecentFileList(small_);
    ClickRibbonButton(ID_VIEW_TABLE);
    return frame;
  }
  // A real click on a ribbon button.
  void ClickRibbonButton(UINT id) {
    pelmaris::ui::CMFCRibbonBar1& ribbon = frame_->GetRibbon();
    const wxRect rect = ribbon.GetButtonRect(static_cast<int>(id));
    pelmaris::ui::testing::Click(ribbon.FindButtonBar(static_cast<int>(id)),
                                 rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
  }
  // Runs action on the window's thread once the work that start begins runs on a worker;
  // false when none ever did.
  bool WhileWorking(const std::function<void()>& start, const std::function<void()>& action) {
    bool acted = false;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (acted || !IsWaitingForWorker()) return;
      acted = true;
      action();
    });
    poll.Start(10);
    wxTheApp->CallAfter(start);
    PumpUntil([&] { return acted; }, 60000);
    poll.Stop();
    return acted;
  }

  browser_test::TempFolder folder_;
  CString small_;
  CString large_;
};

// Sales by year: 1997 sold 35 and cost 13, 1998 sold 47 and cost 32.
TEST_F(LargeCubeTest, TheTableShowsTheCubeOpenAndTheMeasureChosen) {
  CMainFrame& frame = Open(small_);
  frame.RouteCommand(ID_VIEW_TABLE);
  ASSERT_TRUE(GridHas("47")) << PageText(Grid());

  // The small cube asked for again while the large one is read and queried: the ask waits
  // until the large cube's table is done, then the small cube's own figures show.
  bool open_held = false;
  ASSERT_TRUE(WhileWorking([&] { browser_window_test::StartedApp()->OpenDocumentFile(large_); }, [&] {
    // Idle time: the buttons take their held state while the work runs.
    PumpUntil([&] { return !frame.GetRibbon().IsButtonEnabled(ID_FILE_OPEN) || !IsWaitingForWorker(); }, 60000);
    open_held = !frame.GetRibbon().IsButtonEnabled(ID_FILE_OPEN);
    wxTheApp->CallAfter([this] { browser_window_test::StartedApp()->OpenDocumentFile(small_); });
  }));
  EXPECT_TRUE(open_held);
  EXPECT_TRUE(PumpUntil([&] { return doc_->GetPathName() == small_ && !IsWaitingForWorker(); }, 300000));
  ASSERT_TRUE(GridHas("47")) << PageText(Grid()).substr(0, 300);
  ASSERT_TRUE(NewestPageShown());
  EXPECT_EQ(PageText(Grid()).find("Customer 1"), std::string::npos) << PageText(Grid()).substr(0, 300);

  ASSERT_TRUE(PumpUntil([&] { return pelmaris::ui::testing::ClickLink(FieldList(), Href(u"HOME.HTM", u"measure", u"1")); }));
  ASSERT_TRUE(GridHas("32")) << PageText(Grid());
  EXPECT_EQ(PageText(Grid()).find("47"), std::string::npos) << PageText(Grid());
  pelmaris::ui::testing::Screenshot("browser_small_cube_after_large");

  browser_window_test::StartedApp()->OpenDocumentFile(large_);
  ASSERT_TRUE(LargeTableShown()) << FirstRow();
  EXPECT_EQ(doc_->GetPathName(), large_);
  pelmaris::ui::testing::Screenshot("browser_large_cube");
}

// The pane ends up holding an older page than the table's newest (WebKit finished the older
// load last): once that load has ended, the newest page is set again.
TEST_F(LargeCubeTest, AnOlderPageLoadedLastGivesWayToTheNewest) {
  CMainFrame& frame = Open(small_);
  ClickRibbonButton(ID_VIEW_TABLE);
  const std::string sales = "1. 1997|35\n2. 1998|47\nAll Time|82";
  ASSERT_TRUE(PumpUntil([&] { return !Grid().IsLoading() && ShownTable() == sales; }, 60000)) << ShownTable();
  auto& table = static_cast<CTableView&>(*frame.GetResultView(1));
  ASSERT_GE(table.GetPageNumber(), 1);
  Grid().SetPage(pelmaris::ui::ToWx(MakeGridDocument(u"<center><table><tr><td>1998</td><td>32</td></tr></table></center>",
                                                     table.GetPageNumber() - 1)));
  EXPECT_TRUE(PumpUntil([&] { return !Grid().IsLoading() && ShownTable() == sales; }, 60000)) << ShownTable();
  EXPECT_EQ(Grid().GetWebView()->GetCurrentTitle(),
            wxString::Format("%d", table.GetPageNumber()));
}

// A table of 1,500 rows, whose next answer comes at once: from the moment the other measure is
// clicked (its highlight in the field list), the pane is covered until WebKit holds a page
// newer than the old table's, and it ends on the new measure's figures (Lines: 1 each, where
// Amount gave customer n the figure n).
TEST_F(LargeCubeTest, AMeasureClickedPutsAwayTheTableAtOnce) {
  const CString middle = BuildLargeCube(folder_, 1'500);
  CMainFrame& frame = Open(middle);
  ClickRibbonButton(ID_VIEW_TABLE);
  ASSERT_TRUE(LargeTableShown()) << FirstRow();
  auto& table = static_cast<CTableView&>(*frame.GetResultView(1));
  const int old_page = table.GetPageNumber();
  ASSERT_EQ(Grid().GetWebView()->GetCurrentTitle(), wxString::Format("%d", old_page));
  ASSERT_FALSE(table.IsCovered());

  int looked = 0;
  std::vector<std::string> uncovered;
  const auto look = [&] {
    if (doc_->GetMeasureIndex() != 1) return;
    long shown = 0;
    if (!Grid().GetWebView()->GetCurrentTitle().ToLong(&shown) || shown > old_page) return;
    ++looked;
    if (!table.IsCovered() && uncovered.size() < 5) uncovered.push_back("page " + std::to_string(shown) + " uncovered");
  };
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { look(); });
  poll.Start(5);
  ASSERT_TRUE(PumpUntil([&] { return pelmaris::ui::testing::ClickLink(FieldList(), Href(u"HOME.HTM", u"measure", u"1")); }));
  look();  // the click has been taken: the pane must be covered already
  const auto second_row = [&] {
    return Grid().RunScript("var r=document.getElementsByTagName('tr');r.length>1?r[1].innerText.replace(/\\s+/g,' ').trim():''")
        .value_or("")
        .utf8_string();
  };
  EXPECT_TRUE(PumpUntil([&] { return !IsWaitingForWorker() && !table.IsCovered() && !Grid().IsLoading() &&
                                     table.GetPageNumber() > old_page && second_row() == "2. Customer 2 1"; }, 120000))
      << second_row();
  poll.Stop();
  EXPECT_GT(looked, 0);
  EXPECT_EQ(uncovered, std::vector<std::string>());
  pelmaris::ui::testing::Screenshot("browser_measure_clicked_in_a_long_table");
}

// Desc over 60,000 customers: Asc clicked while it runs is dropped, not run as a second sort.
TEST_F(LargeCubeTest, ACommandClickedDuringASortIsHeld) {
  CMainFrame& frame = Open(large_);
  frame.RouteCommand(ID_VIEW_TABLE);
  ASSERT_TRUE(LargeTableShown()) << FirstRow();
  const int history = doc_->GetHistoryCount();
  // Whether the click reached the button while the sort ran: what the test is about.
  std::optional<bool> clicked_while_working;
  wxWindow* bar = frame.GetRibbon().FindButtonBar(static_cast<int>(ID_SORT_ASC));
  const auto note_click = [&](wxMouseEvent& event) {
    event.Skip();
    if (!clicked_while_working) clicked_while_working = IsWaitingForWorker();
  };
  bar->Bind(wxEVT_LEFT_UP, note_click);
  ASSERT_TRUE(WhileWorking([&] { frame.RouteCommand(ID_SORT_DESC); }, [&] {
    PumpUntil([&] { return !frame.GetRibbon().IsButtonEnabled(ID_SORT_ASC) || !IsWaitingForWorker(); }, 60000);
    ClickRibbonButton(ID_SORT_ASC);
    PumpUntil([&] { return clicked_while_working.has_value(); }, 60000);
  }));
  bar->Unbind(wxEVT_LEFT_UP, note_click);
  ASSERT_EQ(clicked_while_working, std::optional<bool>(true)) << "the click came only after the sort had ended";
  EXPECT_TRUE(PumpUntil([&] { return !IsWaitingForWorker(); }, 300000));
  Pump(500);
  EXPECT_FALSE(IsWaitingForWorker());
  EXPECT_EQ(doc_->GetSortOrder(), -1);
  EXPECT_EQ(doc_->GetHistoryCount(), history + 2);  // Desc's own two entries, none of Asc
  EXPECT_TRUE(frame.GetRibbon().IsButtonEnabled(ID_SORT_ASC));
}

// The sizes: a cube whose one dimension has 279,096 members, its table set while the
// small cube is asked for again from Recent Cubes. Whatever the web view does with the large
// page it was given, the table ends on the small cube's figures of the measure clicked, and
// stays there.
TEST_F(LargeCubeTest, ACubeOpenedAgainWhileTheLargeTableLoadsShowsTheMeasureClicked) {
  const CString huge = BuildLargeCube(folder_, 279'096);
  CMainFrame& frame = OpenSmallWithRecent(huge);
  ASSERT_TRUE(PumpUntil([&] { return pelmaris::ui::testing::ClickLink(FieldList(), Href(u"HOME.HTM", u"measure", u"1")); }));
  const std::string cost = "1. 1997|13\n2. 1998|32\nAll Time|45";
  ASSERT_TRUE(PumpUntil([&] { return ShownTable() == cost; }, 60000)) << ShownTable();

  auto& table = static_cast<CTableView&>(*frame.GetResultView(1));
  const int small_page = table.GetPageNumber();
  ASSERT_FALSE(pelmaris::ui::testing::PickInRibbonMenu(frame.GetRibbon(), ID_FILE_OPEN, pelmaris::ui::ToWx(huge), 1).empty());
  ASSERT_TRUE(PumpUntil([&] { return table.GetPageNumber() > small_page && Grid().IsLoading(); }, 120000));
  EXPECT_EQ(doc_->GetPathName(), huge);
  ASSERT_FALSE(pelmaris::ui::testing::PickInRibbonMenu(frame.GetRibbon(), ID_FILE_OPEN, pelmaris::ui::ToWx(small_), 1).empty());
  ASSERT_TRUE(PumpUntil([&] { return doc_->GetPathName() == small_ && !IsWaitingForWorker(); }, 120000));
  // The cube opens on its first measure.
  const std::string sales = "1. 1997|35\n2. 1998|47\nAll Time|82";
  EXPECT_TRUE(PumpUntil([&] { return ShownTable() == sales; }, 60000)) << ShownTable();
  ASSERT_TRUE(PumpUntil([&] { return pelmaris::ui::testing::ClickLink(FieldList(), Href(u"HOME.HTM", u"measure", u"1")); }));
  EXPECT_TRUE(PumpUntil([&] { return ShownTable() == cost; }, 60000)) << ShownTable();
  Pump(2000);  // a late end of the large page's load changes nothing
  EXPECT_EQ(ShownTable(), cost);
  EXPECT_EQ(Grid().GetWebView()->GetCurrentTitle(),
            wxString::Format("%d", table.GetPageNumber()));
  EXPECT_EQ(frame.GetTitle(), "sales - Pelmaris Reader");
  pelmaris::ui::testing::Screenshot("browser_small_cube_again_over_loading_large");
}

// From the moment the large cube is open, its title and field list above the table, the table
// never holds the small cube's figures while the large cube's own are worked out.
TEST_F(LargeCubeTest, TheCubeBeforesFiguresNeverStandUnderTheCubeOpen) {
  const CString huge = BuildLargeCube(folder_, 279'096);
  Open(small_);
  ClickRibbonButton(ID_VIEW_TABLE);
  ASSERT_TRUE(GridHas("1998")) << PageText(Grid());
  std::optional<std::chrono::steady_clock::time_point> opened;
  int looked = 0;
  std::string shown;
  // The open runs its waits inside the call: the table is looked at from a timer meanwhile.
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!opened && doc_->GetPathName() == huge) opened = std::chrono::steady_clock::now();
    // The blank page that stands in meanwhile takes a moment to reach the pane.
    if (!opened || !IsWaitingForWorker() || std::chrono::steady_clock::now() - *opened < std::chrono::milliseconds(500)) return;
    ++looked;
    if (PageText(Grid()).find("1998") != std::string::npos) shown = PageText(Grid()).substr(0, 200);
  });
  poll.Start(50);
  wxTheApp->CallAfter([&] { browser_window_test::StartedApp()->OpenDocumentFile(huge); });
  // Its first rows are enough: the rest of the page may load a while yet.
  ASSERT_TRUE(PumpUntil([&] { return !IsWaitingForWorker() && FirstRow().find("Customer 1") != std::string::npos; }, 120000))
      << FirstRow();
  poll.Stop();
  EXPECT_GT(looked, 0);
  EXPECT_EQ(shown, "");
}

// The steps with real events on a cube of 279,096 customers: it is opened from Recent
// Cubes, the small cube is opened while its table loads, then the large one again and its
// other measure clicked while that table loads. From each ask on the pane holds no table but
// the one of the query asked (or nothing), and "Please wait..." stands over a table that takes
// long to load.
TEST_F(LargeCubeTest, EachAskPutsAwayTheTableOfTheQueryBefore) {
  const CString huge = BuildLargeCube(folder_, 279'096);
  CMainFrame& frame = OpenSmallWithRecent(huge);
  const std::string sales = "1. 1997|35\n2. 1998|47\nAll Time|82";
  ASSERT_TRUE(PumpUntil([&] { return ShownTable() == sales; }, 60000)) << ShownTable();
  auto& table = static_cast<CTableView&>(*frame.GetResultView(1));

  // The first three rows, told apart: the small cube's Sales, the large cube's Amount (customer
  // n bought n) or Lines (1 each), or nothing.
  const auto shown_kind = [&] {
    if (table.IsCovered()) return std::string("blank");  // nothing to be seen
    const std::string rows = Grid()
                                 .RunScript("var r=document.getElementsByTagName('tr');var t=[];"
                                            "for(var i=0;i<r.length&&i<3;i++)t.push(r[i].innerText.replace(/\\s+/g,' ').trim());"
                                            "t.join('|')")
                                 .value_or("?")
                                 .utf8_string();
    if (rows.empty()) return std::string("blank");
    if (rows.find("1997 35") != std::string::npos) return std::string("sales");
    if (rows.find("Customer") == std::string::npos) return "other: " + rows;
    std::size_t ones = 0;
    for (std::size_t at = rows.find(" 1|"); at != std::string::npos; at = rows.find(" 1|", at + 1)) ++ones;
    if (rows.size() >= 2 && rows.compare(rows.size() - 2, 2, " 1") == 0) ++ones;
    return std::string(ones == 3 ? "lines" : "amount");
  };
  std::string expected;  // the table the pane may hold from a moment after the ask on
  std::optional<std::chrono::steady_clock::time_point> asked;
  std::vector<std::string> wrong;
  bool wait_seen = false;
  // Only this timer looks into the page: a script run waits for its answer with events going,
  // and a second run inside that wait would take the first one's answer.
  std::string shown = "blank";
  bool looking = false;
  bool picking = false;  // a menu or a link is being clicked: its own waits run events
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wait_seen = wait_seen || table.IsLoadWaitShown();
    if (looking || picking) return;
    looking = true;
    const std::string kind = shown_kind();
    looking = false;
    if (kind == "other: ?") return;  // no answer while WebKit replaces the page
    shown = kind;
    if (!asked) return;
    if (kind != "blank" && kind != expected && wrong.size() < 5) wrong.push_back(expected + " asked, " + kind + " shown");
  });
  poll.Start(200);
  const auto ask = [&](const std::string& table_kind, const std::function<bool()>& taken) {
    expected = table_kind;
    asked.reset();
    PumpUntil([&] {
      if (!asked && taken()) asked = std::chrono::steady_clock::now();
      return asked.has_value();
    }, 600000);
  };
  const auto pick_cube = [&](const CString& path) {
    picking = true;
    const bool picked =
        !pelmaris::ui::testing::PickInRibbonMenu(frame.GetRibbon(), ID_FILE_OPEN, pelmaris::ui::ToWx(path), 1).empty();
    picking = false;
    return picked;
  };
  // The blank page that stands in, then the large table set and loading.
  const auto large_table_loading = [&](int page_before) {
    return PumpUntil([&] { return table.GetPageNumber() >= page_before + 2 && Grid().IsLoading() && !IsWaitingForWorker(); },
                     600000);
  };

  int page = table.GetPageNumber();
  ASSERT_TRUE(pick_cube(huge));
  ask("amount", [&] { return doc_->GetPathName() == huge; });
  ASSERT_TRUE(large_table_loading(page));
  const auto load_started = std::chrono::steady_clock::now();
  // A load longer than a query may take shows "Please wait..." (checked below from the time
  // the loads took).
  if (PumpUntil([&] { return table.IsLoadWaitShown() || !Grid().IsLoading(); }, 60000) && table.IsLoadWaitShown()) {
    pelmaris::ui::testing::Screenshot("browser_large_table_loading_wait");
  }

  ASSERT_TRUE(pick_cube(small_));
  ask("sales", [&] { return doc_->GetPathName() == small_; });
  EXPECT_TRUE(PumpUntil([&] { return !IsWaitingForWorker() && shown == "sales"; }, 60000)) << shown;
  EXPECT_TRUE(PumpUntil([&] { return !table.IsLoadWaitShown(); }, 60000));

  page = table.GetPageNumber();
  ASSERT_TRUE(pick_cube(huge));
  ask("amount", [&] { return doc_->GetPathName() == huge; });
  ASSERT_TRUE(large_table_loading(page));
  picking = true;
  ASSERT_TRUE(PumpUntil([&] { return pelmaris::ui::testing::ClickLink(FieldList(), Href(u"HOME.HTM", u"measure", u"1")); }));
  picking = false;
  ask("lines", [&] { return doc_->GetMeasureIndex() == 1; });
  EXPECT_TRUE(PumpUntil([&] { return !IsWaitingForWorker() && !Grid().IsLoading() && shown == "lines"; }, 600000)) << shown;
  const auto loaded_after = std::chrono::steady_clock::now() - load_started;
  EXPECT_TRUE(PumpUntil([&] { return !table.IsLoadWaitShown(); }, 60000));
  Pump(2000);  // a late end of an older page's load changes nothing
  poll.Stop();
  EXPECT_EQ(shown, "lines");
  EXPECT_EQ(wrong, std::vector<std::string>());
  if (loaded_after > std::chrono::seconds(5)) {
    EXPECT_TRUE(wait_seen);
  }
  EXPECT_EQ(frame.GetTitle(), "large - Pelmaris Reader");
  pelmaris::ui::testing::Screenshot("browser_large_cube_other_measure");
}

}  // namespace
