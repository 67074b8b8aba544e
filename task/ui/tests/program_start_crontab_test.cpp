// The suite's programs start while crontab does not answer: each rebuilds the schedule at its
// start, in a process of its own, and shows its window meanwhile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/process.h"
#include "platform/ui/testing/gui_test.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Whether the process runs (a zombie has ended).
bool Runs(int pid) {
  const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t state = stat.rfind(") ");
  return state != std::string::npos && stat[state + 2] != 'Z' && stat[state + 2] != 'X';
}

// Each program has a data folder and a crontab of its own, so that no rebuild of one start
// (or of a program it starts) is taken for another's.
class ProgramStartCrontabTest : public ::testing::Test {
 protected:
  void SetUp() override { home_ = fs::path(pelmaris::ui::testing::TestHome()) / "crontab_start"; }
  void TearDown() override {
    for (const auto& entry : fs::directory_iterator(home_)) std::ofstream(entry.path() / "release").close();
  }

  // The environment a program starts in: a store whose block is rebuilt at every start, and a
  // crontab that answers only once the test lets it, noting each call's process. Its caller
  // stops it after a few seconds of its own clock, which under load may pass before any window
  // could show: so crontab holds its caller (SIGSTOP) until it sees the window shown (the file
  // "shown" written), notes that it saw it, and lets the caller go on.
  std::string Prepare(const std::string& program) const {
    const fs::path folder = home_ / program;
    fs::remove_all(folder);  // what an earlier run left
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "data/Pelmaris/Scheduler");
    ::chmod((folder / "data/Pelmaris/Scheduler").c_str(), 0700);  // a store open to others is refused
    fs::create_directories(folder / "config");
    fs::create_directories(folder / "run");
    ::chmod((folder / "run").c_str(), 0700);
    const fs::path crontab = folder / "bin/crontab";
    std::ofstream(crontab) << "#!/bin/sh\necho $$ >> '" << (folder / "asked").string() << "'\nkill -STOP $PPID\n"
                           << "while [ ! -e '" << (folder / "release").string() << "' ]; do\n  if [ -s '"
                           << (folder / "shown").string() << "' ]; then\n    touch '" << (folder / "seen shown").string()
                           << "'\n    kill -CONT $PPID\n  fi\n  sleep 0.1\ndone\nkill -CONT $PPID\n";
    ::chmod(crontab.c_str(), 0755);
    return "PATH='" + (folder / "bin").string() + "':\"$PATH\" XDG_DATA_HOME='" + (folder / "data").string() +
           "' XDG_CONFIG_HOME='" + (folder / "config").string() + "' XDG_RUNTIME_DIR='" + (folder / "run").string() + "' ";
  }

  // After a window showed (the file "shown" written): the start asked crontab (in its own
  // process, now or soon), and that crontab, still waiting, saw the window there. The order is
  // what crontab itself saw, not when the test looked.
  void ExpectShownBeforeCrontabAnswered(const std::string& program) const {
    SCOPED_TRACE(program);
    const fs::path asked_file = home_ / program / "asked";
    ASSERT_TRUE(WaitFor([&] { return !Slurp(asked_file).empty(); }, std::chrono::seconds(120)))
        << "the start never rebuilt the schedule";
    const int asked = std::atoi(Slurp(asked_file).c_str());
    // A crontab that never answers is stopped after its few seconds.
    EXPECT_TRUE(WaitFor([asked] { return !Runs(asked); }, std::chrono::seconds(120))) << "crontab was waited for without a limit";
    EXPECT_TRUE(fs::exists(home_ / program / "seen shown")) << "the window showed only after crontab had been stopped";
  }

  fs::path home_;
};

TEST_F(ProgramStartCrontabTest, WindowsShowWhileCrontabDoesNotAnswer) {
  for (const char* program : {"tarnwick", "brisova", "dashboard"}) {
    // The probe's figure, written once the window shows, is the file "shown".
    const std::string line = Prepare(program) + "PELMARIS_STARTUP_PROBE=1 timeout 300 '" PELMARIS_BIN_DIR "/" + program +
                             "' >'" + (home_ / program / "shown").string() + "' 2>/dev/null; echo exit=$?";
    FILE* pipe = ::popen(line.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
    EXPECT_NE(output.find("exit=0"), std::string::npos) << program << ": " << output;
    ExpectShownBeforeCrontabAnswered(program);
  }

  // The task program shows its list of tasks.
  pelmaris::core::ProcessOptions options;
  options.argv = {u"/bin/sh", u"-c", CString(Prepare("task") + "exec '" PELMARIS_BIN_DIR "/task'")};
  pelmaris::core::Process task;
  ASSERT_TRUE(task.Start(options)) << task.GetError().ToUtf8();
  const bool shown = WaitFor([] { return std::system("xdotool search --onlyvisible --name '^Scheduled tasks$' >/dev/null 2>&1") == 0; },
                             std::chrono::seconds(300));
  EXPECT_TRUE(shown) << "the task list never showed";
  std::ofstream(home_ / "task" / "shown") << "shown\n";
  if (shown) ExpectShownBeforeCrontabAnswered("task");
  task.Terminate();
}

}  // namespace
