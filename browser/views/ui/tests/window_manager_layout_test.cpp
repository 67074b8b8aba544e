// The browser's window under a window manager (openbox), as users run it: the manager sizes
// the window after the program's own first layout, and the field list must keep its width.
#include <gtest/gtest.h>

#include <functional>

#include <wx/uiaction.h>

#include "browser/document/PelmarisReaderApp.h"
#include "browser/views/ui/tests/browser_window_test_support.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/test_window_manager.h"

namespace {

using pelmaris::core::WriteProfileInt;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;
using pelmaris::ui::testing::TestWindowManager;

class WindowManagerLayoutTest : public ::testing::Test {
 protected:
  // The display may have its manager already; else this test starts one for itself.
  void SetUp() override {
    const auto outcome = window_manager_.Ensure();
    if (outcome == TestWindowManager::Outcome::kNotInstalled) PELMARIS_MISSING_PEER("no window manager installed (openbox)");
    ASSERT_EQ(outcome, TestWindowManager::Outcome::kRuns);
    pelmaris::core::SetProfileName(kReaderProfileName);
    cube_ = browser_test::BuildSalesCube(folder_);
  }
  void TearDown() override { browser_window_test::StopBrowser(); }

  browser_test::TempFolder folder_;
  CString cube_;
  TestWindowManager window_manager_;
};

TEST_F(WindowManagerLayoutTest, FieldListHasItsWidthAtEveryStart) {
  struct Case {
    const char* name;
    bool stored_placement;
    bool maximise;
  };
  for (const Case& c : {Case{"fresh", false, false}, Case{"stored", true, false}, Case{"maximised", true, true}}) {
    SCOPED_TRACE(c.name);
    auto& registry = pelmaris::core::Registry::Current();
    registry.DeleteKey(pelmaris::core::GetProfileKey(u"Size"));
    registry.DeleteKey(pelmaris::core::GetProfileKey(u"Settings"));
    if (c.stored_placement) {
      WriteProfileInt(u"Size", u"MainWindowLeft", 60);
      WriteProfileInt(u"Size", u"MainWindowTop", 40);
      WriteProfileInt(u"Size", u"MainWindowWidth", 1000);
      WriteProfileInt(u"Size", u"MainWindowHeight", 700);
    }
    CMainFrame& frame = browser_window_test::StartBrowserWindow(cube_);
    if (c.maximise) {
      frame.Maximize(true);
      EXPECT_TRUE(PumpUntil([&] { return frame.IsMaximized(); }, 10000));
    }
    auto field_list = [&] { return frame.GetProjectView().GetSize().x; };
    EXPECT_TRUE(PumpUntil([&] { return field_list() == CMainFrame::kFieldListWidth; }, 5000)) << field_list();
    Pump(1500);  // the manager's later configure events must not take it away
    EXPECT_EQ(field_list(), CMainFrame::kFieldListWidth);
    EXPECT_GT(frame.GetResultView(frame.GetShownViewType())->GetSize().x, 300);
    // While mapping a window the manager may lay it out a few pixels wide for a moment: the
    // field list has its width again once the window has its size.
    const wxSize size = frame.GetSize();
    frame.GetSplitter().SetSize(2, frame.GetSplitter().GetSize().y);
    frame.SendSizeEvent();
    EXPECT_TRUE(PumpUntil([&] { return frame.GetSize() == size && field_list() == CMainFrame::kFieldListWidth; }, 5000))
        << field_list();
    pelmaris::ui::testing::Screenshot(std::string("browser_field_list_under_wm_") + c.name);
    browser_window_test::StopBrowser();
  }
}

// A width the user drags the sash to is the one the field list keeps from then on.
TEST_F(WindowManagerLayoutTest, DraggedWidthIsKept) {
  CMainFrame& frame = browser_window_test::StartBrowserWindow(cube_);
  auto field_list = [&] { return frame.GetProjectView().GetSize().x; };
  ASSERT_TRUE(PumpUntil([&] { return field_list() == CMainFrame::kFieldListWidth; }, 5000)) << field_list();
  pelmaris::ui::HideableSplitter& splitter = frame.GetSplitter();
  const wxPoint sash = splitter.ClientToScreen(wxPoint(splitter.GetSashPosition() + splitter.GetSashSize() / 2,
                                                      splitter.GetClientSize().y / 2));
  wxUIActionSimulator mouse;
  mouse.MouseMove(sash);
  Pump(100);
  mouse.MouseDown();
  Pump(100);
  mouse.MouseMove(sash - wxPoint(100, 0));
  Pump(100);
  mouse.MouseUp();
  Pump(300);  // the drag ends with the button's release
  ASSERT_TRUE(PumpUntil([&] { return field_list() == CMainFrame::kFieldListWidth + 100; }, 3000)) << field_list();
  frame.SetSize(frame.GetSize() + wxSize(120, 0));
  EXPECT_TRUE(PumpUntil([&] { return field_list() == CMainFrame::kFieldListWidth + 100; }, 3000)) << field_list();
  Pump(500);
  EXPECT_EQ(field_list(), CMainFrame::kFieldListWidth + 100);
}

}  // namespace
