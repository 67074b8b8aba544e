// A chart's tooltip goes with its page: when another view takes the chart's place while the
// chart holds the pointer (Backspace's Previous) and when the window moves.
#include <gtest/gtest.h>

#include "browser/views/ui/PieView.h"
#include "browser/views/ui/tests/browser_window_test_support.h"

namespace {

using browser_window_test::PumpUntil;
using pelmaris::ui::testing::MoveInto;
using pelmaris::ui::testing::Pump;

class ChartTooltipCloseTest : public browser_window_test::BrowserWindowTest {
 protected:
  CPieView& Pie() { return *static_cast<CPieView*>(frame_->GetResultView(2)); }
  // Opens on the grid, then the pie, and points at USA's dot until its tooltip shows.
  void ShowPieTooltip() {
    Open(browser_test::BuildSalesCube(folder_));
    doc_->SetRowsAxis(u"[Store].[All Stores]", false);
    doc_->SetViewType(1, TRUE);  // the grid, one step back
    doc_->OnViewPie();
    CPieView& pie = Pie();
    ASSERT_TRUE(PumpUntil([&] { return pie.IsShownOnScreen() && pie.IsValid(); }));
    Pump(200);
    const CPieSlice& usa = *pie.GetPie().m_Slices[0];
    MoveInto(&pie, pie.CalcScrolledPosition(pie.GetCentre() + wxPoint(usa.m_ptLeaderEnd.x, usa.m_ptLeaderEnd.y)));
    ASSERT_TRUE(PumpUntil([&] { return pie.GetTooltip().IsShown(); }, 5000));
    ASSERT_TRUE(pie.GetTooltip().GetTooltip().IsShown());
  }

  browser_test::TempFolder folder_;
};

TEST_F(ChartTooltipCloseTest, AnotherViewTakesTheTooltipAway) {
  ShowPieTooltip();
  frame_->RouteCommand(ID_HISTORY_PREVIOUS);  // Backspace's command: the grid comes back
  ASSERT_TRUE(PumpUntil([&] { return doc_->GetViewType() == 1 && frame_->GetResultView(1)->IsShownOnScreen(); }, 5000));
  EXPECT_TRUE(PumpUntil([&] { return !Pie().GetTooltip().GetTooltip().IsShown(); }, 3000));
  EXPECT_FALSE(Pie().GetTooltip().IsShown());
  EXPECT_FALSE(Pie().HasCapture());
  pelmaris::ui::testing::Screenshot("browser_tooltip_after_view_change");
}

TEST_F(ChartTooltipCloseTest, MovingTheWindowTakesTheTooltipAway) {
  ShowPieTooltip();
  frame_->Move(frame_->GetPosition() + wxPoint(20, 20));
  EXPECT_TRUE(PumpUntil([&] { return !Pie().GetTooltip().GetTooltip().IsShown(); }, 3000));
  EXPECT_FALSE(Pie().GetTooltip().IsShown());
}

}  // namespace
