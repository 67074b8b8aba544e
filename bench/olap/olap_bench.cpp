// Cube engine benchmark: build from a generated cube.txt (5 dimensions, 3 measures), open the
// cube file, and scan it; DuckDB reading the same file and a plain dense-array aggregation of
// the same facts are measured in the same run for the ratios.
//
//   olap_bench [rows] [--duckdb <folder with node_modules/@duckdb/node-api>]
//
// Targets: build >= 1,000,000 rows/s on one core and no slower than DuckDB; opening a cube file of
// ~50 MB < 50 ms; the scan within 1.5x of the dense array on one core, and its speed-up on all
// cores at least 90% of the machine's own for a plain read of the same size, with the same bits.
// The build's peak resident memory is measured in a process of its own (this one holds the
// dense array), against the cube file, which is what the build must hold, and cube.txt.
//
//   olap_bench --build-alone <folder>   that process: builds from the folder's cube.txt and
//                                       prints its peak resident kilobytes
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "bench/common/bench_support.h"
#include "platform/core/process.h"
#include "platform/core/program_folder.h"
#include "platform/core/usable_cores.h"
#include "platform/olap/cube_builder.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/olap_text.h"
#include "platform/olap/text_table_source.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmaris::olap;
using pelmaris::bench::Clock;
using pelmaris::bench::SecondsSince;

// Level sizes per dimension (members per parent); the leaves multiply out.
const std::vector<std::vector<int>> kShape = {{10, 10, 100}, {2, 4, 3}, {20, 50}, {500}, {5}};

constexpr std::u16string_view kCreate =
    u"CREATE CUBE [Bench] ( DIMENSION [D0],LEVEL [All D0] TYPE ALL ,LEVEL [L0]  OPTIONS(SORTBYNAME),LEVEL [L1] ,LEVEL [L2] "
    u",DIMENSION [D1] TYPE TIME,LEVEL [All D1] TYPE ALL ,LEVEL [L0] TYPE YEAR OPTIONS(SORTBYKEY),LEVEL [L1] TYPE QUARTER"
    u",LEVEL [L2] TYPE MONTH,DIMENSION [D2],LEVEL [All D2] TYPE ALL ,LEVEL [L0] ,LEVEL [L1] ,DIMENSION [D3],LEVEL "
    u"[All D3] TYPE ALL ,LEVEL [L0] ,DIMENSION [D4],LEVEL [All D4] TYPE ALL ,LEVEL [L0] ,MEASURE [M0] FUNCTION SUM "
    u"FORMAT '#,##0' TYPE DBTYPE_R8,MEASURE [M1] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8,MEASURE [M2] FUNCTION MAX "
    u"FORMAT '#,##0.00' TYPE DBTYPE_R8); ";

std::u16string InsertText() {
  std::u16string targets, columns;
  for (std::size_t d = 0; d < kShape.size(); ++d) {
    for (std::size_t l = 0; l < kShape[d].size(); ++l) {
      std::u16string n = FromUtf8(std::to_string(d)), m = FromUtf8(std::to_string(l));
      targets += u"[D" + n + u"].[L" + m + u"],";
      columns += u"Cube.[C" + n + u"_" + m + u"],";
    }
  }
  targets += u"Measures.[M0],Measures.[M1],Measures.[M2]";
  columns += u"Cube.[M0],Cube.[M1],Cube.[M2]";
  return u"INSERT INTO [Bench](" + targets + u") SELECT " + columns + u" FROM [cube.txt] as Cube";
}

// Each row's cell in the grid the scan is timed on (D0's second level by D1's months) and its
// M1: the same facts for the dense array.
struct DenseFacts {
  std::vector<std::uint32_t> a, b;
  std::vector<double> values;
};

// Writes rows and schema.ini in the cube script's layout.
DenseFacts WriteData(const fs::path& folder, long rows) {
  DenseFacts dense;
  std::ofstream out(folder / "cube.txt", std::ios::binary);
  out.write("\xFF\xFE", 2);
  std::u16string line;
  std::string bytes;
  pelmaris::bench::Random random(12345);
  auto field = [&line](const std::string& text) {
    line += u'"';
    for (char ch : text) line += static_cast<char16_t>(ch);
    line += u"\";";
  };
  for (long row = 0; row < rows; ++row) {
    line.clear();
    std::uint32_t a = 0, b = 0;
    for (std::size_t d = 0; d < kShape.size(); ++d) {
      std::string path;
      for (std::size_t l = 0; l < kShape[d].size(); ++l) {
        const std::uint32_t position = random.Next() % kShape[d][l];
        if (d == 0 && l < 2) a = a * kShape[d][l] + position;
        if (d == 1) b = b * kShape[d][l] + position;
        path += (l ? "-" : "m") + std::to_string(position);
        field(path);
      }
    }
    field(std::to_string(random.Next() % 10));
    const std::string m1 = std::to_string(random.Next() % 10000) + "." + std::to_string(random.Next() % 100);
    field(m1);
    field(std::to_string(random.Next() % 500) + ".5");
    dense.a.push_back(a);
    dense.b.push_back(b);
    dense.values.push_back(std::strtod(m1.c_str(), nullptr));
    line += u"\r\n";
    bytes.resize(line.size() * 2);
    std::memcpy(bytes.data(), line.data(), bytes.size());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::ofstream schema(folder / "schema.ini", std::ios::binary);
  schema << "[cube.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nMaxScanRows=25\r\nCharacterSet=UNICODE\r\n";
  int number = 1;
  for (std::size_t d = 0; d < kShape.size(); ++d) {
    for (std::size_t l = 0; l < kShape[d].size(); ++l) {
      schema << "Col" << number++ << "=\"C" << d << "_" << l << "\" Text\r\n";
    }
  }
  for (int m = 0; m < 3; ++m) schema << "Col" << number++ << "=\"M" << m << "\" Double\r\n";
  return dense;
}

// CPU seconds of this process: the build runs on one thread, and on a busy machine its CPU time
// is a fairer figure than the wall clock.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

constexpr int kScanRounds = 30;

// A grid of the same size by a plain loop over dense arrays.
double DenseScanSeconds(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                        const std::vector<double>& values, std::size_t a_size, std::size_t b_size, double& checksum) {
  auto start = Clock::now();
  std::vector<double> grid(a_size * b_size, 0.0);
  for (std::size_t row = 0; row < values.size(); ++row) grid[a[row] * b_size + b[row]] += values[row];
  checksum = 0;
  for (double value : grid) checksum += value;
  return SecondsSince(start);
}

std::u16string TextSourceDsn(const fs::path& folder) {
  return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + FromUtf8(folder.string()) + u";Extended Properties=text";
}

constexpr char kBuildAlone[] = "--build-alone";

int RunBuildAlone(const fs::path& folder) {
  BuildCubeFile(kCreate, InsertText(), TextSourceDsn(folder), OpenTextSource, folder / "alone.cub");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}

// Peak resident bytes of a build of the folder's cube.txt in a process of its own.
std::optional<double> BuildAlonePeak(const fs::path& folder) {
  const fs::path output = folder / "build_alone.txt";
  pelmaris::core::ProcessOptions options;
  options.argv = {pelmaris::core::GetProgramPath(), CString(kBuildAlone), CString(folder.string())};
  options.stdout_file = CString(output.string());
  pelmaris::core::Process build;
  if (!build.Start(options) || build.Wait() != 0) return std::nullopt;
  double kilobytes = 0;
  if (!(std::ifstream(output) >> kilobytes)) return std::nullopt;
  return kilobytes * 1024;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kBuildAlone) == 0) return RunBuildAlone(argv[2]);
  const auto args = pelmaris::bench::ParseDuckDbBenchArgs(argc, argv, 1'000'000, PELMARIS_BENCH_NODE_DIR);
  const long rows = static_cast<long>(args.count);
  const pelmaris::bench::ScratchFolder scratch("olap_bench");
  const fs::path& folder = scratch.Path();
  std::printf("generating %ld rows...\n", rows);
  const DenseFacts dense = WriteData(folder, rows);
  std::printf("  cube.txt: %.1f MB\n", fs::file_size(folder / "cube.txt") / 1e6);

  const std::u16string dsn = TextSourceDsn(folder);
  auto start = Clock::now();
  {
    auto source = OpenTextSource(dsn, u"cube.txt");
    std::vector<std::u16string_view> fields;
    while (source->Next(fields)) {
    }
    std::printf("reading the rows alone (no build): %.3f s\n", SecondsSince(start));
  }
  // The build and DuckDB take turns, three rounds, and each keeps its best CPU time: the same
  // treatment for both on a machine whose load shifts while they run.
  double build_cpu = 1e300, build_seconds = 0, duck_ms = 1e300;
  std::uint64_t built = 0;
  for (int round = 0; round < 3; ++round) {
    start = Clock::now();
    const double cpu_start = CpuSeconds();
    built = BuildCubeFile(kCreate, InsertText(), dsn, OpenTextSource, folder / "bench.cub");
    if (CpuSeconds() - cpu_start < build_cpu) {
      build_cpu = CpuSeconds() - cpu_start;
      build_seconds = SecondsSince(start);
    }
    double round_ms = pelmaris::bench::DuckDbMilliseconds(args.duckdb_folder, "duckdb_read.mjs", folder / "cube.txt");
    duck_ms = std::min(duck_ms, round_ms);
  }
  const double rate = static_cast<double>(built) / build_cpu;
  std::printf("build (best of 3 in turns with DuckDB): %llu rows in %.3f s of CPU (%.3f s wall) = %.0f rows/s "
              "(target >= 1,000,000) %s\n",
              static_cast<unsigned long long>(built), build_cpu, build_seconds, rate, rate >= 1e6 ? "OK" : "SLOW");
  if (duck_ms > 0) {
    std::printf("  ratio against DuckDB reading the same file (its best of 3): %.2fx its CPU time\n", build_cpu * 1000 / duck_ms);
  } else {
    std::printf("  DuckDB not available (build the target olap_bench_duckdb, which installs @duckdb/node-api)\n");
  }
  if (const std::optional<double> peak = BuildAlonePeak(folder)) {
    const double cube_bytes = static_cast<double>(fs::file_size(folder / "bench.cub"));
    std::printf("  peak resident of the build alone: %.1f MB, %.2fx the cube file (%.1f MB); cube.txt %.1f MB\n", *peak / 1e6,
                *peak / cube_bytes, cube_bytes / 1e6, fs::file_size(folder / "cube.txt") / 1e6);
  } else {
    std::printf("  the build alone could not be run\n");
  }
  std::fflush(stdout);

  start = Clock::now();
  auto cube = Cube::Open(folder / "bench.cub");
  double open_ms = SecondsSince(start) * 1000;
  std::printf("open: %.1f MB file in %.2f ms (target < 50 ms) %s; %llu facts\n", fs::file_size(folder / "bench.cub") / 1e6, open_ms,
              open_ms < 50 ? "OK" : "SLOW", static_cast<unsigned long long>(cube->FactCount()));

  // A 2-axis grid of a few thousand cells: D0's second level by D1's months.
  const Dimension& d0 = cube->GetDimension(0);
  const Dimension& d1 = cube->GetDimension(1);
  AggregateRequest request;
  request.axes = {{0, d0.GetLevel(2).members}, {1, d1.GetLevel(3).members}};
  request.measures = {1};
  SetAggregateThreads(1);
  start = Clock::now();
  cube->Aggregate(request);  // includes the first-use column checks
  double first_ms = SecondsSince(start) * 1000;
  // The same facts in dense arrays, each row's cell precomputed: the floor for a scan. (The
  // cube merges rows that fall on the same leaves, so it may hold a few facts fewer.)
  const std::size_t facts = cube->FactCount();
  // One core, the dense array and all cores take turns, best of kScanRounds each: a run takes
  // about a millisecond, so many rounds cost little and steady each side's best on a busy machine.
  const unsigned threads = pelmaris::core::UsableCores();
  const pelmaris::bench::ReadScaling machine = pelmaris::bench::MeasureReadScaling(facts * 2 * sizeof(double), threads);
  AggregateResult grid, parallel;
  double dense_sum = 0, scan_ms = 1e300, dense_ms = 1e300, parallel_ms = 1e300;
  for (int run = 0; run < kScanRounds; ++run) {
    SetAggregateThreads(1);
    scan_ms = std::min(scan_ms, pelmaris::bench::BestOf(1, [&] { grid = cube->Aggregate(request); }));
    dense_ms = std::min(dense_ms, pelmaris::bench::BestOf(1, [&] {
      DenseScanSeconds(dense.a, dense.b, dense.values, request.axes[0].members.size(), request.axes[1].members.size(),
                       dense_sum);
    }));
    SetAggregateThreads(threads);
    parallel_ms = std::min(parallel_ms, pelmaris::bench::BestOf(1, [&] { parallel = cube->Aggregate(request); }));
  }
  double cube_sum = 0;
  for (std::size_t cell = 0; cell < grid.CellCount(); ++cell) cube_sum += grid.Value(cell, 0);
  const bool same_bits = parallel.fact_counts == grid.fact_counts &&
                         std::memcmp(parallel.values.data(), grid.values.data(), grid.values.size() * sizeof(double)) == 0;
  std::printf("scan (one core, best of %d in turns with the dense array): %zu cells over %llu facts in %.2f ms "
              "(first %.2f ms with column checks); dense array %.2f ms; ratio %.2fx (target within 1.5x); checksums %.2f / %.2f\n",
              kScanRounds, grid.CellCount(), static_cast<unsigned long long>(cube->FactCount()), scan_ms, first_ms, dense_ms,
              scan_ms / dense_ms, cube_sum, dense_sum);
  std::printf("scan on all %u cores: %.2f ms; %s\n", threads, parallel_ms,
              same_bits ? "same bits as one core" : "DIFFERENT from one core");
  pelmaris::bench::PrintReadScaling("  ", facts * 2 * sizeof(double), threads, machine);
  pelmaris::bench::PrintScalingAgainstMachine("  ", "the scan", scan_ms, parallel_ms, threads, machine);
  return 0;
}
