// The browser started as brisova starts: every service of its document is provided, by the
// program's own windows.
#include <gtest/gtest.h>

#include <wx/choice.h>

#include "browser/views/TopTenDlg.h"
#include "browser/views/ui/tests/browser_window_test_support.h"
#include "platform/ui/screen_metrics.h"

namespace {

using browser_window_test::StartedApp;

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
}

}  // namespace
