// Closing the designer's window while it is maximised keeps the stored placement as it was.
// Only a window manager maximises a window: the display's own, else openbox started for the
// test; without either the test fails naming the missing manager.
#include <gtest/gtest.h>

#include "designer/shell/ui/MainFrame.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/test_window_manager.h"

namespace {

using pelmaris::core::GetProfileInt;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;
using pelmaris::ui::testing::TestWindowManager;

constexpr int kUnset = -12345;

void ForgetPlacement() {
  auto& registry = pelmaris::core::Registry::Current();
  registry.DeleteKey(pelmaris::core::GetProfileKey(u"Size"));
  registry.DeleteKey(pelmaris::core::GetProfileKey(u"Settings"));
}

class MaximisedCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto outcome = window_manager_.Ensure();
    if (outcome == TestWindowManager::Outcome::kNotInstalled) PELMARIS_MISSING_PEER("no window manager installed (openbox)");
    ASSERT_EQ(outcome, TestWindowManager::Outcome::kRuns);
    ForgetPlacement();
    doc_.RegisterShellCommands();
  }
  void TearDown() override {
    if (frame_) frame_->Destroy();
    Pump(50);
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

  TestWindowManager window_manager_;
  CTarnwickDoc doc_;
  CMainFrame* frame_ = nullptr;
};

TEST_F(MaximisedCloseTest, MaximisedWritesNothingAndRestoredWritesItsPlacement) {
  Open().Maximize(true);
  ASSERT_TRUE(PumpUntil([&] { return frame_->IsMaximized(); }, 10000));
  Close();
  for (const char16_t* entry : {u"MainWindowLeft", u"MainWindowWidth", u"LeftColumnWidth", u"TableRowHeight"}) {
    EXPECT_EQ(GetProfileInt(u"Size", entry, kUnset), kUnset) << CString(entry).ToUtf8();
  }
  EXPECT_EQ(GetProfileInt(u"Settings", u"ViewContents", kUnset), kUnset);

  // The same window, not maximised, is stored (the manager itself does not stop that).
  const int width = Open().GetRect().width;
  Close();
  EXPECT_EQ(GetProfileInt(u"Size", u"MainWindowWidth", kUnset), width);
  EXPECT_EQ(GetProfileInt(u"Settings", u"ViewContents", kUnset), 1);
}

}  // namespace
