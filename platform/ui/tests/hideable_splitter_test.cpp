/*
 * Exercises HideableSplitter in a real window, with a vertical split whose right side is itself
 * split horizontally. The fixture rebuilds that layout for each test, and the tests change it
 * through hide and show calls or simulated drags. They then compare pane sizes, visibility and bar
 * positions with values worked out from the live client size. Events are pumped after a change
 * before sizes are read, so that pending layout can settle.
 */
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "platform/ui/hideable_splitter.h"
#include "platform/ui/testing/gui_test.h"

namespace pelmaris::ui {
namespace {

constexpr int kSash = HideableSplitter::kSashSize;

// The designer's layout: tree | (diagram over contents).
class SplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "Splitters", wxPoint(0, 0), wxSize(800, 600));
    outer_ = new HideableSplitter(frame_);
    left_ = new wxPanel(outer_);
    inner_ = new HideableSplitter(outer_);
    top_ = new wxPanel(inner_);
    bottom_ = new wxPanel(inner_);
    left_->SetBackgroundColour(*wxWHITE);
    top_->SetBackgroundColour(wxColour(200, 220, 255));
    bottom_->SetBackgroundColour(wxColour(255, 240, 200));
    outer_->SplitVertically(left_, inner_, 240);
    inner_->SplitHorizontally(top_, bottom_, 240);
    testing::ShowAndWait(frame_);
  }
  // Destroying the frame takes the splitters and panels with it, as they are its descendants. wx
  // defers deleting a top-level window, hence the pump afterwards.
  void TearDown() override {
    frame_->Destroy();
    testing::Pump(50);
  }

  // Read afresh on each call, because the client height is what the window really got, not the 600
  // asked for the frame.
  int InnerHeight() const { return inner_->GetClientSize().y; }

  wxFrame* frame_ = nullptr;
  HideableSplitter* outer_ = nullptr;
  HideableSplitter* inner_ = nullptr;
  wxPanel* left_ = nullptr;
  wxPanel* top_ = nullptr;
  wxPanel* bottom_ = nullptr;
};

TEST_F(SplitterTest, HidingKeepsTheWindowAndShowingHalvesTheHeight) {
  inner_->HideBottomPane();
  testing::Pump(50);
  EXPECT_TRUE(inner_->IsBottomHidden());
  EXPECT_FALSE(bottom_->IsShown());
  EXPECT_EQ(top_->GetSize().y, InnerHeight());

  // A second hide of either pane changes nothing.
  inner_->HideBottomPane();
  // With the bottom already hidden this hide is refused, so one pane stays visible, and the
  // ShowTopPane after it must not bring the bottom back.
  inner_->HideTopPane();
  inner_->ShowTopPane();
  EXPECT_TRUE(inner_->IsBottomHidden());
  EXPECT_FALSE(inner_->IsTopHidden());
  EXPECT_TRUE(top_->IsShown());

  inner_->ShowBottomPane();
  testing::Pump(50);
  EXPECT_FALSE(inner_->IsBottomHidden());
  EXPECT_TRUE(bottom_->IsShown());
  // The split returns at half, not at the earlier 240. Division rounds down: a height of 501 gives
  // the top 250.
  EXPECT_EQ(top_->GetSize().y, InnerHeight() / 2);
  EXPECT_EQ(inner_->GetSashSize(), kSash);
  // Row 1 takes the rest (wx leaves it one pixel of the bar's frame).
  EXPECT_NEAR(bottom_->GetSize().y, InnerHeight() - InnerHeight() / 2 - kSash, 1);
  testing::Screenshot("splitter_shown_again");
}

TEST_F(SplitterTest, TopPaneHidesAndComesBackAboveTheBottom) {
  inner_->HideTopPane();
  testing::Pump(50);
  EXPECT_FALSE(top_->IsShown());
  EXPECT_EQ(bottom_->GetSize().y, InnerHeight());
  inner_->ShowBottomPane();  // not the hidden one
  EXPECT_TRUE(inner_->IsTopHidden());
  inner_->ShowTopPane();
  testing::Pump(50);
  // Showing the top again must put it back as the first window, not append it below.
  EXPECT_EQ(inner_->GetWindow1(), top_);
  EXPECT_EQ(inner_->GetWindow2(), bottom_);
  EXPECT_EQ(top_->GetSize().y, InnerHeight() / 2);
}

TEST_F(SplitterTest, DraggingTheBarsMovesThemAndKeepsTheJointWidth) {
  const int joint_width = left_->GetSize().x + inner_->GetSize().x;
  // Grabs the bar at its middle; the same offset is in both drag ends, so 240 plus 100 gives
  // exactly 340.
  const int sash_x = outer_->GetSashPosition() + kSash / 2;
  testing::Drag(outer_, wxPoint(sash_x, 300), wxPoint(sash_x + 100, 300));
  EXPECT_EQ(outer_->GetSashPosition(), 340);
  EXPECT_EQ(left_->GetSize().x, 340);
  EXPECT_EQ(left_->GetSize().x + inner_->GetSize().x, joint_width);

  const int sash_y = inner_->GetSashPosition() + kSash / 2;
  // Upward this time: 240 less 90 leaves 150.
  testing::Drag(inner_, wxPoint(100, sash_y), wxPoint(100, sash_y - 90));
  EXPECT_EQ(inner_->GetSashPosition(), 150);
  EXPECT_EQ(top_->GetSize().y, 150);
  testing::Screenshot("splitter_dragged");
}

}  // namespace
}  // namespace pelmaris::ui
