// One refresh of the browser's pivot grid on the generated cube of 1,000,000 facts: 1,000
// customers by the 12 months of 1998 with totals. Times the MDX text, the query (against
// DuckDB's GROUPING SETS of the same grid, the two taking turns), the page text with the export
// lines, and, apart and only with a display, setting the page in a web view until it has
// loaded. Runs on one core.
//
//   browser_grid_bench [facts] [--duckdb <folder with duckdb_query.mjs and node_modules>]
//
// Targets: page text and export lines under 30 ms; MDX + query + text under 250 ms; the query
// within 0.7x DuckDB's time. (The bar chart of the same grid: browser_charts_bench.)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/common/bench_cube.h"
#include "bench/common/bench_support.h"
#include "bench/common/page_load.h"
#include "browser/document/PelmarisReaderDoc.h"
#include "browser/document/QueryWorker.h"
#include "browser/views/GridPage.h"
#include "platform/data/script_objects.h"
#include "platform/olap/adomd_registration.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/olap_text.h"

namespace {

namespace fs = std::filesystem;
using pelmaris::bench::BenchCube;
using pelmaris::bench::BestOf;

// The facts DuckDB reads: year, month number, customer position and sales.
void WriteCsv(const BenchCube& cube, const fs::path& path) {
  const auto& time = cube.dims[0].content.members;
  const auto& customer = cube.dims[3].content.members;
  const auto& columns = cube.content.member_columns;
  std::ofstream out(path);
  out << "year,month,customer,sales\n";
  for (std::size_t row = 0; row < columns[0].size(); ++row) {
    const auto& month = time[columns[0][row]];
    out << pelmaris::olap::ToUtf8(time[month.parent].name) << ',' << month.level_position % 12 + 1 << ','
        << customer[columns[3][row]].level_position << ',' << cube.content.measure_columns[0][row] << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = pelmaris::bench::ParseDuckDbBenchArgs(argc, argv, 1'000'000, PELMARIS_BENCH_NODE_DIR);
  pelmaris::bench::PinToOneCore();
  pelmaris::olap::SetAggregateThreads(1);
  const pelmaris::bench::ScratchFolder scratch("browser_grid_bench");
  const fs::path& folder = scratch.Path();
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  pelmaris::data::RegisterScriptObjects();
  pelmaris::olap::RegisterScriptObjects();

  const BenchCube cube = pelmaris::bench::MakeBenchCube(pelmaris::bench::MonthlyBenchShapes(), args.count);
  pelmaris::olap::WriteCubeFile(cube.content, folder / "bench.cub");
  std::printf("Browser grid benchmark: %zu facts, 1,000 customers x 12 months with totals, one core\n", args.count);
  CBrowserServices services;
  FillHeadlessBrowserServices(services);
  CPelmarisReaderDoc doc(services);
  if (!doc.OnOpenDocument(CString((folder / "bench.cub").string()))) return 1;
  doc.SetRowsAxis(u"[Customer].[All Customer]", false);
  doc.SetColumnsAxis(u"[Time].[All Time].[1998]", false);

  CString mdx;
  const double text = BestOf(100, [&] {
    mdx = doc.BuildTwoAxisQuery(doc.GetRowsDimension(), doc.GetRowsAxis(), doc.GetColumnsDimension(),
                                doc.GetColumnsAxis(), true);
  });
  CellsetQueryResult result;
  const double first = BestOf(1, [&] { result = RunCellsetQuery(doc, mdx); });
  if (!result.Succeeded()) {
    std::printf("  query failed: %s\n%s\n", result.error.ToUtf8().c_str(), mdx.ToUtf8().c_str());
    return 1;
  }
  WriteCsv(cube, folder / "facts.csv");
  pelmaris::bench::DuckDbSession duck(args.duckdb_folder, folder / "facts.csv",
                                      "SELECT customer, month, SUM(sales) FROM facts WHERE year = 1998 "
                                      "GROUP BY GROUPING SETS ((customer, month), (customer), (month), ())");
  const auto [query, duck_ms] =
      pelmaris::bench::BestOfInTurns(10, [&] { result = RunCellsetQuery(doc, mdx); }, duck);
  GridPage page;
  const CString font_style = GridFontStyle();
  const double build = BestOf(10, [&] { page = BuildGridPage(doc, *ResultOf(result.cellset), font_style); });
  std::printf("  MDX text: %.3f ms\n", text);
  std::printf("  query: first %.2f ms, best of 10 in turns with DuckDB %.2f ms\n", first, query);
  std::printf("  page text and export script (%zu KB of page, %zu KB of script): %.2f ms (target < 30 ms)\n",
              static_cast<std::size_t>(page.body.GetLength()) * 2 / 1024, page.export_script.Length() * 2 / 1024, build);
  std::printf("  MDX + query + text: %.2f ms (target < 250 ms)\n", text + query + build);

  pelmaris::bench::PrintAgainstDuckDb("  ", " GROUPING SETS", "query", query, duck_ms, "browser_grid_bench", 0.7);

  const double load = pelmaris::bench::PageLoadMilliseconds(argc, argv, MakeGridDocument(page.body).ToUtf8(), 5, 30000);
  if (load >= 0) {
    std::printf("  setting the page until it has loaded (apart): %.2f ms\n", load);
  } else {
    std::printf("  page load not measured (no display)\n");
  }
  return 0;
}
