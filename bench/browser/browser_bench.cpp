// Browser document benchmark on a generated cube shaped like the MDX benchmark's (Time, Product,
// Store, Customer, Promotion; three measures): opening a cube with its metadata and first
// layout (at 1,000,000 and 10,000,000 facts: it must not grow with the facts), the leaf flags
// of 1,000 children, building the grid's text, and the grid query of 1,000 customers by the 12
// months of 1998 with totals, NON EMPTY and one filter, against DuckDB's GROUPING SETS of the
// same grid, the two taking turns. Runs on one core, DuckDB too.
//
//   browser_bench [facts] [--duckdb <folder with duckdb_query.mjs and node_modules>]
//
// Targets: open under 50 ms; text under 1 ms; the query under 150 ms and within 0.7x DuckDB's time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_cube.h"
#include "bench/common/bench_support.h"
#include "browser/document/PelmarisReaderDoc.h"
#include "browser/document/QueryWorker.h"
#include "platform/data/script_objects.h"
#include "platform/olap/adomd_registration.h"
#include "platform/olap/cube_file.h"
#include "platform/olap/olap_text.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmaris::olap;
using pelmaris::bench::BestOf;

using Facts = pelmaris::bench::BenchCube;

Facts MakeFacts(std::size_t count) { return pelmaris::bench::MakeBenchCube(pelmaris::bench::MonthlyBenchShapes(), count); }

void WriteCsv(const Facts& facts, const fs::path& path) {
  const auto& time = facts.dims[0].content.members;
  const auto& store = facts.dims[2].content.members;
  const auto& customer = facts.dims[3].content.members;
  std::ofstream out(path);
  out << "year,month,customer,country,sales\n";
  const auto& columns = facts.content.member_columns;
  for (std::size_t row = 0; row < columns[0].size(); ++row) {
    const auto& month = time[columns[0][row]];
    out << ToUtf8(time[month.parent].name) << ',' << month.level_position % 12 + 1 << ','
        << customer[columns[3][row]].level_position << ','
        << store[store[store[columns[2][row]].parent].parent].level_position + 1 << ','
        << facts.content.measure_columns[0][row] << '\n';
  }
}

double OpenMilliseconds(const fs::path& cube) {
  return BestOf(5, [&] {
    CBrowserServices services;
    FillHeadlessBrowserServices(services);
    CPelmarisReaderDoc doc(services);
    if (!doc.OnOpenDocument(CString(cube.string()))) std::exit(1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = pelmaris::bench::ParseDuckDbBenchArgs(argc, argv, 1'000'000, PELMARIS_BENCH_NODE_DIR);
  pelmaris::bench::PinToOneCore();
  SetAggregateThreads(1);
  const pelmaris::bench::ScratchFolder scratch("browser_bench");
  const fs::path& folder = scratch.Path();
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  pelmaris::data::RegisterScriptObjects();
  pelmaris::olap::RegisterScriptObjects();

  Facts facts = MakeFacts(args.count);
  WriteCubeFile(facts.content, folder / "bench.cub");
  std::printf("Browser benchmark: %zu facts, 5 dimensions, 3 measures, one core\n", args.count);
  const double open = OpenMilliseconds(folder / "bench.cub");
  std::printf("  open with metadata and first layout: %.2f ms (target < 50 ms)\n", open);
  {
    Facts large = MakeFacts(args.count * 10);
    WriteCubeFile(large.content, folder / "large.cub");
  }
  const double open_large = OpenMilliseconds(folder / "large.cub");
  std::printf("  the same at %zu facts: %.2f ms (%.2fx; target: no growth)\n", args.count * 10, open_large,
              open_large / open);
  fs::remove(folder / "large.cub");

  CBrowserServices services;
  FillHeadlessBrowserServices(services);
  CPelmarisReaderDoc doc(services);
  if (!doc.OnOpenDocument(CString((folder / "bench.cub").string()))) return 1;
  const double leaves = BestOf(5, [&] {
    doc.m_mapLeafQueried.RemoveAll();
    doc.LoadLeafFlags(u"[Customer].[All Customer]");
  });
  std::printf("  leaf flags of 1,000 children: %.2f ms\n", leaves);

  doc.SetRowsAxis(u"[Customer].[All Customer]", false);
  doc.SetColumnsAxis(u"[Time].[All Time].[1998]", false);
  doc.SetFilter(u"[Store].[All Store].[C0_0]", false, false);
  CString mdx;
  const double text = BestOf(100, [&] {
    mdx = doc.BuildTwoAxisQuery(doc.GetRowsDimension(), doc.GetRowsAxis(), doc.GetColumnsDimension(),
                                doc.GetColumnsAxis(), true);
  });
  std::printf("  grid text: %.4f ms (target < 1 ms)\n", text);
  CellsetQueryResult result;
  const double first = BestOf(1, [&] { result = RunCellsetQuery(doc, mdx); });
  if (!result.Succeeded()) {
    std::printf("  query failed: %s\n%s\n", result.error.ToUtf8().c_str(), mdx.ToUtf8().c_str());
    return 1;
  }
  WriteCsv(facts, folder / "facts.csv");
  pelmaris::bench::DuckDbSession duck(args.duckdb_folder, folder / "facts.csv",
                                      "SELECT customer, month, SUM(sales) FROM facts WHERE year = 1998 AND country = 1 "
                                      "GROUP BY GROUPING SETS ((customer, month), (customer), (month), ())");
  const auto [query, duck_ms] =
      pelmaris::bench::BestOfInTurns(10, [&] { result = RunCellsetQuery(doc, mdx); }, duck);
  std::printf("  grid query (1,001 x 13 with totals): first %.2f ms, best of 10 in turns with DuckDB %.2f ms "
              "(target < 150 ms)\n",
              first, query);
  pelmaris::bench::PrintAgainstDuckDb("  ", " GROUPING SETS", "query", query, duck_ms, "browser_bench", 0.7);
  return 0;
}
