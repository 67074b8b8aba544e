// The browser started as brisova starts: every service of its document is provided, by the
// program's own windows and the toolkit's file dialog, and reaches the program's one frame.
#include <gtest/gtest.h>

#include <wx/choice.h>

#include "browser/views/TopTenDlg.h"
#include "browser/views/ui/tests/browser_window_test_support.h"
#include "platform/ui/screen_metrics.h"

namespace {

using browser_window_test::StartedApp;
using browser_window_test::StartedFrame;
namespace ui_testing = pelmaris::ui::testing;

class StartupServicesTest : public ::testing::Test {
 protected:
  void TearDown() override { browser_window_test::StopBrowser(); }
};

TEST_F(StartupServicesTest, WindowedStartProvidesEveryServiceToTheDocument) {
  ASSERT_TRUE(browser_window_test::StartBrowser({}));
  const CBrowserServices& services = StartedApp()->GetServices();
  EXPECT_EQ(services.Missing(), std::vector<std::string>{});
  ASSERT_NE(browser_window_test::StartedDocument(), nullptr);
  EXPECT_EQ(&browser_window_test::StartedDocument()->GetServices(), &services);
  EXPECT_EQ(services.screenLogPixelsY(), pelmaris::ui::ScreenPixelsPerInch());

  // "More..." is the real "Filter" dialog, offered the preset; Cancel keeps it.
  wxString offered;
  pelmaris::ui::testing::WhenModal([&offered](wxWindow* dialog) {
    if (auto* function = dynamic_cast<wxChoice*>(dialog->FindWindow(CTopTenDlg::IDC_FUNCTION))) {
      offered = function->GetStringSelection();
    }
    pelmaris::ui::testing::Click(dialog->FindWindow(IDCANCEL));
  });
  CString function = u"TopSum";
  CString argument = u"7";
  EXPECT_FALSE(services.chooseTopFunction(function, argument));
  EXPECT_EQ(offered, "TopSum");
  EXPECT_EQ(function, CString(u"TopSum"));

  // Workbooks come from the toolkit's file dialog; Escape there is a cancelled choice.
  bool asked = false;
  ui_testing::WhenStandardDialog([&asked](wxRect screen_rect) {
    asked = true;
    ui_testing::Pump(300);
    ui_testing::PressKeyAt(screen_rect, WXK_ESCAPE);
  });
  EXPECT_EQ(services.chooseWorkbooks(u"/"), std::vector<CString>{});
  EXPECT_TRUE(asked);

  // The frame follows the document's view and favorite.
  CMainFrame* frame = StartedFrame();
  ASSERT_NE(frame, nullptr);
  services.showView(3);
  EXPECT_EQ(frame->GetShownViewType(), 3);
  EXPECT_TRUE(frame->GetResultView(3)->IsShown());
  EXPECT_FALSE(frame->GetResultView(1)->IsShown());
  services.setFavoritesButtonText(u"Favorites: stores");
  EXPECT_EQ(frame->GetRibbon().GetButtonText(ID_FAVORITES), "Favorites: stores");

  // Once the frame is gone there is nothing to keep in step.
  browser_window_test::StopBrowser();
  services.showView(1);
  services.setFavoritesButtonText(u"Favorites");
}

}  // namespace
