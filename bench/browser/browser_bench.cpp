// Browser document benchmark on a generated cube shaped like the MDX benchmark's (Time, Product,
// Store, Customer, Promotion; three measures): opening a cube with its metadata and first
// layout (at 1,000,000 and 10,000,000 facts: it must not grow with the facts), the leaf flags
// of 1,000 children, building the grid's text, and the grid query of 1,000 customers by the 12
// months of 1998 with totals, NON EMPTY and one filter, against DuckDB's GROUPING SETS of the
// same grid in the same run. Runs on one core.
//
//   browser_bench [facts] [--duckdb <folder with duckdb_grid.mjs and node_modules>]
//
// Targets: open under 50 ms; text under 1 ms; the query under 150 ms and faster than DuckDB.
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
using pelmaris::bench::Clock;
using pelmaris::bench::MillisecondsSince;

struct BuiltDimension {
  CubeContent::DimensionContent content;
  std::vector<MemberId> leaves;
};

// A balanced dimension with an All member, fan_out[l] children per member of level l; names
// give each member's path so they are unique within a level.
BuiltDimension MakeDimension(const std::u16string& name, const std::vector<std::u16string>& levels,
                             const std::vector<int>& fan_out) {
  BuiltDimension built;
  auto& dim = built.content;
  dim.name = name;
  dim.has_all_level = true;
  dim.levels.push_back({u"(All)", LevelType::kAll, false, {}});
  for (const auto& level : levels) dim.levels.push_back({level, LevelType::kRegular, false, {}});
  std::vector<std::uint32_t> level_counts(levels.size() + 1, 0);
  std::function<void(MemberId, int, const std::u16string&)> add = [&](MemberId parent, int level,
                                                                      const std::u16string& member_name) {
    const MemberId id = static_cast<MemberId>(dim.members.size());
    dim.members.push_back(
        {member_name, member_name, parent, static_cast<std::uint16_t>(level), level_counts[level]++, 0, {}});
    if (level == static_cast<int>(levels.size())) {
      built.leaves.push_back(id);
    } else {
      for (int child = 0; child < fan_out[level]; ++child) {
        add(id, level + 1, levels[level].substr(0, 1) + FromUtf8(std::to_string(level_counts[level + 1])));
      }
    }
    dim.members[id].subtree_end = static_cast<std::uint32_t>(dim.members.size());
  };
  add(kNoMember, 0, u"All " + name);
  return built;
}

struct Facts {
  std::vector<BuiltDimension> dims;
  CubeContent content;
};

// Time: 3 years of 12 months (1997..1999, M1..M12 in each); Product 3 x 10 x 10; Store 2 x 5 x 5;
// Customer 1,000; Promotion 20.
Facts MakeFacts(std::size_t count) {
  Facts facts;
  facts.dims.push_back(MakeDimension(u"Time", {u"Year", u"Month"}, {3, 12}));
  facts.dims.push_back(MakeDimension(u"Product", {u"Family", u"Department", u"Category"}, {3, 10, 10}));
  facts.dims.push_back(MakeDimension(u"Store", {u"Country", u"State", u"City"}, {2, 5, 5}));
  facts.dims.push_back(MakeDimension(u"Customer", {u"Customer"}, {1000}));
  facts.dims.push_back(MakeDimension(u"Promotion", {u"Promotion"}, {20}));
  for (auto& member : facts.dims[0].content.members) {
    if (member.level == 1) member.name = member.key = FromUtf8(std::to_string(1997 + member.level_position));
    if (member.level == 2) member.name = member.key = FromUtf8("M" + std::to_string(member.level_position % 12 + 1));
  }
  auto& content = facts.content;
  content.name = u"Bench";
  for (auto& dim : facts.dims) content.dimensions.push_back(dim.content);
  content.measures = {{u"Sales", AggregateFunction::kSum, MeasureType::kR8, u"#,##0.00", false},
                      {u"Units", AggregateFunction::kSum, MeasureType::kR8, u"#,##0", false},
                      {u"Cost", AggregateFunction::kSum, MeasureType::kR8, u"#,##0.00", false}};
  content.member_columns.assign(facts.dims.size(), std::vector<MemberId>(count));
  content.measure_columns.assign(3, std::vector<double>(count));
  pelmaris::bench::Random random(42);
  for (std::size_t row = 0; row < count; ++row) {
    for (std::size_t dim = 0; dim < facts.dims.size(); ++dim) {
      const auto& leaves = facts.dims[dim].leaves;
      content.member_columns[dim][row] = leaves[random.Next() % leaves.size()];
    }
    const double units = 1 + random.Next() % 5;
    content.measure_columns[0][row] = units * (1 + (random.Next() % 1000) / 100.0);
    content.measure_columns[1][row] = units;
    content.measure_columns[2][row] = content.measure_columns[0][row] * 0.4;
  }
  return facts;
}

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

double OpenMilliseconds(const fs::path& cube) {
  return BestOf(5, [&] {
    CPelmarisReaderDoc doc;
    if (!doc.OnOpenDocument(CString(cube.string()))) std::exit(1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = pelmaris::bench::ParseDuckDbBenchArgs(argc, argv, 1'000'000, PELMARIS_BENCH_NODE_DIR);
  cpu_set_t one_core;
  CPU_ZERO(&one_core);
  CPU_SET(0, &one_core);
  sched_setaffinity(0, sizeof one_core, &one_core);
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

  CPelmarisReaderDoc doc;
  if (!doc.OnOpenDocument(CString((folder / "bench.cub").string()))) return 1;
  const double leaves = BestOf(5, [&] {
    doc.m_mapLeafQueried.RemoveAll();
    doc.LoadLeafFlags(u"[Customer].[All Customer]");
  });
  std::printf("  leaf flags of 1,000 children: %.2f ms\n", leaves);

  doc.SetRowsAxis(u"[Customer].[All Customer]", false);
  doc.SetColumnsAxis(u"[Time].[All Time].[1998]", false);
  doc.SetFilter(u"[Store].[All Store].[C0]", false, false);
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
  const double query = BestOf(10, [&] { result = RunCellsetQuery(doc, mdx); });
  std::printf("  grid query (1,001 x 13 with totals): first %.2f ms, best of 10 %.2f ms (target < 150 ms)\n", first,
              query);
  WriteCsv(facts, folder / "facts.csv");
  const double duck = pelmaris::bench::DuckDbMilliseconds(args.duckdb_folder, "duckdb_grid.mjs", folder / "facts.csv");
  if (duck > 0) {
    std::printf("  DuckDB GROUPING SETS: %.2f ms; query / DuckDB = %.2f (target < 1)\n", duck, query / duck);
  } else {
    std::printf("  DuckDB not available (build the target browser_bench_duckdb, which installs @duckdb/node-api)\n");
  }
  return 0;
}
