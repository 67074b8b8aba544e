// Start-up until the window is shown and its pane has loaded: tarnwick on a copy of the sample
// project against wx_hello, alternating, in the same run. Run under a display (xvfb-run).
// Usage: tarnwick_startup [runs]   Target: tarnwick at most 1.5 x wx_hello (medians).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/bench_support.h"

namespace {

using pelmaris::bench::Median;

// The milliseconds the program prints with the probe on; negative when it printed none.
// Settings and work folders go to home, so the user's recent projects stay as they are.
double Probe(const std::string& command, const std::filesystem::path& home) {
  const std::string line = "PELMARIS_STARTUP_PROBE=1 XDG_CONFIG_HOME='" + (home / "config").string() +
                           "' XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
                           (home / "cache").string() + "' timeout 120 " + command + " 2>/dev/null";
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return -1;
  double ms = -1;
  if (std::fscanf(pipe, "%lf", &ms) != 1) ms = -1;
  pclose(pipe);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const auto folder = std::filesystem::temp_directory_path() / "tarnwick_startup_bench";
  std::filesystem::create_directories(folder);
  const auto project = folder / "sales.cubproj";
  std::filesystem::copy_file(SAMPLE_PROJECT, project, std::filesystem::copy_options::overwrite_existing);

  std::vector<double> designer;
  std::vector<double> peer;
  for (int run = 0; run < runs; ++run) {
    peer.push_back(Probe(std::string("'") + WX_HELLO_PATH + "'", folder));
    designer.push_back(Probe(std::string("'") + TARNWICK_PATH + "' '" + project.string() + "'", folder));
    std::printf("run %d: tarnwick %.0f ms, wx_hello %.0f ms\n", run + 1, designer.back(), peer.back());
  }
  // A run without a time is a failure, not a fast run.
  const auto failed = [](const std::vector<double>& times) {
    return std::any_of(times.begin(), times.end(), [](double ms) { return ms < 0; });
  };
  if (failed(designer) || failed(peer)) {
    std::fprintf(stderr, "%s printed no start-up time in some run (is a display there?)\n",
                 failed(designer) ? "tarnwick" : "wx_hello");
    return 1;
  }
  const double designer_ms = Median(designer);
  const double peer_ms = Median(peer);
  std::printf("tarnwick %.0f ms, wx_hello %.0f ms, ratio %.2f (target <= 1.50)\n", designer_ms, peer_ms,
              designer_ms / peer_ms);
  return designer_ms <= 1.5 * peer_ms ? 0 : 2;
}
