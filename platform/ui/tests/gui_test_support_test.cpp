// The windowed test support on a slow display: popup menus are walked once they take input, a
// pick the menu closed on is made again, and a menu or dialog nothing answers fails the test
// within its limit (with a screenshot and the display's windows) instead of hanging it.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <chrono>
#include <thread>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/open_menus.h"

namespace pelmaris::ui {
namespace {

namespace support = pelmaris::ui::testing;

constexpr int kFirst = wxID_HIGHEST + 1;
constexpr int kSecond = wxID_HIGHEST + 2;

class GuiTestSupportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "Support", wxPoint(0, 0), wxSize(500, 300));
    button_ = new wxButton(frame_, wxID_ANY, "Menu");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(button_, 0, wxALL, 20);
    frame_->SetSizer(sizer);
    frame_->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { ran_.push_back(event.GetId()); });
    support::ShowAndWait(frame_);
  }
  void TearDown() override {
    support::SetStuckLimit(0);
    frame_->Destroy();
    support::Pump(50);
  }

  void ShowMenu() {
    wxMenu menu;
    menu.Append(kFirst, "First");
    menu.Append(kSecond, "Second");
    frame_->PopupMenu(&menu, button_->GetPosition());
  }

  wxFrame* frame_ = nullptr;
  wxButton* button_ = nullptr;
  std::vector<int> ran_;
};

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// A menu that opens only after a while, as on a loaded machine, is walked once it is there.
TEST_F(GuiTestSupportTest, KeysWaitForAMenuThatOpensLate) {
  wxTimer late;
  late.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowMenu(); });
  button_->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { late.StartOnce(900); });
  support::ChooseInPopup(button_, {WXK_DOWN, WXK_DOWN, WXK_RETURN});
  EXPECT_TRUE(support::PumpUntil([&] { return !ran_.empty(); }, 20000));
  EXPECT_EQ(ran_, std::vector<int>{kSecond});
  EXPECT_TRUE(support::OpenMenus().empty());
}

// The first time, the menu closes as soon as it takes input (as a stray release outside it
// closes it): the pick is made once more, and the command runs once.
TEST_F(GuiTestSupportTest, APickTheMenuClosedOnIsMadeAgain) {
  int opened = 0;
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!support::MenuTakesInput()) return;
    closer.Stop();
    support::CloseMenus();
  });
  const auto items = support::InPopup(
      [&] {
        if (++opened == 1) closer.Start(5);
        ShowMenu();
      },
      [](const std::vector<support::PopupItem>& seen) { return seen.size() == 2 ? 1 : -1; });
  EXPECT_EQ(opened, 2);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(ran_, std::vector<int>{kSecond});
}

// The click's events handled only after open() returned, as under load: the menu they open
// is still walked and its pick made.
TEST_F(GuiTestSupportTest, AMenuOpenedAfterTheClickReturnedIsWalked) {
  support::SetStuckLimit(5000);
  const auto items = support::InPopup([this] { frame_->CallAfter([this] { ShowMenu(); }); },
                                      [](const std::vector<support::PopupItem>& seen) { return seen.size() == 2 ? 1 : -1; });
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(ran_, std::vector<int>{kSecond});
  EXPECT_TRUE(support::OpenMenus().empty());
}

// Keeps the failures the support reports while the statement runs.
template <typename Statement>
void CatchFailures(::testing::TestPartResultArray& results, Statement statement) {
  ::testing::ScopedFakeTestPartResultReporter reporter(
      ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
  statement();
}

TEST_F(GuiTestSupportTest, AMenuNoKeyReachesFailsTheTestAndIsClosed) {
  support::SetStuckLimit(2000);
  const auto start = std::chrono::steady_clock::now();
  ::testing::TestPartResultArray results;
  CatchFailures(results, [this] { ShowMenu(); });
  EXPECT_LT(Since(start).count(), 10000);
  ASSERT_EQ(results.size(), 1);
  const std::string message = results.GetTestPartResult(0).message();
  EXPECT_NE(message.find("a popup menu stayed open"), std::string::npos) << message;
  EXPECT_NE(message.find("screenshot: "), std::string::npos) << message;
  EXPECT_NE(message.find("      Second"), std::string::npos) << message;  // the menu's items
  EXPECT_NE(message.find("xwininfo"), std::string::npos) << message;
  EXPECT_TRUE(ran_.empty());
}

TEST_F(GuiTestSupportTest, ADialogThatNeverComesFailsWithinItsLimit) {
  support::SetStuckLimit(2000);
  bool acted = false;
  support::WhenDialog("Never shown", [&](wxDialog*) { acted = true; });
  wxDialog other(frame_, wxID_ANY, "Another dialog");
  const auto start = std::chrono::steady_clock::now();
  int answer = 0;
  ::testing::TestPartResultArray results;
  CatchFailures(results, [&] { answer = other.ShowModal(); });
  EXPECT_LT(Since(start).count(), 10000);
  EXPECT_EQ(answer, wxID_CANCEL);
  EXPECT_FALSE(acted);
  ASSERT_EQ(results.size(), 1);
  const std::string message = results.GetTestPartResult(0).message();
  EXPECT_NE(message.find("the dialog \"Another dialog\" stayed on screen"), std::string::npos) << message;
  EXPECT_NE(message.find("wxDialog \"Another dialog\" shown modal"), std::string::npos) << message;
  EXPECT_NE(message.find("screenshot: "), std::string::npos) << message;
}

// An action that leaves its dialog up (its closing click lost under load) fails the test within
// the limit instead of leaving the dialog waiting for a click that never comes.
TEST_F(GuiTestSupportTest, ADialogLeftUpAfterItsActionFailsWithinItsLimit) {
  support::SetStuckLimit(2000);
  bool acted = false;
  support::WhenModal([&](wxWindow*) { acted = true; });
  wxDialog dialog(frame_, wxID_ANY, "Left up");
  const auto start = std::chrono::steady_clock::now();
  int answer = 0;
  ::testing::TestPartResultArray results;
  CatchFailures(results, [&] { answer = dialog.ShowModal(); });
  EXPECT_LT(Since(start).count(), 10000);
  EXPECT_TRUE(acted);
  EXPECT_EQ(answer, wxID_CANCEL);
  ASSERT_EQ(results.size(), 1);
  const std::string message = results.GetTestPartResult(0).message();
  EXPECT_NE(message.find("the dialog \"Left up\" stayed on screen 2 s after the test's action on it ended"),
            std::string::npos)
      << message;
}

// A test whose main loop is stuck outside the toolkit ends the program, which then names the
// cause: every thread's stack, the main thread's wait among them.
TEST_F(GuiTestSupportTest, AStuckTestEndsWithEveryThreadsStack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        support::SetStuckTestLimit(1);
        std::this_thread::sleep_for(std::chrono::seconds(60));
      },
      ::testing::ExitedWithCode(1), "main loop is stuck.*stacks of process [0-9]+ .*#[0-9]+ .*sleep");
}

}  // namespace
}  // namespace pelmaris::ui
