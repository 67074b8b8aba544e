// startup_bench [runs]: the fixed cost of the unattended designer, `tarnwick /build` of a
// project that is not there (start, set-up, the refused load, exit), against `cscript` running
// an empty script, in turns (target at most 3x); tarnwick's peak resident memory in that run
// (target at most 40 MB) and the shared libraries it loads (target: no window toolkit, web
// engine or multimedia library); then a whole /build of the FoodMart sample for scale.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_support.h"
#include "samples/foodmart/foodmart_project.h"

extern char** environ;

namespace {

using pelmaris::bench::Clock;
using pelmaris::bench::MillisecondsSince;

constexpr double kTargetRatio = 3.0;
constexpr double kTargetResidentMb = 40.0;
// Names of the libraries an unattended start must not load.
const char* const kWindowLibraries[] = {"libwx", "libgtk", "libgdk", "webkit", "libgst"};

struct Outcome {
  double ms = 0;
  double peak_mb = 0;  // the program's own peak resident memory (its waited children included)
  int exit_code = -1;
};

// The program with this machine's environment, no display and a private home, its output
// to out_path (standard error included).
class Launch {
 public:
  Launch(const std::filesystem::path& home, std::vector<std::string> extra_environment = {}) {
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0 || text.rfind("XDG_", 0) == 0) continue;
      environment_.push_back(text);
    }
    for (const char* name : {"CONFIG", "DATA", "CACHE"}) {
      environment_.push_back(std::string("XDG_") + name + "_HOME=" + (home / name).string());
    }
    environment_.insert(environment_.end(), extra_environment.begin(), extra_environment.end());
  }

  pid_t Start(std::vector<std::string> argv, const std::filesystem::path& out_path) const {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args = Pointers(argv);
    std::vector<std::string> environment = environment_;
    std::vector<char*> envp = Pointers(environment);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  Outcome Run(const std::vector<std::string>& argv, const std::filesystem::path& out_path) const {
    Outcome outcome;
    const auto start = Clock::now();
    const pid_t pid = Start(argv, out_path);
    if (pid < 0) return outcome;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return outcome;
    outcome.ms = MillisecondsSince(start);
    outcome.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  std::vector<std::string> environment_;
};

// The peak resident memory the process has reached so far (VmHWM), in MB; 0 once it has ended.
double PeakResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
}

// A whole build: the wall time and tarnwick's own peak memory, read while it waits for its
// script host (the peak of a waited child would otherwise count as its own).
Outcome RunWatched(const Launch& launch, const std::vector<std::string>& argv, const std::filesystem::path& out_path) {
  Outcome outcome;
  const auto start = Clock::now();
  const pid_t pid = launch.Start(argv, out_path);
  if (pid < 0) return outcome;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    outcome.peak_mb = std::max(outcome.peak_mb, PeakResidentMb(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  outcome.ms = MillisecondsSince(start);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// The shared libraries the dynamic loader initialises in one run (LD_DEBUG=libs).
std::vector<std::string> LoadedLibraries(const std::filesystem::path& home, const std::vector<std::string>& argv) {
  const auto trace = home / "libraries.txt";
  Launch(home, {"LD_DEBUG=libs"}).Run(argv, trace);
  std::vector<std::string> libraries;
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find("calling init: ");
    if (at != std::string::npos) libraries.push_back(line.substr(at + 14));
  }
  return libraries;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  pelmaris::bench::ScratchFolder folder("startup_bench");
  const auto home = folder.Path();
  std::ofstream(home / "empty.vbs").close();
  const Launch launch(home);
  const std::vector<std::string> host = {CSCRIPT_PATH, "//nologo", (home / "empty.vbs").string()};
  const std::vector<std::string> designer = {TARNWICK_PATH, "/build", (home / "missing.cubproj").string(),
                                             "/log:" + (home / "missing.log").string()};

  std::vector<double> host_ms;
  std::vector<double> designer_ms;
  double designer_peak_mb = 0;
  double host_peak_mb = 0;
  for (int run = 0; run < runs; ++run) {
    const Outcome script = launch.Run(host, home / "host.out");
    const Outcome build = launch.Run(designer, home / "designer.out");
    if (script.exit_code != 0 || build.exit_code != 255) {
      std::fprintf(stderr, "unexpected exit codes: cscript %d (want 0), tarnwick %d (want 255)\n", script.exit_code,
                   build.exit_code);
      return 1;
    }
    host_ms.push_back(script.ms);
    designer_ms.push_back(build.ms);
    host_peak_mb = std::max(host_peak_mb, script.peak_mb);
    designer_peak_mb = std::max(designer_peak_mb, build.peak_mb);
  }
  const double host_best = *std::min_element(host_ms.begin(), host_ms.end());
  const double designer_best = *std::min_element(designer_ms.begin(), designer_ms.end());
  const double ratio = designer_best / host_best;
  std::printf("tarnwick /build fixed cost (missing project), %d runs in turns: best %.1f ms, median %.1f ms\n", runs,
              designer_best, pelmaris::bench::Median(designer_ms));
  std::printf("cscript empty script: best %.1f ms, median %.1f ms\n", host_best, pelmaris::bench::Median(host_ms));
  std::printf("fixed cost ratio (best) %.2f, median ratio %.2f (target <= %.0f)\n", ratio,
              pelmaris::bench::Median(designer_ms) / pelmaris::bench::Median(host_ms), kTargetRatio);
  std::printf("peak resident: tarnwick %.1f MB (target <= %.0f MB), cscript %.1f MB\n", designer_peak_mb,
              kTargetResidentMb, host_peak_mb);

  const std::vector<std::string> libraries = LoadedLibraries(home, designer);
  std::vector<std::string> window_libraries;
  for (const std::string& library : libraries) {
    for (const char* name : kWindowLibraries) {
      if (library.find(name) != std::string::npos) window_libraries.push_back(library);
    }
  }
  std::printf("tarnwick /build loads %zu shared libraries; window toolkit, web engine or multimedia among them: %s\n",
              libraries.size(), window_libraries.empty() ? "none" : "");
  for (const std::string& library : window_libraries) std::printf("  %s\n", library.c_str());

  const auto project = home / "sales.cubproj";
  auto doc = MakeFoodMartProject(CString(std::string(FOODMART_DIR)));
  SaveProjectFile(*doc, CString(project.string()));
  const Outcome sample = RunWatched(
      launch, {TARNWICK_PATH, "/build", project.string(), "/log:" + (home / "sales.log").string()}, home / "sales.out");
  std::printf("tarnwick /build of the FoodMart sample: %.0f ms, exit %d, tarnwick's own peak resident %.1f MB\n",
              sample.ms, sample.exit_code, sample.peak_mb);

  const bool met = ratio <= kTargetRatio && designer_peak_mb <= kTargetResidentMb && window_libraries.empty() &&
                   sample.exit_code == 102;
  return met ? 0 : 2;
}
