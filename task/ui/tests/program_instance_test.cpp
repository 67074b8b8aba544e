// One task program per data folder, started as the designer's Tasks button starts it: a later
// start hands its job to the running program and ends, and the running one shows that job.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/process.h"
#include "platform/ui/testing/gui_test.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using namespace std::chrono_literals;

class TaskProgramInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = ui_testing::TestHome() + "/instance";
    std::filesystem::create_directories(home_);
  }

  bool StartTask(pelmaris::core::Process& task, std::vector<CString> arguments = {}) const {
    pelmaris::core::ProcessOptions options;
    options.argv = {CString(PELMARIS_BIN_DIR "/task")};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = {{u"XDG_DATA_HOME", CString(home_ + "/data")}, {u"XDG_CONFIG_HOME", CString(home_ + "/config")}};
    return task.Start(options);
  }

  // The output of xdotool with these arguments, one line an element.
  std::vector<std::string> Xdotool(std::vector<CString> arguments) const {
    pelmaris::core::ProcessOptions options;
    options.argv = {u"xdotool"};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.stdout_file = CString(home_ + "/xdotool.txt");
    pelmaris::core::Process xdotool;
    std::vector<std::string> lines;
    if (!xdotool.Start(options)) return lines;
    xdotool.Wait();
    std::ifstream in(home_ + "/xdotool.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The number of the program's shown windows with exactly this title (xdotool's own search
  // ignores case).
  int WindowsTitled(const pelmaris::core::Process& task, const std::string& title) const {
    int count = 0;
    for (const std::string& window : Xdotool({u"search", u"--onlyvisible", u"--pid", CString(std::to_string(task.GetId()))})) {
      const std::vector<std::string> name = Xdotool({u"getwindowname", CString(window)});
      if (!name.empty() && name[0] == title) ++count;
    }
    return count;
  }

  // Waits up to the deadline for the count of windows.
  bool AwaitWindows(const pelmaris::core::Process& task, const std::string& title, int count) const {
    for (auto waited = 0ms; waited < 20s; waited += 100ms) {
      if (WindowsTitled(task, title) == count) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  std::string home_;
};

TEST_F(TaskProgramInstanceTest, LaterStartsHandTheirJobToTheRunningProgram) {
  pelmaris::core::Process first;
  ASSERT_TRUE(StartTask(first));
  ASSERT_TRUE(AwaitWindows(first, "Scheduled tasks", 1)) << "the task list never showed";

  // The Tasks button again: no second list, the running one comes to the front.
  pelmaris::core::Process second;
  ASSERT_TRUE(StartTask(second));
  EXPECT_TRUE(second.Wait(15s)) << "the second start opened a program of its own";
  EXPECT_EQ(second.GetExitCode(), 0);
  EXPECT_TRUE(first.IsRunning());
  EXPECT_EQ(WindowsTitled(first, "Scheduled tasks"), 1);

  // A start for the scheduled-tasks window opens it in the running program.
  pelmaris::core::Process third;
  ASSERT_TRUE(StartTask(third, {u"/schedtasks"}));
  EXPECT_TRUE(third.Wait(15s));
  EXPECT_TRUE(AwaitWindows(first, "Scheduled Tasks", 1));
  if (second.IsRunning()) second.Terminate();
  if (third.IsRunning()) third.Terminate();
  first.Terminate();
}

}  // namespace
