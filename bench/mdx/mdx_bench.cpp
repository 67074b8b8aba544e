// MDX benchmark: the build of a generated cube (five dimensions, three measures; 1,000,000 facts
// unless told) and a two-axis query of a few hundred cells on it, on one core and on all,
// measured against a plain dense-array aggregation of the same grid and against DuckDB's
// GROUP BY of the same facts on one thread and on all, every side taking turns. The machine's
// own read scaling is measured first and the query's is printed beside it.
//
//   mdx_bench [facts] [--duckdb <folder with duckdb_query.mjs and node_modules>]
//
// Targets: the query under 100 ms on one core, within 2x of the dense array, faster than DuckDB;
// its speed-up on all cores at least 90% of the machine's read. At 100,000,000 facts: the build
// at least 1,000,000 rows/s, the query under 300 ms on all cores, and the engine resident at
// most 1.2x the cube file while querying (the file is mapped, not read in). The engine is
// measured in a process of its own that only opens the cube and queries it: this one holds the
// generated facts as well, a second time over for the dense array.
//
//   mdx_bench --engine-alone <cube file>   that process: prints its resident bytes and those of
//                                          mapped files

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/bench_cube.h"
#include "bench/common/bench_support.h"
#include "platform/core/process.h"
#include "platform/core/usable_cores.h"
#include "platform/core/program_folder.h"
#include "platform/olap/cube_file.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/olap_text.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmaris::olap;
using pelmaris::bench::Clock;
using pelmaris::bench::MillisecondsSince;

using Bench = pelmaris::bench::BenchCube;

// Time: 3 years x 4 quarters x 3 months; Product: 3 x 10 x 10; Store: 2 x 5 x 5;
// Customer: 1000; Promotion: 20.
void BuildContent(Bench& bench, std::size_t facts) {
  bench = pelmaris::bench::MakeBenchCube({{u"Time", {u"Year", u"Quarter", u"Month"}, {3, 4, 3}},
                                          {u"Product", {u"Family", u"Department", u"Category"}, {3, 10, 10}},
                                          {u"Store", {u"Country", u"State", u"City"}, {2, 5, 5}},
                                          {u"Customer", {u"Customer"}, {1000}},
                                          {u"Promotion", {u"Promotion"}, {20}}},
                                         facts);
}

// The query's grid by hand: departments (+ total) across, 1998's months (+ total) down,
// country 1 only.
struct DenseResult {
  double milliseconds = 0;
  double total = 0;
};

DenseResult DenseScan(const Bench& bench) {
  const auto& time = bench.dims[0].content.members;
  const auto& product = bench.dims[1].content.members;
  const auto& store = bench.dims[2].content.members;
  // Leaf -> slot tables, built outside the timing as a query plan would be.
  std::vector<int> month_slot(time.size(), -1), department_slot(product.size(), -1);
  std::vector<std::uint8_t> in_country(store.size(), 0);
  for (MemberId id = 0; id < time.size(); ++id) {
    if (time[id].level != 3) continue;
    const MemberId year = time[time[id].parent].parent;
    if (time[year].name == u"1998") month_slot[id] = static_cast<int>(time[id].level_position % 12);
  }
  for (MemberId id = 0; id < product.size(); ++id) {
    if (product[id].level == 3) department_slot[id] = static_cast<int>(product[product[id].parent].level_position);
  }
  for (MemberId id = 0; id < store.size(); ++id) {
    if (store[id].level == 3) in_country[id] = store[store[store[id].parent].parent].level_position == 0;
  }
  const auto& time_column = bench.content.member_columns[0];
  const auto& product_column = bench.content.member_columns[1];
  const auto& store_column = bench.content.member_columns[2];
  const auto& sales = bench.content.measure_columns[0];
  DenseResult result;
  const auto start = Clock::now();
  std::vector<double> grid(31 * 13, 0.0);
  for (std::size_t row = 0; row < sales.size(); ++row) {
    const int month = month_slot[time_column[row]];
    if (month < 0 || !in_country[store_column[row]]) continue;
    grid[month * 31 + department_slot[product_column[row]]] += sales[row];
  }
  for (int month = 0; month < 12; ++month) {
    for (int department = 0; department < 30; ++department) {
      grid[month * 31 + 30] += grid[month * 31 + department];
      grid[12 * 31 + department] += grid[month * 31 + department];
    }
    grid[12 * 31 + 30] += grid[month * 31 + 30];
  }
  result.milliseconds = MillisecondsSince(start);
  result.total = grid[12 * 31 + 30];
  return result;
}

constexpr std::size_t kMaxDenseFacts = 10'000'000;

void WriteCsv(const Bench& bench, const fs::path& path) {
  const auto& time = bench.dims[0].content.members;
  const auto& product = bench.dims[1].content.members;
  const auto& store = bench.dims[2].content.members;
  std::ofstream out(path);
  out << "year,month,department,country,sales\n";
  const auto& columns = bench.content.member_columns;
  for (std::size_t row = 0; row < columns[0].size(); ++row) {
    const auto& month = time[columns[0][row]];
    const auto& year = time[time[month.parent].parent];
    out << pelmaris::olap::ToUtf8(year.name) << ',' << month.level_position << ','
        << product[product[columns[1][row]].parent].level_position << ','
        << store[store[store[columns[2][row]].parent].parent].level_position + 1 << ','
        << bench.content.measure_columns[0][row] << '\n';
  }
}

constexpr const char* kQuery =
    "SELECT\r\nNON EMPTY {Descendants([Product].[All Product], [Product].[Department]),[Product].[All Product]} ON 0,\r\n"
    "NON EMPTY {Descendants([Time].[All Time].[1998], [Time].[Month]),[Time].[All Time].[1998]} ON 1\r\n"
    "FROM [Bench]\r\nWHERE\r\n([Measures].[Sales], [Store].[All Store].[C0_0])";

double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Best times of ten runs of each side, taken in turns so that all meet the same moments of a
// busy machine: the query on one thread and on all, the dense array when there is one, and
// DuckDB on one thread and on all; also the cores the parallel runs had (their CPU time over
// their wall time), to read the speed-up against.
struct Timings {
  double one_core = 1e300;
  double all_cores = 1e300;
  double dense = -1;
  double dense_total = 0;  // the dense scan's sum, to compare with the query's
  double duck_one = -1;
  double duck_all = -1;
  double cores_used = 0;
};

Timings BestOfTenInTurns(const Cube& cube, const Bench* dense_facts, pelmaris::bench::DuckDbSession& duck,
                         unsigned threads, pelmaris::olap::mdx::Cellset& one, pelmaris::olap::mdx::Cellset& all) {
  Timings timings;
  double parallel_cpu = 0, parallel_wall = 0;
  auto best = [](double& into, double ms) { into = into < 0 ? ms : std::min(into, ms); };
  for (int run = 0; run < 10; ++run) {
    SetAggregateThreads(1);
    auto start = Clock::now();
    one = pelmaris::olap::mdx::ExecuteQuery(cube, kQuery);
    timings.one_core = std::min(timings.one_core, MillisecondsSince(start));
    SetAggregateThreads(threads);
    const double cpu_start = CpuMilliseconds();
    start = Clock::now();
    all = pelmaris::olap::mdx::ExecuteQuery(cube, kQuery);
    const double wall = MillisecondsSince(start);
    timings.all_cores = std::min(timings.all_cores, wall);
    parallel_cpu += CpuMilliseconds() - cpu_start;
    parallel_wall += wall;
    if (dense_facts) {
      const DenseResult dense = DenseScan(*dense_facts);
      best(timings.dense, dense.milliseconds);
      timings.dense_total = dense.total;
    }
    if (duck.Running()) {
      best(timings.duck_one, duck.Run(1));
      best(timings.duck_all, duck.Run(threads));
    }
  }
  timings.cores_used = parallel_cpu / parallel_wall;
  return timings;
}

// Bytes of this process in memory now: all of them, and the pages of mapped files it has touched.
struct Resident {
  double all = 0;
  double mapped_files = 0;
};

Resident ResidentNow() {
  std::ifstream status("/proc/self/status");
  Resident resident;
  std::string field;
  double kilobytes = 0;
  while (status >> field) {
    if (field == "VmRSS:" && status >> kilobytes) resident.all = kilobytes * 1024;
    if (field == "RssFile:" && status >> kilobytes) resident.mapped_files = kilobytes * 1024;
  }
  return resident;
}

constexpr char kEngineAlone[] = "--engine-alone";

// The engine's side of the figure: opens the cube, runs the query on one core and on all, and
// prints what the process then holds.
int RunEngineAlone(const fs::path& cube_file) {
  const auto cube = Cube::Open(cube_file);
  SetAggregateThreads(1);
  pelmaris::olap::mdx::ExecuteQuery(*cube, kQuery);
  SetAggregateThreads(pelmaris::core::UsableCores());
  pelmaris::olap::mdx::ExecuteQuery(*cube, kQuery);
  const Resident resident = ResidentNow();
  std::printf("%.0f %.0f\n", resident.all, resident.mapped_files);
  return 0;
}

std::optional<Resident> EngineAloneResident(const fs::path& cube_file, const fs::path& folder) {
  const fs::path output = folder / "engine_alone.txt";
  pelmaris::core::ProcessOptions options;
  options.argv = {pelmaris::core::GetProgramPath(), CString(kEngineAlone), CString(cube_file.string())};
  options.stdout_file = CString(output.string());
  pelmaris::core::Process engine;
  if (!engine.Start(options) || engine.Wait() != 0) return std::nullopt;
  Resident resident;
  if (!(std::ifstream(output) >> resident.all >> resident.mapped_files)) return std::nullopt;
  return resident;
}

bool SameBits(const pelmaris::olap::mdx::Cellset& a, const pelmaris::olap::mdx::Cellset& b) {
  if (a.CellCount() != b.CellCount()) return false;
  for (std::size_t cell = 0; cell < a.CellCount(); ++cell) {
    const auto* x = a.Item(static_cast<int>(cell));
    const auto* y = b.Item(static_cast<int>(cell));
    if (x->value.Type() != y->value.Type() || x->formatted_value != y->formatted_value) return false;
    if (x->value.Type() != pelmaris::core::VarType::R8) continue;
    const double u = x->value.GetR8(), v = y->value.GetR8();
    if (std::memcmp(&u, &v, sizeof u) != 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kEngineAlone) == 0) return RunEngineAlone(argv[2]);
  const auto args = pelmaris::bench::ParseDuckDbBenchArgs(argc, argv, 1'000'000, PELMARIS_BENCH_NODE_DIR);
  const std::size_t facts = args.count;
  const unsigned threads = pelmaris::core::UsableCores();
  const pelmaris::bench::ScratchFolder scratch("mdx_bench");
  const fs::path& folder = scratch.Path();
  std::printf("MDX benchmark: %zu facts, 5 dimensions, 3 measures; one core and all %u\n", facts, threads);
  auto start = Clock::now();
  Bench bench;
  BuildContent(bench, facts);
  const double generate_seconds = pelmaris::bench::SecondsSince(start);
  start = Clock::now();
  WriteCubeFile(bench.content, folder / "bench.cub");
  const double build_seconds = pelmaris::bench::SecondsSince(start);
  const double file_bytes = static_cast<double>(fs::file_size(folder / "bench.cub"));
  const double rate = static_cast<double>(facts) / build_seconds;
  std::printf("  facts generated in memory in %.2f s; the cube built from them: %.1f MB written in %.2f s = %.0f rows/s "
              "(target >= 1,000,000) %s; both together %.0f rows/s\n",
              generate_seconds, file_bytes / 1e6, build_seconds, rate, rate >= 1e6 ? "OK" : "SLOW",
              static_cast<double>(facts) / (generate_seconds + build_seconds));
  std::fflush(stdout);
  WriteCsv(bench, folder / "facts.csv");
  // Above this the facts stay in memory only in the cube file: the dense array would need them
  // a second time.
  const bool dense = facts <= kMaxDenseFacts;
  if (!dense) bench = Bench();
  pelmaris::bench::DuckDbSession duck(
      args.duckdb_folder, folder / "facts.csv",
      "SELECT department, month, SUM(sales) FROM facts WHERE year = 1998 AND country = 1 "
      "GROUP BY GROUPING SETS ((department, month), (department), (month), ())");
  // The query reads the time, product and store columns and the sales.
  const std::size_t scanned_bytes = facts * (3 * sizeof(MemberId) + sizeof(double));
  const pelmaris::bench::ReadScaling machine = pelmaris::bench::MeasureReadScaling(scanned_bytes, threads);
  const auto cube = Cube::Open(folder / "bench.cub");

  SetAggregateThreads(1);
  start = Clock::now();
  pelmaris::olap::mdx::Cellset result = pelmaris::olap::mdx::ExecuteQuery(*cube, kQuery);
  const double first = MillisecondsSince(start);
  pelmaris::olap::mdx::Cellset parallel;
  const Timings timings = BestOfTenInTurns(*cube, dense ? &bench : nullptr, duck, threads, result, parallel);
  const Resident resident = ResidentNow();
  const double best = timings.one_core;
  const std::size_t cells = result.CellCount();
  const double mdx_total = result.Item(static_cast<int>(cells - 1))->value.GetR8();
  std::printf("  query: %zu cells; first run %.2f ms (checks the fact columns), best of 10 in turns %.2f ms on one core "
              "(target < 100 ms at 1,000,000 facts)\n",
              cells, first, best);
  if (dense) {
    std::printf("  dense array: %.2f ms; MDX / dense = %.2f (target <= 2)\n", timings.dense, best / timings.dense);
    if (std::fabs(mdx_total - timings.dense_total) > 1e-6 * std::fabs(timings.dense_total)) {
      std::printf("  MISMATCH: MDX total %.4f, dense total %.4f\n", mdx_total, timings.dense_total);
    }
  } else {
    std::printf("  dense array: not run above %zu facts\n", kMaxDenseFacts);
  }
  std::printf("  all %u cores: best of 10 %.2f ms (target < 300 ms at 100,000,000 facts); %s; the runs had %.1f cores\n",
              threads, timings.all_cores, SameBits(result, parallel) ? "same bits as one core" : "DIFFERENT from one core",
              timings.cores_used);
  pelmaris::bench::PrintReadScaling("  ", scanned_bytes, threads, machine);
  pelmaris::bench::PrintScalingAgainstMachine("  ", "the query", best, timings.all_cores, threads, machine);
  const std::optional<Resident> engine = EngineAloneResident(folder / "bench.cub", folder);
  if (engine) {
    std::printf("  resident while querying, the engine alone: %.1f MB (%.1f MB of it mapped files, the cube among "
                "them), %.2fx the cube file (target <= 1.2)\n",
                engine->all / 1e6, engine->mapped_files / 1e6, engine->all / file_bytes);
  } else {
    std::printf("  resident while querying, the engine alone: FAILED to measure\n");
  }
  std::printf("  this process, %s: %.1f MB (%.1f MB of it mapped files, the cube among them)\n",
              dense ? "which keeps the generated facts for the dense array" : "the generated facts freed",
              resident.all / 1e6, resident.mapped_files / 1e6);
  pelmaris::bench::PrintAgainstDuckDb("  ", " GROUP BY, one thread", "MDX on one core", best, timings.duck_one, "mdx_bench");
  pelmaris::bench::PrintAgainstDuckDb("  ", " GROUP BY, all threads", "MDX on all cores", timings.all_cores, timings.duck_all,
                                      "mdx_bench");
  return 0;
}
