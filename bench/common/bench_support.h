#pragma once
// What the benchmark drivers share: timing, a scratch folder, a repeatable random sequence, and
// running DuckDB's node client for a comparison figure.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace pelmaris::bench {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start);
inline double MillisecondsSince(Clock::time_point start) { return SecondsSince(start) * 1000; }

// The fastest of `runs` runs of the work, in milliseconds.
template <class Work>
double BestOf(int runs, Work&& work) {
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    work();
    best = std::min(best, MillisecondsSince(start));
  }
  return best;
}

// The fastest of `runs` runs of each, taken in turns: on a busy machine the load shifts from
// one second to the next, and a ratio is only fair when both sides meet the same moments.
// before(0) and before(1) run untimed ahead of each run of a and of b: a side clears there
// what its last run left, so every run starts as the first did.
template <class WorkA, class WorkB, class Before>
std::pair<double, double> BestOfInTurns(int runs, WorkA&& a, WorkB&& b, Before&& before) {
  std::pair<double, double> best{1e300, 1e300};
  for (int run = 0; run < runs; ++run) {
    before(0);
    best.first = std::min(best.first, BestOf(1, a));
    before(1);
    best.second = std::min(best.second, BestOf(1, b));
  }
  return best;
}

template <class WorkA, class WorkB>
std::pair<double, double> BestOfInTurns(int runs, WorkA&& a, WorkB&& b) {
  return BestOfInTurns(runs, a, b, [](int) {});
}

// A new folder under the system's temp folder, removed with all it holds when this ends.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A 64-bit linear congruential sequence: the same data on every run, so runs compare.
class Random {
 public:
  explicit Random(std::uint64_t seed) : seed_(seed) {}
  std::uint32_t Next() {
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(seed_ >> 33);
  }

 private:
  std::uint64_t seed_;
};

// The command line of a driver measured against DuckDB: [count] [--duckdb <folder>].
struct DuckDbBenchArgs {
  std::size_t count;
  std::filesystem::path duckdb_folder;
};
DuckDbBenchArgs ParseDuckDbBenchArgs(int argc, char** argv, std::size_t default_count,
                                     std::filesystem::path default_duckdb_folder);

// Runs `node <folder>/<script> <data_file> [query]` when the folder holds the script and
// node_modules/@duckdb/node-api, echoes what it prints and returns the milliseconds it prints
// first; negative when it cannot run.
double DuckDbMilliseconds(const std::filesystem::path& folder, const std::string& script,
                          const std::filesystem::path& data_file, const std::string& query = {});

// Prints DuckDB's time and ours over it (the target is below 1), or, when DuckDB did not run
// (duck_ms not positive), how to install it: the benchmark's target <bench>_duckdb.
void PrintAgainstDuckDb(const char* indent, const char* what, const char* ours, double ours_ms, double duck_ms,
                        const char* bench);

// The same with the shared driver, which loads the CSV as the table facts and times the query.
double DuckDbQueryMilliseconds(const std::filesystem::path& folder, const std::filesystem::path& csv,
                               const std::string& query);

}  // namespace pelmaris::bench
