// The browser's ribbon on a real cube: the state commands show their check as a pressed
// button, and a caption that changes (the favorite's name, the filter's label) moves no button.
#include <gtest/gtest.h>

#include <functional>

#include <wx/uiaction.h>

#include "browser/document/QueryWorker.h"
#include "browser/views/ui/tests/browser_window_test_support.h"
#include "platform/ui/testing/ribbon_menu.h"

namespace {

using browser_window_test::PumpUntil;
using browser_window_test::PopupItem;
using pelmaris::ui::testing::Pump;

class BrowserRibbonTest : public browser_window_test::BrowserWindowTest {
 protected:
  pelmaris::ui::CMFCRibbonBar1& Ribbon() { return frame_->GetRibbon(); }
  wxRect Rect(UINT id) { return Ribbon().GetButtonRect(static_cast<int>(id)); }
  void ClickButton(UINT id) { pelmaris::ui::testing::ClickRibbonButton(Ribbon(), static_cast<int>(id)); }
  // Clicks a button once the program has ended the work of the click before (a click meanwhile
  // is held, not queued), then waits until it has done what the click asks and ended its work.
  ::testing::AssertionResult ClickAndWait(UINT id, const std::function<bool()>& done) {
    if (!PumpUntil([] { return !IsWaitingForWorker(); }, 60000)) return ::testing::AssertionFailure() << "busy before " << id;
    ClickButton(id);
    if (PumpUntil([&] { return done() && !IsWaitingForWorker(); }, 60000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the click on " << id << " was not carried out";
  }
  // Picks a drop-down item the same way.
  ::testing::AssertionResult PickAndWait(UINT id, const wxString& item, const std::function<bool()>& done) {
    if (!PumpUntil([] { return !IsWaitingForWorker(); }, 60000)) return ::testing::AssertionFailure() << "busy before " << id;
    Menu(id, item);
    if (PumpUntil([&] { return done() && !IsWaitingForWorker(); }, 60000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << item << "\" was not carried out";
  }
  // Waits until exactly the buttons in `pressed` among `ids` look pressed.
  ::testing::AssertionResult PressedAmong(std::initializer_list<UINT> ids, std::initializer_list<UINT> pressed) {
    const auto matches = [&] {
      for (const UINT id : ids) {
        const bool want = std::find(pressed.begin(), pressed.end(), id) != pressed.end();
        if (Ribbon().IsButtonChecked(static_cast<int>(id)) != want) return false;
      }
      return true;
    };
    if (PumpUntil(matches, 60000)) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    for (const UINT id : ids) failure << id << (Ribbon().IsButtonChecked(static_cast<int>(id)) ? " pressed " : " plain ");
    return failure;
  }

  browser_test::TempFolder folder_;
};

constexpr std::initializer_list<UINT> kViews = {ID_VIEW_TABLE, ID_VIEW_COLUMNS, ID_VIEW_PIE};
constexpr std::initializer_list<UINT> kSorts = {ID_SORT_ASC, ID_SORT_DESC};

TEST_F(BrowserRibbonTest, StateCommandsLookPressedWhileChecked) {
  Open(browser_test::BuildSalesCube(folder_));
  const std::pair<UINT, int> views[] = {{ID_VIEW_COLUMNS, 3}, {ID_VIEW_PIE, 2}, {ID_VIEW_TABLE, 1}};
  for (const auto& [view, type] : views) {
    ASSERT_TRUE(ClickAndWait(view, [&] { return doc_->GetViewType() == type; }));
    EXPECT_TRUE(PressedAmong(kViews, {view}));
  }

  // Asc, then Asc again turns sorting off; Desc.
  ASSERT_TRUE(ClickAndWait(ID_SORT_ASC, [&] { return doc_->GetSortOrder() == 1; }));
  EXPECT_TRUE(PressedAmong(kSorts, {ID_SORT_ASC}));
  ASSERT_TRUE(ClickAndWait(ID_SORT_ASC, [&] { return doc_->GetSortOrder() == 0; }));
  EXPECT_TRUE(PressedAmong(kSorts, {}));
  ASSERT_TRUE(ClickAndWait(ID_SORT_DESC, [&] { return doc_->GetSortOrder() == -1; }));
  EXPECT_TRUE(PressedAmong(kSorts, {ID_SORT_DESC}));

  // Empty Cells and Show Rank show their flag, both ways (Show Rank starts on).
  const std::vector<std::pair<UINT, std::function<bool()>>> toggles = {
      {ID_EMPTY_CELLS, [&] { return doc_->GetShowEmptyCells() != 0; }}, {ID_SHOW_RANK, [&] { return doc_->m_bShowRank != 0; }}};
  for (const auto& [toggle, flag] : toggles) {
    for (int click = 0; click < 2; ++click) {
      const bool before = flag();
      ASSERT_TRUE(ClickAndWait(toggle, [&, flag = flag] { return flag() != before; }));
      EXPECT_TRUE(flag() ? PressedAmong({toggle}, {toggle}) : PressedAmong({toggle}, {}));
    }
  }
  if (!doc_->GetShowEmptyCells()) {
    ASSERT_TRUE(ClickAndWait(ID_EMPTY_CELLS, [&] { return doc_->GetShowEmptyCells() != 0; }));
  }
  EXPECT_TRUE(PressedAmong({ID_EMPTY_CELLS, ID_SHOW_RANK}, {ID_EMPTY_CELLS, ID_SHOW_RANK}));

  // A top filter presses the Filter button and releases the sorts while it holds.
  ASSERT_TRUE(PickAndWait(ID_FILTER, "Top 10", [&] { return doc_->GetTopFunction() == CString(u"TopCount"); }));
  EXPECT_TRUE(PressedAmong({ID_FILTER, ID_SORT_ASC, ID_SORT_DESC}, {ID_FILTER}));
  const std::vector<PopupItem> items = Menu(ID_FILTER);
  const auto top10 = std::find_if(items.begin(), items.end(), [](const PopupItem& item) { return item.label == "Top 10"; });
  ASSERT_NE(top10, items.end());
  EXPECT_TRUE(top10->checked);
  wxUIActionSimulator().MouseMove(frame_->ClientToScreen(wxPoint(frame_->GetClientSize().x / 2, 400)));
  Pump(300);
  pelmaris::ui::testing::Screenshot("browser_ribbon_toggles");

  ASSERT_TRUE(PickAndWait(ID_FILTER, "All", [&] { return doc_->GetTopFunction().IsEmpty(); }));
  EXPECT_TRUE(PressedAmong({ID_FILTER, ID_SORT_ASC, ID_SORT_DESC}, {ID_SORT_DESC}));
}

// A walk of real clicks through the measures and the views: each click is one history entry,
// also a measure clicked right after a chart gave way to the table, and Previous walks back
// through states that each differ from the one after.
TEST_F(BrowserRibbonTest, EachClickOfAWalkIsOneHistoryEntry) {
  Open(browser_test::BuildSalesCube(folder_));
  ASSERT_TRUE(ClickAndWait(ID_VIEW_TABLE, [&] { return doc_->GetViewType() == 1; }));
  const auto measure = [&](int index) {
    return std::function<bool()>([this, index] {
      if (!PumpUntil([] { return !IsWaitingForWorker(); }, 60000)) return false;
      const CString value = CString(std::to_string(index).c_str());
      if (!PumpUntil([&] { return pelmaris::ui::testing::ClickLink(FieldList(), browser_window_test::Href(u"HOME.HTM", u"measure", value)); }, 60000)) {
        return false;
      }
      return PumpUntil([&] { return doc_->GetMeasureIndex() == index && !IsWaitingForWorker(); }, 60000);
    });
  };
  const auto view = [&](UINT id, int type) {
    return std::function<bool()>([this, id, type] { return ClickAndWait(id, [&] { return doc_->GetViewType() == type; }); });
  };
  const std::vector<std::pair<std::string, std::function<bool()>>> steps = {
      {"measure 1", measure(1)}, {"pie", view(ID_VIEW_PIE, 2)},        {"table", view(ID_VIEW_TABLE, 1)},
      {"measure 0", measure(0)}, {"columns", view(ID_VIEW_COLUMNS, 3)}, {"table", view(ID_VIEW_TABLE, 1)},
      {"measure 1", measure(1)}, {"pie", view(ID_VIEW_PIE, 2)},        {"measure 0", measure(0)},
      {"table", view(ID_VIEW_TABLE, 1)}, {"measure 1", measure(1)},
  };
  for (const auto& [what, act] : steps) {
    SCOPED_TRACE(what);
    const int before = doc_->GetHistoryCount();
    ASSERT_TRUE(act());
    Pump(200);
    EXPECT_EQ(doc_->GetHistoryCount(), before + 1);
  }
  for (std::size_t back = 1; back < steps.size(); ++back) {
    const int measure_index = doc_->GetMeasureIndex();
    const int view_type = doc_->GetViewType();
    ASSERT_TRUE(PumpUntil([] { return !IsWaitingForWorker(); }, 60000));
    frame_->RouteCommand(ID_HISTORY_PREVIOUS);
    EXPECT_TRUE(doc_->GetMeasureIndex() != measure_index || doc_->GetViewType() != view_type) << "Previous " << back;
  }
}

TEST_F(BrowserRibbonTest, FavoriteNameKeepsTheButtonsInPlace) {
  Open(browser_test::BuildSalesCube(folder_));
  const wxRect excel = Rect(ID_EXCEL);
  const wxRect dashboard = Rect(ID_EXPORT_TO_DASHBOARD);
  const wxRect favorites = Rect(ID_FAVORITES);

  doc_->SetStateName(u"Sales");
  ASSERT_TRUE(PumpUntil([&] { return Ribbon().GetButtonText(ID_FAVORITES) == "Favorites: Sales"; }, 5000));
  EXPECT_EQ(Ribbon().GetShownButtonText(ID_FAVORITES), "Favorites: Sales");
  EXPECT_EQ(Rect(ID_FAVORITES), favorites);
  EXPECT_EQ(Rect(ID_EXCEL), excel);
  EXPECT_EQ(Rect(ID_EXPORT_TO_DASHBOARD), dashboard);

  const wxString whole = "Favorites: Sales of every store by quarter and family";
  doc_->SetStateName(u"Sales of every store by quarter and family");
  ASSERT_TRUE(PumpUntil([&] { return Ribbon().GetButtonText(ID_FAVORITES) == whole; }, 5000));
  const wxString shown = Ribbon().GetShownButtonText(ID_FAVORITES);
  EXPECT_TRUE(shown.EndsWith(wxString(wxUniChar(0x2026)))) << shown;
  EXPECT_EQ(Rect(ID_EXCEL), excel);
  EXPECT_EQ(Rect(ID_EXPORT_TO_DASHBOARD), dashboard);
  EXPECT_EQ(Ribbon().GetButtonToolTip(ID_FAVORITES), whole);

  // A click on Excel's place still opens Excel's menu.
  const std::vector<PopupItem> items = Menu(ID_EXCEL);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].label, "Open cube in new workbook");

  // The filter's label has its own room.
  const wxRect filter = Rect(ID_FILTER);
  const wxRect asc = Rect(ID_SORT_ASC);
  Menu(ID_FILTER, "Bottom 20%");
  ASSERT_TRUE(PumpUntil([&] { return Ribbon().GetButtonText(ID_FILTER) == "Bottom 20%"; }, 5000));
  EXPECT_EQ(Ribbon().GetShownButtonText(ID_FILTER), "Bottom 20%");
  EXPECT_EQ(Rect(ID_FILTER), filter);
  EXPECT_EQ(Rect(ID_SORT_ASC), asc);
  pelmaris::ui::testing::Screenshot("browser_ribbon_long_favorite");
}

}  // namespace
