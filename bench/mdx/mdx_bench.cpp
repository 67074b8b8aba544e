// MDX benchmark: a two-axis query of a few hundred cells on a cube of 1,000,000 facts (five
// dimensions, three measures), measured against a plain dense-array aggregation of the same
// grid and against DuckDB's GROUP BY of the same facts, in the same run.
//
//   mdx_bench [facts] [--duckdb <folder with duckdb_query.mjs and node_modules>]
//
// Targets: the query under 100 ms on one core, within 2x of the dense array, faster than DuckDB.
#include <cmath>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/bench_cube.h"
#include "bench/common/bench_support.h"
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

// Best times of ten queries on one thread and ten on all cores, taken in turns so that both
// meet the same moments of a busy machine; also the cores the parallel runs had (their CPU
// time over their wall time), to read the speed-up against.
struct Timings {
  double one_core = 1e300;
  double all_cores = 1e300;
  double cores_used = 0;
};

Timings BestOfTenInTurns(const Cube& cube, pelmaris::olap::mdx::Cellset& one, pelmaris::olap::mdx::Cellset& all) {
  Timings timings;
  double parallel_cpu = 0, parallel_wall = 0;
  for (int run = 0; run < 10; ++run) {
    SetAggregateThreads(1);
    auto start = Clock::now();
    one = pelmaris::olap::mdx::ExecuteQuery(cube, kQuery);
    timings.one_core = std::min(timings.one_core, MillisecondsSince(start));
    SetAggregateThreads(0);
    const double cpu_start = CpuMilliseconds();
    start = Clock::now();
    all = pelmaris::olap::mdx::ExecuteQuery(cube, kQuery);
    const double wall = MillisecondsSince(start);
    timings.all_cores = std::min(timings.all_cores, wall);
    parallel_cpu += CpuMilliseconds() - cpu_start;
    parallel_wall += wall;
  }
  timings.cores_used = parallel_cpu / parallel_wall;
  return timings;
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
  const auto args = pelmaris::bench::ParseDuckDbBenchArgs(argc, argv, 1'000'000, PELMARIS_BENCH_NODE_DIR);
  const std::size_t facts = args.count;
  const pelmaris::bench::ScratchFolder scratch("mdx_bench");
  const fs::path& folder = scratch.Path();
  Bench bench;
  BuildContent(bench, facts);
  WriteCubeFile(bench.content, folder / "bench.cub");
  const auto cube = Cube::Open(folder / "bench.cub");
  std::printf("MDX benchmark: %zu facts, 5 dimensions, 3 measures\n", facts);

  SetAggregateThreads(1);
  auto start = Clock::now();
  pelmaris::olap::mdx::Cellset result = pelmaris::olap::mdx::ExecuteQuery(*cube, kQuery);
  const double first = MillisecondsSince(start);
  pelmaris::olap::mdx::Cellset parallel;
  const Timings timings = BestOfTenInTurns(*cube, result, parallel);
  const double best = timings.one_core;
  const std::size_t cells = result.CellCount();
  const double mdx_total = result.Item(static_cast<int>(cells - 1))->value.GetR8();
  const DenseResult dense = DenseScan(bench);
  std::printf("  query: %zu cells; first run %.2f ms (checks the fact columns), best of 10 %.2f ms (target < 100 ms)\n",
              cells, first, best);
  std::printf("  dense array: %.2f ms; MDX / dense = %.2f (target <= 2)\n", dense.milliseconds, best / dense.milliseconds);
  if (std::fabs(mdx_total - dense.total) > 1e-6 * std::fabs(dense.total)) {
    std::printf("  MISMATCH: MDX total %.4f, dense total %.4f\n", mdx_total, dense.total);
  }
  std::printf("  all %u cores (in turns with one core): best of 10 %.2f ms; %.2fx one core (target >= 4 on 8 cores); %s; "
              "the runs had %.1f cores\n",
              AggregateThreads(), timings.all_cores, best / timings.all_cores,
              SameBits(result, parallel) ? "same bits as one core" : "DIFFERENT from one core", timings.cores_used);
  WriteCsv(bench, folder / "facts.csv");
  const double duck = pelmaris::bench::DuckDbQueryMilliseconds(
      args.duckdb_folder, folder / "facts.csv",
      "SELECT department, month, SUM(sales) FROM facts WHERE year = 1998 AND country = 1 "
      "GROUP BY GROUPING SETS ((department, month), (department), (month), ())");
  pelmaris::bench::PrintAgainstDuckDb("  ", " GROUP BY", "MDX", best, duck, "mdx_bench");
  return 0;
}
