// Closing the designer's window while it is maximised keeps the stored placement as it was.
// Only a window manager maximises a window, so this binary runs a small one (openbox) on the
// test's display; without one installed the test is skipped.
#include <gtest/gtest.h>

#include <filesystem>

#include "designer/shell/ui/MainFrame.h"
#include "platform/core/process.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using pelmaris::core::GetProfileInt;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;

constexpr int kMissing = -12345;
constexpr const char* kWindowManager = "/usr/bin/openbox";

void ForgetPlacement() {
  auto& registry = pelmaris::core::Registry::Current();
  registry.DeleteKey(pelmaris::core::GetProfileKey(u"Size"));
  registry.DeleteKey(pelmaris::core::GetProfileKey(u"Settings"));
}

class MaximisedCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kWindowManager)) PELMARIS_MISSING_PEER("no window manager installed (openbox)");
    pelmaris::core::ProcessOptions options;
    options.argv = {CString(kWindowManager), u"--sm-disable"};
    options.stdout_file = CString(pelmaris::ui::testing::TestHome() + "/openbox.out");
    options.stderr_to_stdout = true;
    ASSERT_TRUE(window_manager_.Start(options));
    Pump(1000);  // the manager takes over the screen
    ASSERT_TRUE(window_manager_.IsRunning());
    ForgetPlacement();
    doc_.RegisterShellCommands();
  }
  void TearDown() override {
    if (frame_) frame_->Destroy();
    Pump(50);
    if (window_manager_.IsRunning()) window_manager_.Terminate();
    window_manager_.Wait();
  }

  CMainFrame& Open() {
    frame_ = new CMainFrame(doc_);
    frame_->InitialUpdateFrame(true);
    pelmaris::ui::testing::ShowAndWait(frame_);
    return *frame_;
  }
  void Close() {
    ASSERT_TRUE(frame_->Close());
    frame_ = nullptr;
    Pump(100);
  }

  pelmaris::core::Process window_manager_;
  CTarnwickDoc doc_;
  CMainFrame* frame_ = nullptr;
};

TEST_F(MaximisedCloseTest, MaximisedWritesNothingAndRestoredWritesItsPlacement) {
  Open().Maximize(true);
  ASSERT_TRUE(PumpUntil([&] { return frame_->IsMaximized(); }, 10000));
  Close();
  for (const char16_t* entry : {u"MainWindowLeft", u"MainWindowWidth", u"LeftColumnWidth", u"TableRowHeight"}) {
    EXPECT_EQ(GetProfileInt(u"Size", entry, kMissing), kMissing) << CString(entry).ToUtf8();
  }
  EXPECT_EQ(GetProfileInt(u"Settings", u"ViewContents", kMissing), kMissing);

  // The same window, not maximised, is stored (the manager itself does not stop that).
  const int width = Open().GetRect().width;
  Close();
  EXPECT_EQ(GetProfileInt(u"Size", u"MainWindowWidth", kMissing), width);
  EXPECT_EQ(GetProfileInt(u"Settings", u"ViewContents", kMissing), 1);
}

}  // namespace
