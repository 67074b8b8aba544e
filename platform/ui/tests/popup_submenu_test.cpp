// Popup menus of a view with submenus: an entry that opens a submenu carries no command, so it
// follows what the view set and is usable while any of its items is.
#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/view.h"

namespace pelmaris::ui {
namespace {

constexpr UINT ID_FIRST_LEVEL = 34000;  // handled by the view
constexpr UINT ID_NOBODY = 32899;       // a placeholder nobody handles
constexpr UINT ID_PLAIN = 32821;

class MenuView : public CView {
 public:
  MenuView(wxWindow* parent, CDocument* document) : CView(parent, document, "CMenuView") {
    ON_COMMAND_RANGE(ID_FIRST_LEVEL, ID_FIRST_LEVEL + 9, [this](UINT id) { chosen = id; });
    ON_COMMAND(ID_PLAIN, [] {});
  }
  // Levels: handled items, left enabled. Greyed: handled items, greyed by the view. Nothing:
  // only a placeholder. Nested: a submenu holding Levels' kind of submenu.
  void ShowMenu() {
    wxMenu menu;
    AppendCommand(menu, ID_PLAIN, "Plain");
    auto* levels = new wxMenu;
    AppendCommand(*levels, ID_FIRST_LEVEL, "[Time]");
    AppendCommand(*levels, ID_FIRST_LEVEL + 1, "[Product]");
    menu.AppendSubMenu(levels, "Levels");
    auto* greyed = new wxMenu;
    AppendCommand(*greyed, ID_FIRST_LEVEL + 2, "[Store]");
    menu.AppendSubMenu(greyed, "Greyed")->Enable(false);
    auto* nothing = new wxMenu;
    AppendCommand(*nothing, ID_NOBODY, "Dim0");
    menu.AppendSubMenu(nothing, "Nothing");
    auto* inner = new wxMenu;
    AppendCommand(*inner, ID_FIRST_LEVEL + 3, "[Customer]");
    auto* outer = new wxMenu;
    outer->AppendSubMenu(inner, "Inner");
    menu.AppendSubMenu(outer, "Nested");
    PopupMenu(&menu, wxPoint(10, 10));
  }
  UINT chosen = 0;
};

class PopupSubmenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new CFrameWndEx("Popup", wxRect(0, 0, 600, 400));
    frame_->SetDocument(&doc_);
    view_ = new MenuView(frame_, &doc_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    testing::ShowAndWait(frame_);
    testing::Click(view_);
  }
  void TearDown() override {
    frame_->Destroy();
    testing::Pump(50);
  }

  CDocument doc_;
  CFrameWndEx* frame_ = nullptr;
  MenuView* view_ = nullptr;
};

TEST_F(PopupSubmenuTest, SubmenuEntriesFollowTheViewAndTheirItems) {
  const std::vector<testing::PopupItem> items =
      testing::InPopup([&] { view_->ShowMenu(); }, [](const std::vector<testing::PopupItem>&) { return -1; });
  ASSERT_EQ(items.size(), 5u);
  EXPECT_TRUE(items[0].enabled);
  EXPECT_EQ(items[1].label, "Levels");
  EXPECT_TRUE(items[1].enabled);
  ASSERT_EQ(items[1].submenu.size(), 2u);
  EXPECT_TRUE(items[1].submenu[0].enabled);
  EXPECT_EQ(items[2].label, "Greyed");
  EXPECT_FALSE(items[2].enabled);
  EXPECT_EQ(items[3].label, "Nothing");
  EXPECT_FALSE(items[3].enabled);
  ASSERT_EQ(items[3].submenu.size(), 1u);
  EXPECT_FALSE(items[3].submenu[0].enabled);
  EXPECT_EQ(items[4].label, "Nested");
  EXPECT_TRUE(items[4].enabled);

  // An item of the submenu is chosen with the keys, as a user would.
  wxTimer keys;
  keys.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    wxUIActionSimulator simulator;
    for (const int key : {WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_DOWN, WXK_RETURN}) {
      simulator.Char(key);
      testing::Pump(80);
    }
  });
  keys.StartOnce(400);
  view_->ShowMenu();
  testing::Pump(100);
  EXPECT_EQ(view_->chosen, ID_FIRST_LEVEL + 1);
}

}  // namespace
}  // namespace pelmaris::ui
