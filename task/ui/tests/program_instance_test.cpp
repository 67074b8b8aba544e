// One task program per data folder, started as the designer's Tasks button starts it: a later
// start hands its job to the running program and ends, and the running one shows that job.
#include <gtest/gtest.h>
#include <signal.h>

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

  bool StartTask(pelmaris::core::Process& task, std::vector<CString> arguments = {}, const CString& stderr_file = {}) const {
    pelmaris::core::ProcessOptions options;
    options.stderr_file = stderr_file;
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

  // Ended however a test ends: a stopped program would outlive it.
  void TearDown() override {
    for (pelmaris::core::Process* task : {&second_, &third_, &first_}) {
      if (task->IsRunning()) task->Terminate();
    }
  }

  std::string home_;
  pelmaris::core::Process first_;
  pelmaris::core::Process second_;
  pelmaris::core::Process third_;
};

// Waits up to 20 s for the file to hold the text.
bool AwaitText(const std::string& file, const std::string& text) {
  for (auto waited = 0ms; waited < 20s; waited += 100ms) {
    std::ifstream in(file);
    if (std::string((std::istreambuf_iterator<char>(in)), {}).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

TEST_F(TaskProgramInstanceTest, LaterStartsHandTheirJobToTheRunningProgram) {
  ASSERT_TRUE(StartTask(first_));
  ASSERT_TRUE(AwaitWindows(first_, "Scheduled tasks", 1)) << "the task list never showed";

  // The Tasks button again: no second list, the running one comes to the front.
  ASSERT_TRUE(StartTask(second_));
  EXPECT_TRUE(second_.Wait(15s)) << "the second start opened a program of its own";
  EXPECT_EQ(second_.GetExitCode(), 0);
  EXPECT_TRUE(first_.IsRunning());
  EXPECT_EQ(WindowsTitled(first_, "Scheduled tasks"), 1);

  // A start for the scheduled-tasks window opens it in the running program.
  ASSERT_TRUE(StartTask(third_, {u"/schedtasks"}));
  EXPECT_TRUE(third_.Wait(15s));
  EXPECT_TRUE(AwaitWindows(first_, "Scheduled Tasks", 1));
}

// A job handed over is the job asked: a start with no argument shows the task list, also while
// the running program shows only its scheduled-tasks window (which stays open beneath).
TEST_F(TaskProgramInstanceTest, StartWithNoArgumentShowsTheTaskListOverScheduledTasks) {
  ASSERT_TRUE(StartTask(first_, {u"/schedtasks"}));
  ASSERT_TRUE(AwaitWindows(first_, "Scheduled Tasks", 1)) << "the scheduled-tasks window never showed";

  ASSERT_TRUE(StartTask(second_));
  ASSERT_TRUE(second_.Wait(15s)) << "the start opened a program of its own";
  EXPECT_EQ(second_.GetExitCode(), 0);
  EXPECT_TRUE(AwaitWindows(first_, "Scheduled tasks", 1)) << "the task list never showed";
  EXPECT_EQ(WindowsTitled(first_, "Scheduled Tasks"), 1);
  ui_testing::Screenshot("task_list_over_scheduled_tasks");

  // Asked again, the list on top comes to the front: still one list.
  ASSERT_TRUE(StartTask(third_));
  ASSERT_TRUE(third_.Wait(15s));
  EXPECT_EQ(third_.GetExitCode(), 0);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(WindowsTitled(first_, "Scheduled tasks"), 1);
}

// A running program that does not answer (stopped, as a busy one would be) makes a later start
// say so and fail; running again, it takes the next start's job.
TEST_F(TaskProgramInstanceTest, StartWithoutAnAnswerSaysSoAndFails) {
  ASSERT_TRUE(StartTask(first_));
  ASSERT_TRUE(AwaitWindows(first_, "Scheduled tasks", 1)) << "the task list never showed";
  ASSERT_EQ(::kill(first_.GetId(), SIGSTOP), 0);

  const std::string second_err = home_ + "/second.err";
  ASSERT_TRUE(StartTask(second_, {u"/schedtasks"}, CString(second_err)));
  EXPECT_TRUE(AwaitText(second_err, "did not answer")) << "the start never said it";
  ASSERT_TRUE(AwaitWindows(second_, "Pelmaris Tasks", 1)) << "no message box";
  const std::vector<std::string> box = Xdotool({u"search", u"--onlyvisible", u"--pid", CString(std::to_string(second_.GetId()))});
  ASSERT_FALSE(box.empty());
  Xdotool({u"windowactivate", u"--sync", CString(box.front())});
  Xdotool({u"key", u"Return"});
  ASSERT_TRUE(second_.Wait(15s)) << "the start did not end after its message";
  EXPECT_EQ(second_.GetExitCode(), 1);

  ASSERT_EQ(::kill(first_.GetId(), SIGCONT), 0);
  ASSERT_TRUE(StartTask(third_, {u"/schedtasks"}));
  EXPECT_TRUE(third_.Wait(15s));
  EXPECT_EQ(third_.GetExitCode(), 0);
  EXPECT_TRUE(AwaitWindows(first_, "Scheduled Tasks", 1));
}

}  // namespace
