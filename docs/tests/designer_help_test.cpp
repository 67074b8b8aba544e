// The designer's Help Online and Technical Support open the help page shipped with the programs,
// unless a setting names another address.
#include <gtest/gtest.h>

#include "designer/app/MyCommandLineInfo.h"
#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/ui/MainFrame.h"
#include "designer/shell/ui/TarnwickApp.h"
#include "docs/tests/help_page.h"
#include "platform/core/profile.h"
#include "platform/core/tests/message_texts.h"
#include "platform/core/tests/stub_opener.h"
#include "platform/ui/testing/ribbon_menu.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

class DesignerHelpTest : public ::testing::Test {
 protected:
  // The document gets its commands and a current query, index 0, before the frame is built on it.
  void SetUp() override {
    doc_.RegisterShellCommands();
    AddQuery(doc_, u"Sales");
    doc_.m_nCurrentQuery = 0;
    frame_ = new CMainFrame(doc_);
    frame_->InitialUpdateFrame(true);
    ui_testing::ShowAndWait(frame_);
  }
  void TearDown() override {
    // Both settings are overwritten here because gtest runs TearDown even after a failed
    // assertion, so the addresses one test writes do not reach the next.
    for (const char16_t* key : {u"HelpAddress", u"SupportAddress"}) pelmaris::core::WriteProfileString(u"Settings", key, u"");
    doc_.SetModifiedFlag(false);
    // Destroy() on a top-level window only queues the deletion; pumping events lets it happen
    // while doc_, which the frame was built on, still exists.
    frame_->Destroy();
    ui_testing::Pump(50);
  }

  // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own checks.
  void HelpOnline() {
    const auto items = ui_testing::PickInRibbonMenu(frame_->GetRibbon(), ID_HELP_ONLINE, "Help Online");
    ASSERT_FALSE(items.empty());
  }
  // The application's own command, as the frame hands it on; the test's application object
  // stays the running one.
  static void TechnicalSupport() {
    // Constructing a wxApp makes it the global instance and destroying one clears that pointer, so
    // the harness's application is put back after each of the two steps.
    wxAppConsole* harness_app = wxApp::GetInstance();
    auto* app = new CTarnwickApp(CMyCommandLineInfo{});
    wxApp::SetInstance(harness_app);
    // EXPECT rather than ASSERT, because an early return would skip the delete and the second
    // restore.
    EXPECT_TRUE(app->OnCommand(ID_TECHNICAL_SUPPORT));
    delete app;
    wxApp::SetInstance(harness_app);
  }

  CTarnwickDoc doc_;
  CMainFrame* frame_ = nullptr;
};

TEST_F(DesignerHelpTest, HelpOnlineAndTechnicalSupportOpenTheShippedPageUnlessASettingNamesAnother) {
  const pelmaris::testing::StubOpener opener(ui_testing::TestHome() + "/opener");
  HelpOnline();
  TechnicalSupport();
  // Each command logs one line, so two lines mean that both openers have run.
  const std::string shipped = opener.Opened(2, [] { ui_testing::Pump(20); });
  const std::size_t end = shipped.find('\n');
  ASSERT_NE(end, std::string::npos) << shipped;
  ExpectHelpPage(shipped.substr(0, end));
  // The first line, newline included, must appear twice and nothing else: for "A\nA\n", end is 1
  // and the repeated piece is "A\n".
  EXPECT_EQ(shipped, shipped.substr(0, end + 1) + shipped.substr(0, end + 1));

  pelmaris::core::WriteProfileString(u"Settings", u"HelpAddress", u"https://help.example.org/designer");
  pelmaris::core::WriteProfileString(u"Settings", u"SupportAddress", u"https://support.example.org/");
  HelpOnline();
  TechnicalSupport();
  // The log keeps growing, so the two earlier lines are still in front. The frame was open before
  // the settings were written, so the new addresses must take effect without a restart.
  EXPECT_EQ(opener.Opened(4, [] { ui_testing::Pump(20); }), shipped + "https://help.example.org/designer\nhttps://support.example.org/\n");
}

// A desktop without a program for the page: the message says so and names the page's file.
TEST_F(DesignerHelpTest, WithoutAProgramHelpOnlineSaysWhereThePageIs) {
  const pelmaris::testing::StubOpener opener(ui_testing::TestHome() + "/opener");
  opener.SetBody("echo 'xdg-open: no method available for opening' >&2\nexit 3");
  // Cleared first, so that an older message cannot satisfy the wait below.
  ui_testing::Boxes().ClearMessages();
  HelpOnline();
  ASSERT_TRUE(ui_testing::PumpUntil([] { return !ui_testing::Boxes().GetMessages().empty(); }, 10000));
  const std::vector<CString> told = pelmaris::testing::MessageTexts(ui_testing::Boxes());
  ASSERT_EQ(told.size(), 1u);
  const CString prefix = u"No program could open the help page. It is at:\r\n";
  ASSERT_EQ(told[0].Left(prefix.GetLength()), prefix) << told[0].ToUtf8();
  // The message holds a plain path after the prefix, so the scheme is added to give ExpectHelpPage
  // the form it demands.
  ExpectHelpPage("file://" + told[0].Mid(prefix.GetLength()).ToUtf8());
}

}  // namespace
