// A click gives a view the keyboard focus and makes it the frame's active view, so that its
// shortcuts and the commands that depend on the focus work at once.
#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/view.h"

namespace pelmaris::ui {
namespace {

constexpr UINT ID_DELETE_ITEM = 32773;

class KeyView : public CView {
 public:
  KeyView(wxWindow* parent, CDocument* document) : CView(parent, document, "CKeyView") {
    ON_COMMAND(ID_DELETE_ITEM, [this] { ++deletes; });
  }
  const AcceleratorTable& GetAccelerators() const override { return accelerators; }

  AcceleratorTable accelerators{{0, WXK_DELETE, ID_DELETE_ITEM}};
  int deletes = 0;
};

class ViewFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new CFrameWndEx("Focus", wxRect(0, 0, 600, 400));
    frame_->SetDocument(&doc_);
    first_ = new KeyView(frame_, &doc_);
    second_ = new KeyView(frame_, &doc_);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(first_, 1, wxEXPAND);
    sizer->Add(second_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    testing::ShowAndWait(frame_);
  }
  void TearDown() override {
    frame_->Destroy();
    testing::Pump(50);
  }

  CDocument doc_;
  CFrameWndEx* frame_ = nullptr;
  KeyView* first_ = nullptr;
  KeyView* second_ = nullptr;
};

TEST_F(ViewFocusTest, ClickedViewTakesTheFocusAndItsShortcuts) {
  first_->SetFocus();
  testing::Pump(100);
  ASSERT_EQ(frame_->GetActiveView(), first_);
  for (KeyView* view : {second_, first_, second_}) {
    // Only the pointer moves: the click itself must bring the focus.
    wxUIActionSimulator simulator;
    simulator.MouseMove(view->ClientToScreen(wxPoint(40, 40)));
    testing::Pump(30);
    simulator.MouseClick();
    testing::Pump(100);
    EXPECT_TRUE(view->HasFocus());
    EXPECT_EQ(frame_->GetActiveView(), view);
  }
  wxUIActionSimulator().Char(WXK_DELETE);
  testing::Pump(100);
  EXPECT_EQ(second_->deletes, 1);
  EXPECT_EQ(first_->deletes, 0);
  // The right button too.
  wxUIActionSimulator simulator;
  simulator.MouseMove(first_->ClientToScreen(wxPoint(40, 40)));
  testing::Pump(30);
  simulator.MouseClick(wxMOUSE_BTN_RIGHT);
  testing::Pump(100);
  EXPECT_TRUE(first_->HasFocus());
  EXPECT_EQ(frame_->GetActiveView(), first_);
}

}  // namespace
}  // namespace pelmaris::ui
