// An element's tooltip in an HTML pane closes when the pane shows another page or is hidden,
// instead of staying over the new page until the pointer moves.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "platform/ui/html_pane.h"
#include "platform/ui/testing/gui_test.h"

namespace pelmaris::ui {
namespace {

const wxString kTitledPage =
    "<html><body style='margin:0'><div title='click to drill up' style='width:100%;height:400px;background:#FFB700'>"
    "</div></body></html>";

class HtmlPaneTooltipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "Tooltip", wxPoint(0, 0), wxSize(500, 400));
    view_ = new wxPanel(frame_);
    pane_ = new HtmlPane(view_, wxID_ANY, "uitest");
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(pane_, 1, wxEXPAND);
    view_->SetSizer(inner);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    testing::ShowAndWait(frame_);
  }
  void TearDown() override {
    frame_->Destroy();
    testing::Pump(50);
  }
  // Shows the titled page and rests the pointer on it until its tooltip is up.
  bool ShowTooltip() {
    pane_->SetPage(kTitledPage);
    if (!testing::WaitLoaded(*pane_)) return false;
    testing::Pump(300);
    wxUIActionSimulator mouse;
    const wxPoint centre = pane_->GetWebView()->ClientToScreen(wxPoint(150, 150));
    mouse.MouseMove(centre);
    testing::Pump(100);
    mouse.MouseMove(centre + wxPoint(3, 2));
    return testing::PumpUntil([] { return testing::ToolTipShown(); }, 5000);
  }

  wxFrame* frame_ = nullptr;
  wxPanel* view_ = nullptr;  // the view the pane fills, as a program's views hold theirs
  HtmlPane* pane_ = nullptr;
};

TEST_F(HtmlPaneTooltipTest, NewPageClosesTheOldPagesTooltip) {
  ASSERT_TRUE(ShowTooltip());
  testing::Screenshot("layer_html_tooltip_shown");
  pane_->SetPage("<html><body style='margin:0'><table width=100%><tr><td>1,234</td></tr></table></body></html>");
  ASSERT_TRUE(testing::WaitLoaded(*pane_));
  EXPECT_TRUE(testing::PumpUntil([] { return !testing::ToolTipShown(); }, 2000));
}

TEST_F(HtmlPaneTooltipTest, HidingTheViewClosesItsTooltip) {
  ASSERT_TRUE(ShowTooltip());
  view_->Hide();  // another view takes its place
  EXPECT_TRUE(testing::PumpUntil([] { return !testing::ToolTipShown(); }, 2000));
}

}  // namespace
}  // namespace pelmaris::ui
