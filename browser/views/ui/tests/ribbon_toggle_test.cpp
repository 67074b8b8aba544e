// The browser's ribbon on a real cube: the state commands show their check as a pressed
// button, and a caption that changes (the favorite's name, the filter's label) moves no button.
#include <gtest/gtest.h>

#include <functional>

#include <wx/uiaction.h>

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
  // Waits until exactly the buttons in `pressed` among `ids` look pressed.
  ::testing::AssertionResult PressedAmong(std::initializer_list<UINT> ids, std::initializer_list<UINT> pressed) {
    const auto matches = [&] {
      for (const UINT id : ids) {
        const bool want = std::find(pressed.begin(), pressed.end(), id) != pressed.end();
        if (Ribbon().IsButtonChecked(static_cast<int>(id)) != want) return false;
      }
      return true;
    };
    if (PumpUntil(matches, 5000)) return ::testing::AssertionSuccess();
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
  for (const UINT view : {ID_VIEW_COLUMNS, ID_VIEW_PIE, ID_VIEW_TABLE}) {
    ClickButton(view);
    EXPECT_TRUE(PressedAmong(kViews, {view}));
  }

  // Asc, then Asc again turns sorting off; Desc.
  ClickButton(ID_SORT_ASC);
  EXPECT_TRUE(PressedAmong(kSorts, {ID_SORT_ASC}));
  ClickButton(ID_SORT_ASC);
  ASSERT_EQ(doc_->GetSortOrder(), 0);
  EXPECT_TRUE(PressedAmong(kSorts, {}));
  ClickButton(ID_SORT_DESC);
  EXPECT_TRUE(PressedAmong(kSorts, {ID_SORT_DESC}));

  // Empty Cells and Show Rank show their flag, both ways (Show Rank starts on).
  const std::vector<std::pair<UINT, std::function<bool()>>> toggles = {
      {ID_EMPTY_CELLS, [&] { return doc_->GetShowEmptyCells() != 0; }}, {ID_SHOW_RANK, [&] { return doc_->m_bShowRank != 0; }}};
  for (const auto& [toggle, flag] : toggles) {
    for (int click = 0; click < 2; ++click) {
      const bool before = flag();
      ClickButton(toggle);
      ASSERT_NE(flag(), before) << toggle;
      EXPECT_TRUE(flag() ? PressedAmong({toggle}, {toggle}) : PressedAmong({toggle}, {}));
    }
  }
  if (!doc_->GetShowEmptyCells()) ClickButton(ID_EMPTY_CELLS);
  EXPECT_TRUE(PressedAmong({ID_EMPTY_CELLS, ID_SHOW_RANK}, {ID_EMPTY_CELLS, ID_SHOW_RANK}));

  // A top filter presses the Filter button and releases the sorts while it holds.
  Menu(ID_FILTER, "Top 10");
  ASSERT_EQ(doc_->GetTopFunction(), CString(u"TopCount"));
  EXPECT_TRUE(PressedAmong({ID_FILTER, ID_SORT_ASC, ID_SORT_DESC}, {ID_FILTER}));
  const std::vector<PopupItem> items = Menu(ID_FILTER);
  const auto top10 = std::find_if(items.begin(), items.end(), [](const PopupItem& item) { return item.label == "Top 10"; });
  ASSERT_NE(top10, items.end());
  EXPECT_TRUE(top10->checked);
  wxUIActionSimulator().MouseMove(frame_->ClientToScreen(wxPoint(frame_->GetClientSize().x / 2, 400)));
  Pump(300);
  pelmaris::ui::testing::Screenshot("browser_ribbon_toggles");

  Menu(ID_FILTER, "All");
  EXPECT_TRUE(PressedAmong({ID_FILTER, ID_SORT_ASC, ID_SORT_DESC}, {ID_SORT_DESC}));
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
