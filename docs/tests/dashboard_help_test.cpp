// The dashboard's Help... opens the help page shipped with the programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "dashboard/shell/DocumentCommands.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "docs/tests/help_page.h"
#include "platform/core/tests/stub_opener.h"
#include "platform/ui/testing/ribbon_menu.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

class DashboardHelpTest : public DashboardWindowTest {};

// An empty document is saved to disk first, in its own scope, so it is destroyed before Open()
// runs.
TEST_F(DashboardHelpTest, HelpOpensTheShippedPage) {
  std::filesystem::create_directories(ui_testing::TestHome() + "/help");
  path_ = CString(ui_testing::TestHome() + "/help/empty.dashboard");
  {
    CDashboardDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnSaveDocument(path_));
  }
  Open();
  const pelmaris::testing::StubOpener opener(ui_testing::TestHome() + "/opener");
  const auto items = ui_testing::PickInRibbonMenu(Frame().GetRibbon(), ID_MORE, "Help...");
  ASSERT_FALSE(items.empty());
  // The opener runs detached from the click, so this waits for one logged line and pumps events
  // meanwhile.
  const std::string opened = opener.Opened(1, [] { ui_testing::Pump(20); });
  ASSERT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
  // Exactly one newline was counted, so the text is not empty and size() - 1 cannot wrap; the cut
  // leaves the bare address.
  ExpectHelpPage(opened.substr(0, opened.size() - 1));
}

}  // namespace
