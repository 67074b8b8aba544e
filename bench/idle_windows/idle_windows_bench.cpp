// Each program's main window left standing idle, as a user starts it: tarnwick, brisova on the
// FoodMart sample cube, dashboard, task, and task /schedtasks (Scheduled Tasks) with and without a
// cron daemon. Once the window is on screen and has settled, the CPU seconds the program and the
// processes it started (the web view's, for one) spend over the idle span, from /proc/<pid>/stat.
// Run under a display with a window manager (scripts/run-on-display); the daemon is started here
// (as the tests start it) when none runs, which needs root.
//
//   idle_windows_bench [seconds, 60] [window names...]
//
// Target: each window under 1% of one core.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_support.h"
#include "platform/scheduler/scheduler.h"
#include "platform/scheduler/tests/cron_daemon.h"
#include "samples/foodmart/foodmart_project.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pelmaris::bench::Clock;
using pelmaris::bench::SecondsSince;

constexpr double kTargetShare = 0.01;
// After the window shows: pages load, the web view's processes start, a first look is taken.
constexpr std::chrono::seconds kSettle{10};

enum class Cron { kAsFound, kNone, kRunning };

struct Window {
  std::string name;
  std::vector<std::string> argv;
  Cron cron = Cron::kAsFound;
};

struct ProcessTimes {
  pid_t parent = 0;
  long long ticks = 0;  // user and system time
};

// Every process of the machine by pid: its parent and its CPU ticks.
std::map<pid_t, ProcessTimes> ReadProcesses() {
  std::map<pid_t, ProcessTimes> processes;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t after_name = text.rfind(')');  // the name may hold blanks and brackets
    if (after_name == std::string::npos) continue;
    std::istringstream fields(text.substr(after_name + 2));
    std::vector<std::string> values;  // from field 3 (state) on
    for (std::string field; values.size() < 13 && fields >> field;) values.push_back(field);
    if (values.size() < 13) continue;
    ProcessTimes& times = processes[std::stoi(name)];
    times.parent = std::stoi(values[1]);
    times.ticks = std::stoll(values[11]) + std::stoll(values[12]);
  }
  return processes;
}

// CPU seconds of the process and of the live processes below it: its own, and its descendants'.
std::pair<double, double> TreeSeconds(pid_t root) {
  const auto processes = ReadProcesses();
  std::map<pid_t, std::vector<pid_t>> children;
  for (const auto& [pid, times] : processes) children[times.parent].push_back(pid);
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  double own = 0, below = 0;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    const auto found = processes.find(pid);
    if (found == processes.end()) continue;
    (pid == root ? own : below) += static_cast<double>(found->second.ticks) / tick;
    for (const pid_t child : children[pid]) pending.push_back(child);
  }
  return {own, below};
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The program with this machine's environment but a home of its own (a first start), its output
// to out_path.
pid_t Start(std::vector<std::string> argv, const fs::path& home, const std::vector<std::string>& extra,
            const fs::path& out_path) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (text.rfind("HOME=", 0) == 0 || text.rfind("XDG_", 0) == 0 || text.rfind("PELMARIS_", 0) == 0) continue;
    environment.push_back(text);
  }
  environment.push_back("HOME=" + home.string());
  for (const char* name : {"CONFIG", "DATA", "CACHE"}) {
    environment.push_back(std::string("XDG_") + name + "_HOME=" + (home / name).string());
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> envp = Pointers(environment);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Ends a process started here: asked first, then made to.
void Stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  for (int poll = 0; poll < 100; ++poll) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Whether a visible window of the process is on screen, waiting up to a minute.
bool WaitForWindow(pid_t pid) {
  const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " >/dev/null 2>&1";
  const auto start = Clock::now();
  while (SecondsSince(start) < 60) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
    if (std::system(command.c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// Returns false when the window did not come up.
bool Measure(const Window& window, const fs::path& folder, int seconds) {
  const fs::path home = folder / window.name;
  fs::create_directories(home);
  std::vector<std::string> extra;
  pelmaris::testing::CronDaemon daemon;  // the tests' own: it holds their lock while it runs
  // The scheduler's own switch stands for a machine without cron while one runs.
  if (window.cron == Cron::kNone) extra.push_back("PELMARIS_CRON_DAEMONS=no-cron-daemon-here");
  if (window.cron == Cron::kRunning) {
    daemon.Start();
    if (!pelmaris::scheduler::IsCronRunning()) {
      std::printf("%-34s not measured: no cron daemon runs and none could be started (root is needed)\n",
                  window.name.c_str());
      return true;
    }
  }
  const pid_t pid = Start(window.argv, home, extra, home / "output.txt");
  if (pid < 0 || !WaitForWindow(pid)) {
    std::printf("%-34s its window did not show within a minute; its output is in %s\n", window.name.c_str(),
                (home / "output.txt").c_str());
    if (pid > 0) Stop(pid);
    return false;
  }
  std::this_thread::sleep_for(kSettle);
  const auto before = TreeSeconds(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const auto after = TreeSeconds(pid);
  const double span = SecondsSince(start);
  Stop(pid);
  const double own = after.first - before.first;
  const double below = std::max(0.0, after.second - before.second);
  const double share = (own + below) / span;
  std::printf("%-34s %6.2f s CPU in %.0f s idle: %5.2f%% of a core (the program %.2f s, its child processes %.2f s)%s\n",
              window.name.c_str(), own + below, span, share * 100, own, below, share < kTargetShare ? "" : "  OVER 1%");
  std::fflush(stdout);
  return true;
}

// The FoodMart sample's cube, built by tarnwick /build as scripts/demo builds it.
fs::path BuildSampleCube(const fs::path& folder) {
  const fs::path project = folder / "sales.cubproj";
  auto doc = MakeFoodMartProject(CString(std::string(FOODMART_DIR)));
  SaveProjectFile(*doc, CString(project.string()));
  const std::string command = std::string(TARNWICK_PATH) + " /build '" + project.string() + "' '/log:" +
                              (folder / "build.log").string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 102) return {};
  return folder / "sales.cub";
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "run under a display with a window manager (scripts/run-on-display)\n");
    return 1;
  }
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  std::vector<std::string> wanted(argv + std::min(argc, 2), argv + argc);
  pelmaris::bench::ScratchFolder folder("idle_windows_bench");
  const fs::path cube = BuildSampleCube(folder.Path());
  if (cube.empty()) {
    std::fprintf(stderr, "the FoodMart sample cube did not build; its log is %s\n", (folder.Path() / "build.log").c_str());
    return 1;
  }
  const std::vector<Window> windows = {
      {"tarnwick", {TARNWICK_PATH}},
      {"brisova", {BRISOVA_PATH, cube.string()}},
      {"dashboard", {DASHBOARD_PATH}},
      {"task", {TASK_PATH}},
      {"schedtasks-without-cron", {TASK_PATH, "/schedtasks"}, Cron::kNone},
      {"schedtasks-with-cron", {TASK_PATH, "/schedtasks"}, Cron::kRunning},
  };
  bool all_shown = true;
  for (const Window& window : windows) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), window.name) == wanted.end()) continue;
    all_shown = Measure(window, folder.Path(), seconds) && all_shown;
  }
  return all_shown ? 0 : 1;
}
