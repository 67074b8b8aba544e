// The ribbon with real windows: buttons whose command is checked look pressed, separators,
// and captions that change without moving any button.
#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/ribbon_bar.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/ribbon_menu.h"
#include "platform/ui/view.h"

namespace pelmaris::ui {
namespace {

constexpr UINT ID_TOGGLE = 32810;        // checked while the document's flag is set
constexpr UINT ID_TOGGLE_MENU = 32811;   // drop-down, checked with the same flag
constexpr UINT ID_TOGGLE_PLAIN = 32812;  // handled, never checked
constexpr UINT ID_NAMED = 32813;         // drop-down whose caption the program sets
constexpr UINT ID_NEIGHBOUR = 32814;     // the button after it

class ToggleDoc : public CDocument {
 public:
  ToggleDoc() {
    ON_COMMAND(ID_TOGGLE, [this] { flag = !flag; });
    ON_UPDATE_COMMAND_UI(ID_TOGGLE, [this](CCmdUI& ui) { ui.SetCheck(flag ? 1 : 0); });
    ON_COMMAND(ID_TOGGLE_MENU, [] {});
    ON_UPDATE_COMMAND_UI(ID_TOGGLE_MENU, [this](CCmdUI& ui) { ui.SetCheck(flag ? 1 : 0); });
    ON_COMMAND(ID_TOGGLE_PLAIN, [] {});
    ON_COMMAND(ID_NAMED, [] {});
    ON_COMMAND(ID_NEIGHBOUR, [] {});
  }
  bool flag = false;
};

RibbonButtonSpec Spec(const wxString& label, UINT id, const wxArtID& art) {
  return MakeRibbonButton(label, static_cast<int>(id), RibbonImage{art, nullptr}, label + " help");
}

class ToggleFrame : public CFrameWndEx {
 public:
  explicit ToggleFrame(ToggleDoc& doc) : CFrameWndEx("Ribbon", wxRect(0, 0, 900, 400)) {
    SetDocument(&doc);
    ribbon = new CMFCRibbonBar1(this);
    ribbon->Build({{"State",
                    {Spec("Toggle", ID_TOGGLE, wxART_TICK_MARK), MakeDropDown(Spec("Menu", ID_TOGGLE_MENU, wxART_LIST_VIEW), [](wxMenu& menu) {
                       AppendCommand(menu, ID_TOGGLE_PLAIN, "Plain");
                     }),
                     MakeRibbonSeparator(), Spec("Plain", ID_TOGGLE_PLAIN, wxART_NEW)}},
                   {"Names",
                    {MakeDropDown(Spec("Favorites", ID_NAMED, wxART_ADD_BOOKMARK), [](wxMenu& menu) {
                       AppendCommand(menu, ID_TOGGLE_PLAIN, "Plain");
                     }),
                     Spec("Excel", ID_NEIGHBOUR, wxART_REPORT_VIEW)}}});
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(ribbon, 0, wxEXPAND);
    sizer->Add(new CView(this, &doc, "CStateView"), 1, wxEXPAND);
    SetSizer(sizer);
  }
  CMFCRibbonBar1* ribbon = nullptr;
};

class RibbonToggleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new ToggleFrame(doc_);
    testing::ShowAndWait(frame_);
  }
  void TearDown() override {
    frame_->Destroy();
    testing::Pump(50);
  }

  wxWindow* Bar(UINT id) const { return frame_->ribbon->FindButtonBar(static_cast<int>(id)); }
  wxRect Rect(UINT id) const { return frame_->ribbon->GetButtonRect(static_cast<int>(id)); }
  void ClickButton(UINT id) {
    testing::ClickRibbonButton(*frame_->ribbon, static_cast<int>(id));
    // Away from the button, so that its hover look does not hide the pressed one.
    wxUIActionSimulator().MouseMove(frame_->ClientToScreen(wxPoint(450, 350)));
    testing::Pump(100);
  }
  // The colour of a point of the screen, as 0xBBGGRR.
  static wxUint32 ScreenPixel(const wxPoint& screen) { return testing::ScreenPixel(screen).GetRGB(); }
  // The button's background just inside its frame.
  wxUint32 Background(UINT id) const { return ScreenPixel(Bar(id)->ClientToScreen(Rect(id).GetPosition() + wxPoint(3, 3))); }
  bool Checked(UINT id) const { return frame_->ribbon->IsButtonChecked(static_cast<int>(id)); }

  ToggleDoc doc_;
  ToggleFrame* frame_ = nullptr;
};

TEST_F(RibbonToggleTest, CheckedCommandsLookPressedAndPlainAgainWhenUnchecked) {
  ASSERT_TRUE(testing::PumpUntil([&] { return frame_->ribbon->IsButtonEnabled(ID_TOGGLE); }));
  const wxUint32 plain = Background(ID_TOGGLE_PLAIN);
  EXPECT_FALSE(Checked(ID_TOGGLE));
  EXPECT_EQ(Background(ID_TOGGLE), plain);

  ClickButton(ID_TOGGLE);
  ASSERT_TRUE(doc_.flag);
  ASSERT_TRUE(testing::PumpUntil([&] { return Checked(ID_TOGGLE) && Checked(ID_TOGGLE_MENU); }, 3000));
  EXPECT_FALSE(Checked(ID_TOGGLE_PLAIN));
  // The screen follows once the bar has painted.
  EXPECT_TRUE(testing::PumpUntil([&] { return Background(ID_TOGGLE) != plain; }, 3000));
  EXPECT_TRUE(testing::PumpUntil([&] { return Background(ID_TOGGLE_MENU) != plain; }, 3000));  // a drop-down too
  EXPECT_EQ(Background(ID_TOGGLE_PLAIN), plain);
  testing::Screenshot("layer_ribbon_toggle_on");

  ClickButton(ID_TOGGLE);  // the second click turns it off, and the button shows it
  ASSERT_FALSE(doc_.flag);
  ASSERT_TRUE(testing::PumpUntil([&] { return !Checked(ID_TOGGLE) && !Checked(ID_TOGGLE_MENU); }, 3000));
  EXPECT_TRUE(testing::PumpUntil([&] { return Background(ID_TOGGLE) == plain && Background(ID_TOGGLE_MENU) == plain; }, 3000));
}

TEST_F(RibbonToggleTest, SeparatorIsANarrowLineThatTakesNoCommand) {
  const wxRect menu = Rect(ID_TOGGLE_MENU);
  const wxRect plain = Rect(ID_TOGGLE_PLAIN);
  const int gap = plain.GetLeft() - menu.GetRight() - 1;
  EXPECT_GT(gap, 2);
  EXPECT_LT(gap, 12);
  // A line is drawn in the gap, as high as the buttons.
  const wxPoint middle(menu.GetRight() + 1 + gap / 2, menu.y + menu.height / 2);
  const auto line_drawn = [&] {
    for (int x = menu.GetRight() + 1; x < plain.GetLeft(); ++x) {
      if (ScreenPixel(Bar(ID_TOGGLE_PLAIN)->ClientToScreen(wxPoint(x, middle.y))) != Background(ID_TOGGLE_PLAIN)) return true;
    }
    return false;
  };
  EXPECT_TRUE(testing::PumpUntil(line_drawn, 3000));
  testing::Click(Bar(ID_TOGGLE_PLAIN), middle);
  EXPECT_EQ(testing::TakeAssertCount(), 0);
}

TEST_F(RibbonToggleTest, ChangedCaptionKeepsTheButtonsPlacesAndShowsWholeAsTooltip) {
  CMFCRibbonBar1& ribbon = *frame_->ribbon;
  const wxRect named = Rect(ID_NAMED);
  const wxRect neighbour = Rect(ID_NEIGHBOUR);
  const wxString long_name = "Favorites: Sales of every store by quarter";
  ribbon.SetButtonText(ID_NAMED, long_name);
  testing::Pump(100);
  EXPECT_EQ(ribbon.GetButtonText(ID_NAMED), long_name);
  const wxString shown = ribbon.GetShownButtonText(ID_NAMED);
  EXPECT_TRUE(shown.EndsWith(wxString(wxUniChar(0x2026)))) << shown;
  EXPECT_TRUE(long_name.StartsWith(shown.Left(shown.length() - 1)));
  EXPECT_EQ(Rect(ID_NAMED), named);
  EXPECT_EQ(Rect(ID_NEIGHBOUR), neighbour);

  // Hovering shows the whole caption; a caption that fits shows the button's help.
  testing::MoveInto(Bar(ID_NAMED), named.GetPosition() + wxPoint(named.width / 2, named.height / 3));
  wxUIActionSimulator().MouseMove(Bar(ID_NAMED)->ClientToScreen(named.GetPosition() + wxPoint(named.width / 2 + 1, named.height / 3)));
  testing::Pump(100);
  EXPECT_EQ(Bar(ID_NAMED)->GetToolTipText(), long_name);
  EXPECT_EQ(ribbon.GetButtonToolTip(ID_NEIGHBOUR), "Excel help");

  // Room kept for a wider caption: it shows whole, and the buttons move once, then stay.
  ribbon.KeepRoomFor(ID_NAMED, "Favorites: Sales 1997");
  testing::Pump(100);
  const wxRect roomy = Rect(ID_NEIGHBOUR);
  ribbon.SetButtonText(ID_NAMED, "Favorites: Sales");
  testing::Pump(100);
  EXPECT_EQ(ribbon.GetShownButtonText(ID_NAMED), "Favorites: Sales");
  EXPECT_EQ(ribbon.GetButtonToolTip(ID_NAMED), "Favorites help");
  EXPECT_EQ(Rect(ID_NEIGHBOUR), roomy);
  ribbon.SetButtonText(ID_NAMED, "Menu");
  testing::Pump(100);
  EXPECT_EQ(Rect(ID_NEIGHBOUR), roomy);
}

}  // namespace
}  // namespace pelmaris::ui
