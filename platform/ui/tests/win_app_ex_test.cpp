#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"

namespace pelmaris::ui {
namespace {

class NeverStarted : public CWinAppEx {
 public:
  explicit NeverStarted(bool& deleted) : deleted_(deleted) {}
  ~NeverStarted() override { deleted_ = true; }
  bool InitInstance() override {
    ADD_FAILURE() << "started without a display";
    return false;
  }

 private:
  bool& deleted_;
};

TEST(WinAppExTest, WithoutADisplayOneLineAndExitCodeOne) {
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  bool deleted = false;
  char name[] = "tarnwick";
  char* argv[] = {name, nullptr};
  wxAppConsole* harness_app = wxApp::GetInstance();  // a new application object replaces it
  ::testing::internal::CaptureStderr();
  const int code = CWinAppEx::Run(1, argv, new NeverStarted(deleted));
  const std::string output = ::testing::internal::GetCapturedStderr();
  wxApp::SetInstance(harness_app);
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_NE(output.find("DISPLAY"), std::string::npos);
}

}  // namespace
}  // namespace pelmaris::ui
